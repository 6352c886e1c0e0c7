#pragma once

#include <string>
#include <string_view>

#include "parsers/csv_export.h"
#include "parsers/statement_facts.h"
#include "parsers/transaction_row.h"
#include "sources/statement_source.h"

namespace quillmere {

// The CSV export of a DBS or POSB bank account, in each of its generations:
// a preamble of "Account Details For:", balances and currency, then a table
// with "Debit Amount" and "Credit Amount" columns (and, in the latest, a
// "Status" of "Settled" or "Pending"). Rows come newest first, with balances
// worked back from the ledger balance, else the available balance.
class DBSAccountExportParser {
public:
    static constexpr std::string_view kTitle = "DBS/POSB account export";

    // Hands the rows to `sink` and what the export shows besides them to
    // `facts`. A file that does not fit gives no rows, a debug log line and
    // the reason to `facts`; only the log or the sink failing throws.
    void parse(StatementSource& source, RowSink& sink, StatementFacts* facts = nullptr);
    void parse(const std::string& file_path, RowSink& sink, StatementFacts* facts = nullptr) {
        StatementSource source(file_path);
        parse(source, sink, facts);
    }
};

// Says yes to a file whose preamble has "Account Details For:" or whose
// header names "Debit Amount" and "Credit Amount" without a posting date.
Recognition recognise_dbs_account_export(const CsvHead& head);

// What the preamble gives: account, currency and the newest balance.
// How its table is laid out.
const ExportTableLayout& dbs_account_export_layout();

ExportSummary summarise_dbs_account_export(const ExportListing& listing);

// A DBS transaction code spelled out ("INT" gives "Interest"); empty for a
// code it does not know.
std::string_view spelled_dbs_code(std::string_view code);

}  // namespace quillmere
