/*
 * Writes a bank's account export as comma-separated text, with a header and then rows from newest
 * to oldest. Rows go straight to the stream one at a time, so a very large export need not fit in
 * memory; the string version collects the same output for small ones. The seed decides dates,
 * wording and amounts.
 */
#include "ocbc_export_builder.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "dbs_statement_builder.h"

namespace quillmere::fixtures {
namespace {

const char* const kPurchases[] = {"DEBIT PURCHASE", "FAST PAYMENT", "GIRO - SP SERVICES",
                                  "NETS QR PAYMENT", "BILL PAYMENT", "ATM WITHDRAWAL"};
const char* const kMerchants[] = {"xx-1234 COLD STORAGE", "to JOHN TAN OTHR", "NTUC FAIRPRICE",
                                  "GRAB RIDES SINGAPORE"};

// A money cell: quoted when it has a thousands separator, as spreadsheets write it.
std::string money_cell(long long cents) {
    const std::string text = money_text(cents);
    return text.find(',') == std::string::npos ? text : "\"" + text + "\"";
}

}  // namespace

void write_ocbc_export(std::ostream& out, long long row_count, unsigned seed) {
    unsigned state = seed;
    const auto next = [&state](unsigned bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    // A fixed figure that is not worked out from the rows, so the two do not add up.
    const long long available_cents = 1234567;
    out << "Account details for:,Statement Savings Account 601-123456-001\n"
        << "\n"
        << "Available Balance," << money_cell(available_cents) << "\n"
        << "Ledger Balance," << money_cell(available_cents) << "\n"
        << "\n"
        << "Transaction History\n"
        << "Transaction date,Value date,Description,Withdrawals (SGD),Deposits (SGD)\n";

    // Newest first: walk back one day after every few rows, more rows a day in
    // a large export so that its dates stay after year 1.
    const unsigned rows_per_day = static_cast<unsigned>(std::max<long long>(3, row_count / 600000 + 1));
    int day = 28, month = 12, year = 2024;
    char date[32];
    std::string line;
    for (long long i = 0; i < row_count; ++i) {
        // Steps back a day once in rows_per_day rows on average: 3 for small exports, 11 for
        // 6000000 rows. That makes about 600000 days at most sizes above that, or some 1786 years
        // of 336 days.
        if (next(rows_per_day) == 0) {
            // Every month counts 28 days, so the date always exists: 01/12 is followed by 28/11.
            if (--day == 0) {
                day = 28;
                if (--month == 0) month = 12, --year;
            }
        }
        std::snprintf(date, sizeof date, "%02d/%02d/%04d", day, month, year);
        line.assign(date).append(",").append(date).append(",");
        if (next(6) == 0) {
            line.append("SALARY GIRO,,").append(money_cell(200000 + next(500000)));
        } else {
            const char* purchase = kPurchases[next(6)];
            if (next(2) == 0) {
                // The line break inside the quotes belongs to the cell, so one row can take up two
                // lines of the file.
                line.append("\"").append(purchase).append("\n").append(kMerchants[next(4)]).append("\"");
            } else {
                line.append(purchase);
            }
            // The closing comma leaves the deposit cell empty, as the two commas after the salary
            // wording do for the withdrawal.
            line.append(",").append(money_cell(100 + next(250000))).append(",");
        }
        out << line << '\n';
    }
}

std::string ocbc_export(long long row_count, unsigned seed) {
    std::ostringstream out;
    write_ocbc_export(out, row_count, seed);
    return out.str();
}

}  // namespace quillmere::fixtures
