#include "parsers/ocbc/account_csv.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <exception>
#include <stdexcept>

#include "core/calendar_date.h"
#include "core/failure_text.h"
#include "core/number_text.h"
#include "core/platform.h"
#include "core/text.h"
#include "parsers/debug_log.h"
#include "parsers/ocbc/card_csv.h"
#include "parsers/streamed_rows.h"
#include "sources/csv_reader.h"

namespace quillmere {
namespace {

constexpr std::size_t kPreambleRecords = 10;
constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() &&
           std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

bool is_header(const std::vector<std::string_view>& cells) {
    bool has_date = false;
    bool has_description = false;
    constexpr std::size_t kShortestTitle = std::string_view("description").size();
    for (const std::string_view cell : cells) {
        if (cell.size() < kShortestTitle) continue;  // most cells: no trimming needed to tell
        const std::string_view title = trim(cell);
        has_date = has_date || equals_ignoring_ascii_case(title, "transaction date");
        has_description = has_description || equals_ignoring_ascii_case(title, "description");
    }
    return has_date && has_description;
}

bool is_digit_at(std::string_view text, std::size_t at) {
    return at < text.size() && is_ascii_digit(text[at]);
}

// The first NNN-NNNNNN-NNN anywhere in the text.
std::optional<std::string_view> find_grouped_account_number(std::string_view text) {
    constexpr std::string_view kShape = "999-999999-999";
    for (std::size_t at = 0; at + kShape.size() <= text.size(); ++at) {
        bool matches = true;
        for (std::size_t i = 0; i < kShape.size() && matches; ++i)
            matches = kShape[i] == '9' ? is_ascii_digit(text[at + i]) : text[at + i] == '-';
        if (matches) return text.substr(at, kShape.size());
    }
    return std::nullopt;
}

// The first digit followed by a digit or hyphen, with the digits and hyphens
// that follow it.
std::optional<std::string_view> find_loose_account_number(std::string_view text) {
    for (std::size_t at = 0; at + 1 < text.size(); ++at) {
        if (!is_ascii_digit(text[at]) || !(is_digit_at(text, at + 1) || text[at + 1] == '-'))
            continue;
        std::size_t end = at + 2;
        while (end < text.size() && (is_ascii_digit(text[end]) || text[end] == '-')) ++end;
        return text.substr(at, end - at);
    }
    return std::nullopt;
}

// Digits, a point and digits, after commas are removed and the ends trimmed.
std::optional<double> read_balance_cell(std::string_view cell) {
    std::string text(cell);
    std::erase(text, ',');
    const std::string_view trimmed = trim(text);
    const std::size_t point = trimmed.find('.');
    if (point == std::string_view::npos || point == 0 || point + 1 == trimmed.size()) return std::nullopt;
    for (std::size_t i = 0; i < trimmed.size(); ++i)
        if (i != point && !is_ascii_digit(trimmed[i])) return std::nullopt;
    return read_decimal(trimmed);
}

// An amount cell: empty or unreadable text counts as 0.
double read_amount(std::string_view cell) {
    return read_decimal_ignoring_commas(cell).value_or(0.0);
}

// A description cell as a row shows it: trimmed, line feeds made spaces (both
// are white space, so trimming first is the same), appended to `text`.
template <typename Text>
void append_description(Text& text, std::string_view cell) {
    const std::size_t start = text.size();
    text += trim(cell);
    std::replace(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), '\n', ' ');
}

struct ColumnRoles {
    std::size_t date = kNoColumn;
    std::size_t description = kNoColumn;
    std::size_t withdrawal = kNoColumn;
    std::size_t deposit = kNoColumn;
};

ColumnRoles column_roles(const std::vector<std::string>& titles) {
    ColumnRoles roles;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const std::string title = ascii_lower(trim(titles[i]));
        if (contains(title, "transaction date")) {
            roles.date = i;
        } else if (contains(title, "description")) {
            roles.description = i;
        } else if (contains(title, "withdrawals") && contains(title, "sgd")) {
            roles.withdrawal = i;
        } else if (contains(title, "deposits") && contains(title, "sgd")) {
            roles.deposit = i;
        }
    }
    return roles;
}

