#include "parsers/csv_export.h"

#include "parsers/statement_dates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>

#include "core/byte_source.h"
#include "core/calendar_date.h"
#include "core/failure_text.h"
#include "core/number_text.h"
#include "core/platform.h"
#include "core/text.h"
#include "parsers/debug_log.h"
#include "parsers/statement_dates.h"
#include "parsers/streamed_rows.h"
#include "sources/csv_reader.h"
#include "sources/workbook.h"

namespace quillmere {
namespace {

constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);
// A hundred billion: more than any account moves at once. Beyond it an
// amount is taken as misread, so that the balances, which the consolidated
// file holds as doubles, stay exact to the cent.
constexpr long long kLargestAmountCents = 10'000'000'000'000;
constexpr long long kLargestExactCents = 1LL << 53;
// Preambles are a few records; more above a header is not kept.
constexpr std::size_t kPreambleRecordsKept = 64;

// white_space_length_at() with the common ASCII answered here: most bytes
// of an export are letters, digits and plain spaces.
std::size_t space_length_at(std::string_view text) {
    if (text.empty()) return 0;
    const auto c = static_cast<unsigned char>(text.front());
    if (c > ' ' && c < 0x80) return 0;
    if (c == ' ') return 1;
    return white_space_length_at(text);
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && same_ignoring_case(text.substr(0, prefix.size()), prefix);
}

std::vector<std::string_view> views_of(const std::vector<std::string>& cells) {
    return {cells.begin(), cells.end()};
}

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string date_text(int date) {
    return CalendarDate{date / 10000, date / 100 % 100, date % 100}.to_ymd_text();
}

// Where each of the layout's columns is in a header.
struct ExportColumns {
    std::size_t titles = 0;
    std::size_t date = kNoColumn;
    std::vector<std::size_t> descriptions;
    std::size_t withdrawal = kNoColumn;
    std::size_t deposit = kNoColumn;
    std::size_t status = kNoColumn;
    std::size_t code = kNoColumn;
    std::size_t balance = kNoColumn;
    std::size_t foreign_currency = kNoColumn;
    std::size_t foreign_amount = kNoColumn;
};

std::size_t column_titled(const std::vector<std::string_view>& cells, std::string_view title) {
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (is_column_title(cells[i], title)) return i;
    return kNoColumn;
}

// Runs `read` over a scanner's records: a failure there is passed on, but
// bytes that are not UTF-8 further on are the worse fault and win.
template <typename Read>
void read_checking_utf8(CsvScanner& scanner, Read&& read) {
    try {
        read();
    } catch (const CsvNotUtf8&) {
        throw;
    } catch (const ExportLayoutMismatch&) {
        throw;
    } catch (const std::runtime_error&) {
        scanner.check_rest_is_utf8();
        throw;
    }
}

ExportColumns columns_of(const std::vector<std::string_view>& header, const ExportTableLayout& layout) {
    ExportColumns columns;
    columns.titles = header.size();
    columns.date = column_titled(header, layout.date_title);
    const auto required = [&](std::string_view title) {
        const std::size_t column = column_titled(header, title);
        if (column == kNoColumn) throw ExportLayoutMismatch(layout.title, "no " + in_quotes(title) + " column");
        return column;
    };
    columns.withdrawal = required(layout.withdrawal_title);
    if (!layout.deposit_title.empty()) columns.deposit = required(layout.deposit_title);
    if (!layout.balance_title.empty()) columns.balance = required(layout.balance_title);
    if (!layout.foreign_amount_title.empty()) {
        columns.foreign_currency = column_titled(header, layout.foreign_currency_title);
        columns.foreign_amount = column_titled(header, layout.foreign_amount_title);
    }
    for (const auto& group : layout.description_titles) {
        for (const std::string_view title : group)
            if (const std::size_t column = column_titled(header, title); column != kNoColumn)
                columns.descriptions.push_back(column);
        if (!columns.descriptions.empty()) break;
    }
    if (columns.descriptions.empty())
        throw ExportLayoutMismatch(layout.title,
                                   "no " + in_quotes(layout.description_titles.front().front()) + " column");
    if (!layout.status_title.empty()) columns.status = column_titled(header, layout.status_title);
    for (const std::string_view title : layout.code_titles) {
        columns.code = column_titled(header, title);
        if (columns.code != kNoColumn) break;
    }
    return columns;
}

}  // namespace

std::string_view trimmed(std::string_view cell) {
    if (cell.empty()) return cell;
    const auto first = static_cast<unsigned char>(cell.front());
    const auto last = static_cast<unsigned char>(cell.back());
    if (first > ' ' && first < 0x80 && last > ' ' && last < 0x80) return cell;
    return trim(cell);
}

void count_moved(long long& moved_cents, const ExportRow& row, std::size_t line, std::string_view title) {
    moved_cents += row.withdrawal_cents + row.deposit_cents;
    if (moved_cents > kLargestExactCents - kLargestAmountCents)
        throw ExportLayoutMismatch(title, "line " + std::to_string(line) +
                                              ": the amounts add up to more than the balances can hold to the cent");
}

void read_records_checking_utf8(CsvScanner& scanner, const std::function<void()>& read) {
    read_checking_utf8(scanner, read);
}


bool same_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

bool is_column_title(std::string_view cell, std::string_view title) {
    std::size_t at = 0;
    for (std::string_view rest = cell; !rest.empty();) {
        if (const std::size_t space = white_space_length_at(rest)) {
            rest.remove_prefix(space);
            continue;
        }
        while (at < title.size() && title[at] == ' ') ++at;
        if (at == title.size() || lower(rest.front()) != lower(title[at])) return false;
        ++at;
        rest.remove_prefix(1);
    }
    while (at < title.size() && title[at] == ' ') ++at;
    return at == title.size();
}

