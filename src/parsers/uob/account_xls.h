#pragma once

#include <string>

#include "parsers/csv_export.h"
#include "parsers/statement_facts.h"
#include "parsers/transaction_row.h"
#include "sources/statement_source.h"

namespace quillmere {

// UOB's account export, an Excel workbook: a preamble ("United Overseas
// Bank", "Account Number:" with the number and the currency in the cells
// after it, "Statement Period:"), then "Transaction Date | Transaction
// Description | Withdrawal | Deposit | Available Balance", newest first.
// The printed balances are kept where each follows from the one below it;
// otherwise (a cleaned export holds 0 throughout) they are worked back from
// the newest row's, and the report says so.
class UOBAccountExportParser {
public:
    static constexpr std::string_view kTitle = "UOB account export";

    void parse(StatementSource& source, RowSink& sink, StatementFacts* facts = nullptr);
    void parse(const std::string& file_path, RowSink& sink, StatementFacts* facts = nullptr) {
        StatementSource source(file_path);
        parse(source, sink, facts);
    }
};

// Says yes to a header with UOB's five account columns.
Recognition recognise_uob_account_export(const CsvHead& head);

const ExportTableLayout& uob_account_export_layout();
ExportSummary summarise_uob_account_export(const ExportListing& listing);

// The preamble's cells after a label such as "Account Number:" (the colon
// and case ignored), trimmed, blank ones left out.
std::vector<std::string_view> uob_preamble_values(const ExportListing& listing, std::string_view label);

}  // namespace quillmere
