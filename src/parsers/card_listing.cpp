#include "parsers/card_listing.h"

#include <algorithm>
#include <tuple>

#include "core/text.h"
#include "parsers/account_listing.h"
#include "parsers/csv_export.h"

namespace quillmere {

bool holds_card_line(const CardListingForm& form, const std::vector<std::string>& lines,
                     const std::vector<std::vector<std::string_view>>& words) {
    for (std::size_t i = 0; i < lines.size() && i < words.size(); ++i)
        if (form.card_number_in(lines[i], words[i])) return true;
    return false;
}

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
    // "10,500.00 CR", "(412.16)", "(750.00 )" with its parenthesis apart,
    // "( 1,433.84 )" with both apart
    if (word == ")" && last >= first + 2 && words[last - 2] == "(") {
        const auto cents = printed_money(words[last - 1]);
        if (!cents || *cents < 0) return std::nullopt;
        return CardAmount{*cents, true, last - 2};
    }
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
    if (word.size() > 1 && word.front() == '+') {  // "+64.20": Trust's credits
        const auto cents = printed_money(word.substr(1));
        if (!cents || *cents < 0) return std::nullopt;
        return CardAmount{*cents, true, last};
    }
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
    stop_description();
    // A page's head repeating a card's line (the main card's, over a
    // supplementary card's rows too) starts nothing.
    const std::string masked = masked_printed_card(number);
    if (form_.card_line_repeats) {
        if (std::find(cards_seen_.begin(), cards_seen_.end(), masked) != cards_seen_.end()) return;
        cards_seen_.push_back(masked);
    }
    start_section(masked, "SGD");
    if (form_.balance_per_card) balance_ = 0;
    card_owed_ = 0;
    card_rows_owed_ = 0;
    new_transactions_owed_.reset();
}

void CardListing::read_previous_balance(const std::vector<std::string_view>& words, std::size_t first) {
    in_listing_ = true;
    stop_description();
    if (words.size() == first) {  // its figure on the next line
        previous_balance_below_ = true;
        return;
    }
    const auto amount = card_amount_at_end(words, first);
    if (!amount) {
        facts.page_layout_changed(page, "the previous balance does not read; the balances start from 0");
        return;
    }
    const long long owed = amount->credit ? -amount->cents : amount->cents;
    card_owed_ += owed;
    statement_owed_ += owed;
    owed_since_total_ += owed;
    if (form_.previous_balance_starts_balance) balance_ = 0;
    balance_ -= owed;
    facts.balance_brought_forward(page, balance_, std::nullopt);
}

bool CardListing::read_total(std::string_view line, const std::vector<std::string_view>& words) {
    for (const CardTotalLine& total : form_.totals) {
        if (!holds_phrase(words, total.label, true)) continue;
        stop_description();
        const std::size_t first = split_tokens(total.label).size();
        if (words.size() == first) {  // "SUBTOTAL" with its figure on the next line
            total_without_amount_.emplace(&total, std::string(line));
            return true;
        }
        // The amounts after the label: one, or a payment slip's amount due
        // and minimum payment.
        std::vector<CardAmount> amounts;
        for (std::size_t end = words.size(); end > first;) {
            const std::vector<std::string_view> before(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(end));
            const auto amount = card_amount_at_end(before, first);
            if (!amount) break;
            amounts.insert(amounts.begin(), *amount);
            end = amount->first_word;
        }
        // "TOTAL BALANCE FOR UOB ONE CARD" with its figure on the next line.
        if (total.name_before_amount && amounts.empty()) {
            total_without_amount_.emplace(&total, std::string(line));
            return true;
        }
        std::optional<long long> printed;
        if (!amounts.empty() && (amounts.front().first_word == first || total.name_before_amount))
            printed = amounts.front().credit ? -amounts.front().cents : amounts.front().cents;
        if (total.whole_statement && amounts.size() > 1 && amount_due_printed_) {
            // The slip repeats the amount due: checked against the statement's.
            if (printed != amount_due_printed_)
                facts.total_printed(page, line, "amount due on the payment slip", printed, statement_owed_);
            return true;
        }
        check_total(total, line, printed);
        return true;
    }
    return false;
}

void CardListing::check_total(const CardTotalLine& total, std::string_view line, std::optional<long long> printed) {
    std::string_view label = total.label;
    if (label.ends_with(':')) label.remove_suffix(1);
    const std::string what = std::string(label) + (total.whole_statement ? "" : " of card " + account);
    const long long rows_give = total.whole_statement                         ? statement_owed_
                                : total.since_last_total                    ? std::exchange(owed_since_total_, 0)
                                : total.rows_only                           ? card_rows_owed_
                                : total.sub_total && new_transactions_owed_ ? *new_transactions_owed_
                                                                            : card_owed_;
    if (total.whole_statement && printed) amount_due_printed_ = printed;
    facts.total_printed(page, line, what, printed, rows_give);
}

