/*
 * Builds the report of one file while its rows pass through to the next sink, and then reads whole
 * run reports for problems and for notes on written rows. The parsing side tells the builder about
 * headings, rows made and printed figures; the rows themselves arrive later through add() or
 * add_all(). row_made() queues the page, section and listing date of each row, and note_row()
 * takes them off in the same order, so the two sequences must agree. Sections open only once
 * something needs them. finish() comes last, because its checks and the outcome need the whole
 * file.
 */
#include "report/run_report.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "core/text.h"
#include "formats/statement_formats.h"
#include "parsers/statement_dates.h"

namespace quillmere {
namespace {

constexpr std::size_t kLongestLineShown = 120;

// The cut is made in bytes before the text is put on one line: 130 bytes give the first 120 and
// "...", while exactly 120 get no dots. It may split a character of several bytes; the JSON report
// passes the text through repair_utf8.
std::string shown_line(std::string_view line) {
    std::string text = one_line_text(line.substr(0, kLongestLineShown));
    if (line.size() > kLongestLineShown) text += "...";
    return text;
}

std::string on_page(int page) { return "page " + std::to_string(page) + ": "; }

std::string rows_text(std::size_t rows) {
    return std::to_string(rows) + (rows == 1 ? " row" : " rows");
}

// YYYY/MM/DD, as a converted date is; a date kept as printed is DD/MM/YYYY.
bool names_a_day(std::string_view date) {
    // Looks at the shape alone, so 2026/13/40 passes. 15/12/2026 fails, because its fifth
    // character is a digit and not a slash.
    return date.size() == 10 && date[4] == '/' && date[7] == '/' && is_ascii_digit(date[0]);
}

// The same day a year earlier, as text that sorts like the dates.
std::string year_before(std::string_view date) {
    // Needs four digits at the front, as stoi throws when it finds no number. 2024/02/29 gives
    // 2023/02/29, which is no real day but still sorts between 02/28 and 03/01, and sorting is
    // what the result is for.
    const int year = std::stoi(std::string(date.substr(0, 4)));
    // Padded to four digits below, since "999" would sort after "1000" as text.
    std::string earlier = std::to_string(year - 1);
    while (earlier.size() < 4) earlier.insert(0, "0");
    return earlier + std::string(date.substr(4));
}

// Rows of a statement may be posted some weeks after they were made; more
// than this outside its period is a date misread or a year wrongly placed.
constexpr long long kDaysOutsidePeriod = 45;

// A row's amount in whole cents: the rows' amounts are whole cents already
// (DBS amounts come from printed balances, OCBC ones are noted when not).
long long row_cents(double amount) { return std::llround(amount * 100.0); }

}  // namespace

FileReportBuilder::FileReportBuilder(FileReport& report, RowSink& rows)
    : report_(report), rows_(rows) {}

// Opens a section only when none is open or a new heading is waiting, so a heading with nothing
// under it leaves no empty section in the report. It returns an index and not a reference, because
// adding a section later can move the ones already there.
std::size_t FileReportBuilder::current_section() {
    if (section_ && !section_pending_) return *section_;
    SectionReport& section = report_.sections.emplace_back();
    section.account = pending_account_;
    section.currency = pending_currency_;
    section.first_page = pending_page_;
    // Keeps one last date for each section, under the same index as report_.sections.
    last_dates_.emplace_back();
    section_pending_ = false;
    section_ = report_.sections.size() - 1;
    return *section_;
}

// Counts the check for the file and for one section. Without a section given it goes to the
// current one, which may open it.
void FileReportBuilder::count_check(std::optional<std::size_t> section) {
    ++report_.checks_made;
    // Not value_or(): that would start a pending section for a check that
    // belongs to an earlier one, moving the sections under their references.
    ++report_.sections[section ? *section : current_section()].checks_made;
}

// Counts apart the checks that hold a printed figure against a worked-out one. finish() asks for
// this number to see whether anything proves figures read from pictures; date checks prove none
// and go through count_check() alone.
void FileReportBuilder::count_figure_check(std::optional<std::size_t> section) {
    ++figures_checked_;
    count_check(section);
}

// Records a failure but does not count a check as made: a caller that compared something counts it
// beforehand, and one that merely noticed something counts none. The finding gets the section's
// index plus 1, so that 0 can mean the whole file, and its own copy of the account and currency.
// The row is the row's place in the file, counted from 1.
void FileReportBuilder::add_finding(std::string check, std::string text, int page, std::size_t line,
                                    std::optional<std::size_t> section, std::size_t row) {
    const std::size_t index = section ? *section : current_section();
    // Taken after the index is settled, as current_section() may add a section and move the
    // others.
    SectionReport& in = report_.sections[index];
    ++in.checks_failed;
    report_.findings.push_back(
        {std::move(check), std::move(text), index + 1, in.account, in.currency, page, line, row});
}

// Section 0 and the empty account and currency mark a finding of the whole file. No section's
// failed count changes and no pending section is opened.
void FileReportBuilder::add_file_finding(std::string check, std::string text, int page) {
    report_.findings.push_back({std::move(check), std::move(text), 0, {}, {}, page, 0});
}

// The sink gets the row first, so a row on which it throws is not counted in the report.
void FileReportBuilder::add(const TransactionRowView& row) {
    rows_.add(row);
    note_row(row);
}

void FileReportBuilder::add_all(const std::vector<TransactionRowView>& rows) {
    rows_.add_all(rows);
    for (const TransactionRowView& row : rows) note_row(row);
}

// Puts the row bookkeeping back to its start so that the file's rows can be given again. The
// section index has to go together with the sections, or it would point into an empty list, and
// the queue goes with its read position, or new rows would be paired with old entries.
void FileReportBuilder::take_back() {
    rows_.take_back();
    report_.rows = 0;
    report_.sections.clear();
    last_dates_.clear();
    section_.reset();
    section_pending_ = false;
    pending_account_ = "Unknown";
    pending_currency_ = "SGD";
    newest_balance_cents_.reset();
    pending_rows_.clear();
    next_pending_ = 0;
}

// Files a row under the section it was made in. The current section will not do for a queued row:
// a new heading may have been read between row_made() and the row's arrival here. Rows nobody
// queued take the current section.
void FileReportBuilder::note_row(const TransactionRowView& row) {
    ++report_.rows;
    PendingRow made{0, 0};
    if (next_pending_ < pending_rows_.size()) {
        // Used entries stay in the list and only the position moves, so the list's size remains
        // the number of rows made so far.
        made = pending_rows_[next_pending_++];
    } else {
        if (!section_) {  // an export's rows, when it reported no totals
            pending_account_ = row.account_number;
            pending_currency_ = row.currency;
        }
        // The first such row opens the section under its own account and currency; the ones after
        // it find it open and join it.
        made.section = current_section();
    }
    SectionReport& section = report_.sections[made.section];
    ++section.rows;
    // The first row to arrive sets this and later ones leave it alone. finish() compares it with
    // an export's available balance, so an export has to hand on its newest row first.
    if (!newest_balance_cents_) newest_balance_cents_ = row_cents(row.balance);

    const std::string_view date = row.transaction_date;
    if (!names_a_day(date)) return;  // noted as a date that names no day
    // YYYY/MM/DD sorts as text in date order. Smallest and largest are kept instead of first and
    // last, so the listing's direction does not matter.
    if (section.first_date.empty() || date < section.first_date) section.first_date = date;
    if (section.last_date.empty() || date > section.last_date) section.last_date = date;
    if (!is_statement()) return;

    // Statements list their transactions oldest first, within the
    // year before their date.
    std::string& last_date = last_dates_[made.section];
    // With no last date the comparison below is passed over, so a listing that starts again at an
    // earlier date gives no finding.
    if (made.restarts_date_order) last_date.clear();
    // The section is named here and in the calls below so that none of them can open a new one,
    // which could leave the references to this section and its last date dangling.
    count_check(made.section);
    // A row that prints its posting date and the transaction's is listed by the first.
    const std::string_view listed = made.listed_date.empty() ? date : std::string_view(made.listed_date);
    // Equal dates are in order. This looks at the listing date, while the range checks further
    // down use the transaction's own date.
    if (!last_date.empty() && listed < last_date) {
        add_finding("date_order",
                    on_page(made.page) + std::string(listed) + " comes after " + last_date +
                        " in account " + section.account + " " + section.currency,
                    made.page, 0, made.section, report_.rows);
    }
    // Moved on even after a finding, so one stray date is reported once. With days 05, 09, 06, 07
    // the 06 is reported, and 07 is then compared with 06 and passes.
    last_date = listed;
    // A known period is the closer bound, so the statement date is used only where there is none.
    if (period_) {
        count_check(made.section);
        const auto& [first, last] = *period_;
        if (date < first || date > last) {
            const auto day = read_ymd_text(date);
            const auto first_day = read_ymd_text(first);
            const auto last_day = read_ymd_text(last);
            // If one of the three dates cannot be read the distance counts as 0, and no finding is
            // made from a guess.
            const long long outside =
                day && first_day && last_day ? days_outside(*day, {*first_day, *last_day}) : 0;
            // For a period that ends on 2025/03/31, a row of 2025/05/15 is 45 days outside and
            // passes; 2025/05/16 is 46 and is reported.
            if (outside > kDaysOutsidePeriod) {
                add_finding("date_out_of_range",
                            on_page(made.page) + std::string(date) + " is " + std::to_string(outside) +
                                " days outside the statement's period " + first + " to " + last,
                            made.page, 0, made.section, report_.rows);
            }
        }
    } else if (!statement_date_.empty()) {
        // Both ends are allowed: a statement of 2025/03/31 accepts rows from 2024/03/31 up to
        // 2025/03/31 itself.
        count_check(made.section);
        if (date > statement_date_) {
            add_finding("date_out_of_range",
                        on_page(made.page) + std::string(date) + " is after the statement date " +
                            statement_date_,
                        made.page, 0, made.section, report_.rows);
        } else if (date < year_before(statement_date_)) {
            add_finding("date_out_of_range",
                        on_page(made.page) + std::string(date) +
                            " is more than a year before the statement date " + statement_date_,
                        made.page, 0, made.section, report_.rows);
        }
    }
}

// Only notes the heading; the section opens with the first row or figure that needs it. Of two
// headings with nothing between them the later one counts. A heading for the same account starts a
// new section too.
void FileReportBuilder::section_started(int page, std::string_view account, std::string_view currency) {
    section_pending_ = true;
    pending_page_ = page;
    pending_account_ = account;
    pending_currency_ = currency;
}

// Reported for the whole file, so that it does not open a section before that section has any
// content.
void FileReportBuilder::currency_unknown(int page, std::string_view printed_name) {
    add_file_finding("currency_unknown",
                     on_page(page) + "the currency \"" + shown_line(printed_name) +
                         "\" is none the statement reader knows; its rows carry the name as printed",
                     page);
}

// Takes in a row as soon as it is made, before it reaches add(). The section's closing balance
// follows each balance given, so it ends at the last one, and the changes build up the two sums
// that the printed totals are held against later.
void FileReportBuilder::row_made(const MadeRow& row) {
    const std::size_t index = current_section();
    // The size of the list after this is the row's number in the file, and the findings below pass
    // it on as their row. The restart mark belongs to this one row and is cleared next.
    pending_rows_.push_back({row.page, index, restart_date_order_, row.listed_date});
    restart_date_order_ = false;
    SectionReport& section = report_.sections[index];
    if (row.balance_cents) section.closing_balance_cents = row.balance_cents;
    // Without a balance before it the row has no change to trust, so it adds nothing to the sums
    // and its printed amount is not compared.
    if (!row.worked_out) {
        add_finding("amount_not_worked_out",
                    on_page(row.page) +
                        "no balance comes before this row in its section, so its amount could "
                        "not be worked out: " + shown_line(row.line),
                    row.page, 0, std::nullopt, pending_rows_.size());
        return;
    }
    if (!row.change_cents) return;
    // Both sums are kept as positive numbers: a change of -1250 adds 1250 to the withdrawals, and
    // a change of 0 touches neither.
    if (*row.change_cents < 0) section.withdrawal_cents -= *row.change_cents;
    if (*row.change_cents > 0) section.deposit_cents += *row.change_cents;
    if (!row.printed_amount_cents) return;
    count_figure_check();
    // The printed amount is compared by size alone, as the balances already give the direction.
    // From 10000 to 8750 the change is -1250, and a printed 1250 agrees.
    const long long worked_out = std::llabs(*row.change_cents);
    if (*row.printed_amount_cents == worked_out) return;
    add_finding("amount",
                on_page(row.page) + "the amount printed, " + cents_text(*row.printed_amount_cents) +
                    ", is not the " + cents_text(worked_out) +
                    " that the balances give: " + shown_line(row.line),
                row.page, 0, std::nullopt, pending_rows_.size());
}

// Without a running balance the printed amount becomes the starting point; with one it is a check
// on the rows read so far. The section is opened even when the amount does not read.
void FileReportBuilder::balance_brought_forward(int page, std::optional<long long> amount_cents,
                                                std::optional<long long> running_cents) {
    SectionReport& section = report_.sections[current_section()];
    if (!amount_cents) return;
    if (!running_cents) {
        // Both tests are needed: section.rows grows only when rows arrive, which is later than
        // they are made, but a row made with a balance has already set the closing balance. Once
        // rows came first, this amount is no longer the opening one.
        if (!section.opening_balance_cents && section.rows == 0 && !section.closing_balance_cents)
            section.opening_balance_cents = amount_cents;
        // A section that gets no rows then closes at the balance it was opened with.
        if (!section.closing_balance_cents) section.closing_balance_cents = amount_cents;
        return;
    }
    count_figure_check();
    if (*amount_cents == *running_cents) return;
    add_finding("brought_forward",
                on_page(page) + "Balance Brought Forward " + cents_text(*amount_cents) +
                    " is not the running balance " + cents_text(*running_cents) +
                    " (rows or pages may be missing)",
                page);
}

// Needs both figures; if one is missing, nothing is compared and no check is counted.
void FileReportBuilder::balance_carried_forward(int page, std::optional<long long> amount_cents,
                                                std::optional<long long> running_cents) {
    if (!amount_cents || !running_cents) return;
    count_figure_check();
    if (*amount_cents == *running_cents) return;
    add_finding("carried_forward",
                on_page(page) + "Balance Carried Forward " + cents_text(*amount_cents) +
                    " is not the running balance " + cents_text(*running_cents) +
                    " (rows may be missing or misread)",
                page);
}

// Holds the last figures of a printed total line against the section's sums so far, each as a
// check of its own.
void FileReportBuilder::total_carried_forward(
    int page, std::string_view line, const std::vector<std::optional<long long>>& amounts_cents) {
    const std::size_t index = current_section();
    const SectionReport& section = report_.sections[index];
    // Withdrawals, deposits and balance; a lone number is the balance.
    const std::vector<std::pair<const char*, std::optional<long long>>> expected =
        amounts_cents.size() >= 3
            ? std::vector<std::pair<const char*, std::optional<long long>>>{
                  {"withdrawals", section.withdrawal_cents},
                  {"deposits", section.deposit_cents},
                  {"balance", section.closing_balance_cents}}
            : std::vector<std::pair<const char*, std::optional<long long>>>{
                  {"balance", section.closing_balance_cents}};
    // Counts from the end of the line, where the known columns are. Four numbers start at index 1
    // and use the last three; two numbers also start at index 1 but use just the last, as the
    // balance.
    const std::size_t first = amounts_cents.size() >= 3 ? amounts_cents.size() - 3
                                                         : amounts_cents.empty() ? 0 : amounts_cents.size() - 1;
    if (amounts_cents.empty()) return;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [what, rows_give] = expected[i];
        const std::optional<long long> printed = amounts_cents[first + i];
        count_figure_check(index);
        // A figure that does not read, or a balance the rows never gave, fails the check instead
        // of being passed over.
        if (printed && rows_give && *printed == *rows_give) continue;
        add_finding("total_carried_forward",
                    on_page(page) + "the " + what + " of Total Balance Carried Forward, " +
                        (printed ? cents_text(*printed) : std::string("unreadable")) +
                        ", are not the " + (rows_give ? cents_text(*rows_give) : std::string("unknown")) +
                        " that the rows give: " + shown_line(line),
                    page, 0, index);
    }
}

