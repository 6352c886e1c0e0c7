/*
 * Recognises a credit card statement by its first page and makes the reader for its lines. The
 * card number finder serves twice: the recogniser calls it on the first page, and kForm hands it
 * to CardListing, which does the reading.
 */
#include "parsers/dbs/card_pdf.h"

#include "core/text.h"
#include "parsers/card_listing.h"

namespace quillmere {
namespace {

// The words alone are not enough; a number must follow them. The second parameter is unused here
// but belongs to the signature kForm needs.
std::optional<std::string> card_number_in(std::string_view line, const std::vector<std::string_view>&) {
    if (!contains(line, "CARD NO")) return std::nullopt;
    return number_after(line, "CARD NO", true);
}

// "SUB-TOTAL:" contains the text "TOTAL:", and stands before it in the list.
const CardListingForm kForm{
    .previous_balance = {"PREVIOUS BALANCE"},
    .new_transactions = "NEW TRANSACTIONS",
    .totals = {{"GRAND TOTAL FOR ALL CARD ACCOUNTS:", true}, {"SUB-TOTAL:", false, true}, {"TOTAL:", false}},
    .slash_dates = false,
    .balance_per_card = true,
    .previous_balance_starts_balance = false,
    .card_number_in = card_number_in,
};

}  // namespace

Recognition recognise_dbs_card_statement(const std::vector<std::string>& first_page_lines) {
    bool card = false;
    for (const std::string& line : first_page_lines) card = card || card_number_in(line, {}).has_value();
    if (!card) return {false, "no line \"CARD NO.:\" with a card number"};
    const auto lines = words_of_lines(first_page_lines);
    if (statement_date_in(lines)) return {true, "a \"CARD NO.:\" line and a statement date"};
    return {false, "no \"STATEMENT DATE\" such as \"23 May 2024\""};
}

std::unique_ptr<PdfStatementLines> read_dbs_card_statement(std::string_view file_path, RowSink& sink,
                                                           StatementFacts* facts) {
    return std::make_unique<CardListing>(kForm, file_path, sink, facts);
}

}  // namespace quillmere
