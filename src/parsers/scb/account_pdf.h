#pragma once

#include "parsers/pdf_statement_forms.h"

namespace quillmere {

// Standard Chartered's account statement ("Consolidated Statement"):
// "Statement Date: 27 Apr 2018", "Page: 1 of 2" in each page's head, per
// account its product's name and number, the column header "Bill Txn
// Description Deposit Withdrawal SGD Balance" over "Date Date", rows from
// "BALANCE FROM PREVIOUS STATEMENT" that print one date or two (the
// transaction's second), rows under a day's heading that print none, detail
// lines (the currency, the amount again, a card or reference), "To be
// continued..." at a page's end and the closing balance at the last.
inline constexpr std::string_view kSCBAccountStatementTitle = "Standard Chartered account statement";

Recognition recognise_scb_account_statement(const std::vector<std::string>& first_page_lines);
std::unique_ptr<PdfStatementLines> read_scb_account_statement(std::string_view file_path, RowSink& sink,
                                                              StatementFacts* facts);

}  // namespace quillmere
