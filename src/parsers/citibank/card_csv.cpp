#include "parsers/citibank/card_csv.h"

#include <algorithm>

#include "core/text.h"
#include "parsers/hsbc/account_csv.h"

namespace quillmere {
namespace {

constexpr std::size_t kCardColumn = 4;

// The digits of a card number written as text, as Citibank writes it
// ("'5425987654321098'") and as a spreadsheet saves it again, the closing
// apostrophe gone ("'5425987654321098").
std::string_view apostrophe_number(std::string_view cell) {
    std::string_view text = trim(cell);
    if (!text.starts_with('\'')) return {};
    text.remove_prefix(1);
    if (text.ends_with('\'')) text.remove_suffix(1);
    const std::string_view digits = text;
    if (digits.size() < 12 || digits.size() > 19 || !std::all_of(digits.begin(), digits.end(), is_ascii_digit))
        return {};
    return digits;
}

std::optional<std::string> card_of(const std::vector<std::string_view>& cells) {
    if (cells.size() <= kCardColumn) return std::nullopt;
    const std::string_view digits = apostrophe_number(cells[kCardColumn]);
    if (digits.empty()) return std::nullopt;
    return masked_card_number(digits);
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
    const std::string_view first = trim((*records->front())[kCardColumn]);
    const std::size_t digits = apostrophe_number(first).size();
    return {true, "no header; its records are a date, a description, an amount and, in the fifth cell, a card "
                  "number of " + std::to_string(digits) + " digits " +
                  (first.ends_with('\'') ? "between two apostrophes" : "after an apostrophe")};
}

void CitibankCardExportParser::parse(StatementSource& source, RowSink& sink, StatementFacts* facts) {
    parse_headerless_export(source, layout(), recognise_citibank_card_export, summarise_card_export_without_balance, sink, facts);
}

}  // namespace quillmere
