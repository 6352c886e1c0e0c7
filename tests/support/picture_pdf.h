#pragma once

#include <string>

namespace quillmere::fixtures {

// What a scanner does to a page: a slant, a blur and specks of dirt.
struct ScanFlaws {
    double slant_degrees = 0;
    bool blurred = false;
    // Of every million pixels, how many come out black or white at random.
    int specks_per_million = 0;
    unsigned seed = 1;
};

// The PDF `text_pdf` as a scan: each of its pages drawn at `dpi` in grey,
// with `flaws`, and put on a page of its own size as one picture, with no
// text but `caption` at its foot, as some scanning programs write there.
std::string picture_pdf_of(const std::string& text_pdf, double dpi, const ScanFlaws& flaws = {},
                           const std::string& caption = "");

}  // namespace quillmere::fixtures
