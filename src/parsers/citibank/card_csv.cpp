#include "parsers/citibank/card_csv.h"

#include <algorithm>

#include "core/text.h"
#include "parsers/hsbc/account_csv.h"

namespace quillmere {
namespace {

constexpr std::size_t kCardColumn = 4;

// The digits of a card number written as text: "'5425987654321098".
std::string_view apostrophe_number(std::string_view cell) {
    const std::string_view text = trim(cell);
    if (!text.starts_with('\'')) return {};
    const std::string_view digits = text.substr(1);
    if (digits.size() < 12 || digits.size() > 19 || !std::all_of(digits.begin(), digits.end(), is_ascii_digit))
        return {};
    return digits;
}

std::optional<std::string> card_of(const std::vector<std::string_view>& cells) {
    if (cells.size() <= kCardColumn) return std::nullopt;
    const std::string_view digits = apostrophe_number(cells[kCardColumn]);
    if (digits.empty()) return std::nullopt;
    return "XXXX-XXXX-XXXX-" + std::string(digits.substr(digits.size() - 4));
}

const HeaderlessLayout& layout() {
    static const HeaderlessLayout kLayout{
        .title = CitibankCardExportParser::kTitle,
        .date_column = 0,
        .description_column = 1,
        .amount_column = 2,
        .balance_column = HeaderlessLayout::kNone,
        .account = card_of,
        .description_noise = nullptr,
    };
    return kLayout;
}

}  // namespace

Recognition recognise_citibank_card_export(const CsvHead& head) {
    const auto records = dated_records(head, 2);
    if (!records) return {false, "its first records are not all a date, a description and an amount"};
    for (const auto* record : *records)
        if (record->size() <= kCardColumn || apostrophe_number((*record)[kCardColumn]).empty())
            return {false, "not every one of its first records has a card number after an apostrophe in its fifth cell"};
    return {true, "no header; its records are a date, a description, an amount and, in the fifth cell, a card "
                  "number after an apostrophe"};
}

void CitibankCardExportParser::parse(const std::string& file_path, RowSink& sink, StatementFacts* facts) {
    parse_headerless_export(file_path, layout(), recognise_citibank_card_export, summarise_card_export_without_balance, sink, facts);
}

}  // namespace quillmere
