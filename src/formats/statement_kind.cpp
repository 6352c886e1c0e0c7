#include "formats/statement_kind.h"

#include "core/text.h"

namespace quillmere {

std::string file_extension(std::string_view path) {
    const std::string_view name = base_name(path);
    const std::size_t point = name.rfind('.');
    if (point == std::string_view::npos) return {};
    if (name.find_first_not_of('.') >= point) return {};
    return ascii_lower(name.substr(point));
}

bool is_pdf_statement_kind(StatementKind kind) {
    return kind == StatementKind::dbs_pdf || kind == StatementKind::ocbc_pdf || kind == StatementKind::uob_pdf ||
           kind == StatementKind::citibank_pdf || kind == StatementKind::scb_pdf ||
           kind == StatementKind::hsbc_pdf || kind == StatementKind::trust_pdf;
}

StatementKind statement_kind(std::string_view path) {
    const std::string extension = file_extension(path);
    if (extension == ".pdf") return StatementKind::dbs_pdf;
    // A table of rows, as text or as a workbook: its content tells its form.
    if (extension == ".csv" || extension == ".xls" || extension == ".xlsx") return StatementKind::ocbc_csv;
    return StatementKind::unsupported;
}

}  // namespace quillmere
