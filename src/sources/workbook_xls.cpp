// Excel 97-2003 workbooks: BIFF8 records in the "Workbook" stream of an OLE
// compound file. Read here rather than with a library: every offset and
// length the file gives is checked against the bytes before it is used.
#include <algorithm>
#include <cstring>
#include <cwctype>
#include <unordered_map>

#include "core/text.h"
#include "sources/workbook.h"

namespace quillmere {
namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;

[[noreturn]] void damaged(const std::string& what) {
    throw WorkbookUnreadable("the workbook is damaged: " + what);
}

// Reads a little-endian number and refuses one that passes the end, so callers can use it on a
// body of unknown length. u32 and f64 are built on it and fail the same way.
std::uint16_t u16(std::string_view bytes, std::size_t at) {
    if (at + 2 > bytes.size()) damaged("a record is cut short");
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t u32(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(u16(bytes, at)) | static_cast<std::uint32_t>(u16(bytes, at + 2)) << 16;
}

double f64(std::string_view bytes, std::size_t at) {
    const std::uint64_t bits = static_cast<std::uint64_t>(u32(bytes, at)) | static_cast<std::uint64_t>(u32(bytes, at + 4)) << 32;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The streams of an OLE compound file.
class CompoundFile {
public:
    // The order of steps matters: chain() follows fat_, so the list of the table's own sectors
    // comes first, then the table, and after it the directory and the small-block table, which are
    // chains themselves. The bytes must outlive the object, which keeps a view of them.
    explicit CompoundFile(std::string_view bytes) : bytes_(bytes) {
        if (!bytes.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
            throw WorkbookUnreadable("the file is no Excel 97-2003 workbook");
        if (bytes.size() < 512) damaged("it is cut short");
        const std::uint16_t shift = u16(bytes, 30);
        if (shift != 9 && shift != 12) damaged("its sector size is not one Excel writes");
        sector_ = std::size_t{1} << shift;
        // Rounded up, so that a last sector cut off by the end of the file still counts: a file of
        // 1500 bytes with 512-byte sectors has 2, the second holding 476 bytes.
        sectors_ = (bytes.size() - 512 + sector_ - 1) / sector_;
        const std::uint32_t fat_sectors = u32(bytes, 44);
        std::vector<std::uint32_t> fat_places;
        for (std::uint32_t i = 0; i < std::min<std::uint32_t>(fat_sectors, 109); ++i) fat_places.push_back(u32(bytes, 76 + 4 * i));
        std::uint32_t difat = u32(bytes, 68);
        for (std::size_t steps = 0; fat_places.size() < fat_sectors && difat < sectors_; ++steps) {
            if (steps > sectors_) damaged("its sector table loops");
            const std::string_view block = sector(difat);
            // The last four bytes of a block are the place of the next one, so a 512-byte block
            // holds 127 places.
            for (std::size_t i = 0; i + 4 < sector_ && fat_places.size() < fat_sectors; i += 4)
                fat_places.push_back(u32(block, i));
            difat = u32(block, sector_ - 4);
        }
        if (fat_places.size() != fat_sectors || fat_sectors > sectors_) damaged("its sector table is incomplete");
        for (const std::uint32_t place : fat_places) {
            const std::string_view block = sector(place);
            for (std::size_t i = 0; i < sector_; i += 4) fat_.push_back(u32(block, i));
        }
        directory_ = chain(u32(bytes, 48), fat_, sector_, [this](std::uint32_t at) { return sector(at); });
        mini_fat_bytes_ = chain(u32(bytes, 60), fat_, sector_, [this](std::uint32_t at) { return sector(at); });
        for (std::size_t i = 0; i + 4 <= mini_fat_bytes_.size(); i += 4) mini_fat_.push_back(u32(mini_fat_bytes_, i));
        cutoff_ = u32(bytes, 56);
    }

    // The stream of that name, or none.
    std::optional<std::string> stream(std::u16string_view name) {
        for (std::size_t at = 0; at + 128 <= directory_.size(); at += 128) {
            const std::string_view entry = std::string_view(directory_).substr(at, 128);
            const std::uint16_t name_bytes = u16(entry, 64);
            // The length counts bytes, including the two of the closing zero character, so 18
            // stands for the 8 characters of "Workbook". Type 2 marks a stream, which leaves out
            // storages, the root and unused entries.
            if (name_bytes < 2 || name_bytes > 64 || entry[66] != 2) continue;
            std::u16string entry_name;
            for (std::size_t i = 0; i + 2 < name_bytes; i += 2) entry_name += static_cast<char16_t>(u16(entry, i));
            if (!std::equal(entry_name.begin(), entry_name.end(), name.begin(), name.end(),
                            [](char16_t a, char16_t b) { return std::towlower(a) == std::towlower(b); }))
                continue;
            const std::uint32_t start = u32(entry, 116);
            const std::uint32_t size = u32(entry, 120);
            std::string bytes;
            // Streams below the cutoff lie in 64-byte blocks inside a stream that holds them all,
            // and are chained by mini_fat_ instead of fat_.
            if (size < cutoff_) {
                // The first directory entry is the root, whose start is that of the stream holding
                // the small blocks. It is read when a small stream is first found and kept for the
                // next.
                if (mini_stream_.empty() && directory_.size() >= 128)
                    mini_stream_ = chain(u32(directory_, 116), fat_, sector_, [this](std::uint32_t place) { return sector(place); });
                bytes = chain(start, mini_fat_, 64, [this](std::uint32_t place) {
                    if ((std::size_t{place} + 1) * 64 > mini_stream_.size()) damaged("a stream lies outside the file");
                    return std::string_view(mini_stream_).substr(std::size_t{place} * 64, 64);
                });
            } else {
                bytes = chain(start, fat_, sector_, [this](std::uint32_t place) { return sector(place); }, size);
            }
            if (bytes.size() < size) damaged("a stream is cut short");
            // A chain gives whole blocks, so bytes past the stream's size are filling: a small
            // stream of 100 bytes comes as two blocks, 128 bytes.
            bytes.resize(size);
            return bytes;
        }
        return std::nullopt;
    }

private:
    std::string_view sector(std::uint32_t place) const {
        if (place >= sectors_) damaged("a stream lies outside the file");
        return bytes_.substr(512 + std::size_t{place} * sector_, sector_);
    }

    // The blocks of a chain, joined; a chain that loops or leaves the table
    // is damage.
    template <typename Block>
    std::string chain(std::uint32_t start, const std::vector<std::uint32_t>& table, std::size_t size, Block block,
                      std::size_t expected = 0) const {
        std::string bytes;
        // Room for the size the directory gives, though never more than the
        // file holds: the directory may lie.
        bytes.reserve(std::min(expected, bytes_.size()));
        for (std::uint32_t place = start; place != kEndOfChain;) {
            // An intact chain uses a table entry once at most, so more blocks than entries means
            // that it loops. Without this limit the loop would go on until memory ran out.
            if (place >= table.size() || bytes.size() / size > table.size()) {
                if (place == 0xFFFFFFFF && bytes.empty()) break;  // no chain at all
                damaged("a stream's chain of sectors is broken");
            }
            const std::string_view piece = block(place);
            bytes.append(piece.data(), std::min(piece.size(), size));
            place = table[place];
        }
        return bytes;
    }

    std::string_view bytes_;
    std::size_t sector_ = 512;
    std::size_t sectors_ = 0;
    std::vector<std::uint32_t> fat_;
    std::string directory_;
    std::string mini_fat_bytes_;
    std::vector<std::uint32_t> mini_fat_;
    std::string mini_stream_;
    std::uint32_t cutoff_ = 4096;
};

// Reads the characters of a BIFF8 string, which may go on in the records
// after its own (a CONTINUE record starts again with the flag that says
// whether its characters take one byte or two).
class BiffText {
public:
    explicit BiffText(std::vector<std::string_view> pieces) : pieces_(std::move(pieces)) {}

    bool at_end() const { return piece_ >= pieces_.size(); }

    std::uint8_t byte() {
        // Done before a read, not after it, so that the position may rest at the end of a piece;
        // string() needs this to notice a break between characters.
        move_on();
        if (at_end()) damaged("a text runs past its record");
        return static_cast<std::uint8_t>(pieces_[piece_][at_++]);
    }
    std::uint16_t word() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
    std::uint32_t dword() { return static_cast<std::uint32_t>(word() | static_cast<std::uint32_t>(word()) << 16); }
    void skip(std::size_t count) {
        while (count > 0) {
            move_on();
            if (at_end()) damaged("a text runs past its record");
            const std::size_t here = std::min(count, pieces_[piece_].size() - at_);
            at_ += here;
            count -= here;
        }
    }

    // A string: `length_bytes` (1 or 2) give its length in characters.
    std::string string(int length_bytes) {
        const std::uint32_t length = length_bytes == 1 ? byte() : word();
        const std::uint8_t flags = byte();
        bool wide = (flags & 0x01) != 0;
        // These two counts are there only when their flags are set, and stand between the flags
        // and the characters. Reading one that is not there, or missing one that is, would shift
        // all that follows.
        const std::uint16_t runs = (flags & 0x08) != 0 ? word() : 0;
        const std::uint32_t extra = (flags & 0x04) != 0 ? dword() : 0;
        std::u16string units;
        for (std::uint32_t i = 0; i < length; ++i) {
            // A piece that ends among the characters is followed by one that opens with a new flag
            // byte, so the width may change halfway: 10 characters can come as 4 of one byte and 6
            // of two. A break before the length has no such byte and is left to move_on().
            if (at_ >= current_size() && piece_ + 1 < pieces_.size()) {
                ++piece_;
                at_ = 0;
                wide = (byte() & 0x01) != 0;
            }
            units += static_cast<char16_t>(wide ? word() : byte());
        }
        // The formatting runs, 4 bytes each, and the extra data stand after the characters;
        // passing them puts the position at the next string.
        skip(std::size_t{runs} * 4 + extra);
        return utf8_from_utf16(units);
    }

private:
    std::size_t current_size() const { return at_end() ? 0 : pieces_[piece_].size(); }
    void move_on() {
        while (!at_end() && at_ >= pieces_[piece_].size()) {
            ++piece_;
            at_ = 0;
        }
    }

    std::vector<std::string_view> pieces_;
    std::size_t piece_ = 0;
    std::size_t at_ = 0;
};

struct Record {
    std::uint16_t type;
    std::string_view body;
};

// The records of a stream from `at`, each with the CONTINUE records after it.
class Records {
public:
    Records(std::string_view stream, std::size_t at) : stream_(stream), at_(at) {}

    std::optional<Record> next() {
        // Fewer than four bytes cannot hold a type and a size and count as the end; read_globals
        // and SheetCells::read take that for damage, as they expect an EOF record first.
        if (at_ + 4 > stream_.size()) return std::nullopt;
        const std::uint16_t type = u16(stream_, at_);
        const std::uint16_t size = u16(stream_, at_ + 2);
        if (at_ + 4 + size > stream_.size()) damaged("a record runs past the end of the workbook");
        const Record record{type, stream_.substr(at_ + 4, size)};
        at_ += 4 + std::size_t{size};
        return record;
    }

    // The bodies of the CONTINUE records that follow.
    std::vector<std::string_view> continuations() {
        // To be called right after next() gave the record they belong to. Where it is not called,
        // CONTINUE records come out of next() like others, and both loops below pass them over by
        // their type.
        std::vector<std::string_view> bodies;
        while (at_ + 4 <= stream_.size() && u16(stream_, at_) == 0x003C) bodies.push_back(next()->body);
        return bodies;
    }

private:
    std::string_view stream_;
    std::size_t at_;
};

// The RK form of a number: 30 bits of an integer or of a double's top, perhaps
// a hundredth of it.
double rk_number(std::uint32_t rk) {
    double value;
    if ((rk & 0x02) != 0) {
        value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    // 495403 has both low bits set: the integer is 495403 >> 2 = 123850, and a hundredth of it
    // 1238.5.
    return (rk & 0x01) != 0 ? value / 100 : value;
}

// Row and column count from 1, as SheetText::add() wants them, while the file counts from 0.
struct Cell {
    std::uint32_t row;
    std::uint32_t column;
    std::string text;
};

// What the sheets' records refer to by number. A cell gives its style as an index into
// cell_formats and a shared text as one into strings, so both must keep the file's order with no
// entry left out.
struct Globals {
    bool system_1904 = false;
    std::vector<std::uint16_t> cell_formats;  // each XF's number format
    std::unordered_map<std::uint16_t, std::string> format_codes;
    std::vector<std::string> strings;
    std::vector<std::pair<std::string, std::uint32_t>> sheets;  // name, where its records start
};

Globals read_globals(std::string_view stream) {
    Globals globals;
    Records records(stream, 0);
    const auto first = records.next();
    if (!first || first->type != 0x0809 || u16(first->body, 0) != 0x0600)
        throw WorkbookUnreadable(
            "the workbook is in a format older than Excel 97: open it in Excel and save it again as a workbook");
    while (const auto record = records.next()) {
        switch (record->type) {
            case 0x000A:  // EOF
                return globals;
            case 0x002F:  // FILEPASS
                throw WorkbookUnreadable(
                    "the workbook is locked with a password: open it in Excel, remove the password and save it again");
            case 0x0022:  // DATEMODE
                globals.system_1904 = u16(record->body, 0) == 1;
                break;
            case 0x041E: {  // FORMAT
                BiffText text({record->body});
                const std::uint16_t id = text.word();
                globals.format_codes[id] = text.string(2);
                break;
            }
            case 0x00E0:  // XF
                globals.cell_formats.push_back(u16(record->body, 2));
                break;
            case 0x0085: {  // BOUNDSHEET
                BiffText text({record->body});
                const std::uint32_t start = text.dword();
                // The byte passed over tells whether the sheet is hidden, so hidden sheets are
                // read like the others.
                text.skip(1);
                const std::uint8_t kind = text.byte();
                std::string name = text.string(1);
                // Kind 0 is a worksheet; chart and macro sheets are left out.
                if (kind == 0) globals.sheets.emplace_back(std::move(name), start);
                break;
            }
            case 0x00FC: {  // SST, going on in CONTINUE records
                std::vector<std::string_view> pieces{record->body};
                for (const std::string_view more : records.continuations()) pieces.push_back(more);
                BiffText text(std::move(pieces));
                // The count passed over is that of all uses in cells; the next one is that of the
                // different strings, which is how many are stored.
                text.skip(4);
                const std::uint32_t unique = text.dword();
                for (std::uint32_t i = 0; i < unique && !text.at_end(); ++i) globals.strings.push_back(text.string(2));
                break;
            }
            default:
                break;
        }
    }
    damaged("its list of sheets has no end");
}

class SheetCells {
public:
    // Keeps a reference, so the globals must outlive the object. read() gives its cells away, and
    // read_xls makes a new object for each sheet.
    SheetCells(const Globals& globals) : globals_(globals) {}

    std::vector<Cell> read(std::string_view stream, std::uint32_t start) {
        // A cell's record takes at least 10 bytes of the stream; beyond a
        // million cells the vector grows as it needs (Windows commits what
        // is reserved).
        cells_.reserve(std::min<std::size_t>((stream.size() - std::min<std::size_t>(start, stream.size())) / 10,
                                             1'000'000));
        Records records(stream, start);
        const auto first = records.next();
        if (!first || first->type != 0x0809) damaged("a sheet does not start where the workbook says");
        // The cell of a formula whose result is a text, kept until the STRING record with that
        // text comes. Other records may stand between the two, so it is not dropped at the next
        // one.
        std::optional<std::pair<std::uint16_t, std::uint16_t>> formula_string;
        while (const auto record = records.next()) {
            const std::string_view body = record->body;
            switch (record->type) {
                case 0x000A:  // EOF
                    return std::move(cells_);
                case 0x00FD: {  // LABELSST
                    const std::uint32_t index = u32(body, 6);
                    if (index >= globals_.strings.size())
                        damaged("a cell refers to shared string " + std::to_string(index) + " of " +
                                std::to_string(globals_.strings.size()));
                    add(u16(body, 0), u16(body, 2), globals_.strings[index]);
                    break;
                }
                case 0x0204:    // LABEL
                case 0x00D6: {  // RSTRING
                    // substr throws std::out_of_range for a start past the end, so the start is
                    // capped; a body that is too short then fails in BiffText as damage.
                    BiffText text({body.substr(std::min<std::size_t>(6, body.size()))});
                    add(u16(body, 0), u16(body, 2), text.string(2));
                    break;
                }
                case 0x0203:  // NUMBER
                    add(u16(body, 0), u16(body, 2), number(u16(body, 4), f64(body, 6)));
                    break;
                case 0x027E:  // RK
                    add(u16(body, 0), u16(body, 2), number(u16(body, 4), rk_number(u32(body, 6))));
                    break;
                case 0x00BD: {  // MULRK: style and RK six bytes each, the last column at the end
                    const std::uint16_t row = u16(body, 0);
                    const std::uint16_t first_column = u16(body, 2);
                    // Two bytes are held back for the last column. A body of 18 bytes gives cells
                    // at 4 and 10, as 10 + 6 + 2 is 18, and none at 16.
                    for (std::size_t at = 4, column = first_column; at + 6 + 2 <= body.size(); at += 6, ++column)
                        add(row, static_cast<std::uint16_t>(column), number(u16(body, at), rk_number(u32(body, at + 2))));
                    break;
                }
                case 0x0205:  // BOOLERR
                    // The byte at 7 marks an error value such as #N/A, which adds no cell.
                    if (body.size() >= 8 && body[7] == 0) add(u16(body, 0), u16(body, 2), body[6] != 0 ? "TRUE" : "FALSE");
                    break;
                case 0x0006: {  // FORMULA: its last value
                    const std::uint16_t row = u16(body, 0);
                    const std::uint16_t column = u16(body, 2);
                    // The result takes the 8 bytes from 6 on. 0xFFFF in the last two means that it
                    // is no number, and the byte at 6 then tells its kind: 0 a text, 1 true or
                    // false; errors and empty texts have other kinds and add no cell. The check
                    // also proves that the body has 14 bytes, which body[6] and body[8] rely on.
                    if (u16(body, 12) != 0xFFFF) {
                        add(row, column, number(u16(body, 4), f64(body, 6)));
                    } else if (body[6] == 0) {
                        formula_string.emplace(row, column);  // the text is in the STRING record after it
                    } else if (body[6] == 1) {
                        add(row, column, body[8] != 0 ? "TRUE" : "FALSE");
                    }
                    break;
                }
                case 0x0207:  // STRING
                    if (formula_string) {
                        std::vector<std::string_view> pieces{body};
                        for (const std::string_view more : records.continuations()) pieces.push_back(more);
                        BiffText text(std::move(pieces));
                        add(formula_string->first, formula_string->second, text.string(2));
                        formula_string.reset();
                    }
                    break;
                default:
                    break;
            }
        }
        // The records ran out before an EOF record, so cells may be lacking; part of a sheet is
        // not returned as though it were whole.
        damaged("a sheet has no end");
    }

private:
    void add(std::uint16_t row, std::uint16_t column, std::string text) {
        if (!text.empty()) cells_.push_back({std::uint32_t{row} + 1, std::uint32_t{column} + 1, std::move(text)});
    }

    // Goes from the cell's style to its number format and on to the code, if the workbook defines
    // one. A style with format 14 turns 45123 into 2023-07-16; a style out of range, a format that
    // shows no date or a serial that spreadsheet_date refuses gives the plain number.
    std::string number(std::uint16_t style, double value) const {
        if (style < globals_.cell_formats.size()) {
            const std::uint16_t format = globals_.cell_formats[style];
            const auto code = globals_.format_codes.find(format);
            if (is_date_number_format(format, code != globals_.format_codes.end() ? code->second : "")) {
                if (const auto date = spreadsheet_date(value, globals_.system_1904)) {
                    const std::string digits = std::to_string(*date);
                    // The year lies between 1900 and 9999, so there are eight digits to split:
                    // 20230716 gives 2023, 07 and 16.
                    return digits.substr(0, 4) + '-' + digits.substr(4, 2) + '-' + digits.substr(6, 2);
                }
            }
        }
        return spreadsheet_number_text(value);
    }

    const Globals& globals_;
    std::vector<Cell> cells_;
};

}  // namespace

std::vector<WorkbookSheet> read_xls(std::string_view bytes, const WorkbookLimits& limits) {
    CompoundFile file(bytes);
    // Record bodies are views into this string, so it has to stay until the last sheet is read.
    std::optional<std::string> stream = file.stream(u"Workbook");
    if (!stream) {
        if (file.stream(u"Book"))
            throw WorkbookUnreadable(
                "the workbook is in a format older than Excel 97: open it in Excel and save it again as a workbook");
        throw WorkbookUnreadable("the file holds no workbook (it may be another Office document)");
    }
    const Globals globals = read_globals(*stream);
    std::vector<WorkbookSheet> sheets;
    std::uint64_t text_bytes = 0;
    for (const auto& [name, start] : globals.sheets) {
        std::vector<Cell> cells = SheetCells(globals).read(*stream, start);
        // Excel writes a sheet's cells row by row; a later record for a cell
        // already given is the one that counts.
        const auto before = [](const Cell& a, const Cell& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        };
        // The sort is stable so that records for the same cell keep the file's order, on which the
        // choice of the last one below rests.
        if (!std::is_sorted(cells.begin(), cells.end(), before)) std::stable_sort(cells.begin(), cells.end(), before);
        SheetText text(limits.max_text_bytes - text_bytes, limits.head_bytes);
        // The sheet's records have all been read by now; head_bytes shortens the text, not the
        // reading.
        for (std::size_t i = 0; i < cells.size() && !text.full(); ++i) {
            // Of "1" and then "2" for the same cell, the "1" is passed over. add() would take a
            // second text for one cell as out of order and throw.
            if (i + 1 < cells.size() && cells[i + 1].row == cells[i].row && cells[i + 1].column == cells[i].column)
                continue;
            text.add(cells[i].row, cells[i].column, cells[i].text);
        }
        sheets.push_back({name, text.finish()});
        text_bytes += sheets.back().csv.size();
    }
    // True of an empty list too, so a workbook with nothing but charts ends here as well.
    if (std::all_of(sheets.begin(), sheets.end(), [](const WorkbookSheet& sheet) { return sheet.csv.empty(); }))
        throw WorkbookUnreadable("the workbook has no cells with anything in them");
    return sheets;
}

}  // namespace quillmere
