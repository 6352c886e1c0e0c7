#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "sources/pdf_text.h"

namespace quillmere {

// A page drawn as a picture: one byte of grey per pixel (0 black, 255
// white), rows top to bottom, `row_bytes` apart, at `dpi` pixels an inch.
struct GreyPicture {
    int width = 0;
    int height = 0;
    int row_bytes = 0;
    double dpi = 0;
    std::vector<unsigned char> pixels;
};

// The resolution pages that are pictures are drawn at to be read.
inline constexpr double kPictureReadingDpi = 300;

// The English model the words of pictures are read with: beside the
// program (tessdata\eng.traineddata, as the Windows installer puts it),
// else the system's Tesseract data. Empty when there is none.
std::filesystem::path picture_reading_model();

// A date's month with the description after it read as one word ("17
// OCTNETS QR", "17 OCT.NETS QR"), as a column printed close to the dates
// reads: after a day's number, the month is made a word of its own again,
// as every statement prints it. `line` is one line's words, left to right;
// a month's whole name ("OCTOBER") stays whole.
void part_months_from_what_follows(std::vector<PlacedWord>& line);

// The file name of the English model.
inline constexpr std::string_view kPictureReadingModelFile = "eng.traineddata";

}  // namespace quillmere