// emplace() keeps what is there, so the first footer found on a page counts and a later one on
// that page is ignored.
void FileReportBuilder::page_footer(int page, int printed_page, int printed_count) {
    page_footers_.emplace(page, std::pair(printed_page, printed_count));
}

void FileReportBuilder::line_without_row(int page, std::string_view line) {
    add_finding("line_without_row",
                on_page(page) + "a dated line whose balance does not read: " + shown_line(line), page);
}

// The row still goes on. Kept as DD/MM/YYYY, its date does not pass names_a_day(), so note_row()
// counts the row but leaves it out of the date range and the date checks.
void FileReportBuilder::date_not_converted(int page, std::string_view raw_date) {
    add_finding("date_not_converted",
                on_page(page) + "the date " + std::string(raw_date) +
                    " names no day; the row keeps it as printed",
                page);
}

// Decides whether the row dates and section sums are checked. Exports may be listed in either
// direction and report dates out of order themselves.
bool FileReportBuilder::is_statement() const {
    return is_pdf_statement_kind(report_.kind);
}

// A file read through a layout takes the bank that the layout names; otherwise the recognised
// format tells it. is_card_file() chooses in the same way.
std::string bank_of_file(const FileReport& file) {
    return file.layout_file.empty() ? std::string(bank_of_format(file.format)) : file.layout_bank;
}

