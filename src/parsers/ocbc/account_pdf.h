#pragma once

#include "parsers/pdf_statement_forms.h"

namespace quillmere {

// The monthly statement of an OCBC account (360, FRANK and the like): rows
// with a transaction date and a value date ("01 JUL 01 JUL") under
// "Transaction Date Value Date Description Cheque Withdrawal Deposit
// Balance", between "BALANCE B/F" and "BALANCE C/F".
inline constexpr std::string_view kOCBCAccountStatementTitle = "OCBC account statement";

Recognition recognise_ocbc_account_statement(const std::vector<std::string>& first_page_lines);
std::unique_ptr<PdfStatementLines> read_ocbc_account_statement(std::string_view file_path, RowSink& sink,
                                                               StatementFacts* facts);

}  // namespace quillmere
