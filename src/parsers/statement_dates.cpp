#include "parsers/statement_dates.h"

#include <array>
#include <cstdlib>

#include "core/text.h"

namespace quillmere {

CalendarDate date_of_day(long long day) {
    // The civil calendar from days, in 400-year eras from March.
    const long long shifted = day + 719468;
    const long long era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const long long day_of_era = shifted - era * 146097;
    const long long year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const long long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const long long month_from_march = (5 * day_of_year + 2) / 153;
    const int day_of_month = static_cast<int>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
    const int month = static_cast<int>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
    const long long year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    return {static_cast<int>(year), month, day_of_month};
}

long long day_number(const CalendarDate& date) {
    // Days from the civil calendar, counted in 400-year eras from March.
    const long long year = date.month <= 2 ? date.year - 1 : date.year;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long year_of_era = year - era * 400;
    const long long month_from_march = (date.month + 9) % 12;
    const long long day_of_year = (153 * month_from_march + 2) / 5 + date.day - 1;
    const long long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

long long days_outside(const CalendarDate& date, const StatementPeriod& period) {
    const long long day = day_number(date);
    const long long first = day_number(period.first);
    const long long last = day_number(period.last);
    if (day < first) return first - day;
    if (day > last) return day - last;
    return 0;
}

StatementPeriod month_up_to(const CalendarDate& closing) {
    int year = closing.year;
    int month = closing.month - 1;
    if (month == 0) {
        month = 12;
        --year;
    }
    int day = closing.day;
    while (!is_calendar_day(year, month, day)) --day;  // 31 Mar gives 28 or 29 Feb
    CalendarDate first{year, month, day};
    // The day after it.
    if (is_calendar_day(first.year, first.month, first.day + 1)) {
        ++first.day;
    } else if (first.month == 12) {
        first = {first.year + 1, 1, 1};
    } else {
        first = {first.year, first.month + 1, 1};
    }
    return {first, closing};
}

std::optional<int> month_of_name(std::string_view name) {
    static constexpr std::array<std::string_view, 12> kMonths = {
        "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    if (name.size() != 3) return std::nullopt;
    const std::string upper = ascii_upper(name);
    for (std::size_t i = 0; i < kMonths.size(); ++i)
        if (upper == kMonths[i]) return static_cast<int>(i) + 1;
    return std::nullopt;
}

namespace {

std::optional<int> small_number(std::string_view text, std::size_t least, std::size_t most) {
    if (text.size() < least || text.size() > most) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (!is_ascii_digit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::optional<int> day_of_month(std::string_view text) {
    const auto day = small_number(text, 1, 2);
    if (!day || *day < 1 || *day > 31) return std::nullopt;
    return day;
}

std::optional<CalendarDate> read_printed_date(std::string_view day, std::string_view month,
                                              std::string_view year) {
    const auto day_number = day_of_month(day);
    const auto month_number = month_of_name(month);
    const auto year_number = small_number(year, 4, 4);
    if (!day_number || !month_number || !year_number) return std::nullopt;
    if (!is_calendar_day(*year_number, *month_number, *day_number)) return std::nullopt;
    return CalendarDate{*year_number, *month_number, *day_number};
}

std::optional<std::pair<int, int>> read_day_slash_month(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const auto day = day_of_month(text.substr(0, slash));
    const auto month = small_number(text.substr(slash + 1), 1, 2);
    if (!day || !month || *month < 1 || *month > 12) return std::nullopt;
    return std::pair(*day, *month);
}

std::optional<CalendarDate> place_in_period(int day, int month, const StatementPeriod& period) {
    std::optional<CalendarDate> nearest;
    long long nearest_distance = 0;
    for (const int year : {period.last.year, period.last.year - 1, period.last.year + 1}) {
        if (!is_calendar_day(year, month, day)) continue;
        const CalendarDate candidate{year, month, day};
        const long long distance = days_outside(candidate, period);
        if (!nearest || distance < nearest_distance) {
            nearest = candidate;
            nearest_distance = distance;
        }
    }
    return nearest;
}

}  // namespace quillmere
