/*
 * Tells a workbook's format from its first bytes, passes the whole file to the reader of that
 * format, and holds the rules by which cells become text. The .xls reader turns numbers into
 * digits or dates here and hands its cells to SheetText, which remembers the last place written
 * and fills gaps with line breaks and commas. Cells must therefore come in ascending order, and
 * finish() comes last, as it gives the text away.
 */
#include "sources/workbook.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

#include "core/file_bytes.h"
#include "core/file_signature.h"

namespace quillmere {
namespace {

constexpr std::string_view kWorkbookTooLarge = "the workbook is too large (1 GiB or more)";

}  // namespace

std::optional<WorkbookFormat> workbook_format(std::string_view first_bytes) {
    const auto signature = file_signature(first_bytes);
    if (!signature || !signature->workbook) return std::nullopt;
    // Entry names stand uncompressed in a zip, so a plain search finds "xl/" if it lies within the
    // bytes given.
    if (first_bytes.starts_with("PK")) {
        if (first_bytes.find("xl/") == std::string_view::npos) return std::nullopt;  // an OpenDocument one
        return WorkbookFormat::xlsx;
    }
    return WorkbookFormat::xls;
}

std::vector<WorkbookSheet> read_workbook_file(const std::string& path, WorkbookFormat format,
                                              const WorkbookLimits& limits) {
    std::unique_ptr<FileByteSource> file;
    try {
        file = std::make_unique<FileByteSource>(path, limits.max_unpacked_bytes);
    } catch (const platform::FileTooLarge&) {
        throw WorkbookUnreadable(std::string(kWorkbookTooLarge));
    }
    return read_workbook(*file, format, limits);
}

std::vector<WorkbookSheet> read_workbook(ByteSource& file, WorkbookFormat format, const WorkbookLimits& limits) {
    // Checked before read_all, so that a file known to be too large is refused without being taken
    // into memory.
    if (file.size_hint() > limits.max_unpacked_bytes) throw WorkbookUnreadable(std::string(kWorkbookTooLarge));
    const std::string bytes = read_all(file);
    return format == WorkbookFormat::xls ? read_xls(bytes, limits) : read_xlsx(bytes, limits);
}

std::string spreadsheet_number_text(double value) {
    if (!std::isfinite(value)) return {};
    if (value == 0) return "0";
    char digits[64];
    // Most cells hold few digits: their shortest exact form has at most 15
    // significant ones, which is then what 15 digits show too.
    if (std::fabs(value) < 1e15 && std::fabs(value) >= 1e-5) {
        const auto shortest = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
        if (shortest.ec == std::errc{}) {
            const std::string_view text(digits, static_cast<std::size_t>(shortest.ptr - digits));
            // Zero was returned above, so a nonzero digit is found. Counting starts there: "-0.3"
            // counts 1, while 0.30000000000000004 counts 17 and goes on to the rounding below.
            const std::size_t first = text.find_first_not_of("-0.");
            std::size_t significant = 0;
            for (std::size_t i = first; i < text.size(); ++i) significant += text[i] != '.' ? 1 : 0;
            if (significant <= 15) return std::string(text);
        }
    }
    // Fifteen significant digits, as Excel shows a number at most, placed
    // without an exponent.
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    // A magnitude of 3 leaves 11 decimals. 0.30000000000000004 has magnitude -1 and gets 15, which
    // gives 0.300000000000000 and, once stripped, 0.3.
    const int decimals = std::clamp(14 - magnitude, 0, 30);
    const auto written = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    if (written.ec != std::errc{}) return {};
    std::string text(digits, written.ptr);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") return "0";
    return text;
}

std::optional<int> spreadsheet_date(double serial, bool system_1904) {
    if (!std::isfinite(serial) || serial < 0 || serial > 3'000'000) return std::nullopt;
    long long day = static_cast<long long>(std::floor(serial));
    // Days since 1970-01-01 of the serial's day.
    if (system_1904) {
        day += -24107;  // 1904-01-01
    } else {
        if (day < 1) return std::nullopt;
        // Serial 59 becomes 60, which is 28 February 1900, and 60 becomes 61, 1 March, the same
        // day as serial 61, which stays as it is.
        if (day <= 60) ++day;  // Excel's 29 February 1900 lies between
        day += -25569;        // 1899-12-30
    }
    // Howard Hinnant's civil_from_days.
    day += 719468;
    // Years run from 1 March here, which puts the leap day last. Serial 45123 is day 19554 since
    // 1970 and 739022 after the shift: era 5, year 23, day 137, shifted month 4, hence 20230716.
    const long long era = (day >= 0 ? day : day - 146096) / 146097;
    const long long of_era = day - era * 146097;
    const long long year_of_era = (of_era - of_era / 1460 + of_era / 36524 - of_era / 146096) / 365;
    const long long day_of_year = of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const long long shifted_month = (5 * day_of_year + 2) / 153;
    const long long day_of_month = day_of_year - (153 * shifted_month + 2) / 5 + 1;
    const long long month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    const long long year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    if (year > 9999) return std::nullopt;
    return static_cast<int>(year * 10000 + month * 100 + day_of_month);
}

bool is_date_number_format(std::uint32_t id, std::string_view code) {
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return true;
    bool quoted = false;
    int bracket = 0;
    bool day_or_year = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (quoted) {
            quoted = c != '"';
        } else if (c == '"') {
            quoted = true;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == '[') {
            ++bracket;
        } else if (c == ']') {
            bracket = std::max(0, bracket - 1);
        } else if (bracket == 0 && (c == 'd' || c == 'D' || c == 'y' || c == 'Y')) {
            // A lone "m" may be months or minutes and does not count, so "hh:mm" is no date. The
            // "d" of "[Red]" is passed over as bracketed.
            day_or_year = true;
        } else if (bracket == 0 && c == ';') {
            break;  // the format for positive numbers decides
        }
    }
    return day_or_year;
}

