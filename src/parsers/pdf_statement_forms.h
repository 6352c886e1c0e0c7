#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "parsers/printed_statement.h"
#include "parsers/recognition.h"

namespace quillmere {

// What every PDF form offers the format table: whether a first page is its
// own, and a reader for the lines of a file of it.
using PdfPageRecogniser = Recognition (*)(const std::vector<std::string>& first_page_lines);
using PdfLinesReader = std::unique_ptr<PdfStatementLines> (*)(std::string_view file_path, RowSink& sink,
                                                              StatementFacts* facts);

// A first page's lines, each as its words.
std::vector<std::vector<std::string_view>> words_of_lines(const std::vector<std::string>& lines);

// Whether any line holds `phrase` (case ignored); from its start only when
// `at_start`.
bool any_line_holds(const std::vector<std::vector<std::string_view>>& lines, std::string_view phrase,
                    bool at_start = false);

// Whether any line, or a header stacked over two or three lines, starts
// with `phrase` (case ignored).
bool any_header_starts(const std::vector<std::vector<std::string_view>>& lines, std::string_view phrase);

// The period a first page prints, "from … to …" or a statement date, in
// words; empty when it prints none.
std::string printed_period_text(const std::vector<std::vector<std::string_view>>& lines);

}  // namespace quillmere
