#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_source.h"

namespace quillmere {

// The longest cell a CSV file may hold, in Unicode code points.
inline constexpr std::size_t kMaxCsvCellLength = 131072;

// The largest CSV file that can be read, in bytes (cell offsets are 32-bit).
inline constexpr std::uint64_t kMaxCsvFileSize = 0xFFFFFFFEu;
inline constexpr std::string_view kCsvFileTooLarge = "the file is too large (4 GiB or more)";

// Bytes that are not UTF-8, found while reading CSV text.
class CsvNotUtf8 : public std::runtime_error {
public:
    explicit CsvNotUtf8(std::uint64_t offset)
        : std::runtime_error("invalid UTF-8 at byte " + std::to_string(offset)) {}
};

// Where a record starts, to scan again from there.
struct CsvPosition {
    std::uint64_t offset = 0;
    std::size_t line = 1;
};

// The records of a CSV file, one at a time, in the common spreadsheet
// dialect: commas between cells; a cell is quoted only when a double quote
// is its first character, and inside the quotes commas, line breaks
// (unchanged) and doubled quotes belong to it; text after the closing quote
// is appended; outside quotes a record ends at LF, CR or CR LF; a blank line
// is a record without cells. Cells are not trimmed. Only one record is held
// at a time, in a buffer that grows to the longest record, and its cells are
// views into it: only a quoted cell whose quotes must be undone is copied.
//
// The bytes are checked to be UTF-8 as they are read ("invalid UTF-8 at byte
// N", counting from the file's start); a byte-order mark at the very start is
// dropped. A cell longer than kMaxCsvCellLength code points is a failure.
class CsvScanner {
public:
    // Scans from `from`, a position that an earlier scan gave, or the start.
    explicit CsvScanner(ByteSource& source, CsvPosition from = {},
                        std::size_t chunk_size = std::size_t{1} << 20);
    ~CsvScanner();
    CsvScanner(const CsvScanner&) = delete;
    CsvScanner& operator=(const CsvScanner&) = delete;

    // The next record's cells, or false after the last. The cells stay valid
    // until the next call. Throws std::runtime_error for the failures above.
    bool next(std::vector<std::string_view>& cells);

    // Of the record that next() gave last: the line it starts on, from 1.
    std::size_t line() const { return record_line_; }
    // Where the record after it starts.
    CsvPosition position_after() const;
    // The line of a quoted cell that was still open when the bytes ended,
    // or 0: the file may have been cut short.
    std::size_t open_quote_line() const { return open_quote_line_; }

    // Reads the rest of the bytes only to check them: after a failure of the
    // records, bytes that are not UTF-8 further on are the failure to report.
    void check_rest_is_utf8();

private:
    // A record whose end was read already and whose quoted cells hold no
    // doubled quote nor text after their closing quote, taken straight from
    // the bytes; false for any other, which the full scan takes.
    bool next_plain(std::vector<std::string_view>& cells);

    class Buffer;
    std::unique_ptr<Buffer> buffer_;
    std::size_t record_line_ = 0;
    std::size_t open_quote_line_ = 0;
};

// All records of CSV text, read in one go, as CsvScanner reads them.
class CsvRecords {
public:
    // Throws std::runtime_error for bytes that are not UTF-8, for a cell
    // longer than kMaxCsvCellLength and for text of 4 GiB or more.
    static CsvRecords read(std::string_view bytes, std::size_t chunk_size = std::size_t{1} << 20);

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
    struct Cell {
        std::size_t offset;
        std::size_t length;
    };

    std::size_t cell_end(std::size_t record) const {
        return record + 1 < record_starts_.size() ? record_starts_[record + 1] : cells_.size();
    }

    std::string text_;  // the cells, one after another
    std::vector<Cell> cells_;
    std::vector<std::size_t> record_starts_;  // index of each record's first cell
    std::vector<std::size_t> record_lines_;
};

}  // namespace quillmere
