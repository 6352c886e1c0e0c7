#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quillmere::testing {

// Runs the built quillmere-cli as a program of its own, through the system's
// shell, with each argument quoted and its output dropped. Gives the shell's
// status, 0 when the program exited with 0.
int run_cli_program_quietly(const std::vector<std::filesystem::path>& arguments);

#ifndef _WIN32
// What a command of the tests' own (their paths, no outside text) printed on
// both streams, kept in `folder`, and its exit status (-1 when it did not exit).
struct ProgramResult {
    int status;
    std::string output;
};
ProgramResult run_program(const std::string& command, const std::filesystem::path& folder);
#endif

}  // namespace quillmere::testing
