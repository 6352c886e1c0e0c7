// quillmere-page-reader FILE INDEX COUNT [password]
// Reads every COUNT-th page of a statement PDF, from page INDEX, for a run of
// the window or the CLI: poppler parses files from outside, and a malformed
// one that makes it loop or crash costs only this process. Small on purpose,
// without Qt, as a run starts several of these for each PDF.
#include <cstdio>
#include <string>
#include <vector>

#include "core/platform.h"
#include "sources/pdf_pages.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments = quillmere::platform::utf8_arguments(argc, argv);
    if (!arguments.empty()) arguments.erase(arguments.begin());
    return quillmere::run_pdf_page_worker(arguments, stdout, stdin);
}
