#include "core/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/text.h"

namespace quillmere {
namespace {

// The decimal exponent of the first significant digit of a well-formed number
// text without sign, used to tell an overflow from an underflow.
long long leading_digit_exponent(std::string_view number) {
    long long digits_before_point = 0;
    long long leading_zeros_after_point = 0;
    bool seen_point = false;
    bool seen_significant = false;
    std::size_t pos = 0;
    for (; pos < number.size() && number[pos] != 'e' && number[pos] != 'E'; ++pos) {
        const char c = number[pos];
        if (c == '.') {
            seen_point = true;
        } else if (!seen_significant && c == '0') {
            if (seen_point) ++leading_zeros_after_point;
        } else {
            seen_significant = true;
            if (!seen_point) ++digits_before_point;
        }
    }
    long long exponent = 0;
    if (pos < number.size()) {
        std::string_view digits = number.substr(pos + 1);
        bool negative = false;
        if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
            negative = digits[0] == '-';
            digits.remove_prefix(1);
        }
        for (char c : digits) {
            exponent = exponent * 10 + (c - '0');
            if (exponent > 1'000'000'000) break;  // far beyond any double already
        }
        if (negative) exponent = -exponent;
    }
    const long long position = digits_before_point > 0 ? digits_before_point - 1
                                                       : -(leading_zeros_after_point + 1);
    return position + exponent;
}

bool is_well_formed_number(std::string_view text) {
    std::size_t pos = 0;
    std::size_t mantissa_digits = 0;
    bool seen_point = false;
    for (; pos < text.size(); ++pos) {
        if (is_ascii_digit(text[pos])) {
            ++mantissa_digits;
        } else if (text[pos] == '.' && !seen_point) {
            seen_point = true;
        } else {
            break;
        }
    }
    if (mantissa_digits == 0) return false;
    if (pos == text.size()) return true;
    if (text[pos] != 'e' && text[pos] != 'E') return false;
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    if (pos == text.size()) return false;
    for (; pos < text.size(); ++pos)
        if (!is_ascii_digit(text[pos])) return false;
    return true;
}

}  // namespace

std::optional<double> read_decimal(std::string_view text) {
    text = trim(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (!is_well_formed_number(text)) return std::nullopt;

    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value,
                                              std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        value = leading_digit_exponent(text) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<double> read_decimal_ignoring_commas(std::string_view text) {
    if (text.find(',') == std::string_view::npos) return read_decimal(text);
    std::string without_commas(text);
    std::erase(without_commas, ',');
    return read_decimal(without_commas);
}

double round_to_cents(double value) {
    if (!std::isfinite(value)) return value;
    // Below 1e13 the hundredfold value has at least one bit below its point
    // to tell halves by, and the product's rounding error is known exactly.
    if (std::fabs(value) < 1e13) {
        const double scaled = value * 100.0;
        const double error = std::fma(value, 100.0, -scaled);  // scaled + error is exact
        double cents = std::nearbyint(scaled);                  // halves to even
        if (std::fabs(scaled - cents) == 0.5 && error != 0.0)
            cents = error > 0 ? scaled + 0.5 : scaled - 0.5;
        if (cents == 0.0) cents = std::copysign(0.0, value);
        return cents / 100.0;
    }
    // A double below 1e308 has at most 309 integer digits.
    std::array<char, 400> buffer;
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::fixed, 2);
    double rounded = 0.0;
    std::from_chars(buffer.data(), written.ptr, rounded, std::chars_format::fixed);
    return rounded;
}

std::string format_number(double value) {
    std::string text;
    append_number(text, value);
    return text;
}

void append_number(std::string& out, double value) {
    // In plain notation the shortest fixed form that reads back to the same
    // double has the same digits as the shortest scientific form: for a
    // given magnitude, fewer characters are fewer digits.
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e-4 && magnitude < 1e16) {
        char buffer[64];
        const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
        const std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
        out += text;
        if (text.find('.') == std::string_view::npos) out += ".0";
        return;
    }
    out += format_number_from_shortest_digits(value);
}

std::string format_number_from_shortest_digits(double value) {
    if (std::isnan(value)) return {};
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (value == 0.0) return std::signbit(value) ? "-0.0" : "0.0";

    // Shortest round-trip digits, taken from the scientific form "d.ddde±XX".
    std::array<char, 64> buffer;
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                       std::fabs(value), std::chars_format::scientific);
    const std::string_view scientific(buffer.data(), written.ptr - buffer.data());
    const std::size_t e_pos = scientific.find('e');
    std::string digits(scientific.substr(0, e_pos));
    if (digits.size() > 1) digits.erase(1, 1);  // drop the point
    int exponent = 0;
    std::from_chars(scientific.data() + e_pos + 2, scientific.data() + scientific.size(), exponent);
    if (scientific[e_pos + 1] == '-') exponent = -exponent;

