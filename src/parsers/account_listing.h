#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parsers/printed_statement.h"

namespace quillmere {

// What an account statement prints around its rows, in the words of one
// bank's form. Each row prints its amount and the balance after it.
struct AccountListingForm {
    // The column header starts with these words ("Date Description")...
    std::string_view header_start;
    // ...and has a column of each of these titles.
    std::vector<std::string_view> column_titles;
    std::string_view brought_forward;  // "Balance Brought Forward"
    std::string_view carried_forward;  // "Balance Carried Forward"; empty where none is printed
    std::string_view account_marker;   // "Account No"; empty where the account line has none
    // A line of this first word and the sums of the withdrawals and the
    // deposits (and, `total_with_balance`, the closing balance) ends an
    // account; empty where the form prints none.
    std::string_view total_label;
    bool total_with_balance = false;
    // Rows print a value date after the transaction date.
    bool value_dates = false;
    // The account's own line where it carries no marker ("One Account
    // 000-000-000-0"): its number, or none for any other line.
    std::optional<std::string> (*account_line)(const std::vector<std::string_view>& words) = nullptr;
    // Each money column's currency printed under its title ("SGD SGD SGD").
    bool currency_under_titles = false;
    // Where the listing ends ("End of Transaction Details"); empty where nothing says so.
    std::string_view end_marker = {};
    // The lines under a row that are part of its description, at most, of
    // at most so many words each; the rest of a page (the bank's terms) is
    // not. With `details_over_page_break`, a row's detail goes on after the
    // next page's column header.
    std::size_t detail_lines = static_cast<std::size_t>(-1);
    std::size_t detail_words = static_cast<std::size_t>(-1);
    bool details_over_page_break = false;
    // A row that prints two dates is the second's ("Bill Date Txn Date").
    bool second_date_is_transaction = false;
    // A line of an amount and a balance without a date is a row of the day
    // above ("31 Mar BONUS INTEREST PAYMENT" over "CR INTEREST 0.01 16.90"),
    // the dated line's words before its own.
    bool undated_rows = false;
    // A line that ends a page's rows and says nothing ("To be continued...").
    std::string_view page_end_marker = {};
};

// The rows of an account statement: the balance printed on each row tells
// whether its amount was taken out or paid in, and the balances printed
// before and after the rows are checked against them.
class AccountListing : public PrintedListing {
public:
    AccountListing(const AccountListingForm& form, std::string_view file_path, RowSink& sink,
                   StatementFacts* facts);

    void start_page(int page_number) override;

protected:
    void read_line(std::string_view line, const std::vector<std::string_view>& words) override;

private:
    // The column header this line ends, alone or with the lines above it.
    std::optional<std::vector<std::string>> header_before(std::string_view line,
                                                          const std::vector<std::string_view>& words);
    void read_header(const std::vector<std::string_view>& words);
    void read_total(std::string_view line, const std::vector<std::string_view>& words);
    bool read_row(std::string_view line, const std::vector<std::string_view>& words);
    // A row whose date is known: `heading` the words of the dated line above
    // an undated row, which start its description.
    bool read_dated_row(std::string_view line, const std::vector<std::string_view>& words, int day, int month,
                        std::string printed_date, const std::string& heading);
    void change_section(std::string account_number, std::string currency_code);

    const AccountListingForm& form_;
    bool in_listing_ = false;
    // The page's column header lacks a column, so its rows cannot be told
    // apart from their neighbours' columns.
    bool page_unreadable_ = false;
    std::optional<long long> last_balance_;
    // The lines before this one, for a header printed over several.
    std::vector<std::string> lines_before_;
    long long withdrawals_ = 0;  // the section's, from the rows
    long long deposits_ = 0;
    std::size_t detail_lines_ = 0;  // under the last row
    // The last dated line without amounts, for the undated rows under it.
    std::string last_date_;
    std::string dated_heading_;
    // The last row's detail may go on (no total, balance or account line
    // since), and does go on after the next page's column header.
    bool row_detail_open_ = false;
    bool resume_after_header_ = false;
};

// Money as statements print it: digits with thousands commas, a point and
// two decimals ("1,234.56"), in whole cents.
std::optional<long long> printed_money(std::string_view word);

}  // namespace quillmere