ExportTableSource::ExportTableSource(StatementSource& source, const SheetRecogniser& recognise) {
    if (!source.workbook_format()) {
        file_ = &source.bytes();
        return;
    }
    const WorkbookSheet* chosen = nullptr;
    for (const WorkbookSheet& sheet : source.sheets()) {
        if (sheet.csv.empty()) continue;
        if (chosen == nullptr) chosen = &sheet;
        if (recognise && recognise(CsvHead::read(sheet.csv)).recognised) {
            chosen = &sheet;
            break;
        }
    }
    // A workbook without cells fails as it is read, but for an empty sheet.
    text_.emplace(chosen != nullptr ? std::string_view(chosen->csv) : std::string_view());
}

CsvHead CsvHead::read(std::string_view bytes) {
    CsvHead head;
    std::string_view start = bytes.substr(0, kBytes);
    // The records before bytes that are not UTF-8 still tell the layout;
    // a record cut off at the end would tell it wrong.
    if (const std::size_t invalid = find_invalid_utf8(start); invalid != std::string_view::npos)
        start = start.substr(0, invalid);
    if (start.size() < bytes.size()) {
        const std::size_t last_line_end = start.find_last_of("\r\n");
        start = start.substr(0, last_line_end == std::string_view::npos ? 0 : last_line_end + 1);
    }
    TextByteSource source(start);
    try {
        CsvScanner scanner(source);
        std::vector<std::string_view> cells;
        while (scanner.next(cells)) head.records_.emplace_back(cells.begin(), cells.end());
    } catch (const std::runtime_error&) {
        // No CSV text from here on: the records before tell what they can.
    }
    return head;
}

CsvHead CsvHead::read_lines_apart(std::string_view bytes) {
    CsvHead head;
    std::string_view rest = bytes.substr(0, kBytes);
    while (!rest.empty()) {
        const std::size_t end = rest.find_first_of("\r\n");
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        CsvHead one = read(line);
        for (auto& record : one.records_) head.records_.push_back(std::move(record));
    }
    return head;
}

const std::vector<std::string>* CsvHead::labelled(std::string_view label) const {
    for (const auto& record : records_)
        if (!record.empty() && trim(record.front()) == label) return &record;
    return nullptr;
}

const std::vector<std::string>* CsvHead::starting_with(std::string_view prefix) const {
    for (const auto& record : records_)
        if (!record.empty() && starts_with_ignoring_case(trim(record.front()), prefix)) return &record;
    return nullptr;
}

const std::vector<std::string>* CsvHead::with_titles(const std::vector<std::string_view>& titles) const {
    for (const auto& record : records_) {
        const std::vector<std::string_view> cells = views_of(record);
        if (std::all_of(titles.begin(), titles.end(),
                        [&](std::string_view title) { return column_titled(cells, title) != kNoColumn; }))
            return &record;
    }
    return nullptr;
}

template <typename Text>
void append_collapsed_text(Text& text, std::string_view cell) {
    std::string_view rest = trimmed(cell);
    while (!rest.empty()) {
        // Most of a description is ASCII letters: copy a run of them at once.
        std::size_t plain = 0;
        while (plain < rest.size() && static_cast<unsigned char>(rest[plain]) > ' ' &&
               static_cast<unsigned char>(rest[plain]) < 0x80)
            ++plain;
        text.append(rest.data(), plain);
        rest.remove_prefix(plain);
        if (rest.empty()) break;
        if (const std::size_t space = space_length_at(rest); space != 0) {
            text += ' ';
            rest.remove_prefix(space);
            while (const std::size_t more = space_length_at(rest)) rest.remove_prefix(more);
            continue;
        }
        text += rest.front();
        rest.remove_prefix(1);
    }
}

std::string collapsed_text(std::string_view cell) {
    std::string text;
    append_collapsed_text(text, cell);
    return text;
}

namespace {

// The digits at the start of `text`, taken off it: their value and count.
struct LeadingNumber {
    int value = 0;
    std::size_t digits = 0;
};
LeadingNumber take_number(std::string_view& text) {
    LeadingNumber number;
    while (number.digits < text.size() && is_ascii_digit(text[number.digits])) {
        if (number.digits < 4) number.value = number.value * 10 + (text[number.digits] - '0');
        ++number.digits;
    }
    text.remove_prefix(number.digits);
    return number;
}

// One separator of a date's parts: "-", "/" or white space.
bool take_separator(std::string_view& text, char& kind) {
    if (!text.empty() && (text.front() == '-' || text.front() == '/')) {
        kind = text.front();
        text.remove_prefix(1);
        return true;
    }
    const std::size_t start = text.size();
    while (const std::size_t space = space_length_at(text)) text.remove_prefix(space);
    kind = ' ';
    return text.size() != start;
}

int as_date_number(int year, int month, int day) {
    if (!is_calendar_day(year, month, day)) return 0;
    return year * 10000 + month * 100 + day;
}

}  // namespace

