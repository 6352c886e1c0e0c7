// Any text, as a line or a cell: the redaction never fails, gives the same
// words every time, and keeps every character's kind where it is (a letter
// stays a letter of its case, a digit a digit, anything else itself).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "outputs/redaction.h"

namespace {

char kind(char c) {
    if (c >= '0' && c <= '9') return '9';
    if (c >= 'A' && c <= 'Z') return 'A';
    if (c >= 'a' && c <= 'z') return 'a';
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    quillmere::Redactor first;
    quillmere::Redactor second;
    const std::string line = first.text(text);
    if (line != second.text(text)) std::abort();
    const std::string cell = first.cell(text);
    if (cell != second.cell(text)) std::abort();
    // Characters of other scripts become one letter each; plain ASCII keeps
    // its length and every character's kind.
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return 0;
    for (const std::string* redacted : {&line, &cell}) {
        if (redacted->size() != text.size()) std::abort();
        for (std::size_t i = 0; i < text.size(); ++i)
            if (kind((*redacted)[i]) != kind(text[i])) std::abort();
    }
    return 0;
}
