#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parsers/csv_export.h"
#include "parsers/statement_facts.h"
#include "parsers/transaction_row.h"
#include "sources/statement_source.h"

namespace quillmere {

class CsvRecords;

// What the records above an OCBC export's table say about the account.
struct OCBCPreamble {
    std::string account_number = "Unknown";
    double available_balance = 0.0;
    // Whether a record named the available balance, and whether its amount
    // read: without one, the balances start from 0 and are not the bank's.
    bool available_balance_named = false;
    bool available_balance_read = false;
};

// Reads an OCBC CSV transaction export. Its rows come newest first, with
// balances worked back from the export's available balance. It never throws
// for a bad file: the reason goes to the debug log and the result is empty.
// Only a debug log that cannot be written makes it throw.
class OCBCParser {
public:
    std::vector<TransactionRow> parse(const std::string& file_path);

    // The same, handing the rows to `sink`, all of them or none, and what the
    // export shows besides its rows to `facts`, when given.
    void parse(StatementSource& source, RowSink& sink, StatementFacts* facts = nullptr);
    void parse(const std::string& file_path, RowSink& sink, StatementFacts* facts = nullptr) {
        StatementSource source(file_path);
        parse(source, sink, facts);
    }

    // The reading of the file's bytes, for callers that already have them.
    // Throws std::runtime_error where parse() would log a failure.
    static std::vector<TransactionRow> parse_contents(const std::string& file_path,
                                                      std::string bytes);
};

// The preamble rules for one record's cells (joined with single spaces):
// "Account details for" gives the account number, "Available Balance" the
// first cell that is a plain decimal. Values found replace those in `preamble`.
void scan_preamble_record(const std::vector<std::string_view>& cells, OCBCPreamble& preamble);

// Says yes to a file with a record that has the cells "Transaction date" and
// "Description" (the header the parser looks for), unless a card's table
// starts above it: an OCBC card export has the same header.
Recognition recognise_ocbc_account_export(const CsvHead& head);

// A date cell read strictly as D/M/YYYY (one or two digits for day and
// month), which must name a real day; gives YYYYMMDD as a number.
std::optional<int> read_export_date(std::string_view cell);

}  // namespace quillmere