std::optional<int> read_day_first_date(std::string_view cell) {
    std::string_view rest = trimmed(cell);
    // "27/01/2026" and "27-01-2026", most rows of the exports that print
    // numbers alone, read at once.
    if (rest.size() == 10 && (rest[2] == '/' || rest[2] == '-') && rest[5] == rest[2]) {
        const auto digit = [&rest](std::size_t at) { return rest[at] - '0'; };
        bool digits = true;
        for (const std::size_t at : {0, 1, 3, 4, 6, 7, 8, 9}) digits = digits && is_ascii_digit(rest[at]);
        if (digits) {
            const int date = as_date_number(digit(6) * 1000 + digit(7) * 100 + digit(8) * 10 + digit(9),
                                            digit(3) * 10 + digit(4), digit(0) * 10 + digit(1));
            if (date == 0) return std::nullopt;
            return date;
        }
    }
    char first_separator = 0;
    char second_separator = 0;
    const LeadingNumber first = take_number(rest);
    if (first.digits == 0 || !take_separator(rest, first_separator)) return std::nullopt;
    int month = 0;
    LeadingNumber middle;
    if (!rest.empty() && !is_ascii_digit(rest.front())) {
        if (rest.size() < 3) return std::nullopt;
        const auto named = month_of_name(rest.substr(0, 3));
        if (!named) return std::nullopt;
        month = *named;
        rest.remove_prefix(3);
    } else {
        middle = take_number(rest);
        if (middle.digits == 0 || middle.digits > 2) return std::nullopt;
        month = middle.value;
    }
    if (!take_separator(rest, second_separator) || second_separator != first_separator) return std::nullopt;
    const LeadingNumber last = take_number(rest);
    if (!rest.empty()) return std::nullopt;
    int date = 0;
    if (first.digits == 4) {  // 2026-01-27: the only form that starts with its year
        if (first_separator != '-' || middle.digits != 2 || last.digits != 2) return std::nullopt;
        date = as_date_number(first.value, month, last.value);
    } else if (first.digits <= 2 && (last.digits == 4 || last.digits == 2)) {
        // Numbers alone are D/M/YYYY or DD-MM-YYYY: a two-digit year only
        // with the month's name.
        if (middle.digits != 0 && (last.digits != 4 || first_separator == ' ')) return std::nullopt;
        date = as_date_number(last.digits == 2 ? 2000 + last.value : last.value, month, first.value);
    }
    if (date == 0) return std::nullopt;
    return date;
}

AmountCell read_amount_cell(std::string_view cell) {
    std::string_view text = trimmed(cell);
    if (!text.empty() && (text.front() == 'S' || text.front() == 's') && starts_with_ignoring_case(text, "SGD"))
        text = trim(text.substr(3));
    AmountCell amount;
    if (text.empty()) return amount;
    if (const auto cents = read_cents(text)) {  // which takes no exponent
        amount.cents = *cents;
    } else if (text.find_first_of("eE") != std::string_view::npos) {
        amount.readable = false;
    } else if (const auto value = read_decimal_ignoring_commas(text);
               value && std::isfinite(*value) && std::fabs(*value) * 100 <= kLargestAmountCents) {
        amount.exact = false;
        amount.cents = std::llround(round_to_cents(*value) * 100.0);
    } else {
        amount.readable = false;
    }
    if (amount.cents > kLargestAmountCents || amount.cents < -kLargestAmountCents) amount = {0, false, true};
    return amount;
}

SignedAmountCell read_signed_amount_cell(std::string_view cell) {
    std::string_view text = trimmed(cell);
    SignedAmountCell signed_amount;
    // "CR" or "DR" after the number, the number's last character a digit.
    const std::string_view marker = text.size() > 2 ? text.substr(text.size() - 2) : std::string_view();
    const bool credit = same_ignoring_case(marker, "CR"), debit = same_ignoring_case(marker, "DR");
    if (credit || debit) {
        const std::string_view number = trimmed(text.substr(0, text.size() - 2));
        if (!number.empty() && (is_ascii_digit(number.back()) || number.back() == ')')) {
            signed_amount.side = credit ? SignedAmountCell::Side::credit : SignedAmountCell::Side::debit;
            text = number;
        }
    }
    bool negative = false, signed_apart = true;
    if (text.size() > 2 && text.front() == '(' && text.back() == ')') {
        text = trimmed(text.substr(1, text.size() - 2));
        negative = true;
    } else if (text.size() > 1 && text.back() == '-') {
        text = trimmed(text.substr(0, text.size() - 1));
        negative = true;
    } else if (text.size() > 1 && text.front() == '+') {
        text.remove_prefix(1);
    } else if (text.size() > 1 && text.back() == '+') {
        text = trimmed(text.substr(0, text.size() - 1));
    } else {
        signed_apart = false;
    }
    // A second sign ("(-5.00)", "+-5", "-5.00-") is no amount.
    if (signed_apart && !text.empty() && (text.front() == '-' || text.front() == '+'))
        return {{0, false, true}, SignedAmountCell::Side::by_sign};
    signed_amount.amount = read_amount_cell(text);
    if (negative) signed_amount.amount.cents = -signed_amount.amount.cents;
    return signed_amount;
}

std::optional<long long> read_balance_value(std::string_view value) {
    const std::string_view text = trim(value);
    if (text.empty()) return std::nullopt;
    const AmountCell amount = read_amount_cell(text);
    if (!amount.readable || !amount.exact) return std::nullopt;
    return amount.cents;
}

std::optional<std::string> account_number_in(std::string_view text) {
    const std::vector<std::string_view> words = split_tokens(text);
    for (auto word = words.rbegin(); word != words.rend(); ++word) {
        const bool digits_and_hyphens = std::all_of(word->begin(), word->end(),
                                                    [](char c) { return is_ascii_digit(c) || c == '-'; });
        if (digits_and_hyphens && std::count_if(word->begin(), word->end(), is_ascii_digit) >= 4)
            return std::string(*word);
    }
    return std::nullopt;
}

