#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// The rows of a consolidated file, to look at: where each record starts is
// found in one pass over the bytes, and a row's cells are read only when it
// is asked for, so that a file of a million rows opens at once. The bytes
// (the whole file, often mapped) must outlive it.
class WrittenRows {
public:
    explicit WrittenRows(std::string_view bytes);

    // The rows after the header record.
    std::size_t size() const { return starts_.empty() ? 0 : starts_.size() - 1; }
    std::vector<std::string> header() const;
    std::vector<std::string> cells(std::size_t row) const;
    // Whether the row's text holds `needle`, ASCII letters in either case.
    bool contains(std::size_t row, std::string_view needle) const;

private:
    std::string_view record(std::size_t first_byte, std::size_t end) const;
    // The cells of one record, read as the exports are.
    static std::vector<std::string> cells_of(std::string_view record);

    std::string_view bytes_;
    std::size_t header_end_ = 0;
    std::vector<std::uint64_t> starts_;  // of each row, and the end of the last
};

// An amount cell of the consolidated file ("-1234.5") as people read money:
// two decimals and `group` between thousands ("-1,234.50"), `point` before the
// cents. Empty for an empty cell; the cell as it is when it is no amount.
std::string amount_for_reading(std::string_view cell, std::string_view group, std::string_view point);

}  // namespace quillmere
