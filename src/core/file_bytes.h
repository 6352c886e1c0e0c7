#pragma once

#include <cstdint>
#include <string>

namespace quillmere {

// The whole contents of a statement file named by a UTF-8 path. Throws
// std::runtime_error naming the file when it is a folder or anything else
// that is no plain file (without waiting on it), platform::FileTooLarge for a
// file over `max_size` bytes (found from its size, before reading), and
// std::system_error with the system's reason when it cannot be opened or read.
std::string read_file_bytes(const std::string& path, std::uint64_t max_size);

}  // namespace quillmere
