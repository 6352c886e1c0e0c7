#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parsers/pdf_statement_forms.h"
#include "parsers/statement_facts.h"
#include "parsers/statement_parser.h"
#include "sources/pdf_pages.h"

namespace quillmere {

// The number reader for statement amounts: empty text is 0.0; otherwise the
// commas are removed and the rest must be a decimal number. Never throws.
std::optional<double> parse_float(std::string_view text);

// The state machine that reads a DBS statement's text, one line at a time,
// across all pages of one file. A row goes to the sink once it is complete:
// when the next row is made, or at finish(), since the lines under a
// transaction still lengthen its description.
class DBSLineRules : public PdfStatementLines {
public:
    // What the lines show besides rows goes to `facts`, when given.
    DBSLineRules(std::string_view file_path, RowSink& sink, StatementFacts* facts = nullptr);

    // The lines that follow are on page `page`, counted from 1.
    void start_page(int page_number) override {
        page = page_number;
        line_on_page = 0;
    }

    // Applies the line rules to one line of page text (trimmed here).
    void apply(std::string_view line) override;

    // Hands on the last row; call once after the last line.
    void finish() override;

private:
    void apply_dated_line(std::string_view line, std::string_view raw_date,
                          std::string_view remainder);
    void note_page_footer(std::string_view line);
    void note_statement_date(std::string_view line);
    void set_currency(std::string_view line, std::string_view upper_line);

    static inline StatementFacts ignored_facts;
    RowSink& sink;
    StatementFacts& facts;
    int page = 1;
    std::optional<TransactionRow> last_row;  // made, not yet handed on
    RowPlace last_row_place;
    std::size_t line_on_page = 0;
    // Description lines of the last row printed after a page break, which
    // its description does not take (they stop at the carried-forward
    // line), but which tell it from the same row of another statement.
    std::string continued_after_break;
    bool continuing_after_break = false;
    std::string file_path;
    std::string filename;
    std::string current_account = "Unknown";
    std::string current_currency = "SGD";
    bool in_section = false;
    std::optional<double> last_balance;
    // The same balance in whole cents as printed, for the checks.
    std::optional<long long> last_balance_cents;
    bool stop_description = false;
    bool statement_date_found = false;
    int footer_page = 0;  // the last page whose footer was noted
};

inline constexpr std::string_view kDBSConsolidatedStatementTitle = "DBS consolidated statement";

// The reader of the consolidated statement's lines, for the format table.
std::unique_ptr<PdfStatementLines> read_dbs_consolidated_statement(std::string_view file_path, RowSink& sink,
                                                                   StatementFacts* facts);

// Reads a DBS PDF account statement. Unreadable files and a debug log that
// cannot be written throw; dates and numbers that do not read are absorbed.
class DBSParser : public StatementParser {
public:
    DBSParser() = default;
    // Reads the pages as `how` says (in worker processes, with a time limit).
    explicit DBSParser(PdfReading how) : how_(std::move(how)) {}

    std::vector<TransactionRow> parse(const std::string& file_path) override;

    // The same, handing each row to `sink` as soon as it is complete, and
    // what the statement shows besides its rows to `facts`, when given.
    void parse(const std::string& file_path, RowSink& sink, StatementFacts* facts = nullptr);

    // The same reading over page texts (lines separated by line feeds), for
    // callers that already have the text.
    static std::vector<TransactionRow> parse_pages(std::string_view file_path,
                                                   const std::vector<std::string>& page_texts);

private:
    PdfReading how_;
};

}  // namespace quillmere
