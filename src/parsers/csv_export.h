#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/file_bytes.h"
#include "core/platform.h"
#include "parsers/recognition.h"
#include "parsers/statement_facts.h"
#include "parsers/transaction_row.h"
#include "sources/csv_reader.h"
#include "sources/csv_reader.h"
#include "sources/statement_source.h"

namespace quillmere {

// What the banks' CSV exports have in common: a preamble of "label,value"
// records about the account, a header naming the columns, and one record
// per transaction with no running balance, which is worked back from a
// balance that the preamble gives.

// A file that says it is an export of one layout but does not fit it: the
// message names the layout and what was missing.
class ExportLayoutMismatch : public std::runtime_error {
public:
    ExportLayoutMismatch(std::string_view layout, std::string_view what)
        : std::runtime_error(std::string(layout) + ": " + std::string(what)), what_(what) {}
    // What was wrong, without the layout's name.
    const std::string& detail() const { return what_; }

private:
    std::string what_;
};

// The first records of a CSV file, enough to tell its layout by.
class CsvHead {
public:
    // How much of a file's start is looked at.
    static constexpr std::size_t kBytes = StatementSource::kHeadBytes;

    // The records of `bytes` up to the last whole line; where the bytes are
    // no CSV text (not UTF-8, say), the records before that point.
    static CsvHead read(std::string_view bytes);
    // The same bytes with each line read as records of its own, so that a
    // quote left open (a damaged preamble) hides no record below it.
    static CsvHead read_lines_apart(std::string_view bytes);

