#pragma once

#include "parsers/pdf_statement_forms.h"

namespace quillmere {

// The monthly statement of one DBS or POSB account (or several): rows
// dated "01 Oct" under "Date Description Withdrawal Deposit Balance",
// between balances brought and carried forward, and a "Total" line of each
// account's withdrawals and deposits.
inline constexpr std::string_view kDBSAccountStatementTitle = "DBS/POSB account statement";

Recognition recognise_dbs_account_statement(const std::vector<std::string>& first_page_lines);
std::unique_ptr<PdfStatementLines> read_dbs_account_statement(std::string_view file_path, RowSink& sink,
                                                              StatementFacts* facts);

}  // namespace quillmere
