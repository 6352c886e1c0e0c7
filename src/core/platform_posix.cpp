#include "core/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/platform_files.h"
#include "core/posix_descriptor.h"
#include "core/text.h"

namespace quillmere::platform {

std::string to_default_encoding(std::string_view utf8) { return repair_utf8(utf8); }

std::filesystem::path executable_path() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) throw std::runtime_error("cannot find the program's own folder: " + error.message());
    return executable;
}

void* allocate_large(std::size_t bytes) {
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return nullptr;
    madvise(memory, bytes, MADV_HUGEPAGE);  // a hint; without it, ordinary pages
    return memory;
}

void free_large(void* memory, std::size_t bytes) { munmap(memory, bytes); }

std::filesystem::path documents_directory() {
    const char* home_variable = std::getenv("HOME");
    std::string home = home_variable != nullptr ? home_variable : "";
    if (home.empty()) {
        if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr)
            home = user->pw_dir;
    }
    if (home.empty()) return {};
    // XDG_DOCUMENTS_DIR="$HOME/Documents", as xdg-user-dirs writes it.
    const char* config_variable = std::getenv("XDG_CONFIG_HOME");
    const std::filesystem::path config = config_variable != nullptr && *config_variable != '\0'
                                             ? std::filesystem::path(config_variable)
                                             : std::filesystem::path(home) / ".config";
    std::ifstream dirs(config / "user-dirs.dirs");
    std::string line;
    while (std::getline(dirs, line)) {
        constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=\"";
        if (!line.starts_with(kKey) || line.back() != '"') continue;
        std::string value = line.substr(kKey.size(), line.size() - kKey.size() - 1);
        if (value.starts_with("$HOME")) value = home + value.substr(5);
        if (value.starts_with("/") && value != home && value != home + "/") return value;
    }
    return std::filesystem::path(home) / "Documents";
}

std::filesystem::path settings_directory() {
    const char* config_variable = std::getenv("XDG_CONFIG_HOME");
    if (config_variable != nullptr && *config_variable == '/') return std::filesystem::path(config_variable) / "quillmere";
    const char* home_variable = std::getenv("HOME");
    std::string home = home_variable != nullptr ? home_variable : "";
    if (home.empty()) {
        if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr) home = user->pw_dir;
    }
    if (home.empty()) return {};
    return std::filesystem::path(home) / ".config" / "quillmere";
}

std::tm local_time(std::time_t moment) {
    std::tm result{};
    localtime_r(&moment, &result);
    return result;
}

bool installed_by_installer() { return false; }

void write_utf8_to_console() {}

void use_binary_mode(std::FILE*) {}

void declare_dpi_awareness() {}

void open_folder_in_file_manager(const std::filesystem::path&) {}

void choose_program_for(const std::filesystem::path&) {
    throw std::runtime_error("the desktop offers no choice of program");
}

std::FILE* open_new_binary_file(const std::filesystem::path& path) {
    // "e": closed on exec, so the page readers this process starts never hold it.
    return std::fopen(path.c_str(), "wbxe");
}

std::FILE* open_existing_binary_file(const std::filesystem::path& path) { return std::fopen(path.c_str(), "r+be"); }

bool sync_to_disk(std::FILE* file) { return fsync(fileno(file)) == 0; }

void start_writing_out(std::FILE* file) {
#ifdef __linux__
    // A failure here shows again at the sync, which reports it.
    if (std::fflush(file) == 0) sync_file_range(fileno(file), 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)file;
#endif
}

bool cut_file(std::FILE* file, std::uint64_t size) {
    return ftruncate(fileno(file), static_cast<off_t>(size)) == 0;
}

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

bool rename_unless_taken(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) throw_system_error(errno);
    // A file system without the no-replace rename: a hard link is refused on
    // a taken name just the same.
    if (link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST) return false;
        throw_system_error(errno);
    }
    unlink(from.c_str());
    return true;
}

namespace {


void refuse_unless_regular(mode_t mode) {
    if (S_ISDIR(mode)) throw NotARegularFile(true);
    if (!S_ISREG(mode)) throw NotARegularFile(false);
}

}  // namespace

RegularFileReader::RegularFileReader(const std::filesystem::path& path, std::uint64_t max_size)
    : handle_(-1), max_size_(max_size) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) throw_system_error(errno);
    refuse_unless_regular(info.st_mode);
    // Non-blocking, in case a FIFO took the file's place since it was looked at.
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) throw_system_error(errno);
    if (fstat(file.get(), &info) != 0) throw_system_error(errno);
    refuse_unless_regular(info.st_mode);
    if (static_cast<std::uint64_t>(info.st_size) > max_size) throw FileTooLarge();
    size_ = static_cast<std::uint64_t>(info.st_size);
    posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    handle_ = file.release();
}

RegularFileReader::~RegularFileReader() { close(static_cast<int>(handle_)); }

std::size_t RegularFileReader::read_at(std::uint64_t offset, char* into, std::size_t count) {
    for (;;) {
        const ssize_t got = pread(static_cast<int>(handle_), into, count, static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw_system_error(errno);
        }
        if (offset + static_cast<std::uint64_t>(got) > max_size_) throw FileTooLarge();
        return static_cast<std::size_t>(got);
    }
}

FileContents::FileContents(const std::filesystem::path& path) {
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) throw_system_error(errno);
    struct stat info;
    if (fstat(file.get(), &info) != 0) throw_system_error(errno);
    refuse_unless_regular(info.st_mode);
    if (info.st_size == 0) return;
    size_ = static_cast<std::size_t>(info.st_size);
    void* mapped = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, file.get(), 0);
    if (mapped == MAP_FAILED) throw_system_error(errno);
    memory_ = mapped;
}

FileContents::~FileContents() {
    if (memory_ != nullptr) munmap(memory_, size_);
}

void append_to_text_file(const std::filesystem::path& path, std::string_view text) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) throw_system_error(EISDIR);
        refuse_unless_regular(info.st_mode);
    } else if (errno != ENOENT) {
        throw_system_error(errno);
    }
    FileDescriptor file(
        open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666));
    if (file.get() < 0) {
        if (errno == ENXIO) throw NotARegularFile(false);  // a FIFO that nobody reads
        throw_system_error(errno);
    }
    if (fstat(file.get(), &info) != 0) throw_system_error(errno);
    refuse_unless_regular(info.st_mode);
    while (!text.empty()) {
        const ssize_t count = write(file.get(), text.data(), text.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            throw_system_error(errno);
        }
        text.remove_prefix(static_cast<std::size_t>(count));
    }
    if (file.close_now() != 0) throw_system_error(errno);
}

std::string path_for_c_library(const std::filesystem::path& path) { return path.string(); }

}  // namespace quillmere::platform
