/*
 * Holds the rows of all files in compact blocks, then turns them into ordered account rows for the
 * export writers. start_file() sets the point that take_back() returns to, and add() files what
 * follows under that file, sharing account and category entries by index. Once the last row is in,
 * write_to() groups the rows by account and write_account() sorts them by day, works out running
 * balances and ids, and feeds the writers in stretches. Kept rows point into description blocks,
 * so those blocks must not reallocate while rows refer to them.
 */
#include "outputs/export_rows.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <unordered_map>
#include <tuple>
#include <stdexcept>

#include "core/number_text.h"
#include "core/text.h"
#include "formats/statement_formats.h"
#include "report/run_report.h"

namespace quillmere {
namespace {

// The consolidated file's dates are YYYY/MM/DD; any other text is a date
// the statement printed but that did not convert: 0.
std::int32_t date_key(std::string_view date) {
    // The key keeps dates in calendar order as plain integers: 2026/12/15 becomes 2026 * 10000 +
    // 12 * 100 + 15 = 20261215. Zero doubles as the mark that keeps a row out of the exports.
    const std::optional<CalendarDate> day = read_ymd_text(date);
    return day ? day->year * 10000 + day->month * 100 + day->day : 0;
}

// Undoes date_key() by division: 20261215 gives 2026, then 202612 % 100 = 12, then 15. A key of 0
// gives no real day, so callers filter those rows out first.
CalendarDate date_of(std::int32_t key) { return {key / 10000, key / 100 % 100, key % 100}; }

// Whose balance a file's rows carry.
enum class BalanceOwner {
    account,    // the account's own, as the bank gives or works it back
    statement,  // one balance over several cards of a statement
    none,       // worked back from nothing: relative to 0
};

// What write_account() must know of a source file to order its rows and to decide whether their
// balances can be compared with a running total.
struct FileFacts {
    bool newest_first = false;
    BalanceOwner balance = BalanceOwner::account;
};

// `accounts` is the number of different accounts the file's kept rows fall in, counted in add().
// The defaults, oldest first with the account's own balance, hold for a format that is not known
// and has no layout file.
FileFacts facts_of(const FileReport& file, std::size_t accounts) {
    FileFacts facts;
    const std::string_view format = file.format;
    const StatementFormat* known = format_named(format);
    // Exports, a person's mapped layouts among them, hand their rows on newest first.
    facts.newest_first = (known != nullptr && known->file_type == FileType::csv) || !file.layout_file.empty();
    if (is_card_file(file) && bank_of_file(file) == "OCBC" && accounts > 1) facts.balance = BalanceOwner::statement;
    // Runs after the card test so that it wins: a file with either finding ends as `none`, even
    // when its cards share one balance.
    for (const Finding& finding : file.findings)
        if (finding.check == "available_balance_missing" || finding.check == "balances_worked_out")
            facts.balance = BalanceOwner::none;
    return facts;
}

// A 128-bit hash of bytes, eight at a time in two lanes, the same on
// every machine: a row's id must not change between runs, versions or
// platforms.
struct RowHash {
    std::uint64_t high = 0, low = 0;
};

// Spreads each input bit over the word. The shifts with xor and the multiplications by odd numbers
// can all be undone, so two different inputs cannot come out equal here.
std::uint64_t mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

// The size goes into both starting values, and the lanes combine words differently, one by xor and
// one by addition. Changing a constant or a step changes the id of every exported row, so a later
// run would no longer match an earlier one.
RowHash hash_bytes(std::string_view bytes) {
    RowHash h{0x51D3C1A7E5B2F009ull ^ bytes.size(), 0x0F1E2D3C4B5A6978ull + bytes.size()};
    const auto take = [&h](std::uint64_t word) {
        h.high = (h.high ^ word) * 0x9E3779B97F4A7C15ull;
        h.high = (h.high << 29) | (h.high >> 35);
        h.low = (h.low + word) * 0xD6E8FEB86659FD93ull;
        h.low ^= h.low >> 31;
    };
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word = 0;
        // Builds the word from its highest byte down, so that the first byte is the lowest on any
        // machine; copying the memory would make the result depend on the byte order.
        for (int i = 7; i >= 0; --i) word = (word << 8) | static_cast<unsigned char>(bytes[at + i]);
        take(word);
    }
    // The marker ends up just above the 0 to 7 bytes left over, so zero bytes at the end still
    // count: no byte left gives 0xA5, a single zero byte gives 0xA500. Seven bytes and the marker
    // just fill the word.
    std::uint64_t tail = 0xA5;
    for (std::size_t i = bytes.size(); i > at; --i) tail = (tail << 8) | static_cast<unsigned char>(bytes[i - 1]);
    take(tail);
    return {mix(h.high ^ mix(h.low)), mix(h.low ^ h.high)};
}

// The row's account, day, amount, balance and description, hashed into
// 128 bits as 32 hex digits.
RowHash row_hash(std::string_view account_key, std::int32_t date, long long amount,
                 std::optional<long long> balance, std::string_view description, std::string& scratch) {
    scratch.assign(account_key);
    // Keeps neighbouring fields from running together: without it, amount 12 with balance 3 and
    // amount 1 with balance 23 would hash the same text.
    const char separator = '\x1f';
    scratch += separator;
    scratch += std::to_string(date);
    scratch += separator;
    scratch += std::to_string(amount);
    scratch += separator;
    // A missing balance leaves its field empty, which differs from a balance of zero, written as
    // "0".
    if (balance) scratch += std::to_string(*balance);
    scratch += separator;
    scratch += description;
    return hash_bytes(scratch);
}

// Goes from the top four bits down and keeps leading zeros, so a value takes 16 digits and the two
// halves of a hash 32.
void append_hex(std::string& out, std::uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (int shift = 60; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

}  // namespace


// The limit counts characters, while the cuts are byte positions. Both parts are views, so the
// description's text must outlive them.
PayeeAndMemo split_payee(std::string_view description) {
    constexpr std::size_t kPayeeCharacters = 32;
    const std::size_t end = utf8_prefix_size(description, kPayeeCharacters);
    if (end == description.size()) return {description, {}};
    std::size_t cut = end;
    // A space right after the limit means the last word ends there and the whole prefix can stay.
    // Otherwise the cut moves back to the last space, so that a word is not split.
    if (description[end] != ' ') {
        const std::size_t space = description.substr(0, end).rfind(' ');
        // A space at position 0 does not count, since cutting there would leave the payee empty.
        // With no usable space the word is split at the limit: 40 letters give a payee of 32 and a
        // memo of 8.
        if (space != std::string_view::npos && space > 0) cut = space;
    }
    return {trim(description.substr(0, cut)), trim(description.substr(cut))};
}

// Call it before the file's first row: the counts noted here are where take_back() cuts.
void ExportRows::start_file(std::size_t file) {
    file_ = file;
    if (files_.size() <= file) files_.resize(file + 1);
    // account_of()'s quick match compares number and currency but not the bank or the card kind,
    // so a match must not carry over from another file.
    last_account_.reset();
    before_file_ = {row_count_, accounts_.size(), descriptions_.size(),
                    descriptions_.empty() ? 0 : descriptions_.back()->size()};
}

// Cuts rows, descriptions and accounts back to the counts noted by start_file(). Categories stay,
// since kept rows refer to them by index and an unused name does no harm.
void ExportRows::take_back() {
    const Kept& kept = before_file_;
    // Shrinking never moves what stays, to which the rows kept point.
    row_count_ = kept.rows;
    // Rounds up to whole blocks of 65536 rows: 65536 rows need one block, 65537 need two, and the
    // last block then keeps 65537 - 65536 = 1 row. add() relies on this when it opens a block at a
    // multiple of 65536.
    row_blocks_.resize((kept.rows + 0xFFFF) >> 16);
    if (!row_blocks_.empty()) row_blocks_.back()->resize(kept.rows - ((row_blocks_.size() - 1) << 16));
    descriptions_.resize(kept.description_blocks);
    if (!descriptions_.empty()) descriptions_.back()->resize(kept.last_block_size);
    // Keys of dropped accounts must go too, or a later row would find an index past the end of
    // accounts_ or one that another account has taken since.
    std::erase_if(account_keys_, [&](const auto& key) { return key.second >= kept.accounts; });
    accounts_.resize(kept.accounts);
    // Sets the file's row count back to 0, so that rows read again get arrival numbers from the
    // start.
    if (file_ < files_.size()) files_[file_] = {};
    last_account_.reset();
}

// Gives the account's index in accounts_, adding the account at its first row. Indexes follow
// first appearance, which write_to() uses as the output order.
std::uint32_t ExportRows::account_of(const TransactionRowView& row, std::size_t file) {
    // Neighbouring rows often share an account, and this saves building the key. A number that
    // needed UTF-8 repair differs from the stored one and simply takes the longer way to the same
    // index.
    if (last_account_) {
        const ExportAccount& last = accounts_[*last_account_];
        if (last.number == row.account_number && last.currency == row.currency) return *last_account_;
    }
    const FileReport& report = report_.files.at(file);
    ExportAccount account{bank_of_file(report), repair_utf8(row.account_number), repair_utf8(row.currency),
                          is_card_file(report)};
    // A card and a bank account with the same number stay apart. The literals are split because a
    // hex escape takes in all hex digits after it, and the "ca" of "card" and the "ba" of "bank"
    // are such digits.
    const std::string key = account.bank + (account.card ? "\x1f" "card" : "\x1f" "bank") + '\x1f' +
                            account.number + '\x1f' + account.currency;
    auto [place, added] = account_keys_.try_emplace(key, static_cast<std::uint32_t>(accounts_.size()));
    if (added) accounts_.push_back(std::move(account));
    last_account_ = place->second;
    return place->second;
}

// Keeps rows that cannot be exported as well, so that arrival numbers and the row indexes given to
// mark_transfer() count them.
void ExportRows::add(const TransactionRowView& row) {
    if (files_.size() <= file_) files_.resize(file_ + 1);
    HeldFile& file = files_[file_];
    HeldRow held{};
    // Kept as valid UTF-8, so that no format passes on a broken character.
    const std::string repaired = find_invalid_utf8(row.description) == std::string_view::npos
                                     ? std::string()
                                     : repair_utf8(row.description);
    const std::string_view description = repaired.empty() ? row.description : std::string_view(repaired);
    constexpr std::size_t kDescriptionBlock = 1 << 22;
    // Opens a new block rather than let the current one grow past its capacity: growing would move
    // the text and break the pointers in earlier rows. A description larger than the usual block
    // gets one of its own size.
    if (descriptions_.empty() ||
        descriptions_.back()->size() + description.size() > descriptions_.back()->capacity()) {
        descriptions_.push_back(std::make_unique<DescriptionBlock>());
        descriptions_.back()->reserve(std::max(kDescriptionBlock, description.size()));
    }
    DescriptionBlock& block = *descriptions_.back();
    held.description = block.data() + block.size();
    block.insert(block.end(), description.begin(), description.end());
    held.description_size = static_cast<std::uint32_t>(description.size());
    held.file = static_cast<std::uint32_t>(file_);
    // Counts from 0 within the file; the total is later used to turn the order of newest-first
    // files round.
    held.arrival = file.rows++;
    held.account = account_of(row, file_);
    if (std::find(file.accounts.begin(), file.accounts.end(), held.account) == file.accounts.end())
        file.accounts.push_back(held.account);
    held.date = date_key(row.transaction_date);
    const std::optional<long long> withdrawal =
        row.withdrawal_amount ? cents_of(*row.withdrawal_amount) : std::nullopt;
    const std::optional<long long> deposit =
        row.deposit_amount ? cents_of(*row.deposit_amount) : std::nullopt;
    // An amount that is present but does not convert spoils the row, even if the other one is
    // good, so that a partial sum is not exported.
    const bool amounts_exact = (!row.withdrawal_amount || withdrawal) && (!row.deposit_amount || deposit);
    held.has_amount = amounts_exact && (withdrawal || deposit);
    // Deposits count up and withdrawals down: a withdrawal of 12.50 becomes -1250, and a row with
    // 5.00 in and 2.00 out becomes 300.
    if (held.has_amount) held.amount_cents = deposit.value_or(0) - withdrawal.value_or(0);
    const std::optional<long long> balance = cents_of(row.balance);
    held.has_balance = balance.has_value();
    held.balance_cents = balance.value_or(0);
    if ((row_count_ & 0xFFFF) == 0) {
        row_blocks_.push_back(std::make_unique<RowBlock>());
        row_blocks_.back()->reserve(0x10000);
    }
    held.category = category_of(row.category);
    held.transfer_account = 0;
    row_blocks_.back()->push_back(held);
    ++row_count_;
}

// Gives 1 plus the category's index, keeping 0 for no category. The last answer is tried first,
// then the list is searched in order.
std::uint16_t ExportRows::category_of(std::string_view category) {
    if (category.empty()) return 0;
    if (last_category_ != 0 && categories_[last_category_ - 1] == category) return last_category_;
    auto known = std::find(categories_.begin(), categories_.end(), category);
    if (known == categories_.end()) {
        // Numbers 1 to 65535 fit the 16-bit field; one more category would wrap to 0 and read as
        // none.
        if (categories_.size() == 0xFFFF) throw std::length_error("more categories than the formats can hold");
        known = categories_.insert(categories_.end(), std::string(category));
    }
    last_category_ = static_cast<std::uint16_t>(known - categories_.begin() + 1);
    return last_category_;
}

void ExportRows::note_left_out(const HeldRow& row, RunReport& report, const std::string& files) const {
    FileReport& file = report.files.at(row.file);
    // The row's place among all rows of its file, those that repeated an
    // earlier file's and were kept out of the run's files included.
    std::size_t place = row.arrival + 1;
    // Needs rows_left_out in ascending order, as each hit moves the place on. With arrival 2 and
    // rows 2 and 4 left out, the place goes from 3 to 4 to 5.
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
    finding.text = "row " + std::to_string(place) + " is left out of " + files + ": " + why;
}

// Formats that are not account formats are not named, and with none of the others chosen no
// finding is made. Each call appends its findings anew.
void ExportRows::note_rows_left_out(RunReport& report, const std::vector<OutputFormat>& formats) const {
    // "the OFX file", "the OFX, QIF and beancount files"
    std::vector<std::string_view> titles;
    for (OutputFormat format : formats)
        if (is_account_format(format)) titles.push_back(output_format_title(format));
    if (titles.empty()) return;
    std::string files = "the ";
    for (std::size_t i = 0; i < titles.size(); ++i) {
        if (i > 0) files += i + 1 == titles.size() ? " and " : ", ";
        files += titles[i];
    }
    files += titles.size() == 1 ? " file" : " files";
    for (std::uint32_t index = 0; index < row_count_; ++index) {
        const HeldRow& row = row_at(index);
        if (row.date == 0 || !row.has_amount) note_left_out(row, report, files);
    }
}

// Marks one half only; the other half needs its own call with the indexes swapped. An empty
// category leaves the row's own in place.
void ExportRows::mark_transfer(std::size_t row, std::size_t other, std::string_view category) {
    if (row >= row_count_ || other >= row_count_) throw std::logic_error("a transfer's row was never kept");
    HeldRow& held = row_at(row);
    held.transfer_account = row_at(other).account + 1;
    if (!category.empty()) held.category = category_of(category);
}

// Writers get accounts one after another, then complete() once. Giving the files their final names
// through claim() is left to the caller.
void ExportRows::write_to(const std::vector<ExportWriter*>& writers) const {
    std::vector<std::vector<std::uint32_t>> by_account(accounts_.size());
    for (std::uint32_t index = 0; index < row_count_; ++index) {
        const HeldRow& row = row_at(index);
        if (row.date != 0 && row.has_amount) by_account[row.account].push_back(index);
    }
    std::vector<std::uint32_t> order(accounts_.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    // Moves cards behind bank accounts; being stable, it keeps the order of first appearance
    // within both groups.
    std::stable_partition(order.begin(), order.end(), [&](std::uint32_t a) { return !accounts_[a].card; });
    // An account whose rows were all unfit is skipped, which also gives write_account() the
    // non-empty list it needs.
    for (std::uint32_t account : order)
        if (!by_account[account].empty()) write_account(account, by_account[account], writers);
    // Each file waits for the disk on a thread of its own.
    std::vector<std::future<void>> completing;
    for (ExportWriter* writer : writers)
        completing.push_back(std::async(std::launch::async, [writer] { writer->complete(); }));
    // Waits for all writers before get() can throw, so none is still working when the first
    // failure, in writer order, is passed on.
    for (std::future<void>& done : completing) done.wait();
    for (std::future<void>& done : completing) done.get();
}

// `indexes` must not be empty, since the span is read from the first and last sorted rows.
void ExportRows::write_account(std::uint32_t account_index, const std::vector<std::uint32_t>& indexes,
                               const std::vector<ExportWriter*>& writers) const {
    const ExportAccount& account = accounts_[account_index];
    std::vector<FileFacts> facts;
    facts.reserve(files_.size());
    for (std::size_t file = 0; file < files_.size(); ++file)
        facts.push_back(facts_of(report_.files.at(file), files_[file].accounts.size()));

    // The order the bank booked them in: by day, then statement by
    // statement as given, each statement's rows oldest first.
    struct Booked {
        // The day sits in the upper 32 bits and the file number in the lower, so one comparison
        // orders by day and then by file.
        std::uint64_t day_and_file;
        std::uint32_t place;
        std::uint32_t index;
        bool operator<(const Booked& other) const {
            return day_and_file != other.day_and_file ? day_and_file < other.day_and_file : place < other.place;
        }
    };
    std::vector<Booked, platform::LargeBlockAllocator<Booked>> booked;
    booked.reserve(indexes.size());
    for (std::uint32_t index : indexes) {
        const HeldRow& row = row_at(index);
        // Turns newest-first files round: with 3 rows, arrivals 0, 1 and 2 get places 3, 2 and 1,
        // so the last to arrive sorts first within its day.
        const std::uint32_t place = facts[row.file].newest_first ? files_[row.file].rows - row.arrival : row.arrival;
        booked.push_back({(static_cast<std::uint64_t>(row.date) << 32) | row.file, place, index});
    }
    // No two rows of a file share a place, so no keys are equal and the result does not depend on
    // the sort being stable.
    std::sort(booked.begin(), booked.end());

    // Where each statement's rows in this account start and end.
    std::vector<std::size_t> first_of_file(files_.size(), booked.size());
    std::vector<std::size_t> last_of_file(files_.size(), 0);
    for (std::size_t i = 0; i < booked.size(); ++i) {
        const std::uint32_t file = row_at(booked[i].index).file;
        first_of_file[file] = std::min(first_of_file[file], i);
        last_of_file[file] = i;
    }

    const HeldRow& last = row_at(booked.back().index);
    ExportAccountSpan span;
    span.first_date = date_of(row_at(booked.front().index).date);
    span.last_date = date_of(last.date);
    if (last.has_balance) span.closing_balance_cents = last.balance_cents;
    for (ExportWriter* writer : writers) writer->begin_account(account, span);

    // The rows go to the writers a stretch at a time, the writers split
    // over two threads: each writer takes the rows in order, and the rows
    // of a stretch stay put until every writer is done with them. While the
    // writers take one stretch, the next is made ready in the other.
    constexpr std::size_t kStretch = 1 << 15;
    // Rounds up, so a single writer falls in the first half; three writers split into two and one.
    // The halves run at the same time, so writers in different halves must not share unguarded
    // state.
    const std::size_t half = (writers.size() + 1) / 2;
    const auto feed = [&writers](const std::vector<AccountRow>& rows, std::size_t from, std::size_t to) {
        for (std::size_t w = from; w < to; ++w)
            for (const AccountRow& row : rows) writers[w]->add(row);
    };
    const auto write_stretch = [&](const std::vector<AccountRow>& rows) {
        if (writers.size() > 1 && rows.size() > 1024) {
            auto other = std::async(std::launch::async, [&] { feed(rows, half, writers.size()); });
            feed(rows, 0, half);
            other.get();
        } else {
            feed(rows, 0, writers.size());
        }
    };
    // Spelled out from the account's own texts, because its index depends on the order in which a
    // run reads its files.
    const std::string account_key = account.bank + '\x1f' + account.number + '\x1f' + account.currency;
    std::string scratch;
    long long running = 0;
    // Identical rows share a day and a statement, whose rows stand
    // together: they are counted for one day of one statement at a time.
    std::unordered_map<std::uint64_t, std::size_t> seen;
    // Rows are written over in place, so that their ids keep their memory.
    std::vector<AccountRow> stretches[2];
    for (std::vector<AccountRow>& each : stretches) each.resize(std::min(kStretch, booked.size()));
    // Declared after the stretches: on a failure, it waits for the writers
    // before the stretches they take go.
    std::future<void> writing;  // of the stretch before
    std::size_t filling = 0;
    std::size_t used = 0;
    for (std::size_t i = 0; i < booked.size(); ++i) {
        const HeldRow& held = row_at(booked[i].index);
        std::vector<AccountRow>& stretch = stretches[filling];
        AccountRow& row = stretch[used++];
        // The slot may still hold an earlier row's values, and these two fields are set below only
        // under a condition.
        row.brought_forward_cents.reset();
        row.balance_cents.reset();
        row.date = date_of(held.date);
        row.description = std::string_view(held.description, held.description_size);
        const PayeeAndMemo parts = split_payee(row.description);
        row.payee = parts.payee;
        row.memo = parts.memo;
        row.category = held.category == 0 ? std::string_view() : std::string_view(categories_[held.category - 1]);
        row.transfer_account = held.transfer_account == 0 ? nullptr : &accounts_[held.transfer_account - 1];
        row.amount_cents = held.amount_cents;
        if (held.has_balance) row.balance_cents = held.balance_cents;
        const bool own_balance = held.has_balance && facts[held.file].balance == BalanceOwner::account;
        // At a statement's first row, closes the gap to its opening balance. With a running total
        // of 0, an amount of 500 and a balance of 12500, 12000 is brought forward and the total
        // then meets 12500. A mismatch further into the statement is not bridged; such rows are
        // just not checkable.
        if (own_balance && first_of_file[held.file] == i && running + held.amount_cents != held.balance_cents) {
            row.brought_forward_cents = held.balance_cents - held.amount_cents - running;
            running += *row.brought_forward_cents;
        }
        running += held.amount_cents;
        row.balance_checkable = own_balance && running == held.balance_cents;
        const bool day_ends = i + 1 == booked.size() || row_at(booked[i + 1].index).date != held.date;
        row.closes_statement_day = row.balance_checkable && last_of_file[held.file] == i && day_ends;

        const RowHash hash =
            row_hash(account_key, held.date, held.amount_cents, row.balance_cents, row.description, scratch);
        // Counts start again for another day or statement, so a row repeated in an overlapping
        // statement gets the same id. Two identical purchases in one statement end in "-1" and
        // "-2" in both.
        if (i > 0 && (booked[i - 1].day_and_file != booked[i].day_and_file)) seen.clear();
        // The hash is folded to 64 bits for counting only; if two different rows folded alike, one
        // would just get a higher count, and the id still carries all 128 bits.
        const std::size_t count = ++seen[hash.high ^ (hash.low * 0x9E3779B97F4A7C15ull)];
        row.transaction_id.clear();
        append_hex(row.transaction_id, hash.high);
        append_hex(row.transaction_id, hash.low);
        row.transaction_id += '-';
        row.transaction_id += std::to_string(count);

        if (used == stretch.size() || i + 1 == booked.size()) {
            stretch.resize(used);
            // Also passes on a failure of the writers, and frees the other stretch, which is
            // filled next.
            if (writing.valid()) writing.get();  // the writers take the stretches in order
            writing = std::async(std::launch::async, [&write_stretch, &stretch] { write_stretch(stretch); });
            filling = 1 - filling;
            used = 0;
        }
    }
    // The last stretch must be taken in full before end_account() is called on the writers.
    if (writing.valid()) writing.get();
    for (ExportWriter* writer : writers) writer->end_account();
}

}  // namespace quillmere
