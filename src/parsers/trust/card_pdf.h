#pragma once

#include "parsers/pdf_statement_forms.h"

namespace quillmere {

// Trust's card statement: the column header "Posting date Description
// Amount in SGD", "Previous Balance" and "Outstanding Balance" as lines
// among the rows, credits with a "+" ("+64.20"), a description that may
// start on the line above its amount's.
inline constexpr std::string_view kTrustCardStatementTitle = "Trust card statement";

Recognition recognise_trust_card_statement(const std::vector<std::string>& first_page_lines);
std::unique_ptr<PdfStatementLines> read_trust_card_statement(std::string_view file_path, RowSink& sink,
                                                             StatementFacts* facts);

}  // namespace quillmere
