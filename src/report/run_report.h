#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/statement_kind.h"
#include "parsers/statement_facts.h"
#include "parsers/transaction_row.h"
#include "report/spending.h"
#include "report/output_formats.h"
#include "report/overlaps.h"
#include "transfers/transfer_matching.h"

namespace quillmere {

// not_read: a file after one that ended the run.
enum class FileOutcome { ok, no_rows, skipped, failed, not_read };

// Something a person should look at: a check that failed, or a line that
// looked like a transaction but made no row.
struct Finding {
    std::string check;  // "brought_forward", "carried_forward", "total_carried_forward",
                        // "amount", "amount_not_worked_out", "date_order", "date_out_of_range",
                        // "date_not_converted", "section_sum", "currency_unknown", "page_footer",
                        // "line_without_row", "available_balance", "available_balance_missing",
                        // "column_missing", "header_repeated", "ends_inside_quote",
                        // "record_dropped", "extra_cell", "amount_unreadable", "amount_beyond_cents",
                        // "statement_total", "page_layout", "balance", "balances_worked_out",
                        // "layouts_both_fit", "unproved_pictures"
    std::string text;   // in words, with the page or line it is on
    // The section it is in, counted from 1, with its account and currency;
    // 0 and empty when it belongs to no section.
    std::size_t section = 0;
    std::string account;
    std::string currency;
    int page = 0;             // 0 when not on a page
    std::size_t line = 0;     // of the file, for exports; 0 when none
    std::size_t row = 0;      // the row of its file it is about, from 1; 0 when none
};

// One section of a statement as it prints it: an account in one currency,
// from its brought-forward balance on. Money in whole cents.
struct SectionReport {
    std::string account;
    std::string currency;
    int first_page = 0;  // 0 for exports
    std::size_t rows = 0;
    std::string first_date;  // of the dates that name a day, YYYY/MM/DD
    std::string last_date;
    std::optional<long long> opening_balance_cents;
    std::optional<long long> closing_balance_cents;
    long long withdrawal_cents = 0;
    long long deposit_cents = 0;
    std::size_t checks_made = 0;
    std::size_t checks_failed = 0;  // the findings in this section, of every kind
};

struct FileReport {
    std::string path;
    StatementKind kind = StatementKind::unsupported;
    // The form it was read as ("dbs-account-csv") and its name for people
    // ("DBS/POSB account export"); empty for a file of no form.
    std::string format;
    std::string format_title;
    // For a file read through a layout a person mapped: the layout's file,
    // and the bank and kind of account it names.
    std::string layout_file;
    std::string layout_bank;
    bool layout_card = false;
    FileOutcome outcome = FileOutcome::skipped;
    std::size_t rows = 0;
    std::string reason;  // for no_rows, skipped, failed and not_read
    std::vector<SectionReport> sections;
    std::vector<Finding> findings;
    std::size_t checks_made = 0;  // in its sections and of the file as a whole
    // Its rows kept out of the consolidated file as repeats of an earlier
    // file's, by their place among its rows (from 1), in order.
    std::vector<std::size_t> rows_left_out;
    // Rows an export marks as not yet settled by the bank.
    std::size_t pending_rows = 0;
    // The pages of a PDF that had no text and were read from their
    // pictures, counted from 1, in order.
    std::vector<int> pages_read_from_pictures;
};


// The bank a file's rows are of ("DBS", "Maybank") and whether they are a
// card's, from the form or layout it was read as.
std::string bank_of_file(const FileReport& file);
bool is_card_file(const FileReport& file);

// How many rows of the run a category got.
struct CategoryCount {
    std::string category;
    std::size_t rows = 0;

    bool operator==(const CategoryCount&) const = default;
};

struct RunReport {
    std::vector<FileReport> files;
    std::vector<Overlap> overlaps;
    std::size_t rows_written = 0;
    std::optional<std::filesystem::path> written_file;
    // Every file the run wrote, the consolidated file first when it was
    // asked for.
    std::vector<WrittenOutput> written;
    // Why the file went to the fallback folder, when it did.
    std::optional<std::string> fallback_reason;
    std::string run_failure;  // why the run wrote nothing, when it failed
    // When the run gave its rows categories: the rows written per category.
    std::vector<CategoryCount> category_counts;
    // Where the money went, when the run was asked to sum it up.
    std::optional<SpendingSummary> spending;
    // Money moved between the person's own accounts and cards, when the
    // run matched it, and the rows that may be such halves but could not be
    // told apart.
    std::vector<TransferPair> transfers;
    std::vector<PossibleTransfer> possible_transfers;
};

// For each row of the written consolidated file that is half of a transfer
// or a possible one (its index among the rows, from 0): what it is and where
// its other half is ("Transfer to DBS 123-456789-0 on 2026/03/02, in
// dbs_march.csv").
std::map<std::size_t, std::string> transfers_by_written_row(const RunReport& report);

// Where the rows that findings are about stand in the consolidated file that
// the run wrote: their index among its rows (from 0), each with the texts of
// its findings.
std::map<std::size_t, std::vector<std::string>> findings_by_written_row(const RunReport& report);

// What a run found in one file, from the rows on their way to `rows` and the
// facts its parser reports. finish() works out the checks that need the
// whole file.
class FileReportBuilder : public RowSink, public StatementFacts {
public:
    FileReportBuilder(FileReport& report, RowSink& rows);

