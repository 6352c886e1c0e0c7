// Pairing transfers between a person's own accounts: matching alone on
// 1,000,000 rows of 20 accounts and cards (target: under a second), and a
// whole run of a 1,000,000-row OCBC export with matching against one
// without (target: at most 1.1 times), each the median of 5, the two runs
// taken in turn.
//   transfer_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ocbc_export_builder.h"
#include "run/consolidation.h"
#include "transfers/transfer_matching.h"

namespace {

using namespace quillmere;
namespace fs = std::filesystem;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct MadeRow {
    std::size_t account;
    std::string date;
    std::string description;
    long long out = 0;
    long long in = 0;
};

// Two years of rows in 20 accounts, one in ten half of a transfer between two
// of them, the rest purchases and salaries; grouped by account as files are.
std::vector<MadeRow> make_rows(std::size_t count) {
    static const char* const kShops[] = {"NTUC FAIRPRICE SINGAPORE", "GRAB RIDES SG", "SHOPEE SINGAPORE MP",
                                         "KOUFU PTE LTD", "DEBIT PURCHASE COLD STORAGE", "NETS QR KOPITIAM"};
    unsigned state = 11;
    const auto next = [&state](unsigned bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    const auto date = [](unsigned day) {
        const unsigned year = 2025 + day / 336, month = day % 336 / 28 + 1, of_month = day % 28 + 1;
        char text[16];
        std::snprintf(text, sizeof text, "%04u/%02u/%02u", year, month, of_month);
        return std::string(text);
    };
    std::vector<MadeRow> rows;
    rows.reserve(count);
    while (rows.size() < count) {
        const unsigned day = next(672);
        if (next(10) == 0 && rows.size() + 2 <= count) {
            const std::size_t from = next(16), to = next(20);
            if (from == to) continue;
            const long long cents = 1000 + next(500000);
            rows.push_back({from, date(day), "FAST PAYMENT TO OWN ACCOUNT", cents, 0});
            rows.push_back({to, date(day + next(2)), to >= 16 ? "PAYMENT - THANK YOU" : "FAST INWARD CREDIT", 0, cents});
        } else if (next(40) == 0) {
            rows.push_back({next(16), date(day), "GIRO SALARY ACME PTE LTD", 0, 300000 + next(500000)});
        } else {
            rows.push_back({next(20), date(day), kShops[next(6)], 100 + next(30000), 0});
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const MadeRow& a, const MadeRow& b) { return a.account < b.account; });
    return rows;
}

void bench_matching() {
    const std::vector<MadeRow> rows = make_rows(1'000'000);
    std::vector<std::string> accounts;
    for (int i = 0; i < 20; ++i) accounts.push_back(i < 16 ? "601-" + std::to_string(100000 + i) + "-001"
                                                            : "XXXX-XXXX-XXXX-" + std::to_string(1000 + i));
    std::vector<double> adding, matching;
    std::size_t pairs = 0, possible = 0;
    for (int round = 0; round < 5; ++round) {
        TransferMatcher matcher;
        const auto start = std::chrono::steady_clock::now();
        std::size_t file = SIZE_MAX;
        for (const MadeRow& row : rows) {
            if (row.account != file) {
                file = row.account;
                matcher.start_file(file, file % 2 == 0 ? "DBS" : "OCBC", file >= 16);
            }
            TransactionRowView view;
            view.account_number = accounts[row.account];
            view.transaction_date = row.date;
            view.description = row.description;
            if (row.out != 0) view.withdrawal_amount = static_cast<double>(row.out) / 100.0;
            if (row.in != 0) view.deposit_amount = static_cast<double>(row.in) / 100.0;
            view.currency = "SGD";
            matcher.add(view);
        }
        const auto added = std::chrono::steady_clock::now();
        const TransferMatches matches = matcher.match();
        const auto done = std::chrono::steady_clock::now();
        adding.push_back(std::chrono::duration<double>(added - start).count());
        matching.push_back(std::chrono::duration<double>(done - added).count());
        pairs = matches.pairs.size();
        possible = matches.possible.size();
    }
    const double whole = median(adding) + median(matching);
    std::printf("Matching 1,000,000 rows of 20 accounts: %.3f s (rows kept %.3f s, paired %.3f s; target under 1 s%s); "
                "%zu pairs, %zu groups of possible transfers\n",
                whole, median(adding), median(matching), whole < 1.0 ? "" : ", MISSED", pairs, possible);
}

void bench_run() {
    const fs::path folder = fs::temp_directory_path() / "quillmere-transfer-bench";
    fs::create_directories(folder);
    const fs::path file = folder / "ocbc.csv";
    {
        std::ofstream out(file, std::ios::binary);
        fixtures::write_ocbc_export(out, 1'000'000, 5);
    }
    std::vector<double> with, without;
    for (int round = 0; round < 5; ++round) {
        for (const bool match : {true, false}) {
            RunSettings settings;
            settings.match_transfers = match;
            RunReport report;
            const fs::path output = folder / "out";
            const auto start = std::chrono::steady_clock::now();
            consolidate({file.string()}, output, settings, report);
            (match ? with : without).push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            fs::remove_all(output);
        }
    }
    fs::remove_all(folder);
    const double ratio = median(with) / median(without);
    std::printf("A run of a 1,000,000-row OCBC export: %.3f s with matching, %.3f s with --no-transfers: %.2f times "
                "(target at most 1.10%s)\n",
                median(with), median(without), ratio, ratio <= 1.10 ? "" : ", MISSED");
}

}  // namespace

int main() {
    bench_matching();
    bench_run();
}
