#pragma once

#include <string>

#include "parsers/csv_export.h"
#include "parsers/statement_facts.h"
#include "parsers/transaction_row.h"
#include "sources/statement_source.h"

namespace quillmere {

// Citibank's card export: a byte order mark, every cell quoted, no header;
// each record "DD/MM/YYYY", a description, a signed amount (negative a
// charge), an empty cell and the card's number written as text with a
// leading apostrophe ("'5425987654321098"). The number is masked; the
// balance is worked back from 0.
class CitibankCardExportParser {
public:
    static constexpr std::string_view kTitle = "Citibank card export";

    void parse(StatementSource& source, RowSink& sink, StatementFacts* facts = nullptr);
    void parse(const std::string& file_path, RowSink& sink, StatementFacts* facts = nullptr) {
        StatementSource source(file_path);
        parse(source, sink, facts);
    }
};

// Says yes when the first records are all a date, a description, an amount,
// and in the fifth cell a card number after an apostrophe.
Recognition recognise_citibank_card_export(const CsvHead& head);

}  // namespace quillmere
