#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "formats/statement_formats.h"
#include "sources/pdf_pages.h"

namespace quillmere {

// What --explain prints: what each form said of the file, and which one
// reads it. A PDF file's first page is read as `pdf_reading` says; the
// `layouts` a person mapped are asked after the built-in forms.
void print_format_explanation(const std::string& path, const PdfReading& pdf_reading, std::ostream& out,
                              const std::vector<StatementFormat>& layouts = {});

}  // namespace quillmere
