#pragma once

#include <string>
#include <string_view>

namespace quillmere {

// A field as the consolidated file writes it: enclosed in double quotes, with
// inner quotes doubled, only when it holds a comma, a quote, CR or LF.
std::string csv_field(std::string_view text);

// The same, appended to `out`.
void append_csv_field(std::string& out, std::string_view text);

}  // namespace quillmere
