#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// The longest cell a CSV file may hold, in Unicode code points.
inline constexpr std::size_t kMaxCsvCellLength = 131072;

// The largest CSV file that can be read, in bytes (cell offsets are 32-bit).
inline constexpr std::uint64_t kMaxCsvFileSize = 0xFFFFFFFEu;
inline constexpr std::string_view kCsvFileTooLarge = "the file is too large (4 GiB or more)";

// All records of a CSV file, read in one go, in the common spreadsheet
// dialect: commas between cells; a cell is quoted only when a double quote is
// its first character, and inside the quotes commas, line breaks (unchanged)
// and doubled quotes belong to it; outside quotes a record ends at LF, CR or
// CR LF; a blank line is a record without cells. Cells are not trimmed.
class CsvRecords {
public:
    // Reads UTF-8 bytes; a leading byte-order mark is dropped. Throws
    // std::runtime_error for bytes that are not UTF-8, for a cell longer than
    // kMaxCsvCellLength and for text of 4 GiB or more.
    static CsvRecords read(std::string bytes);

    std::size_t size() const { return record_starts_.size(); }
    std::size_t cell_count(std::size_t record) const {
        return cell_end(record) - record_starts_[record];
    }
    std::string_view cell(std::size_t record, std::size_t index) const;
    // The line of the file on which the record starts, from 1.
    std::size_t line_number(std::size_t record) const { return record_lines_[record]; }

    // The cells of a record as texts, for callers that want a copy.
    std::vector<std::string> cells(std::size_t record) const;

private:
    // A cell is a slice of the file's text, or of the text of cells that
    // needed unescaping when `in_unescaped` is set.
    struct Cell {
        std::uint32_t offset;
        std::uint32_t length : 31;
        std::uint32_t in_unescaped : 1;
    };

    class Reader;

    std::size_t cell_end(std::size_t record) const {
        return record + 1 < record_starts_.size() ? record_starts_[record + 1] : cells_.size();
    }

    std::string text_;
    std::string unescaped_;
    std::vector<Cell> cells_;
    std::vector<std::uint32_t> record_starts_;  // index of each record's first cell
    std::vector<std::uint32_t> record_lines_;
};

}  // namespace quillmere
