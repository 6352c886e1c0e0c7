#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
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
    // The later rows' balances less the earlier ones', when they match in
    // everything else (an export taken while a card hold was pending); 0
    // for rows that match exactly.
    long long balance_offset_cents = 0;
    bool left_out = false;  // kept out of the consolidated file
};

// Finds rows that repeat a row of an earlier file: the same account,
// currency, date, description, amounts and balance, as overlapping
// statements give them (the balance tells two real purchases of the same
// amount on one day apart). Each later row matches at most one earlier row
// and each earlier row at most one later row, so real repeats within a day
// are never taken for copies. Rows of one file are never compared with each
// other. A run of two or more rows in a row that match in everything but
// the balance, by the same offset, is an overlap too. With `leave_out`,
// the matching rows do not go on to `rows`.
class OverlapFinder : public RowSink {
public:
    OverlapFinder(RowSink& rows, bool leave_out) : rows_(rows), leave_out_(leave_out) {}

    // The rows that follow belong to file number `file`; `last` says that no
    // later file follows, so its rows need not be remembered.
    void start_file(std::size_t file, bool last);
    void add(const TransactionRowView& row) override;
    void add_all(const std::vector<TransactionRowView>& rows) override;
    // While no earlier file gave rows, nothing was compared yet.
    bool can_take_back() const override { return earlier_.empty() && held_.empty() && rows_.can_take_back(); }
    void take_back() override;
    // Hands on the rows held back to see whether they continue a run; call
    // after the last row of the last file.
    void finish();

    // By pair of files, earlier first.
    std::vector<Overlap> overlaps() const;
    // The rows of file number `file` kept out of the sink, by their place
    // among its rows (counted from 1), in order.
    std::vector<std::size_t> rows_left_out(std::size_t file) const;

private:
    // Earlier rows with one key, by file, each with how many are still free.
    struct Occurrences {
        std::vector<std::pair<std::size_t, std::size_t>> by_file;
    };
    // An earlier row by its key without the balance.
    struct LooseOccurrence {
        std::size_t file;
        long long balance_cents;
        bool taken;
    };
    // A row held back while it may belong to a run of offset matches.
    struct HeldRow {
        TransactionRow row;
        std::string after_page_break;
        std::string category;
        RowPlace place;
        LooseOccurrence* earlier;
        std::size_t number;  // its place among its file's rows
    };
    struct FileRow {
        std::string key;
        std::string loose_key;
        long long balance_cents;
    };

    void remember_file_rows();
    std::string_view keep(std::string_view key);
    LooseOccurrence* free_loose_match(const std::string& loose_key, long long balance_cents,
                                      std::optional<long long> offset);
    void settle_held_rows();
    void note_overlap(std::size_t earlier_file, std::string_view date, long long offset);

    RowSink& rows_;
    bool leave_out_;
    std::size_t file_ = 0;
    bool last_ = false;
    std::size_t rows_in_file_ = 0;
    std::map<std::size_t, std::vector<std::size_t>> left_out_;
    std::unordered_map<std::string_view, Occurrences> earlier_;
    std::unordered_map<std::string_view, std::vector<LooseOccurrence>> earlier_loose_;
    std::vector<FileRow> this_file_;
    std::vector<HeldRow> held_;
    std::optional<long long> held_offset_;
    std::vector<std::unique_ptr<char[]>> key_blocks_;  // the keys' bytes, which never move
    std::size_t block_used_ = 0;
    std::size_t block_size_ = 0;
    std::map<std::tuple<std::size_t, std::size_t, long long>, Overlap> overlaps_;
};

}  // namespace quillmere
