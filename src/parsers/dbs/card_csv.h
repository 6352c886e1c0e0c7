#pragma once

#include <string>

#include "parsers/csv_export.h"
#include "parsers/statement_facts.h"
#include "parsers/transaction_row.h"
#include "sources/statement_source.h"

namespace quillmere {

// The CSV export of a DBS credit card: "Card Transaction Details For:", the
// credit limit and what is left of it, then a table with "Debit Amount",
// "Credit Amount" and a "Transaction Status". A purchase or fee is a
// withdrawal, a payment or refund a deposit; the balance is what the card
// owes, as a negative amount, worked back from the limit less what is left.
class DBSCardExportParser {
public:
    static constexpr std::string_view kTitle = "DBS card export";

    // As DBSAccountExportParser::parse.
    void parse(StatementSource& source, RowSink& sink, StatementFacts* facts = nullptr);
    void parse(const std::string& file_path, RowSink& sink, StatementFacts* facts = nullptr) {
        StatementSource source(file_path);
        parse(source, sink, facts);
    }
};

// Says yes to a file whose preamble has "Card Transaction Details For:" or
// whose header names a "Transaction Posting Date".
Recognition recognise_dbs_card_export(const CsvHead& head);

// How its table is laid out.
const ExportTableLayout& dbs_card_export_layout();

ExportSummary summarise_dbs_card_export(const ExportListing& listing);

// The balance of a card from its credit limit and what is left of it: the
// amount owed, as a negative amount.
NewestBalance card_balance(std::optional<std::string_view> limit, std::optional<std::string_view> left);

}  // namespace quillmere