// What the records after the last header are like: the first of the widest,
// which must be exactly as wide as the header.
struct TableShape {
    std::size_t data_records = 0;
    std::size_t widest_cells = 0;
    std::size_t widest_line = 0;

    void add(std::size_t cells, std::size_t line) {
        if (data_records++ == 0 || cells > widest_cells) {
            widest_cells = cells;
            widest_line = line;
        }
    }

    void check(std::size_t titles) const {
        if (data_records == 0 || widest_cells == titles) return;
        throw std::runtime_error(
            "line " + std::to_string(widest_line) + ": " + std::to_string(widest_cells) +
            (widest_cells == 1 ? " cell" : " cells") + ", header has " + std::to_string(titles) +
            (widest_cells > titles ? "" : " (no row of the table is as wide as its header)"));
    }
};

}  // namespace

void scan_preamble_record(const std::vector<std::string_view>& cells, OCBCPreamble& preamble) {
    std::string joined;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i != 0) joined += ' ';
        joined += cells[i];
    }
    constexpr std::string_view kAccountMarker = "Account details for";
    if (contains(joined, kAccountMarker)) {
        auto account = find_grouped_account_number(joined);
        if (!account) {
            const std::size_t after = joined.rfind(kAccountMarker) + kAccountMarker.size();
            account = find_loose_account_number(std::string_view(joined).substr(after));
        }
        if (account) preamble.account_number = std::string(*account);
    }
    if (contains(joined, "Available Balance")) {
        preamble.available_balance_named = true;
        for (const std::string_view cell : cells) {
            if (const auto balance = read_balance_cell(cell)) {
                preamble.available_balance = *balance;
                preamble.available_balance_read = true;
                break;
            }
        }
    }
}

Recognition recognise_ocbc_account_export(const CsvHead& head) {
    for (const auto& record : head.records()) {
        const std::vector<std::string_view> cells(record.begin(), record.end());
        if (ocbc_card_section(cells))
            return {false, "a card's table starts above the header (\"" + std::string(trim(record.front())) + "\")"};
        if (!is_header(cells)) continue;
        const auto roles = column_roles(std::vector<std::string>(record.begin(), record.end()));
        if (roles.withdrawal != kNoColumn || roles.deposit != kNoColumn)
            return {true, "a header with \"Transaction date\", \"Description\" and withdrawals or deposits in SGD"};
    }
    return {false, "no header with \"Transaction date\", \"Description\" and withdrawals or deposits in SGD"};
}

std::optional<int> read_export_date(std::string_view cell) {
    // Day and month of one or two digits, then a four-digit year, nothing more.
    int parts[3] = {0, 0, 0};
    std::size_t pos = 0;
    for (int part = 0; part < 3; ++part) {
        const std::size_t start = pos;
        for (; pos < cell.size() && is_ascii_digit(cell[pos]); ++pos)
            if (pos - start < 4) parts[part] = parts[part] * 10 + (cell[pos] - '0');  // more is no date
        const std::size_t digits = pos - start;
        if (part < 2 ? (digits < 1 || digits > 2) : digits != 4) return std::nullopt;
        if (part < 2) {
            if (pos == cell.size() || cell[pos] != '/') return std::nullopt;
            ++pos;
        }
    }
    if (pos != cell.size()) return std::nullopt;
    const int day = parts[0], month = parts[1], year = parts[2];
    if (!is_calendar_day(year, month, day)) return std::nullopt;
    return year * 10000 + month * 100 + day;
}

