/*
 * Checks how numbers are read from text, rounded to cents and written back as text. Tables of
 * fixed cases pin the accepted grammar, the refusals and the edge values; long random runs then
 * hold a quick method against a slower reference, bit for bit. The readers return an optional that
 * is empty for a refused text, so a refusal cannot pass for zero. The random engines start from
 * constant seeds, so a failing run can be repeated.
 */
#include "core/number_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <utility>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

struct DecimalCase {
    const char* text;
    std::optional<double> expected;
};

TEST(ReadDecimal, ReadsTheDecimalGrammarAndNothingElse) {
    // The no-break space case is split into two literals because a hex escape swallows every hex
    // digit that follows it: joined, the 3 would become part of the escape. Blanks around a number
    // are accepted, but not after the sign or between digits.
    const DecimalCase cases[] = {
        {"1234.56", 1234.56}, {"-5", -5.0},        {"+5", 5.0},         {".5", 0.5},
        {"5.", 5.0},          {"1e3", 1000.0},     {"1.5E-2", 0.015},   {"2e+2", 200.0},
        {" 7.25\t", 7.25},    {"\xC2\xA0" "3", 3.0}, {"007", 7.0},      {"-0", -0.0},
        {"", std::nullopt},   {".", std::nullopt}, {"-", std::nullopt}, {"1.2.3", std::nullopt},
        {"1e", std::nullopt}, {"e5", std::nullopt}, {"1e+", std::nullopt},
        {"inf", std::nullopt}, {"nan", std::nullopt}, {"Infinity", std::nullopt},
        {"1_000", std::nullopt}, {"0x1A", std::nullopt}, {"12.50CR", std::nullopt},
        {"(12.50)", std::nullopt}, {"- 5", std::nullopt}, {"+-5", std::nullopt},
        {"1 000", std::nullopt}, {"\xD9\xA3", std::nullopt},  // ARABIC-INDIC DIGIT THREE
    };
    for (const DecimalCase& c : cases) {
        const std::optional<double> got = read_decimal(c.text);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << '"' << c.text << '"';
        if (got) {
            EXPECT_EQ(*got, *c.expected) << '"' << c.text << '"';
            // -0.0 == 0.0 holds, so the comparison above would accept a "-0" that lost its sign.
            EXPECT_EQ(std::signbit(*got), std::signbit(*c.expected)) << '"' << c.text << '"';
        }
    }
}

