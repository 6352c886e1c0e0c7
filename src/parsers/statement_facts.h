#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace quillmere {

// A dated line of a DBS statement that made a row, as the report needs it.
// Money is in whole cents, read exactly from the printed text; no value
// where the text holds no exact number of cents (or none was printed).
struct MadeRow {
    int page = 0;
    std::string_view line;
    // The word before the balance, when it reads as a number.
    std::optional<long long> printed_amount_cents;
    // The balance less the balance before it, when that was known.
    std::optional<long long> change_cents;
    std::optional<long long> balance_cents;
    // Whether the balance before it was known, so that the amount could be
    // worked out at all.
    bool worked_out = false;
    // Where a row prints two dates and takes the transaction's, the posting
    // date the listing is ordered by (YYYY/MM/DD); empty: the row's own.
    std::string listed_date;
};

// What an OCBC export's cells add up to, in whole cents read exactly from
// their text (a cell with more than two decimals is rounded half to even).
struct ExportTotals {
    std::string_view account;
    // The balance the newest row ends at, as the export gives it; none when
    // missing or unreadable.
    std::optional<long long> available_balance_cents;
    long long withdrawal_cents = 0;
    long long deposit_cents = 0;
    std::string_view currency = "SGD";
    // Which balance that is, in words.
    std::string_view balance_name = "available balance";
};

// A balance an export printed beside a row that is not the one below it
// (older) changed by the row's amounts.
struct PrintedBalanceBreak {
    std::size_t line;
    long long printed_cents;
    long long follows_cents;
    // Whether the row before it in time is above it in the file (a file
    // listed oldest first).
    bool earlier_row_above = false;
};

// What a parser sees in a statement besides its rows, for the run's report:
// the balances a statement prints between its rows, and the lines that
// looked like transactions but made none. Parsers report what they see; the
// run decides what it means. Every call has an empty default.
class StatementFacts {
public:
    virtual ~StatementFacts() = default;

    // DBS statements. Pages count from 1.
    virtual void listing_found() {}
    // The statement's own date, as YYYY/MM/DD.
    virtual void statement_date(std::string_view /*date*/) {}
    // An account number or a currency line starts a section of the listing.
    virtual void section_started(int /*page*/, std::string_view /*account*/,
                                 std::string_view /*currency*/) {}
    // A currency line that names no currency the statement reader knows.
    virtual void currency_unknown(int /*page*/, std::string_view /*printed_name*/) {}
    // A dated line made a row.
    virtual void row_made(const MadeRow& /*row*/) {}
    // A "Balance Brought Forward" or "Balance Carried Forward" line, with the
    // running balance at that point if there is one.
    virtual void balance_brought_forward(int /*page*/, std::optional<long long> /*amount_cents*/,
                                         std::optional<long long> /*running_cents*/) {}
    virtual void balance_carried_forward(int /*page*/, std::optional<long long> /*amount_cents*/,
                                         std::optional<long long> /*running_cents*/) {}
    // The numbers of a "Total Balance Carried Forward" line, in order
    // (withdrawals, deposits, balance), each when it reads.
    virtual void total_carried_forward(int /*page*/, std::string_view /*line*/,
                                       const std::vector<std::optional<long long>>& /*amounts_cents*/) {}
    // A page footer "Page k of n" on page `page` of the file.
    virtual void page_footer(int /*page*/, int /*printed_page*/, int /*printed_count*/) {}
    // How many pages the file has, once all are read.
    virtual void pages_read(int /*count*/) {}
    // None of its pages has a word of text: they are pictures.
    virtual void pages_without_text() {}
    // Page `page` had no text of its own and was read from its picture.
    virtual void page_read_from_picture(int /*page*/) {}
    // A dated line whose balance does not read, so it made no row.
    virtual void line_without_row(int /*page*/, std::string_view /*line*/) {}
    // A date that names no day; the row keeps it as printed.
    virtual void date_not_converted(int /*page*/, std::string_view /*raw_date*/) {}

    // PDF statements of every form. The form the first page was recognised
    // as, by its name in the format table ("dbs-card-pdf").
    virtual void format_recognised(std::string_view /*name*/) {}
    // The days the statement covers, as YYYY/MM/DD.
    virtual void statement_period(std::string_view /*first*/, std::string_view /*last*/) {}
    // A new listing starts in the same section (a card's new transactions
    // after its payments), with dates of its own order.
    virtual void listing_restarted() {}
    // A total the statement prints ("SUB-TOTAL:", "Total"), and what the rows
    // before it give; `printed_cents` is none when the amount does not read.
    virtual void total_printed(int /*page*/, std::string_view /*line*/, std::string_view /*what*/,
                               std::optional<long long> /*printed_cents*/, long long /*rows_give_cents*/) {}
    // A page that does not fit the layout of the first, in words; what it
    // means for its rows is in `what`.
    virtual void page_layout_changed(int /*page*/, std::string_view /*what*/) {}

    // OCBC exports.
    virtual void export_read(const ExportTotals& /*totals*/) {}
    // No "Available Balance" record above the table, or one whose amount
    // does not read: the balances then start from 0. `what` says which
    // balance is missing, where that is not the available balance.
    virtual void available_balance_missing(bool /*record_present*/, std::string_view /*what*/ = {}) {}
    // Rows the bank has not settled yet, which an export keeps.
    virtual void pending_rows(std::size_t /*count*/) {}
    // A row dated against the order of the rows around it (`newest_first`
    // says which order that is); `before` is the date of the row above it.
    virtual void date_out_of_order(std::size_t /*line*/, std::string_view /*date*/,
                                   std::string_view /*before*/, bool /*newest_first*/) {}
    // A file's dates run one way and the order its layout states the other:
    // the rows follow the dates.
    virtual void order_contradicted(bool dates_newest_first) { (void)dates_newest_first; }
    // The header has no column for the withdrawals or the deposits.
    virtual void column_missing(std::string_view /*title*/) {}
    // A second header on `line`: what came before it is not read.
    virtual void header_repeated(std::size_t /*line*/, std::size_t /*rows_before*/) {}
    // The file ends inside a quoted cell that starts on `line`.
    virtual void ends_inside_quote(std::size_t /*line*/) {}
    // A record after the header without a readable date that is no detail
    // of the transaction above it; `line` is where it starts in the file.
    virtual void record_dropped(std::size_t /*line*/) {}
    // Text in a cell beyond the header's columns, which joined the row's
    // description.
    virtual void extra_cell(std::size_t /*line*/, std::string_view /*text*/) {}
    // An amount cell that did not read (counted as 0), or that has more than
    // two decimals.
    virtual void amount_unreadable(std::size_t /*line*/, std::string_view /*cell*/) {}
    virtual void amount_beyond_cents(std::size_t /*line*/, std::string_view /*cell*/) {}
    // An export's printed balances compared with the row below each.
    virtual void printed_balances_checked(std::size_t /*compared*/) {}
    // An export's printed balance that does not follow from the row below.
    virtual void printed_balance_break(const PrintedBalanceBreak& /*gap*/) {}
    // An export whose printed balances do not follow from one another in
    // `breaks` places (or are not all printed): the balances were worked
    // back from the newest row's, `newest_cents`, instead.
    virtual void printed_balances_replaced(std::size_t /*breaks*/, long long /*newest_cents*/) {}
    // Why an export gave no rows at all (what also went to the debug log).
    virtual void export_failed(std::string_view /*reason*/) {}
    // A statement of a bank that Quillmere knows, in a shape none of that
    // bank's forms takes: not read, for `reason`.
    virtual void statement_form_unknown(std::string_view /*reason*/) {}
};

}  // namespace quillmere
