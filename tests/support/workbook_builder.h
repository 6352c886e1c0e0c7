#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quillmere::fixtures {

// A cell of a made-up sheet: text, a number, or a day stored as a serial
// number in a date format. A default cell is empty.
struct SheetCell {
    enum class Kind { empty, text, number, date };
    Kind kind = Kind::empty;
    std::string text;
    double number = 0;

    static SheetCell of_text(std::string text) { return {Kind::text, std::move(text), 0}; }
    static SheetCell of_number(double number) { return {Kind::number, {}, number}; }
    static SheetCell of_date(double serial) { return {Kind::date, {}, serial}; }
};

struct SheetOfCells {
    std::string name;
    std::vector<std::vector<SheetCell>> rows;
};

// Records of CSV-like text as a sheet: each cell that reads as a plain
// number ("12.5", "-3") becomes a number, every other cell text.
SheetOfCells sheet_of_records(std::string name, const std::vector<std::vector<std::string>>& records);

// How an .xls holds its cells: texts in their own records and numbers as
// doubles, as the simplest writers do; or as Excel does, texts in the shared
// string table (spread over CONTINUE records, a text split across them) and
// whole cents as RK numbers.
enum class XlsCells { plain, as_excel };

// An Excel 97-2003 workbook (.xls): BIFF8 records in an OLE compound file,
// dates in the built-in date format.
std::string xls_workbook(const std::vector<SheetOfCells>& sheets, bool system_1904 = false,
                         XlsCells cells = XlsCells::as_excel);

// An Office Open XML workbook (.xlsx) with shared strings and a date style,
// its parts written here and zipped with libzip.
std::string xlsx_workbook(const std::vector<SheetOfCells>& sheets, bool system_1904 = false);

// A zip of the given parts (name, bytes), to make workbooks with faults.
std::string zip_of(const std::vector<std::pair<std::string, std::string>>& parts);

}  // namespace quillmere::fixtures