bool is_card_file(const FileReport& file) {
    return file.layout_file.empty() ? is_card_format(file.format) : file.layout_card;
}

// An unknown name changes nothing. A known one may also change the kind, which note_row() asks for
// at each row, so this has to come before the rows for all of them to be judged alike.
void FileReportBuilder::format_recognised(std::string_view name) {
    const StatementFormat* format = format_named(name);
    if (format == nullptr) return;
    report_.format = format->name;
    report_.format_title = format->title;
    report_.kind = format->kind;
}

// Both ends are compared with row dates as text, so they have to be YYYY/MM/DD. A later call
// replaces the period.
void FileReportBuilder::statement_period(std::string_view first, std::string_view last) {
    period_.emplace(first, last);
}

// Rows reach the report after the lines under them, so the restart waits
// for the row it comes before.
void FileReportBuilder::listing_restarted() { restart_date_order_ = true; }

// A total that does not read is not equal to any number, so it fails the check and is reported as
// unreadable.
void FileReportBuilder::total_printed(int page, std::string_view line, std::string_view what,
                                      std::optional<long long> printed_cents, long long rows_give_cents) {
    count_figure_check();
    if (printed_cents == rows_give_cents) return;
    add_finding("statement_total",
                on_page(page) + "the " + std::string(what) + " printed, " +
                    (printed_cents ? cents_text(*printed_cents) : std::string("unreadable")) + ", is not the " +
                    cents_text(rows_give_cents) + " that the rows give: " + shown_line(line),
                page);
}

