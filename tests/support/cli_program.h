#pragma once

#include <filesystem>
#include <vector>

namespace quillmere::testing {

// Runs the built quillmere-cli as a program of its own, through the system's
// shell, with each argument quoted and its output dropped. Gives the shell's
// status, 0 when the program exited with 0.
int run_cli_program_quietly(const std::vector<std::filesystem::path>& arguments);

}  // namespace quillmere::testing
