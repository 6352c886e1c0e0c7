#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"
#include "parsers/transaction_row.h"

namespace quillmere {

// The whole consolidated file: the header record and one record per row,
// each ended by `line_end`.
std::string consolidated_csv(const std::vector<TransactionRow>& rows,
                             std::string_view line_end = platform::kNativeLineEnd);

// "consolidated_statement_YYYYMMDD_HHMMSS.csv" for the given local time.
std::string consolidated_file_name(const std::tm& local_time);

// Creates `output_dir` with its parents and writes the rows there under the
// name for `local_time`; when a file of that name exists already, "_2", "_3",
// ... goes before ".csv": no file is ever replaced. The file appears under
// its final name only once it is complete. Temporary files that a killed run
// left there more than an hour ago are removed first. Gives the file's path;
// throws std::runtime_error with a message for the user.
std::filesystem::path write_consolidated_file(const std::filesystem::path& output_dir,
                                              const std::vector<TransactionRow>& rows,
                                              const std::tm& local_time);

}  // namespace quillmere
