#pragma once

#include <cstdint>
#include <cstdio>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Everything that differs between Windows and the other platforms.
namespace quillmere::platform {

// UTF-8 text in the platform's default text encoding (the ANSI code page on
// Windows, UTF-8 elsewhere); characters it cannot hold become replacements.
std::string to_default_encoding(std::string_view utf8);

// The running executable, and the folder that holds it.
std::filesystem::path executable_path();
std::filesystem::path executable_directory();

// The user's Documents folder: on Windows the known folder, elsewhere the
// XDG documents folder (~/.config/user-dirs.dirs), else ~/Documents. Empty
// when there is no home folder to find it in.
std::filesystem::path documents_directory();

// Where the program keeps what a person sets up (layouts): on Windows
// %APPDATA%\Quillmere, elsewhere $XDG_CONFIG_HOME/quillmere, else
// ~/.config/quillmere. Empty when there is no home folder to find it in.
std::filesystem::path settings_directory();

// The local calendar time of `moment`.
std::tm local_time(std::time_t moment);

// Memory for large tables: whole pages from the system, on Linux in huge
// pages where it allows them, so that filling them costs fewer page faults.
// Gives nullptr when the memory cannot be had.
void* allocate_large(std::size_t bytes);
void free_large(void* memory, std::size_t bytes);

// A standard allocator on allocate_large() for blocks of 1 MiB or more.
template <typename T>
struct LargeBlockAllocator {
    using value_type = T;
    static constexpr std::size_t kLarge = std::size_t{1} << 20;

    LargeBlockAllocator() = default;
    template <typename U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&) {}

    T* allocate(std::size_t count) {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < kLarge) return std::allocator<T>().allocate(count);
        void* memory = allocate_large(bytes);
        if (memory == nullptr) throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t count) {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < kLarge) {
            std::allocator<T>().deallocate(memory, count);
            return;
        }
        free_large(memory, bytes);
    }
    template <typename U>
    bool operator==(const LargeBlockAllocator<U>&) const {
        return true;
    }
};

// The line end of text files on this platform.
#ifdef _WIN32
inline constexpr std::string_view kNativeLineEnd = "\r\n";
#else
inline constexpr std::string_view kNativeLineEnd = "\n";
#endif

// Whether the shells of this platform expand * and ? in a program's
// arguments; cmd and PowerShell leave that to the program.
#ifdef _WIN32
inline constexpr bool kShellExpandsWildcards = false;
#else
inline constexpr bool kShellExpandsWildcards = true;
#endif

// A file created for writing that did not exist before; closed, not removed,
// when dropped. Every failure throws std::system_error with the reason.
class NewFile {
public:
    explicit NewFile(const std::filesystem::path& path);
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    void write(std::string_view bytes);
    // Starts writing what was written so far out to the disk, without
    // waiting: a large file then has less left to wait for when it is
    // synced. Its failures show at sync_and_close().
    void start_writing_out();
    // Keeps only the first `size` bytes written, and writes on after them.
    void cut_to(std::uint64_t size);
    // Makes sure everything written reached the disk, and closes the file.
    void sync_and_close();

private:
    std::FILE* file_;
};

// Gives the file `from` the name `to` unless something of that name exists
// already: then it gives false and changes nothing. Two processes can never
// both take one name. Throws std::system_error for any other failure.
bool rename_unless_taken(const std::filesystem::path& from, const std::filesystem::path& to);

// A path that names a folder, a FIFO, a device or a socket where a plain file
// is wanted.
class NotARegularFile : public std::runtime_error {
public:
    explicit NotARegularFile(bool is_folder)
        : std::runtime_error(is_folder ? "a folder" : "not a regular file"), is_folder(is_folder) {}
    bool is_folder;
};

// A file larger than its reader takes, found from its size before reading.
class FileTooLarge : public std::runtime_error {
public:
    FileTooLarge() : std::runtime_error("the file is too large") {}
};

// A regular file open for reading. Anything else is refused with
// NotARegularFile before it is read, so that a FIFO or a device never makes
// the program wait, and a file over `max_size` with FileTooLarge. Throws
// std::system_error with the system's reason when it cannot be opened.
class RegularFileReader {
public:
    RegularFileReader(const std::filesystem::path& path, std::uint64_t max_size);
    ~RegularFileReader();
    RegularFileReader(const RegularFileReader&) = delete;
    RegularFileReader& operator=(const RegularFileReader&) = delete;

    // Reads up to `count` bytes from `offset`; 0 only at the end. Throws
    // std::system_error, and FileTooLarge when the file grew past the limit.
    std::size_t read_at(std::uint64_t offset, char* into, std::size_t count);
    // Its size when it was opened.
    std::uint64_t size() const { return size_; }

private:
    std::intptr_t handle_;
    std::uint64_t max_size_;
    std::uint64_t size_ = 0;
};

// A file's bytes to look at for as long as this lives, while the file
// itself may be renamed or removed: mapped where a mapping keeps no hold on
// the file's name (POSIX), read into memory on Windows, where a mapped file
// can be neither renamed nor removed. Anything but a regular file is
// refused with NotARegularFile; throws std::system_error with the system's
// reason when the file cannot be read.
class FileContents {
public:
    explicit FileContents(const std::filesystem::path& path);
    ~FileContents();
    FileContents(const FileContents&) = delete;
    FileContents& operator=(const FileContents&) = delete;

    std::string_view bytes() const { return {static_cast<const char*>(memory_), size_}; }

private:
    void* memory_ = nullptr;
    std::size_t size_ = 0;
};

// Appends `text` to the text file at `path` (created when absent), with the
// platform's line-end translation, opening and closing it for this one call.
// Anything but a regular file is refused with NotARegularFile, without
// waiting on it. Throws std::system_error when the text cannot be written.
void append_to_text_file(const std::filesystem::path& path, std::string_view text);

// The program's arguments as UTF-8, whatever the console's code page.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// Makes the C stream pass bytes unchanged: on Windows no LF becomes CR LF.
void use_binary_mode(std::FILE* file);

// Whether this program was put in place by Quillmere's Windows installer
// (its uninstaller stands beside it); never elsewhere.
bool installed_by_installer();

// Makes a Windows console show the UTF-8 this program writes to std::cout
// and std::cerr, by writing it there as UTF-16; output redirected to a file
// stays UTF-8 bytes. Does nothing elsewhere, where terminals take UTF-8.
void write_utf8_to_console();

// Asks Windows for system DPI awareness before any window exists, so that it
// does not scale the window as a picture; every failure is ignored. Does
// nothing elsewhere.
void declare_dpi_awareness();

// Shows the folder in a file-manager window, with the shell's default action
// for a folder, on Windows; does nothing elsewhere. Throws std::runtime_error
// when the shell cannot open it.
void open_folder_in_file_manager(const std::filesystem::path& folder);

// Asks the person which program should open `file` (Windows' "Open with"
// box). Throws std::runtime_error where there is no such box (elsewhere than
// on Windows) or the shell cannot show it.
void choose_program_for(const std::filesystem::path& file);

std::filesystem::path path_from_utf8(std::string_view utf8);
std::string utf8_from_path(const std::filesystem::path& path);

// Makes a complete file that another library wrote reach the disk. Throws
// std::system_error.
void sync_file(const std::filesystem::path& path);

// The path as a C library that opens it with fopen() needs it: on Windows
// in the system's ANSI code page, or as its short name when that code page
// cannot spell it. Throws std::runtime_error naming the path when neither
// works. `path`'s folder must exist.
std::string path_for_c_library(const std::filesystem::path& path);

}  // namespace quillmere::platform