bool CardListing::read_pending_total(std::string_view line, const std::vector<std::string_view>& words) {
    if (!total_without_amount_) return false;
    const auto [total, label_line] = std::move(*total_without_amount_);
    total_without_amount_.reset();
    const auto amount = card_amount_at_end(words, 0);
    if (amount && amount->first_word == 0) {
        check_total(*total, label_line + " " + std::string(line), amount->credit ? -amount->cents : amount->cents);
        return true;
    }
    check_total(*total, label_line, std::nullopt);
    return false;
}

bool CardListing::read_row(std::string_view line, const std::vector<std::string_view>& words) {
    int day = 0;
    int month = 0;
    std::size_t first = 0;
    std::string printed_date;
    std::string listed_date;
    if (form_.slash_dates) {
        auto day_month = read_day_slash_month(words[0]);
        first = 1;
        // A text layer from OCR splits "21/07" into "21 /07" or "21/ 07".
        if (!day_month && words.size() > 2 && (words[1].starts_with('/') || words[0].ends_with('/'))) {
            printed_date = std::string(words[0]) + std::string(words[1]);
            day_month = read_day_slash_month(printed_date);
            first = 2;
        }
        if (!day_month) return false;
        std::tie(day, month) = *day_month;
    } else {
        if (words.size() < 2) return false;
        const auto day_number = day_of_month(words[0]);
        const auto month_number = month_of_name(words[1]);
        if (!day_number || !month_number) return false;
        day = *day_number;
        month = *month_number;
        first = 2;
        // "13 APR 11 APR": posted, then made; the row is the day it was made.
        if (form_.two_dates && words.size() > 4) {
            const auto made_day = day_of_month(words[2]);
            const auto made_month = month_of_name(words[3]);
            if (made_day && made_month) {
                listed_date = row_date(day, month, joined(words, 0, 2));
                day = *made_day;
                month = *made_month;
                printed_date = joined(words, 2, 4);
                first = 4;
            }
        }
    }
    stop_description();
    const auto amount = card_amount_at_end(words, first);
    if (!amount) {
        facts.line_without_row(page, line);
        return true;
    }
    const long long owed = amount->credit ? -amount->cents : amount->cents;
    card_owed_ += owed;
    card_rows_owed_ += owed;
    owed_since_total_ += owed;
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
    made.listed_date = std::move(listed_date);
    std::optional<long long> withdrawal;
    std::optional<long long> deposit;
    (amount->credit ? deposit : withdrawal) = amount->cents;
    if (printed_date.empty()) printed_date = joined(words, 0, first);
    std::string date = row_date(day, month, printed_date);
    std::string description = joined(words, first, amount->first_word);
    if (!description_above_.empty()) {
        description = description.empty() ? description_above_ : description_above_ + " " + description;
        description_above_.clear();
    }
    add_row(std::move(date), std::move(description), withdrawal, deposit, balance_, made);
    return true;
}

void CardListing::read_line(std::string_view line, const std::vector<std::string_view>& words) {
    if (read_statement_date(words, form_.period_printed)) return;
    if (const auto number = form_.card_number_in(line, words)) {
        start_card(*number);
        return;
    }
    if (std::exchange(previous_balance_below_, false)) {
        if (const auto amount = card_amount_at_end(words, 0); amount && amount->first_word == 0) {
            read_previous_balance(words, 0);
            return;
        }
        facts.page_layout_changed(page, "the previous balance does not read; the balances start from 0");
    }
    for (const std::string_view label : form_.previous_balance) {
        if (!holds_phrase(words, label, true)) continue;
        description_above_.clear();
        read_previous_balance(words, split_tokens(label).size());
        return;
    }
    if (!in_listing_) return;
    if (read_pending_total(line, words)) return;
    if (read_total(line, words)) {
        description_above_.clear();
        return;
    }
    // A product's name above a card's line ("OCBC 365 CREDIT CARD") is no
    // part of the row before it.
    if (words.size() >= 2 && words.back() == "CARD" && (words[words.size() - 2] == "CREDIT" || words[words.size() - 2] == "DEBIT")) {
        stop_description();
        return;
    }
    if (!form_.new_transactions.empty() && holds_phrase(words, form_.new_transactions, true)) {
        stop_description();
        new_transactions_owed_ = 0;
        facts.listing_restarted();
        return;
    }
    if (holds_phrase(words, "Date") && holds_phrase(words, "Description")) {  // a column header
        stop_description();
        description_above_.clear();  // what heads the page is no row's
        return;
    }
    if (read_row(line, words)) return;
    if (form_.descriptions_start_above) {  // the start of the next row's description
        description_above_ += (description_above_.empty() ? "" : " ") + std::string(line);
        return;
    }
    add_description_line(line);
}

}  // namespace quillmere
