/*
 * Tells a DBS account export by its first records and describes its table to the shared export
 * reader, which does the reading. Parsing hands that reader two things: a fixed layout naming the
 * columns, and a function that draws account, currency and closing balance from the records above
 * the table. The recogniser and the code speller travel inside the layout as function pointers,
 * and recogniser and summary look for the same account label.
 */
#include "parsers/dbs/account_csv.h"

#include <algorithm>
#include <utility>

#include "core/text.h"

namespace quillmere {
namespace {

constexpr std::string_view kAccountLabel = "Account Details For:";


// "SGD - Singapore Dollar" names SGD.
std::string currency_of(std::string_view value) {
    // An empty value is harmless here: substr(0, 3) of an empty view is empty and fails the length
    // test, so the result is SGD. So does "Singapore Dollar", whose "Sin" is not all capitals.
    const std::string_view code = trim(value).substr(0, 3);
    const bool is_code = code.size() == 3 &&
                         std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    return is_code ? std::string(code) : std::string("SGD");
}

}  // namespace

std::string_view spelled_dbs_code(std::string_view code) {
    // The codes DBS/POSB print in a statement's and an export's code
    // column, as DBS's own "transaction codes" help page and its statements'
    // reverse explain them.
    static constexpr std::pair<std::string_view, std::string_view> kCodes[] = {
        {"ADV", "Advice"},
        {"ATM", "ATM withdrawal"},
        {"AWL", "ATM withdrawal"},
        {"BILL", "Bill payment"},
        {"CHQ", "Cheque"},
        {"DEP", "Cash deposit"},
        {"IBG", "Interbank GIRO"},
        {"ICT", "Incoming funds transfer"},
        {"INT", "Interest"},
        {"ITR", "Funds transfer"},
        {"MST", "Debit card transaction"},
        {"POS", "Point-of-sale"},
        {"SAL", "Salary"},
        {"UMC", "Debit card transaction"},
    };
    // The match is exact, case included: "INT" gives "Interest", "int" gives an empty view. The
    // views returned point at literals, so they stay valid after the call.
    for (const auto& [known, spelled] : kCodes)
        if (known == code) return spelled;
    return {};
}

Recognition recognise_dbs_account_export(const CsvHead& head) {
    if (head.labelled(kAccountLabel) != nullptr)
        return {true, "a record \"Account Details For:\" above the table"};
    // A "Transaction Posting Date" cell in the head rules out this second test only; a file with
    // the account label has already been accepted.
    if (head.with_titles({"Transaction Date", "Debit Amount", "Credit Amount"}) != nullptr &&
        head.with_titles({"Transaction Posting Date"}) == nullptr)
        return {true, "a header with \"Transaction Date\", \"Debit Amount\" and \"Credit Amount\""};
    return {false,
            "no record \"Account Details For:\" and no header with \"Transaction Date\", \"Debit Amount\" "
            "and \"Credit Amount\""};
}

// Must read nothing but the preamble, because the layout sets summary_from_preamble and rows may
// be handed on as they are read.
ExportSummary summarise_dbs_account_export(const ExportListing& listing) {
    ExportSummary summary;
    const auto account = preamble_value(listing, kAccountLabel);
    summary.account = account ? account_number_in(*account).value_or("Unknown") : "Unknown";
    if (const auto currency = preamble_value(listing, "Currency:")) summary.currency = currency_of(*currency);
    const auto ledger = preamble_value(listing, "Ledger Balance:");
    const auto available = preamble_value(listing, "Available Balance:");
    NewestBalance& balance = summary.balance;
    // Tests whether an amount was read, not its size, so a ledger balance of 0.00 still wins. A
    // ledger record that does not read falls through to the available balance.
    if (const auto cents = ledger ? read_balance_value(*ledger) : std::nullopt) {
        balance.cents = cents;
        balance.name = "ledger balance";
    } else if (const auto available_cents = available ? read_balance_value(*available) : std::nullopt) {
        balance.cents = available_cents;
        balance.name = "available balance";
    } else {
        balance.record_present = ledger || available;
        balance.missing = balance.record_present ? "the ledger and available balance above the table do not read"
                                                 : "no ledger or available balance above the table";
    }
    return summary;
}

const ExportTableLayout& dbs_account_export_layout() {
    // Built once, on the first call, and shared by later ones. The order of the description groups
    // matters: a header with both "Description" and "Transaction Ref1" uses "Description" alone.
    static const ExportTableLayout kLayout{
        .title = DBSAccountExportParser::kTitle,
        .date_title = "Transaction Date",
        // The latest generation's "Description" joins the three references
        // that the earlier ones print apart.
        .description_titles = {{"Description"},
                               {"Transaction Ref1", "Transaction Ref2", "Transaction Ref3"},
                               {"Client Reference", "Additional Reference", "Misc Reference"}},
        .withdrawal_title = "Debit Amount",
        .deposit_title = "Credit Amount",
        .status_title = "Status",
        .code_titles = {"Transaction Code", "Statement Code", "Reference"},
        .spell_code = spelled_dbs_code,
        .read_date = read_day_first_date,
        .section_account = {},
        .recognise = recognise_dbs_account_export,
        .summary_from_preamble = true,
    };
    return kLayout;
}

void DBSAccountExportParser::parse(StatementSource& source, RowSink& sink, StatementFacts* facts) {
    parse_export(source, dbs_account_export_layout(), summarise_dbs_account_export, sink, facts);
}

}  // namespace quillmere
