#include "parsers/debug_log.h"

#include <stdexcept>
#include <string>
#include <system_error>

#include "core/platform.h"
#include "core/text.h"

namespace quillmere {

void append_debug_log(std::string_view text, std::string_view about_file) {
    const auto fail = [&](const std::string& reason) {
        throw std::runtime_error("cannot write " + std::string(kDebugLogFileName) + ": " + reason +
                                 " (while noting a problem with " + one_line_text(about_file) + ")");
    };
    try {
        platform::append_to_text_file(platform::path_from_utf8(kDebugLogFileName),
                                      platform::to_default_encoding(one_line_text(text)) + "\n");
    } catch (const platform::NotARegularFile&) {
        fail("it is not a regular file");
    } catch (const std::system_error& failure) {
        fail(failure.code().message());
    }
}

}  // namespace quillmere
