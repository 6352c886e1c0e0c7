#include "core/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "core/text.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <shlobj.h>
#include <sys/stat.h>
#else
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

extern char** environ;
#endif

namespace quillmere::platform {

namespace {

[[noreturn]] void throw_system_error(int error) {
    throw std::system_error(error, std::generic_category());
}

}  // namespace

std::filesystem::path executable_directory() { return executable_path().parent_path(); }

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

namespace {

// One argument of a command line as CommandLineToArgvW and the C runtime
// read it back: in quotes, with the backslashes before a quote doubled, so
// that a file name can never become two arguments.
void append_quoted_argument(std::wstring& command_line, std::wstring_view argument) {
    if (!command_line.empty()) command_line += L' ';
    command_line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        command_line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        command_line += c;
    }
    command_line.append(2 * backslashes, L'\\');
    command_line += L'"';
}

[[noreturn]] void throw_last_error() {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
}

class Handle {
public:
    explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
    ~Handle() {
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    HANDLE* out() { return &handle_; }
    HANDLE release() {
        HANDLE handle = handle_;
        handle_ = nullptr;
        return handle;
    }

private:
    HANDLE handle_;
};

// A pipe for one child: the child's end inheritable, ours not.
void create_pipe(Handle& read_end, Handle& write_end, bool child_reads, DWORD size) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!CreatePipe(read_end.out(), write_end.out(), &inheritable, size)) throw_last_error();
    HANDLE ours = child_reads ? write_end.get() : read_end.get();
    if (!SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0)) throw_last_error();
}

// How much the pipe holds; 0 at its end as well, told by `ended`.
DWORD bytes_waiting(HANDLE pipe, bool& ended) {
    DWORD available = 0;
    ended = false;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
        if (GetLastError() != ERROR_BROKEN_PIPE) throw_last_error();
        ended = true;
    }
    return available;
}

// Anonymous pipes cannot be waited on with a time limit, so they are looked
// at every few milliseconds.
constexpr DWORD kPollInterval = 2;

bool time_left(std::chrono::steady_clock::time_point deadline, std::chrono::milliseconds timeout) {
    return timeout.count() < 0 || std::chrono::steady_clock::now() < deadline;
}

}  // namespace

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments, std::string_view input)
    : process_(0), output_(0) {
    if (input.size() > 65536) throw std::system_error(std::make_error_code(std::errc::argument_list_too_long));
    Handle output_read, output_write, input_read, input_write;
    create_pipe(output_read, output_write, false, 0);
    // Large enough for the whole input, which is written before the program
    // starts, so that nothing waits on the other.
    create_pipe(input_read, input_write, true, 65536 + 4096);
    for (std::string_view rest = input; !rest.empty();) {
        DWORD written = 0;
        if (!WriteFile(input_write.get(), rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr))
            throw_last_error();
        rest.remove_prefix(written);
    }
    CloseHandle(input_write.release());

    std::wstring command_line;
    append_quoted_argument(command_line, program.wstring());
    for (const std::string& argument : arguments) append_quoted_argument(command_line, wide_from_utf8(argument));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input_read.get();
    startup.hStdOutput = output_write.get();
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &started)) {
        throw_last_error();
    }
    CloseHandle(started.hThread);
    process_ = reinterpret_cast<std::intptr_t>(started.hProcess);
    output_ = reinterpret_cast<std::intptr_t>(output_read.release());
}

ChildProcess::~ChildProcess() {
    if (!ended_) {
        kill();
        wait();
    }
    CloseHandle(reinterpret_cast<HANDLE>(output_));
    CloseHandle(reinterpret_cast<HANDLE>(process_));
}

std::optional<std::size_t> ChildProcess::read(char* into, std::size_t size,
                                              std::chrono::milliseconds timeout) {
    const HANDLE pipe = reinterpret_cast<HANDLE>(output_);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        bool ended = false;
        const DWORD available = bytes_waiting(pipe, ended);
        if (ended) return 0;
        if (available > 0) {
            DWORD got = 0;
            const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, available));
            if (!ReadFile(pipe, into, wanted, &got, nullptr)) {
                if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
                throw_last_error();
            }
            return got;
        }
        if (!time_left(deadline, timeout)) return std::nullopt;
        Sleep(kPollInterval);
    }
}

std::optional<std::size_t> ChildProcess::wait_for_output(const std::vector<ChildProcess*>& children,
                                                         std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        for (std::size_t i = 0; i < children.size(); ++i) {
            bool ended = false;
            if (bytes_waiting(reinterpret_cast<HANDLE>(children[i]->output_), ended) > 0 || ended) return i;
        }
        if (!time_left(deadline, timeout)) return std::nullopt;
        Sleep(kPollInterval);
    }
}

void ChildProcess::kill() {
    if (!ended_) TerminateProcess(reinterpret_cast<HANDLE>(process_), 1);
}

std::string ChildProcess::wait() {
    const HANDLE process = reinterpret_cast<HANDLE>(process_);
    if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0) throw_last_error();
    ended_ = true;
    DWORD status = 0;
    if (!GetExitCodeProcess(process, &status)) throw_last_error();
    if (status == 0) return {};
    // Crashes end a process with the exception's code, 0xC0000005 and the like.
    if (status >= 0xC0000000u) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
        return std::string("exception ") + code;
    }
    return "exit status " + std::to_string(status);
}