std::string masked_card_number(std::string_view number) {
    std::string last_four;
    for (auto c = number.rbegin(); c != number.rend() && last_four.size() < 4; ++c)
        if (is_ascii_digit(*c)) last_four.insert(last_four.begin(), *c);
    if (last_four.size() < 4) return std::string(number);
    return "XXXX-XXXX-XXXX-" + last_four;
}

bool is_card_number(std::string_view text) {
    constexpr std::string_view kBullet = "\xE2\x80\xA2";
    std::size_t digits = 0, places = 0;
    while (!text.empty()) {
        if (text.starts_with(kBullet)) {
            ++places;
            text.remove_prefix(kBullet.size());
            continue;
        }
        const char c = text.front();
        text.remove_prefix(1);
        if (is_ascii_digit(c)) {
            ++digits;
            ++places;
        } else if (c == 'X' || c == 'x' || c == '*') {
            ++places;
        } else if (c != ' ' && c != '-') {
            return false;
        }
    }
    return digits >= 4 && places >= 12 && places <= 19;
}

std::optional<std::string_view> preamble_value(const ExportListing& listing, std::string_view label) {
    for (const auto& record : listing.preamble)
        if (record.size() >= 2 && trim(record[0]) == label) return trim(record[1]);
    return std::nullopt;
}

ExportListing read_export_listing(ByteSource& source, const ExportTableLayout& layout, ExportRowTaker* taker) {
    ExportListing listing;
    if (taker == nullptr) {
        // The descriptions never take more than the file's bytes; reserved
        // memory that is never written costs nothing, and nothing is copied as
        // the text grows.
        listing.descriptions.reserve(source.size_hint());
        // No row takes fewer than 16 bytes of the file.
        listing.rows.reserve(source.size_hint() / 16);
    }
    std::optional<ExportColumns> columns;
    long long moved_cents = 0;  // the amounts' sum, to keep the balances exact
    bool section_seen = false;
    std::uint32_t part = 0;
    CsvScanner scanner(source);
    std::vector<std::string_view> cells;
    const auto cell_of = [&](std::size_t column) -> std::string_view {
        return column < cells.size() ? cells[column] : std::string_view();
    };
    read_checking_utf8(scanner, [&] {
        while (scanner.next(cells)) {
            // A row of the table is by far the most common record: its date
            // tells it from the lines and headers that start a table.
            std::optional<int> date;
            if (columns) date = layout.read_date(trimmed(cell_of(columns->date)));
            if (!date) {
                if (layout.section_account) {
                    if (auto account = layout.section_account(cells)) {
                        listing.accounts.push_back(std::move(*account));
                        section_seen = true;
                        columns.reset();  // each part has a header of its own
                        continue;
                    }
                }
                // A header starts with its date column; a preamble record
                // may name that column further on ("Sort By:,Transaction Date").
                if (!cells.empty() && is_column_title(cells.front(), layout.date_title)) {
                    columns = columns_of(cells, layout);
                    if (!section_seen && listing.accounts.empty()) listing.accounts.emplace_back();
                    if (!listing.rows.empty() && listing.rows.back().part == part) ++part;
                    continue;
                }
                if (columns && !layout.opening_balance_label.empty() &&
                    std::any_of(columns->descriptions.begin(), columns->descriptions.end(), [&](std::size_t column) {
                        return same_ignoring_case(trimmed(cell_of(column)), layout.opening_balance_label);
                    })) {
                    const AmountCell opening = read_amount_cell(cell_of(columns->withdrawal));
                    if (opening.readable && opening.exact) listing.opening_balance_cents = opening.cents;
                    else listing.amount_notes.push_back({scanner.line(), std::string(cell_of(columns->withdrawal)), !opening.readable});
                    continue;
                }
                const bool blank = std::all_of(cells.begin(), cells.end(),
                                               [](std::string_view cell) { return trimmed(cell).empty(); });
                if (!columns) {
                    if (section_seen && !blank)
                        listing.dropped_lines.push_back(scanner.line());
                    else if (!section_seen && listing.preamble.size() < kPreambleRecordsKept)
                        listing.preamble.emplace_back(cells.begin(), cells.end());
                } else if (!blank) {
                    listing.dropped_lines.push_back(scanner.line());
                }
                continue;
            }
            ExportRow row;
            row.date = *date;
            row.line = static_cast<std::uint32_t>(scanner.line());
            row.part = part;
            row.account = static_cast<std::uint32_t>(listing.accounts.size() - 1);
            const auto amount = [&](std::size_t column) {
                const std::string_view cell = cell_of(column);
                const AmountCell read = read_amount_cell(cell);
                if (!read.readable || !read.exact)
                    listing.amount_notes.push_back({scanner.line(), std::string(cell), !read.readable});
                return read.cents;
            };
            const long long withdrawal = amount(columns->withdrawal);
            const long long deposit = columns->deposit != kNoColumn ? amount(columns->deposit) : 0;
            if (columns->balance != kNoColumn) {
                const std::string_view cell = trimmed(cell_of(columns->balance));
                const AmountCell balance = read_amount_cell(cell);
                row.balance_printed = !cell.empty() && balance.readable && balance.exact;
                if (row.balance_printed) row.balance_cents = balance.cents;
                else if (!cell.empty()) listing.amount_notes.push_back({scanner.line(), std::string(cell), !balance.readable});
            }
            // A negative amount in one column is a positive one in the other.
            row.withdrawal_cents = std::max(withdrawal, 0LL) + std::max(-deposit, 0LL);
            row.deposit_cents = std::max(deposit, 0LL) + std::max(-withdrawal, 0LL);
            count_moved(moved_cents, row, scanner.line(), layout.title);
            row.pending = columns->status != kNoColumn && same_ignoring_case(trimmed(cell_of(columns->status)), "pending");
            row.description_offset = static_cast<std::uint32_t>(listing.descriptions.size());
            const auto describe = [&](std::string_view cell) {
                if (cell.empty()) return;
                if (listing.descriptions.size() != row.description_offset) listing.descriptions += ' ';
                append_collapsed_text(listing.descriptions, cell);
            };
            for (const std::size_t column : columns->descriptions) describe(trimmed(cell_of(column)));
            if (columns->foreign_amount != kNoColumn && !trimmed(cell_of(columns->foreign_amount)).empty()) {
                const AmountCell foreign = read_amount_cell(cell_of(columns->foreign_amount));
                std::string text = columns->foreign_currency != kNoColumn
                                       ? std::string(trimmed(cell_of(columns->foreign_currency)))
                                       : std::string();
                if (!text.empty()) text += ' ';
                text += foreign.readable && foreign.exact ? cents_text(foreign.cents)
                                                          : std::string(trimmed(cell_of(columns->foreign_amount)));
                describe(text);
            }
            if (listing.descriptions.size() == row.description_offset && columns->code != kNoColumn) {
                const std::string_view code = trimmed(cell_of(columns->code));
                const std::string_view spelled = layout.spell_code != nullptr ? layout.spell_code(code) : "";
                describe(spelled.empty() ? code : spelled);
            }
            // Real exports end rows with a comma, and now and then carry one
            // more reference after the last column: its text is kept.
            for (std::size_t extra = columns->titles; extra < cells.size(); ++extra) {
                const std::string_view cell = trimmed(cells[extra]);
                if (cell.empty()) continue;
                describe(cell);
                listing.extra_cells.push_back({scanner.line(), one_line_text(cell)});
            }
            if (row.pending) {
                if (listing.descriptions.size() != row.description_offset) listing.descriptions += ' ';
                listing.descriptions += "(pending)";
            }
            row.description_length =
                static_cast<std::uint32_t>(listing.descriptions.size() - row.description_offset);
            if (taker != nullptr) {
                taker->take(listing, row);
                listing.descriptions.resize(row.description_offset);
                continue;
            }
            listing.rows.push_back(row);
        }
    });
    if (listing.accounts.empty())
        throw ExportLayoutMismatch(layout.title, "no header with a " + in_quotes(layout.date_title) + " column");
    listing.open_quote_line = scanner.open_quote_line();
    return listing;
}

