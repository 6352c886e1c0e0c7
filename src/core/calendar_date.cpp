/*
 * Converts calendar days to and from YYYY/MM/DD text and judges whether three numbers name a real
 * day. Reading checks the shape, then extracts the numbers, then asks the calendar, so a date it
 * returns has passed is_calendar_day. why_not_a_date applies the same limits in the same order,
 * but words the first one broken.
 */
#include "core/calendar_date.h"

#include "core/text.h"


namespace quillmere {
namespace {

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month indexes the table, so callers must have checked that it is 1 to 12.
int days_in_month(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::string CalendarDate::to_ymd_text() const {
    // Digit by digit: an export of a million rows formats a million dates.
    std::string text = "0000/00/00";
    // Fills from the last digit backwards: put(6, 7, 2) writes '7' at index 6 and '0' at index 5.
    const auto put = [&text](std::size_t last, int value, int digits) {
        for (int i = 0; i < digits; ++i, value /= 10)
            text[last - static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    };
    put(3, year, 4);
    put(6, month, 2);
    put(9, day, 2);
    return text;
}

std::optional<CalendarDate> read_ymd_text(std::string_view text) {
    if (!fits_shape(text, "9999/99/99")) return std::nullopt;
    const auto number = [text](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (text[i] - '0');
        return value;
    };
    const CalendarDate date{number(0, 4), number(5, 2), number(8, 2)};
    if (!is_calendar_day(date.year, date.month, date.day)) return std::nullopt;
    return date;
}

bool is_calendar_day(int year, int month, int day) {
    // The order matters: the month's range is tested before days_in_month uses it.
    return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month);
}

std::string why_not_a_date(int year, int month, int day) {
    if (year < 1) return "year " + std::to_string(year) + " does not exist";
    if (month < 1 || month > 12) return "month " + std::to_string(month) + " does not exist";
    const int last_day = days_in_month(year, month);
    if (day < 1 || day > last_day) {
        return "day " + std::to_string(day) + " does not exist in month " +
               std::to_string(month) + " of " + std::to_string(year) + " (it has " +
               std::to_string(last_day) + " days)";
    }
    return {};
}

}  // namespace quillmere
