#pragma once

#include <string_view>

namespace quillmere {

// The diagnostic log, "debug_log.txt" in the current working directory.
inline constexpr std::string_view kDebugLogFileName = "debug_log.txt";

// Appends `text` and a line feed to the debug log, opening and closing the
// file for this one line. `text` is UTF-8; control characters in it (from
// file names) are written as escapes so that it stays one line, and it goes
// out in the platform's default text encoding, with any character that
// encoding cannot hold replaced. Throws std::runtime_error, naming
// `about_file`, the statement the line was about, when the line cannot be
// written; a log that is no plain file (a FIFO, a device) is refused without
// waiting on it.
void append_debug_log(std::string_view text, std::string_view about_file);

}  // namespace quillmere
