#include "core/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <shlobj.h>
#include <sys/stat.h>

#include "core/platform_files.h"
#include "core/text.h"
#include "core/windows_text.h"

namespace quillmere::platform {

std::wstring wide_from_utf8(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                         nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

std::string utf8_from_wide(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                        nullptr, nullptr);
    return utf8;
}

std::string to_default_encoding(std::string_view utf8) {
    const std::wstring wide = wide_from_utf8(repair_utf8(utf8));
    if (wide.empty()) return {};
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, "?", nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                        "?", nullptr);
    return text;
}

std::filesystem::path executable_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(),
                                                static_cast<DWORD>(buffer.size()));
        if (length == 0) throw std::runtime_error("cannot find the program's own folder");
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

void* allocate_large(std::size_t bytes) {
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void free_large(void* memory, std::size_t) { VirtualFree(memory, 0, MEM_RELEASE); }

std::filesystem::path documents_directory() {
    PWSTR path = nullptr;
    std::filesystem::path documents;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &path))) documents = path;
    CoTaskMemFree(path);
    return documents;
}

std::filesystem::path settings_directory() {
    PWSTR path = nullptr;
    std::filesystem::path settings;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path)))
        settings = std::filesystem::path(path) / L"Quillmere";
    CoTaskMemFree(path);
    return settings;
}

void use_binary_mode(std::FILE* file) { _setmode(_fileno(file), _O_BINARY); }

std::tm local_time(std::time_t moment) {
    std::tm result{};
    localtime_s(&result, &moment);
    return result;
}

Utf16Buffer::int_type Utf16Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    held_ += traits_type::to_char_type(c);
    if (c == '\n') write_whole_characters();
    return c;
}

std::streamsize Utf16Buffer::xsputn(const char* bytes, std::streamsize count) {
    held_.append(bytes, static_cast<std::size_t>(count));
    if (held_.find('\n') != std::string::npos || held_.size() >= 4096) write_whole_characters();
    return count;
}

int Utf16Buffer::sync() {
    write_whole_characters();
    return 0;
}

void Utf16Buffer::write_whole_characters() {
    // The bytes of a character not yet whole: its lead byte and those after it.
    std::size_t whole = held_.size();
    for (std::size_t back = 1; back <= 3 && back <= held_.size(); ++back) {
        const auto byte = static_cast<unsigned char>(held_[held_.size() - back]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        if (length > back) whole = held_.size() - back;
        break;
    }
    if (whole == 0) return;
    const std::wstring wide = wide_from_utf8(std::string_view(held_).substr(0, whole));
    held_.erase(0, whole);
    write_(wide);
}

bool installed_by_installer() {
    std::error_code unknown;
    return std::filesystem::exists(executable_directory() / "Uninstall.exe", unknown);
}

void write_utf8_to_console() {
    // A console shows UTF-16 written as such whatever its code page; output
    // redirected to a file or a pipe stays UTF-8 bytes.
    const auto to_console = [](std::ostream& stream, DWORD which) {
        const HANDLE handle = GetStdHandle(which);
        DWORD mode = 0;
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return;
        stream.flush();
        // Never freed: the streams are flushed at the program's very end.
        stream.rdbuf(new Utf16Buffer([handle](std::wstring_view text) {
            DWORD written = 0;
            WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        }));
    };
    to_console(std::cout, STD_OUTPUT_HANDLE);
    to_console(std::cerr, STD_ERROR_HANDLE);
}

void declare_dpi_awareness() {
    HMODULE shcore = LoadLibraryW(L"shcore");
    if (shcore == nullptr) return;
    using SetAwareness = HRESULT(WINAPI*)(int);
    // Through void(*)(), the cast that says the signature is known.
    const auto set_awareness = reinterpret_cast<SetAwareness>(
        reinterpret_cast<void (*)()>(GetProcAddress(shcore, "SetProcessDpiAwareness")));
    if (set_awareness != nullptr) set_awareness(1);  // system DPI aware; the result is ignored
}

void open_folder_in_file_manager(const std::filesystem::path& folder) {
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32) {
        throw std::runtime_error("cannot open the folder " + utf8_from_path(folder) +
                                 " (Windows error " + std::to_string(result) + ")");
    }
}

void choose_program_for(const std::filesystem::path& file) {
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"openas", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32)
        throw std::runtime_error("cannot ask which program opens " + utf8_from_path(file) + " (Windows error " +
                                 std::to_string(result) + ")");
}

// Files are opened with "N": not inherited by the page readers this process
// starts, which would otherwise hold them open, so that a cancelled or failed
// run could not remove its unfinished file.
std::FILE* open_new_binary_file(const std::filesystem::path& path) {
    return _wfopen(path.c_str(), L"wbxN");
}

std::FILE* open_existing_binary_file(const std::filesystem::path& path) { return _wfopen(path.c_str(), L"r+bN"); }

bool sync_to_disk(std::FILE* file) { return _commit(_fileno(file)) == 0; }

// Windows writes out in the background by itself; its only flush waits.
void start_writing_out(std::FILE*) {}

