#include "core/file_signature.h"

namespace quillmere {

std::optional<FileSignature> file_signature(std::string_view first_bytes) {
    const auto starts = [first_bytes](std::string_view magic) { return first_bytes.starts_with(magic); };
    if (starts("PK\x03\x04")) {
        // The first entries' names lie in the zip's local headers near its start.
        if (first_bytes.find("xl/") != std::string_view::npos) return FileSignature{"an Excel workbook (.xlsx)", true};
        if (first_bytes.find("application/vnd.oasis.opendocument.spreadsheet") != std::string_view::npos)
            return FileSignature{"an OpenDocument spreadsheet (.ods)", true};
        if (first_bytes.find("word/") != std::string_view::npos) return FileSignature{"a Word document (.docx)"};
        return FileSignature{"a zip archive"};
    }
    // The compound file of Excel's older format (and of Word's, which a
    // statement export never is).
    if (starts("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return FileSignature{"an Excel workbook (.xls)", true};
    if (starts("%PDF-")) return FileSignature{"a PDF file"};
    if (starts("\x89PNG")) return FileSignature{"a PNG image"};
    if (starts("\xFF\xD8\xFF")) return FileSignature{"a JPEG image"};
    if (starts("GIF87a") || starts("GIF89a")) return FileSignature{"a GIF image"};
    return std::nullopt;
}

}  // namespace quillmere
