// Excel 97-2003 workbooks (BIFF8 in an OLE compound file), read with FreeXL,
// which turns cells in a date format into dates by the workbook's own date
// system.
#include <freexl.h>

#include <algorithm>

#include "core/platform.h"
#include "core/workbook.h"

namespace quillmere {
namespace {

std::string why_unreadable(int code) {
    switch (code) {
        case FREEXL_FILE_NOT_FOUND:
            return "the file cannot be opened";
        case FREEXL_INSUFFICIENT_MEMORY:
            return "there is not enough memory to read the workbook";
        case FREEXL_INVALID_CFBF_HEADER:
        case FREEXL_CFBF_INVALID_SIGNATURE:
            return "the file is no Excel 97-2003 workbook";
        case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
            return "the file holds no workbook (it may be another Office document)";
        case FREEXL_INVALID_CHARACTER:
        case FREEXL_UNSUPPORTED_CHARSET:
            return "the workbook's text is in a character set that cannot be read";
        default:
            return "the workbook is damaged or cut short (FreeXL error " + std::to_string(code) + ")";
    }
}

struct OpenWorkbook {
    const void* handle = nullptr;
    ~OpenWorkbook() { freexl_close(handle); }
};

void check(int code) {
    if (code != FREEXL_OK) throw WorkbookUnreadable(why_unreadable(code));
}

std::string cell_text(const FreeXL_CellValue& cell) {
    switch (cell.type) {
        case FREEXL_CELL_INT:
            return std::to_string(cell.value.int_value);
        case FREEXL_CELL_DOUBLE:
            return spreadsheet_number_text(cell.value.double_value);
        case FREEXL_CELL_DATETIME: {
            // A day stored with a date-and-time format, at midnight, is a date.
            std::string text = cell.value.text_value != nullptr ? cell.value.text_value : "";
            if (text.ends_with(" 00:00:00")) text.resize(text.size() - 9);
            return text;
        }
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_TIME:
            return cell.value.text_value != nullptr ? cell.value.text_value : "";
        default:
            return {};
    }
}

}  // namespace

std::vector<WorkbookSheet> read_xls_file(const std::string& path, const WorkbookLimits& limits) {
    std::string c_path;
    try {
        c_path = platform::path_for_c_library(platform::path_from_utf8(path));
    } catch (const std::runtime_error&) {
        throw WorkbookUnreadable(
            "its folder's name has characters the .xls reader cannot open here; move the file to another folder");
    }
    OpenWorkbook workbook;
    check(freexl_open(c_path.c_str(), &workbook.handle));
    unsigned int value = 0;
    check(freexl_get_info(workbook.handle, FREEXL_BIFF_PASSWORD, &value));
    if (value == FREEXL_BIFF_OBFUSCATED)
        throw WorkbookUnreadable(
            "the workbook is locked with a password: open it in Excel, remove the password and save it again");
    check(freexl_get_info(workbook.handle, FREEXL_BIFF_SHEET_COUNT, &value));
    std::vector<WorkbookSheet> sheets;
    std::uint64_t text_bytes = 0;
    for (unsigned short index = 0; index < value; ++index) {
        const char* name = nullptr;
        check(freexl_get_worksheet_name(workbook.handle, index, &name));
        check(freexl_select_active_worksheet(workbook.handle, index));
        unsigned int rows = 0;
        unsigned short columns = 0;
        check(freexl_worksheet_dimensions(workbook.handle, &rows, &columns));
        SheetText text(limits.max_text_bytes - text_bytes, limits.head_bytes);
        for (unsigned int row = 0; row < rows && !text.full(); ++row) {
            for (unsigned short column = 0; column < columns; ++column) {
                FreeXL_CellValue cell;
                check(freexl_get_cell_value(workbook.handle, row, column, &cell));
                text.add(row + 1, column + 1u, cell_text(cell));
            }
        }
        sheets.push_back({name != nullptr ? name : "", text.finish()});
        text_bytes += sheets.back().csv.size();
    }
    if (std::all_of(sheets.begin(), sheets.end(), [](const WorkbookSheet& sheet) { return sheet.csv.empty(); }))
        throw WorkbookUnreadable("the workbook has no cells with anything in them");
    return sheets;
}

}  // namespace quillmere
