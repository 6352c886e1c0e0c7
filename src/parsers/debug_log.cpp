#include "parsers/debug_log.h"

#include <stdexcept>
#include <string>
#include <system_error>

#include "core/platform.h"
#include "core/text.h"

namespace quillmere {
namespace {

// Empty: the working directory. Set once at the program's start.
std::filesystem::path log_folder;
std::optional<std::filesystem::path> log_fallback;

void append_in(const std::filesystem::path& folder, const std::string& line) {
    if (!folder.empty()) std::filesystem::create_directories(folder);
    platform::append_to_text_file(folder / platform::path_from_utf8(kDebugLogFileName), line);
}

}  // namespace

void keep_debug_log_in(std::filesystem::path folder, std::optional<std::filesystem::path> fallback) {
    log_folder = std::move(folder);
    log_fallback = std::move(fallback);
}

void append_debug_log(std::string_view text, std::string_view about_file) {
    const auto fail = [&](const std::string& reason) {
        throw std::runtime_error("cannot write " + std::string(kDebugLogFileName) + ": " + reason +
                                 " (while noting a problem with " + one_line_text(about_file) + ")");
    };
    try {
        const std::string line = platform::to_default_encoding(one_line_text(text)) + "\n";
        if (!log_fallback) {
            append_in(log_folder, line);
        } else {
            try {
                append_in(log_folder, line);
            } catch (const std::system_error&) {
                append_in(*log_fallback, line);
            }
        }
    } catch (const platform::NotARegularFile&) {
        fail("it is not a regular file");
    } catch (const std::system_error& failure) {
        fail(failure.code().message());
    }
}

}  // namespace quillmere
