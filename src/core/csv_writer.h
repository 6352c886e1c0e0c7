#pragma once

#include <string>
#include <string_view>

namespace quillmere {

// Appends a field as the consolidated file writes it: enclosed in double
// quotes, with inner quotes doubled, only when it holds a comma, a quote, CR
// or LF.
void append_csv_field(std::string& out, std::string_view text);

// Appends a field enclosed in double quotes, inner quotes doubled, whatever
// it holds.
void append_quoted_csv_field(std::string& out, std::string_view text);

}  // namespace quillmere
