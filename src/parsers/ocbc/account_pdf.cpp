/*
 * Recognises an account's monthly statement from its first page and has AccountListing read the
 * lines. The header start in kForm serves both recognition and reading, so changing it changes
 * which files are taken as well as how they are read.
 */
#include "parsers/ocbc/account_pdf.h"

#include "parsers/account_listing.h"

namespace quillmere {
namespace {

const AccountListingForm kForm{
    .header_start = "Transaction Date Value Date",
    .column_titles = {"Description", "Withdrawal", "Deposit", "Balance"},
    .brought_forward = "BALANCE B/F",
    .carried_forward = "BALANCE C/F",
    .account_marker = "Account No",
    .total_label = {},
    .value_dates = true,
};

}  // namespace

Recognition recognise_ocbc_account_statement(const std::vector<std::string>& first_page_lines) {
    const auto lines = words_of_lines(first_page_lines);
    if (!any_header_starts(lines, kForm.header_start))
        return {false, "no column header \"Transaction Date Value Date Description ...\""};
    // The header alone does not settle it: a page with neither a period nor a statement date is
    // turned down.
    const std::string period = printed_period_text(lines);
    if (period.empty()) return {false, "no statement period such as \"1 JUL 2024 TO 31 JUL 2024\""};
    return {true, "the column header \"Transaction Date Value Date\" and " + period};
}

std::unique_ptr<PdfStatementLines> read_ocbc_account_statement(std::string_view file_path, RowSink& sink,
                                                               StatementFacts* facts) {
    return std::make_unique<AccountListing>(kForm, file_path, sink, facts);
}

}  // namespace quillmere
