#include "core/calendar_date.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

TEST(CalendarDate, WritesYearMonthDayWithSlashes) {
    EXPECT_EQ((CalendarDate{2024, 3, 1}.to_ymd_text()), "2024/03/01");
    EXPECT_EQ((CalendarDate{9, 12, 31}.to_ymd_text()), "0009/12/31");
}

TEST(CalendarDate, AcceptsOnlyDaysOfTheGregorianCalendar) {
    struct Case {
        int year, month, day;
        bool exists;
    };
    const Case cases[] = {
        {2024, 2, 29, true},  {2023, 2, 29, false}, {1900, 2, 29, false}, {2000, 2, 29, true},
        {2024, 2, 30, false}, {2024, 2, 31, false}, {2024, 4, 31, false}, {2024, 12, 31, true},
        {2024, 1, 0, false},  {2024, 0, 10, false}, {2024, 13, 1, false}, {0, 1, 1, false},
        {1, 1, 1, true},      {9999, 12, 31, true},
    };
    for (const Case& c : cases) {
        const std::string why = why_not_a_date(c.year, c.month, c.day);
        EXPECT_EQ(why.empty(), c.exists) << c.day << '/' << c.month << '/' << c.year << ": " << why;
    }
    EXPECT_EQ(why_not_a_date(2024, 2, 31), "day 31 does not exist in month 2 of 2024 (it has 29 days)");
}

TEST(CalendarDate, ReadsBackOnlyTheTextItWritesForADay) {
    EXPECT_EQ(read_ymd_text("2024/02/29"), (CalendarDate{2024, 2, 29}));
    EXPECT_EQ(read_ymd_text(CalendarDate{7, 1, 5}.to_ymd_text()), (CalendarDate{7, 1, 5}));
    for (const char* text : {"2023/02/29", "2024/13/01", "29/02/2024", "2024-02-29", "2024/2/29", "31 Feb", ""})
        EXPECT_EQ(read_ymd_text(text), std::nullopt) << text;
    EXPECT_LT((CalendarDate{2023, 12, 31}), (CalendarDate{2024, 1, 1}));
}

}  // namespace
}  // namespace quillmere
