#pragma once

#include "parsers/pdf_statement_forms.h"

namespace quillmere {

// The monthly "Statement of Account" of UOB's accounts (One Account,
// Stash, a foreign-currency account): "Period: 01 Apr 2026 to 30 Apr 2026",
// then under "Account Transaction Details" each account's line ("One
// Account 000-000-000-0"), the column header "Date Description Withdrawals
// Deposits Balance" with each money column's currency under its title, the
// rows from "BALANCE B/F" to the account's "Total" of withdrawals, deposits
// and balance.
inline constexpr std::string_view kUOBAccountStatementTitle = "UOB account statement";

Recognition recognise_uob_account_statement(const std::vector<std::string>& first_page_lines);
std::unique_ptr<PdfStatementLines> read_uob_account_statement(std::string_view file_path, RowSink& sink,
                                                              StatementFacts* facts);

}  // namespace quillmere
