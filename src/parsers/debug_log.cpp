#include "parsers/debug_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/platform.h"

namespace quillmere {

void append_debug_log(std::string_view text) {
    const std::string line = platform::to_default_encoding(text) + "\n";
    const std::string name(kDebugLogFileName);
    const auto fail = [&](int error) {
        throw std::runtime_error("cannot write " + name + ": " + std::strerror(error));
    };
    // Text mode, so that the platform translates the line end.
    std::FILE* file = std::fopen(name.c_str(), "a");
    if (file == nullptr) fail(errno);
    const bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
    const int write_error = errno;
    if (std::fclose(file) != 0) fail(errno);
    if (!written) fail(write_error);
}

}  // namespace quillmere
