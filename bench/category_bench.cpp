// Categorising with the starter set, alone: the rows of a 1,000,000-row
// OCBC export, read first, then each given its category, in rows a second.
//   category_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "ocbc_export_builder.h"
#include "report/category_rules.h"
#include "run/consolidation.h"

// Times only the matching of rows to categories: the export is written, gathered and deleted, and
// the rules parsed, before the first clock reading. Five rounds then go over the same rows in
// memory, and the last round's tally gives the share categorised.
int main() {
    namespace fs = std::filesystem;
    const fs::path file = fs::temp_directory_path() / "quillmere-category-bench.csv";
    {
        // The block closes the stream, so the whole export is flushed before it is read back.
        std::ofstream out(file, std::ios::binary);
        quillmere::fixtures::write_ocbc_export(out, 1'000'000, 3);
    }
    const quillmere::GatheredTransactions gathered = quillmere::gather_transactions({file.string()});
    fs::remove(file);
    const quillmere::CategoryRules rules =
        quillmere::CategoryRules::from_text(quillmere::starter_rules_text(), "rules.toml");
    std::vector<double> seconds;
    // Keys are views, so the names they point to must outlive the map.
    std::map<std::string_view, std::size_t> counts;
    for (int round = 0; round < 5; ++round) {
        // Without this the tally would add up five rounds and the percentage would be wrong.
        counts.clear();
        const auto start = std::chrono::steady_clock::now();
        for (const quillmere::TransactionRow& row : gathered.transactions)
            ++counts[rules.category_of(quillmere::view_of(row))];
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // Once sorted, index 2 of the five times is the median; another round count needs another
    // index.
    std::sort(seconds.begin(), seconds.end());
    const double rows = static_cast<double>(gathered.transactions.size());
    std::printf("Categorising %.0f rows with the starter set (%zu rules): %.1f million rows/s (median of 5); "
                "%.1f %% categorised\n",
                rows, rules.rules().size(), rows / seconds[2] / 1e6,
                100.0 * (rows - static_cast<double>(counts[quillmere::kUncategorised])) / rows);
}
