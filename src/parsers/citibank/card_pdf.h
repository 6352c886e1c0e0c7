#pragma once

#include "parsers/pdf_statement_forms.h"

namespace quillmere {

// Citibank's card statement: "Statement Date August 11, 2026", each card's
// line with its 16 digits together, "BALANCE PREVIOUS STATEMENT", rows
// whose credits stand in parentheses ("(1,433.84)", "( 1,433.84 )"), in
// sections each closed by "SUB-TOTAL:" (the first with the previous
// balance), and "GRAND TOTAL" at the end.
inline constexpr std::string_view kCitibankCardStatementTitle = "Citibank card statement";

Recognition recognise_citibank_card_statement(const std::vector<std::string>& first_page_lines);
std::unique_ptr<PdfStatementLines> read_citibank_card_statement(std::string_view file_path, RowSink& sink,
                                                                StatementFacts* facts);

}  // namespace quillmere
