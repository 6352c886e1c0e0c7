#pragma once

#include "parsers/pdf_statement_forms.h"

namespace quillmere {

// HSBC's card statement: "Statement period From 06 MAR 2026 to 05 APR
// 2026", the card's line "NAME 4000-XXXX-XXXX-0000", rows that print the
// posting date and the transaction's ("09 Mar 07 Mar ...") with a credit's
// "CR" stuck to its amount ("117.80CR"), from "Previous Statement Balance"
// to "Total Due".
inline constexpr std::string_view kHSBCCardStatementTitle = "HSBC card statement";

Recognition recognise_hsbc_card_statement(const std::vector<std::string>& first_page_lines);
std::unique_ptr<PdfStatementLines> read_hsbc_card_statement(std::string_view file_path, RowSink& sink,
                                                            StatementFacts* facts);

}  // namespace quillmere