    const std::vector<std::vector<std::string>>& records() const { return records_; }
    // The first record whose first cell, trimmed, is `label` (case as
    // given), or none.
    const std::vector<std::string>* labelled(std::string_view label) const;
    // The first record whose first cell, trimmed, starts with `prefix`
    // ignoring ASCII case.
    const std::vector<std::string>* starting_with(std::string_view prefix) const;
    // The first record that has every one of `titles` as a cell, ignoring
    // ASCII case and white space.
    const std::vector<std::string>* with_titles(const std::vector<std::string_view>& titles) const;

private:
    std::vector<std::vector<std::string>> records_;
};

// A cell trimmed and with every run of white space (line breaks and padding
// included) made one space.
std::string collapsed_text(std::string_view cell);

// Whether two texts are the same ignoring ASCII case.
bool same_ignoring_case(std::string_view a, std::string_view b);

// Whether a header cell is `title`, ignoring ASCII case and white space:
// exports write " Misc Reference" and "Withdrawals(SGD)".
bool is_column_title(std::string_view cell, std::string_view title);

// A date as the banks' exports and spreadsheets that saved them again print
// it, always day first (Singapore's order): "27 Jan 2026", "27 Jan 26",
// "27-Jan-26", "27-Jan-2026", "27/01/2026", "7/1/2026", "27-01-2026" and
// "2026-01-27". A month's English three-letter name in any case; a two-digit
// year is 20YY. A real day: YYYYMMDD as a number.
std::optional<int> read_day_first_date(std::string_view cell);

// Where an export's cells come from: a CSV file as written, or a sheet of
// a workbook, whose date cells the workbook reader writes as YYYY-MM-DD
// (which read_day_first_date() reads) whatever the bank printed before a
// spreadsheet saved the file again.
enum class CellSource { csv_file, workbook_sheet };

// An amount cell in whole cents: empty or blank is 0; "SGD " before the
// number is allowed. `exact` is false for more than two decimals (rounded
// half to even) and `readable` false for text that is no number, a number
// in scientific form (a spreadsheet's "7.22E+11" is a reference it
// reformatted, not money) or a number beyond a hundred billion (0).
struct AmountCell {
    long long cents = 0;
    bool readable = true;
    bool exact = true;
};
AmountCell read_amount_cell(std::string_view cell);

// An amount cell as banks print a signed amount, besides a leading minus:
// a trailing minus ("8,298.89-"), parentheses ("(1,433.84)") and a plus
// before or after it ("+64.20", "1,200.00+") give the sign; a trailing "CR" or "DR" ("1,116.80 CR",
// any case, with or without a space) says which way the money went,
// whatever a column's sign would say.
struct SignedAmountCell {
    enum class Side { by_sign, credit, debit };
    AmountCell amount;  // signed; a credit or debit marked one as printed
    Side side = Side::by_sign;
};
SignedAmountCell read_signed_amount_cell(std::string_view cell);

// The account or card number in a preamble value such as "DBS Multiplier
// Account 123-456789-0": its last word of digits and hyphens that holds at
// least four digits, or none.
std::optional<std::string> account_number_in(std::string_view text);

// A card number as every form shows it, however the bank wrote it
// ("4119110012340002", "XXXXXXXXXXXX0002", "4119 11•• •••• 0002"): its last
// four digits after "XXXX-XXXX-XXXX-", as the banks' own receipts print
// it. Text with fewer than four digits is no card number and stays as is.
std::string masked_card_number(std::string_view number);

// Whether a cell is a card number, whole or masked: 12 to 19 places that are
// digits or a bank's mask ("X", "*", "•"), at least four of them digits,
// with spaces or hyphens between groups.
bool is_card_number(std::string_view text);

// How an export's table is laid out, as its parser describes it.
struct ExportTableLayout {
    std::string_view title;  // "DBS card export"
    std::string_view date_title;
    // Columns whose texts make the description, joined: the first group of
    // which a header has any column, those it lacks left out.
    std::vector<std::vector<std::string_view>> description_titles;
    // With no deposit column, the withdrawal column holds a signed amount:
    // positive a withdrawal (a card's charge), negative a deposit.
    std::string_view withdrawal_title;
    std::string_view deposit_title;
    // A column of the balance after each row, where the export prints one.
    std::string_view balance_title = {};
    // Columns of the amount in a foreign currency, which joins the
    // description as "MYR 94.90".
    std::string_view foreign_currency_title = {};
    std::string_view foreign_amount_title = {};
    // A record without a date whose description is this gives the balance
    // before the rows (as the amount columns read it) and no row.
    std::string_view opening_balance_label = {};
    // "Settled" or "Pending", where a header has such a column.
    std::string_view status_title;
    // The column of the bank's transaction code ("INT"), the first of these
    // titles a header has: it describes a row whose description cells are
    // blank, spelled out by `spell_code` where that knows the code.
    std::vector<std::string_view> code_titles;
    std::string_view (*spell_code)(std::string_view code) = nullptr;
    std::function<std::optional<int>(std::string_view)> read_date;
    // A record that starts another part of the table with its own account,
    // as a card export's "Main credit card ..." line: that account, or none
    // when the record is no such line. Empty when the layout has none.
    std::function<std::optional<std::string>(const std::vector<std::string_view>&)> section_account;
    // Tells the layout's sheet among a workbook's sheets.
    Recognition (*recognise)(const CsvHead& head) = nullptr;
    // Its summary comes from the preamble alone and its balances are worked
    // back from it: its rows can be handed on as they are read.
    bool summary_from_preamble = false;
};

// One transaction of an export. Its description lies in the listing's text.
struct ExportRow {
    int date = 0;  // YYYYMMDD
    long long withdrawal_cents = 0;
    long long deposit_cents = 0;
    long long balance_cents = 0;  // after this row, once worked out
    std::uint32_t description_offset = 0;
    std::uint32_t description_length = 0;
    std::uint32_t account = 0;  // in ExportListing::accounts
    std::uint32_t part = 0;     // the part of the table it is in, listed in one order
    std::uint32_t line = 0;     // a file under 4 GiB has fewer lines
    // The bank's category of the row, in the listing's text after its description.
    std::uint16_t category_length = 0;
    bool pending = false;
    // Whether `balance_cents` is the balance the export printed.
    bool balance_printed = false;
};

// An amount cell that did not read, or had more than two decimals.
struct ExportAmountNote {
    std::size_t line;
    std::string cell;
    bool unreadable;
};

// A cell with text beyond the header's columns: it joins its row's
// description.
struct ExportExtraCell {
    std::size_t line;
    std::string text;
};

// What a table gave: its rows in file order and what was wrong with it.
struct ExportListing {
    // The records above the first header (and section line), as read.
    std::vector<std::vector<std::string>> preamble;
    std::vector<std::string> accounts;  // the accounts of the sections, in order
    // Each account's currency, where the rows tell it; empty: the summary's.
    std::vector<std::string> currencies;
    std::basic_string<char, std::char_traits<char>, platform::LargeBlockAllocator<char>> descriptions;
    std::vector<ExportRow, platform::LargeBlockAllocator<ExportRow>> rows;
    std::vector<ExportAmountNote> amount_notes;
    std::vector<ExportExtraCell> extra_cells;
    std::vector<std::size_t> dropped_lines;
    std::size_t open_quote_line = 0;
    // Whether the rows' dates run against the order the file's layout
    // states, and which way they run.
    std::optional<bool> order_contradicted_newest_first;
    // What the layout's opening balance record gave, as the amount columns
    // read it (a card's charge positive).
    std::optional<long long> opening_balance_cents;

