#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/byte_source.h"
#include "core/platform.h"

namespace quillmere {

// The whole contents of a statement file named by a UTF-8 path. Throws
// std::runtime_error naming the file when it is a folder or anything else
// that is no plain file (without waiting on it), platform::FileTooLarge for a
// file over `max_size` bytes (found from its size, before reading), and
// std::system_error with the system's reason when it cannot be opened or read.
std::string read_file_bytes(const std::string& path, std::uint64_t max_size);

// A statement file read a piece at a time, refused as read_file_bytes()
// refuses it, before any of it is read.
class FileByteSource : public ByteSource {
public:
    FileByteSource(const std::string& path, std::uint64_t max_size);
    void seek(std::uint64_t offset) override { position_ = offset; }
    std::size_t read(char* into, std::size_t size) override;
    std::uint64_t size_hint() const override { return file_->size(); }

private:
    std::unique_ptr<platform::RegularFileReader> file_;
    std::uint64_t position_ = 0;
};

}  // namespace quillmere
