// Any double: the number form reads back to the same double, and rounding to
// cents agrees with printing two decimals and reading them back.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < sizeof(double)) return 0;
    double value;
    std::memcpy(&value, data, sizeof value);
    const std::string text = quillmere::format_number(value);
    if (std::isnan(value)) {
        if (!text.empty()) std::abort();
        return 0;
    }
    if (std::isinf(value)) {
        if (text != (value > 0 ? "inf" : "-inf")) std::abort();
        return 0;
    }
    const auto back = quillmere::read_decimal(text);
    if (!back || std::memcmp(&*back, &value, sizeof value) != 0) std::abort();

    char fixed[400];
    const auto end = std::to_chars(fixed, fixed + sizeof fixed, value, std::chars_format::fixed, 2);
    double by_text = 0.0;
    std::from_chars(fixed, end.ptr, by_text);
    const double rounded = quillmere::round_to_cents(value);
    if (std::memcmp(&rounded, &by_text, sizeof rounded) != 0) std::abort();
    return 0;
}