namespace {

// A row of the table with a readable date. Its description lies in the
// table's description text, so that a row holds no text of its own.
struct DatedRow {
    double withdrawal;
    double deposit;
    double balance;  // after this row, once worked out
    std::uint32_t description_offset;
    std::uint32_t description_length;
    int date;  // YYYYMMDD
    std::uint32_t line;  // where its record starts; a file under 4 GiB has fewer lines
};

using DatedRows = std::vector<DatedRow, platform::LargeBlockAllocator<DatedRow>>;

// Amount cells that did not read, or had more than two decimals, by line.
struct AmountNote {
    std::size_t line;
    std::string cell;
    bool unreadable;
};

// A header seen after another one, and how many dated rows it set aside.
struct RepeatedHeader {
    std::size_t line;
    std::size_t rows_before;
};

struct ExportTable {
    OCBCPreamble preamble;
    std::vector<std::string> missing_columns;
    std::vector<RepeatedHeader> repeated_headers;
    std::size_t open_quote_line = 0;
    long long withdrawal_cents = 0;  // the amount cells, exactly
    long long deposit_cents = 0;
    std::vector<std::size_t> dropped_lines;
    std::vector<AmountNote> amount_notes;
};

// An amount cell as a row holds it: unreadable text is 0.
struct AmountRead {
    double value;
    bool in_cents;  // no more than two decimals
};

// Where the rows of the table go as they are read: kept whole (WholeTable)
// or handed on at once (StreamedTable), which may refuse a file.
class TableRows {
public:
    virtual ~TableRows() = default;
    // A header after another one starts the table again.
    virtual void restart() = 0;
    // A row with a readable date.
    virtual void add(int date, std::size_t line, std::string_view description_cell, AmountRead withdrawal,
                     AmountRead deposit) = 0;
    // Text of a detail record for the row added last.
    virtual void add_detail(std::string_view detail) = 0;
};

// The preamble and the rows with a readable date, or nothing when no record
// is a header. One pass, holding one record of the file at a time: the last
// record that passes the header test is the header, so a later one starts the
// table again; the first ten records before the first header form the
// preamble. `start_rows` is called at the first header, once the preamble
// is known, and gives where the rows go.
template <typename StartRows>
std::optional<ExportTable> read_export_table(ByteSource& source, CellSource cell_source, StartRows&& start_rows) {
    ExportTable table;
    TableRows* rows = nullptr;
    bool have_header = false;
    std::size_t title_count = 0;
    ColumnRoles roles;
    TableShape shape;
    // Whether a dated row takes the detail records that follow it unbroken.
    bool detailed_row = false;
    std::size_t row_count = 0;

    CsvScanner scanner(source);
    std::vector<std::string_view> cells;
    const auto cell_of = [&](std::size_t column) -> std::string_view {
        return column < cells.size() ? cells[column] : std::string_view();
    };
    try {
        for (std::size_t record = 0; scanner.next(cells); ++record) {
            if (is_header(cells)) {
                if (have_header) {
                    table.repeated_headers.push_back({scanner.line(), row_count});
                    rows->restart();
                } else {
                    rows = &start_rows(static_cast<const ExportTable&>(table));
                }
                have_header = true;
                std::vector<std::string> titles(cells.begin(), cells.end());
                for (std::string& title : titles) title = std::string(trim(title));
                title_count = titles.size();
                roles = column_roles(titles);
                table.missing_columns.clear();
                if (roles.withdrawal == kNoColumn) table.missing_columns.emplace_back("Withdrawals (SGD)");
                if (roles.deposit == kNoColumn) table.missing_columns.emplace_back("Deposits (SGD)");
                shape = {};
                table.withdrawal_cents = 0;
                table.deposit_cents = 0;
                row_count = 0;
                table.dropped_lines.clear();
                table.amount_notes.clear();
                detailed_row = false;
                continue;
            }
            if (!have_header) {
                if (record < kPreambleRecords) scan_preamble_record(cells, table.preamble);
                continue;
            }
            shape.add(cells.size(), scanner.line());

            const std::string_view date_cell = cell_of(roles.date);
            // A spreadsheet that saved the export again keeps its dates as
            // date cells; in a CSV file as OCBC wrote it only its own form is a date.
            std::optional<int> date = read_export_date(date_cell);
            if (!date && cell_source == CellSource::workbook_sheet) date = read_day_first_date(date_cell);
            if (date) {
                const auto amount = [&](std::size_t column, long long& total_cents) -> AmountRead {
                    const std::string_view cell = cell_of(column);
                    if (cell.empty()) return {0.0, true};
                    if (const std::optional<long long> plain = read_plain_cents(cell)) {
                        total_cents += *plain;
                        return {static_cast<double>(*plain) / 100.0, true};
                    }
                    const double value = read_amount(cell);
                    const bool unreadable = value == 0.0 && !trim(cell).empty() &&
                                            !read_decimal_ignoring_commas(cell);
                    const bool in_cents = round_to_cents(value) == value;
                    if (unreadable || !in_cents)
                        table.amount_notes.push_back({scanner.line(), std::string(cell), unreadable});
                    if (!unreadable) {
                        const std::optional<long long> cents = read_cents(cell);
                        total_cents += cents ? *cents : std::llround(round_to_cents(value) * 100);
                    }
                    return {value, in_cents};
                };
                const AmountRead withdrawal = amount(roles.withdrawal, table.withdrawal_cents);
                const AmountRead deposit = amount(roles.deposit, table.deposit_cents);
                rows->add(*date, scanner.line(), cell_of(roles.description), withdrawal, deposit);
                ++row_count;
                detailed_row = true;
                continue;
            }
            const std::string_view detail = trim(cell_of(roles.description));
            const bool is_detail = detailed_row && trim(date_cell).empty() && !detail.empty() &&
                                   trim(cell_of(roles.withdrawal)).empty() && trim(cell_of(roles.deposit)).empty();
            if (!is_detail) {
                detailed_row = false;  // dropped; details after it belong to nobody
                const bool blank = std::all_of(cells.begin(), cells.end(),
                                               [](std::string_view cell) { return trim(cell).empty(); });
                if (!blank) table.dropped_lines.push_back(scanner.line());
                continue;
            }
            rows->add_detail(detail);
        }
    } catch (const CsvNotUtf8&) {
        throw;
    } catch (const std::runtime_error&) {
        scanner.check_rest_is_utf8();  // bytes that are not UTF-8 are the worse fault
        throw;
    }
    if (!have_header) return std::nullopt;
    shape.check(title_count);
    table.open_quote_line = scanner.open_quote_line();
    return table;
}

// The rows kept whole, to be put in order and handed on once all are read.
class WholeTable : public TableRows {
public:
    explicit WholeTable(std::uint64_t size_hint) {
        // The descriptions never take more than the file's bytes. Reserved
        // memory that is never written costs nothing, and the text is not
        // copied as it grows.
        descriptions.reserve(size_hint);
    }
    void restart() override {
        rows.clear();
        descriptions.clear();
    }
    void add(int date, std::size_t line, std::string_view description_cell, AmountRead withdrawal,
             AmountRead deposit) override {
        // The file is under 4 GiB and holds every description, so offsets fit.
        const auto offset = static_cast<std::uint32_t>(descriptions.size());
        append_description(descriptions, description_cell);
        rows.push_back({withdrawal.value, deposit.value, 0.0, offset,
                        static_cast<std::uint32_t>(descriptions.size() - offset), date,
                        static_cast<std::uint32_t>(line)});
    }
    void add_detail(std::string_view detail) override {
        // The dated row's description is the last text added, so it grows in place.
        DatedRow& row = rows.back();
        if (row.description_length != 0) descriptions += ' ';
        append_description(descriptions, detail);
        row.description_length = static_cast<std::uint32_t>(descriptions.size() - row.description_offset);
    }

