#include "outputs/export_writers.h"

#include <algorithm>
#include <stdexcept>

#include "core/text.h"

namespace quillmere {
namespace {

// A number's last `width` digits, written into `out` from its end.
void put_digits(char* out, int number, int width) {
    for (int i = width; i-- > 0;) {
        out[i] = static_cast<char>('0' + (number % 10 + 10) % 10);
        number /= 10;
    }
}

// The date as a text of `size` characters: the year's last four digits, the
// month's and the day's last two, each written at its place.
template <std::size_t size>
std::string date_text(const CalendarDate& date, std::size_t year_at, std::size_t month_at, std::size_t day_at,
                      const char (&layout)[size + 1]) {
    char text[size];
    std::copy(layout, layout + size, text);
    put_digits(text + year_at, date.year, 4);
    put_digits(text + month_at, date.month, 2);
    put_digits(text + day_at, date.day, 2);
    return std::string(text, size);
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
    case OutputFormat::consolidated:
    case OutputFormat::xlsx: break;
    }
    throw std::logic_error("the consolidated file and the workbook have writers of their own");
}

std::string iso_date_text(const CalendarDate& date) { return date_text<10>(date, 0, 5, 8, "YYYY-MM-DD"); }
std::string compact_date_text(const CalendarDate& date) { return date_text<8>(date, 0, 4, 6, "YYYYMMDD"); }
std::string day_first_date_text(const CalendarDate& date) { return date_text<10>(date, 6, 3, 0, "DD/MM/YYYY"); }

CalendarDate next_day(const CalendarDate& date) {
    if (is_calendar_day(date.year, date.month, date.day + 1))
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
    unsigned long long magnitude = cents < 0 ? 0ull - static_cast<unsigned long long>(cents) : cents;
    for (int digits = 0; magnitude != 0 || digits < 3; ++digits) {
        if (digits == 2) *--start = '.';
        *--start = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    }
    if (cents < 0) *--start = '-';
    out.append(start, text + sizeof text);
}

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

std::string export_account_name(const ExportAccount& account) {
    return account.bank + ' ' + account.number + ' ' + account.currency;
}

std::string card_last_four(std::string_view number) {
    std::size_t digits = 0;
    while (digits < number.size() && digits < 4 && is_ascii_digit(number[number.size() - 1 - digits]))
        ++digits;
    if (digits == 4) return std::string(number.substr(number.size() - 4));
    return account_name_piece(number);
}

}  // namespace quillmere
