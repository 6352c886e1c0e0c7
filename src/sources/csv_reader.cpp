#include "sources/csv_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "core/text.h"

namespace quillmere {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool ends_unquoted_cell(char c) { return c == ',' || c == '\n' || c == '\r'; }

// The bytes a record's scan stops at: those that end a cell, and the quote
// that may start one.
constexpr std::array<bool, 256> kStops = [] {
    std::array<bool, 256> stops{};
    for (const char c : {',', '\n', '\r', '"'}) stops[static_cast<unsigned char>(c)] = true;
    return stops;
}();

[[noreturn]] void throw_cell_too_long(std::size_t line) {
    throw std::runtime_error("line " + std::to_string(line) + ": a cell is longer than 131,072 characters");
}

// A cell of no more bytes than the limit has no more characters either.
inline void check_length(std::string_view cell, std::size_t line) {
    if (cell.size() > kMaxCsvCellLength && utf8_length(cell) > kMaxCsvCellLength) throw_cell_too_long(line);
}

// How many bytes the UTF-8 sequence that `lead` starts should have.
std::size_t sequence_length(unsigned char lead) {
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

}  // namespace

// The bytes of the record being scanned and those after it that have been
// read already. Positions within a record count from its first byte, since
// the buffer moves the record to its front when it reads more.
class CsvScanner::Buffer {
public:
    Buffer(ByteSource& source, CsvPosition from, std::size_t chunk_size)
        : source_(source), chunk_size_(std::max<std::size_t>(chunk_size, 1)), base_(from.offset),
          line_(from.line) {
        source_.seek(from.offset);
        if (from.offset == 0) {
            has(kByteOrderMark.size() - 1);
            if (std::string_view(data_).substr(0, valid_end_).starts_with(kByteOrderMark))
                record_start_ = kByteOrderMark.size();
        }
    }

    // Whether the byte at `at` of the record is there, reading on as needed.
    bool has(std::size_t at) {
        while (record_start_ + at >= valid_end_) {
            if (!read_more()) return false;
        }
        return true;
    }
    char at(std::size_t at) const { return data_[record_start_ + at]; }
    // The record's bytes read and checked so far.
    std::string_view available() const {
        return std::string_view(data_).substr(record_start_, valid_end_ - record_start_);
    }
    // The first of the record's bytes from `from` on that ends an unquoted
    // cell, or the end of the record's bytes.
    std::size_t unquoted_cell_end(std::size_t from) {
        for (;;) {
            const char* const data = data_.data() + record_start_;
            const std::size_t available = valid_end_ - record_start_;
            while (from < available && !ends_unquoted_cell(data[from])) ++from;
            if (from < available || !has(from)) return from;
        }
    }
    std::string_view slice(std::size_t start, std::size_t length) const {
        return std::string_view(data_).substr(record_start_ + start, length);
    }

    // The record ends `length` bytes after its start; the next one begins there.
    void end_record(std::size_t length) { record_start_ += length; }
    std::size_t& line() { return line_; }
    CsvPosition position() const { return {base_ + record_start_, line_}; }

    void check_rest() {
        record_start_ = valid_end_;
        while (read_more()) record_start_ = valid_end_;
    }

    // Where the cells of the record being scanned lie: in the record, or in
    // `unescaped` when they had doubled quotes or text after their closing
    // quote. Kept from record to record to spare allocations.
    struct CellPlace {
        bool unescaped;
        std::size_t start;
        std::size_t length;
    };
    std::vector<CellPlace> places;
    std::string unescaped;

private:
    // Reads another chunk and checks it; false at the end of the bytes.
    bool read_more() {
        if (at_end_) return false;
        if (record_start_ > 0) {
            data_.erase(0, record_start_);
            base_ += record_start_;
            valid_end_ -= record_start_;
            record_start_ = 0;
        }
        const std::size_t before = data_.size();
        // No larger than what is left of the source as far as known, so that
        // a small file does not cost a chunk's worth of memory.
        const std::uint64_t read_so_far = base_ + before;
        const std::uint64_t left = source_.size_hint() > read_so_far ? source_.size_hint() - read_so_far : 0;
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::uint64_t>(chunk_size_, std::max<std::uint64_t>(left + 1, 4096)));
        data_.resize(before + want);
        const std::size_t count = source_.read(data_.data() + before, want);
        data_.resize(before + count);
        at_end_ = count == 0;
        const std::size_t checked_before = valid_end_;
        check_utf8();
        return valid_end_ > checked_before || !at_end_;
    }

