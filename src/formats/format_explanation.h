#pragma once

#include <ostream>
#include <string>

#include "core/pdf_pages.h"

namespace quillmere {

// What --explain prints: what each form said of the file, and which one
// reads it. A PDF file's first page is read as `pdf_reading` says.
void print_format_explanation(const std::string& path, const PdfReading& pdf_reading, std::ostream& out);

}  // namespace quillmere
