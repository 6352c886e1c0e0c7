/*
 * Adds up a run's rows per currency in whole cents, then draws a summary from the sums. For each
 * file start_file comes first: it sets the file number that keys the balances and copies the sums,
 * which take_back puts back if the file is dropped. add sorts dated rows into months, categories
 * and payees, with matched transfers kept apart. summary leaves the tally as it is and works from
 * the one currency with the most rows.
 */
#include "report/spending.h"

#include <algorithm>
#include <cmath>

#include "core/calendar_date.h"
#include "core/text.h"
#include "report/run_report.h"

namespace quillmere {
namespace {

constexpr std::size_t kTopPayees = 20;
constexpr std::size_t kPayeeWords = 5;

// YYYYMMDD of a row's date, or 0 when it names no day, as the exports key it.
int day_key(std::string_view date) {
    const std::optional<CalendarDate> day = read_ymd_text(date);
    // 5 March 2024 becomes 20240305, so keys sort by date and dividing by 100 leaves the month,
    // 202403.
    return day ? day->year * 10000 + day->month * 100 + day->day : 0;
}

// Rounds to the nearest cent because a double can fall just short: 0.29 * 100.0 is
// 28.999999999999996, which truncation would make 28.
long long cents(double amount) { return std::llround(amount * 100.0); }

}  // namespace

std::string_view top_level_category(std::string_view category) {
    return trim(category.substr(0, category.find(':')));
}

namespace {

// What banks print before the counterparty: the kind of the transaction,
// and the words that join it to the name ("FAST PAYMENT to JOHN TAN").
// Longer phrases first, so that "NETS QR PAYMENT" goes whole.
const std::vector<std::vector<std::string_view>>& transaction_kinds() {
    static const std::vector<std::vector<std::string_view>> kKinds = [] {
        std::vector<std::vector<std::string_view>> kinds;
        for (const char* phrase :
             {"POINT-OF-SALE TRANSACTION", "DEBIT CARD TRANSACTION", "CARD TRANSACTION", "NETS QR PAYMENT",
              "NETS QR", "NETS DEBIT", "NETS", "QR PAYMENT", "DEBIT PURCHASE", "POS PURCHASE", "POS",
              "GIRO BILL", "GIRO PAYMENT", "INTERBANK GIRO", "IBG GIRO", "IBG", "GIRO", "FAST PAYMENT",
              "FAST TRANSFER", "FAST", "PAYNOW TRANSFER", "PAYNOW", "FUNDS TRANSFER", "FUND TRANSFER",
              "OUTWARD TRANSFER", "INWARD CREDIT", "INWARD TRANSFER", "TRANSFER", "BILL PAYMENT", "PAYMENT BY INTERNET",
              "PAYMENT", "ATM WITHDRAWAL", "CASH WITHDRAWAL", "WITHDRAWAL", "ADVICE", "RECEIPT", "STANDING INSTRUCTION",
              "REMITTANCE", "MEPS", "ICT", "TO", "FROM", "BY", "VIA", "-", "/", ":"}) {
            kinds.push_back(split_tokens(phrase));
        }
        // The count of words is enough: when two phrases fit at the same place, the shorter is the
        // start of the longer, as "NETS" is of "NETS QR".
        std::stable_sort(kinds.begin(), kinds.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
        return kinds;
    }();
    return kKinds;
}

// Words after which the name has ended: a reference, a place, a purpose code.
bool ends_the_name(std::string_view upper, std::string_view next_upper) {
    return upper == "REF" || upper == "TO" || upper == "OTHR" || upper == "SINGAPORE" || upper == "SG" ||
           upper == "SGP" || (upper == "SI" && next_upper == "NG");
}

bool has_letter(std::string_view word) {
    return std::any_of(word.begin(), word.end(), [](char c) {
        // Bytes from 0x80 up belong to non-ASCII letters in UTF-8, so such names count as words;
        // without the cast a signed char would be negative and fail the test.
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80;
    });
}

}  // namespace

std::string payee_of(std::string_view description) {
    const std::vector<std::string_view> printed = split_tokens(description);
    std::vector<std::string> words;
    for (const std::string_view word : printed) words.push_back(ascii_upper(word));
    // The transaction's kind first, as many of its phrases as stand there.
    std::size_t first = 0;
    // Each pass strips one phrase and starts again from the longest. "FAST PAYMENT to JOHN TAN"
    // moves first to 2, then past "TO" to 3, where nothing fits and the loop ends.
    for (bool stripped = true; stripped && first < words.size();) {
        stripped = false;
        for (const auto& kind : transaction_kinds()) {
            if (first + kind.size() > words.size()) continue;
            if (!std::equal(kind.begin(), kind.end(), words.begin() + static_cast<std::ptrdiff_t>(first))) continue;
            first += kind.size();
            stripped = true;
            break;
        }
    }
    std::string payee;
    std::size_t taken = 0;
    for (std::size_t i = first; i < words.size(); ++i) {
        // Before the first name word these words are passed over; after it they end the name. In
        // "GIRO BILL REF 1148" REF is passed over and 1148 dropped below, so the payee stays
        // empty.
        if (ends_the_name(words[i], i + 1 < words.size() ? std::string_view(words[i + 1]) : std::string_view())) {
            if (taken != 0) break;
            continue;  // "to JOHN TAN": the name follows
        }
        // A word with a digit is skipped without ending the name or using up one of the five:
        // "ACME 123 STORES" gives "ACME STORES".
        if (std::any_of(words[i].begin(), words[i].end(), is_ascii_digit) || !has_letter(words[i])) continue;
        if (!payee.empty()) payee += ' ';
        payee += printed[i];
        if (++taken == kPayeeWords) break;
    }
    return payee;
}

void SpendingTally::start_file(std::size_t file) {
    file_ = file;
    by_currency_before_ = by_currency_;
    balances_before_ = balances_;
}

void SpendingTally::take_back() {
    by_currency_ = by_currency_before_;
    balances_ = balances_before_;
}

void SpendingTally::add(const TransactionRowView& row, std::string_view category, SpendingRow kind) {
    const int day = day_key(row.transaction_date);
    // Returns before the currency gets an entry, so undated rows have no say in which currency is
    // chosen.
    if (day == 0) return;
    Tally& tally = by_currency_[std::string(row.currency)];
    ++tally.rows;
    const int year_month = day / 100;
    // A later row of the same day overwrites the earlier one, so rows must be added in statement
    // order. This stands before the return for transfers because they change the balance too.
    balances_[{file_, std::string(row.account_number), std::string(row.currency)}][day] = cents(row.balance);
    // Both halves of a pair arrive here; taking the amount from the outgoing half alone counts the
    // transfer once.
    if (kind == SpendingRow::transfer_out || kind == SpendingRow::transfer_in) {
        if (kind == SpendingRow::transfer_out && row.withdrawal_amount)
            tally.transfers[year_month] += cents(*row.withdrawal_amount);
        return;
    }
    // There is no return here: the row goes on to count as ordinary spending or income.
    if (kind == SpendingRow::possible_transfer)
        tally.possible_transfers[year_month] +=
            cents(row.withdrawal_amount.value_or(0.0)) + cents(row.deposit_amount.value_or(0.0));
    if (row.withdrawal_amount && *row.withdrawal_amount > 0) {
        const long long amount = cents(*row.withdrawal_amount);
        tally.withdrawals[{year_month, std::string(top_level_category(category))}] += amount;
        if (std::string name = payee_of(row.description); !name.empty()) {
            auto& payee = tally.payees[std::move(name)];
            payee.first += amount;
            ++payee.second;
        }
    }
    if (row.deposit_amount && *row.deposit_amount > 0) tally.deposits[year_month] += cents(*row.deposit_amount);
}

SpendingSummary SpendingTally::summary(const RunReport& report) const {
    SpendingSummary summary;
    const Tally* chosen = nullptr;
    std::size_t all_rows = 0;
    for (const auto& [currency, tally] : by_currency_) {
        all_rows += tally.rows;
        // On a tie the currency that sorts first stays chosen, since a later one needs strictly
        // more rows.
        if (chosen == nullptr || tally.rows > chosen->rows) {
            chosen = &tally;
            summary.currency = currency;
        }
    }
    if (chosen == nullptr) return summary;
    summary.rows_in_other_currencies = all_rows - chosen->rows;

    // The categories, largest first; beyond eight, the rest are "Other".
    std::map<std::string, long long> totals;
    for (const auto& [key, amount] : chosen->withdrawals) totals[key.second] += amount;
    std::vector<std::pair<std::string, long long>> ranked(totals.begin(), totals.end());
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (std::size_t i = 0; i < ranked.size() && i < kLargestCategories; ++i) summary.categories.push_back(ranked[i].first);
    if (ranked.size() > kLargestCategories) summary.categories.emplace_back("Other");

    int first = 0, last = 0;
    const auto note_month = [&](int year_month) {
        if (first == 0 || year_month < first) first = year_month;
        if (year_month > last) last = year_month;
    };
    for (const auto& [key, amount] : chosen->withdrawals) note_month(key.first);
    for (const auto& [year_month, amount] : chosen->deposits) note_month(year_month);
    for (const auto& [year_month, amount] : chosen->transfers) note_month(year_month);
    // After 202312 comes (2023 + 1) * 100 + 1 = 202401. Months without rows still get an entry of
    // zeros; when no month was noted, first is 0 and the loop does not run.
    for (int year_month = first; first != 0 && year_month <= last;
         year_month = year_month % 100 == 12 ? (year_month / 100 + 1) * 100 + 1 : year_month + 1) {
        SpendingSummary::Month month;
        month.year = year_month / 100;
        month.month = year_month % 100;
        month.withdrawals.assign(summary.categories.size(), 0);
        // Keys sort by month, then category, and an empty name sorts before others, so the walk
        // covers just this month's entries.
        for (auto at = chosen->withdrawals.lower_bound({year_month, std::string()});
             at != chosen->withdrawals.end() && at->first.first == year_month; ++at) {
            const auto named = std::find(summary.categories.begin(), summary.categories.end(), at->first.second);
            const bool largest = named != summary.categories.end() &&
                                 static_cast<std::size_t>(named - summary.categories.begin()) < kLargestCategories;
            // A category is missing from the largest only when there are more than eight, and then
            // the last entry is "Other": with ten categories, the ninth and tenth both add to
            // index 8.
            month.withdrawals[largest ? static_cast<std::size_t>(named - summary.categories.begin())
                                      : summary.categories.size() - 1] += at->second;
        }
        if (const auto deposits = chosen->deposits.find(year_month); deposits != chosen->deposits.end())
            month.deposits = deposits->second;
        if (const auto moved = chosen->transfers.find(year_month); moved != chosen->transfers.end())
            month.transfers = moved->second;
        if (const auto possible = chosen->possible_transfers.find(year_month);
            possible != chosen->possible_transfers.end())
            month.possible_transfers = possible->second;
        summary.months.push_back(std::move(month));
    }

    // Each account of the currency, its files' days together.
    std::map<std::string, SpendingSummary::Balances> accounts;
    for (const auto& [key, days] : balances_) {
        if (key.currency != summary.currency || key.file >= report.files.size()) continue;
        const FileReport& file = report.files[key.file];
        const std::string name = bank_of_file(file) + " " + key.account;
        SpendingSummary::Balances& account = accounts[name];
        account.account = name;
        account.card = is_card_file(file);
        std::map<int, long long> merged(account.days.begin(), account.days.end());
        // Keys sort by file first, so where two files of an account share a day, the later file's
        // balance stands. A card's -25000 cents becomes 25000 owed.
        for (const auto& [day, balance] : days) merged[day] = account.card ? -balance : balance;
        account.days.assign(merged.begin(), merged.end());
    }
    for (auto& [name, account] : accounts) summary.accounts.push_back(std::move(account));

    for (const auto& [name, figures] : chosen->payees) summary.top_payees.push_back({name, figures.first, figures.second});
    // The payees come from a map in name order, and the stable sort keeps that order among equal
    // amounts.
    std::stable_sort(summary.top_payees.begin(), summary.top_payees.end(),
                     [](const auto& a, const auto& b) { return a.withdrawals > b.withdrawals; });
    if (summary.top_payees.size() > kTopPayees) summary.top_payees.resize(kTopPayees);
    return summary;
}

}  // namespace quillmere
