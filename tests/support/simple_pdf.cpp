#include "simple_pdf.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace quillmere::fixtures {
namespace {

// A PDF string literal in WinAnsi, which matches Latin-1 for these characters.
std::string pdf_string(const std::string& utf8) {
    std::string out = "(";
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x80) {
            if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
                const unsigned code = ((c & 0x1Fu) << 6) | (utf8[i + 1] & 0x3F);
                ++i;
                c = code <= 0xFF ? static_cast<unsigned char>(code) : '?';
            } else {
                while (i + 1 < utf8.size() && (utf8[i + 1] & 0xC0) == 0x80) ++i;
                c = '?';
            }
        }
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += static_cast<char>(c);
    }
    return out + ")";
}

std::string content_stream(const std::vector<PlacedText>& texts) {
    std::string content;
    char position[96];
    for (const PlacedText& text : texts) {
        std::snprintf(position, sizeof position, "BT /F1 %.2f Tf 1 0 0 1 %.2f %.2f Tm ", text.size,
                      text.left, SimplePdf::kPageHeight - text.baseline_from_top);
        content += position;
        content += pdf_string(text.text);
        content += " Tj ET\n";
    }
    return content;
}

}  // namespace

void SimplePdf::add_page(std::vector<PlacedText> texts) { pages_.push_back({std::move(texts), {}, {}}); }

void SimplePdf::add_raw_page(std::string content, std::string filter) {
    pages_.push_back({{}, std::move(content), std::move(filter)});
}

std::string SimplePdf::bytes() const {
    // Objects: 1 catalog, 2 page tree, 3 font, then a page and its content per page.
    std::vector<std::string> objects;
    std::string kids;
    for (std::size_t i = 0; i < pages_.size(); ++i)
        kids += std::to_string(4 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " +
                      std::to_string(pages_.size()) + " >>");
    objects.push_back(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << "
                          "/Font << /F1 3 0 R >> >> /Contents " +
                          std::to_string(5 + 2 * i) + " 0 R >>");
        const Page& page = pages_[i];
        const std::string content = page.texts.empty() ? page.raw_content : content_stream(page.texts);
        const std::string filter = page.filter.empty() ? "" : " /Filter /" + page.filter;
        objects.push_back("<< /Length " + std::to_string(content.size()) + filter + " >>\nstream\n" +
                          content + "endstream");
    }

    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref_offset = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (const std::size_t offset : offsets) {
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\n";
    pdf += "startxref\n" + std::to_string(xref_offset) + "\n%%EOF\n";
    return pdf;
}

void SimplePdf::save(const std::string& path) const {
    std::ofstream file(path, std::ios::binary);
    file << bytes();
    if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace quillmere::fixtures
