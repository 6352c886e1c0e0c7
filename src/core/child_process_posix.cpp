/*
 * Runs a program through posix_spawn with pipes on its standard input and output. The constructor
 * writes the whole input into one pipe before the program exists, then keeps only the process id
 * and the read end of the other pipe. Callers read until a count of 0 and then call wait, which
 * collects the exit status and sets ended_. That flag keeps kill and the destructor from touching
 * a process id that has already been given back to the system.
 */
#include "core/child_process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/platform_files.h"
#include "core/posix_descriptor.h"

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace quillmere::platform {

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments, std::string_view input,
                           const std::vector<std::string>& environment)
    : process_(-1), output_(-1) {
    int pipe_ends[2];
    // Close-on-exec keeps these descriptors out of the started programs; the copies that dup2
    // makes below do not carry the flag.
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) throw_system_error(errno);
    FileDescriptor read_end(pipe_ends[0]);
    FileDescriptor write_end(pipe_ends[1]);
    // The input fits the pipe's buffer, so it is written before the program
    // starts and nothing waits on the other.
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) throw_system_error(errno);
    FileDescriptor input_read(pipe_ends[0]);
    FileDescriptor input_write(pipe_ends[1]);
    // Nobody reads this pipe yet, so a write beyond its capacity would block forever.
    if (input.size() > 65536) throw_system_error(E2BIG);
    for (std::string_view rest = input; !rest.empty();) {
        const ssize_t count = write(input_write.get(), rest.data(), rest.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            throw_system_error(errno);
        }
        rest.remove_prefix(static_cast<std::size_t>(count));
    }
    // The program sees the end of its input only once no write end is open.
    input_write.close_now();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, input_read.get(), STDIN_FILENO);
    std::vector<std::string> argv_texts = {program.string()};
    argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers refer into argv_texts, which must be complete before this and stay unchanged
    // until the spawn.
    for (std::string& text : argv_texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment_texts = environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text = *entry;
        // For "PATH=/bin" the name is "PATH". An added "PATH=/opt" replaces it, while "PATHS=x"
        // does not, as the character after the name must be '='.
        const std::string_view name = text.substr(0, text.find('='));
        const bool replaced = std::any_of(environment.begin(), environment.end(), [name](const std::string& added) {
            return added.size() > name.size() && added.compare(0, name.size(), name) == 0 && added[name.size()] == '=';
        });
        if (!replaced) environment_texts.emplace_back(text);
    }
    std::vector<char*> envp;
    for (std::string& text : environment_texts) envp.push_back(text.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns its error instead of setting errno, and takes the program as a path
    // without searching PATH.
    const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw_system_error(error);
    process_ = pid;
    // Ownership passes on last, because the destructor does not run for a constructor that throws.
    output_ = read_end.release();
}

ChildProcess::~ChildProcess() {
    // Killing first keeps wait from blocking on a program that is still running.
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
        // A closed pipe also makes poll return, so the end of output reaches the read below and
        // gives 0, not a time-out.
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
        // Any event counts, a hang-up included; when several outputs are ready, the lowest index
        // wins.
        for (std::size_t i = 0; i < outputs.size(); ++i)
            if (outputs[i].revents != 0) return i;
    }
}

void ChildProcess::kill() {
    if (!ended_) ::kill(static_cast<pid_t>(process_), SIGKILL);
}

// Drain the output or kill first: a program blocked on a full pipe would never end. This is good
// for one successful call, since waitpid gives up the process id.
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

}  // namespace quillmere::platform