void FileReportBuilder::page_layout_changed(int page, std::string_view what) {
    add_finding("page_layout", on_page(page) + std::string(what), page);
}

// Fills in the section of an export from its totals. The account and currency are set first,
// because opening the section copies them.
void FileReportBuilder::export_read(const ExportTotals& totals) {
    pending_account_ = totals.account;
    pending_currency_ = totals.currency;
    balance_name_ = totals.balance_name;
    SectionReport& section = report_.sections[current_section()];
    section.withdrawal_cents = totals.withdrawal_cents;
    section.deposit_cents = totals.deposit_cents;
    available_balance_cents_ = totals.available_balance_cents;
    if (!totals.available_balance_cents) return;
    section.closing_balance_cents = *totals.available_balance_cents;
    // Worked back from the end: an available balance of 100000 with deposits of 30000 and
    // withdrawals of 5000 means the export opened at 75000. Without an available balance both ends
    // are left as they were.
    section.opening_balance_cents =
        *totals.available_balance_cents - totals.deposit_cents + totals.withdrawal_cents;
}

// The caller's own wording comes first; failing that, the text tells a balance that did not read
// from one that was not there.
void FileReportBuilder::available_balance_missing(bool record_present, std::string_view what) {
    const std::string missing = !what.empty()     ? std::string(what)
                                : record_present ? "the available balance above the table does not read"
                                                 : "no available balance above the table";
    add_finding("available_balance_missing", missing + "; the balances start from 0 and are not the bank's");
}

