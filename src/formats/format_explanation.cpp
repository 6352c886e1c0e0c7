#include "formats/format_explanation.h"

#include "formats/statement_formats.h"

namespace quillmere {

void print_format_explanation(const std::string& path, const PdfReading& pdf_reading, std::ostream& out) {
    const FormatChoice choice = explain_format(path, pdf_reading);
    out << path << ":\n";
    for (const FormatAnswer& answer : choice.answers) {
        out << "  " << answer.format->name << " (" << answer.format->title << "): "
            << (answer.answer.recognised ? "yes, " : "no, ") << answer.answer.reason << '\n';
    }
    out << (choice.format != nullptr ? "read as " + std::string(choice.format->name) + ": " : "not read: ")
        << choice.why << '\n';
}

}  // namespace quillmere
