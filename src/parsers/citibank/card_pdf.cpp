#include "parsers/citibank/card_pdf.h"

#include <algorithm>

#include "core/text.h"
#include "parsers/card_listing.h"

namespace quillmere {
namespace {

// A card's line: a card's name and its 16 digits together, and for a card
// holder's section the holder after a hyphen ("CITI REWARDS WORLD
// MASTERCARD 5425503003296349 - TAN AH KOW").
std::optional<std::string> card_number_in(std::string_view, const std::vector<std::string_view>& words) {
    if (words.size() < 2) return std::nullopt;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string_view word = words[i];
        if (word.size() == 16 && std::all_of(word.begin(), word.end(), is_ascii_digit) &&
            (i + 1 == words.size() || words[i + 1] == "-"))
            return std::string(word);
    }
    return std::nullopt;
}

const CardListingForm kForm{
    .previous_balance = {"BALANCE PREVIOUS STATEMENT"},
    .new_transactions = {},
    .totals = {{"GRAND TOTAL", true}, {"SUB-TOTAL:", false, false, false, false, true}},
    .slash_dates = false,
    // One credit line for every card of the account.
    .balance_per_card = false,
    .previous_balance_starts_balance = false,
    .card_number_in = card_number_in,
    .two_dates = false,
    .card_line_repeats = true,
};

}  // namespace

Recognition recognise_citibank_card_statement(const std::vector<std::string>& first_page_lines) {
    const auto lines = words_of_lines(first_page_lines);
    const bool card = holds_card_line(kForm, first_page_lines, lines);
    if (!card) return {false, "no card's line with its 16 digits together"};
    if (!any_line_holds(lines, "BALANCE PREVIOUS STATEMENT", true) && !any_line_holds(lines, "GRAND TOTAL", true))
        return {false, "no \"BALANCE PREVIOUS STATEMENT\" or \"GRAND TOTAL\""};
    if (!statement_date_in(lines)) return {false, "no \"Statement Date\" such as \"August 11, 2026\""};
    return {true, "a card's line with its 16 digits, \"BALANCE PREVIOUS STATEMENT\" and a statement date"};
}

std::unique_ptr<PdfStatementLines> read_citibank_card_statement(std::string_view file_path, RowSink& sink,
                                                                StatementFacts* facts) {
    return std::make_unique<CardListing>(kForm, file_path, sink, facts);
}

}  // namespace quillmere
