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
    return day ? day->year * 10000 + day->month * 100 + day->day : 0;
}

long long cents(double amount) { return std::llround(amount * 100.0); }

}  // namespace

std::string_view top_level_category(std::string_view category) {
    return trim(category.substr(0, category.find(':')));
}

std::string payee_of(std::string_view description) {
    std::string payee;
    std::size_t words = 0;
    for (std::string_view word : split_tokens(description)) {
        if (ascii_upper(word) == "REF" || ascii_upper(word) == "TO") break;
        if (std::any_of(word.begin(), word.end(), is_ascii_digit)) continue;
        if (std::none_of(word.begin(), word.end(), [](char c) {
                return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80;
            }))
            continue;  // punctuation alone
        if (!payee.empty()) payee += ' ';
        payee += word;
        if (++words == kPayeeWords) break;
    }
    if (payee.empty()) {
        for (std::string_view word : split_tokens(description)) {
            if (!payee.empty()) payee += ' ';
            payee += word;
        }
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

void SpendingTally::add(const TransactionRowView& row, std::string_view category) {
    const int day = day_key(row.transaction_date);
    if (day == 0) return;
    Tally& tally = by_currency_[std::string(row.currency)];
    ++tally.rows;
    const int year_month = day / 100;
    if (row.withdrawal_amount && *row.withdrawal_amount > 0) {
        const long long amount = cents(*row.withdrawal_amount);
        tally.withdrawals[{year_month, std::string(top_level_category(category))}] += amount;
        auto& payee = tally.payees[payee_of(row.description)];
        payee.first += amount;
        ++payee.second;
    }
    if (row.deposit_amount && *row.deposit_amount > 0) tally.deposits[year_month] += cents(*row.deposit_amount);
    balances_[{file_, std::string(row.account_number), std::string(row.currency)}][day] = cents(row.balance);
}

SpendingSummary SpendingTally::summary(const RunReport& report) const {
    SpendingSummary summary;
    const Tally* chosen = nullptr;
    std::size_t all_rows = 0;
    for (const auto& [currency, tally] : by_currency_) {
        all_rows += tally.rows;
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
    for (int year_month = first; first != 0 && year_month <= last;
         year_month = year_month % 100 == 12 ? (year_month / 100 + 1) * 100 + 1 : year_month + 1) {
        SpendingSummary::Month month;
        month.year = year_month / 100;
        month.month = year_month % 100;
        month.withdrawals.assign(summary.categories.size(), 0);
        for (auto at = chosen->withdrawals.lower_bound({year_month, std::string()});
             at != chosen->withdrawals.end() && at->first.first == year_month; ++at) {
            const auto named = std::find(summary.categories.begin(), summary.categories.end(), at->first.second);
            const bool largest = named != summary.categories.end() &&
                                 static_cast<std::size_t>(named - summary.categories.begin()) < kLargestCategories;
            month.withdrawals[largest ? static_cast<std::size_t>(named - summary.categories.begin())
                                      : summary.categories.size() - 1] += at->second;
        }
        if (const auto deposits = chosen->deposits.find(year_month); deposits != chosen->deposits.end())
            month.deposits = deposits->second;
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
        for (const auto& [day, balance] : days) merged[day] = account.card ? -balance : balance;
        account.days.assign(merged.begin(), merged.end());
    }
    for (auto& [name, account] : accounts) summary.accounts.push_back(std::move(account));

    for (const auto& [name, figures] : chosen->payees) summary.top_payees.push_back({name, figures.first, figures.second});
    std::stable_sort(summary.top_payees.begin(), summary.top_payees.end(),
                     [](const auto& a, const auto& b) { return a.withdrawals > b.withdrawals; });
    if (summary.top_payees.size() > kTopPayees) summary.top_payees.resize(kTopPayees);
    return summary;
}

}  // namespace quillmere
