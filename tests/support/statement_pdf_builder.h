#pragma once

#include <optional>
#include <string>
#include <vector>

#include "simple_pdf.h"

namespace quillmere::fixtures {

// One transaction as a statement prints it.
struct PrintedEntry {
    std::string date;        // as printed: "01 Oct", "20 MAY", "02/07"
    std::string description;
    long long amount_cents = 0;
    bool credit = false;     // paid in, or a card's payment or refund
    std::vector<std::string> more_lines;  // printed under it
    std::string value_date;  // OCBC accounts; the date again when empty
    // OCBC cards: a credit's closing parenthesis printed apart, "(750.00 )".
    bool parenthesis_apart = false;
};

// An entry as the tests write one out: its date as printed, its words, its
// amount, and any lines printed under it.
PrintedEntry printed_entry(std::string date, std::string description, long long cents, bool credit = false,
                           std::vector<std::string> more_lines = {});

struct PrintedAccount {
    std::string number;
    long long brought_forward_cents = 0;
    std::vector<PrintedEntry> entries;
    std::string currency_name = "SINGAPORE DOLLAR";  // DBS statements print it
    std::string currency_code = "SGD";               // UOB prints it under its money titles
    std::string product = "One Account";             // UOB prints it before the number
};

struct PrintedCard {
    std::string holder;
    std::string number;  // "4119 1100 2233 0001" for DBS, "5488-2926-6730-9473" for OCBC
    std::optional<long long> previous_balance_cents;  // owed
    std::vector<PrintedEntry> entries;
    // DBS: "NEW TRANSACTIONS <holder>" before the entry of this index (none
    // when there is no such entry); the sub-total adds up the entries from it.
    std::size_t new_transactions_at = 0;
};

struct PrintedStatementLayout {
    std::string first_day = "01 Oct 2024";  // the period, for accounts
    std::string last_day = "31 Oct 2024";   // the period's end, or the cards' statement date
    int lines_per_page = 40;
    bool page_numbers = true;  // "Page k of n" under each page
};

// The text lines of each page, as a PDF text reader gives them.
using PrintedPages = std::vector<std::vector<std::string>>;

PrintedPages dbs_account_statement(const std::vector<PrintedAccount>& accounts,
                                   const PrintedStatementLayout& layout = {});
PrintedPages ocbc_account_statement(const std::vector<PrintedAccount>& accounts,
                                    const PrintedStatementLayout& layout = {});
PrintedPages dbs_card_statement(const std::vector<PrintedCard>& cards, const PrintedStatementLayout& layout = {});
PrintedPages ocbc_card_statement(const std::vector<PrintedCard>& cards, const PrintedStatementLayout& layout = {});
// UOB's "Statement of Account": "Period: … to …", each account's line, the
// column header with the currency under each money title, the rows and
// their detail lines, "Total" with the closing balance; every page ends
// with a paragraph of terms, and the next repeats the period, "Account
// Transaction Details" and the column header, not the account's line.
PrintedPages uob_account_statement(const std::vector<PrintedAccount>& accounts,
                                   const PrintedStatementLayout& layout = {});
// UOB's "Credit Card(s) Statement": the statement date under its label, an
// Account Summary, per card "UOB ONE CARD", "<number> <holder>", its previous
// balance, rows with the posting date and then the transaction's (an
// entry's `value_date`, the posting date again when empty), "SUB TOTAL"
// and "TOTAL BALANCE FOR UOB ONE CARD"; with `figures_below` those three
// figures stand on the line under their labels.
// Citibank's card statement: the main card's line and the statement date
// ("August 11, 2026") on every page, "BALANCE PREVIOUS STATEMENT", the main
// card's rows (the first card's) with the sub-total that includes the
// previous balance, each other card's section "… <16 digits> - <holder>"
// with its own sub-total, then "GRAND TOTAL"; credits in parentheses, "( …
// )" for an entry whose `parenthesis_apart`.
// Standard Chartered's "Consolidated Statement": "Page: N of M" in each
// page's head, each account's line (its `product` and number), the column
// header over "Date Date", "BALANCE FROM PREVIOUS STATEMENT", rows with one
// date or two (an entry's `value_date`, the transaction's, after it), an
// entry without an amount printed as a day's heading and one without a date
// as a row under it, "To be continued..." at a page's end and "CLOSING
// BALANCE" at the last.
PrintedPages scb_account_statement(const std::vector<PrintedAccount>& accounts, const PrintedStatementLayout& layout = {});
// HSBC's card statement: "Statement period From … to …" and the card's line
// "<holder> 4000-XXXX-XXXX-0000" on every page, "Previous Statement
// Balance", rows with the posting date and then the transaction's (an
// entry's `value_date`), credits as "117.80CR", and "Total Due".
PrintedPages hsbc_card_statement(const PrintedCard& card, const PrintedStatementLayout& layout = {});
// Trust's card statement, from the little known of it: the statement date
// (over two lines with `split_date`), "Card ending 1234", the column header
// "Posting date Description Amount in SGD", "Previous Balance" and
// "Outstanding Balance" among the rows, credits as "+64.20"; an entry's
// `more_lines` printed above its amount's line, where its description starts.
PrintedPages trust_card_statement(const PrintedCard& card, const PrintedStatementLayout& layout = {},
                                  bool split_date = false);
PrintedPages citibank_card_statement(const std::vector<PrintedCard>& cards, const PrintedStatementLayout& layout = {});
PrintedPages uob_card_statement(const std::vector<PrintedCard>& cards, const PrintedStatementLayout& layout = {},
                                bool figures_below = false);

// The pages as a PDF, one line under another; a credit's closing
// parenthesis set apart from its amount is placed as a word of its own.
SimplePdf pdf_of_pages(const PrintedPages& pages);

enum class PrintedForm { dbs_account, ocbc_account, dbs_card, ocbc_card, uob_account, uob_card, citibank_card, scb_account, hsbc_card, trust_card };

// `count` made-up entries of synthetic_entries(), dated as `form` prints its
// rows ("01 Oct", "01 OCT", "01/10").
std::vector<PrintedEntry> synthetic_entries_of(PrintedForm form, int count, int month, unsigned seed = 1);

// A statement of `form` with one account or card that holds `entries`.
PrintedPages one_listing_statement(PrintedForm form, const std::vector<PrintedEntry>& entries,
                                   const PrintedStatementLayout& layout);

// `count` made-up entries spread over the period's month `month` ("Oct"),
// with some descriptions of two lines; the same arguments give the same
// entries. Dates as "01 Oct" (or "01/10" when `slash_dates`).
std::vector<PrintedEntry> synthetic_entries(int count, int month, bool slash_dates, bool upper_case_months,
                                            unsigned seed = 1);

}  // namespace quillmere::fixtures
