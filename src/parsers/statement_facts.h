#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace quillmere {

// What a parser sees in a statement besides its rows, for the run's report:
// the balances a statement prints between its rows, and the lines that
// looked like transactions but made none. Parsers report what they see; the
// run decides what it means. Every call has an empty default.
class StatementFacts {
public:
    virtual ~StatementFacts() = default;

    // DBS statements. Pages count from 1.
    virtual void listing_found() {}
    // A dated line made a row: its page and text, the amount printed before
    // its balance when that word reads as a number, and the withdrawal or
    // deposit worked out from the balances when the balance before it was
    // known.
    virtual void row_made(int /*page*/, std::string_view /*line*/,
                          std::optional<double> /*printed_amount*/,
                          std::optional<double> /*worked_out_amount*/) {}
    // A "Balance Brought Forward" or "Balance Carried Forward" line whose
    // amount reads, with the running balance at that point if there is one.
    virtual void balance_brought_forward(int /*page*/, std::string_view /*account*/,
                                         std::string_view /*currency*/, double /*amount*/,
                                         std::optional<double> /*running_balance*/) {}
    virtual void balance_carried_forward(int /*page*/, double /*amount*/,
                                         std::optional<double> /*running_balance*/) {}
    // A dated line whose balance does not read, so it made no row.
    virtual void line_without_row(int /*page*/, std::string_view /*line*/) {}
    // A date that names no day; the row keeps it as printed.
    virtual void date_not_converted(int /*page*/, std::string_view /*raw_date*/) {}

    // OCBC exports.
    virtual void export_read(double /*opening_balance*/, double /*available_balance*/) {}
    // A record after the header without a readable date that is no detail
    // of the transaction above it; `line` is where it starts in the file.
    virtual void record_dropped(std::size_t /*line*/) {}
    // An amount cell that did not read (counted as 0), or that has more than
    // two decimals.
    virtual void amount_unreadable(std::size_t /*line*/, std::string_view /*cell*/) {}
    virtual void amount_beyond_cents(std::size_t /*line*/, std::string_view /*cell*/) {}
    // Why an export gave no rows at all (what also went to the debug log).
    virtual void export_failed(std::string_view /*reason*/) {}
};

}  // namespace quillmere