// Findings of an export point to a line and give 0 for the page; those of a statement do the
// opposite.
void FileReportBuilder::date_out_of_order(std::size_t line, std::string_view date, std::string_view before,
                                          bool newest_first) {
    add_finding("date_order",
                "line " + std::to_string(line) + ": " + std::string(date) + " comes after " +
                    std::string(before) + " in an export listed " +
                    (newest_first ? "newest first" : "oldest first"),
                0, line);
}

void FileReportBuilder::order_contradicted(bool dates_newest_first) {
    add_finding("layout_order", std::string("the dates run ") + (dates_newest_first ? "newest" : "oldest") +
                                    " first; the layout says " + (dates_newest_first ? "oldest" : "newest") +
                                    " first, so the rows follow the dates");
}

void FileReportBuilder::column_missing(std::string_view title) {
    add_finding("column_missing", "the header has no \"" + std::string(title) +
                                      "\" column; no amount of that kind is read");
}

void FileReportBuilder::header_repeated(std::size_t line, std::size_t rows_before) {
    add_finding("header_repeated",
                "line " + std::to_string(line) + ": a second header starts the table again, leaving out " +
                    rows_text(rows_before) + " above it",
                0, line);
}

void FileReportBuilder::ends_inside_quote(std::size_t line) {
    add_finding("ends_inside_quote",
                "line " + std::to_string(line) +
                    ": a quoted cell is still open where the file ends (it may be cut short)",
                0, line);
}

