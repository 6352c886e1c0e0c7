#include "parsers/mapped/mapped_export.h"

#include <algorithm>
#include <unordered_map>

#include "core/text.h"
#include "sources/csv_reader.h"

namespace quillmere {
namespace {

constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);
// How many records without a header must all fit a layout's cells.
constexpr std::size_t kRecordsCompared = 20;

bool is_blank(const std::vector<std::string_view>& cells) {
    return std::all_of(cells.begin(), cells.end(), [](std::string_view cell) { return trimmed(cell).empty(); });
}

bool has_text(const std::vector<std::string>& cells) {
    return std::any_of(cells.begin(), cells.end(), [](const std::string& cell) { return !trim(cell).empty(); });
}

bool contains_ignoring_case(std::string_view text, std::string_view part) {
    if (part.empty()) return true;
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at)
        if (same_ignoring_case(text.substr(at, part.size()), part)) return true;
    return false;
}

// Whether every title is a cell of `cells`.
bool has_titles(const std::vector<std::string_view>& cells, const std::vector<std::string>& titles) {
    return std::all_of(titles.begin(), titles.end(), [&cells](const std::string& title) {
        return std::any_of(cells.begin(), cells.end(), [&title](std::string_view cell) { return is_column_title(cell, title); });
    });
}

bool fits_cells(const MappedLayout& layout, const std::vector<std::string_view>& cells) {
    if (cells.size() < layout.cells.size()) return false;
    for (std::size_t i = layout.cells.size(); i < cells.size(); ++i)
        if (!trimmed(cells[i]).empty()) return false;  // trailing empty cells are a spreadsheet's habit
    for (std::size_t i = 0; i < layout.cells.size(); ++i) {
        const std::string_view cell = trimmed(cells[i]);
        switch (layout.cells[i]) {
            case CellKind::date:
                if (!layout.date_format.read(cell)) return false;
                break;
            case CellKind::money:
                if (!cell.empty() && !read_amount_cell(cell).readable) return false;
                break;
            case CellKind::text:
                break;
        }
    }
    return true;
}

std::string missing_markers(const MappedLayout& layout, const std::vector<std::vector<std::string>>& above) {
    for (const std::string& marker : layout.markers) {
        const bool found = std::any_of(above.begin(), above.end(), [&marker](const std::vector<std::string>& record) {
            return std::any_of(record.begin(), record.end(),
                               [&marker](const std::string& cell) { return contains_ignoring_case(cell, marker); });
        });
        if (!found) return marker;
    }
    return {};
}

std::string listed(const std::vector<std::string>& titles) {
    std::string text;
    for (const std::string& title : titles) text += (text.empty() ? "\"" : ", \"") + title + "\"";
    return text;
}

// Where a layout's columns are in a file's records.
struct MappedColumns {
    std::size_t date = kNoColumn;
    std::vector<std::size_t> description;
    std::size_t withdrawal = kNoColumn;
    std::size_t deposit = kNoColumn;
    std::size_t amount = kNoColumn;
    std::size_t balance = kNoColumn;
    std::size_t account = kNoColumn;
    std::size_t currency = kNoColumn;
    std::size_t category = kNoColumn;
};

std::size_t place_of(const MappedLayout& layout, const ColumnRef& column, std::string_view key,
                     const std::vector<std::string_view>* header) {
    if (!column.given()) return kNoColumn;
    if (column.position != 0) return column.position - 1;
    if (header != nullptr)
        for (std::size_t i = 0; i < header->size(); ++i)
            if (is_column_title((*header)[i], column.title)) return i;
    throw LayoutError(layout.where(key) + ": the file's header has no column \"" + column.title + "\"");
}

MappedColumns columns_of(const MappedLayout& layout, const std::vector<std::string_view>* header) {
    MappedColumns columns;
    columns.date = place_of(layout, layout.date, "columns.date", header);
    for (const ColumnRef& column : layout.description)
        columns.description.push_back(place_of(layout, column, "columns.description", header));
    columns.withdrawal = place_of(layout, layout.withdrawal, "columns.withdrawal", header);
    columns.deposit = place_of(layout, layout.deposit, "columns.deposit", header);
    columns.amount = place_of(layout, layout.amount, "columns.amount", header);
    columns.balance = place_of(layout, layout.balance, "columns.balance", header);
    columns.account = place_of(layout, layout.account_column, "columns.account", header);
    columns.currency = place_of(layout, layout.currency_column, "columns.currency", header);
    columns.category = place_of(layout, layout.category_column, "columns.category", header);
    return columns;
}

