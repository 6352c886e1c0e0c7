#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

// A day of the Gregorian calendar, years 1 to 9999.
struct CalendarDate {
    int year;
    int month;
    int day;

    // The output form YYYY/MM/DD.
    std::string to_ymd_text() const;

    // Earlier days first.
    auto operator<=>(const CalendarDate&) const = default;
};

// The day that text in the output form YYYY/MM/DD names, or none for any
// other text and for a day the calendar does not have.
std::optional<CalendarDate> read_ymd_text(std::string_view text);

// Why the given day, month and year name no day of the Gregorian calendar, or
// empty text when they do.
std::string why_not_a_date(int year, int month, int day);

// Whether they do, without saying why not: for a million rows' dates.
bool is_calendar_day(int year, int month, int day);

}  // namespace quillmere