bool cut_file(std::FILE* file, std::uint64_t size) {
    const errno_t failed = _chsize_s(_fileno(file), static_cast<long long>(size));
    if (failed != 0) errno = failed;
    return failed == 0;
}

std::vector<std::string> utf8_arguments(int, char**) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(utf8_from_wide(wide[i]));
    LocalFree(wide);
    return arguments;
}

namespace {

[[noreturn]] void throw_windows_error(DWORD error) {
    throw std::system_error(static_cast<int>(error), std::system_category());
}

}  // namespace

bool rename_unless_taken(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
    throw_windows_error(error);
}

namespace {

// A folder, or anything else that is no plain file, found before it is opened.
void refuse_unless_regular(const std::filesystem::path& path, bool folder_is_an_error_of_its_own) {
    struct _stat64 info;
    if (_wstat64(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return;  // opening it says what is wrong
        throw_system_error(errno);
    }
    if ((info.st_mode & _S_IFMT) == _S_IFDIR) {
        if (folder_is_an_error_of_its_own) throw_system_error(EISDIR);
        throw NotARegularFile(true);
    }
    if ((info.st_mode & _S_IFMT) != _S_IFREG) throw NotARegularFile(false);
}

}  // namespace

RegularFileReader::RegularFileReader(const std::filesystem::path& path, std::uint64_t max_size)
    : handle_(0), max_size_(max_size) {
    refuse_unless_regular(path, false);
    struct _stat64 info;
    if (_wstat64(path.c_str(), &info) != 0) throw_system_error(errno);
    if (static_cast<std::uint64_t>(info.st_size) > max_size) throw FileTooLarge();
    size_ = static_cast<std::uint64_t>(info.st_size);
    std::FILE* file = _wfopen(path.c_str(), L"rbN");
    if (file == nullptr) throw_system_error(errno);
    handle_ = reinterpret_cast<std::intptr_t>(file);
}

RegularFileReader::~RegularFileReader() { std::fclose(reinterpret_cast<std::FILE*>(handle_)); }

std::size_t RegularFileReader::read_at(std::uint64_t offset, char* into, std::size_t count) {
    std::FILE* file = reinterpret_cast<std::FILE*>(handle_);
    if (_fseeki64(file, static_cast<__int64>(offset), SEEK_SET) != 0) throw_system_error(errno);
    const std::size_t got = std::fread(into, 1, count, file);
    if (got == 0 && std::ferror(file)) throw_system_error(errno);
    if (offset + got > max_size_) throw FileTooLarge();
    return got;
}

FileContents::FileContents(const std::filesystem::path& path) {
    refuse_unless_regular(path, false);
    // Every sharing mode, so that the file can be renamed or removed while
    // it is being read, too.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw_windows_error(GetLastError());
    const std::unique_ptr<void, decltype(&CloseHandle)> file(handle, &CloseHandle);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle, &size)) throw_windows_error(GetLastError());
    std::size_t length = static_cast<std::size_t>(size.QuadPart);
    auto buffer = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(length, 1));
    for (std::size_t done = 0; done < length;) {
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(length - done, std::size_t{1} << 30));
        DWORD got = 0;
        if (!ReadFile(handle, buffer.get() + done, wanted, &got, nullptr)) throw_windows_error(GetLastError());
        if (got == 0) length = done;  // it shrank since its size was taken
        done += got;
    }
    memory_ = buffer.release();
    size_ = length;
}

FileContents::~FileContents() { delete[] static_cast<char*>(memory_); }

void append_to_text_file(const std::filesystem::path& path, std::string_view text) {
    refuse_unless_regular(path, true);
    // Text mode, so that each line feed becomes CR LF.
    std::FILE* file = _wfopen(path.c_str(), L"aN");
    if (file == nullptr) throw_system_error(errno);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const int write_error = errno;
    if (std::fclose(file) != 0 && written) throw_system_error(errno);
    if (!written) throw_system_error(write_error);
}

namespace {

// `wide` in the ANSI code page, when every character of it is there.
std::optional<std::string> ansi_text(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    BOOL lost = FALSE;
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, &lost);
    if (size <= 0 || lost) return std::nullopt;
    std::string ansi(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), ansi.data(), size,
                        nullptr, &lost);
    return ansi;
}

}  // namespace

std::string path_for_c_library(const std::filesystem::path& path) {
    if (auto ansi = ansi_text(path.wstring())) return *ansi;
    // The folder by its short name, where the volume keeps short names.
    const std::wstring folder = path.parent_path().wstring();
    const DWORD size = GetShortPathNameW(folder.c_str(), nullptr, 0);
    if (size != 0) {
        std::wstring short_folder(size, L'\0');
        const DWORD length = GetShortPathNameW(folder.c_str(), short_folder.data(), size);
        short_folder.resize(length);
        if (length != 0)
            if (auto ansi = ansi_text((std::filesystem::path(short_folder) / path.filename()).wstring())) return *ansi;
    }
    throw std::runtime_error("cannot write " + utf8_from_path(path) +
                             ": its folder's name has characters this program cannot pass on here; pick "
                             "another folder");
}

}  // namespace quillmere::platform
