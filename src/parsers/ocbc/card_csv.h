#pragma once

#include <string>

#include "parsers/csv_export.h"
#include "parsers/statement_facts.h"
#include "parsers/transaction_row.h"
#include "sources/statement_source.h"

namespace quillmere {

// The CSV export of OCBC credit cards: "Account details for:", "Credit
// limit" and "Credit left", then one table per card, each after a line
// "Main credit card ..." or "Supplementary Cards ...". One credit limit
// covers them all, so the balance (what is owed, negative) is worked back
// over every card's rows together, newest first; each row keeps its own
// card's number, masked.
class OCBCCardExportParser {
public:
    static constexpr std::string_view kTitle = "OCBC card export";

    // As DBSAccountExportParser::parse.
    void parse(StatementSource& source, RowSink& sink, StatementFacts* facts = nullptr);
    void parse(const std::string& file_path, RowSink& sink, StatementFacts* facts = nullptr) {
        StatementSource source(file_path);
        parse(source, sink, facts);
    }
};

// Says yes to a file with a "Main credit card" or "Supplementary Card" line,
// or with both "Credit limit" and "Credit left" records.
Recognition recognise_ocbc_card_export(const CsvHead& head);

// How its table is laid out.
const ExportTableLayout& ocbc_card_export_layout();

ExportSummary summarise_ocbc_card_export(const ExportListing& listing);

// The masked card number of a line that starts a card's table, or none
// when the record is no such line.
std::optional<std::string> ocbc_card_section(const std::vector<std::string_view>& cells);

}  // namespace quillmere
