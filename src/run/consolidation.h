#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/pdf_pages.h"
#include "run/run_report.h"
#include "run/statement_kind.h"
#include "parsers/transaction_row.h"

namespace quillmere {

// Hands every file to a fresh parser for its kind, which hands its rows to
// `sink`: the files in the order given, each file's rows in its parser's
// order. A parser failure ends the whole gathering: the exception reaches
// the caller. `report` gets what each file gave, what its checks found and
// which rows repeat rows of earlier files; with `skip_overlaps` those rows
// do not go to the sink.
void gather_transactions(const std::vector<std::string>& file_paths, RowSink& sink,
                         const PdfReading& pdf_reading, RunReport& report,
                         bool skip_overlaps = false);

// What a run that found no rows says.
inline constexpr const char* kNoTransactionsFound = "No transactions found in the provided files.";

struct GatheredTransactions {
    std::vector<TransactionRow> transactions;  // in file order, then parser order
    RunReport report;
};

// The same, keeping all the rows, reading PDFs in this process.
GatheredTransactions gather_transactions(const std::vector<std::string>& file_paths);

// The folder "Output" beside the executable.
std::filesystem::path default_output_dir();

// Where the file goes when "Output" beside the executable cannot be written:
// "Quillmere Output" in the user's Documents folder (empty when there is none).
std::filesystem::path fallback_output_dir();

// The whole run: the rows of all files go straight into the consolidated
// file in `output_dir`, which is named for the local time once every file has
// been read. When no file gives a row, or a file fails, nothing is written
// and no folder is left created.
struct RunSettings {
    // How PDFs are read; by default in this process.
    PdfReading pdf_reading;
    // Problems in the report (a failed check, a line that made no row, a
    // file that failed) make the run fail with ProblemsFound, writing nothing.
    bool strict = false;
    // Rows that repeat a row of an earlier file (overlapping statements)
    // are left out of the consolidated file.
    bool skip_overlaps = false;
    // Where the file goes when the rights to the output folder or a
    // read-only disk keep it out of there.
    std::optional<std::filesystem::path> fallback_output_dir;
};

// A strict run that found problems; the report says which.
class ProblemsFound : public std::runtime_error {
public:
    ProblemsFound() : std::runtime_error("the run found problems; nothing was written") {}
};

// `report` is filled as the run goes, also when it fails: what each file
// gave, the file written, if any, and where.
void consolidate(const std::vector<std::string>& file_paths, const std::filesystem::path& output_dir,
                 const RunSettings& settings, RunReport& report);

}  // namespace quillmere