void FileReportBuilder::record_dropped(std::size_t line) {
    add_finding("record_dropped",
                "line " + std::to_string(line) + ": a record without a readable date was left out", 0,
                line);
}

void FileReportBuilder::extra_cell(std::size_t line, std::string_view text) {
    add_finding("extra_cell",
                "line " + std::to_string(line) + ": a cell beyond the header's columns holds \"" + shown_line(text) +
                    "\"; it joins the description",
                0, line);
}

// Counts the comparisons in one go. The breaks among them come separately through
// printed_balance_break(), which adds a finding and counts no further check.
void FileReportBuilder::printed_balances_checked(std::size_t compared) {
    for (std::size_t i = 0; i < compared; ++i) count_figure_check();
}

// The earlier row stands above this one in a listing that runs oldest first and below it in one
// that runs newest first, so the text has to say which neighbour was used.
void FileReportBuilder::printed_balance_break(const PrintedBalanceBreak& gap) {
    add_finding("balance",
                "line " + std::to_string(gap.line) + ": the balance printed, " + cents_text(gap.printed_cents) +
                    ", is not the " + cents_text(gap.follows_cents) +
                    " that the balance " + (gap.earlier_row_above ? "above" : "below") +
                    " it and this row's amount give",
                0, gap.line);
}

// With 0 breaks the reason is that some balances are missing, and the text says that instead of
// giving a number of places.
void FileReportBuilder::printed_balances_replaced(std::size_t breaks, long long newest_cents) {
    add_finding("balances_worked_out",
                "the balances printed beside the rows do not follow from one another" +
                    (breaks != 0 ? " in " + std::to_string(breaks) + (breaks == 1 ? " place" : " places")
                                 : std::string(" (some are missing)")) +
                    "; the balances are worked back from the newest row's, " + cents_text(newest_cents));
}

void FileReportBuilder::amount_unreadable(std::size_t line, std::string_view cell) {
    std::string text = "line " + std::to_string(line) + ": the amount \"" + shown_line(cell) +
                       "\" does not read and counts as 0";
    // Copied before the text is moved into the finding. finish() names the first of these problems
    // when the newest balance does not come out right.
    amount_problems_.push_back(text);
    add_finding("amount_unreadable", std::move(text), 0, line);
}

void FileReportBuilder::amount_beyond_cents(std::size_t line, std::string_view cell) {
    std::string text = "line " + std::to_string(line) + ": the amount \"" + shown_line(cell) +
                       "\" has more than two decimals";
    amount_problems_.push_back(text);
    add_finding("amount_beyond_cents", std::move(text), 0, line);
}