    // Checks the bytes read since the last check, but for a sequence that the
    // next chunk completes.
    void check_utf8() {
        std::size_t end = data_.size();
        if (!at_end_) {
            std::size_t lead = end;
            while (lead > valid_end_ && end - lead < 4) {
                --lead;
                if ((static_cast<unsigned char>(data_[lead]) & 0xC0) != 0x80) break;
            }
            if (lead < end && end - lead < sequence_length(static_cast<unsigned char>(data_[lead])))
                end = lead;
        }
        const std::string_view fresh = std::string_view(data_).substr(valid_end_, end - valid_end_);
        const std::size_t invalid = find_invalid_utf8(fresh);
        if (invalid != std::string_view::npos) throw CsvNotUtf8(base_ + valid_end_ + invalid);
        valid_end_ = end;
    }

    ByteSource& source_;
    std::size_t chunk_size_;
    std::string data_;
    std::uint64_t base_;            // offset in the source of data_[0]
    std::size_t record_start_ = 0;  // in data_
    std::size_t valid_end_ = 0;     // data_ is checked UTF-8 up to here
    bool at_end_ = false;
    std::size_t line_;
};

CsvScanner::CsvScanner(ByteSource& source, CsvPosition from, std::size_t chunk_size)
    : buffer_(std::make_unique<Buffer>(source, from, chunk_size)) {}

CsvScanner::~CsvScanner() = default;

CsvPosition CsvScanner::position_after() const { return buffer_->position(); }

void CsvScanner::check_rest_is_utf8() { buffer_->check_rest(); }

bool CsvScanner::next_plain(std::vector<std::string_view>& cells) {
    Buffer& in = *buffer_;
    const std::string_view bytes = in.available();
    const char* const start = bytes.data();
    const char* const end = start + bytes.size();
    if (*start == '\n' || *start == '\r') return false;
    std::size_t line = in.line();
    const char* cell = start;
    for (const char* at = start;; ++at) {
        std::string_view text;
        if (at == cell && at != end && *at == '"') {
            // A quoted cell that holds no doubled quote and has nothing after
            // its closing quote is the text between its quotes.
            const auto* close = static_cast<const char*>(std::memchr(at + 1, '"', static_cast<std::size_t>(end - at - 1)));
            if (close == nullptr || close + 1 == end) return false;  // read on first
            if (close[1] != ',' && close[1] != '\n' && close[1] != '\r') return false;
            text = std::string_view(at + 1, static_cast<std::size_t>(close - at - 1));
            check_length(text, line);
            for (const char* lf = text.data(); (lf = static_cast<const char*>(std::memchr(lf, '\n', static_cast<std::size_t>(close - lf)))) != nullptr; ++lf)
                ++line;
            if (std::memchr(text.data(), '\r', text.size()) != nullptr) {
                for (std::size_t i = 0; i < text.size(); ++i)
                    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) ++line;
            }
            at = close + 1;
        } else {
            while (at != end && !kStops[static_cast<unsigned char>(*at)]) ++at;
            if (at == end) return false;  // the record goes on past what was read
            if (*at == '"') continue;     // a quote inside a cell is text
            text = std::string_view(cell, static_cast<std::size_t>(at - cell));
            check_length(text, line);
        }
        cells.push_back(text);
        if (*at == ',') {
            cell = at + 1;
            continue;
        }
        std::size_t length = static_cast<std::size_t>(at - start) + 1;
        if (*at == '\r') {
            if (at + 1 == end) return false;  // whether a line feed follows is not known yet
            if (at[1] == '\n') ++length;
        }
        in.line() = line + 1;
        in.end_record(length);
        return true;
    }
}

