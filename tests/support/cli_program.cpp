/*
 * Hands one line of text to the system's shell and waits for it to end. Each shell has its own
 * quoting rules, so the quiet runner exists once for Windows and once for the rest, while the
 * runner that keeps the output is built only for the latter.
 */
#include "cli_program.h"

#include <cstdlib>
#include <string>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "build_paths.h"
#include "temp_dir.h"

namespace quillmere::testing {

#ifdef _WIN32

int run_cli_program_quietly(const std::vector<std::filesystem::path>& arguments) {
    // The wide command line, so that names outside the ANSI code page pass.
    const auto quoted = [](const std::wstring& text) { return L"\"" + text + L"\""; };
    std::wstring command = quoted(std::filesystem::absolute(kCliPath).make_preferred().wstring());
    for (const std::filesystem::path& argument : arguments) command += L" " + quoted(argument.wstring());
    // cmd.exe takes the outer quotes off the whole line.
    return _wsystem((L"\"" + command + L" >NUL 2>&1\"").c_str());
}

#else

int run_cli_program_quietly(const std::vector<std::filesystem::path>& arguments) {
    const auto quoted = [](const std::string& text) {
        std::string quoted = "'";
        // Nothing can be escaped inside single quotes, so a quote closes the string, adds an
        // escaped quote and opens it again: it's becomes 'it'\''s'.
        for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    };
    std::string command = quoted(kCliPath);
    for (const std::filesystem::path& argument : arguments) command += " " + quoted(argument.string());
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// The command goes to the shell as it stands. A second call with the same folder overwrites the
// first one's output file.
ProgramResult run_program(const std::string& command, const std::filesystem::path& folder) {
    const std::filesystem::path output = folder / "program-output.txt";
    const int status = std::system((command + " > '" + output.string() + "' 2>&1").c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(output)};
}

#endif

}  // namespace quillmere::testing
