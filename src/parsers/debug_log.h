#pragma once

#include <string_view>

namespace quillmere {

// The diagnostic log, "debug_log.txt" in the current working directory.
inline constexpr std::string_view kDebugLogFileName = "debug_log.txt";

// Appends `text` and a line feed to the debug log, opening and closing the
// file for this one line. `text` is UTF-8; it goes out in the platform's
// default text encoding, with any character that encoding cannot hold
// replaced. Throws std::runtime_error when the line cannot be written.
void append_debug_log(std::string_view text);

}  // namespace quillmere
