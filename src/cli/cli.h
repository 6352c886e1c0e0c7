#pragma once

#include <filesystem>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace quillmere {

// Exit statuses of quillmere-cli.
enum CliStatus : int {
    kCliWritten = 0,
    kCliFailed = 1,
    kCliUsageError = 2,
    kCliNoTransactions = 3,
    kCliProblemsFound = 4,
};

// Runs quillmere-cli with `arguments` (without the program name). Without
// --output-dir the file goes to `default_output_dir`. PDFs are read by
// `pdf_worker_program`, the page reader program, or in this
// process when it is empty.
// With --password-stdin the password is read from `in` (standard input when
// none is given).
int run_cli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
            const std::filesystem::path& default_output_dir,
            const std::filesystem::path& pdf_worker_program = {}, std::istream* in = nullptr);

}  // namespace quillmere
