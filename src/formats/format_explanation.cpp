#include "formats/format_explanation.h"

#include "core/text.h"
#include "formats/statement_formats.h"

namespace quillmere {

void print_format_explanation(const std::string& path, const PdfReading& pdf_reading, std::ostream& out,
                              const std::vector<StatementFormat>& layouts) {
    const FormatChoice choice = explain_format(path, pdf_reading, layouts);
    out << path << ":\n";
    for (const FormatAnswer& answer : choice.answers) {
        // A layout is named by its file, which is where to fix it.
        const std::string about = answer.format->layout != nullptr ? std::string(base_name(answer.format->layout->file))
                                                                   : std::string(answer.format->title);
        out << "  " << answer.format->name << " (" << about << "): "
            << (answer.answer.recognised ? "yes, " : "no, ") << answer.answer.reason << '\n';
    }
    out << (choice.format != nullptr ? "read as " + std::string(choice.format->name) + ": " : "not read: ")
        << choice.why << '\n';
}

}  // namespace quillmere