    std::basic_string<char, std::char_traits<char>, platform::LargeBlockAllocator<char>> descriptions;
    DatedRows rows;  // in file order, then oldest first

    std::string_view description(const DatedRow& row) const {
        return std::string_view(descriptions).substr(row.description_offset, row.description_length);
    }
};

// Oldest first. Within one day, rows go in the order they happened: an
// export lists its newest transaction first unless its first row is older
// than its last.
void order_by_date(DatedRows& rows) {
    const bool oldest_first = !rows.empty() && rows.front().date < rows.back().date;
    if (!oldest_first) std::reverse(rows.begin(), rows.end());
    const auto by_date = [](const DatedRow& a, const DatedRow& b) { return a.date < b.date; };
    if (!std::is_sorted(rows.begin(), rows.end(), by_date))
        std::stable_sort(rows.begin(), rows.end(), by_date);
}

// Iterators from `first` to `last`, as a range-for takes them.
template <typename Iterator>
struct IteratorRange {
    Iterator first;
    Iterator last;
    Iterator begin() const { return first; }
    Iterator end() const { return last; }
};

// The balance where the oldest row starts: the available balance less what
// the rows moved, summed oldest first as doubles.
template <typename Rows, typename Amounts>
double opening_balance(const OCBCPreamble& preamble, const Rows& oldest_first, Amounts&& amounts_of) {
    double total_deposit = 0.0;
    double total_withdrawal = 0.0;
    for (const auto& row : oldest_first) {
        const auto [withdrawal, deposit] = amounts_of(row);
        total_deposit += deposit;
        total_withdrawal += withdrawal;
    }
    return (preamble.available_balance - total_deposit) + total_withdrawal;
}

// The balance after a row, from the one before it.
double next_balance(double before, double withdrawal, double deposit) {
    return round_to_cents((before + deposit) - withdrawal);
}

// Works the balances back from the available balance over rows ordered
// oldest first.
void work_out_balances(const OCBCPreamble& preamble, DatedRows& rows) {
    double current_balance = opening_balance(preamble, rows, [](const DatedRow& row) {
        return std::pair{row.withdrawal, row.deposit};
    });
    for (DatedRow& row : rows) {
        current_balance = next_balance(current_balance, row.withdrawal, row.deposit);
        row.balance = current_balance;
    }
}

// A row as the consolidated file has it, but for its date and description.
TransactionRowView row_of(std::string_view file_name, std::string_view account, double withdrawal, double deposit,
                          double balance) {
    return TransactionRowView{
        .source_file_name = file_name,
        .account_number = account,
        .transaction_date = {},
        .description = {},
        .withdrawal_amount = withdrawal > 0 ? std::optional(withdrawal) : std::nullopt,
        .deposit_amount = deposit > 0 ? std::optional(deposit) : std::nullopt,
        .balance = balance,
        .currency = "SGD",
        .description_after_page_break = {},
        .category = {},
        .place = {},
    };
}

// A table read whole, with its rows.
struct WholeExport {
    ExportTable table;
    std::unique_ptr<WholeTable> rows;
};

// The table ready to hand on, or nothing when the file has no header. Throws
// where the export cannot be read; the header's absence is logged here.
std::optional<WholeExport> read_export(const std::string& file_path, ByteSource& source, CellSource cells) {
    auto rows = std::make_unique<WholeTable>(source.size_hint());
    std::optional<ExportTable> table =
        read_export_table(source, cells, [&](const ExportTable&) -> TableRows& { return *rows; });
    if (!table) {
        append_debug_log("Header not found in " + file_path, file_path);
        return std::nullopt;
    }
    order_by_date(rows->rows);
    work_out_balances(table->preamble, rows->rows);
    return WholeExport{std::move(*table), std::move(rows)};
}

// Hands the rows on newest first.
void hand_on(std::string_view file_path, const WholeExport& read, RowSink& sink) {
    const std::string file_name = repair_utf8(base_name(file_path));
    const DatedRows& rows = read.rows->rows;
    DatedRowBatch batch(sink, rows.size());
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        TransactionRowView view =
            row_of(file_name, read.table.preamble.account_number, row->withdrawal, row->deposit, row->balance);
        view.description = read.rows->description(*row);
        view.place.line = row->line;
        batch.add(view, row->date);
    }
    batch.finish();
}

