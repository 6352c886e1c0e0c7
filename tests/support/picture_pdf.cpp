#include "picture_pdf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <vector>

#include <zlib.h>

#include "sources/pdf_text.h"
#include "sources/picture_words.h"

namespace quillmere::fixtures {
namespace {

using Pixels = std::vector<unsigned char>;

// Turned by `degrees` about the picture's centre, white where the turn
// brings in nothing, each pixel taken between its four neighbours.
Pixels slanted(const GreyPicture& picture, double degrees) {
    const double angle = degrees * 3.14159265358979323846 / 180;
    const double c = std::cos(angle), s = std::sin(angle);
    const double cx = picture.width / 2.0, cy = picture.height / 2.0;
    Pixels out(static_cast<std::size_t>(picture.row_bytes) * picture.height, 0xff);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const double sx = c * (x - cx) + s * (y - cy) + cx;
            const double sy = -s * (x - cx) + c * (y - cy) + cy;
            const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
            if (x0 < 0 || y0 < 0 || x0 + 1 >= picture.width || y0 + 1 >= picture.height) continue;
            const double fx = sx - x0, fy = sy - y0;
            const auto at = [&](int px, int py) { return picture.pixels[static_cast<std::size_t>(py) * picture.row_bytes + px]; };
            const double value = (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
                                 fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
            out[static_cast<std::size_t>(y) * picture.row_bytes + x] = static_cast<unsigned char>(std::lround(value));
        }
    }
    return out;
}

// Each pixel the mean of the nine around it.
Pixels blurred(const GreyPicture& picture, const Pixels& pixels) {
    Pixels out = pixels;
    for (int y = 1; y + 1 < picture.height; ++y) {
        for (int x = 1; x + 1 < picture.width; ++x) {
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) sum += pixels[static_cast<std::size_t>(y + dy) * picture.row_bytes + x + dx];
            out[static_cast<std::size_t>(y) * picture.row_bytes + x] = static_cast<unsigned char>(sum / 9);
        }
    }
    return out;
}

std::string deflated(const Pixels& rows, const GreyPicture& picture) {
    std::string packed;  // the rows without their padding
    packed.reserve(static_cast<std::size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y)
        packed.append(reinterpret_cast<const char*>(rows.data()) + static_cast<std::size_t>(y) * picture.row_bytes,
                      static_cast<std::size_t>(picture.width));
    uLongf size = compressBound(static_cast<uLong>(packed.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                  static_cast<uLong>(packed.size()), 6) != Z_OK)
        throw std::runtime_error("cannot compress a page's picture");
    out.resize(size);
    return out;
}

}  // namespace

std::string picture_pdf_of(const std::string& text_pdf, double dpi, const ScanFlaws& flaws, const std::string& caption) {
    const PdfTextLines document("statement.pdf", text_pdf);
    std::mt19937 random(flaws.seed);
    // Objects: 1 catalog, 2 page tree, 3 font, then per page its page,
    // content and picture.
    std::vector<std::string> objects(3);
    std::string kids;
    for (int page = 0; page < document.page_count(); ++page) {
        GreyPicture picture = document.page_picture(page, dpi);
        Pixels pixels = flaws.slant_degrees != 0 ? slanted(picture, flaws.slant_degrees) : picture.pixels;
        if (flaws.blurred) pixels = blurred(picture, pixels);
        std::uniform_int_distribution<std::size_t> anywhere(0, pixels.size() - 1);
        const std::size_t specks = pixels.size() / 1000000 * static_cast<std::size_t>(flaws.specks_per_million);
        for (std::size_t i = 0; i < specks; ++i) pixels[anywhere(random)] = (i % 2 == 0) ? 0 : 0xff;

        const double width = picture.width * 72.0 / picture.dpi, height = picture.height * 72.0 / picture.dpi;
        const std::size_t first = objects.size() + 1;
        kids += std::to_string(first) + " 0 R ";
        char box[128];
        std::snprintf(box, sizeof box, "[0 0 %.2f %.2f]", width, height);
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + std::string(box) +
                          " /Resources << /Font << /F1 3 0 R >> /XObject << /Scan " + std::to_string(first + 2) +
                          " 0 R >> >> /Contents " + std::to_string(first + 1) + " 0 R >>");
        std::snprintf(box, sizeof box, "q %.2f 0 0 %.2f 0 0 cm /Scan Do Q\n", width, height);
        std::string content = box;
        if (!caption.empty()) content += "BT /F1 7 Tf 20 12 Td (" + caption + ") Tj ET\n";
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
        const std::string image = deflated(pixels, picture);
        objects.push_back("<< /Type /XObject /Subtype /Image /Width " + std::to_string(picture.width) +
                          " /Height " + std::to_string(picture.height) +
                          " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode /Length " +
                          std::to_string(image.size()) + " >>\nstream\n" + image + "\nendstream");
    }
    objects[0] = "<< /Type /Catalog /Pages 2 0 R >>";
    objects[2] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(document.page_count()) + " >>";

    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t table = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (const std::size_t offset : offsets) {
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(table) + "\n%%EOF\n";
    return pdf;
}

}  // namespace quillmere::fixtures
