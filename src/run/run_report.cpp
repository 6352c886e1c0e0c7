/*
 * Builds the report of one file from two streams: the rows on their way to the next sink, and the
 * facts the parser tells about them. Rows add to the totals of their section, one for each account
 * and currency, while facts become balances or findings. The two meet in a queue of page numbers,
 * so row_made has to be called before its row arrives, and in the same order. Checks that need the
 * totals wait for finish(), which also settles the outcome. Money is compared in whole cents
 * throughout.
 */
#include "run/run_report.h"

#include <charconv>
#include <cmath>

#include "core/number_text.h"
#include "core/text.h"

namespace quillmere {
namespace {

constexpr std::size_t kLongestLineShown = 120;

// As statements print money: two decimals.
std::string money(double amount) {
    // A number too long for the buffer, such as 1e70, makes to_chars report an error, and
    // format_number writes it instead.
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, amount, std::chars_format::fixed, 2);
    return written.ec == std::errc() ? std::string(text, written.ptr) : format_number(amount);
}

std::string shown_line(std::string_view line) {
    // The limit counts bytes of the raw line: one of 120 is shown whole, one of 121 loses its last
    // byte and gets the dots.
    std::string text = one_line_text(line.substr(0, kLongestLineShown));
    if (line.size() > kLongestLineShown) text += "...";
    return text;
}

std::string on_page(int page) { return "page " + std::to_string(page) + ": "; }

}  // namespace

// Rounds to the nearest cent, halves away from zero, so 0.1 + 0.2 and 0.3 both give 30. The amount
// must be finite and its cents must fit a long long, or the result is unspecified.
long long cents(double amount) { return std::llround(amount * 100.0); }

FileReportBuilder::FileReportBuilder(FileReport& report, RowSink& rows)
    : report_(report), rows_(rows) {}

// Finds the section or appends it. `last_dates_` grows in the same step, so one index serves both
// lists; the report must therefore start without sections. The reference holds only until another
// section is added, since the vector may then move its elements.
SectionReport& FileReportBuilder::section_of(std::string_view account, std::string_view currency) {
    for (SectionReport& section : report_.sections)
        if (section.account == account && section.currency == currency) return section;
    SectionReport& section = report_.sections.emplace_back();
    section.account = account;
    section.currency = currency;
    last_dates_.emplace_back();
    return section;
}

// With a null section the finding counts for the file alone, and no section's failed checks go up.
void FileReportBuilder::add_finding(SectionReport* section, Finding finding) {
    if (section != nullptr) ++section->checks_failed;
    report_.findings.push_back(std::move(finding));
}

void FileReportBuilder::add(const TransactionRowView& row) {
    // Handed on before it is counted, so a row whose sink throws is not in the totals.
    rows_.add(row);
    note_row(row);
}

void FileReportBuilder::add_all(const std::vector<TransactionRowView>& rows) {
    rows_.add_all(rows);
    for (const TransactionRowView& row : rows) note_row(row);
}