    std::string result = value < 0 ? "-" : "";
    if (exponent >= -4 && exponent < 16) {
        const int integer_digits = exponent + 1;
        if (integer_digits <= 0) {
            result += "0.";
            result.append(static_cast<std::size_t>(-integer_digits), '0');
            result += digits;
        } else if (static_cast<std::size_t>(integer_digits) >= digits.size()) {
            result += digits;
            result.append(integer_digits - digits.size(), '0');
            result += ".0";
        } else {
            result += digits.substr(0, integer_digits);
            result += '.';
            result += digits.substr(integer_digits);
        }
        return result;
    }
    result += digits[0];
    if (digits.size() > 1) {
        result += '.';
        result += digits.substr(1);
    }
    result += exponent < 0 ? "e-" : "e+";
    const std::string magnitude = std::to_string(exponent < 0 ? -exponent : exponent);
    if (magnitude.size() < 2) result += '0';
    result += magnitude;
    return result;
}

std::optional<long long> read_plain_cents(std::string_view text) {
    long long units = 0;
    int unit_digits = 0;
    long long fraction = 0;
    int fraction_digits = -1;  // none: no point yet
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            if (fraction_digits < 0) {
                if (++unit_digits > 13) return std::nullopt;
                units = units * 10 + (c - '0');
            } else {
                if (++fraction_digits > 2) return std::nullopt;
                fraction = fraction * 10 + (c - '0');
            }
        } else if (c == '.' && fraction_digits < 0) {
            fraction_digits = 0;
        } else if (c != ',') {
            return std::nullopt;
        }
    }
    if (unit_digits == 0 && fraction_digits <= 0) return std::nullopt;
    if (fraction_digits == 1) fraction *= 10;
    return units * 100 + fraction;
}

std::optional<long long> read_cents(std::string_view text) {
    constexpr long long kLargest = 1'000'000'000'000'000;  // cents: 10^13 in whole units
    std::string_view rest = trim(text);
    bool negative = false;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    long long units = 0;
    long long fraction = 0;
    int fraction_digits = 0;
    bool seen_point = false;
    bool seen_digit = false;
    for (const char c : rest) {
        if (c == ',') continue;
        if (c == '.') {
            if (seen_point) return std::nullopt;
            seen_point = true;
            continue;
        }
        if (!is_ascii_digit(c)) return std::nullopt;
        seen_digit = true;
        if (seen_point) {
            if (++fraction_digits > 2) return std::nullopt;
            fraction = fraction * 10 + (c - '0');
        } else {
            units = units * 10 + (c - '0');
            if (units > kLargest / 100) return std::nullopt;
        }
    }
    if (!seen_digit) return std::nullopt;
    if (fraction_digits == 1) fraction *= 10;
    const long long cents = units * 100 + fraction;
    return negative ? -cents : cents;
}

std::string cents_text(long long cents) {
    const unsigned long long magnitude =
        cents < 0 ? 0ULL - static_cast<unsigned long long>(cents) : static_cast<unsigned long long>(cents);
    std::string text = cents < 0 ? "-" : "";
    text += std::to_string(magnitude / 100);
    text += '.';
    text += static_cast<char>('0' + magnitude % 100 / 10);
    text += static_cast<char>('0' + magnitude % 10);
    return text;
}

std::optional<long long> cents_of(double amount) {
    // The same as reading the consolidated file's text of the amount back
    // in cents, without writing it. Below 10^13 an amount with cents has at
    // most 15 significant digits, which a double keeps: its shortest text
    // has at most two decimals exactly when it is the double nearest to a
    // whole number of cents, and the correctly rounded quotient below is
    // that double.
    if (!(std::fabs(amount) < 1e13)) return read_cents(format_number(amount));
    const long long cents = std::llround(amount * 100.0);
    if (static_cast<double>(cents) / 100.0 != amount) return std::nullopt;
    return cents;
}

}  // namespace quillmere
