#pragma once

#include <string>
#include <string_view>

// UTF-8 and Windows' UTF-16, for the Windows platform files.
namespace quillmere::platform {

std::wstring wide_from_utf8(std::string_view utf8);
std::string utf8_from_wide(std::wstring_view wide);

}  // namespace quillmere::platform
