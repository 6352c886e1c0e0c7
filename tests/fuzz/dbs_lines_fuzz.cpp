// Any text as a statement's pages (split at form feeds): the DBS line rules
// make rows without crashing, and every row's amounts are 0 or positive.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "parsers/dbs/consolidated_pdf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> pages;
    std::size_t start = 0;
    for (std::size_t feed; (feed = text.find('\f', start)) != std::string::npos; start = feed + 1)
        pages.push_back(text.substr(start, feed - start));
    pages.push_back(text.substr(start));
    for (const auto& row : quillmere::DBSParser::parse_pages("fuzz.pdf", pages)) {
        if (!row.withdrawal_amount || !row.deposit_amount) std::abort();
        if (*row.withdrawal_amount < 0 || *row.deposit_amount < 0) std::abort();
        if (*row.withdrawal_amount > 0 && *row.deposit_amount > 0) std::abort();
    }
    return 0;
}
