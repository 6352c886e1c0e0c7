#pragma once

#include <optional>
#include <string_view>

#include "core/calendar_date.h"

namespace quillmere {

// The days a statement covers, both ends included. A statement that prints
// only its date covers the month up to it.
struct StatementPeriod {
    CalendarDate first;
    CalendarDate last;
};

// Days since 1970-01-01 (negative before it).
long long day_number(const CalendarDate& date);
// The day that many days from 1970-01-01: day_number()'s inverse.
CalendarDate date_of_day(long long day);

// How many days `date` lies before the period's first day or after its last
// one; 0 inside it.
long long days_outside(const CalendarDate& date, const StatementPeriod& period);

// The period of a statement that prints only its closing date: from the
// day after the same day a month earlier.
StatementPeriod month_up_to(const CalendarDate& closing);

// "01 Oct 2024", "1 JUL 2024": a day of one or two digits, the month's
// English three-letter name in any case, a four-digit year, as three words.
std::optional<CalendarDate> read_printed_date(std::string_view day, std::string_view month,
                                              std::string_view year);

// A month's English three-letter name in any case ("Oct", "OCT"): 1 to 12.
std::optional<int> month_of_name(std::string_view name);

// A day of one or two digits: 1 to 31.
std::optional<int> day_of_month(std::string_view text);

// "02/07": day and month of one or two digits each.
std::optional<std::pair<int, int>> read_day_slash_month(std::string_view text);

// A row prints its day and month without a year. Of the closing date's year
// and the years either side of it, the one that puts the day nearest to the
// period (a January statement's December rows go to the year before); none
// when the day exists in none of them (31 Feb).
std::optional<CalendarDate> place_in_period(int day, int month, const StatementPeriod& period);

}  // namespace quillmere
