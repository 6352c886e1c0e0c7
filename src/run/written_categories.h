#pragma once

#include <cstddef>
#include <functional>

#include "outputs/written_rows.h"
#include "parsers/transaction_row.h"
#include "report/category_rules.h"
#include "report/run_report.h"
#include "report/spending.h"

namespace quillmere {

// The rows of a consolidated file a run wrote, categorised again without
// reading the statements: after the person changed the rules.

// Each row of `rows` as the run gave it (its texts valid for the call only).
void for_each_written_row(const WrittenRows& rows, const std::function<void(const TransactionRowView&)>& use);

// Where the money of those rows went, by `rules`; `report` is the run's,
// whose files tell cards from accounts.
SpendingSummary written_spending(const WrittenRows& rows, const RunReport& report, const CategoryRules& rules);

// How many of those rows `after` gives another category than `before` does.
std::size_t rows_changed(const WrittenRows& rows, const CategoryRules& before, const CategoryRules& after);

}  // namespace quillmere
