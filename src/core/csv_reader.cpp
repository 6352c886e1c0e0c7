/*
 * Splits the text of a CSV file into records and cells without copying most of it.
 * CsvRecords::read checks size and UTF-8, moves the bytes into text_ and lets a Reader walk them
 * once. The Reader stores each cell as an offset and a length, into text_ when the cell is one
 * slice of the file, or into unescaped_ when it had to be put together. Cells of all records lie
 * in one vector, and record_starts_ marks where each record begins, so a record ends where the
 * next one starts.
 */
#include "core/csv_reader.h"

#include <cstring>
#include <limits>
#include <stdexcept>

#include "core/text.h"

namespace quillmere {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Counts the bytes that are not UTF-8 continuation bytes: a two-byte character has one of those
// and counts once.
std::size_t code_points(std::string_view utf8) {
    std::size_t count = 0;
    for (const char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

bool ends_unquoted_cell(char c) { return c == ',' || c == '\n' || c == '\r'; }

}  // namespace

class CsvRecords::Reader {
public:
    // Takes a view of records.text_, so that text must be in place and stay unmoved while the
    // Reader works.
    Reader(CsvRecords& records, std::size_t start)
        : records_(records), text_(records.text_), pos_(start) {}

    void read_all() {
        while (pos_ < text_.size()) read_record();
    }

private:
    void read_record() {
        // Stored before any cell is added; a blank line adds none, so its cell count comes out as
        // 0.
        records_.record_starts_.push_back(static_cast<std::uint32_t>(records_.cells_.size()));
        records_.record_lines_.push_back(static_cast<std::uint32_t>(line_));
        if (text_[pos_] == '\n' || text_[pos_] == '\r') {  // a blank line
            end_line();
            return;
        }
        for (;;) {
            // The position may be at the end of the text here: for "a," the loop comes round after
            // the comma and adds a second, empty cell.
            if (pos_ < text_.size() && text_[pos_] == '"') {
                read_quoted_cell();
            } else {
                const std::size_t start = pos_;
                skip_to_cell_end();
                add_cell(start, pos_ - start);
            }
            if (pos_ == text_.size()) return;
            if (text_[pos_] != ',') {
                end_line();
                return;
            }
            ++pos_;
        }
    }

    void skip_to_cell_end() {
        while (pos_ < text_.size() && !ends_unquoted_cell(text_[pos_])) ++pos_;
    }

    // At a line end outside quotes: LF, CR or CR LF.
    void end_line() {
        if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
        ++pos_;
        ++line_;
    }

    // A quoted cell: doubled quotes stand for one, and text after the closing
    // quote up to the cell's end is appended. One that is still open at the
    // end of the file ends there.
    void read_quoted_cell() {
        // A quoted cell may span lines, and errors name the line it starts on.
        const std::size_t cell_line = line_;
        std::string& unescaped = records_.unescaped_;
        const std::size_t built_start = unescaped.size();
        bool built = false;  // whether the cell is not one slice of the file
        ++pos_;
        std::size_t start = pos_;
        const auto build = [&](std::size_t end) {
            unescaped.append(text_.substr(start, end - start));
            built = true;
        };
        std::size_t slice_end;
        for (;;) {
            const void* found = std::memchr(text_.data() + pos_, '"', text_.size() - pos_);
            const std::size_t quote =
                found ? static_cast<std::size_t>(static_cast<const char*>(found) - text_.data())
                      : text_.size();
            // Line breaks inside quotes do not pass through end_line, so they are counted here to
            // keep later line numbers right.
            count_line_breaks(text_.substr(pos_, quote - pos_));
            if (quote == text_.size()) {
                pos_ = slice_end = quote;
                break;
            }
            if (quote + 1 < text_.size() && text_[quote + 1] == '"') {
                // Copies up to and including the first quote of the pair and skips the second. For
                // "a""b" this appends a and one quote, and the rest, b, follows after the loop.
                build(quote + 1);
                pos_ = start = quote + 2;
                continue;
            }
            pos_ = quote + 1;
            skip_to_cell_end();
            if (pos_ == quote + 1) {
                slice_end = quote;
            } else {
                // Text follows the closing quote: "ab"cd appends ab here and leaves cd as the last
                // slice, giving abcd.
                build(quote);
                start = quote + 1;
                slice_end = pos_;
            }
            break;
        }
        if (!built) {
            add_cell(start, slice_end - start, cell_line);
            return;
        }
        build(slice_end);
        // Taken after the last append, which may move the string's memory; the cell itself keeps
        // an offset for the same reason.
        const std::string_view cell = std::string_view(unescaped).substr(built_start);
        check_length(cell, cell_line);
        records_.cells_.push_back(Cell{static_cast<std::uint32_t>(built_start),
                                       static_cast<std::uint32_t>(cell.size()), 1});
    }

    void add_cell(std::size_t start, std::size_t length) { add_cell(start, length, line_); }

    void add_cell(std::size_t start, std::size_t length, std::size_t line) {
        // The check also keeps the length within its 31 bits: 131,072 code points take at most
        // 524,288 bytes.
        check_length(text_.substr(start, length), line);
        records_.cells_.push_back(
            Cell{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(length), 0});
    }

    static void check_length(std::string_view cell, std::size_t line) {
        // Text never has more code points than bytes, so the slower count runs only for cells
        // whose byte size is over the limit.
        if (cell.size() > kMaxCsvCellLength && code_points(cell) > kMaxCsvCellLength) {
            throw std::runtime_error("line " + std::to_string(line) +
                                     ": a cell is longer than 131,072 characters");
        }
    }

    void count_line_breaks(std::string_view quoted) {
        for (std::size_t i = 0; i < quoted.size(); ++i) {
            // CR LF counts once, at its LF. A CR at the very end counts by itself, because the
            // piece stops at a quote or at the end of the file.
            if (quoted[i] == '\n' || (quoted[i] == '\r' && (i + 1 == quoted.size() || quoted[i + 1] != '\n')))
                ++line_;
        }
    }

    CsvRecords& records_;
    std::string_view text_;
    std::size_t pos_;
    std::size_t line_ = 1;
};

CsvRecords CsvRecords::read(std::string bytes) {
    // Offsets and record starts are stored in 32 bits, so larger text must be refused before
    // parsing.
    if (bytes.size() > kMaxCsvFileSize) throw std::runtime_error(std::string(kCsvFileTooLarge));
    const std::size_t invalid = find_invalid_utf8(bytes);
    if (invalid != std::string_view::npos)
        throw std::runtime_error("invalid UTF-8 at byte " + std::to_string(invalid));
    CsvRecords records;
    records.text_ = std::move(bytes);
    const std::size_t start =
        std::string_view(records.text_).starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    // Every cell ends at a comma or a line end, or at the end of the file:
    // reserving that many up front spares the copies of a growing vector.
    std::size_t separators = 0;
    std::size_t line_ends = 0;
    // The counts may be too high but not too low: "a,b" with CR LF reserves 1 + 2 + 1 = 4 cells
    // and uses 2.
    for (const char c : std::string_view(records.text_).substr(start)) {
        separators += c == ',';
        line_ends += c == '\n' || c == '\r';
    }
    records.cells_.reserve(separators + line_ends + 1);
    records.record_starts_.reserve(line_ends + 1);
    records.record_lines_.reserve(line_ends + 1);
    Reader(records, start).read_all();
    return records;
}

std::string_view CsvRecords::cell(std::size_t record, std::size_t index) const {
    // Nothing is checked: an index past the record's cells would reach into the next record. The
    // view points into this object's strings, so it must not outlive them.
    const Cell& cell = cells_[record_starts_[record] + index];
    const std::string& source = cell.in_unescaped ? unescaped_ : text_;
    return std::string_view(source).substr(cell.offset, cell.length);
}

std::vector<std::string> CsvRecords::cells(std::size_t record) const {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < cell_count(record); ++i) texts.emplace_back(cell(record, i));
    return texts;
}

}  // namespace quillmere
