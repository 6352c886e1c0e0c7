#include "parsers/scb/account_pdf.h"

#include <algorithm>

#include "core/text.h"
#include "parsers/account_listing.h"
#include "parsers/csv_export.h"

namespace quillmere {
namespace {

// An account's line: its product's name (with "Account") and its number of
// digits and hyphens, nothing else ("e$aver Savings Account 01-2-345678-9").
std::optional<std::string> scb_account_line(const std::vector<std::string_view>& words) {
    if (words.size() < 2) return std::nullopt;
    const std::string_view number = words.back();
    const auto digits = std::count_if(number.begin(), number.end(), is_ascii_digit);
    const bool digits_and_hyphens =
        std::all_of(number.begin(), number.end(), [](char c) { return is_ascii_digit(c) || c == '-'; });
    if (!digits_and_hyphens || digits < 8) return std::nullopt;
    bool named_account = false;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        if (std::any_of(words[i].begin(), words[i].end(), is_ascii_digit)) return std::nullopt;
        named_account = named_account || same_ignoring_case(words[i], "Account");
    }
    if (!named_account) return std::nullopt;
    return std::string(number);
}

const AccountListingForm kForm{
    .header_start = "Bill Txn Description",
    .column_titles = {"Deposit", "Withdrawal", "Balance"},
    .brought_forward = "BALANCE FROM PREVIOUS STATEMENT",
    .carried_forward = "CLOSING BALANCE",
    .account_marker = {},
    .total_label = {},
    .total_with_balance = false,
    .value_dates = false,
    .account_line = scb_account_line,
    .currency_under_titles = false,
    .end_marker = {},
    // The currency, the amount again, a card or a reference.
    .detail_lines = 3,
    .detail_words = 8,
    .details_over_page_break = false,
    .second_date_is_transaction = true,
    .undated_rows = true,
    .page_end_marker = "To be continued",
};

}  // namespace

Recognition recognise_scb_account_statement(const std::vector<std::string>& first_page_lines) {
    const auto lines = words_of_lines(first_page_lines);
    bool header = false;
    for (const auto& words : lines)
        header = header || (holds_phrase(words, kForm.header_start, true) && holds_phrase(words, "Deposit") &&
                            holds_phrase(words, "Withdrawal"));
    if (!header) return {false, "no column header \"Bill Txn Description Deposit Withdrawal SGD Balance\""};
    if (!statement_date_in(lines)) return {false, "no \"Statement Date:\" such as \"27 Apr 2018\""};
    return {true, "the column header \"Bill Txn Description Deposit Withdrawal\" and a statement date"};
}

std::unique_ptr<PdfStatementLines> read_scb_account_statement(std::string_view file_path, RowSink& sink,
                                                              StatementFacts* facts) {
    return std::make_unique<AccountListing>(kForm, file_path, sink, facts);
}

}  // namespace quillmere