// An amount or balance as printed, money in positive: "CR" is money in (a
// balance in the account's favour), "DR" money out (a balance owed).
long long marked_cents(const SignedAmountCell& read) {
    const long long size = read.amount.cents < 0 ? -read.amount.cents : read.amount.cents;
    switch (read.side) {
        case SignedAmountCell::Side::credit: return size;
        case SignedAmountCell::Side::debit: return -size;
        case SignedAmountCell::Side::by_sign: break;
    }
    return read.amount.cents;
}

// A card number, whole or masked by the bank, is shown as every form shows it.
std::string account_text(const MappedLayout& layout, std::string_view cell) {
    std::string text = collapsed_text(cell);
    return layout.card && is_card_number(text) ? masked_card_number(text) : text;
}

// The cell after a label in the records above the table: the label's cell
// matched ignoring case, spacing and a trailing colon.
std::optional<std::string_view> value_after_label(const std::vector<std::vector<std::string>>& records,
                                                  std::string_view label) {
    const auto bare = [](std::string_view text) {
        text = trim(text);
        if (text.ends_with(':')) text.remove_suffix(1);
        return trim(text);
    };
    for (const auto& record : records)
        for (std::size_t i = 0; i + 1 < record.size(); ++i)
            if (is_column_title(bare(record[i]), bare(label)))
                for (std::size_t j = i + 1; j < record.size(); ++j)
                    if (!trim(record[j]).empty()) return trim(record[j]);
    return std::nullopt;
}

}  // namespace

Recognition recognise_mapped_export(const MappedLayout& layout, const CsvHead& head) {
    const auto& records = head.records();
    std::vector<std::vector<std::string>> above;
    if (!layout.headerless()) {
        const std::vector<std::string> titles = layout.header_titles();
        for (const auto& record : records) {
            const std::vector<std::string_view> cells(record.begin(), record.end());
            if (has_titles(cells, titles)) {
                if (const std::string marker = missing_markers(layout, above); !marker.empty())
                    return {false, "no \"" + marker + "\" above the header"};
                return {true, "a header with " + listed(titles)};
            }
            above.push_back(record);
        }
        return {false, "no header with " + listed(titles)};
    }
    std::size_t fitting = 0;
    for (const auto& record : records) {
        if (!has_text(record)) continue;
        const std::vector<std::string_view> cells(record.begin(), record.end());
        const bool fits = fits_cells(layout, cells);
        if (fitting == 0 && !fits) {
            above.push_back(record);
            continue;
        }
        if (!fits) return {false, "record " + std::to_string(fitting + above.size() + 1) + " does not have the layout's " +
                                      std::to_string(layout.cells.size()) + " cells of their kinds"};
        if (++fitting == kRecordsCompared) break;
    }
    if (fitting == 0) return {false, "no record has the layout's " + std::to_string(layout.cells.size()) + " cells of their kinds"};
    if (const std::string marker = missing_markers(layout, above); !marker.empty())
        return {false, "no \"" + marker + "\" above the records"};
    return {true, std::to_string(fitting) + " records of the layout's " + std::to_string(layout.cells.size()) + " cells"};
}

