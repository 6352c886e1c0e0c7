#pragma once

#include <exception>
#include <string>

namespace quillmere {

// What went wrong, in words for a person. The standard library's own
// failures carry bare names ("std::bad_alloc", "basic_ios::clear") in their
// texts; those are put into words here. Other failures keep their text.
std::string failure_text(const std::exception& failure);

// Whether the failure is one of the standard library's own, whose text names
// no file and means nothing to a person.
bool is_library_failure(const std::exception& failure);

}  // namespace quillmere
