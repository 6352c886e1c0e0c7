#include "report/overlaps.h"

#include <algorithm>

#include <cmath>
#include <cstring>

namespace quillmere {
namespace {

constexpr char kSeparator = '\x1f';  // no statement text holds it as a field's end

void append_amount(std::string& key, const std::optional<double>& amount) {
    if (!amount) {
        key += '-';
        return;
    }
    char bits[sizeof(double)];
    std::memcpy(bits, &*amount, sizeof bits);
    key.append(bits, sizeof bits);
}

void append_field(std::string& key, std::string_view field) {
    key += std::to_string(field.size());  // lengths keep fields from running into each other
    key += kSeparator;
    key += field;
}

// Everything that makes a row the same transaction but its balance. The
// description takes the lines printed after a page break, which another
// statement may print right under the row.
std::string loose_key_of(const TransactionRowView& row) {
    std::string key;
    key.reserve(row.account_number.size() + row.currency.size() + row.transaction_date.size() +
                row.description.size() + row.description_after_page_break.size() + 40);
    for (const std::string_view field : {row.account_number, row.currency, row.transaction_date})
        append_field(key, field);
    if (row.description_after_page_break.empty()) {
        append_field(key, row.description);
    } else {
        append_field(key, std::string(row.description) + ' ' +
                              std::string(row.description_after_page_break));
    }
    append_amount(key, row.withdrawal_amount);
    append_amount(key, row.deposit_amount);
    return key;
}

long long rounded_cents(double amount) {
    return std::isfinite(amount) ? std::llround(amount * 100.0) : 0;
}

TransactionRow copy_of(const TransactionRowView& row) {
    return {std::string(row.source_file_name), std::string(row.account_number),
            std::string(row.transaction_date), std::string(row.description),
            row.withdrawal_amount, row.deposit_amount, row.balance,
            std::string(row.currency)};
}

}  // namespace

void OverlapFinder::start_file(std::size_t file, bool last) {
    settle_held_rows();
    remember_file_rows();
    file_ = file;
    last_ = last;
    rows_in_file_ = 0;
}

void OverlapFinder::finish() {
    settle_held_rows();
    remember_file_rows();
}

std::string_view OverlapFinder::keep(std::string_view key) {
    if (block_used_ + key.size() > block_size_) {
        block_size_ = std::max<std::size_t>(std::size_t{1} << 20, key.size());
        key_blocks_.push_back(std::make_unique<char[]>(block_size_));
        block_used_ = 0;
    }
    char* at = key_blocks_.back().get() + block_used_;
    std::memcpy(at, key.data(), key.size());
    block_used_ += key.size();
    return std::string_view(at, key.size());
}

void OverlapFinder::remember_file_rows() {
    for (const FileRow& row : this_file_) {
        auto exact = earlier_.find(row.key);
        if (exact == earlier_.end()) exact = earlier_.emplace(keep(row.key), Occurrences{}).first;
        auto& by_file = exact->second.by_file;
        if (by_file.empty() || by_file.back().first != file_) by_file.emplace_back(file_, 0);
        ++by_file.back().second;

        auto loose = earlier_loose_.find(row.loose_key);
        if (loose == earlier_loose_.end())
            loose = earlier_loose_.emplace(keep(row.loose_key), std::vector<LooseOccurrence>{}).first;
        loose->second.push_back({file_, row.balance_cents, false});
    }
    this_file_.clear();
}

// A free earlier row with the same loose key, whose balance differs from
// `balance_cents` by `offset` (by any offset but 0 when none is given).
OverlapFinder::LooseOccurrence* OverlapFinder::free_loose_match(const std::string& loose_key,
                                                                long long balance_cents,
                                                                std::optional<long long> offset) {
    const auto found = earlier_loose_.find(loose_key);
    if (found == earlier_loose_.end()) return nullptr;
    for (LooseOccurrence& earlier : found->second) {
        if (earlier.taken) continue;
        const long long difference = balance_cents - earlier.balance_cents;
        if (offset ? difference == *offset : difference != 0) return &earlier;
    }
    return nullptr;
}

void OverlapFinder::note_overlap(std::size_t earlier_file, std::string_view date, long long offset) {
    Overlap& overlap = overlaps_[{earlier_file, file_, offset}];
    overlap.earlier_file = earlier_file;
    overlap.later_file = file_;
    overlap.balance_offset_cents = offset;
    if (overlap.rows == 0 || date < overlap.first_date) overlap.first_date = date;
    if (overlap.rows == 0 || date > overlap.last_date) overlap.last_date = date;
    ++overlap.rows;
    overlap.left_out = leave_out_;
}

// Rows held back form an overlap when two or more match by one offset; a
// lone one is a coincidence of amounts and goes on.
void OverlapFinder::settle_held_rows() {
    if (held_.empty()) return;
    const bool run = held_.size() >= 2;
    for (HeldRow& held : held_) {
        if (run) {
            note_overlap(held.earlier->file, held.row.transaction_date, *held_offset_);
        } else {
            held.earlier->taken = false;
        }
        if (run && leave_out_) {
            left_out_[file_].push_back(held.number);
            continue;
        }
        TransactionRowView view = view_of(held.row);
        view.description_after_page_break = held.after_page_break;
        view.category = held.category;
        view.place = held.place;
        rows_.add(view);
    }
    held_.clear();
    held_offset_.reset();
}

void OverlapFinder::add(const TransactionRowView& row) {
    const std::size_t number = ++rows_in_file_;
    if (earlier_.empty() && last_) {  // nothing to compare with, nothing to remember
        rows_.add(row);
        return;
    }
    std::string loose_key = loose_key_of(row);
    std::string key = loose_key;
    append_amount(key, row.balance);
    const long long balance_cents = rounded_cents(row.balance);
    if (!last_) this_file_.push_back({key, loose_key, balance_cents});

    // An exact copy of a free earlier row.
    if (const auto exact = earlier_.find(key); exact != earlier_.end()) {
        for (auto& [earlier_file, free] : exact->second.by_file) {
            if (free == 0) continue;
            --free;
            settle_held_rows();
            if (LooseOccurrence* same = free_loose_match(loose_key, balance_cents, 0)) same->taken = true;
            note_overlap(earlier_file, row.transaction_date, 0);
            if (leave_out_) {
                left_out_[file_].push_back(number);
            } else {
                rows_.add(row);
            }
            return;
        }
    }

    // The same row but for the balance: held back while it may be part of a run.
    LooseOccurrence* earlier = held_offset_ ? free_loose_match(loose_key, balance_cents, held_offset_)
                                            : nullptr;
    if (earlier == nullptr) {
        settle_held_rows();
        earlier = free_loose_match(loose_key, balance_cents, std::nullopt);
        if (earlier != nullptr) held_offset_ = balance_cents - earlier->balance_cents;
    }
    if (earlier == nullptr) {
        rows_.add(row);
        return;
    }
    earlier->taken = true;
    held_.push_back({copy_of(row), std::string(row.description_after_page_break), std::string(row.category),
                     row.place, earlier, number});
}

void OverlapFinder::take_back() {
    rows_in_file_ = 0;
    this_file_.clear();
    rows_.take_back();
}

void OverlapFinder::add_all(const std::vector<TransactionRowView>& rows) {
    if (earlier_.empty() && last_) {
        rows_in_file_ += rows.size();
        rows_.add_all(rows);
        return;
    }
    for (const TransactionRowView& row : rows) add(row);
}

std::vector<std::size_t> OverlapFinder::rows_left_out(std::size_t file) const {
    const auto found = left_out_.find(file);
    if (found == left_out_.end()) return {};
    std::vector<std::size_t> rows = found->second;
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<Overlap> OverlapFinder::overlaps() const {
    std::vector<Overlap> found;
    for (const auto& [files, overlap] : overlaps_) found.push_back(overlap);
    return found;
}

}  // namespace quillmere