// Where a statement prints "Page k of n", its pages must be pages 1 to n of
// the file, in order: a page lost, added or swapped shows there.
void FileReportBuilder::check_page_footers() {
    // A statement that prints no page numbers, or a file whose number of pages is not known, has
    // nothing to compare.
    if (page_footers_.empty() || page_count_ == 0) return;
    // Page checks are counted for the file alone, so the sections' counts need not add up to the
    // file's.
    ++report_.checks_made;
    const int printed_count = page_footers_.begin()->second.second;
    if (printed_count != page_count_) {
        add_file_finding("page_footer", "the pages say the statement has " +
                                            std::to_string(printed_count) + " pages; the file has " +
                                            std::to_string(page_count_));
    }
    // Once one page has a number, each page must have one. A page gives at most one finding, the
    // first that fits. With pages 2 and 3 swapped, page 2 is printed as 3 and page 3 as 2, which
    // makes two findings.
    for (int page = 1; page <= page_count_; ++page) {
        ++report_.checks_made;
        const auto footer = page_footers_.find(page);
        if (footer == page_footers_.end()) {
            add_file_finding("page_footer", on_page(page) + "no page number where the other pages have one",
                             page);
        } else if (footer->second.first != page) {
            add_file_finding("page_footer",
                             on_page(page) + "printed as page " + std::to_string(footer->second.first) +
                                 " of " + std::to_string(footer->second.second),
                             page);
        } else if (footer->second.second != printed_count) {
            add_file_finding("page_footer",
                             on_page(page) + "printed as of " + std::to_string(footer->second.second) +
                                 " pages, the first page as of " + std::to_string(printed_count),
                             page);
        }
    }
}

// The rows of a statement's section take its opening balance to its closing
// one. An export's sums give its opening balance, so there is nothing to
// check there: its newest balance is checked against the bank's instead.
void FileReportBuilder::check_section_sums() {
    for (std::size_t index = 0; index < report_.sections.size(); ++index) {
        const SectionReport& section = report_.sections[index];
        // A section without rows, or with an end that is not known, is passed over and counts no
        // check.
        if (!is_statement() || section.rows == 0 ||
            !section.opening_balance_cents || !section.closing_balance_cents)
            continue;
        count_figure_check(index);
        // An opening 100000 with deposits of 30000 and withdrawals of 5000 has to close at 125000.
        // The withdrawals are stored as a positive sum, hence the minus.
        const long long expected =
            *section.opening_balance_cents + section.deposit_cents - section.withdrawal_cents;
        if (expected == *section.closing_balance_cents) continue;
        add_finding("section_sum",
                    "account " + section.account + " " + section.currency + ": opening balance " +
                        cents_text(*section.opening_balance_cents) + " plus deposits " +
                        cents_text(section.deposit_cents) + " less withdrawals " +
                        cents_text(section.withdrawal_cents) + " is " + cents_text(expected) +
                        ", not the closing balance " + cents_text(*section.closing_balance_cents),
                    section.first_page, 0, index);
    }
}

// Puts the page in its sorted place, so pages may be reported in any order. A page reported twice
// is listed twice.
void FileReportBuilder::page_read_from_picture(int page) {
    std::vector<int>& pages = report_.pages_read_from_pictures;
    pages.insert(std::upper_bound(pages.begin(), pages.end(), page), page);
}

// To be called once, after the last row: a second call would count the checks and add their
// findings again. Findings do not change the outcome, so a file with rows and failed checks is
// still ok; has_problems() looks at both.
void FileReportBuilder::finish() {
    check_section_sums();
    check_page_footers();

    // An export's newest row ends at its available balance.
    if (available_balance_cents_ && newest_balance_cents_ && !report_.sections.empty()) {
        // Names section 0 outright, so that the check does not go to a pending section and open
        // it.
        count_figure_check(0);
        if (*available_balance_cents_ != *newest_balance_cents_) {
            // An amount that does not read counts as 0 and puts the sums off, so the first one
            // noted is given as the cause.
            const std::string why = amount_problems_.empty() ? std::string("the amounts do not add up")
                                                             : amount_problems_.front();
            add_finding("available_balance",
                        "the newest balance " + cents_text(*newest_balance_cents_) +
                            " is not the " + balance_name_ + " " + cents_text(*available_balance_cents_) +
                            ": " + why,
                        0, 0, 0);
        }
    }

    // What was read from pictures is proved by the statement's own figures;
    // without any, nothing shows that a figure was misread.
    if (!report_.pages_read_from_pictures.empty() && report_.rows != 0 && figures_checked_ == 0)
        add_file_finding("unproved_pictures", "read from pictures; no totals to check it against");

    // The order decides which reason wins: a kind that cannot be read, then a failed export, then
    // a file without rows. Only a file past all three is ok.
    if (report_.kind == StatementKind::unsupported) {
        report_.outcome = FileOutcome::skipped;
        report_.reason = "not a .pdf, .csv, .xls or .xlsx file";
    } else if (export_failure_) {
        // Chosen by the exact text, so rewording this message where it is set would turn no_rows
        // into failed.
        report_.outcome = *export_failure_ == "Header not found" ? FileOutcome::no_rows
                                                                 : FileOutcome::failed;
        report_.reason = *export_failure_;
    } else if (report_.rows == 0) {
        report_.outcome = FileOutcome::no_rows;
        // The more telling reasons come first. A file without text is explained by its pictures,
        // and a recognised format by its title; what is left of the statements is told apart by
        // whether a transaction listing was found.
        if (pages_without_text_) {
            report_.reason = std::string(base_name(report_.path)) +
                             " has no text to read: its pages are pictures (a scanned statement)" +
                             (report_.pages_read_from_pictures.empty() ? "" : ", and no words could be read in them");
        } else if (is_statement() && !report_.format.empty() && report_.format != "dbs-consolidated-pdf") {
            report_.reason = "the " + report_.format_title + " lists no transactions";
        } else if (is_statement()) {
            report_.reason = listing_found_
                                 ? "the DBS transaction listing holds no transactions"
                                 : "no DBS transaction listing found (is this a DBS account statement?)";
        } else {
            report_.reason = "no row of the export has a readable date";
        }
    } else {
        report_.outcome = FileOutcome::ok;
    }
}

