#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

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

// The column titles of the fields above, in the same order.
inline constexpr std::array<std::string_view, 8> kColumnTitles = {
    "Source File Name", "Account Number",    "Transaction Date", "Description",
    "Withdrawal Amount", "Deposit Amount", "Balance",          "Currency",
};

}  // namespace quillmere
