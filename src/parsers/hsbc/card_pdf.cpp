#include "parsers/hsbc/card_pdf.h"

#include "core/text.h"
#include "parsers/card_listing.h"

namespace quillmere {
namespace {

// The card's line: the holder, then the number masked but for its first
// and last four digits ("TAN AH KOW 4000-XXXX-XXXX-0000").
std::optional<std::string> card_number_in(std::string_view, const std::vector<std::string_view>& words) {
    if (words.size() < 2 || !fits_shape(words.back(), "9999-XXXX-XXXX-9999")) return std::nullopt;
    return std::string(words.back());
}

const CardListingForm kForm{
    .previous_balance = {"Previous Statement Balance"},
    .new_transactions = {},
    .totals = {{"Total Due", true}},
    .slash_dates = false,
    .balance_per_card = true,
    .previous_balance_starts_balance = true,
    .card_number_in = card_number_in,
    .two_dates = true,
    .card_line_repeats = true,
    .period_printed = true,
};

}  // namespace

Recognition recognise_hsbc_card_statement(const std::vector<std::string>& first_page_lines) {
    const auto lines = words_of_lines(first_page_lines);
    const bool card = holds_card_line(kForm, first_page_lines, lines);
    if (!card) return {false, "no card's line ending in a number masked as \"4000-XXXX-XXXX-0000\""};
    if (!any_line_holds(lines, "Statement period", true)) return {false, "no \"Statement period From … to …\""};
    return {true, "a card's line \"… 4000-XXXX-XXXX-0000\" and a \"Statement period\""};
}

std::unique_ptr<PdfStatementLines> read_hsbc_card_statement(std::string_view file_path, RowSink& sink,
                                                            StatementFacts* facts) {
    return std::make_unique<CardListing>(kForm, file_path, sink, facts);
}

}  // namespace quillmere
