#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

// Reads a decimal number written as: optional white space, an optional sign,
// ASCII digits with at most one decimal point and at least one digit, an
// optional exponent (e or E, optional sign, digits), optional white space.
// Words such as "inf" or "nan", digit separators and hex are not numbers.
// Gives the nearest double (an overflow gives an infinity), or no value.
std::optional<double> read_decimal(std::string_view text);

// The same after removing every comma, wherever it stands ("1,234.56").
std::optional<double> read_decimal_ignoring_commas(std::string_view text);

// An amount as printed, in whole cents, exactly: commas anywhere are
// dropped, then optional white space, an optional sign, digits with at most
// one decimal point and at most two decimals ("1,234.5", "-7", ".25"). No
// value for anything else, an exponent or a third decimal included: those
// have no exact number of cents. Magnitudes beyond 10^15 are no value.
std::optional<long long> read_cents(std::string_view text);

// An amount written plainly, as exports mostly write them: digits with commas
// anywhere among them and at most two decimals, below 10^13, with no sign and
// no white space. Its whole cents, which read_cents() also gives, and divided
// by 100.0 the double that read_decimal_ignoring_commas() gives; none for
// any other text, which those two then read.
std::optional<long long> read_plain_cents(std::string_view text);

// Whole cents of an amount as the consolidated file writes it, or no value
// when that text has no exact number of cents.
std::optional<long long> cents_of(double amount);

// Whole cents as "-1234.56": a sign only when negative, no separators.
std::string cents_text(long long cents);

// Rounds to two decimals, halves to even, on the exact binary value: the same
// as printing with two decimals and reading the text back.
double round_to_cents(double value);

// The consolidated file's number form: shortest round-trip digits, plain
// notation for magnitudes in [1e-4, 1e16), exponent notation otherwise,
// "0.0" and "-0.0" for zeros, "inf"/"-inf", and empty text for not-a-number.
std::string format_number(double value);

// The same, appended to `out`.
void append_number(std::string& out, double value);

// The number form worked out from the shortest digits of the scientific
// form, for every value; format_number() takes a quicker road to the same
// text in plain notation.
std::string format_number_from_shortest_digits(double value);

}  // namespace quillmere
