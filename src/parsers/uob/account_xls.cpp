#include "parsers/uob/account_xls.h"

#include "core/text.h"

namespace quillmere {

std::vector<std::string_view> uob_preamble_values(const ExportListing& listing, std::string_view label) {
    std::vector<std::string_view> values;
    for (const auto& record : listing.preamble) {
        if (record.empty()) continue;
        std::string_view first = trim(record[0]);
        if (first.ends_with(':')) first.remove_suffix(1);
        if (!same_ignoring_case(trim(first), label)) continue;
        for (std::size_t i = 1; i < record.size(); ++i)
            if (!trim(record[i]).empty()) values.push_back(trim(record[i]));
        break;
    }
    return values;
}

Recognition recognise_uob_account_export(const CsvHead& head) {
    if (head.with_titles({"Transaction Date", "Transaction Description", "Withdrawal", "Deposit", "Available Balance"}))
        return {true, "a header \"Transaction Date\", \"Transaction Description\", \"Withdrawal\", \"Deposit\", "
                      "\"Available Balance\""};
    return {false, "no header with \"Transaction Description\" and \"Available Balance\""};
}

const ExportTableLayout& uob_account_export_layout() {
    static const ExportTableLayout kLayout{
        .title = UOBAccountExportParser::kTitle,
        .date_title = "Transaction Date",
        .description_titles = {{"Transaction Description"}},
        .withdrawal_title = "Withdrawal",
        .deposit_title = "Deposit",
        .balance_title = "Available Balance",
        .status_title = {},
        .code_titles = {},
        .spell_code = nullptr,
        .read_date = read_day_first_date,
        .section_account = {},
        .recognise = recognise_uob_account_export,
    };
    return kLayout;
}

ExportSummary summarise_uob_account_export(const ExportListing& listing) {
    ExportSummary summary;
    const auto number = uob_preamble_values(listing, "Account Number");
    summary.account = !number.empty() ? std::string(number[0]) : "Unknown";
    if (number.size() > 1 && number[1].size() == 3) summary.currency = ascii_upper(number[1]);
    summary.balance.name = "available balance";
    summary.printed_balances = PrintedBalances::where_chained;
    return summary;
}

void UOBAccountExportParser::parse(StatementSource& source, RowSink& sink, StatementFacts* facts) {
    parse_export(source, uob_account_export_layout(), summarise_uob_account_export, sink, facts);
}

}  // namespace quillmere
