/*
 * Keeps the run's rows in memory and, once all are in, replays them to the export writers account
 * by account, in the order they were booked. `start_file` sets the file that `add` books rows to;
 * `add` turns dates and amounts into integers and files each row under an account found from the
 * file's format and the row's number and currency. `write_to` turns rows without a usable date or
 * amount into findings, and `write_account` works out running balances and repeatable ids for the
 * rest. A file's facts are taken from the report only at writing, when its findings and accounts
 * are complete.
 */
#include "run/export_rows.h"

#include <algorithm>
#include <tuple>
#include <stdexcept>

#include "core/number_text.h"
#include "core/sha256.h"
#include "core/text.h"
#include "run/run_report.h"
#include "run/statement_formats.h"

namespace quillmere {
namespace {

// Makes a number that sorts like the calendar: 2024/03/05 becomes 20240305. Text of another shape,
// or a day such as 2024/02/30, gives 0, which `write_to` takes as no usable date.
std::int32_t date_key(std::string_view date) {
    // The consolidated file's dates are YYYY/MM/DD; any other text is a
    // date the statement printed but that did not convert.
    if (!fits_shape(date, "9999/99/99")) return 0;
    const auto number = [&](std::size_t at, std::size_t size) {
        int value = 0;
        for (std::size_t i = at; i < at + size; ++i) value = value * 10 + (date[i] - '0');
        return value;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    if (!why_not_a_date(year, month, day).empty()) return 0;
    return year * 10000 + month * 100 + day;
}

// Undoes `date_key`: 20240305 / 10000 is 2024, 202403 % 100 is 3 and 20240305 % 100 is 5. Rows
// with key 0 are dropped before this is called.
CalendarDate date_of(std::int32_t key) { return {key / 10000, key / 100 % 100, key % 100}; }

// Whose balance a file's rows carry.
enum class BalanceOwner {
    account,    // the account's own, as the bank gives or works it back
    statement,  // one balance over several cards of a statement
    none,       // worked back from nothing: relative to 0
};

struct FileFacts {
    std::string bank;
    bool card = false;
    bool newest_first = false;
    BalanceOwner balance = BalanceOwner::account;
};

// `accounts` counts the distinct accounts among the file's rows, so it is right only after the
// last of them. An OCBC card statement with one card keeps its balance as the account's own; with
// two, the balance belongs to the statement.
FileFacts facts_of(const FileReport& file, std::size_t accounts) {
    FileFacts facts;
    const std::string_view format = file.format;
    facts.bank = format.starts_with("ocbc") ? "OCBC" : "DBS";
    facts.card = contains(format, "-card-");
    const StatementFormat* known = format_named(format);
    facts.newest_first = known != nullptr && known->file_type == FileType::csv;
    if (facts.card && facts.bank == "OCBC" && accounts > 1) facts.balance = BalanceOwner::statement;
    // Comes after the card test so that this finding overrides either owner chosen above.
    for (const Finding& finding : file.findings)
        if (finding.check == "available_balance_missing") facts.balance = BalanceOwner::none;
    return facts;
}

// The same row read in a later run gets the same text and so the same id; changing a field, their
// order or the separator changes every id. The separator keeps neighbouring fields apart, so that
// "12" and "3" do not hash like "1" and "23".
std::string transaction_hash(const ExportAccount& account, std::int32_t date, long long amount,
                             std::optional<long long> balance, std::string_view description) {
    std::string text;
    text.reserve(description.size() + 80);
    const char separator = '\x1f';
    text += account.bank;
    text += separator;
    text += account.number;
    text += separator;
    text += account.currency;
    text += separator;
    text += std::to_string(date);
    text += separator;
    text += std::to_string(amount);
    text += separator;
    // No balance leaves the field empty, which differs from a balance of 0.
    if (balance) text += std::to_string(*balance);
    text += separator;
    text += description;
    Sha256 hash;
    hash.add(text);
    return hash.hex_digest().substr(0, 32);
}

}  // namespace

// Goes through decimal text because multiplying is inexact: 1.15 * 100 gives slightly less than
// 115 in a double.
std::optional<long long> cents_of(double amount) { return read_cents(format_number(amount)); }

// Counts UTF-8 characters, not bytes, and prefers to cut between words. "MONTHLY TRANSFER TO
// SAVINGS ACCOUNT FOR RENT" reaches 32 characters inside ACCOUNT, so the payee is "MONTHLY
// TRANSFER TO SAVINGS" and the memo "ACCOUNT FOR RENT".
PayeeAndMemo split_payee(std::string_view description) {
    constexpr std::size_t kPayeeCharacters = 32;
    std::size_t characters = 0;
    std::size_t end = 0;
    while (end < description.size() && characters < kPayeeCharacters) {
        ++end;
        // Takes in continuation bytes (10xxxxxx), so the cut never splits a well-formed character.
        while (end < description.size() && (static_cast<unsigned char>(description[end]) & 0xC0) == 0x80)
            ++end;
        ++characters;
    }
    if (end == description.size()) return {description, {}};
    std::size_t cut = end;
    if (description[end] != ' ') {
        const std::size_t space = description.substr(0, end).rfind(' ');
        // With no earlier space, or only a leading one, the word is cut at 32 characters;
        // otherwise the payee would be empty.
        if (space != std::string_view::npos && space > 0) cut = space;
    }
    return {trim(description.substr(0, cut)), trim(description.substr(cut))};
}

void ExportRows::start_file(std::size_t file) {
    file_ = file;
    if (files_.size() <= file) files_.resize(file + 1);
    // The shortcut in `account_of` compares only number and currency, while bank and card come
    // from the file's format, so it must not carry over to another file.
    has_last_account_ = false;
}

std::uint32_t ExportRows::account_of(const TransactionRowView& row, std::size_t file) {
    if (has_last_account_) {
        const ExportAccount& last = accounts_[last_account_];
        if (last.number == row.account_number && last.currency == row.currency) return last_account_;
    }
    // The report's entry must exist, with its format set, before the file's first row: `at` throws
    // without it, and an empty format would be taken for a DBS bank account.
    const FileReport& report = report_.files.at(file);
    const std::string_view format = report.format;
    const bool card = contains(format, "-card-");
    std::string key = format.starts_with("ocbc") ? "OCBC" : "DBS";
    // The literals are split because a hex escape takes every hex digit that follows: "\x1fcard"
    // would read the c and a as part of the number.
    key += card ? "\x1f"
                  "card\x1f"
                : "\x1f"
                  "bank\x1f";
    key += row.account_number;
    key += '\x1f';
    key += row.currency;
    // The map's value is the index the `push_back` below will give a new account, so the two must
    // stay together.
    auto [place, added] = account_keys_.try_emplace(key, static_cast<std::uint32_t>(accounts_.size()));
    if (added)
        accounts_.push_back({format.starts_with("ocbc") ? "OCBC" : "DBS", std::string(row.account_number),
                             std::string(row.currency), card});
    last_account_ = place->second;
    has_last_account_ = true;
    return place->second;
}

void ExportRows::add(const TransactionRowView& row) {
    if (files_.size() <= file_) files_.resize(file_ + 1);
    HeldFile& file = files_[file_];
    if (file.rows == 0) file.source_file_name = row.source_file_name;
    HeldRow held{};
    // An offset, not a view, since the shared text may move as it grows.
    held.description_at = descriptions_.size();
    held.description_size = static_cast<std::uint32_t>(row.description.size());
    descriptions_ += row.description;
    held.file = static_cast<std::uint32_t>(file_);
    held.arrival = file.rows++;
    held.account = account_of(row, file_);
    if (std::find(file.accounts.begin(), file.accounts.end(), held.account) == file.accounts.end())
        file.accounts.push_back(held.account);
    held.date = date_key(row.transaction_date);
    const std::optional<long long> withdrawal =
        row.withdrawal_amount ? cents_of(*row.withdrawal_amount) : std::nullopt;
    const std::optional<long long> deposit =
        row.deposit_amount ? cents_of(*row.deposit_amount) : std::nullopt;
    // An amount that is given but does not convert spoils the row even if the other converts. A
    // withdrawal of 12.50 alone becomes -1250.
    const bool amounts_exact = (!row.withdrawal_amount || withdrawal) && (!row.deposit_amount || deposit);
    held.has_amount = amounts_exact && (withdrawal || deposit);
    if (held.has_amount) held.amount_cents = deposit.value_or(0) - withdrawal.value_or(0);
    const std::optional<long long> balance = cents_of(row.balance);
    held.has_balance = balance.has_value();
    held.balance_cents = balance.value_or(0);
    rows_.push_back(held);
}

void ExportRows::note_left_out(const HeldRow& row, RunReport& report) const {
    FileReport& file = report.files.at(row.file);
    // The row's place among all rows of its file, those that repeated an
    // earlier file's and were kept out of the run's files included.
    std::size_t place = row.arrival + 1;
    // Works only if the places count from 1 in ascending order. With 2 and 3 left out, the second
    // row held starts at place 2, moves to 3, then to 4.
    for (std::size_t left_out : file.rows_left_out)
        if (left_out <= place) ++place;
    std::string why;
    if (row.date == 0)
        why = "its date is not a day of the calendar";
    else if (!row.has_amount)
        why = "it has no amount in whole cents";
    Finding& finding = file.findings.emplace_back();
    finding.check = "not_exported";
    finding.row = place;
    finding.account = accounts_[row.account].number;
    finding.currency = accounts_[row.account].currency;
    finding.text = "row " + std::to_string(place) + " is left out of the OFX, QIF, YNAB, hledger and " +
                   "beancount files: " + why;
}

void ExportRows::write_to(const std::vector<ExportWriter*>& writers, RunReport& report) const {
    std::vector<std::vector<std::uint32_t>> by_account(accounts_.size());
    for (std::uint32_t index = 0; index < rows_.size(); ++index) {
        const HeldRow& row = rows_[index];
        if (row.date == 0 || !row.has_amount) {
            note_left_out(row, report);
            continue;
        }
        by_account[row.account].push_back(index);
    }
    std::vector<std::uint32_t> order(accounts_.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    // Bank accounts go before cards, each group in order of first appearance.
    std::stable_partition(order.begin(), order.end(), [&](std::uint32_t a) { return !accounts_[a].card; });
    for (std::uint32_t account : order)
        if (!by_account[account].empty()) write_account(account, by_account[account], writers);
    // Reached even when no account had a row to write.
    for (ExportWriter* writer : writers) writer->complete();
}

void ExportRows::write_account(std::uint32_t account_index, const std::vector<std::uint32_t>& indexes,
                               const std::vector<ExportWriter*>& writers) const {
    const ExportAccount& account = accounts_[account_index];
    std::vector<FileFacts> facts(files_.size());
    std::vector<bool> facts_known(files_.size());
    // Cached because the sort asks on every comparison; the vectors are sized beforehand, so the
    // returned references stay valid.
    const auto facts_for = [&](std::uint32_t file) -> const FileFacts& {
        if (!facts_known[file]) {
            facts[file] = facts_of(report_.files.at(file), files_[file].accounts.size());
            facts_known[file] = true;
        }
        return facts[file];
    };
    // The order the bank booked them in: by day, then statement by
    // statement as given, each statement's rows oldest first.
    const auto booked = [&](std::uint32_t index) {
        const HeldRow& row = rows_[index];
        // For three rows newest first, arrivals 0, 1, 2 become places 3, 2, 1. File and place
        // together are unique, so the sort needs no stability.
        const std::uint32_t place =
            facts_for(row.file).newest_first ? files_[row.file].rows - row.arrival : row.arrival;
        return std::tuple(row.date, row.file, place);
    };
    std::vector<std::uint32_t> rows = indexes;
    std::sort(rows.begin(), rows.end(),
              [&](std::uint32_t a, std::uint32_t b) { return booked(a) < booked(b); });

    // Where each statement's rows in this account start and end.
    std::vector<std::size_t> first_of_file(files_.size(), rows.size());
    std::vector<std::size_t> last_of_file(files_.size(), 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::uint32_t file = rows_[rows[i]].file;
        first_of_file[file] = std::min(first_of_file[file], i);
        last_of_file[file] = i;
    }

    ExportAccountSpan span;
    span.first_date = date_of(rows_[rows.front()].date);
    span.last_date = date_of(rows_[rows.back()].date);
    span.rows = rows.size();
    if (rows_[rows.back()].has_balance) span.closing_balance_cents = rows_[rows.back()].balance_cents;
    for (ExportWriter* writer : writers) writer->begin_account(account, span);

    long long running = 0;
    // Identical rows share a day and a statement, whose rows stand
    // together: their count is kept for one day of one statement at a time.
    std::unordered_map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const HeldRow& held = rows_[rows[i]];
        AccountRow row;
        row.date = date_of(held.date);
        row.description = std::string_view(descriptions_).substr(held.description_at, held.description_size);
        row.source_file_name = files_[held.file].source_file_name;
        row.amount_cents = held.amount_cents;
        if (held.has_balance) row.balance_cents = held.balance_cents;
        const bool own_balance = held.has_balance && facts_for(held.file).balance == BalanceOwner::account;
        // Only a statement's first row in this account may re-base the running total. From 0, an
        // amount of -500 with balance 9500 brings forward 10000, and the total then lands on 9500.
        // A later statement that continues without a gap brings nothing forward.
        if (own_balance && first_of_file[held.file] == i &&
            running + held.amount_cents != held.balance_cents) {
            row.brought_forward_cents = held.balance_cents - held.amount_cents - running;
            running += *row.brought_forward_cents;
        }
        running += held.amount_cents;
        // A mismatch further into a statement is not corrected, so its rows stay uncheckable until
        // the total agrees again.
        row.balance_checkable = own_balance && running == held.balance_cents;
        row.closes_statement_day = row.balance_checkable && last_of_file[held.file] == i &&
                                   (i + 1 == rows.size() || rows_[rows[i + 1]].date != held.date);
        const std::string hash =
            transaction_hash(account, held.date, held.amount_cents, row.balance_cents, row.description);
        // Equal rows of one statement and day end in -1 and -2. The count restarts at the next
        // statement, so a row repeated there gets the same id again.
        if (i > 0 && (rows_[rows[i - 1]].date != held.date || rows_[rows[i - 1]].file != held.file))
            seen.clear();
        const std::size_t count = ++seen[hash];
        row.transaction_id = hash + '-' + std::to_string(count);
        for (ExportWriter* writer : writers) writer->add(row);
    }
    for (ExportWriter* writer : writers) writer->end_account();
}

}  // namespace quillmere
