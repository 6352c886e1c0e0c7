#include "outputs/staged_file.h"

#include <stdexcept>
#include <system_error>

#include "core/output_file.h"

namespace quillmere {
namespace {
constexpr std::size_t kBufferSize = 1 << 20;
}

StagedFile::StagedFile(std::filesystem::path folder, std::string name_hint)
    : folder_(std::move(folder)), name_hint_(std::move(name_hint)) {
    temporary_path_ = temporary_path_for(folder_, name_hint_);
    try {
        file_ = std::make_unique<platform::NewFile>(temporary_path_);
    } catch (const std::system_error& failure) {
        temporary_path_.clear();  // not ours to remove
        fail(failure.code().message());
    }
    buffer_.reserve(kBufferSize);
}

StagedFile::~StagedFile() {
    if (claimed_) return;
    file_.reset();
    std::error_code ignored;
    if (!temporary_path_.empty()) std::filesystem::remove(temporary_path_, ignored);
}

void StagedFile::fail(const std::string& reason) const {
    throw std::runtime_error("cannot write " + platform::utf8_from_path(folder_ / name_hint_) + ": " +
                             reason);
}

void StagedFile::write_buffer() {
    try {
        file_->write(buffer_);
        file_->start_writing_out();
    } catch (const std::system_error& failure) {
        fail(failure.code().message());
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
        fail(failure.code().message());
    }
}

std::filesystem::path StagedFile::claim(std::string_view stem, std::string_view extension) {
    try {
        const std::filesystem::path path = claim_free_name(temporary_path_, folder_, stem, extension);
        claimed_ = true;
        return path;
    } catch (const std::system_error& failure) {
        fail(failure.code().message());
    } catch (const std::runtime_error& failure) {
        fail(failure.what());
    }
}

}  // namespace quillmere