TEST(ReadDecimal, OutOfRangeGivesTheNearestDouble) {
    // Text outside the range of double is still a well-formed number, so it gives an infinity or
    // zero instead of an empty optional. 4.9e-324 has to round to the smallest subnormal and not
    // drop to zero.
    EXPECT_EQ(read_decimal("1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(read_decimal("-1e400"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(read_decimal("123456e99999999999999"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(read_decimal("1e-400"), 0.0);
    EXPECT_EQ(read_decimal("0.000001e-400"), 0.0);
    EXPECT_EQ(read_decimal("4.9e-324"), std::numeric_limits<double>::denorm_min());
}

TEST(ReadCents, ReadsPrintedMoneyExactlyOrNotAtAll) {
    // Commas are skipped wherever they stand, so "1,2,3" is 123.00, or 12300 cents. A third
    // decimal is refused, not rounded, and twenty nines are refused because a long long ends near
    // 9.2e18.
    const std::pair<const char*, std::optional<long long>> cases[] = {
        {"1,234.56", 123456},   {"686,237.48", 68623748}, {"-5", -500},     {"+7.5", 750},
        {".25", 25},            {" 12.00 ", 1200},        {"1,2,3", 12300}, {"0.10", 10},
        {"12.345", std::nullopt}, {"1e3", std::nullopt},  {"12.50CR", std::nullopt},
        {"(12.50)", std::nullopt}, {"-", std::nullopt},   {"", std::nullopt}, {"1.2.3", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, cents] : cases) EXPECT_EQ(read_cents(text), cents) << text;
}

// The quick road for plainly written amounts must give what the general
// readers give, to the bit, and leave every other text to them.
TEST(ReadPlainCents, GivesWhatTheGeneralReadersGive) {
    // An empty result here means "not for the quick reader", not "not a number": "-5" is refused
    // although read_cents gives -500 for it. That is why the loop compares the general readers on
    // the accepted texts alone.
    const std::pair<const char*, std::optional<long long>> cases[] = {
        {"1,234.56", 123456}, {".25", 25},       {"5.", 500},          {"1,2,3", 12300}, {"0.10", 10},
        {"0", 0},             {",5", 500},       {"9999999999999.99", 999999999999999},
        {"-5", std::nullopt}, {"+7.5", std::nullopt}, {" 12.00", std::nullopt}, {"12.00 ", std::nullopt},
        {"12.345", std::nullopt}, {"1e3", std::nullopt}, {"", std::nullopt},  {".", std::nullopt},
        {",", std::nullopt},  {"1.2.3", std::nullopt}, {"10000000000000", std::nullopt}, {"\xc2\xa0" "5", std::nullopt},
    };
    for (const auto& [text, cents] : cases) {
        EXPECT_EQ(read_plain_cents(text), cents) << text;
        if (!cents) continue;
        EXPECT_EQ(read_cents(text), cents) << text;
        // Cents of this size are exact in a double, so the one division by 100 rounds once and
        // gives the double nearest to the written decimal: 123456 / 100.0 equals 1234.56.
        EXPECT_EQ(read_decimal_ignoring_commas(text), static_cast<double>(*cents) / 100.0) << text;
    }
    std::mt19937_64 random(20261217);
    for (int i = 0; i < 200'000; ++i) {
        // The remainder is below 10^14, which is less than 2^47, so shifting by 0 to 47 bits also
        // yields short amounts, down to zero.
        const long long cents = static_cast<long long>(random() % 100'000'000'000'000ULL) >> (random() % 48);
        std::string text = std::to_string(cents / 100);
        if (i % 5 == 0 && text.size() > 3) text.insert(text.size() - 3, 1, ',');
        const int decimals = static_cast<int>(i % 3);  // "12", "12.3", "12.34"
        if (decimals == 1 && cents % 10 != 0) continue;
        if (decimals > 0) {
            text += '.';
            // Adding 100 keeps the leading zero of small cents: 1205 gives "105", and the
            // characters from index 1 are "05".
            text.append(std::to_string(100 + cents % 100), 1, static_cast<std::size_t>(decimals));
        }
        // Without decimals the text has lost the odd cents, so the expected value must lose them
        // too: 1234 is written "12" and read as 1200.
        const long long written = decimals == 0 ? cents / 100 * 100 : cents;
        ASSERT_EQ(read_plain_cents(text), written) << text;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(*read_decimal_ignoring_commas(text)),
                  std::bit_cast<std::uint64_t>(static_cast<double>(written) / 100.0))
            << text;
    }
}

TEST(CentsText, WritesTwoDecimalsWithoutSeparators) {
    EXPECT_EQ(cents_text(30365160), "303651.60");
    EXPECT_EQ(cents_text(5), "0.05");
    EXPECT_EQ(cents_text(-1), "-0.01");
    EXPECT_EQ(cents_text(0), "0.00");
}

TEST(RoundToCents, RoundsHalvesToEvenOnTheExactBinaryValue) {
    // The stored binary value decides, not the decimal in the source. 0.125 and 0.375 are stored
    // exactly, so they are true ties and go to the even cent, 0.12 and 0.38.
    const std::pair<double, double> cases[] = {
        {0.30 - 0.10, 0.2},  // 0.19999999999999998
        {0.125, 0.12},       // exact half: to even
        {0.375, 0.38},
        {2.675, 2.67},  // stored just below 2.675
        {1.005, 1.0},   // stored just below 1.005
        {-50.004999, -50.0},
        {-0.001, -0.0},
        {1184.56 - 1234.56, -50.0},
        {1e300, 1e300},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(round_to_cents(value), expected) << value;
    EXPECT_TRUE(std::isinf(round_to_cents(std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(std::isnan(round_to_cents(std::nan(""))));
}

// Rounding by its definition: print with two decimals, read the text back.
double round_by_text(double value) {
    // The largest double has 309 digits before the point; a sign, the point and two decimals make
    // that 313 characters. to_chars writes no terminating zero, so end.ptr has to bound the
    // reading.
    char text[400];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    double back = 0.0;
    std::from_chars(text, end.ptr, back);
    return back;
}

TEST(RoundToCents, AgreesWithPrintingAndReadingBackAtEveryScale) {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<long long> cents(-100'000'000'000'000, 100'000'000'000'000);
    for (int i = 0; i < 300000; ++i) {
        const double scale = std::pow(10.0, i % 17 - 3);  // 1e-3 .. 1e13
        // Plain random values rarely come near a tie, where rounding is hard, so three of the four
        // candidates aim there. With 37 cents the last one starts from 0.375, a tie that goes to
        // 0.38, and steps to the double just below it, which must give 0.37.
        const double candidates[] = {
            unit(random) * scale,
            (static_cast<double>(cents(random)) + 0.5) / 100.0,  // near a half cent
            static_cast<double>(cents(random) % 100000) / 1000.0,
            std::nextafter((static_cast<double>(cents(random) % 100000) + 0.5) / 100.0, 0.0),
        };
        for (const double value : candidates) {
            const double fast = round_to_cents(value);
            const double reference = round_by_text(value);
            ASSERT_EQ(std::memcmp(&fast, &reference, sizeof fast), 0)
                << std::hexfloat << value << " gives " << fast << ", not " << reference;
        }
    }
}

TEST(FormatNumber, WritesTheConsolidatedFilesNumberForm) {
    // Apart from zero, plain notation runs from 0.0001 up to but not including 1e16.
    // 9999999999999998.0 is the last double before that limit, as doubles there lie 2 apart.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {100.0, "100.0"},
        {1234.5, "1234.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-12.3, "-12.3"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {0.000015, "1.5e-05"},
        {1e16, "1e+16"},
        {9999999999999998.0, "9999999999999998.0"},
        {1.2345e20, "1.2345e+20"},
        {-1e-7, "-1e-07"},
        {1e100, "1e+100"},
        {5e-324, "5e-324"},
        {123456789.0, "123456789.0"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::nan(""), ""},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(format_number(value), expected);
}

TEST(FormatNumber, EveryFiniteDoubleReadsBackExactly) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        // Infinity and NaN have no way back: they are written as "inf" and as an empty text, and
        // read_decimal refuses both.
        if (!std::isfinite(value)) continue;
        const std::string text = format_number(value);
        const std::optional<double> back = read_decimal(text);
        ASSERT_TRUE(back.has_value()) << text;
        ASSERT_EQ(std::memcmp(&*back, &value, sizeof value), 0) << text;
    }
}

// format_number() writes plain notation by a quicker road; it must give the
// text of the shortest digits, laid out, for every value it takes that road.
TEST(FormatNumber, TheQuickRoadGivesTheTextOfTheShortestDigits) {
    std::mt19937_64 random(11);
    std::vector<double> values = {1e-4, std::nextafter(1e-4, 1.0), std::nextafter(1e16, 0.0),
                                  9007199254740993.0, 0.1 + 0.2, 100.0, 1234.5, -0.0001};
    for (int exponent = -4; exponent < 16; ++exponent) values.push_back(std::pow(10.0, exponent));
    for (int i = 0; i < 300000; ++i) {
        const std::uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        // About 3 in 100 random bit patterns fall in the plain range, so the values pushed below
        // supply the bulk of the run.
        if (std::isfinite(value) && std::fabs(value) >= 1e-4 && std::fabs(value) < 1e16)
            values.push_back(value);
        // Money: whole cents, and sums of them with their binary noise.
        const auto cents = static_cast<long long>(random() % 100000000000000ull) - 50000000000000ll;
        values.push_back(static_cast<double>(cents) / 100.0);
        values.push_back(static_cast<double>(cents) / 100.0 + 0.1 * static_cast<double>(i % 7));
        // Every magnitude of the plain range.
        values.push_back(std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 100) - 66));
    }
    for (const double value : values) {
        // The list also holds values outside the plain range, such as zero cents or a 53-bit
        // integer scaled up by 2^33, and the quick road does not apply to them.
        if (!(std::fabs(value) >= 1e-4 && std::fabs(value) < 1e16)) continue;
        ASSERT_EQ(format_number(value), format_number_from_shortest_digits(value)) << value;
    }
}

}  // namespace
}  // namespace quillmere
