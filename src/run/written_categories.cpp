/*
 * Turns the text cells of written rows back into row views and passes them, one at a time, to a
 * callback. One caller sums them by category into a spending summary, another counts those whose
 * category differs between two sets of rules.
 */
#include "run/written_categories.h"

#include <map>

#include "core/number_text.h"
#include "core/text.h"

namespace quillmere {

void for_each_written_row(const WrittenRows& rows, const std::function<void(const TransactionRowView&)>& use) {
    const auto amount = [](const std::string& cell) -> std::optional<double> {
        // An empty cell means no amount, which stays distinct from a written 0; only the balance
        // turns it into 0.0.
        if (cell.empty()) return std::nullopt;
        return read_decimal(cell);
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::vector<std::string> cells = rows.cells(i);
        if (cells.size() < kColumnTitles.size()) continue;
        TransactionRowView row;
        row.source_file_name = cells[0];
        row.account_number = cells[1];
        row.transaction_date = cells[2];
        row.description = cells[3];
        row.withdrawal_amount = amount(cells[4]);
        row.deposit_amount = amount(cells[5]);
        row.balance = amount(cells[6]).value_or(0.0);
        row.currency = cells[7];
        use(row);
    }
}

SpendingSummary written_spending(const WrittenRows& rows, const RunReport& report, const CategoryRules& rules) {
    // The file a row came from, by the name the file gives it.
    std::map<std::string, std::size_t, std::less<>> files;
    // Of two paths with the same base name, the first keeps the entry.
    for (std::size_t i = 0; i < report.files.size(); ++i)
        files.emplace(std::string(base_name(report.files[i].path)), i);
    SpendingTally tally;
    std::string file_name;
    bool started = false;
    for_each_written_row(rows, [&](const TransactionRowView& row) {
        // The flag makes the first row start a file even when its name is empty, as `file_name` is
        // then.
        if (!started || row.source_file_name != file_name) {
            file_name = row.source_file_name;
            const auto file = files.find(file_name);
            // A name the report lacks gets the index one past its last file.
            tally.start_file(file != files.end() ? file->second : report.files.size());
            started = true;
        }
        tally.add(row, rules.category_of(row));
    });
    return tally.summary(report);
}

std::size_t rows_changed(const WrittenRows& rows, const CategoryRules& before, const CategoryRules& after) {
    std::size_t changed = 0;
    for_each_written_row(rows, [&](const TransactionRowView& row) {
        if (before.category_of(row) != after.category_of(row)) ++changed;
    });
    return changed;
}

}  // namespace quillmere
