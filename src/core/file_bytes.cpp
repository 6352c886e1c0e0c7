#include "core/file_bytes.h"

#include <stdexcept>

#include "core/platform.h"

namespace quillmere {

std::string read_file_bytes(const std::string& path, std::uint64_t max_size) {
    try {
        return platform::read_regular_file(platform::path_from_utf8(path), max_size);
    } catch (const platform::NotARegularFile& refused) {
        throw std::runtime_error(path + (refused.is_folder ? " is a folder, not a statement file"
                                                           : " is not a regular file"));
    }
}

}  // namespace quillmere