    void add(const TransactionRowView& row) override;
    void add_all(const std::vector<TransactionRowView>& rows) override;
    // Before any other fact about the file, the rows are all it knows.
    bool can_take_back() const override { return report_.findings.empty() && rows_.can_take_back(); }
    void take_back() override;

    void listing_found() override { listing_found_ = true; }
    void statement_date(std::string_view date) override { statement_date_ = date; }
    void section_started(int page, std::string_view account, std::string_view currency) override;
    void currency_unknown(int page, std::string_view printed_name) override;
    void row_made(const MadeRow& row) override;
    void balance_brought_forward(int page, std::optional<long long> amount_cents,
                                 std::optional<long long> running_cents) override;
    void balance_carried_forward(int page, std::optional<long long> amount_cents,
                                 std::optional<long long> running_cents) override;
    void total_carried_forward(int page, std::string_view line,
                               const std::vector<std::optional<long long>>& amounts_cents) override;
    void page_footer(int page, int printed_page, int printed_count) override;
    void pages_read(int count) override { page_count_ = count; }
    void pages_without_text() override { pages_without_text_ = true; }
    void page_read_from_picture(int page) override;
    void line_without_row(int page, std::string_view line) override;
    void date_not_converted(int page, std::string_view raw_date) override;

    void format_recognised(std::string_view name) override;
    void statement_period(std::string_view first, std::string_view last) override;
    void listing_restarted() override;
    void total_printed(int page, std::string_view line, std::string_view what,
                       std::optional<long long> printed_cents, long long rows_give_cents) override;
    void page_layout_changed(int page, std::string_view what) override;

    void export_read(const ExportTotals& totals) override;
    void available_balance_missing(bool record_present, std::string_view what = {}) override;
    void pending_rows(std::size_t count) override { report_.pending_rows = count; }
    void order_contradicted(bool dates_newest_first) override;
    void date_out_of_order(std::size_t line, std::string_view date, std::string_view before,
                           bool newest_first) override;
    void column_missing(std::string_view title) override;
    void header_repeated(std::size_t line, std::size_t rows_before) override;
    void ends_inside_quote(std::size_t line) override;
    void record_dropped(std::size_t line) override;
    void extra_cell(std::size_t line, std::string_view text) override;
    void printed_balances_checked(std::size_t compared) override;
    void printed_balance_break(const PrintedBalanceBreak& gap) override;
    void printed_balances_replaced(std::size_t breaks, long long newest_cents) override;
    void amount_unreadable(std::size_t line, std::string_view cell) override;
    void amount_beyond_cents(std::size_t line, std::string_view cell) override;
    void export_failed(std::string_view reason) override { export_failure_ = reason; }
    void statement_form_unknown(std::string_view reason) override { export_failure_ = reason; }

    // Once the parser is done with the file.
    void finish();

private:
    // A row made, on its way to the sink: where it was made.
    struct PendingRow {
        int page;
        std::size_t section;
        bool restarts_date_order = false;
        std::string listed_date;  // the date the listing is ordered by, where not the row's
    };

    void note_row(const TransactionRowView& row);
    // The section that the statement's lines are in now, made when the
    // first line needs it.
    std::size_t current_section();
    // A check made, and a finding when it failed; in the current section
    // when `section` is not given.
    void count_check(std::optional<std::size_t> section = std::nullopt);
    // A check of a figure against the statement's own: a balance, a total.
    void count_figure_check(std::optional<std::size_t> section = std::nullopt);
    void add_finding(std::string check, std::string text, int page = 0, std::size_t line = 0,
                     std::optional<std::size_t> section = std::nullopt, std::size_t row = 0);
    void add_file_finding(std::string check, std::string text, int page = 0);
    void check_page_footers();
    void check_section_sums();
    bool is_statement() const;

    FileReport& report_;
    RowSink& rows_;
    bool listing_found_ = false;
    bool pages_without_text_ = false;
    std::size_t figures_checked_ = 0;
    std::optional<std::string> export_failure_;
    std::string statement_date_;
    // The days a statement covers, when it prints them: rows far outside
    // them are found, in place of the statement date's year.
    std::optional<std::pair<std::string, std::string>> period_;
    // The section that the next line starts, once a section line was seen.
    bool section_pending_ = false;
    int pending_page_ = 0;
    std::string pending_account_ = "Unknown";
    std::string pending_currency_ = "SGD";
    std::optional<std::size_t> section_;
    std::optional<long long> available_balance_cents_;
    std::string balance_name_ = "available balance";
    std::optional<long long> newest_balance_cents_;  // an export's first row is its newest
    std::vector<PendingRow> pending_rows_;
    bool restart_date_order_ = false;  // at the next row made
    std::size_t next_pending_ = 0;
    std::vector<std::string> last_dates_;  // by section
    std::vector<std::string> amount_problems_;
    std::map<int, std::pair<int, int>> page_footers_;  // page: printed number and count
    int page_count_ = 0;
};

// Whether the report holds anything that --strict refuses: a finding, a
// file that failed, gave no rows or was not read, or a run that failed.
bool has_problems(const RunReport& report);

}  // namespace quillmere