ExportListing read_headerless_listing(ByteSource& source, const HeaderlessLayout& layout) {
    ExportListing listing;
    CsvScanner scanner(source);
    std::vector<std::string_view> cells;
    long long moved_cents = 0;
    const auto cell_of = [&](std::size_t column) -> std::string_view {
        return column < cells.size() ? trimmed(cells[column]) : std::string_view();
    };
    const auto account_index = [&listing](std::string account) {
        const auto known = std::find(listing.accounts.begin(), listing.accounts.end(), account);
        if (known != listing.accounts.end()) return static_cast<std::uint32_t>(known - listing.accounts.begin());
        listing.accounts.push_back(std::move(account));
        return static_cast<std::uint32_t>(listing.accounts.size() - 1);
    };
    read_checking_utf8(scanner, [&] {
        while (scanner.next(cells)) {
            const auto date = read_day_first_date(cell_of(layout.date_column));
            if (!date) {
                if (std::any_of(cells.begin(), cells.end(), [](std::string_view cell) { return !trimmed(cell).empty(); }))
                    listing.dropped_lines.push_back(scanner.line());
                continue;
            }
            ExportRow row;
            row.date = *date;
            row.line = static_cast<std::uint32_t>(scanner.line());
            const auto read = [&](std::size_t column) {
                const std::string_view cell = cell_of(column);
                const AmountCell amount = read_amount_cell(cell);
                if (!amount.readable || !amount.exact)
                    listing.amount_notes.push_back({scanner.line(), std::string(cell), !amount.readable});
                return amount;
            };
            const long long amount = read(layout.amount_column).cents;
            row.withdrawal_cents = std::max(-amount, 0LL);
            row.deposit_cents = std::max(amount, 0LL);
            count_moved(moved_cents, row, scanner.line(), layout.title);
            if (layout.balance_column != HeaderlessLayout::kNone && !cell_of(layout.balance_column).empty()) {
                const AmountCell balance = read(layout.balance_column);
                row.balance_printed = balance.readable && balance.exact;
                if (row.balance_printed) row.balance_cents = balance.cents;
            }
            std::optional<std::string> account = layout.account != nullptr ? layout.account(cells) : std::nullopt;
            row.account = account_index(account.value_or(std::string()));
            std::string_view description = cell_of(layout.description_column);
            std::string cleaned;
            if (layout.description_noise != nullptr) {
                if (const std::string_view noise = layout.description_noise(description); !noise.empty()) {
                    const std::size_t at = static_cast<std::size_t>(noise.data() - description.data());
                    cleaned = std::string(description.substr(0, at)) + ' ' + std::string(description.substr(at + noise.size()));
                    description = cleaned;
                }
            }
            row.description_offset = static_cast<std::uint32_t>(listing.descriptions.size());
            append_collapsed_text(listing.descriptions, description);
            row.description_length = static_cast<std::uint32_t>(listing.descriptions.size() - row.description_offset);
            listing.rows.push_back(row);
        }
    });
    if (listing.rows.empty()) throw ExportLayoutMismatch(layout.title, "no record is a transaction");
    listing.open_quote_line = scanner.open_quote_line();
    return listing;
}

