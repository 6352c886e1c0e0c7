#include "parsers/trust/card_pdf.h"

#include "core/text.h"
#include "parsers/card_listing.h"

namespace quillmere {
namespace {

// The card's line: "Card ending 1234".
std::optional<std::string> card_number_in(std::string_view, const std::vector<std::string_view>& words) {
    if (words.size() != 3 || !holds_phrase(words, "Card ending", true) || !fits_shape(words[2], "9999"))
        return std::nullopt;
    return "XXXX-XXXX-XXXX-" + std::string(words[2]);
}

const CardListingForm kForm{
    .previous_balance = {"Previous Balance"},
    .new_transactions = {},
    .totals = {{"Outstanding Balance", true}},
    .slash_dates = false,
    .balance_per_card = true,
    .previous_balance_starts_balance = true,
    .card_number_in = card_number_in,
    .two_dates = false,
    .card_line_repeats = true,
    .period_printed = false,
    .descriptions_start_above = true,
};

}  // namespace

Recognition recognise_trust_card_statement(const std::vector<std::string>& first_page_lines) {
    const auto lines = words_of_lines(first_page_lines);
    bool header = false;
    for (const auto& words : lines)
        header = header || (holds_phrase(words, "Posting date Description", true) && holds_phrase(words, "Amount in SGD"));
    if (!header) return {false, "no column header \"Posting date Description Amount in SGD\""};
    if (!any_line_holds(lines, "Previous Balance", true) && !any_line_holds(lines, "Outstanding Balance", true))
        return {false, "no \"Previous Balance\" or \"Outstanding Balance\" line"};
    return {true, "the column header \"Posting date Description Amount in SGD\" and a \"Previous Balance\" line"};
}

std::unique_ptr<PdfStatementLines> read_trust_card_statement(std::string_view file_path, RowSink& sink,
                                                             StatementFacts* facts) {
    return std::make_unique<CardListing>(kForm, file_path, sink, facts);
}

}  // namespace quillmere
