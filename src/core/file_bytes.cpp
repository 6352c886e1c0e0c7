#include "core/file_bytes.h"

#include <stdexcept>

#include "core/platform.h"

namespace quillmere {

namespace {

[[noreturn]] void refuse(const std::string& path, const platform::NotARegularFile& refused) {
    throw std::runtime_error(path + (refused.is_folder ? " is a folder, not a statement file"
                                                       : " is not a regular file"));
}

}  // namespace

std::string read_file_bytes(const std::string& path, std::uint64_t max_size) {
    FileByteSource source(path, max_size);
    return read_all(source);
}

FileByteSource::FileByteSource(const std::string& path, std::uint64_t max_size) {
    try {
        file_ = std::make_unique<platform::RegularFileReader>(platform::path_from_utf8(path), max_size);
    } catch (const platform::NotARegularFile& refused) {
        refuse(path, refused);
    }
}

std::size_t FileByteSource::read(char* into, std::size_t size) {
    const std::size_t count = file_->read_at(position_, into, size);
    position_ += count;
    return count;
}

}  // namespace quillmere
