#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Child processes; child_process_posix.cpp and child_process_windows.cpp
// hold each system's way, and CMake builds the one for the target.
namespace quillmere::platform {

// A program started with its standard output going into a pipe that this
// process reads, and `input` (at most 64 KiB) as its standard input; its
// standard error is this process's; its environment this process's with
// `environment` ("NAME=value" each) put in. Killed and waited for when
// dropped.
class ChildProcess {
public:
    // Throws std::system_error when the program cannot be started.
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 std::string_view input = {}, const std::vector<std::string>& environment = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Reads what the program wrote so far, up to `size` bytes, waiting for
    // at most `timeout` when there is nothing yet. Gives the count, 0 at the
    // end of its output, or nothing when the time ran out first.
    std::optional<std::size_t> read(char* into, std::size_t size, std::chrono::milliseconds timeout);

    // Waits until one of `children` has output to read, or its output
    // ended, for at most `timeout`. Gives its index, or nothing on time-out.
    static std::optional<std::size_t> wait_for_output(const std::vector<ChildProcess*>& children,
                                                      std::chrono::milliseconds timeout);

    void kill();
    // Waits for the program's end. Empty when it exited with status 0, else
    // how it ended ("exit status 3", "signal 11 (Segmentation fault)").
    std::string wait();

private:
    std::intptr_t process_;
    std::intptr_t output_;
    bool ended_ = false;
};

}  // namespace quillmere::platform
