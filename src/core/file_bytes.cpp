#include "core/file_bytes.h"

#include <stdexcept>

#include "core/platform.h"

namespace quillmere {

std::string read_file_bytes(const std::string& path) {
    try {
        return platform::read_regular_file(platform::path_from_utf8(path));
    } catch (const platform::NotARegularFile& refused) {
        throw std::runtime_error(path + (refused.is_folder ? " is a folder, not a statement file"
                                                           : " is not a regular file"));
    }
}

}  // namespace quillmere
