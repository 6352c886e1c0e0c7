#include "core/file_bytes.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/platform.h"

namespace quillmere {

namespace {

[[noreturn]] void refuse(const std::string& path, const platform::NotARegularFile& refused) {
    throw std::runtime_error(path + (refused.is_folder ? " is a folder, not a statement file"
                                                       : " is not a regular file"));
}

}  // namespace

std::size_t TextByteSource::read(char* into, std::size_t size) {
    if (position_ >= text_.size()) return 0;
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(size, text_.size() - position_));
    std::memcpy(into, text_.data() + position_, count);
    position_ += count;
    return count;
}

std::string read_file_bytes(const std::string& path, std::uint64_t max_size) {
    try {
        return platform::read_regular_file(platform::path_from_utf8(path), max_size);
    } catch (const platform::NotARegularFile& refused) {
        refuse(path, refused);
    }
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
