/*
 * Reads the text of a statement line by line and makes rows whose withdrawals and deposits come
 * from the difference between successive balances. DBSParser feeds DBSLineRules from a PDF or from
 * ready page texts: start_page, then apply for the lines of that page, and finish after the last
 * page. Between calls the rules hold the current account, currency, last balance and one unsent
 * row. That row waits because the lines below a transaction belong to its description.
 */
#include "parsers/dbs_parser.h"

#include <algorithm>
#include <cmath>

#include "core/calendar_date.h"
#include "core/number_text.h"
#include "core/text.h"
#include "parsers/debug_log.h"

namespace quillmere {

std::optional<double> parse_float(std::string_view text) {
    if (text.empty()) return 0.0;
    return read_decimal_ignoring_commas(text);
}

namespace {

constexpr std::string_view kAccountMarker = "Account No.";

// The first "Account No." followed by white space and a run of digits and
// hyphens gives that run.
std::optional<std::string_view> find_account_number(std::string_view line) {
    // Goes on to the next marker when one has no number after it, so a heading that merely
    // mentions the label does not hide a number later in the line.
    for (std::size_t at = line.find(kAccountMarker); at != std::string_view::npos;
         at = line.find(kAccountMarker, at + 1)) {
        std::string_view rest = line.substr(at + kAccountMarker.size());
        const std::size_t before = rest.size();
        while (std::size_t n = white_space_length_at(rest)) rest.remove_prefix(n);
        // Nothing was removed, so no white space followed the marker and this occurrence does not
        // count.
        if (rest.size() == before) continue;
        const std::size_t run = static_cast<std::size_t>(
            std::find_if(rest.begin(), rest.end(),
                         [](char c) { return !is_ascii_digit(c) && c != '-'; }) -
            rest.begin());
        if (run > 0) return rest.substr(0, run);
    }
    return std::nullopt;
}

// Expects upper-case text and takes the first name that matches. The codes are literals, so the
// result stays valid after the line is gone.
std::optional<std::string_view> currency_of(std::string_view upper_line) {
    if (contains(upper_line, "SINGAPORE DOLLAR")) return "SGD";
    if (contains(upper_line, "US DOLLAR") || contains(upper_line, "UNITED STATES DOLLAR"))
        return "USD";
    if (contains(upper_line, "AUSTRALIAN DOLLAR")) return "AUD";
    if (contains(upper_line, "EURO")) return "EUR";
    if (contains(upper_line, "STERLING POUND") || contains(upper_line, "GBP")) return "GBP";
    return std::nullopt;
}

// A dated line starts with DD/MM/YYYY, then white space, then more text.
struct DatedLine {
    std::string_view raw_date;
    std::string_view remainder;
};

std::optional<DatedLine> match_dated_line(std::string_view line) {
    constexpr std::string_view kShape = "99/99/9999";
    // Ensures the loop below can index all ten positions, and rules out a date with nothing after
    // it.
    if (line.size() <= kShape.size()) return std::nullopt;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        // A "9" in the shape stands for any digit; other characters must match exactly, so
        // "1/03/2024" fails at its second character.
        const bool ok = kShape[i] == '9' ? is_ascii_digit(line[i]) : line[i] == kShape[i];
        if (!ok) return std::nullopt;
    }
    std::string_view rest = line.substr(kShape.size());
    if (white_space_length_at(rest) == 0) return std::nullopt;
    rest = trim(rest);
    // Leaves the remainder with at least one word, so the caller may take its last word without a
    // test.
    if (rest.empty()) return std::nullopt;
    return DatedLine{line.substr(0, kShape.size()), rest};
}

int two_digits(std::string_view text, std::size_t at) {
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// Converts DD/MM/YYYY to YYYY/MM/DD, or gives why it names no day.
std::string convert_raw_date(std::string_view raw_date, std::string& reason) {
    // The offsets skip the slashes: "31/12/2023" gives 31, 12 and 20 * 100 + 23 = 2023.
    const int day = two_digits(raw_date, 0);
    const int month = two_digits(raw_date, 3);
    const int year = two_digits(raw_date, 6) * 100 + two_digits(raw_date, 8);
    // An empty reason means success. Callers must test it rather than the returned text.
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

// ignored_facts stands in for a missing facts object, so reports need no null test. The path is
// kept whole for the debug log, while rows carry the repaired base name.
DBSLineRules::DBSLineRules(std::string_view file_path, RowSink& sink, StatementFacts* facts)
    : sink(sink), facts(facts != nullptr ? *facts : ignored_facts), file_path(file_path),
      filename(repair_utf8(base_name(file_path))) {}

// Sends the row still waiting, which no later dated line will push out. Without this call the last
// transaction would be lost.
void DBSLineRules::finish() {
    if (last_row) sink.add(view_of(*last_row));
    last_row.reset();
}

void DBSLineRules::apply(std::string_view untrimmed_line) {
    const std::string_view line = trim(untrimmed_line);

    if (contains(line, kAccountMarker)) {
        if (const auto account = find_account_number(line)) {
            current_account = std::string(*account);
            // A balance from the previous account must not be set against the first one of this
            // account. SGD is the starting currency until a currency line says otherwise.
            last_balance.reset();
            current_currency = "SGD";
        }
    }
    const std::string upper_line = ascii_upper(line);
    if (contains(upper_line, "CURRENCY:")) {
        // A currency that is not recognised leaves the current one in place, but the balance is
        // forgotten either way, since a new currency section starts its own run of balances.
        if (const auto currency = currency_of(upper_line)) current_currency = std::string(*currency);
        last_balance.reset();
    }
    if (contains(line, "Transaction Details")) {
        if (!in_section) facts.listing_found();
        in_section = true;
        return;
    }
    // Account and currency lines above have already been handled, so the first listing starts with
    // the right ones.
    if (!in_section) return;
    if (contains(line, "Date") && contains(line, "Description")) return;
    if (contains(line, "Balance Brought Forward")) {
        const std::vector<std::string_view> tokens = split_tokens(line);
        // The balance is the last word of the line. If it does not read as a number, last_balance
        // is left alone.
        if (const auto balance = parse_float(tokens.back())) {
            // Called before last_balance changes, so that the old and the new figure can be
            // compared.
            facts.balance_brought_forward(page, current_account, current_currency, *balance,
                                          last_balance);
            last_balance = *balance;
        }
        return;
    }
    if (const auto dated = match_dated_line(line)) {
        apply_dated_line(line, dated->raw_date, dated->remainder);
        return;
    }
    // A total over accounts is no balance of the account above it.
    if (contains(line, "Balance Carried Forward") && !contains(line, "Total Balance Carried Forward")) {
        // Reported next to last_balance, which is not changed by it.
        if (const auto balance = parse_float(split_tokens(line).back()))
            facts.balance_carried_forward(page, *balance, last_balance);
    }
    if (!last_row) return;
    // Here the total counts too: either line ends the description until the next dated line.
    if (contains(line, "Balance Carried Forward") || contains(line, "4 4 4 4 4")) {
        stop_description = true;
        return;
    }
    if (stop_description || contains(line, "CURRENCY:")) return;
    std::string& description = last_row->description;
    description += ' ';
    description += line;
}

void DBSLineRules::apply_dated_line(std::string_view line, std::string_view raw_date,
                                    std::string_view remainder) {
    stop_description = false;
    std::string reason;
    std::string date = convert_raw_date(raw_date, reason);
    // The row is kept with its date as printed, so a misread date loses no money movement.
    if (!reason.empty()) {
        append_debug_log("DEBUG: Date parse failed for '" + std::string(raw_date) + "': " + reason,
                         file_path);
        facts.date_not_converted(page, raw_date);
        date = std::string(raw_date);
    }

    std::vector<std::string_view> tokens = split_tokens(remainder);
    const auto balance = parse_float(tokens.back());
    // Text that starts with a date but does not end in a number makes no row. It is reported, and
    // the next change is still measured from the last good balance.
    if (!balance) {
        facts.line_without_row(page, line);
        return;
    }
    tokens.pop_back();

    double withdrawal = 0.0;
    double deposit = 0.0;
    // A balance going from 200.00 to 275.50 gives a deposit of 75.50. The first row after a reset
    // has nothing to compare with and gets zero for both amounts. Rounding to cents matters
    // because the result is compared exactly with the printed amount.
    if (last_balance) {
        const double change = round_to_cents(*balance - *last_balance);
        if (change < 0) withdrawal = std::fabs(change);
        if (change > 0) deposit = change;
    }
    const double amount = withdrawal > 0 ? withdrawal : deposit;
    const std::optional<double> printed_amount =
        tokens.empty() ? std::nullopt : parse_float(tokens.back());
    // The worked-out amount is passed as empty, not zero, when there was no earlier balance.
    facts.row_made(page, line, printed_amount, last_balance ? std::optional(amount) : std::nullopt);
    // An amount that matches the change is dropped as a column value; one that differs stays as
    // part of the description. With a change of 75.50, "Salary 75.50" becomes "Salary".
    if (amount > 0 && printed_amount && *printed_amount == amount) tokens.pop_back();

    // The waiting row is complete now that another begins, and must go out before it is replaced.
    if (last_row) sink.add(view_of(*last_row));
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
    // Becomes the base for the next row's change.
    last_balance = *balance;
}

std::vector<TransactionRow> DBSParser::parse(const std::string& file_path) {
    RowCollector collector;
    parse(file_path, collector);
    return std::move(collector.rows);
}

void DBSParser::parse(const std::string& file_path, RowSink& sink, StatementFacts* facts) {
    DBSLineRules rules(file_path, sink, facts);
    int page = 0;
    // Pages are numbered from 1 as they arrive, while the rules keep their state across them, so a
    // listing may run over a page break.
    read_pdf_pages(file_path, how_, [&](std::vector<std::string>& lines) {
        rules.start_page(++page);
        for (const std::string& line : lines) rules.apply(line);
    });
    rules.finish();
}

std::vector<TransactionRow> DBSParser::parse_pages(std::string_view file_path,
                                                   const std::vector<std::string>& page_texts) {
    RowCollector collector;
    DBSLineRules rules(file_path, collector);
    int page = 0;
    for (const std::string& text : page_texts) {
        rules.start_page(++page);
        // Skipped after start_page, so the page keeps its number although it has no lines.
        if (text.empty()) continue;
        std::string_view rest = text;
        for (;;) {
            const std::size_t line_feed = rest.find('\n');
            // When no line feed is found the length is npos, which takes all that is left. Text
            // ending in a line feed gives one last empty line.
            rules.apply(rest.substr(0, line_feed));
            if (line_feed == std::string_view::npos) break;
            rest.remove_prefix(line_feed + 1);
        }
    }
    rules.finish();
    return std::move(collector.rows);
}

}  // namespace quillmere