namespace {

// Rows of one part lie together in file order; a part listed oldest first
// (its first date before its last) is turned round, and the dates that go
// against a part's order are told to `facts`.
template <typename Rows>
void check_and_turn_parts(Rows& rows, StatementFacts& facts) {
    for (std::size_t start = 0; start < rows.size();) {
        std::size_t end = start;
        while (end < rows.size() && rows[end].part == rows[start].part) ++end;
        const bool newest_first = !(rows[start].date < rows[end - 1].date);
        for (std::size_t i = start + 1; i < end; ++i) {
            const bool against = newest_first ? rows[i].date > rows[i - 1].date : rows[i].date < rows[i - 1].date;
            if (against)
                facts.date_out_of_order(rows[i].line, date_text(rows[i].date), date_text(rows[i - 1].date),
                                        newest_first);
        }
        if (!newest_first)
            std::reverse(rows.begin() + static_cast<std::ptrdiff_t>(start), rows.begin() + static_cast<std::ptrdiff_t>(end));
        start = end;
    }
}

}  // namespace

ExportSummary summarise_card_export_without_balance(const ExportListing& listing) {
    ExportSummary summary;
    const auto known = std::find_if(listing.accounts.begin(), listing.accounts.end(),
                                    [](const std::string& account) { return !account.empty(); });
    summary.account = known != listing.accounts.end() ? *known : "Unknown";
    summary.balance.missing = "no balance in the export";
    return summary;
}

namespace {

// An amount that does not read is the first cause of the balance breaks after
// it: these come first.
void note_amounts(const ExportListing& listing, StatementFacts& facts) {
    for (const ExportAmountNote& note : listing.amount_notes) {
        if (note.unreadable) {
            facts.amount_unreadable(note.line, note.cell);
        } else {
            facts.amount_beyond_cents(note.line, note.cell);
        }
    }
}

// What the export shows besides its rows and their balances.
void note_export(const ExportListing& listing, const ExportSummary& summary, const ExportTotals& totals,
                 std::size_t pending, StatementFacts& facts) {
    facts.export_read(totals);
    if (summary.printed_balances == PrintedBalances::none && !summary.balance.cents)
        facts.available_balance_missing(summary.balance.record_present, summary.balance.missing);
    if (pending != 0) facts.pending_rows(pending);
    if (listing.open_quote_line != 0) facts.ends_inside_quote(listing.open_quote_line);
    if (listing.order_contradicted_newest_first) facts.order_contradicted(*listing.order_contradicted_newest_first);
    for (const std::size_t line : listing.dropped_lines) facts.record_dropped(line);
    for (const ExportExtraCell& extra : listing.extra_cells) facts.extra_cell(extra.line, extra.text);
}

ExportTotals totals_of(const ExportSummary& summary) {
    ExportTotals totals;
    totals.account = summary.account;
    totals.currency = summary.currency;
    totals.balance_name = summary.balance.name;
    totals.available_balance_cents = summary.balance.cents;
    return totals;
}

std::optional<double> amount_of(long long cents) {
    return cents > 0 ? std::optional(static_cast<double>(cents) / 100.0) : std::nullopt;
}

// Reading as the rows come cannot give what reading whole gives.
struct NotAsTheyCome {};

// The rows of an export handed on as they are read, newest first, each
// balance worked back from the summary's: what reading the file whole gives
// when the preamble alone makes the summary and no row is older than the one
// after it. Anything else stops it (NotAsTheyCome), and the file is read
// whole.
class StreamedExport : public ExportRowTaker {
public:
    StreamedExport(RowSink& sink, std::string file_name,
                   const std::function<ExportSummary(const ExportListing&)>& summarise)
        : sink_(sink), file_name_(std::move(file_name)), summarise_(summarise) {}

    void take(const ExportListing& listing, const ExportRow& row) override {
        if (!rows_) start(listing);
        if (row.date > last_date_) throw NotAsTheyCome{};
        last_date_ = row.date;
        while (accounts_.size() < listing.accounts.size()) accounts_.push_back(listing.accounts[accounts_.size()]);
        TransactionRowView* view = rows_->start_row(row.date);
        if (view == nullptr) throw NotAsTheyCome{};  // the sink failed: finish() says how
        const std::string& account = accounts_[row.account];
        if (!account.empty()) view->account_number = account;
        view->withdrawal_amount = amount_of(row.withdrawal_cents);
        view->deposit_amount = amount_of(row.deposit_cents);
        view->balance = static_cast<double>(balance_cents_) / 100.0;
        view->place = {0, row.line};
        rows_->description_text() += listing.description(row);
        balance_cents_ = balance_cents_ - row.deposit_cents + row.withdrawal_cents;
        withdrawal_cents_ += row.withdrawal_cents;
        deposit_cents_ += row.deposit_cents;
        pending_ += row.pending ? 1 : 0;
    }

    bool started() const { return rows_.has_value(); }
    // After the last row: hands on the rows still held. True when the
    // summary of the whole file is the one the rows were worked from.
    bool finish(const ExportListing& listing) {
        rows_->finish();
        const ExportSummary whole = summarise_(listing);
        return whole.account == summary_.account && whole.currency == summary_.currency &&
               whole.balance.cents == summary_.balance.cents && whole.balance.name == summary_.balance.name &&
               whole.printed_balances == summary_.printed_balances;
    }
    // Waits for the rows handed on; throws the sink's failure, if it had one.
    void abandon() {
        if (rows_) rows_->abandon();
    }

