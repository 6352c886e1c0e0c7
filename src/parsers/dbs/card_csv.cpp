/*
 * Reads the CSV export of a credit card by describing it to the shared parse_export: a layout for
 * the table and a function that summarises the records above it. The recogniser looks at the head
 * of the file, and is itself part of the layout. The summary gives the masked card number and the
 * balance, which is worked out from two preamble records because the card's debt is taken as
 * credit left less credit limit.
 */
#include "parsers/dbs/card_csv.h"

#include "core/text.h"

namespace quillmere {
namespace {

constexpr std::string_view kCardLabel = "Card Transaction Details For:";


// The "Available Credit Limit:" record, under whichever name the bank gives it.
std::optional<std::string_view> available_limit(const ExportListing& listing) {
    // The first record whose label holds both words wins, whatever their case. Records with fewer
    // than two fields are passed over because the value is read from the second.
    for (const auto& record : listing.preamble) {
        if (record.size() < 2) continue;
        const std::string label = ascii_lower(trim(record[0]));
        if (contains(label, "available") && contains(label, "limit")) return trim(record[1]);
    }
    return std::nullopt;
}

}  // namespace

// A limit of 500000 cents with 380000 left gives 380000 - 500000 = -120000, a debt of 1,200.00.
// More left than the limit gives a positive balance.
NewestBalance card_balance(std::optional<std::string_view> limit, std::optional<std::string_view> left) {
    NewestBalance balance;
    const auto limit_cents = limit ? read_balance_value(*limit) : std::nullopt;
    const auto left_cents = left ? read_balance_value(*left) : std::nullopt;
    if (limit_cents && left_cents) {
        balance.cents = *left_cents - *limit_cents;
        balance.name = "amount owed (credit left less the credit limit)";
        return balance;
    }
    // A record that is there but does not read still counts as present. The reason names the first
    // problem in this order, so with both records absent it speaks of the limit.
    balance.record_present = limit || left;
    balance.missing = !limit   ? "no credit limit above the table"
                      : !left  ? "no credit left above the table"
                      : !limit_cents ? "the credit limit above the table does not read"
                                     : "the credit left above the table does not read";
    return balance;
}

Recognition recognise_dbs_card_export(const CsvHead& head) {
    if (head.labelled(kCardLabel) != nullptr)
        return {true, "a record \"Card Transaction Details For:\" above the table"};
    if (head.with_titles({"Transaction Date", "Transaction Posting Date"}) != nullptr)
        return {true, "a header with \"Transaction Date\" and \"Transaction Posting Date\""};
    return {false,
            "no record \"Card Transaction Details For:\" and no header with \"Transaction Posting Date\""};
}

ExportSummary summarise_dbs_card_export(const ExportListing& listing) {
    ExportSummary summary;
    const auto card = preamble_value(listing, kCardLabel);
    // With no card record, or no number in it, the account becomes "Unknown" rather than failing
    // the file.
    const auto number = card ? account_number_in(*card) : std::nullopt;
    summary.account = number ? masked_card_number(*number) : "Unknown";
    summary.balance = card_balance(preamble_value(listing, "Credit Limit:"), available_limit(listing));
    return summary;
}

const ExportTableLayout& dbs_card_export_layout() {
    // Built on the first call and kept, so the returned reference stays valid. Card rows have no
    // code columns, hence the empty code_titles and the null spell_code.
    static const ExportTableLayout kLayout{
        .title = DBSCardExportParser::kTitle,
        .date_title = "Transaction Date",
        .description_titles = {{"Transaction Description"}},
        .withdrawal_title = "Debit Amount",
        .deposit_title = "Credit Amount",
        .status_title = "Transaction Status",
        .code_titles = {},
        .spell_code = nullptr,
        .read_date = read_day_first_date,
        .section_account = {},
        .recognise = recognise_dbs_card_export,
        .summary_from_preamble = true,
    };
    return kLayout;
}

void DBSCardExportParser::parse(StatementSource& source, RowSink& sink, StatementFacts* facts) {
    parse_export(source, dbs_card_export_layout(), summarise_dbs_card_export, sink, facts);
}

}  // namespace quillmere
