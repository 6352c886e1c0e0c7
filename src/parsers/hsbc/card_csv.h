#pragma once

#include <string>

#include "parsers/csv_export.h"
#include "parsers/statement_facts.h"
#include "parsers/transaction_row.h"
#include "sources/statement_source.h"

namespace quillmere {

// HSBC's card export: no header, each record "DD/MM/YYYY", a description
// that holds the card's masked number ("•••• •••• •••• 3363") and, for
// spending abroad, the amount in its own currency, and a signed amount
// (negative a charge, positive a payment), newest first. The card comes from
// the description (its last four digits); the balance is worked back from 0.
class HSBCCardExportParser {
public:
    static constexpr std::string_view kTitle = "HSBC card export";

    void parse(StatementSource& source, RowSink& sink, StatementFacts* facts = nullptr);
    void parse(const std::string& file_path, RowSink& sink, StatementFacts* facts = nullptr) {
        StatementSource source(file_path);
        parse(source, sink, facts);
    }
};

// Says yes when the first records are all a date, a description and an
// amount, and a description holds HSBC's "••••" mask of a card number.
Recognition recognise_hsbc_card_export(const CsvHead& head);

// The masked card number in a description, "•••• •••• •••• 3363", or empty.
std::string_view hsbc_card_mask(std::string_view description);

}  // namespace quillmere
