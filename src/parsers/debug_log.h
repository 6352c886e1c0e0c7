#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace quillmere {

// The diagnostic log, "debug_log.txt" in the current working directory
// unless the program says otherwise.
inline constexpr std::string_view kDebugLogFileName = "debug_log.txt";

// Puts the log into `folder` from now on, created when the first line comes;
// when it cannot be created or written, into `fallback`, if any. A program
// started from the desktop's menu keeps it beside its output this way,
// rather than in the home folder that is its working directory.
void keep_debug_log_in(std::filesystem::path folder, std::optional<std::filesystem::path> fallback);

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
