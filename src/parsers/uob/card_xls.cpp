#include "parsers/uob/card_xls.h"

#include "core/text.h"
#include "parsers/uob/account_xls.h"

namespace quillmere {

Recognition recognise_uob_card_export(const CsvHead& head) {
    if (head.with_titles({"Transaction Date", "Posting Date", "Description", "Transaction Amount(Local)"}))
        return {true, "a header \"Transaction Date\", \"Posting Date\", \"Description\", \"Transaction "
                      "Amount(Local)\""};
    return {false, "no header with \"Posting Date\" and \"Transaction Amount(Local)\""};
}

const ExportTableLayout& uob_card_export_layout() {
    static const ExportTableLayout kLayout{
        .title = UOBCardExportParser::kTitle,
        .date_title = "Transaction Date",
        .description_titles = {{"Description"}},
        .withdrawal_title = "Transaction Amount(Local)",
        .deposit_title = {},
        .balance_title = {},
        .foreign_currency_title = "Foreign Currency Type",
        .foreign_amount_title = "Transaction Amount(Foreign)",
        .opening_balance_label = "Previous Balance",
        .status_title = "Posting Date",
        .code_titles = {},
        .spell_code = nullptr,
        .read_date = read_day_first_date,
        .section_account = {},
        .recognise = recognise_uob_card_export,
    };
    return kLayout;
}

ExportSummary summarise_uob_card_export(const ExportListing& listing) {
    ExportSummary summary;
    const auto number = uob_preamble_values(listing, "Account Number");
    summary.account = !number.empty() ? masked_card_number(number[0]) : "Unknown";
    summary.balance.name = "statement balance";
    if (listing.opening_balance_cents) {
        // What was owed before the rows, with every row after it.
        long long owed = *listing.opening_balance_cents;
        for (const ExportRow& row : listing.rows) owed += row.withdrawal_cents - row.deposit_cents;
        summary.balance.cents = -owed;
        summary.balance.name = "previous balance with the rows";
        return summary;
    }
    const auto statement_balance = uob_preamble_values(listing, "Statement Balance");
    if (!statement_balance.empty()) {
        summary.balance.record_present = true;
        if (const auto owed = read_balance_value(statement_balance[0])) summary.balance.cents = -*owed;
    }
    if (!summary.balance.cents)
        summary.balance.missing = summary.balance.record_present
                                      ? "the statement balance above the table does not read"
                                      : "no previous or statement balance (an export of the current transactions)";
    return summary;
}

void UOBCardExportParser::parse(StatementSource& source, RowSink& sink, StatementFacts* facts) {
    parse_export(source, uob_card_export_layout(), summarise_uob_card_export, sink, facts);
}

}  // namespace quillmere