ExportListing read_mapped_listing(ByteSource& source, const MappedLayout& layout) {
    ExportListing listing;
    listing.descriptions.reserve(source.size_hint());
    listing.rows.reserve(source.size_hint() / 16);
    const bool headerless = layout.headerless();
    const std::vector<std::string> titles = layout.header_titles();
    std::optional<MappedColumns> columns;
    if (headerless) columns = columns_of(layout, nullptr);
    std::vector<std::string> header_cells;
    long long moved_cents = 0;
    std::unordered_map<std::string, std::uint32_t> account_places;
    const bool accounts_per_row = layout.account_column.given() || layout.currency_column.given();
    CsvScanner scanner(source);
    std::vector<std::string_view> cells;
    const auto cell_of = [&](std::size_t column) -> std::string_view {
        return column < cells.size() ? trimmed(cells[column]) : std::string_view();
    };
    const auto amount_of = [&](std::size_t column) -> SignedAmountCell {
        const std::string_view cell = cell_of(column);
        const SignedAmountCell read = read_signed_amount_cell(cell);
        if (!read.amount.readable || !read.amount.exact)
            listing.amount_notes.push_back({scanner.line(), std::string(cell), !read.amount.readable});
        return read;
    };
    if (!accounts_per_row) listing.accounts.emplace_back();
    read_records_checking_utf8(scanner, [&] {
        while (scanner.next(cells)) {
            std::optional<int> date;
            if (columns) date = layout.date_format.read(cell_of(columns->date));
            if (!date) {
                if (!columns || (!headerless && has_titles(cells, titles))) {
                    if (!headerless && has_titles(cells, titles)) {
                        // A header repeated further down (a spreadsheet's
                        // pages) starts no new table.
                        if (!columns) columns = columns_of(layout, &cells);
                    } else if (listing.preamble.size() < 64) {
                        listing.preamble.emplace_back(cells.begin(), cells.end());
                    }
                    continue;
                }
                if (is_blank(cells)) continue;
                if (listing.rows.empty() && headerless) {
                    listing.preamble.emplace_back(cells.begin(), cells.end());
                    continue;
                }
                const std::string_view cell = cell_of(columns->date);
                if (listing.rows.empty() && !cell.empty())
                    throw LayoutError(layout.where("columns.date_format") + ": \"" + layout.date_format.pattern() +
                                      "\" does not read \"" + one_line_text(cell) + "\", the date on line " +
                                      std::to_string(scanner.line()) + " of the file");
                listing.dropped_lines.push_back(scanner.line());
                continue;
            }
            ExportRow row;
            row.date = *date;
            row.line = static_cast<std::uint32_t>(scanner.line());
            long long withdrawal = 0;
            long long deposit = 0;
            // An amount marked CR or DR goes where the mark says, whatever its column.
            const auto place = [&](const SignedAmountCell& read, long long& by_sign) {
                if (read.side == SignedAmountCell::Side::by_sign) {
                    by_sign += read.amount.cents;
                    return;
                }
                const long long in = marked_cents(read);
                deposit += std::max(in, 0LL);
                withdrawal += std::max(-in, 0LL);
            };
            if (columns->amount != kNoColumn) {
                place(amount_of(columns->amount),
                      layout.amount_sign == AmountSign::negative_is_withdrawal ? deposit : withdrawal);
            } else {
                if (columns->withdrawal != kNoColumn) place(amount_of(columns->withdrawal), withdrawal);
                if (columns->deposit != kNoColumn) place(amount_of(columns->deposit), deposit);
            }
            // A negative amount in one column is a positive one in the other.
            row.withdrawal_cents = std::max(withdrawal, 0LL) + std::max(-deposit, 0LL);
            row.deposit_cents = std::max(deposit, 0LL) + std::max(-withdrawal, 0LL);
            count_moved(moved_cents, row, scanner.line(), layout.name);
            if (columns->balance != kNoColumn) {
                const std::string_view cell = cell_of(columns->balance);
                const SignedAmountCell balance = read_signed_amount_cell(cell);
                row.balance_printed = !cell.empty() && balance.amount.readable && balance.amount.exact;
                if (row.balance_printed) row.balance_cents = marked_cents(balance);
                else if (!cell.empty())
                    listing.amount_notes.push_back({scanner.line(), std::string(cell), !balance.amount.readable});
            }
            if (accounts_per_row) {
                std::string account = columns->account != kNoColumn ? account_text(layout, cell_of(columns->account)) : std::string();
                std::string currency = columns->currency != kNoColumn ? std::string(cell_of(columns->currency)) : std::string();
                if (currency.empty()) currency = layout.currency;
                auto [place, added] = account_places.try_emplace(account + '\x1f' + currency,
                                                                 static_cast<std::uint32_t>(listing.accounts.size()));
                if (added) {
                    listing.accounts.push_back(std::move(account));
                    listing.currencies.push_back(std::move(currency));
                }
                row.account = place->second;
            }
            row.description_offset = static_cast<std::uint32_t>(listing.descriptions.size());
            for (const std::size_t column : columns->description) append_description_cell(listing, row, cell_of(column));
            row.description_length = static_cast<std::uint32_t>(listing.descriptions.size() - row.description_offset);
            if (columns->category != kNoColumn) {
                std::string category = collapsed_text(cell_of(columns->category));
                if (category.size() > 0xFFFF) category.clear();  // a name, never a text that long
                listing.descriptions += category;
                row.category_length = static_cast<std::uint16_t>(category.size());
            }
            listing.rows.push_back(row);
        }
    });
    if (!columns) throw ExportLayoutMismatch(layout.name, "no header with " + listed(titles));
    if (listing.rows.empty() && headerless) throw ExportLayoutMismatch(layout.name, "no record is a transaction");
    listing.open_quote_line = scanner.open_quote_line();
    // The dates of the first and last rows tell the file's order; a layout
    // that states the other is said, and the dates are followed.
    const bool dates_newest_first = !listing.rows.empty() && listing.rows.front().date > listing.rows.back().date;
    const bool dates_oldest_first = !listing.rows.empty() && listing.rows.front().date < listing.rows.back().date;
    RowOrder order = layout.order;
    if ((order == RowOrder::newest_first && dates_oldest_first) || (order == RowOrder::oldest_first && dates_newest_first)) {
        listing.order_contradicted_newest_first = dates_newest_first;
        order = dates_newest_first ? RowOrder::newest_first : RowOrder::oldest_first;
    }
    switch (order) {
        case RowOrder::newest_first:
            break;
        case RowOrder::oldest_first:
            std::reverse(listing.rows.begin(), listing.rows.end());
            break;
        case RowOrder::by_date:
            std::stable_sort(listing.rows.begin(), listing.rows.end(),
                             [](const ExportRow& a, const ExportRow& b) { return a.date > b.date; });
            break;
    }
    return listing;
}

