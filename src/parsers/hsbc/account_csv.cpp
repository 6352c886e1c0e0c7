#include "parsers/hsbc/account_csv.h"

#include <algorithm>

#include "core/text.h"

namespace quillmere {
namespace {

// Enough records to see a pattern, few enough to be in any file's head.
constexpr std::size_t kRecordsLooked = 20;

bool is_money(std::string_view cell) {
    const std::string_view text = trim(cell);
    const AmountCell amount = read_amount_cell(text);
    return !text.empty() && amount.readable && amount.exact;
}

bool holds_card_mark(const std::vector<std::string>& record) {
    return std::any_of(record.begin(), record.end(), [](const std::string& cell) {
        return cell.find("\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2") != std::string::npos ||
               trim(cell).starts_with('\'');
    });
}

ExportSummary summarise(const ExportListing&) {
    ExportSummary summary;
    summary.account = "Unknown";
    summary.printed_balances = PrintedBalances::checked;
    return summary;
}

const HeaderlessLayout& layout() {
    static const HeaderlessLayout kLayout{
        .title = HSBCAccountExportParser::kTitle,
        .date_column = 0,
        .description_column = 1,
        .amount_column = 2,
        .balance_column = 3,
        .account = nullptr,
        .description_noise = nullptr,
    };
    return kLayout;
}

}  // namespace

std::optional<std::vector<const std::vector<std::string>*>> dated_records(const CsvHead& head,
                                                                         std::size_t amount_column) {
    std::vector<const std::vector<std::string>*> records;
    for (const auto& record : head.records()) {
        if (std::all_of(record.begin(), record.end(), [](const std::string& cell) { return trim(cell).empty(); }))
            continue;
        if (record.size() <= amount_column || !read_day_first_date(record[0]) || !is_money(record[amount_column]))
            return std::nullopt;
        records.push_back(&record);
        if (records.size() == kRecordsLooked) break;
    }
    if (records.empty()) return std::nullopt;
    return records;
}

Recognition recognise_hsbc_account_export(const CsvHead& head) {
    const auto records = dated_records(head, 2);
    if (!records) return {false, "its first records are not all a date, a description and an amount"};
    for (const auto* record : *records) {
        std::size_t cells = record->size();
        while (cells > 0 && trim((*record)[cells - 1]).empty()) --cells;
        if (cells != 4 || !is_money((*record)[3]))
            return {false, "its first records do not all have four cells with money in the last two"};
        if (holds_card_mark(*record)) return {false, "a record holds a card's number, which an account export never does"};
    }
    return {true, "no header; every one of its first records has four cells: a date, a description, an amount and "
                  "a balance"};
}

void HSBCAccountExportParser::parse(StatementSource& source, RowSink& sink, StatementFacts* facts) {
    parse_headerless_export(source, layout(), recognise_hsbc_account_export, summarise, sink, facts);
}

}  // namespace quillmere
