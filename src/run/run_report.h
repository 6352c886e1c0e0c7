#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "parsers/statement_facts.h"
#include "parsers/transaction_row.h"
#include "run/overlaps.h"
#include "run/statement_kind.h"

namespace quillmere {

enum class FileOutcome { ok, no_rows, skipped, failed };

// Something a person should look at: a check that failed, or a line that
// looked like a transaction but made no row.
struct Finding {
    std::string check;  // "brought_forward", "carried_forward", "amount", "date_order",
                        // "section_sum", "available_balance", "line_without_row",
                        // "date_not_converted", "record_dropped", "amount_unreadable",
                        // "amount_beyond_cents"
    std::string text;   // in words, with the page or line it is on
    int page = 0;             // 0 when not on a page
    std::size_t line = 0;     // of the file, for exports; 0 when none
};

// One account in one currency, as a statement lists it.
struct SectionReport {
    std::string account;
    std::string currency;
    std::size_t rows = 0;
    std::string first_date;
    std::string last_date;
    std::optional<double> opening_balance;
    std::optional<double> closing_balance;
    double withdrawals = 0.0;
    double deposits = 0.0;
    std::size_t checks_made = 0;
    std::size_t checks_failed = 0;
};

struct FileReport {
    std::string path;
    StatementKind kind = StatementKind::unsupported;
    FileOutcome outcome = FileOutcome::skipped;
    std::size_t rows = 0;
    std::string reason;  // for no_rows and failed
    std::vector<SectionReport> sections;
    std::vector<Finding> findings;
};

struct RunReport {
    std::vector<FileReport> files;
    std::vector<Overlap> overlaps;
    std::size_t rows_written = 0;
    std::optional<std::filesystem::path> written_file;
    // Why the file went to the fallback folder, when it did.
    std::optional<std::string> fallback_reason;
    std::string run_failure;  // why the run wrote nothing, when it failed
};

// What a run found in one file, from the rows on their way to `rows` and the
// facts its parser reports. finish() works out the checks that need the
// whole file.
class FileReportBuilder : public RowSink, public StatementFacts {
public:
    FileReportBuilder(FileReport& report, RowSink& rows);

    void add(const TransactionRowView& row) override;
    void add_all(const std::vector<TransactionRowView>& rows) override;

    void listing_found() override { listing_found_ = true; }
    void row_made(int page, std::string_view line, std::optional<double> printed_amount,
                  std::optional<double> worked_out_amount) override;
    void balance_brought_forward(int page, std::string_view account, std::string_view currency,
                                 double amount, std::optional<double> running_balance) override;
    void balance_carried_forward(int page, double amount,
                                 std::optional<double> running_balance) override;
    void line_without_row(int page, std::string_view line) override;
    void date_not_converted(int page, std::string_view raw_date) override;
    void export_read(double opening_balance, double available_balance) override;
    void record_dropped(std::size_t line) override;
    void amount_unreadable(std::size_t line, std::string_view cell) override;
    void amount_beyond_cents(std::size_t line, std::string_view cell) override;
    void export_failed(std::string_view reason) override { export_failure_ = reason; }

    // Once the parser is done with the file.
    void finish();

private:
    void note_row(const TransactionRowView& row);
    SectionReport& section_of(std::string_view account, std::string_view currency);
    void add_finding(SectionReport* section, Finding finding);

    FileReport& report_;
    RowSink& rows_;
    bool listing_found_ = false;
    std::optional<std::string> export_failure_;
    std::optional<double> available_balance_;
    std::optional<double> opening_balance_;
    std::optional<double> newest_balance_;  // an export's first row is its newest
    std::vector<int> pending_pages_;        // of rows made, not yet handed on
    std::size_t next_pending_ = 0;
    std::vector<std::string> last_dates_;   // by section
    std::vector<std::string> amount_problems_;
};

// Money compared in whole cents, as statements print it.
long long cents(double amount);

// Whether the report holds anything that --strict refuses: a failed check,
// a line that made no row, or a file that failed.
bool has_problems(const RunReport& report);

}  // namespace quillmere