    std::string_view description(const ExportRow& row) const {
        return std::string_view(descriptions).substr(row.description_offset, row.description_length);
    }
    std::string_view category(const ExportRow& row) const {
        return std::string_view(descriptions).substr(row.description_offset + row.description_length,
                                                     row.category_length);
    }
};

// Takes each row of a table as it is read.
class ExportRowTaker {
public:
    virtual ~ExportRowTaker() = default;
    // The row, its description in the listing's text. May throw to stop
    // the reading.
    virtual void take(const ExportListing& listing, const ExportRow& row) = 0;
};

// Reads the table of an export laid out as `layout`: its header is a record
// whose first cell is the date column's title. Throws
// ExportLayoutMismatch when no header is found or a header lacks a column
// the layout needs; std::runtime_error for bytes that are not CSV text.
// With a `taker`, each row goes to it and the listing keeps neither the row
// nor its description.
ExportListing read_export_listing(ByteSource& source, const ExportTableLayout& layout,
                                  ExportRowTaker* taker = nullptr);

// An export without a header: each record is one transaction, its cells in
// fixed places, the amount signed (negative a withdrawal or a card's charge).
struct HeaderlessLayout {
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::string_view title;
    std::size_t date_column = 0;
    std::size_t description_column = 1;
    std::size_t amount_column = 2;
    std::size_t balance_column = kNone;
    // The record's account or card, where the record tells it.
    std::optional<std::string> (*account)(const std::vector<std::string_view>& cells) = nullptr;
    // Text of the description that is no part of it (a card's number).
    std::string_view (*description_noise)(std::string_view description) = nullptr;
};

// Reads an export laid out as `layout`: records whose first cell is no
// date are left out (blank ones silently). Throws ExportLayoutMismatch when
// no record is a transaction; std::runtime_error for bytes that are not CSV
// text.
ExportListing read_headerless_listing(ByteSource& source, const HeaderlessLayout& layout);

// A preamble record's value: the cell after its label, trimmed.
std::optional<std::string_view> preamble_value(const ExportListing& listing, std::string_view label);

// The balance that the newest row ends at, as the preamble gives it.
struct NewestBalance {
    std::optional<long long> cents;
    // Which balance it is, for the report: "ledger balance".
    std::string name;
    // When there is none: why not, in words ("no ledger or available
    // balance above the table").
    std::string missing;
    // Whether the preamble had the record, only its amount did not read.
    bool record_present = false;
};

// A balance cell of the preamble ("50211.30", "SGD 5,000.00"), exactly.
std::optional<long long> read_balance_value(std::string_view value);

// What becomes of balances an export prints beside each row.
enum class PrintedBalances {
    none,          // it prints none: they are worked back from the newest balance
    checked,       // kept as printed; each that does not follow from the one before it is a finding
    where_chained  // kept when every one follows from the one before it, else
                   // worked back from the newest row's, and the report says so
};

// What an export is, besides its table.
struct ExportSummary {
    std::string account;   // for the report: the first section's
    std::string currency = "SGD";
    NewestBalance balance;
    PrintedBalances printed_balances = PrintedBalances::none;
};

// A card export that prints no balance: its account is the first card its
// rows name ("Unknown" when none does) and its balances start from 0.
ExportSummary summarise_card_export_without_balance(const ExportListing& listing);

// Orders the rows newest first (an export lists them so unless its dates say
// otherwise; rows of one day keep the file's order), works each row's
// balance back from the newest balance (0 when there is none), tells
// `facts` what it found and hands the rows to `sink`.
void hand_on_export(std::string_view file_path, ExportListing& listing, const ExportSummary& summary,
                    RowSink& sink, StatementFacts& facts);

// Rows handed to a sink many at a time, each dated from YYYYMMDD written as
// YYYY/MM/DD into the batch's own text, which stays put until handed on.
class DatedRowBatch {
public:
    DatedRowBatch(RowSink& sink, std::size_t rows);
    // `row`, its transaction date set from `date`.
    void add(TransactionRowView row, int date);
    // Hands on the rows still held.
    void finish();

private:
    static constexpr std::size_t kBatch = std::size_t{1} << 15;
    RowSink& sink_;
    std::vector<TransactionRowView> rows_;
    std::vector<std::array<char, 10>> dates_;  // never grows past its first capacity
};

// For readers of other tables into an ExportListing:
// A cell without white space at either end.
std::string_view trimmed(std::string_view cell);
// Adds a row's amounts to what the rows move, which the balances, held as
// doubles, must hold to the cent: throws ExportLayoutMismatch naming
// `title` and the line when they cannot.
void count_moved(long long& moved_cents, const ExportRow& row, std::size_t line, std::string_view title);
// Runs `read` over a scanner's records: a failure there is passed on, but
// bytes that are not UTF-8 further on are the worse fault and win.
void read_records_checking_utf8(CsvScanner& scanner, const std::function<void()>& read);
// Adds a cell's text, white space collapsed, to the description of `row`,
// the last row being described, after a space when it has text already.
void append_description_cell(ExportListing& listing, const ExportRow& row, std::string_view cell);

// Tells a form's sheet among a workbook's sheets.
using SheetRecogniser = std::function<Recognition(const CsvHead&)>;

// The table of an export as CSV bytes: the file itself, or for an Excel
// workbook (told by its first bytes, whatever its name) the text of the
// first sheet that `recognise` takes, else of its first sheet with cells.
// Throws as read_export_file() says.
class ExportTableSource {
public:
    ExportTableSource(StatementSource& source, const SheetRecogniser& recognise);
    ByteSource& bytes() { return text_ ? static_cast<ByteSource&>(*text_) : *file_; }
    CellSource cells() const { return text_ ? CellSource::workbook_sheet : CellSource::csv_file; }

private:
    ByteSource* file_ = nullptr;
    std::optional<TextByteSource> text_;
};

// Calls `read` with the bytes of the export in `source`, as
// ExportTableSource gives them, and where they come from. A file that cannot be opened or read, or is
// too large, fails with std::runtime_error in words, and so does a
// workbook that cannot be read.
template <typename Read>
auto read_export_file(StatementSource& source, const SheetRecogniser& recognise, Read&& read) {
    try {
        ExportTableSource table(source, recognise);
        return read(table.bytes(), table.cells());
    } catch (const platform::FileTooLarge&) {
        throw std::runtime_error(std::string(kCsvFileTooLarge));
    } catch (const std::system_error& failure) {
        throw std::runtime_error("cannot open file: " + failure.code().message());
    }
}

// Reads one export laid out as `layout`: the preamble is read by
// `summarise`. A file that cannot be read or does not fit gives no rows, a
// line in the debug log and the reason to `facts`; only a debug log that
// cannot be written, or a sink that fails, throws.
void parse_export(StatementSource& source, const ExportTableLayout& layout,
                  const std::function<ExportSummary(const ExportListing&)>& summarise, RowSink& sink,
                  StatementFacts* facts);

// The same for an export without a header; `recognise` tells its sheet in
// a workbook.
void parse_headerless_export(StatementSource& source, const HeaderlessLayout& layout,
                             const SheetRecogniser& recognise,
                             const std::function<ExportSummary(const ExportListing&)>& summarise, RowSink& sink,
                             StatementFacts* facts);

// What both do: the table is read by `read_listing`, and a failure is
// named with `title`.
void parse_export_listing(StatementSource& source, std::string_view title,
                          const SheetRecogniser& recognise,
                          const std::function<ExportListing(ByteSource&)>& read_listing,
                          const std::function<ExportSummary(const ExportListing&)>& summarise, RowSink& sink,
                          StatementFacts* facts);

}  // namespace quillmere