    const ExportSummary& summary() const { return summary_; }
    ExportTotals totals() const {
        ExportTotals totals = totals_of(summary_);
        totals.withdrawal_cents = withdrawal_cents_;
        totals.deposit_cents = deposit_cents_;
        return totals;
    }
    std::size_t pending() const { return pending_; }

private:
    void start(const ExportListing& listing) {
        summary_ = summarise_(listing);
        if (summary_.printed_balances != PrintedBalances::none) throw NotAsTheyCome{};
        balance_cents_ = summary_.balance.cents.value_or(0);
        TransactionRowView common;
        common.source_file_name = file_name_;
        common.account_number = summary_.account;
        common.currency = summary_.currency;
        rows_.emplace(sink_, common);
    }

    RowSink& sink_;
    const std::string file_name_;
    const std::function<ExportSummary(const ExportListing&)>& summarise_;
    ExportSummary summary_;
    std::deque<std::string> accounts_;  // where the rows' accounts stay put
    std::optional<StreamedRows> rows_;
    int last_date_ = std::numeric_limits<int>::max();
    long long balance_cents_ = 0;
    long long withdrawal_cents_ = 0;
    long long deposit_cents_ = 0;
    std::size_t pending_ = 0;
};

enum class Streamed { whole, none_handed_on, to_take_back };

// Reads the export handing its rows on as they come, when that gives what
// reading it whole gives; else it is to be read whole, after the sink took
// back what was handed on, if anything was. A file that fails is read whole
// too, which says why. Only the sink's failure throws.
Streamed stream_export(StatementSource& source, const ExportTableLayout& layout,
                   const std::function<ExportSummary(const ExportListing&)>& summarise, RowSink& sink,
                   StatementFacts& facts) {
    StreamedExport rows(sink, repair_utf8(base_name(source.path())), summarise);
    std::optional<ExportListing> listing;
    try {
        read_export_file(source, layout.recognise, [&](ByteSource& bytes, CellSource) {
            listing = read_export_listing(bytes, layout, &rows);
        });
    } catch (const NotAsTheyCome&) {
        // no listing: read whole
    } catch (const std::exception&) {
        // no listing: reading whole says why
    }
    if (!rows.started()) return Streamed::none_handed_on;
    if (!listing) {
        rows.abandon();
        return Streamed::to_take_back;
    }
    if (!rows.finish(*listing)) return Streamed::to_take_back;
    note_amounts(*listing, facts);
    note_export(*listing, rows.summary(), rows.totals(), rows.pending(), facts);
    return Streamed::whole;
}

}  // namespace

void hand_on_export(std::string_view file_path, ExportListing& listing, const ExportSummary& summary,
                    RowSink& sink, StatementFacts& facts) {
    auto& rows = listing.rows;
    check_and_turn_parts(rows, facts);
    // Each part is newest first now, but for dates against its order: the
    // parts are merged, rows of one day in file order.
    const auto newer = [](const ExportRow& a, const ExportRow& b) { return a.date > b.date; };
    std::size_t merged = 0;
    for (std::size_t end = 0; end < rows.size() && merged == end;) {
        const std::size_t start = end;
        while (end < rows.size() && rows[end].part == rows[start].part) ++end;
        const auto first = rows.begin();
        if (!std::is_sorted(first + static_cast<std::ptrdiff_t>(start), first + static_cast<std::ptrdiff_t>(end), newer))
            break;
        // Parts that follow one another in date need no merge (which would
        // take a buffer as large as the rows).
        if (start != 0 && newer(rows[start], rows[start - 1]))
            std::inplace_merge(first, first + static_cast<std::ptrdiff_t>(start),
                               first + static_cast<std::ptrdiff_t>(end), newer);
        merged = end;
    }
    if (merged != rows.size()) std::stable_sort(rows.begin(), rows.end(), newer);

    ExportTotals totals = totals_of(summary);
    std::size_t pending = 0;
    for (const ExportRow& row : rows) {
        totals.withdrawal_cents += row.withdrawal_cents;
        totals.deposit_cents += row.deposit_cents;
        pending += row.pending ? 1 : 0;
    }
    note_amounts(listing, facts);
    bool work_back = summary.printed_balances == PrintedBalances::none;
    if (!work_back) {
        // Newest first: a row's balance less its own change is the one below it.
        std::vector<PrintedBalanceBreak> breaks;
        std::size_t compared = 0;
        for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
            const ExportRow& row = rows[i];
            const ExportRow& older = rows[i + 1];
            if (!row.balance_printed || !older.balance_printed) continue;
            ++compared;
            const long long follows = older.balance_cents + row.deposit_cents - row.withdrawal_cents;
            if (follows != row.balance_cents)
                breaks.push_back({row.line, row.balance_cents, follows, older.line < row.line});
        }
        facts.printed_balances_checked(compared);
        const bool all_printed = std::all_of(rows.begin(), rows.end(), [](const ExportRow& row) { return row.balance_printed; });
        if (summary.printed_balances == PrintedBalances::where_chained && (!breaks.empty() || !all_printed)) {
            work_back = true;
            facts.printed_balances_replaced(breaks.size(), rows.empty() ? 0 : rows.front().balance_cents);
        } else {
            for (const PrintedBalanceBreak& gap : breaks) facts.printed_balance_break(gap);
            // A balance that did not read follows from the row below it.
            for (std::size_t i = rows.size(); i-- > 0;) {
                if (rows[i].balance_printed) continue;
                rows[i].balance_cents = i + 1 < rows.size() ? rows[i + 1].balance_cents + rows[i].deposit_cents -
                                                                  rows[i].withdrawal_cents
                                                            : 0;
            }
        }
        if (!rows.empty()) totals.available_balance_cents = rows.front().balance_cents;
    }
    if (work_back) {
        long long balance = summary.printed_balances == PrintedBalances::none ? summary.balance.cents.value_or(0)
                                                                              : totals.available_balance_cents.value_or(0);
        for (ExportRow& row : rows) {
            row.balance_cents = balance;
            balance = balance - row.deposit_cents + row.withdrawal_cents;
        }
    }
    note_export(listing, summary, totals, pending, facts);

    const std::string file_name = repair_utf8(base_name(file_path));
    DatedRowBatch batch(sink, rows.size());
    for (const ExportRow& row : rows) {
        const std::string& account = listing.accounts[row.account];
        batch.add(TransactionRowView{
                      .source_file_name = file_name,
                      .account_number = account.empty() ? std::string_view(summary.account)
                                                        : std::string_view(account),
                      .transaction_date = {},
                      .description = listing.description(row),
                      .withdrawal_amount = amount_of(row.withdrawal_cents),
                      .deposit_amount = amount_of(row.deposit_cents),
                      .balance = static_cast<double>(row.balance_cents) / 100.0,
                      .currency = listing.currencies.empty() ? std::string_view(summary.currency)
                                                             : std::string_view(listing.currencies[row.account]),
                      .description_after_page_break = {},
                      .category = listing.category(row),
                      .place = {0, row.line},
                  },
                  row.date);
    }
    batch.finish();
}

