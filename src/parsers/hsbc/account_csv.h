#pragma once

#include <string>

#include "parsers/csv_export.h"
#include "parsers/statement_facts.h"
#include "parsers/transaction_row.h"
#include "sources/statement_source.h"

namespace quillmere {

// HSBC's account export: no header and no preamble, each record "DD/MM/YYYY",
// a description padded with long runs of spaces, a signed amount and the
// balance after it ("12,345.67", quoted), newest first. The balances are
// kept as printed and each is checked against the row below it.
class HSBCAccountExportParser {
public:
    static constexpr std::string_view kTitle = "HSBC account export";

    void parse(StatementSource& source, RowSink& sink, StatementFacts* facts = nullptr);
    void parse(const std::string& file_path, RowSink& sink, StatementFacts* facts = nullptr) {
        StatementSource source(file_path);
        parse(source, sink, facts);
    }
};

// Says yes when the first records all have four cells, a date first and
// money in the last two, and none holds a card's number.
Recognition recognise_hsbc_account_export(const CsvHead& head);

// The first records of a file without a header, blank ones left out, when
// every one of them starts with a date and has an amount in `amount_column`;
// none otherwise.
std::optional<std::vector<const std::vector<std::string>*>> dated_records(const CsvHead& head,
                                                                         std::size_t amount_column);

}  // namespace quillmere
