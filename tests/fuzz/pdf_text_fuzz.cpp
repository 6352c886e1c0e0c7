// Any bytes as a PDF: opening gives lines or a failure with a message.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "sources/pdf_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const quillmere::PdfTextLines document(
            "fuzz.pdf", std::string(reinterpret_cast<const char*>(data), size));
        for (int page = 0; page < document.page_count() && page < 50; ++page) document.page_lines(page);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
