#pragma once

#include "parsers/pdf_statement_forms.h"

namespace quillmere {

// The monthly statement of DBS credit cards: per card "DBS ... CARD NO.:
// 1234 5678 9012 3456", its previous balance, rows dated "20 MAY" with
// credits marked "CR", "SUB-TOTAL:" and "TOTAL:", and once the "GRAND TOTAL
// FOR ALL CARD ACCOUNTS:".
inline constexpr std::string_view kDBSCardStatementTitle = "DBS card statement";

Recognition recognise_dbs_card_statement(const std::vector<std::string>& first_page_lines);
std::unique_ptr<PdfStatementLines> read_dbs_card_statement(std::string_view file_path, RowSink& sink,
                                                           StatementFacts* facts);

}  // namespace quillmere