ExportSummary summarise_mapped_export(const MappedLayout& layout, const ExportListing& listing) {
    ExportSummary summary;
    summary.currency = layout.currency;
    // A currency column gives the rows theirs; the report's section carries the first row's.
    if (layout.currency_column.given() && !listing.currencies.empty() && !listing.currencies.front().empty())
        summary.currency = listing.currencies.front();
    if (!layout.currency_label.empty() && !layout.currency_column.given())
        if (const auto currency = value_after_label(listing.preamble, layout.currency_label)) summary.currency = std::string(*currency);
    if (!layout.account.empty()) summary.account = layout.account;
    if (!layout.account_label.empty())
        if (const auto account = value_after_label(listing.preamble, layout.account_label))
            summary.account = account_text(layout, *account);
    if (summary.account.empty()) {
        const auto named = std::find_if(listing.accounts.begin(), listing.accounts.end(),
                                        [](const std::string& account) { return !account.empty(); });
        summary.account = named != listing.accounts.end() ? *named : "Unknown";
    }
    if (layout.balance.given()) {
        summary.printed_balances = PrintedBalances::checked;
    } else if (!layout.balance_label.empty()) {
        summary.balance.name = layout.balance_label;
        const auto value = value_after_label(listing.preamble, layout.balance_label);
        summary.balance.record_present = value.has_value();
        if (value) {
            const SignedAmountCell balance = read_signed_amount_cell(*value);
            if (!trimmed(*value).empty() && balance.amount.readable && balance.amount.exact)
                summary.balance.cents = marked_cents(balance);
        }
        summary.balance.missing = "no \"" + layout.balance_label + "\" above the table";
    } else {
        summary.balance.missing = "no balance in the export";
    }
    return summary;
}

void parse_mapped_export(StatementSource& source, const MappedLayout& layout, RowSink& sink, StatementFacts* facts) {
    parse_export_listing(
        source, layout.name, [&layout](const CsvHead& head) { return recognise_mapped_export(layout, head); },
        [&layout](ByteSource& bytes) { return read_mapped_listing(bytes, layout); },
        [&layout](const ExportListing& listing) { return summarise_mapped_export(layout, listing); }, sink, facts);
}

}  // namespace quillmere
