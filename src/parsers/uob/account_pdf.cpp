#include "parsers/uob/account_pdf.h"

#include <algorithm>

#include "core/text.h"
#include "parsers/account_listing.h"

namespace quillmere {
namespace {

// "000-000-000-0": UOB's account numbers, three groups of three digits and one.
bool is_uob_account_number(std::string_view word) {
    if (word.size() != 13) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const bool hyphen = i == 3 || i == 7 || i == 11;
        if (hyphen ? word[i] != '-' : !is_ascii_digit(word[i])) return false;
    }
    return true;
}

// An account's line: its product's name in words without digits, then its
// number, and nothing else ("One Account 000-000-000-0").
std::optional<std::string> uob_account_line(const std::vector<std::string_view>& words) {
    if (words.size() < 2 || !is_uob_account_number(words.back())) return std::nullopt;
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
        if (std::any_of(words[i].begin(), words[i].end(), is_ascii_digit)) return std::nullopt;
    return std::string(words.back());
}

const AccountListingForm kForm{
    .header_start = "Date Description",
    .column_titles = {"Withdrawals", "Deposits", "Balance"},
    .brought_forward = "BALANCE B/F",
    .carried_forward = {},
    .account_marker = {},
    .total_label = "Total",
    .total_with_balance = true,
    .value_dates = false,
    .account_line = uob_account_line,
    .currency_under_titles = true,
    .end_marker = "End of Transaction Details",
    // A row's detail: the payee or biller, and a reference, short lines that
    // go on over a page break; the terms at a page's end are sentences.
    .detail_lines = 2,
    .detail_words = 8,
    .details_over_page_break = true,
};

}  // namespace

Recognition recognise_uob_account_statement(const std::vector<std::string>& first_page_lines) {
    const auto lines = words_of_lines(first_page_lines);
    bool header = false;
    for (const auto& words : lines)
        header = header || (holds_phrase(words, kForm.header_start, true) && holds_phrase(words, "Withdrawals") &&
                            holds_phrase(words, "Deposits") && holds_phrase(words, "Balance"));
    if (!header) return {false, "no column header \"Date Description Withdrawals Deposits Balance\""};
    if (!any_line_holds(lines, "Account Transaction Details"))
        return {false, "no \"Account Transaction Details\" above the rows"};
    const std::string period = printed_period_text(lines);
    if (period.empty()) return {false, "no statement period such as \"Period: 01 Apr 2026 to 30 Apr 2026\""};
    return {true, "\"Account Transaction Details\", the column header \"Date Description Withdrawals Deposits "
                  "Balance\" and " + period};
}

std::unique_ptr<PdfStatementLines> read_uob_account_statement(std::string_view file_path, RowSink& sink,
                                                              StatementFacts* facts) {
    return std::make_unique<AccountListing>(kForm, file_path, sink, facts);
}

}  // namespace quillmere