DatedRowBatch::DatedRowBatch(RowSink& sink, std::size_t rows) : sink_(sink) {
    rows_.reserve(std::min(kBatch, rows));
    dates_.reserve(rows_.capacity());
}

void DatedRowBatch::add(TransactionRowView row, int date) {
    std::array<char, 10>& text = dates_.emplace_back();
    for (int at = 9; at >= 0; --at) {  // from the end: YYYYMMDD as YYYY/MM/DD
        if (at == 4 || at == 7) {
            text[static_cast<std::size_t>(at)] = '/';
            continue;
        }
        text[static_cast<std::size_t>(at)] = static_cast<char>('0' + date % 10);
        date /= 10;
    }
    row.transaction_date = std::string_view(text.data(), text.size());
    rows_.push_back(row);
    if (rows_.size() == kBatch) finish();
}

void DatedRowBatch::finish() {
    if (!rows_.empty()) sink_.add_all(rows_);
    rows_.clear();
    dates_.clear();
}

void parse_export(StatementSource& source, const ExportTableLayout& layout,
                  const std::function<ExportSummary(const ExportListing&)>& summarise, RowSink& sink,
                  StatementFacts* facts) {
    // A sink that can take rows back gets them as they are read, on another
    // thread; when that cannot give what reading whole gives, it takes them
    // back and the file is read whole.
    if (layout.summary_from_preamble && sink.can_take_back()) {
        StatementFacts ignored;
        const Streamed streamed = stream_export(source, layout, summarise, sink, facts != nullptr ? *facts : ignored);
        if (streamed == Streamed::whole) return;
        if (streamed == Streamed::to_take_back) sink.take_back();
    }
    parse_export_listing(
        source, layout.title, layout.recognise,
        [&layout](ByteSource& source) { return read_export_listing(source, layout); }, summarise, sink, facts);
}

void parse_headerless_export(StatementSource& source, const HeaderlessLayout& layout,
                             const SheetRecogniser& recognise,
                             const std::function<ExportSummary(const ExportListing&)>& summarise, RowSink& sink,
                             StatementFacts* facts) {
    parse_export_listing(
        source, layout.title, recognise,
        [&layout](ByteSource& source) { return read_headerless_listing(source, layout); }, summarise, sink, facts);
}

void parse_export_listing(StatementSource& source, std::string_view title,
                          const SheetRecogniser& recognise,
                          const std::function<ExportListing(ByteSource&)>& read_listing,
                          const std::function<ExportSummary(const ExportListing&)>& summarise, RowSink& sink,
                          StatementFacts* facts) {
    const std::string& file_path = source.path();
    StatementFacts ignored;
    StatementFacts& noted = facts != nullptr ? *facts : ignored;
    std::optional<ExportListing> listing;
    ExportSummary summary;
    std::string failure;
    try {
        read_export_file(source, recognise, [&](ByteSource& bytes, CellSource) {
            listing = read_listing(bytes);
            summary = summarise(*listing);
        });
    } catch (const ExportLayoutMismatch& mismatch) {
        failure = mismatch.detail();
    } catch (const std::exception& error) {
        failure = failure_text(error);
    }
    if (!failure.empty()) {
        append_debug_log("Error parsing " + std::string(title) + " " + file_path + ": " + failure, file_path);
        noted.export_failed(std::string(title) + ": " + failure);
        return;
    }
    // Outside the catch: a sink that cannot take a row (a full disk) is no
    // fault of the export and ends the run.
    hand_on_export(file_path, *listing, summary, sink, noted);
}

void append_description_cell(ExportListing& listing, const ExportRow& row, std::string_view cell) {
    if (trimmed(cell).empty()) return;
    if (listing.descriptions.size() != row.description_offset) listing.descriptions += ' ';
    append_collapsed_text(listing.descriptions, cell);
}

}  // namespace quillmere