void FileReportBuilder::note_row(const TransactionRowView& row) {
    ++report_.rows;
    // Takes the page that row_made queued for this row. Rows may arrive later in a batch: pages 1,
    // 1, 2 are given out in turn to the next three rows. With none waiting, the page is 0.
    const int page = next_pending_ < pending_pages_.size() ? pending_pages_[next_pending_++] : 0;
    // Stays with the first row that has a balance; rows without one leave it open.
    if (!newest_balance_) newest_balance_ = row.balance;

    SectionReport& section = section_of(row.account_number, row.currency);
    // The place in the list is worked out from the address, to find the matching entry of
    // `last_dates_`.
    const std::size_t index = static_cast<std::size_t>(&section - report_.sections.data());
    const std::string_view date = row.transaction_date;
    if (section.rows == 0 || date < section.first_date) section.first_date = date;
    if (section.rows == 0 || date > section.last_date) section.last_date = date;
    // A DBS statement lists its rows oldest first, an OCBC export newest first.
    if (report_.kind != StatementKind::ocbc_csv || section.rows == 0) section.closing_balance = row.balance;
    ++section.rows;
    // One infinite or NaN amount would spoil the sum for the whole section, and cents() needs a
    // finite number.
    if (row.withdrawal_amount && std::isfinite(*row.withdrawal_amount))
        section.withdrawals += *row.withdrawal_amount;
    if (row.deposit_amount && std::isfinite(*row.deposit_amount)) section.deposits += *row.deposit_amount;

    // Statements list their transactions oldest first.
    if (report_.kind == StatementKind::dbs_pdf) {
        // The section's first row has no date before it and passes, as do equal dates. The date is
        // replaced even after a failure, so 5, 2, 3 March give one finding, at the 2nd, and not
        // two.
        std::string& last_date = last_dates_[index];
        ++section.checks_made;
        if (!last_date.empty() && std::string_view(row.transaction_date) < last_date) {
            add_finding(&section, {"date_order",
                                   on_page(page) + std::string(row.transaction_date) +
                                       " comes after " + last_date + " in account " +
                                       std::string(row.account_number) + " " +
                                       std::string(row.currency),
                                   page, 0});
        }
        last_date = row.transaction_date;
    }
}

void FileReportBuilder::row_made(int page, std::string_view line, std::optional<double> printed_amount,
                                 std::optional<double> worked_out_amount) {
    // Queued before the returns below, because note_row takes one page for each row whether or not
    // its amount could be checked.
    pending_pages_.push_back(page);
    if (!printed_amount || !worked_out_amount) return;
    if (cents(*printed_amount) == cents(*worked_out_amount)) return;
    add_finding(nullptr, {"amount",
                          on_page(page) + "the amount printed, " + money(*printed_amount) +
                              ", is not the " + money(*worked_out_amount) +
                              " that the balances give: " + shown_line(line),
                          page, 0});
}

void FileReportBuilder::balance_brought_forward(int page, std::string_view account,
                                                std::string_view currency, double amount,
                                                std::optional<double> running_balance) {
    SectionReport& section = section_of(account, currency);
    // Only a balance met before the section's rows can open it, and the first one stays. Later
    // ones, as on following pages, are just compared with the running balance.
    if (!section.opening_balance && section.rows == 0) section.opening_balance = amount;
    // With no running balance there is nothing to compare, so no check is counted.
    if (!running_balance) return;
    ++section.checks_made;
    if (cents(amount) == cents(*running_balance)) return;
    add_finding(&section, {"brought_forward",
                           on_page(page) + "Balance Brought Forward " + money(amount) +
                               " is not the running balance " + money(*running_balance) +
                               " (rows or pages may be missing)",
                           page, 0});
}

void FileReportBuilder::balance_carried_forward(int page, double amount,
                                                std::optional<double> running_balance) {
    if (!running_balance) return;
    if (cents(amount) == cents(*running_balance)) return;
    // The caller gives no account here, so the finding belongs to no section and no section's
    // checks are counted.
    add_finding(nullptr, {"carried_forward",
                          on_page(page) + "Balance Carried Forward " + money(amount) +
                              " is not the running balance " + money(*running_balance) +
                              " (rows may be missing or misread)",
                          page, 0});
}

void FileReportBuilder::line_without_row(int page, std::string_view line) {
    add_finding(nullptr, {"line_without_row",
                          on_page(page) + "a dated line whose balance does not read: " +
                              shown_line(line),
                          page, 0});
}

void FileReportBuilder::date_not_converted(int page, std::string_view raw_date) {
    add_finding(nullptr, {"date_not_converted",
                          on_page(page) + "the date " + std::string(raw_date) +
                              " names no day; the row keeps it as printed",
                          page, 0});
}

void FileReportBuilder::export_read(double opening_balance, double available_balance) {
    // Both wait for finish(), since the section they belong to may not exist before the first row.
    available_balance_ = available_balance;
    opening_balance_ = opening_balance;
}

void FileReportBuilder::record_dropped(std::size_t line) {
    add_finding(nullptr, {"record_dropped",
                          "line " + std::to_string(line) +
                              ": a record without a readable date was left out",
                          0, line});
}

