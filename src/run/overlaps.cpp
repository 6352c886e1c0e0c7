/*
 * Passes rows on to the next sink and tallies, by pair of files, those whose key an earlier file
 * already gave. start_file must come before a file's rows, in the order of the run, because it
 * moves the previous file's keys into the map of earlier ones. Until then they wait in a list of
 * their own, which is what keeps a file's rows from matching each other.
 */
#include "run/overlaps.h"

#include <cstring>

namespace quillmere {
namespace {

constexpr char kSeparator = '\x1f';  // no statement text holds it as a field's end

// The raw bytes are used, so amounts match only when their bits do, with no rounding. A missing
// amount gets a mark of its own and so differs from 0.
void append_amount(std::string& key, const std::optional<double>& amount) {
    if (!amount) {
        key += '-';
        return;
    }
    char bits[sizeof(double)];
    std::memcpy(bits, &*amount, sizeof bits);
    key.append(bits, sizeof bits);
}

// Everything that makes a row the same transaction, exactly.
std::string key_of(const TransactionRowView& row) {
    std::string key;
    key.reserve(row.account_number.size() + row.currency.size() + row.transaction_date.size() +
                row.description.size() + 40);
    for (const std::string_view field :
         {row.account_number, row.currency, row.transaction_date, row.description}) {
        key += std::to_string(field.size());  // lengths keep fields from running into each other
        key += kSeparator;
        key += field;
    }
    append_amount(key, row.withdrawal_amount);
    append_amount(key, row.deposit_amount);
    append_amount(key, row.balance);
    return key;
}

}  // namespace

void OverlapFinder::start_file(std::size_t file, bool last) {
    remember_file_rows();
    file_ = file;
    last_ = last;
}

// Copies the key into the current block, or into a new one of 1 MiB, or of the key's size if that
// is larger. The map holds views into these blocks, so they must live as long as the map does. A
// key is never empty, so the first call always opens a block.
std::string_view OverlapFinder::keep(const std::string& key) {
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
    // The first file to hold a key keeps it: a row in files 0, 1 and 2 is reported for the pairs
    // 0-1 and 0-2, not 1-2. Looking before keep() also saves storing the bytes twice.
    for (const std::string& key : this_file_)
        if (!earlier_.contains(key)) earlier_.emplace(keep(key), file_);
    this_file_.clear();
}

void OverlapFinder::add(const TransactionRowView& row) {
    if (earlier_.empty() && last_) {  // nothing to compare with, nothing to remember
        rows_.add(row);
        return;
    }
    std::string key = key_of(row);
    const auto earlier = earlier_.find(key);
    // The key is moved only after the lookup, which still needs it.
    if (!last_) this_file_.push_back(std::move(key));
    if (earlier == earlier_.end()) {
        rows_.add(row);
        return;
    }
    // A new pair starts with zero rows, which makes its first row set both dates. Dates are
    // compared as text, which follows the calendar when the year comes first.
    Overlap& overlap = overlaps_[{earlier->second, file_}];
    overlap.earlier_file = earlier->second;
    overlap.later_file = file_;
    const std::string_view date = row.transaction_date;
    if (overlap.rows == 0 || date < overlap.first_date) overlap.first_date = date;
    if (overlap.rows == 0 || date > overlap.last_date) overlap.last_date = date;
    ++overlap.rows;
    overlap.left_out = leave_out_;
    if (!leave_out_) rows_.add(row);
}

void OverlapFinder::add_all(const std::vector<TransactionRowView>& rows) {
    // Hands the batch on whole when no row needs a key; otherwise each row has to be decided by
    // itself.
    if (earlier_.empty() && last_) {
        rows_.add_all(rows);
        return;
    }
    for (const TransactionRowView& row : rows) add(row);
}

std::vector<Overlap> OverlapFinder::overlaps() const {
    std::vector<Overlap> found;
    // The map is sorted by its pair, so the list runs by earlier file and then by later file.
    for (const auto& [files, overlap] : overlaps_) found.push_back(overlap);
    return found;
}

}  // namespace quillmere