bool CsvScanner::next(std::vector<std::string_view>& cells) {
    Buffer& in = *buffer_;
    cells.clear();
    if (!in.has(0)) return false;
    record_line_ = in.line();
    if (next_plain(cells)) return true;
    cells.clear();

    std::vector<Buffer::CellPlace>& places = in.places;
    std::string& unescaped = in.unescaped;
    places.clear();
    unescaped.clear();

    std::size_t k = 0;
    const auto end_line = [&] {
        if (in.at(k) == '\r' && in.has(k + 1) && in.at(k + 1) == '\n') ++k;
        ++k;
        ++in.line();
    };
    const auto skip_to_cell_end = [&] { k = in.unquoted_cell_end(k); };
    const auto add_slice = [&](std::size_t start, std::size_t length, std::size_t line) {
        check_length(in.slice(start, length), line);
        places.push_back({false, start, length});
    };

    // A quoted cell: doubled quotes stand for one, and text after the closing
    // quote up to the cell's end is appended. One that is still open at the
    // end of the file ends there.
    const auto read_quoted_cell = [&] {
        const std::size_t cell_line = in.line();
        const std::size_t built_start = unescaped.size();
        bool built = false;
        ++k;
        std::size_t start = k;
        std::size_t slice_end;
        for (;;) {
            while (in.has(k) && in.at(k) != '"') {
                const char c = in.at(k);
                if (c == '\n' || (c == '\r' && !(in.has(k + 1) && in.at(k + 1) == '\n'))) ++in.line();
                ++k;
            }
            if (!in.has(k)) {
                slice_end = k;
                open_quote_line_ = cell_line;
                break;
            }
            if (in.has(k + 1) && in.at(k + 1) == '"') {
                unescaped += in.slice(start, k + 1 - start);
                built = true;
                k += 2;
                start = k;
                continue;
            }
            const std::size_t quote = k;
            ++k;
            skip_to_cell_end();
            if (k == quote + 1) {
                slice_end = quote;
            } else {
                unescaped += in.slice(start, quote - start);
                built = true;
                start = quote + 1;
                slice_end = k;
            }
            break;
        }
        if (!built) {
            add_slice(start, slice_end - start, cell_line);
            return;
        }
        unescaped += in.slice(start, slice_end - start);
        const std::size_t length = unescaped.size() - built_start;
        check_length(std::string_view(unescaped).substr(built_start), cell_line);
        places.push_back({true, built_start, length});
    };

    if (in.at(0) == '\n' || in.at(0) == '\r') {  // a blank line
        end_line();
    } else {
        for (;;) {
            if (in.at(k) == '"') {
                read_quoted_cell();
            } else {
                const std::size_t start = k;
                skip_to_cell_end();
                add_slice(start, k - start, in.line());
            }
            if (!in.has(k)) break;
            if (in.at(k) != ',') {
                end_line();
                break;
            }
            ++k;
            if (!in.has(k)) {  // a comma at the very end: one more, empty cell
                add_slice(k, 0, in.line());
                break;
            }
        }
    }

    for (const Buffer::CellPlace& place : places) {
        cells.push_back(place.unescaped ? std::string_view(unescaped).substr(place.start, place.length)
                                        : in.slice(place.start, place.length));
    }
    in.end_record(k);
    return true;
}

CsvRecords CsvRecords::read(std::string_view bytes, std::size_t chunk_size) {
    if (bytes.size() > kMaxCsvFileSize) throw std::runtime_error(std::string(kCsvFileTooLarge));
    TextByteSource source(bytes);
    CsvScanner scanner(source, {}, chunk_size);
    CsvRecords records;
    std::vector<std::string_view> cells;
    try {
        while (scanner.next(cells)) {
            records.record_starts_.push_back(records.cells_.size());
            records.record_lines_.push_back(scanner.line());
            for (const std::string_view cell : cells) {
                records.cells_.push_back({records.text_.size(), cell.size()});
                records.text_ += cell;
            }
        }
    } catch (const CsvNotUtf8&) {
        throw;
    } catch (const std::runtime_error&) {
        scanner.check_rest_is_utf8();  // bytes that are not UTF-8 are the worse fault
        throw;
    }
    return records;
}

std::string_view CsvRecords::cell(std::size_t record, std::size_t index) const {
    const Cell& cell = cells_[record_starts_[record] + index];
    return std::string_view(text_).substr(cell.offset, cell.length);
}

std::vector<std::string> CsvRecords::cells(std::size_t record) const {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < cell_count(record); ++i) texts.emplace_back(cell(record, i));
    return texts;
}

}  // namespace quillmere
