#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "parsers/transaction_row.h"

namespace quillmere {

// Rows of a file that an earlier file of the run holds as well.
struct Overlap {
    std::size_t earlier_file = 0;  // indexes into the run's files
    std::size_t later_file = 0;
    std::size_t rows = 0;
    std::string first_date;
    std::string last_date;
    bool left_out = false;  // kept out of the consolidated file
};

// Finds rows that repeat a row of an earlier file: the same account,
// currency, date, description, amounts and balance, as overlapping
// statements give them (the balance tells two real purchases of the same
// amount on one day apart). Rows of one file are never compared with each
// other. With `leave_out`, such rows do not go on to `rows`.
class OverlapFinder : public RowSink {
public:
    OverlapFinder(RowSink& rows, bool leave_out) : rows_(rows), leave_out_(leave_out) {}

    // The rows that follow belong to file number `file`; `last` says that no
    // later file follows, so its rows need not be remembered.
    void start_file(std::size_t file, bool last);
    void add(const TransactionRowView& row) override;
    void add_all(const std::vector<TransactionRowView>& rows) override;

    // By pair of files, earlier first.
    std::vector<Overlap> overlaps() const;

private:
    void remember_file_rows();
    std::string_view keep(const std::string& key);

    RowSink& rows_;
    bool leave_out_;
    std::size_t file_ = 0;
    bool last_ = false;
    // The rows of earlier files, by their key, with the first file that had each.
    std::unordered_map<std::string_view, std::size_t> earlier_;
    std::vector<std::string> this_file_;
    std::vector<std::unique_ptr<char[]>> key_blocks_;  // the keys' bytes, which never move
    std::size_t block_used_ = 0;
    std::size_t block_size_ = 0;
    std::map<std::pair<std::size_t, std::size_t>, Overlap> overlaps_;
};

}  // namespace quillmere
