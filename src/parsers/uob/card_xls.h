#pragma once

#include <string>

#include "parsers/csv_export.h"
#include "parsers/statement_facts.h"
#include "parsers/transaction_row.h"
#include "sources/statement_source.h"

namespace quillmere {

// UOB's card export, an Excel workbook: the preamble of the account export
// with "Account Number:" the masked card number, "Account Type:" the card's
// name, "Statement Date:" and "Statement Balance:" (blank in an export of
// the current transactions); then "Transaction Date | Posting Date |
// Description | Foreign Currency Type | Transaction Amount(Foreign) | Local
// Currency Type | Transaction Amount(Local)", newest first. A positive local
// amount is a charge, a negative one a payment or refund; a Posting Date of
// "PENDING" marks a pending row. A statement's first record, "Previous
// Balance" without a date, gives the balance before the rows. The balance
// (what is owed, negative) runs from that, else is worked back from the
// statement balance, else from 0.
class UOBCardExportParser {
public:
    static constexpr std::string_view kTitle = "UOB card export";

    void parse(StatementSource& source, RowSink& sink, StatementFacts* facts = nullptr);
    void parse(const std::string& file_path, RowSink& sink, StatementFacts* facts = nullptr) {
        StatementSource source(file_path);
        parse(source, sink, facts);
    }
};

// Says yes to a header with "Posting Date" and "Transaction Amount(Local)".
Recognition recognise_uob_card_export(const CsvHead& head);

const ExportTableLayout& uob_card_export_layout();
ExportSummary summarise_uob_card_export(const ExportListing& listing);

}  // namespace quillmere
