#include "parsers/mapped/mapped_layout.h"

#include <array>
#include <stdexcept>

#include "core/text.h"
#include "parsers/csv_export.h"

namespace quillmere {
namespace {

constexpr std::array<std::string_view, 12> kMonths = {"january", "february", "march",     "april",   "may",      "june",
                                                      "july",    "august",   "september", "october", "november", "december"};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool real_day(int year, int month, int day) {
    if (year < 1900 || year > 2999 || month < 1 || month > 12 || day < 1) return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Digits at the start of `text`, at most `most` of them.
std::optional<int> take_digits(std::string_view text, std::size_t& at, std::size_t least, std::size_t most) {
    std::size_t end = at;
    int value = 0;
    while (end < text.size() && end - at < most && is_digit(text[end])) value = value * 10 + (text[end++] - '0');
    if (end - at < least) return std::nullopt;
    at = end;
    return value;
}

// Nothing after the date but a time such as "10:32", "10:32:05" or "10:32 AM".
bool only_time_after(std::string_view rest) {
    rest = trim(rest);
    if (rest.empty()) return true;
    for (const char c : rest)
        if (!is_digit(c) && c != ':' && c != '.' && c != ' ' && c != 'A' && c != 'P' && c != 'M' && c != 'a' &&
            c != 'p' && c != 'm')
            return false;
    return rest.find(':') != std::string_view::npos;
}

}  // namespace

DateFormat::DateFormat(std::string_view pattern) : pattern_(pattern) {
    bool day = false, month = false, year = false;
    for (std::size_t at = 0; at < pattern.size();) {
        const std::string_view rest = pattern.substr(at);
        const auto take = [&](std::string_view token, Part part, bool& seen) {
            if (!rest.starts_with(token)) return false;
            if (seen) throw std::invalid_argument("\"" + std::string(pattern) + "\" names a part of the date twice");
            seen = true;
            tokens_.push_back({part});
            at += token.size();
            return true;
        };
        if (take("YYYY", Part::year4, year) || take("YY", Part::year2, year) || take("DD", Part::day, day) ||
            take("Mon", Part::month_name, month) || take("MM", Part::month, month) || take("D", Part::day, day) ||
            take("M", Part::month, month))
            continue;
        const char c = pattern[at++];
        if (c == ' ') {
            if (tokens_.empty() || tokens_.back().part != Part::space) tokens_.push_back({Part::space});
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || is_digit(c)) {
            throw std::invalid_argument("\"" + std::string(pattern) + "\" has \"" + std::string(1, c) +
                                        "\", which is no part of a date: use DD, MM, Mon, YYYY or YY");
        } else {
            tokens_.push_back({Part::literal, c});
        }
    }
    if (!day || !month || !year)
        throw std::invalid_argument("\"" + std::string(pattern) + "\" needs a day (DD), a month (MM or Mon) and a year (YYYY or YY)");
}

std::optional<int> DateFormat::read_own(std::string_view cell, std::size_t& at) const {
    int day = 0, month = 0, year = 0;
    for (const Token& token : tokens_) {
        std::optional<int> value;
        switch (token.part) {
            case Part::day:
                if (!(value = take_digits(cell, at, 1, 2))) return std::nullopt;
                day = *value;
                break;
            case Part::month:
                if (!(value = take_digits(cell, at, 1, 2))) return std::nullopt;
                month = *value;
                break;
            case Part::year4:
                if (!(value = take_digits(cell, at, 4, 4))) return std::nullopt;
                year = *value;
                break;
            case Part::year2:
                if (!(value = take_digits(cell, at, 2, 2))) return std::nullopt;
                year = 2000 + *value;
                break;
            case Part::month_name: {
                std::size_t end = at;
                while (end < cell.size() && ((cell[end] >= 'A' && cell[end] <= 'Z') || (cell[end] >= 'a' && cell[end] <= 'z')))
                    ++end;
                std::string word;
                for (std::size_t i = at; i < end; ++i) word += lower(cell[i]);
                for (std::size_t m = 0; m < kMonths.size(); ++m)
                    if (word.size() >= 3 && kMonths[m].starts_with(word) && (word.size() == 3 || word == kMonths[m] ||
                                                                             (m == 8 && word == "sept")))
                        month = static_cast<int>(m) + 1;
                if (month == 0) return std::nullopt;
                at = end;
                break;
            }
            case Part::space:
                if (at >= cell.size() || cell[at] != ' ') return std::nullopt;
                while (at < cell.size() && cell[at] == ' ') ++at;
                break;
            case Part::literal:
                if (at >= cell.size() || cell[at] != token.literal) return std::nullopt;
                ++at;
                break;
        }
    }
    if (!real_day(year, month, day)) return std::nullopt;
    return year * 10000 + month * 100 + day;
}

std::optional<int> DateFormat::read(std::string_view cell) const {
    cell = trim(cell);
    if (tokens_.empty() || cell.empty()) return std::nullopt;
    std::size_t at = 0;
    if (const auto date = read_own(cell, at); date && only_time_after(cell.substr(at))) return date;
    // A workbook's date cells come as YYYY-MM-DD, whatever they showed.
    static const DateFormat kWorkbookDate("YYYY-MM-DD");
    if (this == &kWorkbookDate) return std::nullopt;
    return kWorkbookDate.read(cell);
}

const std::vector<std::string_view>& common_date_formats() {
    static const std::vector<std::string_view> kFormats = {
        "DD/MM/YYYY", "DD-MM-YYYY", "DD.MM.YYYY", "DD Mon YYYY", "DD-Mon-YYYY", "DD Mon YY", "DD-Mon-YY",
        "DD/MM/YY",   "YYYY-MM-DD", "YYYY/MM/DD", "Mon DD, YYYY", "MM/DD/YYYY", "MM-DD-YYYY", "YYYYMMDD"};
    return kFormats;
}

std::optional<std::string> guess_date_format(const std::vector<std::string_view>& cells) {
    for (const std::string_view pattern : common_date_formats()) {
        const DateFormat format(pattern);
        std::size_t read = 0;
        bool all = true;
        for (const std::string_view cell : cells) {
            if (trim(cell).empty()) continue;
            if (!format.read(cell)) {
                all = false;
                break;
            }
            ++read;
        }
        if (all && read > 0) return std::string(pattern);
    }
    return std::nullopt;
}

std::vector<std::string> MappedLayout::header_titles() const {
    if (!header.empty()) return header;
    std::vector<std::string> titles;
    const auto add = [&titles](const ColumnRef& column) {
        if (!column.title.empty()) titles.push_back(column.title);
    };
    for (const ColumnRef* column : {&date, &withdrawal, &deposit, &amount, &balance, &account_column, &currency_column})
        add(*column);
    for (const ColumnRef& column : description) add(column);
    return titles;
}

std::string MappedLayout::where(std::string_view key) const {
    std::string text(base_name(file.empty() ? std::string("the layout") : file));
    if (const auto line = key_lines.find(std::string(key)); line != key_lines.end())
        text += ", line " + std::to_string(line->second);
    return text + ", key \"" + std::string(key) + "\"";
}

void check_layout(const MappedLayout& layout) {
    const auto fail = [&layout](std::string_view key, const std::string& what) {
        throw LayoutError(layout.where(key) + ": " + what);
    };
    if (layout.name.empty()) fail("name", "the layout needs a name");
    if (layout.bank.empty()) fail("bank", "the layout needs the bank's name");
    if (!layout.date.given()) fail("columns.date", "the layout needs the date column");
    if (layout.amount.given()) {
        if (layout.withdrawal.given() || layout.deposit.given())
            fail("columns.amount", "give either one amount column or withdrawal and deposit columns, not both");
    } else if (!layout.withdrawal.given() && !layout.deposit.given()) {
        fail("columns", "the layout needs an amount column, or withdrawal and deposit columns");
    }
    // One column holds one thing: the same column for two roles would read
    // one amount as a withdrawal and a deposit both.
    const std::pair<const char*, const ColumnRef*> roles[] = {
        {"columns.date", &layout.date},         {"columns.withdrawal", &layout.withdrawal},
        {"columns.deposit", &layout.deposit},   {"columns.amount", &layout.amount},
        {"columns.balance", &layout.balance},   {"columns.account", &layout.account_column},
        {"columns.currency", &layout.currency_column},
        {"columns.category", &layout.category_column}};
    const auto same_column = [](const ColumnRef& a, const ColumnRef& b) {
        if (!a.given() || !b.given()) return false;
        if (!a.title.empty() || !b.title.empty()) return is_column_title(a.title, b.title);
        return a.position == b.position;
    };
    const auto named = [](const ColumnRef& column) {
        return column.title.empty() ? "column " + std::to_string(column.position) : "the column \"" + column.title + "\"";
    };
    for (std::size_t i = 0; i < std::size(roles); ++i) {
        for (std::size_t j = i + 1; j < std::size(roles); ++j)
            if (same_column(*roles[i].second, *roles[j].second))
                fail(roles[j].first, named(*roles[j].second) + " is named for \"" + roles[i].first +
                                         "\" too: give each column one role");
        if (i < 5)  // the date and the money are never part of the description
            for (const ColumnRef& column : layout.description)
                if (same_column(*roles[i].second, column))
                    fail("columns.description", named(column) + " is named for \"" + roles[i].first +
                                                    "\" too: give each column one role");
    }
    if (layout.header_titles().empty() && layout.cells.empty())
        fail("recognise", "a layout without column titles needs \"cells\" to tell its files by");
    if (layout.header.size() > MappedLayout::kMaxColumns || layout.cells.size() > MappedLayout::kMaxColumns)
        fail("recognise", "more than " + std::to_string(MappedLayout::kMaxColumns) + " columns");
    if (layout.headerless()) {
        std::vector<const ColumnRef*> columns = {&layout.date,    &layout.withdrawal,     &layout.deposit,
                                                 &layout.amount,  &layout.balance,        &layout.account_column,
                                                 &layout.currency_column, &layout.category_column};
        for (const ColumnRef& column : layout.description) columns.push_back(&column);
        for (const ColumnRef* column : columns)
            if (column->position > layout.cells.size())
                fail("recognise.cells", "column " + std::to_string(column->position) + " is beyond the " +
                                            std::to_string(layout.cells.size()) + " cells the records have");
    }
}

}  // namespace quillmere
