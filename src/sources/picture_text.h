#pragma once

#include <cstdio>
#include <stop_token>
#include <string>
#include <vector>

#include "sources/pdf_text.h"
#include "sources/picture_words.h"

// The OCR of pages that are pictures, with Tesseract: a library of its own,
// which only the picture reader links to.
namespace quillmere {

// Reads the words of `picture` with Tesseract, each placed as a PDF page
// places its words (in points; `top` the line's baseline, straightened
// when the page was scanned at a slant), so that the same line builder
// puts them into lines. Throws std::runtime_error when there is no model
// to read with, RunCancelled when `stop` asks for it.
std::vector<PlacedWord> read_picture_words(const GreyPicture& picture, const std::stop_token& stop = {});

// A picture reader: `arguments` are those after the program's name (the
// file, the page's index from 0, and "password" when a password follows on
// `in`, one line). Draws the page, reads it and writes its lines as one page
// frame to `out`, or why it cannot; gives the exit status.
int run_picture_reader(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* in);

}  // namespace quillmere
