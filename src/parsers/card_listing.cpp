#include "parsers/card_listing.h"

#include <tuple>

#include "core/text.h"
#include "parsers/account_listing.h"
#include "parsers/csv_export.h"

namespace quillmere {

std::string masked_printed_card(std::string_view number) {
    std::string groups;
    for (const std::string_view group : split_tokens(number)) {
        if (!groups.empty()) groups += '-';
        groups += group;
    }
    return masked_card_number(groups);
}

std::optional<CardAmount> card_amount_at_end(const std::vector<std::string_view>& words, std::size_t first) {
    if (words.size() <= first) return std::nullopt;
    const std::size_t last = words.size() - 1;
    std::string_view word = words[last];
    // "10,500.00 CR", "(412.16)", "(750.00 )" with its parenthesis apart
    if ((word == "CR" || word == ")") && last > first) {
        std::string_view amount = words[last - 1];
        if (word == ")") {
            if (amount.empty() || amount.front() != '(') return std::nullopt;
            amount.remove_prefix(1);
        }
        const auto cents = printed_money(amount);
        if (!cents) return std::nullopt;
        return CardAmount{*cents, true, last - 1};
    }
    bool credit = false;
    if (word.size() > 2 && word.front() == '(' && word.back() == ')') {
        word = word.substr(1, word.size() - 2);
        credit = true;
    } else if (word.size() > 2 && word.substr(word.size() - 2) == "CR") {
        word.remove_suffix(2);
        credit = true;
    }
    const auto cents = printed_money(word);
    if (!cents) return std::nullopt;
    if (*cents < 0) return CardAmount{-*cents, true, last};
    return CardAmount{*cents, credit, last};
}

CardListing::CardListing(const CardListingForm& form, std::string_view file_path, RowSink& sink,
                         StatementFacts* facts)
    : PrintedListing(file_path, sink, facts), form_(form) {}

void CardListing::start_card(const std::string& number) {
    in_listing_ = true;
    start_section(masked_printed_card(number), "SGD");
    if (form_.balance_per_card) balance_ = 0;
    card_owed_ = 0;
    new_transactions_owed_.reset();
}

void CardListing::read_previous_balance(const std::vector<std::string_view>& words, std::size_t first) {
    in_listing_ = true;
    stop_description();
    const auto amount = card_amount_at_end(words, first);
    if (!amount) {
        facts.page_layout_changed(page, "the previous balance does not read; the balances start from 0");
        return;
    }
    const long long owed = amount->credit ? -amount->cents : amount->cents;
    card_owed_ += owed;
    statement_owed_ += owed;
    balance_ -= owed;
    facts.balance_brought_forward(page, balance_, std::nullopt);
}

bool CardListing::read_total(std::string_view line, const std::vector<std::string_view>& words) {
    for (const CardTotalLine& total : form_.totals) {
        if (!holds_phrase(words, total.label, true)) continue;
        stop_description();
        const std::size_t first = split_tokens(total.label).size();
        const auto amount = card_amount_at_end(words, first);
        std::optional<long long> printed;
        if (amount && amount->first_word == first) printed = amount->credit ? -amount->cents : amount->cents;
        std::string_view label = total.label;
        if (label.ends_with(':')) label.remove_suffix(1);
        const std::string what = std::string(label) + (total.whole_statement ? "" : " of card " + account);
        const long long rows_give = total.whole_statement                         ? statement_owed_
                                    : total.sub_total && new_transactions_owed_ ? *new_transactions_owed_
                                                                                : card_owed_;
        facts.total_printed(page, line, what, printed, rows_give);
        return true;
    }
    return false;
}

bool CardListing::read_row(std::string_view line, const std::vector<std::string_view>& words) {
    int day = 0;
    int month = 0;
    std::size_t first = 0;
    if (form_.slash_dates) {
        const auto day_month = read_day_slash_month(words[0]);
        if (!day_month) return false;
        std::tie(day, month) = *day_month;
        first = 1;
    } else {
        if (words.size() < 2) return false;
        const auto day_number = day_of_month(words[0]);
        const auto month_number = month_of_name(words[1]);
        if (!day_number || !month_number) return false;
        day = *day_number;
        month = *month_number;
        first = 2;
    }
    stop_description();
    const auto amount = card_amount_at_end(words, first);
    if (!amount) {
        facts.line_without_row(page, line);
        return true;
    }
    const long long owed = amount->credit ? -amount->cents : amount->cents;
    card_owed_ += owed;
    statement_owed_ += owed;
    if (new_transactions_owed_) *new_transactions_owed_ += owed;
    balance_ -= owed;
    MadeRow made;
    made.page = page;
    made.line = line;
    made.printed_amount_cents = amount->cents;
    made.change_cents = -owed;
    made.balance_cents = balance_;
    made.worked_out = true;
    std::optional<long long> withdrawal;
    std::optional<long long> deposit;
    (amount->credit ? deposit : withdrawal) = amount->cents;
    std::string date = row_date(day, month, joined(words, 0, first));
    add_row(std::move(date), joined(words, first, amount->first_word), withdrawal, deposit, balance_, made);
    return true;
}

void CardListing::read_line(std::string_view line, const std::vector<std::string_view>& words) {
    if (const auto closing = date_after_label(words, "Statement Date")) {
        set_period(month_up_to(*closing));
        return;
    }
    if (const auto number = form_.card_number_in(line, words)) {
        start_card(*number);
        return;
    }
    for (const std::string_view label : form_.previous_balance) {
        if (!holds_phrase(words, label, true)) continue;
        read_previous_balance(words, split_tokens(label).size());
        return;
    }
    if (!in_listing_) return;
    if (read_total(line, words)) return;
    if (!form_.new_transactions.empty() && holds_phrase(words, form_.new_transactions, true)) {
        stop_description();
        new_transactions_owed_ = 0;
        facts.listing_restarted();
        return;
    }
    if (holds_phrase(words, "Date") && holds_phrase(words, "Description")) {  // a column header
        stop_description();
        return;
    }
    if (read_row(line, words)) return;
    add_description_line(line);
}

}  // namespace quillmere
