/*
 * Describes the card export to the shared parse_export(): which column titles to look for, how a
 * line above a table names its card, and how the preamble gives the account and balance.
 * Recognition and the reading of sections use the same two lower-case prefixes. Numbers read here
 * go through masked_card_number() before they leave.
 */
#include "parsers/ocbc/card_csv.h"

#include "core/text.h"
#include "parsers/dbs/card_csv.h"
#include "parsers/ocbc/account_csv.h"

namespace quillmere {
namespace {

// Older exports run "Main Credit Card" into the card's name without a space.
constexpr std::string_view kMainCard = "main credit card";
constexpr std::string_view kSupplementaryCard = "supplementary card";

// Lowers only `text`, so the prefix must be given in lower case.
bool starts_with_lower(std::string_view text, std::string_view lower_prefix) {
    return text.size() >= lower_prefix.size() && ascii_lower(text.substr(0, lower_prefix.size())) == lower_prefix;
}


// The preamble's value for a label, ignoring case and a colon after it.
std::optional<std::string_view> value_labelled(const ExportListing& listing, std::string_view lower_label) {
    // The first record with the label wins, and records of fewer than two cells are passed over.
    // `lower_label` comes in lower case without the colon: "Account details for:" is lowered,
    // loses its colon and then equals "account details for".
    for (const auto& record : listing.preamble) {
        if (record.size() < 2) continue;
        std::string label = ascii_lower(trim(record[0]));
        if (!label.empty() && label.back() == ':') label.pop_back();
        if (label == lower_label) return trim(record[1]);
    }
    return std::nullopt;
}

}  // namespace

// None and "Unknown" differ: none says that the record starts no card's table, "Unknown" that it
// does but shows no number that account_number_in() could read.
std::optional<std::string> ocbc_card_section(const std::vector<std::string_view>& cells) {
    if (cells.empty()) return std::nullopt;
    const std::string_view first = trim(cells.front());
    if (!starts_with_lower(first, kMainCard) && !starts_with_lower(first, kSupplementaryCard)) return std::nullopt;
    std::string line;
    // The cells are joined so that the number is found whether it shares the label's cell or
    // stands in a later one.
    for (const std::string_view cell : cells) line.append(cell).append(" ");
    const auto number = account_number_in(line);
    return number ? masked_card_number(*number) : std::string("Unknown");
}

Recognition recognise_ocbc_card_export(const CsvHead& head) {
    if (head.starting_with(kMainCard) != nullptr || head.starting_with(kSupplementaryCard) != nullptr)
        return {true, "a line \"Main credit card\" or \"Supplementary Cards\" above a table"};
    if (head.starting_with("Credit limit") != nullptr && head.starting_with("Credit left") != nullptr)
        return {true, "records \"Credit limit\" and \"Credit left\" above the table"};
    return {false, "no line \"Main credit card\" or \"Supplementary Cards\" and no records \"Credit limit\" "
                   "and \"Credit left\""};
}

ExportSummary summarise_ocbc_card_export(const ExportListing& listing) {
    ExportSummary summary;
    const auto card = value_labelled(listing, "account details for");
    const auto number = card ? account_number_in(*card) : std::nullopt;
    // The number labelled in the preamble comes first, then the listing's first account unless it
    // is empty, then "Unknown".
    summary.account = number ? masked_card_number(*number)
                      : !listing.accounts.empty() && !listing.accounts.front().empty() ? listing.accounts.front()
                                                                                        : "Unknown";
    summary.balance = card_balance(value_labelled(listing, "credit limit"), value_labelled(listing, "credit left"));
    return summary;
}

// Built on the first call and kept until the program ends, so callers may hold the reference.
const ExportTableLayout& ocbc_card_export_layout() {
    static const ExportTableLayout kLayout{
        .title = OCBCCardExportParser::kTitle,
        .date_title = "Transaction date",
        .description_titles = {{"Description"}},
        .withdrawal_title = "Withdrawals (SGD)",
        .deposit_title = "Deposits (SGD)",
        .status_title = {},
        .code_titles = {},
        .spell_code = nullptr,
        .read_date = read_day_first_date,
        .section_account = ocbc_card_section,
        .recognise = recognise_ocbc_card_export,
    };
    return kLayout;
}

void OCBCCardExportParser::parse(StatementSource& source, RowSink& sink, StatementFacts* facts) {
    parse_export(source, ocbc_card_export_layout(), summarise_ocbc_card_export, sink, facts);
}

}  // namespace quillmere
