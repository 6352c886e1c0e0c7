#include "parsers/hsbc/card_csv.h"

#include <algorithm>

#include "core/text.h"
#include "parsers/hsbc/account_csv.h"

namespace quillmere {
namespace {

constexpr std::string_view kDots = "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2";  // ••••

std::optional<std::string> card_of(const std::vector<std::string_view>& cells) {
    if (cells.size() < 2) return std::nullopt;
    const std::string_view mask = hsbc_card_mask(cells[1]);
    if (mask.empty()) return std::nullopt;
    return masked_card_number(mask);
}

const HeaderlessLayout& layout() {
    static const HeaderlessLayout kLayout{
        .title = HSBCCardExportParser::kTitle,
        .date_column = 0,
        .description_column = 1,
        .amount_column = 2,
        .balance_column = HeaderlessLayout::kNone,
        .account = card_of,
        .description_noise = hsbc_card_mask,
    };
    return kLayout;
}

}  // namespace

std::string_view hsbc_card_mask(std::string_view description) {
    std::size_t at = description.find(kDots);
    if (at == std::string_view::npos) return {};
    std::size_t end = at;
    // Groups of dots with spaces between, then the last four digits.
    while (description.substr(end).starts_with(kDots)) {
        end += kDots.size();
        while (end < description.size() && description[end] == ' ') ++end;
    }
    if (end + 4 > description.size() ||
        !std::all_of(description.begin() + static_cast<std::ptrdiff_t>(end),
                     description.begin() + static_cast<std::ptrdiff_t>(end + 4), is_ascii_digit))
        return {};
    return description.substr(at, end + 4 - at);
}

Recognition recognise_hsbc_card_export(const CsvHead& head) {
    const auto records = dated_records(head, 2);
    if (!records) return {false, "its first records are not all a date, a description and an amount"};
    const bool marked = std::any_of(records->begin(), records->end(), [](const std::vector<std::string>* record) {
        return !hsbc_card_mask((*record)[1]).empty();
    });
    if (!marked) return {false, "no description holds a card number masked as \"•••• •••• •••• 1234\""};
    return {true, "no header; its records are a date, a description and an amount, and a description holds a card "
                  "number masked as \"•••• •••• •••• 1234\""};
}

void HSBCCardExportParser::parse(StatementSource& source, RowSink& sink, StatementFacts* facts) {
    parse_headerless_export(source, layout(), recognise_hsbc_card_export, summarise_card_export_without_balance, sink, facts);
}

}  // namespace quillmere
