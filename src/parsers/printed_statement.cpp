#include "parsers/printed_statement.h"

#include <algorithm>

#include "core/text.h"
#include "parsers/csv_export.h"

namespace quillmere {

std::optional<std::string_view> currency_code_of(std::string_view upper_line) {
    if (contains(upper_line, "SINGAPORE DOLLAR")) return "SGD";
    if (contains(upper_line, "US DOLLAR") || contains(upper_line, "UNITED STATES DOLLAR")) return "USD";
    if (contains(upper_line, "AUSTRALIAN DOLLAR")) return "AUD";
    if (contains(upper_line, "EURO")) return "EUR";
    if (contains(upper_line, "STERLING POUND") || contains(upper_line, "GBP")) return "GBP";
    return std::nullopt;
}

namespace {

std::optional<int> page_count_number(std::string_view word) {
    if (word.empty() || word.size() > 6) return std::nullopt;
    int value = 0;
    for (const char c : word) {
        if (!is_ascii_digit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::optional<PrintedPageNumber> page_number_in(const std::vector<std::string_view>& words) {
    for (std::size_t i = 0; i + 3 < words.size(); ++i) {
        if (words[i] != "Page" || words[i + 2] != "of") continue;
        const auto page = page_count_number(words[i + 1]);
        const auto count = page_count_number(words[i + 3]);
        if (page && count) return PrintedPageNumber{*page, *count};
    }
    return std::nullopt;
}

std::optional<StatementPeriod> period_in(const std::vector<std::string_view>& words) {
    for (std::size_t i = 0; i + 6 < words.size(); ++i) {
        if (!same_ignoring_case(words[i + 3], "to")) continue;
        const auto first = read_printed_date(words[i], words[i + 1], words[i + 2]);
        const auto last = read_printed_date(words[i + 4], words[i + 5], words[i + 6]);
        if (first && last && day_number(*first) <= day_number(*last)) return StatementPeriod{*first, *last};
    }
    return std::nullopt;
}

bool holds_phrase(const std::vector<std::string_view>& words, std::string_view phrase, bool at_start) {
    const std::vector<std::string_view> wanted = split_tokens(phrase);
    if (wanted.empty() || words.size() < wanted.size()) return false;
    const std::size_t last_start = at_start ? 0 : words.size() - wanted.size();
    for (std::size_t start = 0; start <= last_start; ++start) {
        if (std::equal(wanted.begin(), wanted.end(), words.begin() + static_cast<std::ptrdiff_t>(start), same_ignoring_case))
            return true;
    }
    return false;
}

std::optional<CalendarDate> date_after_label(const std::vector<std::string_view>& words, std::string_view label) {
    const std::vector<std::string_view> wanted = split_tokens(label);
    for (std::size_t start = 0; start + wanted.size() + 3 <= words.size(); ++start) {
        if (!std::equal(wanted.begin(), wanted.end(), words.begin() + static_cast<std::ptrdiff_t>(start), same_ignoring_case))
            continue;
        const std::size_t at = start + wanted.size();
        // "Statement Date: 23 May 2024"
        const std::size_t day_at = at < words.size() && words[at] == ":" ? at + 1 : at;
        if (day_at + 3 > words.size()) return std::nullopt;
        return read_printed_date(words[day_at], words[day_at + 1], words[day_at + 2]);
    }
    return std::nullopt;
}

std::optional<std::string> number_after(std::string_view line, std::string_view marker, bool spaces_between) {
    const std::size_t at = ascii_upper(line).find(ascii_upper(marker));
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = line.substr(at + marker.size());
    while (!rest.empty() && (rest.front() == '.' || rest.front() == ':' || white_space_length_at(rest) > 0))
        rest.remove_prefix(std::max<std::size_t>(1, white_space_length_at(rest)));
    int digits = 0;
    std::size_t end = 0;
    while (end < rest.size()) {
        const char c = rest[end];
        if (is_ascii_digit(c)) {
            ++digits;
        } else if (c != '-' && !(spaces_between && c == ' ')) {
            break;
        }
        ++end;
    }
    std::string number(trim(rest.substr(0, end)));
    while (!number.empty() && (number.back() == '-' || number.back() == ' ')) number.pop_back();
    if (digits < 4) return std::nullopt;
    return number;
}

PrintedListing::PrintedListing(std::string_view file_path, RowSink& sink, StatementFacts* facts)
    : sink(sink), facts(facts != nullptr ? *facts : ignored_facts), filename_(repair_utf8(base_name(file_path))) {}

void PrintedListing::start_page(int page_number) {
    page = page_number;
    // What heads the next page is no part of the last row.
    takes_lines_ = false;
}

void PrintedListing::apply(std::string_view untrimmed_line) {
    const std::string_view line = trim(untrimmed_line);
    if (line.empty()) return;
    const std::vector<std::string_view> words = split_tokens(line);
    if (footer_page_ != page) {
        if (const auto printed = page_number_in(words)) {
            footer_page_ = page;
            facts.page_footer(page, printed->page, printed->count);
            stop_description();
            return;
        }
    }
    read_line(line, words);
}

void PrintedListing::finish() {
    if (last_row_) sink.add(view_of(*last_row_));
    last_row_.reset();
}

void PrintedListing::set_period(const StatementPeriod& period) {
    if (period_) return;  // the first one printed; page headers repeat it
    period_ = period;
    facts.statement_period(period.first.to_ymd_text(), period.last.to_ymd_text());
}

std::string PrintedListing::row_date(int day, int month, std::string_view printed) {
    if (period_) {
        if (const auto date = place_in_period(day, month, *period_)) return date->to_ymd_text();
    }
    facts.date_not_converted(page, printed);
    return std::string(printed);
}

void PrintedListing::start_section(std::string account_number, std::string currency_code) {
    stop_description();
    account = std::move(account_number);
    currency = std::move(currency_code);
    facts.section_started(page, account, currency);
}

void PrintedListing::add_row(std::string date, std::string description, std::optional<long long> withdrawal_cents,
                             std::optional<long long> deposit_cents, long long balance_cents, const MadeRow& made) {
    facts.row_made(made);
    finish();
    const auto money = [](std::optional<long long> cents) -> std::optional<double> {
        if (!cents) return std::nullopt;
        return static_cast<double>(*cents) / 100.0;
    };
    last_row_ = TransactionRow{
        .source_file_name = filename_,
        .account_number = account,
        .transaction_date = std::move(date),
        .description = std::move(description),
        .withdrawal_amount = money(withdrawal_cents),
        .deposit_amount = money(deposit_cents),
        .balance = static_cast<double>(balance_cents) / 100.0,
        .currency = currency,
    };
    takes_lines_ = true;
}

void PrintedListing::add_description_line(std::string_view line) {
    if (!last_row_ || !takes_lines_) return;
    std::string& description = last_row_->description;
    for (const std::string_view word : split_tokens(line)) {
        if (!description.empty()) description += ' ';
        description += word;
    }
}

std::string PrintedListing::joined(const std::vector<std::string_view>& words, std::size_t first, std::size_t end) {
    std::string text;
    for (std::size_t i = first; i < end && i < words.size(); ++i) {
        if (!text.empty()) text += ' ';
        text += words[i];
    }
    return text;
}

}  // namespace quillmere
