/*
 * Recognises the first page of a single-account statement and makes the reader for its lines. The
 * recogniser first turns away the consolidated statement, which shares the column header, then
 * asks for that header and a printed period. Reading itself is left to AccountListing, which is
 * set up by the same kForm whose header text the recogniser looks for.
 */
#include "parsers/dbs/account_pdf.h"

#include "core/text.h"
#include "parsers/account_listing.h"

namespace quillmere {
namespace {

// Shared by the recogniser and the reader. It lives as long as the program, so a reader may
// outlast the call that made it.
const AccountListingForm kForm{
    .header_start = "Date Description",
    .column_titles = {"Withdrawal", "Deposit", "Balance"},
    .brought_forward = "Balance Brought Forward",
    .carried_forward = "Balance Carried Forward",
    .account_marker = "Account No",
    .total_label = "Total",
    .value_dates = false,
};

}  // namespace

Recognition recognise_dbs_account_statement(const std::vector<std::string>& first_page_lines) {
    const auto lines = words_of_lines(first_page_lines);
    // The consolidated statement prints the same column header under
    // "Transaction Details", with dates in full.
    if (any_line_holds(lines, "Transaction Details")) return {false, "it has a \"Transaction Details\" listing"};
    // Just the first word counts, so a full date further along a line does not turn the file away.
    for (const auto& words : lines)
        // "01/03/2024", as the consolidated statement dates its rows
        if (!words.empty() && fits_shape(words.front(), "99/99/9999"))
            return {false, "its rows are dated in full (\"" + std::string(words.front()) + "\")"};
    bool header = false;
    // One line must hold all the titles. A "Value Date" on that line disqualifies it, in keeping
    // with value_dates being false above.
    for (const auto& words : lines)
        header = header || (holds_phrase(words, kForm.header_start, true) && holds_phrase(words, "Withdrawal") &&
                            holds_phrase(words, "Deposit") && holds_phrase(words, "Balance") &&
                            !holds_phrase(words, "Value Date"));
    if (!header) return {false, "no column header \"Date Description Withdrawal Deposit Balance\""};
    const std::string period = printed_period_text(lines);
    if (period.empty()) return {false, "no statement period or statement date such as \"01 Oct 2024\""};
    return {true, "the column header \"Date Description Withdrawal Deposit Balance\" and " + period};
}

std::unique_ptr<PdfStatementLines> read_dbs_account_statement(std::string_view file_path, RowSink& sink,
                                                              StatementFacts* facts) {
    return std::make_unique<AccountListing>(kForm, file_path, sink, facts);
}

}  // namespace quillmere