void FileReportBuilder::amount_unreadable(std::size_t line, std::string_view cell) {
    const std::string text = "line " + std::to_string(line) + ": the amount \"" +
                             shown_line(cell) + "\" does not read and counts as 0";
    // Kept a second time so that finish() can name the first such line as the likely cause when
    // the balances disagree.
    amount_problems_.push_back(text);
    add_finding(nullptr, {"amount_unreadable", text, 0, line});
}

void FileReportBuilder::amount_beyond_cents(std::size_t line, std::string_view cell) {
    const std::string text = "line " + std::to_string(line) + ": the amount \"" +
                             shown_line(cell) + "\" has more than two decimals";
    amount_problems_.push_back(text);
    add_finding(nullptr, {"amount_beyond_cents", text, 0, line});
}

// To be called once: a second call would count the checks and add their findings again.
void FileReportBuilder::finish() {
    // Comes before the loop below, which skips sections without an opening balance. The export
    // gives a single balance, and it goes to the first section.
    if (report_.kind == StatementKind::ocbc_csv && !report_.sections.empty() && opening_balance_)
        report_.sections.front().opening_balance = *opening_balance_;

    // The rows of a section must take its opening balance to its closing one.
    for (SectionReport& section : report_.sections) {
        if (!section.opening_balance || !section.closing_balance) continue;
        ++section.checks_made;
        // Each total is rounded once and the rest is done in integers: 100.00 plus 50.10 less
        // 20.05 is 10000 + 5010 - 2005 = 13005, which matches a closing balance of 130.05.
        const long long expected =
            cents(*section.opening_balance) + cents(section.deposits) - cents(section.withdrawals);
        if (expected == cents(*section.closing_balance)) continue;
        add_finding(&section, {"section_sum",
                               "account " + section.account + " " + section.currency +
                                   ": opening balance " + money(*section.opening_balance) +
                                   " plus deposits " + money(section.deposits) +
                                   " less withdrawals " + money(section.withdrawals) + " is not " +
                                   "the closing balance " + money(*section.closing_balance),
                               0, 0});
    }

    // An export's newest row ends at its available balance.
    if (available_balance_ && newest_balance_ && !report_.sections.empty()) {
        SectionReport& section = report_.sections.front();
        ++section.checks_made;
        // Compares the balance of the first row that had one, not a sum, so it can fail where the
        // check above passes.
        if (cents(*available_balance_) != cents(*newest_balance_)) {
            std::string why = amount_problems_.empty() ? std::string("the amounts do not add up")
                                                       : amount_problems_.front();
            add_finding(&section, {"available_balance",
                                   "the newest balance " + money(*newest_balance_) +
                                       " is not the available balance " +
                                       money(*available_balance_) + ": " + why,
                                   0, 0});
        }
    }

    // The order decides: an unsupported kind comes before a failure, and a failure before a lack
    // of rows, so an export that failed after giving some rows is not "ok". Findings have no say
    // here; a file with failed checks can still be ok.
    if (report_.kind == StatementKind::unsupported) {
        report_.outcome = FileOutcome::skipped;
        report_.reason = "not a .pdf or .csv file";
    } else if (export_failure_) {
        // Compared letter by letter, so this text must stay the same as the reason given to
        // export_failed; any other reason counts as a failure.
        report_.outcome = *export_failure_ == "Header not found" ? FileOutcome::no_rows
                                                                 : FileOutcome::failed;
        report_.reason = *export_failure_;
    } else if (report_.rows == 0) {
        report_.outcome = FileOutcome::no_rows;
        if (report_.kind == StatementKind::dbs_pdf) {
            // Tells an empty listing from a PDF in which none was found.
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

// Findings count even in a file whose outcome is ok. A file that was skipped or had no rows counts
// only if it has findings, and a fallback folder does not count.
bool has_problems(const RunReport& report) {
    if (!report.run_failure.empty()) return true;
    for (const FileReport& file : report.files)
        if (file.outcome == FileOutcome::failed || !file.findings.empty()) return true;
    return false;
}

}  // namespace quillmere