void SheetText::grow(std::size_t bytes) {
    if (text_.size() + bytes > max_bytes_)
        throw WorkbookUnreadable("the workbook's sheets hold more text than can be read (" +
                                 std::to_string(max_bytes_ >> 20) + " MiB)");
}

void SheetText::add(std::uint32_t row, std::uint32_t column, std::string_view text) {
    if (row < row_ || (row == row_ && column <= column_) || row == 0 || column == 0)
        throw WorkbookUnreadable("a sheet lists its cells out of order");
    // The position stays put for an empty text, so that the next cell with text writes the commas
    // or breaks for it too.
    if (text.empty() || full()) return;
    std::size_t commas = column - column_;
    if (row > row_) {
        // A first cell in row 3 needs 2 breaks. From row 3 to row 5 there are 2 as well, one
        // ending row 3 and one for the empty row 4.
        const std::uint32_t breaks = row_ == 0 ? row - 1 : row - row_;
        grow(breaks);
        text_.append(breaks, '\n');
        row_ = row;
        commas = column - 1;
    }
    grow(commas);
    text_.append(commas, ',');
    column_ = column;
    const bool quoted = text.find_first_of(",\"") != std::string_view::npos;
    // The most a cell can take: each character a doubled quote, and one quote at either end.
    grow(text.size() * 2 + 2);
    if (!quoted && text.find_first_of("\r\n") == std::string_view::npos) {
        text_.append(text);
        return;
    }
    if (quoted) text_ += '"';
    for (const char c : text) {
        if (c == '"') text_ += '"';
        text_ += c == '\r' || c == '\n' ? ' ' : c;
    }
    if (quoted) text_ += '"';
}

std::string SheetText::finish() {
    if (row_ != 0) text_ += '\n';
    row_ = 0;
    column_ = 0;
    return std::move(text_);
}

}  // namespace quillmere
