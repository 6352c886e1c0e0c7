/*
 * Recognises a card statement by two signs on its first page, a line with a card number and a
 * balance label, and has CardListing read its lines. kForm carries the labels and
 * card_number_in(), so recognition and reading agree on what a card's line looks like.
 */
#include "parsers/ocbc/card_pdf.h"

#include "core/text.h"
#include "parsers/card_listing.h"

namespace quillmere {
namespace {

// "1234-5678-9012-3456" as the line's last word.
std::optional<std::string> card_number_in(std::string_view, const std::vector<std::string_view>& words) {
    // At least one word must stand before the number, so a line holding the number alone gives
    // none.
    if (words.size() < 2 || !fits_shape(words.back(), "9999-9999-9999-9999")) return std::nullopt;
    return std::string(words.back());
}

const CardListingForm kForm{
    .previous_balance = {"LAST MONTH'S BALANCE", "LAST MONTH\u2019S BALANCE"},
    .new_transactions = {},
    .totals = {{"TOTAL AMOUNT DUE", true}, {"SUBTOTAL", false, true}, {"TOTAL", true}},
    .slash_dates = true,
    .balance_per_card = false,
    .previous_balance_starts_balance = true,
    .card_number_in = card_number_in,
};

}  // namespace

Recognition recognise_ocbc_card_statement(const std::vector<std::string>& first_page_lines) {
    const auto lines = words_of_lines(first_page_lines);
    const bool card = holds_card_line(kForm, first_page_lines, lines);
    if (!card) return {false, "no line ending in a card number such as \"5488-2926-6730-9473\""};
    // Both spellings are tried, with the straight and with the curly apostrophe, and the label
    // must open its line.
    for (const std::string_view label : kForm.previous_balance)
        if (any_line_holds(lines, label, true)) return {true, "a card number line and \"LAST MONTH'S BALANCE\""};
    if (any_line_holds(lines, "TOTAL AMOUNT DUE", true)) return {true, "a card number line and \"TOTAL AMOUNT DUE\""};
    return {false, "no \"LAST MONTH'S BALANCE\" or \"TOTAL AMOUNT DUE\""};
}

std::unique_ptr<PdfStatementLines> read_ocbc_card_statement(std::string_view file_path, RowSink& sink,
                                                            StatementFacts* facts) {
    return std::make_unique<CardListing>(kForm, file_path, sink, facts);
}

}  // namespace quillmere
