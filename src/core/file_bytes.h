#pragma once

#include <string>

namespace quillmere {

// The whole contents of a file named by a UTF-8 path. Throws std::system_error
// with the system's reason when it cannot be opened or read.
std::string read_file_bytes(const std::string& path);

}  // namespace quillmere
