#include "outputs/export_writers.h"

#include <stdexcept>

#include "core/text.h"

namespace quillmere {
namespace {

// The date with its digits in place of `layout`'s Y, M and D, each run
// taking the number's last digits: "DD/MM/YYYY" gives "01/03/2024".
std::string date_in_layout(const CalendarDate& date, std::string_view layout) {
    std::string text(layout);
    int year = date.year, month = date.month, day = date.day;
    for (std::size_t i = text.size(); i-- > 0;) {
        int* number = text[i] == 'Y' ? &year : text[i] == 'M' ? &month : text[i] == 'D' ? &day : nullptr;
        if (number == nullptr) continue;
        text[i] = static_cast<char>('0' + *number % 10);
        *number /= 10;
    }
    return text;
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

std::string iso_date_text(const CalendarDate& date) { return date_in_layout(date, "YYYY-MM-DD"); }
std::string compact_date_text(const CalendarDate& date) { return date_in_layout(date, "YYYYMMDD"); }
std::string day_first_date_text(const CalendarDate& date) { return date_in_layout(date, "DD/MM/YYYY"); }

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
