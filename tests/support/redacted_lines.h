#pragma once

#include <string_view>

#include "simple_pdf.h"

namespace quillmere::fixtures {

// A statement PDF made from the words file that `quillmere-cli --redact`
// writes for a PDF: each word where the file places it, so that the readers
// see the same lines. Comment lines start with '#'.
SimplePdf pdf_of_redacted_lines(std::string_view words_file);

}  // namespace quillmere::fixtures
