// What is the same on every platform; the rest is in platform_posix.cpp and
// platform_windows.cpp, of which CMake builds the one for the target.
#include "core/platform.h"

#include <cerrno>
#include <system_error>

#include "core/platform_files.h"

namespace quillmere::platform {

[[noreturn]] void throw_system_error(int error) {
    throw std::system_error(error, std::generic_category());
}

std::filesystem::path executable_directory() { return executable_path().parent_path(); }

std::filesystem::path path_from_utf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_from_path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

NewFile::NewFile(const std::filesystem::path& path) : file_(open_new_binary_file(path)) {
    if (file_ == nullptr) throw_system_error(errno);
}

NewFile::~NewFile() {
    if (file_ != nullptr) std::fclose(file_);
}

void NewFile::write(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) throw_system_error(errno);
}

void NewFile::start_writing_out() { platform::start_writing_out(file_); }

void NewFile::cut_to(std::uint64_t size) {
    if (std::fflush(file_) != 0 || !cut_file(file_, size)) throw_system_error(errno);
    if (std::fseek(file_, 0, SEEK_END) != 0) throw_system_error(errno);
}

void NewFile::sync_and_close() {
    const bool synced = std::fflush(file_) == 0 && sync_to_disk(file_);
    const int sync_error = errno;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!synced) throw_system_error(sync_error);
    if (!closed) throw_system_error(errno);
}

void sync_file(const std::filesystem::path& path) {
    std::FILE* file = open_existing_binary_file(path);
    if (file == nullptr) throw_system_error(errno);
    const bool synced = sync_to_disk(file);
    const int sync_error = errno;
    std::fclose(file);
    if (!synced) throw_system_error(sync_error);
}

}  // namespace quillmere::platform
