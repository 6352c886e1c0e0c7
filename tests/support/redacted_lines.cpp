#include "redacted_lines.h"

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillmere::fixtures {

SimplePdf pdf_of_redacted_lines(std::string_view words_file) {
    SimplePdf pdf;
    std::vector<PlacedText> page;
    bool in_page = false;
    std::istringstream lines{std::string(words_file)};
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line.front() == '#') continue;
        if (line.rfind("page ", 0) == 0) {
            if (in_page) pdf.add_page(std::move(page));
            page.clear();
            in_page = true;
            continue;
        }
        std::istringstream fields(line);
        double left = 0;
        double top = 0;
        std::string word;
        if (!(fields >> left >> top >> word) || !in_page) throw std::runtime_error("not a words line: " + line);
        // Letters put in by the redaction are wider or narrower than those
        // they replace: in a smaller size no word reaches the next one. A
        // 6-point word's top lies about 4.5 points above its baseline.
        page.push_back({left, top + 4.5, word, 6.0});
    }
    if (in_page) pdf.add_page(std::move(page));
    return pdf;
}

}  // namespace quillmere::fixtures
