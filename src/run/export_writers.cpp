/*
 * Chooses the writer for an export format and builds the small texts such writers share: dates,
 * escaped XML, amounts and name pieces. The append functions add to a string the caller already
 * holds, while the other text functions return a new one. The code keeps no state between calls.
 */
#include "run/export_writers.h"

#include <stdexcept>

#include "core/text.h"

namespace quillmere {
namespace {

// Fills from the right, starting at index `last`, so a short value is padded with zeros: day 7
// with two digits ending at 9 puts '7' at 9 and '0' at 8. Digits beyond `digits` are dropped, and
// `value` must not be negative, since the remainder would then fall below '0'.
void put_digits(std::string& text, std::size_t last, int value, int digits) {
    for (int i = 0; i < digits; ++i, value /= 10)
        text[last - static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
}

}  // namespace

std::unique_ptr<ExportWriter> make_export_writer(OutputFormat format, const std::filesystem::path& folder,
                                                 const std::string& stem, const std::tm& now) {
    switch (format) {
    case OutputFormat::ofx: return make_ofx_writer(folder, stem, now);
    case OutputFormat::qif: return make_qif_writer(folder, stem);
    case OutputFormat::ynab: return make_ynab_writer(folder, stem);
    case OutputFormat::hledger: return make_hledger_writer(folder, stem);
    case OutputFormat::beancount: return make_beancount_writer(folder, stem);
    case OutputFormat::consolidated: break;
    }
    // Reached for `consolidated`, and also for a value outside the enum, since the switch has no
    // default.
    throw std::logic_error("the consolidated file has a writer of its own");
}

std::string iso_date_text(const CalendarDate& date) {
    // The separators already stand in the pattern, so each index below must be that of its field's
    // last zero.
    std::string text = "0000-00-00";
    put_digits(text, 3, date.year, 4);
    put_digits(text, 6, date.month, 2);
    put_digits(text, 9, date.day, 2);
    return text;
}

std::string compact_date_text(const CalendarDate& date) {
    std::string text = "00000000";
    put_digits(text, 3, date.year, 4);
    put_digits(text, 5, date.month, 2);
    put_digits(text, 7, date.day, 2);
    return text;
}

std::string day_first_date_text(const CalendarDate& date) {
    std::string text = "00/00/0000";
    put_digits(text, 1, date.day, 2);
    put_digits(text, 4, date.month, 2);
    put_digits(text, 9, date.year, 4);
    return text;
}

CalendarDate next_day(const CalendarDate& date) {
    // An empty answer means the day exists. From 2024-02-28 the 29th is taken; from 2023-02-28 it
    // is refused and the result is March 1.
    if (why_not_a_date(date.year, date.month, date.day + 1).empty())
        return {date.year, date.month, date.day + 1};
    if (date.month < 12) return {date.year, date.month + 1, 1};
    return {date.year + 1, 1, 1};
}

std::string xml_text(std::string_view text) {
    std::string out;
    append_xml_text(out, text);
    return out;
}

void append_xml_text(std::string& out, std::string_view text) {
    append_escaped(out, text, [](char c) -> std::string_view {
        if (c == '&') return "&amp;";
        if (c == '<') return "&lt;";
        if (c == '>') return "&gt;";
        // XML 1.0 allows no control character but tab, line feed and
        // carriage return, and a reader would fold those.
        if (is_control(c)) return " ";
        return {};
    });
}

void append_cents(std::string& out, long long cents) {
    char text[24];
    char* start = text + sizeof text;
    // Negated as unsigned because the lowest long long has no positive counterpart.
    unsigned long long magnitude = cents < 0 ? 0ull - static_cast<unsigned long long>(cents) : cents;
    // Runs for at least three digits, so 5 cents become 0.05 and 0 becomes 0.00. The longest
    // result has 19 digits, a point and a sign, which fits the 24 characters.
    for (int digits = 0; magnitude != 0 || digits < 3; ++digits) {
        if (digits == 2) *--start = '.';
        *--start = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    }
    if (cents < 0) *--start = '-';
    out.append(start, text + sizeof text);
}

// A run of other characters gives one hyphen, with none at either end: " My  Card!" becomes
// "My-Card". Bytes outside ASCII count as other characters.
std::string account_name_piece(std::string_view text) {
    std::string piece;
    for (char c : text) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || is_ascii_digit(c);
        if (kept)
            piece += c;
        else if (!piece.empty() && piece.back() != '-')
            piece += '-';
    }
    while (!piece.empty() && piece.back() == '-') piece.pop_back();
    return piece.empty() ? "unknown" : piece;
}

std::string card_last_four(std::string_view number) {
    std::size_t digits = 0;
    // Counts back from the end and stops at the first character that is no digit, so "1234-5678"
    // gives "5678" but "12-345" goes to the name piece whole.
    while (digits < number.size() && digits < 4 && is_ascii_digit(number[number.size() - 1 - digits]))
        ++digits;
    if (digits == 4) return std::string(number.substr(number.size() - 4));
    return account_name_piece(number);
}

}  // namespace quillmere