// A skipped file or one without rows counts as a problem too, and so does a single finding in a
// file that is otherwise ok. A run with no files and no failure has none.
bool has_problems(const RunReport& report) {
    if (!report.run_failure.empty()) return true;
    for (const FileReport& file : report.files)
        if (file.outcome != FileOutcome::ok || !file.findings.empty()) return true;
    return false;
}

// The keys are places in the written file, counted from 0, while a finding's row counts from 1
// within its own file. Rows left out as overlaps shift what follows them, so each file's
// rows_left_out must be sorted for the search.
std::map<std::size_t, std::vector<std::string>> findings_by_written_row(const RunReport& report) {
    std::map<std::size_t, std::vector<std::string>> by_row;
    std::size_t written_before = 0;  // the rows earlier files put in the file
    for (const FileReport& file : report.files) {
        // Files with another outcome are taken to have put no rows in the written file, so they do
        // not move the count on.
        if (file.outcome != FileOutcome::ok) continue;
        const std::vector<std::size_t>& left_out = file.rows_left_out;
        for (const Finding& finding : file.findings) {
            // Row 0 is a finding that belongs to no row, and a number beyond the file's rows has
            // no place to map to.
            if (finding.row == 0 || finding.row > file.rows) continue;
            const auto later = std::lower_bound(left_out.begin(), left_out.end(), finding.row);
            if (later != left_out.end() && *later == finding.row) continue;  // not in the file
            const auto left_out_before = static_cast<std::size_t>(later - left_out.begin());
            // With 10 rows written before this file and its rows 2 and 7 left out, a finding on
            // row 5 has one left-out row before it: 10 + 5 - 1 - 1 = 13.
            by_row[written_before + finding.row - 1 - left_out_before].push_back(finding.text);
        }
        written_before += file.rows - left_out.size();
    }
    return by_row;
}

// Each half of a pair gets a note that describes the other half, so either row leads to its
// partner. The keys are the halves' written_row as the report gives them.
std::map<std::size_t, std::string> transfers_by_written_row(const RunReport& report) {
    std::map<std::size_t, std::string> by_row;
    const auto where = [&](const TransferHalf& half) {
        return half.bank + ' ' + half.account + ' ' + half.currency + " on " + half.date + ", in " +
               std::string(base_name(report.files[half.file].path));
    };
    for (const TransferPair& pair : report.transfers) {
        const std::string kind = pair.card_payment() ? "Card payment" : "Transfer";
        // Assigning replaces what is there: if a row is named more than once, the last note
        // stands, and the possible transfers are written after the pairs.
        by_row[pair.out.written_row] = kind + " to " + where(pair.in);
        by_row[pair.in.written_row] = kind + " from " + where(pair.out);
    }
    for (const PossibleTransfer& possible : report.possible_transfers)
        for (const TransferHalf& half : possible.rows) by_row[half.written_row] = "Possibly a transfer: " + possible.why;
    return by_row;
}

}  // namespace quillmere
