#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parsers/transaction_row.h"

namespace quillmere {

enum class StatementKind { dbs_pdf, ocbc_csv, unsupported };

// The extension of the path's final component, lower-cased, with its point:
// empty when the component has no point or only points before its last one.
std::string file_extension(std::string_view path);

// Only the path's text decides; the file is not opened.
StatementKind statement_kind(std::string_view path);

struct FileContribution {
    std::string path;
    StatementKind kind;
    std::size_t row_count;
};

struct GatheredTransactions {
    std::vector<TransactionRow> transactions;  // in file order, then parser order
    std::vector<FileContribution> files;
};

// Hands every file to a fresh parser for its kind and merges the rows. A parser
// failure ends the whole gathering: the exception reaches the caller.
GatheredTransactions gather_transactions(const std::vector<std::string>& file_paths);

// The folder "Output" beside the executable.
std::filesystem::path default_output_dir();

struct ConsolidationOutcome {
    GatheredTransactions gathered;
    std::optional<std::filesystem::path> written_file;  // none when no file gave a row
};

// The whole run: gathers the rows and, when there are any, writes the
// consolidated file into `output_dir`, stamped with the local time of the write.
ConsolidationOutcome consolidate(const std::vector<std::string>& file_paths,
                                 const std::filesystem::path& output_dir);

}  // namespace quillmere
