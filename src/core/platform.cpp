#include "core/platform.h"

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "core/text.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <io.h>
#include <shellapi.h>
#else
#include <unistd.h>
#endif

namespace quillmere::platform {

std::filesystem::path path_from_utf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_from_path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

#ifdef _WIN32

namespace {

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

}  // namespace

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

std::filesystem::path executable_directory() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(),
                                                static_cast<DWORD>(buffer.size()));
        if (length == 0) throw std::runtime_error("cannot find the program's own folder");
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer).parent_path();
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::tm local_time(std::time_t moment) {
    std::tm result{};
    localtime_s(&result, &moment);
    return result;
}

void declare_dpi_awareness() {
    HMODULE shcore = LoadLibraryW(L"shcore");
    if (shcore == nullptr) return;
    using SetAwareness = HRESULT(WINAPI*)(int);
    const auto set_awareness =
        reinterpret_cast<SetAwareness>(GetProcAddress(shcore, "SetProcessDpiAwareness"));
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

namespace {

std::FILE* open_new_binary_file(const std::filesystem::path& path) {
    return _wfopen(path.c_str(), L"wbx");
}

bool sync_to_disk(std::FILE* file) { return _commit(_fileno(file)) == 0; }

}  // namespace

std::vector<std::string> utf8_arguments(int, char**) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(utf8_from_wide(wide[i]));
    LocalFree(wide);
    return arguments;
}

#else

std::string to_default_encoding(std::string_view utf8) { return repair_utf8(utf8); }

std::filesystem::path executable_directory() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) throw std::runtime_error("cannot find the program's own folder: " + error.message());
    return executable.parent_path();
}

std::tm local_time(std::time_t moment) {
    std::tm result{};
    localtime_r(&moment, &result);
    return result;
}

void declare_dpi_awareness() {}

void open_folder_in_file_manager(const std::filesystem::path&) {}

namespace {

std::FILE* open_new_binary_file(const std::filesystem::path& path) {
    return std::fopen(path.c_str(), "wbx");
}

bool sync_to_disk(std::FILE* file) { return fsync(fileno(file)) == 0; }

}  // namespace

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

#endif

namespace {

[[noreturn]] void throw_system_error(int error) {
    throw std::system_error(error, std::generic_category());
}

}  // namespace

void write_new_file_durably(const std::filesystem::path& path, std::string_view contents) {
    std::FILE* file = open_new_binary_file(path);
    if (file == nullptr) throw_system_error(errno);
    const bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
    const int write_error = errno;
    const bool synced = written && std::fflush(file) == 0 && sync_to_disk(file);
    const int sync_error = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written) throw_system_error(write_error);
    if (!synced) throw_system_error(sync_error);
    if (!closed) throw_system_error(errno);
}

}  // namespace quillmere::platform
