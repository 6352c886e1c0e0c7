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

// "Page 2 of 5", as words of their own anywhere in the line; "PAGE 2 OF 5"
// only when `any_case` (the DBS consolidated statement's capitals are no
// page number).
struct PrintedPageNumber {
    int page;
    int count;
};
std::optional<PrintedPageNumber> page_number_in(const std::vector<std::string_view>& words, bool any_case = false);

// "01 Oct 2024 to 31 Oct 2024" among the words ("to" in any case).
std::optional<StatementPeriod> period_in(const std::vector<std::string_view>& words);

// A date as a statement's header prints it, at `at` among the words: "23
// May 2024", "01 AUG 23" or "01-08-2023"; `taken` gives how many words it
// took.
std::optional<CalendarDate> printed_date_at(const std::vector<std::string_view>& words, std::size_t at,
                                            std::size_t* taken = nullptr);

// The date right after the words of `label` (case ignored; a colon after
// it, apart or stuck to its last word, skipped): "Statement Date: 23 May
// 2024".
std::optional<CalendarDate> date_after_label(const std::vector<std::string_view>& words,
                                             std::string_view label);

// A header that prints its labels on one line and their values on the next
// ("STATEMENT DATE PAYMENT DUE DATE" above "01-08-2023 24-08-2023"): where
// `label` stands in a line of labels with no date after it, which of the
// line's dates it names, counted from 0 (the labels that end in "DATE"
// before it).
std::optional<std::size_t> date_label_index(const std::vector<std::string_view>& words, std::string_view label);

// The `index`th date of a line of values, counted from 0.
std::optional<CalendarDate> nth_printed_date(const std::vector<std::string_view>& words, std::size_t index);

// The statement date a page prints, after its label or on the line below a
// line of labels.
std::optional<CalendarDate> statement_date_in(const std::vector<std::vector<std::string_view>>& lines);

// Whether `words` hold the words of `phrase` one after the other, ignoring
// ASCII case; from the first word only when `at_start`.
bool holds_phrase(const std::vector<std::string_view>& words, std::string_view phrase, bool at_start = false);

// An account or card number after `marker` in the line ("Account No.
// 123-45678-9"; points, colons and spaces between them skipped): its digits
// with the hyphens (and, for a card's groups, the spaces) between them, at
// least four digits.
std::optional<std::string> number_after(std::string_view line, std::string_view marker,
                                        bool spaces_between = false);

// A column header whose titles are printed over two lines, each title's
// first word above the rest ("Transaction Value" above "Date Date
// Description"): the words of the line above and the line below interleaved,
// title by title, then the rest of the line below ("Transaction Date Value
// Date Description").
std::vector<std::string> stacked_titles(const std::vector<std::string_view>& above,
                                        const std::vector<std::string_view>& below);

// Whether a line, or a header stacked over it and the one or two lines
// before it, starts with `phrase`: the header's words when so. A stacked
// header must also hold each of `titles`, so that its first lines alone are
// not taken for all of it.
std::optional<std::vector<std::string>> header_starting(const std::vector<std::vector<std::string_view>>& lines,
                                                        std::size_t last, std::string_view phrase,
                                                        const std::vector<std::string_view>& titles = {});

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
    // A line that gives the statement's date ("Statement Date: 23 May
    // 2024", or a line of labels and the values below it), or its period
    // when `with_period`; true when the line was one of those.
    bool read_statement_date(const std::vector<std::string_view>& words, bool with_period);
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
    bool taking_description() const { return takes_lines_; }
    // The last row's description goes on with the lines that follow (its
    // detail, carried over a page break).
    void resume_description() { takes_lines_ = last_row_.has_value(); }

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
    RowPlace last_row_place_;
    std::size_t line_on_page_ = 0;
    bool takes_lines_ = false;
    int footer_page_ = 0;
    // The previous line was a line of labels: the date of the line below
    // that the statement date's label names.
    std::optional<std::size_t> statement_date_below_;
};

}  // namespace quillmere
