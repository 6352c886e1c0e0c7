/*
 * Runs a program through CreateProcessW with pipes on its standard input and output. The
 * constructor quotes the arguments into one command line, merges the environment, writes the whole
 * input and then starts the program, keeping its process handle and the read end of its output.
 * read and wait_for_output peek at the pipes in a loop with short sleeps, because a direct
 * ReadFile would block past the time limit. wait sets ended_, which tells kill and the destructor
 * that the process needs no more ending, while both handles stay open until the destructor.
 */
#include "core/child_process.h"

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <string>
#include <system_error>
#include <thread>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "core/windows_text.h"

namespace quillmere::platform {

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
        // Backslashes are held back until the next character is known. Before a quote, one
        // backslash becomes three: two stand for itself and the third escapes the quote. Before
        // other characters the number stays as it was.
        command_line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        command_line += c;
    }
    // The closing quote follows, so trailing backslashes are doubled too: an argument ending in
    // one gets two, and the quote still closes the argument.
    command_line.append(2 * backslashes, L'\\');
    command_line += L'"';
}

// Call this directly after the failed function, since another system call may overwrite the last
// error.
[[noreturn]] void throw_last_error() {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
}

// Owns one handle and closes it when dropped, so the constructor's pipes are closed on every way
// out, exceptions included.
class Handle {
public:
    explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
    ~Handle() {
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    // For functions that fill in a handle. Use it on an empty Handle only, as a handle already
    // held would be overwritten without being closed.
    HANDLE* out() { return &handle_; }
    // Gives up ownership: the caller must now close the handle.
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
    // Both ends are created inheritable, then ours is taken back. A child that inherited the write
    // end of its own input would never see that input end.
    HANDLE ours = child_reads ? write_end.get() : read_end.get();
    if (!SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0)) throw_last_error();
}

// How much the pipe holds; 0 at its end as well, told by `ended`.
DWORD bytes_waiting(HANDLE pipe, bool& ended) {
    DWORD available = 0;
    ended = false;
    // Peeking neither blocks nor removes bytes. A broken pipe means that the write ends are closed
    // and the data is used up, which is the normal end and not a failure.
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
        if (GetLastError() != ERROR_BROKEN_PIPE) throw_last_error();
        ended = true;
    }
    return available;
}

// Anonymous pipes cannot be waited on with a time limit, so they are looked
// at every few milliseconds.
constexpr DWORD kPollInterval = 2;

// A negative timeout means no limit. With a timeout of 0 the callers still look once, because they
// test the time after looking.
bool time_left(std::chrono::steady_clock::time_point deadline, std::chrono::milliseconds timeout) {
    return timeout.count() < 0 || std::chrono::steady_clock::now() < deadline;
}

// This process's environment block with `added` ("NAME=value") put in, a
// name's earlier value left out; names are compared without case, as
// Windows does.
std::wstring environment_with(const std::vector<std::string>& added) {
    // The additions come first, so the first added.size() entries are the ones that inherited
    // names are compared with.
    std::vector<std::wstring> entries;
    for (const std::string& entry : added) entries.push_back(wide_from_utf8(entry));
    const auto name_of = [](std::wstring_view entry) {
        // "=C:=C:\\" names a drive's folder: its name starts after the first '='.
        return entry.substr(0, entry.find(L'=', 1));
    };
    wchar_t* block = GetEnvironmentStringsW();
    if (block != nullptr) {
        // The block is a row of zero-terminated texts that ends with an empty one.
        for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
            const std::wstring_view name = name_of(entry);
            const bool replaced = std::any_of(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(added.size()),
                                              [&](const std::wstring& mine) {
                                                  const std::wstring_view own = name_of(mine);
                                                  return own.size() == name.size() &&
                                                         _wcsnicmp(own.data(), name.data(), name.size()) == 0;
                                              });
            // The text is copied here, so it outlives the freeing of the block below.
            if (!replaced) entries.emplace_back(entry);
        }
        FreeEnvironmentStringsW(block);
    }
    std::wstring joined;
    // Each entry keeps its own zero and one more closes the block: A=1 and B=2 become A=1, zero,
    // B=2, zero, zero.
    for (const std::wstring& entry : entries) joined += entry + L'\0';
    return joined + L'\0';
}

}  // namespace

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments, std::string_view input,
                           const std::vector<std::string>& environment)
    : process_(0), output_(0) {
    if (input.size() > 65536) throw std::system_error(std::make_error_code(std::errc::argument_list_too_long));
    // The child's two ends are closed when the constructor returns. If this process kept
    // output_write open, the pipe would never break and read would never report the end.
    Handle output_read, output_write, input_read, input_write;
    create_pipe(output_read, output_write, false, 0);
    // Large enough for the whole input, which is written before the program
    // starts, so that nothing waits on the other.
    create_pipe(input_read, input_write, true, 65536 + 4096);
    for (std::string_view rest = input; !rest.empty();) {
        DWORD written = 0;
        if (!WriteFile(input_write.get(), rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr))
            throw_last_error();
        // Goes on after the bytes actually written, in case a write takes only part of them.
        rest.remove_prefix(written);
    }
    // Closing our write end lets the program see the end of its input. release comes first so that
    // the Handle does not close it a second time.
    CloseHandle(input_write.release());

    std::wstring command_line;
    // By convention the first argument is the program itself.
    append_quoted_argument(command_line, program.wstring());
    for (const std::string& argument : arguments) append_quoted_argument(command_line, wide_from_utf8(argument));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input_read.get();
    startup.hStdOutput = output_write.get();
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::wstring environment_block = environment_with(environment);
    PROCESS_INFORMATION started{};
    // The command line must be writable, as CreateProcessW may change it. Inheritance must be on
    // for the three standard handles to reach the program, and the flag for a Unicode environment
    // matches the wide block.
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, environment_block.data(), nullptr, &startup,
                        &started)) {
        throw_last_error();
    }
    // Closing the thread's handle does not stop the thread; only the process handle is needed
    // later.
    CloseHandle(started.hThread);
    process_ = reinterpret_cast<std::intptr_t>(started.hProcess);
    output_ = reinterpret_cast<std::intptr_t>(output_read.release());
}

ChildProcess::~ChildProcess() {
    if (!ended_) {
        kill();
        // TerminateProcess only starts the ending, so the process is waited for before its handles
        // are closed.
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
            // Asking for no more than is already there keeps ReadFile from waiting: with 10 bytes
            // in the pipe and room for 4096, it asks for 10.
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
            // An ended output counts as ready, so that the caller's read can report the end. The
            // lowest ready index wins.
            if (bytes_waiting(reinterpret_cast<HANDLE>(children[i]->output_), ended) > 0 || ended) return i;
        }
        if (!time_left(deadline, timeout)) return std::nullopt;
        Sleep(kPollInterval);
    }
}

void ChildProcess::kill() {
    // The 1 becomes the exit status, so wait then gives "exit status 1".
    if (!ended_) TerminateProcess(reinterpret_cast<HANDLE>(process_), 1);
}

std::string ChildProcess::wait() {
    const HANDLE process = reinterpret_cast<HANDLE>(process_);
    // There is no time limit here: a program blocked on a full output pipe never ends, so read to
    // the end or kill first.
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

}  // namespace quillmere::platform