void use_binary_mode(std::FILE* file) { _setmode(_fileno(file), _O_BINARY); }

std::tm local_time(std::time_t moment) {
    std::tm result{};
    localtime_s(&result, &moment);
    return result;
}

namespace {

UINT console_code_page_before = 0;

void restore_console_code_page() { SetConsoleOutputCP(console_code_page_before); }

}  // namespace

void write_utf8_to_console() {
    console_code_page_before = GetConsoleOutputCP();
    if (console_code_page_before == 0 || console_code_page_before == CP_UTF8) return;  // no console
    if (SetConsoleOutputCP(CP_UTF8)) std::atexit(restore_console_code_page);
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

bool rename_unless_taken(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
    throw std::system_error(static_cast<int>(error), std::system_category());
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
    std::FILE* file = _wfopen(path.c_str(), L"rb");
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

void append_to_text_file(const std::filesystem::path& path, std::string_view text) {
    refuse_unless_regular(path, true);
    // Text mode, so that each line feed becomes CR LF.
    std::FILE* file = _wfopen(path.c_str(), L"a");
    if (file == nullptr) throw_system_error(errno);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const int write_error = errno;
    if (std::fclose(file) != 0 && written) throw_system_error(errno);
    if (!written) throw_system_error(write_error);
}

#else

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now, so that a failure to close can be reported.
    int close_now() {
        const int result = close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

}  // namespace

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

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments, std::string_view input)
    : process_(-1), output_(-1) {
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) throw_system_error(errno);
    FileDescriptor read_end(pipe_ends[0]);
    FileDescriptor write_end(pipe_ends[1]);
    // The input fits the pipe's buffer, so it is written before the program
    // starts and nothing waits on the other.
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) throw_system_error(errno);
    FileDescriptor input_read(pipe_ends[0]);
    FileDescriptor input_write(pipe_ends[1]);
    if (input.size() > 65536) throw_system_error(E2BIG);
    for (std::string_view rest = input; !rest.empty();) {
        const ssize_t count = write(input_write.get(), rest.data(), rest.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            throw_system_error(errno);
        }
        rest.remove_prefix(static_cast<std::size_t>(count));
    }
    input_write.close_now();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, input_read.get(), STDIN_FILENO);
    std::vector<std::string> argv_texts = {program.string()};
    argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : argv_texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw_system_error(error);
    process_ = pid;
    output_ = read_end.release();
}

ChildProcess::~ChildProcess() {
    if (!ended_) {
        kill();
        wait();
    }
    close(static_cast<int>(output_));
}

std::optional<std::size_t> ChildProcess::read(char* into, std::size_t size,
                                              std::chrono::milliseconds timeout) {
    pollfd ready{static_cast<int>(output_), POLLIN, 0};
    for (;;) {
        const int count = poll(&ready, 1, static_cast<int>(timeout.count()));
        if (count < 0) {
            if (errno == EINTR) continue;
            throw_system_error(errno);
        }
        if (count == 0) return std::nullopt;
        break;
    }
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(output_), into, size);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw_system_error(errno);
        }
        return static_cast<std::size_t>(got);
    }
}

std::optional<std::size_t> ChildProcess::wait_for_output(const std::vector<ChildProcess*>& children,
                                                         std::chrono::milliseconds timeout) {
    std::vector<pollfd> outputs;
    for (const ChildProcess* child : children)
        outputs.push_back({static_cast<int>(child->output_), POLLIN, 0});
    for (;;) {
        const int count = poll(outputs.data(), outputs.size(), static_cast<int>(timeout.count()));
        if (count < 0) {
            if (errno == EINTR) continue;
            throw_system_error(errno);
        }
        if (count == 0) return std::nullopt;
        for (std::size_t i = 0; i < outputs.size(); ++i)
            if (outputs[i].revents != 0) return i;
    }
}

void ChildProcess::kill() {
    if (!ended_) ::kill(static_cast<pid_t>(process_), SIGKILL);
}

std::string ChildProcess::wait() {
    int status = 0;
    while (waitpid(static_cast<pid_t>(process_), &status, 0) < 0) {
        if (errno != EINTR) throw_system_error(errno);
    }
    ended_ = true;
    if (WIFEXITED(status)) {
        if (WEXITSTATUS(status) == 0) return {};
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        return "signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
    }
    return "an unknown end";
}

std::tm local_time(std::time_t moment) {
    std::tm result{};
    localtime_r(&moment, &result);
    return result;
}

void write_utf8_to_console() {}

void use_binary_mode(std::FILE*) {}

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

#endif

NewFile::NewFile(const std::filesystem::path& path) : file_(open_new_binary_file(path)) {
    if (file_ == nullptr) throw_system_error(errno);
}

NewFile::~NewFile() {
    if (file_ != nullptr) std::fclose(file_);
}

void NewFile::write(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) throw_system_error(errno);
}

void NewFile::sync_and_close() {
    const bool synced = std::fflush(file_) == 0 && sync_to_disk(file_);
    const int sync_error = errno;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!synced) throw_system_error(sync_error);
    if (!closed) throw_system_error(errno);
}

}  // namespace quillmere::platform
