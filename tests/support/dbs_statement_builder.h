#pragma once

#include <string>
#include <vector>

#include "simple_pdf.h"

namespace quillmere::fixtures {

struct StatementEntry {
    std::string date;  // as printed, DD/MM/YYYY
    std::string description;
    std::vector<std::string> more_lines;  // printed under the description
    long long withdrawal_cents = 0;
    long long deposit_cents = 0;
    long long balance_cents = 0;
};

struct StatementAccount {
    std::string account_number;
    std::string currency_name;  // as printed after "CURRENCY:"
    long long brought_forward_cents = 0;
    std::vector<StatementEntry> entries;
};

// "1,234.56" for 123456 cents.
std::string money_text(long long cents);

struct StatementLayout {
    int lines_per_page = 40;
    // A "Total Balance Carried Forward" line with the withdrawals, deposits
    // and closing balance under each account.
    bool total_lines = false;
    // A transaction's further description lines may go on at the top of the
    // next page, as long statements print them.
    bool split_descriptions = false;
};

// Lays accounts out the way a DBS account statement prints them: a
// "Transaction Details" listing with, per account, its number, currency,
// column header, balance brought forward, dated rows with their further
// description lines, and balance carried forward; page headers (with the
// statement date, the latest date of the rows) and footers "Page k of n"
// around `lines_per_page` listing lines. Each page's texts, in order.
std::vector<std::vector<PlacedText>> dbs_statement_pages(const std::vector<StatementAccount>& accounts,
                                                         const StatementLayout& layout);

// The same pages as a PDF.
SimplePdf dbs_statement_pdf(const std::vector<StatementAccount>& accounts, int lines_per_page = 40);
SimplePdf dbs_statement_pdf(const std::vector<StatementAccount>& accounts, const StatementLayout& layout);

// Accounts with `entry_count` made-up transactions in all, spread over the
// given currencies, with running balances that add up and some descriptions
// of two or three lines. The same arguments give the same statement.
std::vector<StatementAccount> synthetic_accounts(int entry_count,
                                                 const std::vector<std::string>& currency_names,
                                                 unsigned seed = 1);

}  // namespace quillmere::fixtures
