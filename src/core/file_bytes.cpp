#include "core/file_bytes.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include "core/platform.h"

namespace quillmere {

std::string read_file_bytes(const std::string& path) {
    const auto fail = [] {
        throw std::system_error(errno != 0 ? errno : EIO, std::generic_category());
    };
    errno = 0;
    std::ifstream file(platform::path_from_utf8(path), std::ios::binary);
    if (!file) fail();
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0) fail();
    std::string bytes(static_cast<std::size_t>(size), '\0');
    file.seekg(0, std::ios::beg);
    if (!file.read(bytes.data(), size)) fail();
    return bytes;
}

}  // namespace quillmere
