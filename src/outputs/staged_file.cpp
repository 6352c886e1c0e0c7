#include "outputs/staged_file.h"

#include <system_error>

namespace quillmere {
namespace {
constexpr std::size_t kBufferSize = 1 << 20;
}

StagedFile::StagedFile(std::filesystem::path folder, std::string name_hint)
    : name_(std::move(folder), std::move(name_hint)) {
    try {
        file_ = std::make_unique<platform::NewFile>(name_.temporary_path());
    } catch (const std::system_error& failure) {
        name_.nothing_made();  // the name may be another's
        name_.fail(failure.code().message());
    }
    buffer_.reserve(kBufferSize);
}

void StagedFile::write_buffer() {
    try {
        file_->write(buffer_);
        file_->start_writing_out();
    } catch (const std::system_error& failure) {
        name_.fail(failure.code().message());
    }
    buffer_.clear();
}

void StagedFile::flush_if_large() {
    if (buffer_.size() >= kBufferSize - kBufferSize / 8) write_buffer();
}

void StagedFile::complete() {
    write_buffer();
    try {
        file_->sync_and_close();
    } catch (const std::system_error& failure) {
        name_.fail(failure.code().message());
    }
}

}  // namespace quillmere