// Stops reading a file whose rows cannot be handed on as they come.
struct NotAsTheyCome {};

// The rows handed on as they are read, newest first, each balance worked
// back from the one after it. That gives what reading the file whole gives
// only for a table listed newest first, under one header, with amounts in
// whole cents: anything else stops it (NotAsTheyCome). The balances are then
// worked out again as reading whole works them, and must be the same.
class StreamedTable : public TableRows {
public:
    StreamedTable(RowSink& sink, std::string_view file_name, const OCBCPreamble& preamble)
        : preamble_(preamble), rows_(sink, row_of(file_name, preamble_.account_number, 0, 0, 0)) {
        const double available = preamble_.available_balance;
        if (!(std::fabs(available) < kLargest)) throw NotAsTheyCome{};
        newest_balance_cents_ = std::llround(round_to_cents(available) * 100);
        balance_cents_ = newest_balance_cents_;
    }

    void restart() override { throw NotAsTheyCome{}; }

    void add(int date, std::size_t line, std::string_view description_cell, AmountRead withdrawal_read,
             AmountRead deposit_read) override {
        const double withdrawal = withdrawal_read.value;
        const double deposit = deposit_read.value;
        if (date > last_date_ || !withdrawal_read.in_cents || !deposit_read.in_cents ||
            !(std::fabs(withdrawal) < kLargest) || !(std::fabs(deposit) < kLargest))
            throw NotAsTheyCome{};
        last_date_ = date;
        TransactionRowView* row = rows_.start_row(date);
        if (row == nullptr) throw NotAsTheyCome{};  // the sink failed; abandon() says how
        row->place.line = line;
        append_description(rows_.description_text(), description_cell);
        const long long before = balance_cents_ - cents_of(deposit) + cents_of(withdrawal);
        row->withdrawal_amount = withdrawal > 0 ? std::optional(withdrawal) : std::nullopt;
        row->deposit_amount = deposit > 0 ? std::optional(deposit) : std::nullopt;
        row->balance = next_balance(static_cast<double>(before) / 100.0, withdrawal, deposit);
        balance_cents_ = before;
        amounts_.push_back({withdrawal, deposit});
    }

