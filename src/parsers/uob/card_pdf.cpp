#include "parsers/uob/card_pdf.h"

#include <algorithm>

#include "core/text.h"
#include "parsers/account_listing.h"
#include "parsers/card_listing.h"

namespace quillmere {
namespace {

// A card's line: its number first, then the holder's name
// ("4000-0000-0000-1111 TAN AH KOW"), not the Account Summary's line of a
// number and its balance.
std::optional<std::string> card_number_in(std::string_view, const std::vector<std::string_view>& words) {
    if (words.size() < 2 || !fits_shape(words.front(), "9999-9999-9999-9999")) return std::nullopt;
    for (std::size_t i = 1; i < words.size(); ++i)
        if (std::any_of(words[i].begin(), words[i].end(), is_ascii_digit)) return std::nullopt;
    return std::string(words.front());
}

const CardListingForm kForm{
    .previous_balance = {"PREVIOUS BALANCE"},
    .new_transactions = {},
    .totals = {{"SUB TOTAL", false, true, true}, {"TOTAL BALANCE FOR", false, false, false, true}},
    .slash_dates = false,
    .balance_per_card = true,
    .previous_balance_starts_balance = true,
    .card_number_in = card_number_in,
    .two_dates = true,
};

}  // namespace

Recognition recognise_uob_card_statement(const std::vector<std::string>& first_page_lines) {
    const auto lines = words_of_lines(first_page_lines);
    if (!any_line_holds(lines, "Credit Card(s) Statement")) return {false, "no \"Credit Card(s) Statement\""};
    const bool card = holds_card_line(kForm, first_page_lines, lines);
    if (!card) return {false, "no card's line such as \"4000-0000-0000-1111 NAME\""};
    if (!statement_date_in(lines)) return {false, "no \"Statement Date\" such as \"12 MAY 2026\""};
    return {true, "\"Credit Card(s) Statement\", a card's line and a statement date"};
}

std::unique_ptr<PdfStatementLines> read_uob_card_statement(std::string_view file_path, RowSink& sink,
                                                           StatementFacts* facts) {
    return std::make_unique<CardListing>(kForm, file_path, sink, facts);
}

}  // namespace quillmere
