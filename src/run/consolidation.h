#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/pdf_pages.h"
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

// Hands every file to a fresh parser for its kind, which hands its rows to
// `sink`: the files in the order given, each file's rows in its parser's
// order. A parser failure ends the whole gathering: the exception reaches
// the caller. Gives what each file contributed.
std::vector<FileContribution> gather_transactions(const std::vector<std::string>& file_paths,
                                                  RowSink& sink, const PdfReading& pdf_reading = {});

struct GatheredTransactions {
    std::vector<TransactionRow> transactions;  // in file order, then parser order
    std::vector<FileContribution> files;
};

// The same, keeping all the rows.
GatheredTransactions gather_transactions(const std::vector<std::string>& file_paths);

// The folder "Output" beside the executable.
std::filesystem::path default_output_dir();

struct ConsolidationOutcome {
    std::vector<FileContribution> files;
    std::size_t row_count = 0;
    std::optional<std::filesystem::path> written_file;  // none when no file gave a row
};

// The whole run: the rows of all files go straight into the consolidated
// file in `output_dir`, which is named for the local time once every file has
// been read. When no file gives a row, or a file fails, nothing is written
// and no folder is left created.
// PDFs are read as `pdf_reading` says; by default in this process.
ConsolidationOutcome consolidate(const std::vector<std::string>& file_paths,
                                 const std::filesystem::path& output_dir,
                                 const PdfReading& pdf_reading = {});

}  // namespace quillmere
