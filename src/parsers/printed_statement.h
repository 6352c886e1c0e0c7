#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parsers/statement_dates.h"
#include "parsers/statement_facts.h"
#include "parsers/transaction_row.h"

namespace quillmere {

// Reads the text lines of one PDF statement, page after page. One object
// reads one file.
class PdfStatementLines {
public:
    virtual ~PdfStatementLines() = default;
    // The lines that follow are on page `page_number`, counted from 1.
    virtual void start_page(int page_number) = 0;
    virtual void apply(std::string_view line) = 0;
    // Hands on the last row; call once after the last line.
    virtual void finish() = 0;
};

// The three-letter code of the currency a statement's currency line names
// ("SINGAPORE DOLLAR" gives "SGD"); `upper_line` is in capitals.
std::optional<std::string_view> currency_code_of(std::string_view upper_line);

// "Page 2 of 5", as words of their own anywhere in the line (as printed:
// "PAGE 2 OF 5" is no page number).
struct PrintedPageNumber {
    int page;
    int count;
};
std::optional<PrintedPageNumber> page_number_in(const std::vector<std::string_view>& words);

// "01 Oct 2024 to 31 Oct 2024" among the words ("to" in any case).
std::optional<StatementPeriod> period_in(const std::vector<std::string_view>& words);

// The first "23 May 2024" after the words of `label` (case ignored).
std::optional<CalendarDate> date_after_label(const std::vector<std::string_view>& words,
                                             std::string_view label);

// Whether `words` hold the words of `phrase` one after the other, ignoring
// ASCII case; from the first word only when `at_start`.
bool holds_phrase(const std::vector<std::string_view>& words, std::string_view phrase, bool at_start = false);

// An account or card number after `marker` in the line ("Account No.
// 123-45678-9"; points, colons and spaces between them skipped): its digits
// with the hyphens (and, for a card's groups, the spaces) between them, at
// least four digits.
std::optional<std::string> number_after(std::string_view line, std::string_view marker,
                                        bool spaces_between = false);

// A statement's printed lines made into rows, whatever its form: the
// period the rows' days fall in, sections of an account or card, and the
// lines under a row that lengthen its description. Each form says what its
// lines mean in read_line().
class PrintedListing : public PdfStatementLines {
public:
    PrintedListing(std::string_view file_path, RowSink& sink, StatementFacts* facts);

    void start_page(int page_number) override;
    void apply(std::string_view line) override;
    void finish() override;

protected:
    // One trimmed line that is not blank, and its words.
    virtual void read_line(std::string_view line, const std::vector<std::string_view>& words) = 0;

    void set_period(const StatementPeriod& period);
    // The day of a row that prints no year, placed in the period; the date
    // as printed when it cannot be (noted as a date that names no day).
    std::string row_date(int day, int month, std::string_view printed);

    // A new account or card: its rows, balances and totals are its own.
    void start_section(std::string account_number, std::string currency_code);

    void add_row(std::string date, std::string description, std::optional<long long> withdrawal_cents,
                 std::optional<long long> deposit_cents, long long balance_cents, const MadeRow& made);
    // A line under the last row: part of its description while it takes
    // lines (until a marker, a new section or a new page).
    void add_description_line(std::string_view line);
    void stop_description() { takes_lines_ = false; }

    static std::string joined(const std::vector<std::string_view>& words, std::size_t first, std::size_t end);

    RowSink& sink;
    StatementFacts& facts;
    int page = 1;
    std::string account = "Unknown";
    std::string currency = "SGD";

private:
    static inline StatementFacts ignored_facts;
    std::string filename_;
    std::optional<StatementPeriod> period_;
    std::optional<TransactionRow> last_row_;  // made, not yet handed on
    bool takes_lines_ = false;
    int footer_page_ = 0;
};

}  // namespace quillmere
