#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "parsers/transaction_row.h"

namespace quillmere {

struct RunReport;

// How many categories a summary names before the rest go to "Other".
inline constexpr std::size_t kLargestCategories = 8;

// Where the money of a run went, in one currency: what the Spending tab draws.
struct SpendingSummary {
    // The run's currency with the most rows; rows in others are not drawn.
    std::string currency;
    std::size_t rows_in_other_currencies = 0;
    // The largest top-level categories by withdrawals, at most eight, largest
    // first; "Other" after them holds the rest.
    std::vector<std::string> categories;
    struct Month {
        int year = 0;
        int month = 0;  // 1 to 12
        // Withdrawals in cents, one figure per entry of `categories`.
        std::vector<long long> withdrawals;
        long long deposits = 0;
        // Moved between the person's own accounts and cards, counted once
        // per transfer, and in neither figure above.
        long long transfers = 0;
        // Rows that may be halves of such transfers: counted above as well.
        long long possible_transfers = 0;
    };
    std::vector<Month> months;  // in order, with no month left out between
    struct Balances {
        std::string account;
        bool card = false;  // its balance drawn as the amount owed
        // The last balance of each day it has rows: YYYYMMDD, cents (owed for a card).
        std::vector<std::pair<int, long long>> days;
    };
    std::vector<Balances> accounts;
    struct Payee {
        std::string name;
        long long withdrawals = 0;  // cents
        std::size_t rows = 0;
    };
    std::vector<Payee> top_payees;  // the 20 with most withdrawn, most first
};

// The category's top level: "Food" of "Food:Groceries".
std::string_view top_level_category(std::string_view category);

// Who a row's description says was paid: the name after the transaction's
// kind ("GIRO - SP SERVICES" gives "SP SERVICES", "FAST PAYMENT to JOHN
// TAN" "JOHN TAN"), without numbers, up to a reference, a place or a purpose
// code, at most five words, white space made single. Empty when it names
// none ("GIRO BILL REF 1148", "ATM WITHDRAWAL").
std::string payee_of(std::string_view description);

// What a row is to the summary: a half of a transfer between the person's
// own accounts is no spending or income.
enum class SpendingRow { ordinary, transfer_out, transfer_in, possible_transfer };

// Tallies the rows of a run as they are written, each with its category, for
// a SpendingSummary; summary() needs the run's report to tell cards.
class SpendingTally {
public:
    void start_file(std::size_t file);
    void add(const TransactionRowView& row, std::string_view category, SpendingRow kind = SpendingRow::ordinary);
    // Forgets the rows of the file being read.
    void take_back();
    SpendingSummary summary(const RunReport& report) const;

private:
    struct Key {
        std::size_t file;
        std::string account;
        std::string currency;
        bool operator<(const Key& other) const {
            return std::tie(file, account, currency) < std::tie(other.file, other.account, other.currency);
        }
    };
    struct Tally {
        std::map<std::pair<int, std::string>, long long> withdrawals;  // YYYYMM, top category
        std::map<int, long long> deposits;                              // YYYYMM
        std::map<int, long long> transfers;                             // YYYYMM
        std::map<int, long long> possible_transfers;                    // YYYYMM
        std::map<std::string, std::pair<long long, std::size_t>> payees;
        std::size_t rows = 0;
    };
    std::size_t file_ = 0;
    std::map<std::string, Tally> by_currency_;
    std::map<Key, std::map<int, long long>> balances_;  // each account's balance at the end of each day
    // As they were before the file being read, to take back: both are
    // sums, far smaller than the rows.
    std::map<std::string, Tally> by_currency_before_;
    std::map<Key, std::map<int, long long>> balances_before_;
};

}  // namespace quillmere
