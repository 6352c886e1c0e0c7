#pragma once

#include <ostream>

#include "core/number_text.h"
#include "parsers/transaction_row.h"

namespace quillmere {

// Shows rows in test failures as the consolidated file would write them.
inline void PrintTo(const TransactionRow& row, std::ostream* out) {
    const auto amount = [](const std::optional<double>& value) {
        return value ? format_number(*value) : std::string("missing");
    };
    *out << "{" << row.source_file_name << " | " << row.account_number << " | "
         << row.transaction_date << " | \"" << row.description << "\" | w "
         << amount(row.withdrawal_amount) << " | d " << amount(row.deposit_amount) << " | b "
         << format_number(row.balance) << " | " << row.currency << "}";
}

}  // namespace quillmere
