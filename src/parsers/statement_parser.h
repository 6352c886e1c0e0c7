#pragma once

#include <string>
#include <vector>

#include "parsers/transaction_row.h"

namespace quillmere {

// A statement parser reads one file and returns its transactions in the order
// the parser defines. A parser object keeps nothing from one call to the next.
class StatementParser {
public:
    virtual ~StatementParser() = default;
    virtual std::vector<TransactionRow> parse(const std::string& file_path) = 0;
};

}  // namespace quillmere
