#pragma once

#include "parsers/pdf_statement_forms.h"

namespace quillmere {

// The monthly statement of OCBC credit cards: per card its holder's name
// and number ("5488-2926-6730-9473"), "LAST MONTH'S BALANCE", rows dated
// "02/07" with credits in parentheses, "SUBTOTAL", "TOTAL" and "TOTAL
// AMOUNT DUE".
inline constexpr std::string_view kOCBCCardStatementTitle = "OCBC card statement";

Recognition recognise_ocbc_card_statement(const std::vector<std::string>& first_page_lines);
std::unique_ptr<PdfStatementLines> read_ocbc_card_statement(std::string_view file_path, RowSink& sink,
                                                            StatementFacts* facts);

}  // namespace quillmere
