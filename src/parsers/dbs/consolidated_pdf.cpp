/*
 * Turns the text lines of a consolidated statement into rows, working out withdrawals and deposits
 * from the change between running balances. The caller announces a page with start_page, passes
 * its lines to apply, and calls finish once at the end. A dated line makes a row that waits in
 * last_row, where following lines lengthen its description, until the next row or finish sends it
 * to the sink. Account, currency and last balance carry over page breaks. Along the way the
 * printed figures go to the facts, in whole cents.
 */
#include "parsers/dbs/consolidated_pdf.h"

#include <algorithm>
#include <cmath>

#include "core/calendar_date.h"
#include "core/number_text.h"
#include "core/text.h"
#include "parsers/debug_log.h"

namespace quillmere {

// An empty result is how the callers tell a word from an amount: "1,234.50" reads, "Forward" does
// not.
std::optional<double> parse_float(std::string_view text) {
    if (text.empty()) return 0.0;
    return read_decimal_ignoring_commas(text);
}

namespace {

constexpr std::string_view kAccountMarker = "Account No.";

// The first "Account No." followed by white space and a run of digits and
// hyphens gives that run.
std::optional<std::string_view> find_account_number(std::string_view line) {
    // A marker without a number does not end the search: in "Account No.: see Account No.
    // 12-345-6" the first is followed by a colon, so the second gives "12-345-6".
    for (std::size_t at = line.find(kAccountMarker); at != std::string_view::npos;
         at = line.find(kAccountMarker, at + 1)) {
        std::string_view rest = line.substr(at + kAccountMarker.size());
        const std::size_t before = rest.size();
        while (std::size_t n = white_space_length_at(rest)) rest.remove_prefix(n);
        // No white space after the marker means no match, so "Account No.123" is passed over.
        if (rest.size() == before) continue;
        const std::size_t run = static_cast<std::size_t>(
            std::find_if(rest.begin(), rest.end(),
                         [](char c) { return !is_ascii_digit(c) && c != '-'; }) -
            rest.begin());
        if (run > 0) return rest.substr(0, run);
    }
    return std::nullopt;
}

// A dated line starts with DD/MM/YYYY, then white space, then more text.
struct DatedLine {
    // Both fields are views into the line and must not outlive it.
    std::string_view raw_date;
    std::string_view remainder;
};

// A date standing alone is no dated line. Asking for more text after it also means the remainder
// has at least one word, which apply_dated_line relies on when it takes the last one.
std::optional<DatedLine> match_dated_line(std::string_view line) {
    constexpr std::string_view kShape = "99/99/9999";
    if (line.size() <= kShape.size() || !fits_shape(line.substr(0, kShape.size()), kShape)) return std::nullopt;
    std::string_view rest = line.substr(kShape.size());
    if (white_space_length_at(rest) == 0) return std::nullopt;
    rest = trim(rest);
    if (rest.empty()) return std::nullopt;
    return DatedLine{line.substr(0, kShape.size()), rest};
}

// Does not check its input: both characters must already be known to be digits, which the callers
// ensure by matching the date's shape first.
int two_digits(std::string_view text, std::size_t at) {
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// Converts DD/MM/YYYY to YYYY/MM/DD, or gives why it names no day.
std::string convert_raw_date(std::string_view raw_date, std::string& reason) {
    // "05/03/2024" gives day 5, month 3 and year 20 * 100 + 24 = 2024.
    const int day = two_digits(raw_date, 0);
    const int month = two_digits(raw_date, 3);
    const int year = two_digits(raw_date, 6) * 100 + two_digits(raw_date, 8);
    reason = why_not_a_date(year, month, day);
    return reason.empty() ? CalendarDate{year, month, day}.to_ymd_text() : std::string();
}

std::string join_tokens(const std::vector<std::string_view>& tokens) {
    std::string joined;
    for (const std::string_view token : tokens) {
        if (!joined.empty()) joined += ' ';
        joined += token;
    }
    return joined;
}

}  // namespace

// Without facts from the caller, the reference is bound to the shared ignored_facts, so the line
// rules can report without testing for null.
DBSLineRules::DBSLineRules(std::string_view file_path, RowSink& sink, StatementFacts* facts)
    : sink(sink), facts(facts != nullptr ? *facts : ignored_facts), file_path(file_path),
      filename(repair_utf8(base_name(file_path))) {}

// Also called by apply_dated_line to send off the row before the new one. Clearing last_row at the
// end makes a repeated call do nothing, so no row is sent twice.
void DBSLineRules::finish() {
    if (last_row) {
        TransactionRowView row = view_of(*last_row);
        row.description_after_page_break = continued_after_break;
        row.place = last_row_place;
        sink.add(row);
    }
    last_row.reset();
}

// "Page k of n" anywhere in the line, as words of their own.
void DBSLineRules::note_page_footer(std::string_view line) {
    // One footer is noted per page. footer_page starts at 0 and pages count from 1, so the first
    // page is not taken as done.
    if (footer_page == page || !contains(line, "Page ")) return;
    if (const auto printed = page_number_in(split_tokens(line))) {
        footer_page = page;
        facts.page_footer(page, printed->page, printed->count);
    }
}

// The first DD/MM/YYYY on a "Statement Date" line that names a day.
void DBSLineRules::note_statement_date(std::string_view line) {
    // A date such as 31/02/2024 is passed over, and the search goes on along this line and then on
    // later ones.
    if (statement_date_found || !contains(line, "Statement Date")) return;
    for (const std::string_view token : split_tokens(line)) {
        if (!fits_shape(token, "99/99/9999")) continue;
        std::string reason;
        const std::string date = convert_raw_date(token, reason);
        if (!reason.empty()) continue;
        statement_date_found = true;
        facts.statement_date(date);
        return;
    }
}

// A currency line that names no currency of the table gives its rows the
// name as printed, rather than the code of the section before it.
void DBSLineRules::set_currency(std::string_view line, std::string_view upper_line) {
    if (const auto currency = currency_code_of(upper_line)) {
        current_currency = std::string(*currency);
        return;
    }
    constexpr std::string_view kMarker = "CURRENCY:";
    // The marker is found in the upper-case copy but cut from the line as printed. The positions
    // agree because ASCII upper-casing changes no lengths. The caller has already checked that the
    // marker is there.
    const std::string_view printed = trim(line.substr(upper_line.find(kMarker) + kMarker.size()));
    current_currency = printed.empty() ? std::string("Unknown") : std::string(printed);
    // Three capitals the table lacks, such as "XYZ", pass as a code without a report. A longer
    // name is reported, and so is the "Unknown" used when nothing follows the marker.
    const bool is_code = printed.size() == 3 && std::all_of(printed.begin(), printed.end(), [](char c) {
                             return c >= 'A' && c <= 'Z';
                         });
    if (!is_code) facts.currency_unknown(page, current_currency);
}

void DBSLineRules::apply(std::string_view untrimmed_line) {
    // Counted before any return, so that a row's place is its line among all the lines given for
    // the page, from 1.
    ++line_on_page;
    const std::string_view line = trim(untrimmed_line);
    // These two come before the section test below, since footers and the statement date may stand
    // outside a listing.
    note_page_footer(line);
    note_statement_date(line);

    bool section_changed = false;
    if (contains(line, kAccountMarker)) {
        if (const auto account = find_account_number(line)) {
            current_account = std::string(*account);
            // The next balance belongs to another account, so a change measured from the old one
            // would be a false amount. The currency falls back to SGD before the currency test
            // below, which lets a currency on this same line win.
            last_balance.reset();
            last_balance_cents.reset();
            current_currency = "SGD";
            section_changed = true;
        }
    }
    const std::string upper_line = ascii_upper(line);
    if (contains(upper_line, "CURRENCY:")) {
        set_currency(line, upper_line);
        last_balance.reset();
        last_balance_cents.reset();
        section_changed = true;
    }
    // Reported after both tests, so a line naming an account and a currency starts one section
    // with both values settled.
    if (section_changed) {
        continuing_after_break = false;
        facts.section_started(page, current_account, current_currency);
    }
    // in_section stays true from here to the end of the file, and listing_found is reported just
    // the first time.
    if (contains(line, "Transaction Details")) {
        if (!in_section) facts.listing_found();
        in_section = true;
        return;
    }
    // Until the listing starts, account and currency are followed but no rows are made.
    if (!in_section) return;
    // The column header would otherwise be added to the last row's description.
    if (contains(line, "Date") && contains(line, "Description")) return;
    if (contains(line, "Balance Brought Forward")) {
        const std::vector<std::string_view> tokens = split_tokens(line);
        if (const auto balance = parse_float(tokens.back())) {
            const std::optional<long long> balance_cents = read_cents(tokens.back());
            // Reported before last_balance_cents is replaced, so the facts receive both the new
            // figure and the one it should carry on from.
            facts.balance_brought_forward(page, balance_cents, last_balance_cents);
            // The same account goes on from the page before: lines before
            // the next transaction still describe the last one.
            continuing_after_break = last_row.has_value() && stop_description && last_balance;
            last_balance = *balance;
            last_balance_cents = balance_cents;
        }
        return;
    }
    if (const auto dated = match_dated_line(line)) {
        apply_dated_line(line, dated->raw_date, dated->remainder);
        return;
    }
    constexpr std::string_view kTotalMarker = "Total Balance Carried Forward";
    if (const std::size_t total = line.find(kTotalMarker); total != std::string_view::npos) {
        std::vector<std::optional<long long>> amounts;
        // A number that does not read keeps its place as an empty entry. "SGD 1,200.00 5.00" gives
        // 120000 and 500, as the word without a digit is left out.
        for (const std::string_view token : split_tokens(line.substr(total + kTotalMarker.size())))
            if (std::any_of(token.begin(), token.end(), is_ascii_digit)) amounts.push_back(read_cents(token));
        facts.total_carried_forward(page, line, amounts);
    } else if (contains(line, "Balance Carried Forward")) {
        // Reached for a single account's balance, because the total's label contains this one and
        // is tested first. last_balance stays as it is.
        if (parse_float(split_tokens(line).back()))
            facts.balance_carried_forward(page, read_cents(split_tokens(line).back()), last_balance_cents);
    }
    // Placed after the carried-forward reports, so those are made even when no row is waiting.
    if (!last_row) return;
    // Closes the description at the foot of the listing, so that page furniture does not join it.
    // The next dated line opens it again.
    if (contains(line, "Balance Carried Forward") || contains(line, "4 4 4 4 4")) {
        stop_description = true;
        continuing_after_break = false;
        return;
    }
    if (contains(line, "CURRENCY:")) return;
    if (stop_description) {
        // Set when a brought-forward line shows that the same account goes on. These lines are
        // kept apart from the description and leave with the row in finish.
        if (continuing_after_break) {
            if (!continued_after_break.empty()) continued_after_break += ' ';
            continued_after_break += line;
        }
        return;
    }
    std::string& description = last_row->description;
    description += ' ';
    description += line;
}

void DBSLineRules::apply_dated_line(std::string_view line, std::string_view raw_date,
                                    std::string_view remainder) {
    stop_description = false;
    continuing_after_break = false;
    std::string reason;
    std::string date = convert_raw_date(raw_date, reason);
    // A date that names no day does not cost the row: it keeps the date as printed, with a log
    // line and a report.
    if (!reason.empty()) {
        append_debug_log("DEBUG: Date parse failed for '" + std::string(raw_date) + "': " + reason,
                         file_path);
        facts.date_not_converted(page, raw_date);
        date = std::string(raw_date);
    }

    std::vector<std::string_view> tokens = split_tokens(remainder);
    const auto balance = parse_float(tokens.back());
    // Without a balance at the end there is no row, and last_row and last_balance stay as they
    // were.
    if (!balance) {
        facts.line_without_row(page, line);
        return;
    }
    const std::optional<long long> balance_cents = read_cents(tokens.back());
    tokens.pop_back();

    double withdrawal = 0.0;
    double deposit = 0.0;
    // From 1,000.00 to 950.00 the change is -50.00, a withdrawal of 50.00. With no earlier balance
    // both amounts stay zero. Rounding removes the tiny remainders of subtracting doubles, which
    // would spoil the exact comparison with the printed amount below.
    if (last_balance) {
        const double change = round_to_cents(*balance - *last_balance);
        if (change < 0) withdrawal = std::fabs(change);
        if (change > 0) deposit = change;
    }
    const double amount = withdrawal > 0 ? withdrawal : deposit;
    const bool amount_printed = !tokens.empty() && parse_float(tokens.back()).has_value();
    MadeRow made;
    made.page = page;
    made.line = line;
    if (amount_printed) made.printed_amount_cents = read_cents(tokens.back());
    if (last_balance_cents && balance_cents) made.change_cents = *balance_cents - *last_balance_cents;
    made.balance_cents = balance_cents;
    // Tells a change of zero from a row that had no earlier balance to measure from.
    made.worked_out = last_balance.has_value();
    facts.row_made(made);
    // The printed amount leaves the description when it equals the change. With a change of 50.00,
    // "GIRO 50.00" becomes "GIRO", while "GIRO 45.00" keeps its figure.
    if (amount > 0 && amount_printed && *parse_float(tokens.back()) == amount) tokens.pop_back();

    // The earlier row must go out before last_row is overwritten, and its lines from after the
    // page break must be cleared after that, or they would go with the new row too.
    finish();
    continued_after_break.clear();
    last_row = TransactionRow{
        .source_file_name = filename,
        .account_number = current_account,
        .transaction_date = std::move(date),
        .description = join_tokens(tokens),
        .withdrawal_amount = withdrawal,
        .deposit_amount = deposit,
        .balance = *balance,
        .currency = current_currency,
    };
    last_row_place = {page, line_on_page};
    last_balance = *balance;
    last_balance_cents = balance_cents;
}

std::unique_ptr<PdfStatementLines> read_dbs_consolidated_statement(std::string_view file_path, RowSink& sink,
                                                                   StatementFacts* facts) {
    return std::make_unique<DBSLineRules>(file_path, sink, facts);
}

std::vector<TransactionRow> DBSParser::parse(const std::string& file_path) {
    RowCollector collector;
    parse(file_path, collector);
    return std::move(collector.rows);
}

void DBSParser::parse(const std::string& file_path, RowSink& sink, StatementFacts* facts) {
    DBSLineRules rules(file_path, sink, facts);
    int page = 0;
    // The page number rises with each call, and start_page comes before the page's lines so that
    // their places count from 1.
    read_pdf_pages(file_path, how_, [&](std::vector<std::string>& lines) {
        rules.start_page(++page);
        for (const std::string& line : lines) rules.apply(line);
    });
    rules.finish();
    // The caller's own pointer may be null here, unlike the reference inside the rules.
    if (facts != nullptr) facts->pages_read(page);
}

std::vector<TransactionRow> DBSParser::parse_pages(std::string_view file_path,
                                                   const std::vector<std::string>& page_texts) {
    RowCollector collector;
    DBSLineRules rules(file_path, collector);
    int page = 0;
    for (const std::string& text : page_texts) {
        rules.start_page(++page);
        // An empty page still counts, so later pages keep their numbers.
        if (text.empty()) continue;
        std::string_view rest = text;
        for (;;) {
            // With no line feed left, substr takes the whole rest, so a last line without one is
            // applied too.
            const std::size_t line_feed = rest.find('\n');
            rules.apply(rest.substr(0, line_feed));
            if (line_feed == std::string_view::npos) break;
            rest.remove_prefix(line_feed + 1);
        }
    }
    rules.finish();
    return std::move(collector.rows);
}

}  // namespace quillmere