    void add_detail(std::string_view detail) override {
        if (rows_.description_size() != 0) rows_.description_text() += ' ';
        append_description(rows_.description_text(), detail);
    }

    void finish() { rows_.finish(); }
    void abandon() { rows_.abandon(); }

    // Whether reading the file whole gives every balance handed on, to the bit.
    bool balances_as_read_whole() const {
        // Reverse iterators, not a ranges view: clang's fuzzing build cannot
        // take std::ranges over a vector with its own allocator.
        const IteratorRange<decltype(amounts_.rbegin())> oldest_first{amounts_.rbegin(), amounts_.rend()};
        double whole = opening_balance(preamble_, oldest_first, [](const Amounts& row) {
            return std::pair{row.withdrawal, row.deposit};
        });
        long long before_cents = balance_cents_;
        for (const Amounts& row : oldest_first) {
            whole = next_balance(whole, row.withdrawal, row.deposit);
            const double streamed = next_balance(static_cast<double>(before_cents) / 100.0, row.withdrawal, row.deposit);
            if (std::bit_cast<std::uint64_t>(whole) != std::bit_cast<std::uint64_t>(streamed)) return false;
            before_cents += cents_of(row.deposit) - cents_of(row.withdrawal);
        }
        return before_cents == newest_balance_cents_;
    }

private:
    // Beyond this, a hundredfold amount no longer holds its cents exactly.
    static constexpr double kLargest = 1e12;
    struct Amounts {
        double withdrawal;
        double deposit;
    };

    static long long cents_of(double amount) { return std::llround(amount * 100.0); }

    const OCBCPreamble preamble_;  // the rows point into its account
    StreamedRows rows_;
    long long newest_balance_cents_ = 0;
    long long balance_cents_ = 0;  // before the rows handed on so far
    int last_date_ = std::numeric_limits<int>::max();
    std::vector<Amounts, platform::LargeBlockAllocator<Amounts>> amounts_;  // in file order
};

