#pragma once

#include "parsers/pdf_statement_forms.h"

namespace quillmere {

// UOB's "Credit Card(s) Statement": per card its name ("UOB ONE CARD"), its
// line ("4000-0000-0000-1111 NAME"), "PREVIOUS BALANCE", rows that print
// the posting date and the transaction's ("13 APR 11 APR ...") with a
// credit's "CR", then "SUB TOTAL" (the rows) and "TOTAL BALANCE FOR <card>"
// (with the previous balance); a figure may stand on the line below its label.
inline constexpr std::string_view kUOBCardStatementTitle = "UOB card statement";

Recognition recognise_uob_card_statement(const std::vector<std::string>& first_page_lines);
std::unique_ptr<PdfStatementLines> read_uob_card_statement(std::string_view file_path, RowSink& sink,
                                                           StatementFacts* facts);

}  // namespace quillmere
