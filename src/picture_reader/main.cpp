// quillmere-picture-reader FILE PAGE [password]
// Reads page PAGE (from 0) of a statement PDF from its picture, with OCR,
// for a page reader or a run that found the page without text. A program of
// its own, so that only the processes that read pictures load the OCR
// library, and a picture that makes it fail costs only this process.
#include <cstdio>
#include <string>
#include <vector>

#include "core/platform.h"
#include "sources/picture_text.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments = quillmere::platform::utf8_arguments(argc, argv);
    if (!arguments.empty()) arguments.erase(arguments.begin());
    return quillmere::run_picture_reader(arguments, stdout, stdin);
}
