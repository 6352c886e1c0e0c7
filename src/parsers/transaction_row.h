#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// One transaction, with the eight fields of the consolidated file. A missing
// amount (no value) is distinct from an amount of 0: the file writes the first
// as an empty field and the second as a number.
struct TransactionRow {
    std::string source_file_name;
    std::string account_number;
    std::string transaction_date;
    std::string description;
    std::optional<double> withdrawal_amount;
    std::optional<double> deposit_amount;
    double balance = 0.0;
    std::string currency;

    bool operator==(const TransactionRow&) const = default;
};

// Where a row starts in its file: the 1-based line of an export's record,
// or the page and the line on that page of a statement; 0 where unknown.
struct RowPlace {
    int page = 0;
    std::size_t line = 0;

    bool operator==(const RowPlace&) const = default;
};

// A row handed on without copying its texts: they belong to the parser and
// stay valid only for the call that hands the row over.
struct TransactionRowView {
    std::string_view source_file_name;
    std::string_view account_number;
    std::string_view transaction_date;
    std::string_view description;
    std::optional<double> withdrawal_amount;
    std::optional<double> deposit_amount;
    double balance = 0.0;
    std::string_view currency;
    // Description lines printed after a page break that the description
    // leaves out; only to tell the row from the same row of another
    // statement, never written.
    std::string_view description_after_page_break;
    // The row's category, when the run gives its rows categories; from a
    // parser, the bank's own category of the row where its export has one.
    std::string_view category;
    RowPlace place;
};

inline TransactionRowView view_of(const TransactionRow& row) {
    return {row.source_file_name, row.account_number,    row.transaction_date, row.description,
            row.withdrawal_amount, row.deposit_amount, row.balance,          row.currency, {}, {}, {}};
}

// Where a parser hands its rows, one at a time, in its order, so that no
// file's rows need to be held all at once. A failure of the sink (a full
// disk) reaches the parser's caller.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void add(const TransactionRowView& row) = 0;
    // Several rows at once, in order, for sinks that work faster that way.
    virtual void add_all(const std::vector<TransactionRowView>& rows) {
        for (const TransactionRowView& row : rows) add(row);
    }
    // Whether take_back() can forget the rows of the file being read, which
    // a reader needs before it hands rows on while it is still reading.
    virtual bool can_take_back() const { return false; }
    // Forgets every row of the file being read that came so far, as if none
    // had come: a reader that handed them on as it read found that the file
    // must be read another way, and starts again. Only where can_take_back()
    // said so, and before the reader told anything else about the file.
    virtual void take_back() { throw std::logic_error("these rows cannot be taken back"); }
};

// Keeps copies of the rows, for callers that want them all.
class RowCollector : public RowSink {
public:
    void add(const TransactionRowView& row) override {
        rows.push_back({std::string(row.source_file_name), std::string(row.account_number),
                        std::string(row.transaction_date), std::string(row.description),
                        row.withdrawal_amount, row.deposit_amount, row.balance,
                        std::string(row.currency)});
    }
    std::vector<TransactionRow> rows;
};

// The column titles of the fields above, in the same order.
inline constexpr std::array<std::string_view, 8> kColumnTitles = {
    "Source File Name", "Account Number",    "Transaction Date", "Description",
    "Withdrawal Amount", "Deposit Amount", "Balance",          "Currency",
};

}  // namespace quillmere
