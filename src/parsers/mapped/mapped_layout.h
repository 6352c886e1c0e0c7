#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// How a date column prints its dates, written as people write it:
// "DD/MM/YYYY", "DD Mon YYYY", "YYYY-MM-DD", "MM/DD/YYYY", "DD.MM.YY".
// DD and MM take one or two digits, Mon an English month's first three
// letters (or its whole name) in any case, YY a year 20YY; any other
// character must stand as it is, a space for any run of spaces. A time after
// the date ("27/01/2026 10:32") is allowed, and so is the "YYYY-MM-DD" that a
// workbook's date cells are read as.
class DateFormat {
public:
    // Throws std::invalid_argument naming what is wrong with `pattern`.
    explicit DateFormat(std::string_view pattern);
    DateFormat() = default;

    const std::string& pattern() const { return pattern_; }
    // The date as YYYYMMDD, or none when the cell is no real date of this form.
    std::optional<int> read(std::string_view cell) const;

private:
    enum class Part : char { day, month, month_name, year4, year2, literal, space };
    struct Token {
        Part part;
        char literal = 0;
    };
    std::optional<int> read_own(std::string_view cell, std::size_t& used) const;

    std::string pattern_;
    std::vector<Token> tokens_;
};

// The formats the "Map the columns" window offers, day first before month first.
const std::vector<std::string_view>& common_date_formats();

// The first of common_date_formats() that reads every non-blank cell of
// `cells` (at least one), or none.
std::optional<std::string> guess_date_format(const std::vector<std::string_view>& cells);

// A column of an export, by its header's title or by its place (from 1).
struct ColumnRef {
    std::string title;
    std::size_t position = 0;

    bool given() const { return !title.empty() || position != 0; }
    bool operator==(const ColumnRef&) const = default;
};

enum class AmountSign { negative_is_withdrawal, negative_is_deposit };
enum class RowOrder { newest_first, oldest_first, by_date };
enum class CellKind { date, money, text };

// A person's description of an export no built-in form reads: which column
// holds what, and how to tell the file. Read from and written to a layout
// file; it is data only.
struct MappedLayout {
    static constexpr std::size_t kMaxColumns = 200;

    std::string name;
    std::string bank;
    bool card = false;
    RowOrder order = RowOrder::newest_first;

    // Recognised by a header with these titles (case and spacing ignored),
    // or, without one, by the number and kinds of the first records' cells;
    // and by texts that must stand above the table.
    std::vector<std::string> header;
    std::vector<CellKind> cells;
    std::vector<std::string> markers;

    ColumnRef date;
    DateFormat date_format{"DD/MM/YYYY"};
    std::vector<ColumnRef> description;
    ColumnRef withdrawal;
    ColumnRef deposit;
    ColumnRef amount;
    AmountSign amount_sign = AmountSign::negative_is_withdrawal;
    ColumnRef balance;

    // The account: a column, the cell after a label above the table, or a
    // fixed text ("Unknown" when none is given).
    ColumnRef account_column;
    std::string account_label;
    std::string account;

    // The currency: a fixed text, a column, or the cell after a label.
    std::string currency = "SGD";
    ColumnRef currency_column;
    std::string currency_label;

    // The bank's own category of each row, where the export has one: with
    // categories asked for, the rows no rule of the person's matches take it.
    ColumnRef category_column;

    // Without a balance column: the label of the balance after the newest
    // row, above the table; without that the balances start from 0.
    std::string balance_label;

    // Where the layout came from, and the line of each key in it, for
    // messages that point a person at the line to fix.
    std::string file;
    std::map<std::string, int> key_lines;

    bool headerless() const { return header_titles().empty(); }
    // The titles a header must hold: `header` where given, else every column
    // given by title.
    std::vector<std::string> header_titles() const;
    // "bank.toml, line 9, key "date_format"" for messages.
    std::string where(std::string_view key) const;
};

// Raised for a layout that cannot be used: the message names the file, the
// line and the key.
class LayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Checks what a layout needs beyond its keys' own forms: how it is told,
// the date column, and the amounts. Throws LayoutError.
void check_layout(const MappedLayout& layout);

}  // namespace quillmere
