#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_source.h"

namespace quillmere {

// Excel workbooks read into the CSV text that the readers of exports take,
// one text per sheet: the cells of each sheet row make one record, so that
// line N of the text is the sheet's row N. A line break inside a cell is
// read as a space (the readers make every run of white space one space
// anyway). Numbers are written as Excel shows them at most (15 significant
// digits, so 0.1 + 0.2 stays 0.3), dates stored as serial numbers as
// YYYY-MM-DD, true and false as TRUE and FALSE.

enum class WorkbookFormat { xls, xlsx };

// Which workbook the first bytes of a file start, if any: an OLE compound
// file (Excel 97-2003, .xls) or a zip whose first entries are under "xl/"
// (Office Open XML, .xlsx).
std::optional<WorkbookFormat> workbook_format(std::string_view first_bytes);

// A workbook that cannot be read, in words a person can act on.
class WorkbookUnreadable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct WorkbookSheet {
    std::string name;
    std::string csv;
};

// How much of a workbook is read at most: a file that asks for more fails
// with WorkbookUnreadable rather than taking the machine's memory or time.
struct WorkbookLimits {
    // Every part of an .xlsx unpacked, all together, at most this many bytes
    // and this many times the file's size (a zip bomb is tiny and vast).
    std::uint64_t max_unpacked_bytes = std::uint64_t{1} << 30;
    std::uint64_t max_unpack_ratio = 200;
    // The rendered text of all sheets together.
    std::uint64_t max_text_bytes = std::uint64_t{1} << 31;
    // Only each sheet's first records, until its text holds this many bytes
    // (0: every record), to tell the workbook's form by.
    std::uint64_t head_bytes = 0;
};

// Every sheet of the workbook at `path`, in the workbook's order: an .xls
// (BIFF8 in a compound file) or an .xlsx (a zip of XML parts). Throws
// WorkbookUnreadable for a damaged, locked or oversized workbook;
// std::system_error when the file cannot be read.
std::vector<WorkbookSheet> read_workbook_file(const std::string& path, WorkbookFormat format,
                                              const WorkbookLimits& limits = {});
// The same from a file already open.
std::vector<WorkbookSheet> read_workbook(ByteSource& file, WorkbookFormat format, const WorkbookLimits& limits = {});

// The readers of each format, of a workbook in memory.
std::vector<WorkbookSheet> read_xls(std::string_view bytes, const WorkbookLimits& limits = {});
std::vector<WorkbookSheet> read_xlsx(std::string_view bytes, const WorkbookLimits& limits = {});

// A number stored in a cell as the text a person sees in Excel: at most 15
// significant digits, no exponent, no trailing zeros ("1238.5", "-0.3",
// "45123"). Empty for a value that is no finite number.
std::string spreadsheet_number_text(double value);

// A date stored as a serial number of days, as YYYYMMDD: in the 1900 system
// day 1 is 1900-01-01 and day 60 the 29 February 1900 that Excel counts but
// never was (read as 1 March); in the 1904 system day 0 is 1904-01-01. Only
// the whole days count. None for a serial before the system's start or
// after 9999.
std::optional<int> spreadsheet_date(double serial, bool system_1904);

// Whether a cell's number format (by Excel's id, and its code for the ids
// a workbook defines) shows a date: one of Excel's built-in date formats,
// or a code with a day or year in it outside quoted text, escaped characters
// and [colour] or [$-locale] brackets.
bool is_date_number_format(std::uint32_t id, std::string_view code);

// Builds a sheet's CSV text from its cells, given row by row and, within a
// row, column by column (both from 1).
class SheetText {
public:
    // `head_bytes`: none but the first records are wanted, until the text
    // holds that many bytes (0: all).
    SheetText(std::uint64_t max_bytes, std::uint64_t head_bytes) : max_bytes_(max_bytes), head_bytes_(head_bytes) {}
    // Makes room for this many bytes of text.
    void reserve(std::uint64_t bytes) { text_.reserve(static_cast<std::size_t>(bytes)); }
    // Throws WorkbookUnreadable when the text would pass `max_bytes`, and
    // for a cell before one already given.
    void add(std::uint32_t row, std::uint32_t column, std::string_view text);
    // Whether the head wanted is complete: cells after it are left out.
    bool full() const { return head_bytes_ != 0 && text_.size() >= head_bytes_; }
    // The text, each record ended by a line break.
    std::string finish();

private:
    void grow(std::size_t bytes);

    std::string text_;
    std::uint64_t max_bytes_;
    std::uint64_t head_bytes_;
    std::uint32_t row_ = 0;  // the record being written, 0 before the first
    std::uint32_t column_ = 0;
};

}  // namespace quillmere
