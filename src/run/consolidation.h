#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "formats/layout_forms.h"
#include "formats/statement_kind.h"
#include "parsers/transaction_row.h"
#include "report/category_rules.h"
#include "report/output_formats.h"
#include "report/run_report.h"
#include "sources/pdf_pages.h"

namespace quillmere {

// Told after each file that was read, with the report so far and the file's
// index in it.
using FileDone = std::function<void(const RunReport& report, std::size_t file)>;

// Asked when a file fails, with its path and why: true leaves the file out
// and reads the others, false ends the run.
using SkipFailedFile = std::function<bool(const std::string& path, const std::string& reason)>;

// A sink that is told which of the run's files the rows that follow come
// from, after the rows of the files before it.
class RunRowSink : public RowSink {
public:
    virtual void start_file(std::size_t file) = 0;
};

// Hands every file to a fresh parser for its kind, which hands its rows to
// `sink`: the files in the order given, each file's rows in its parser's
// order. A parser failure ends the whole gathering: the exception reaches
// the caller, unless `skip_failed` says to leave the file out; then none of
// its rows reach the sink (a PDF's rows are held until it has been read
// whole; an export that fails after handing rows on still ends it). A
// locked PDF whose password the person did not give is skipped, and the
// others are read. A sink that fails ends the gathering
// with OutputFailed, blaming no file. `report` gets what each file gave,
// what its checks found and which rows repeat rows of earlier files; with
// `skip_overlaps` those rows do not go to the sink. A stop requested through
// `pdf_reading.stop` ends it with RunCancelled.
void gather_transactions(const std::vector<std::string>& file_paths, RowSink& sink,
                         const PdfReading& pdf_reading, RunReport& report,
                         bool skip_overlaps = false, const FileDone& file_done = {},
                         const SkipFailedFile& skip_failed = {},
                         const std::vector<StatementFormat>& layouts = {});

// The consolidated file could not be written: the run's failure, not a file's.
class OutputFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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

// The page reader that runs of this program start: beside the executable, as
// in a build and on Windows, or in libexec/quillmere of an installed Linux
// program.
std::filesystem::path page_reader_program();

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
    // Asked for between files and pages: the run ends with RunCancelled and
    // writes nothing.
    std::stop_token stop;
    // Told after each file, on the run's thread.
    FileDone file_done;
    // Asked on the run's thread when a file fails; none ends the run.
    SkipFailedFile skip_failed;
    // Layouts a person mapped, asked after the built-in forms.
    std::shared_ptr<const LayoutForms> layouts;
    // What to write, each file under the same stamped name.
    std::vector<OutputFormat> formats{OutputFormat::consolidated};
    // Rules that give each row a category: the consolidated file gets a
    // Category column, the QIF file categories, the journals counter-
    // accounts, and the report the rows per category. None: no categories.
    std::shared_ptr<const CategoryRules> categories;
    // Rows that are two halves of money moved between the person's own
    // accounts and cards are paired: the report lists them, and the
    // categories, the journals, QIF, YNAB and the summary treat them as
    // transfers.
    bool match_transfers = true;
    // Rules by which the report sums up where the money went (its
    // `spending`), which may be those above. None: no summary.
    std::shared_ptr<const CategoryRules> spending;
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