// Reads the export handing its rows on as they come, when that gives what
// reading it whole gives; nothing when it does not, or when the file fails
// (its reading whole says why). Only the sink's failure throws.
std::optional<ExportTable> stream_export(StatementSource& source, RowSink& sink) {
    const std::string file_name = repair_utf8(base_name(source.path()));
    std::optional<StreamedTable> rows;
    std::optional<ExportTable> table;
    try {
        table = read_export_file(source, recognise_ocbc_account_export, [&](ByteSource& bytes, CellSource cells) {
            return read_export_table(bytes, cells, [&](const ExportTable& started) -> TableRows& {
                return rows.emplace(sink, file_name, started.preamble);
            });
        });
    } catch (const NotAsTheyCome&) {
        table.reset();
    } catch (const std::exception&) {
        table.reset();
    }
    if (!rows) return std::nullopt;
    if (!table) {
        rows->abandon();
        return std::nullopt;
    }
    rows->finish();
    if (!rows->balances_as_read_whole()) return std::nullopt;
    return table;
}

// Tells `facts` what the export shows besides its rows.
void note_export(const ExportTable& table, StatementFacts& facts) {
    const OCBCPreamble& preamble = table.preamble;
    ExportTotals totals;
    totals.account = preamble.account_number;
    totals.withdrawal_cents = table.withdrawal_cents;
    totals.deposit_cents = table.deposit_cents;
    if (preamble.available_balance_read)
        totals.available_balance_cents = std::llround(round_to_cents(preamble.available_balance) * 100);
    facts.export_read(totals);
    if (!preamble.available_balance_read) facts.available_balance_missing(preamble.available_balance_named);
    for (const std::string& title : table.missing_columns) facts.column_missing(title);
    for (const RepeatedHeader& header : table.repeated_headers) facts.header_repeated(header.line, header.rows_before);
    if (table.open_quote_line != 0) facts.ends_inside_quote(table.open_quote_line);
    for (const std::size_t line : table.dropped_lines) facts.record_dropped(line);
    for (const AmountNote& note : table.amount_notes) {
        if (note.unreadable) {
            facts.amount_unreadable(note.line, note.cell);
        } else {
            facts.amount_beyond_cents(note.line, note.cell);
        }
    }
}

}  // namespace

std::vector<TransactionRow> OCBCParser::parse_contents(const std::string& file_path,
                                                       std::string bytes) {
    if (bytes.size() > kMaxCsvFileSize) throw std::runtime_error(std::string(kCsvFileTooLarge));
    TextByteSource source(bytes);
    RowCollector collector;
    if (const auto read = read_export(file_path, source, CellSource::csv_file)) hand_on(file_path, *read, collector);
    return std::move(collector.rows);
}

std::vector<TransactionRow> OCBCParser::parse(const std::string& file_path) {
    RowCollector collector;
    parse(file_path, collector);
    return std::move(collector.rows);
}

void OCBCParser::parse(StatementSource& source, RowSink& sink, StatementFacts* facts) {
    const std::string& file_path = source.path();
    StatementFacts ignored;
    StatementFacts& noted = facts != nullptr ? *facts : ignored;
    // A sink that can take rows back gets them as they are read, on another
    // thread; when that cannot give what reading whole gives, it takes them
    // back and the file is read whole.
    if (sink.can_take_back()) {
        if (const std::optional<ExportTable> table = stream_export(source, sink)) {
            note_export(*table, noted);
            return;
        }
        sink.take_back();
    }
    std::optional<WholeExport> read;
    try {
        read = read_export_file(source, recognise_ocbc_account_export,
                                [&](ByteSource& bytes, CellSource cells) { return read_export(file_path, bytes, cells); });
    } catch (const std::exception& failure) {
        append_debug_log("Error parsing OCBC CSV " + file_path + ": " + failure_text(failure),
                         file_path);
        noted.export_failed(failure_text(failure));
        return;
    }
    if (!read) {
        noted.export_failed("Header not found");
        return;
    }
    note_export(read->table, noted);
    // Outside the catch: a sink that cannot take a row (a full disk) is no
    // fault of the export and ends the run.
    hand_on(file_path, *read, sink);
}

}  // namespace quillmere
