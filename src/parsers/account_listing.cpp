#include "parsers/account_listing.h"

#include <algorithm>
#include <utility>

#include "core/number_text.h"
#include "core/text.h"
#include "parsers/csv_export.h"

namespace quillmere {

std::optional<long long> printed_money(std::string_view word) {
    const std::size_t point = word.size() - 3;
    if (word.size() < 4 || word[point] != '.') return std::nullopt;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        const bool fits = is_ascii_digit(c) || i == point || (i == 0 && c == '-') || (c == ',' && i > 0 && i < point);
        if (!fits) return std::nullopt;
    }
    return read_cents(word);
}

AccountListing::AccountListing(const AccountListingForm& form, std::string_view file_path, RowSink& sink,
                               StatementFacts* facts)
    : PrintedListing(file_path, sink, facts), form_(form) {}

void AccountListing::start_page(int page_number) {
    resume_after_header_ = form_.details_over_page_break && row_detail_open_ && detail_lines_ < form_.detail_lines;
    PrintedListing::start_page(page_number);
    page_unreadable_ = false;
}

void AccountListing::change_section(std::string account_number, std::string currency_code) {
    if (account_number == account && currency_code == currency) return;  // a page header repeating it
    start_section(std::move(account_number), std::move(currency_code));
    last_balance_.reset();
    withdrawals_ = 0;
    deposits_ = 0;
}

void AccountListing::read_header(const std::vector<std::string_view>& words) {
    in_listing_ = true;
    stop_description();
    std::string missing;
    for (const std::string_view title : form_.column_titles) {
        if (holds_phrase(words, title)) continue;
        if (!missing.empty()) missing += ", ";
        missing.append("\"").append(title).append("\"");
    }
    page_unreadable_ = !missing.empty();
    if (page_unreadable_)
        facts.page_layout_changed(page, "the column header has no " + missing +
                                            " column, so the rows on this page are not read");
}

void AccountListing::read_total(std::string_view line, const std::vector<std::string_view>& words) {
    stop_description();
    row_detail_open_ = false;
    facts.total_printed(page, line, "withdrawals", printed_money(words[1]), withdrawals_);
    facts.total_printed(page, line, "deposits", printed_money(words[2]), deposits_);
    if (words.size() == 4 && last_balance_) facts.total_printed(page, line, "closing balance", printed_money(words[3]), *last_balance_);
}

bool AccountListing::read_row(std::string_view line, const std::vector<std::string_view>& words) {
    if (words.size() < 3) return false;
    auto day = day_of_month(words[0]);
    auto month = month_of_name(words[1]);
    std::string printed_date = joined(words, 0, 2);
    std::string heading;
    if ((!day || !month) && form_.undated_rows && !last_date_.empty() && words.size() >= 3 &&
        printed_money(words.back()) && printed_money(words[words.size() - 2])) {
        // A row of the day above: its date and the dated line's words.
        const std::vector<std::string_view> dated = split_tokens(last_date_);
        day = day_of_month(dated[0]);
        month = month_of_name(dated[1]);
        printed_date = last_date_;
        heading = dated_heading_;
        std::vector<std::string_view> with_date = dated;
        with_date.insert(with_date.end(), words.begin(), words.end());
        return read_dated_row(line, with_date, *day, *month, printed_date, heading);
    }
    if (!day || !month) return false;
    return read_dated_row(line, words, *day, *month, printed_date, heading);
}

bool AccountListing::read_dated_row(std::string_view line, const std::vector<std::string_view>& words, int day,
                                    int month, std::string printed_date, const std::string& heading) {
    std::size_t first = 2;
    const bool two_dates = words.size() > 4 && day_of_month(words[2]) && month_of_name(words[3]);
    std::string listed_date;
    if ((form_.value_dates || form_.second_date_is_transaction) && two_dates) {
        first = 4;
        if (form_.second_date_is_transaction) {
            listed_date = row_date(day, month, printed_date);
            day = *day_of_month(words[2]);
            month = *month_of_name(words[3]);
            printed_date = joined(words, 2, 4);
        }
    }

    stop_description();
    const auto balance = printed_money(words.back());
    if (form_.undated_rows && !balance && !page_unreadable_) {
        // "31 Mar BONUS INTEREST PAYMENT": a day's heading for the rows under it.
        last_date_ = printed_date;
        dated_heading_ = joined(words, first, words.size());
        return true;
    }
    if (!balance || page_unreadable_) {
        facts.line_without_row(page, line);
        // The balances after a row left out cannot be checked against it.
        if (page_unreadable_) last_balance_.reset();
        return true;
    }
    std::size_t description_end = words.size() - 1;
    std::optional<long long> amount;
    if (description_end > first) {
        // Amounts print without a sign; the balances tell their side.
        amount = printed_money(words[description_end - 1]);
        if (amount && *amount < 0) amount.reset();
        if (amount) --description_end;
    }

    MadeRow made;
    made.page = page;
    made.line = line;
    made.printed_amount_cents = amount;
    made.balance_cents = balance;
    made.worked_out = last_balance_.has_value();
    made.listed_date = std::move(listed_date);
    std::optional<long long> withdrawal;
    std::optional<long long> deposit;
    if (last_balance_) {
        const long long change = *balance - *last_balance_;
        made.change_cents = change;
        const long long shown = amount.value_or(change < 0 ? -change : change);
        if (change < 0) withdrawal = shown;
        if (change > 0) deposit = shown;
    }
    withdrawals_ += withdrawal.value_or(0);
    deposits_ += deposit.value_or(0);
    detail_lines_ = 0;
    row_detail_open_ = true;
    if (form_.undated_rows && heading.empty()) {
        last_date_ = printed_date;
        dated_heading_.clear();
    }
    std::string description = joined(words, first, description_end);
    if (!heading.empty()) description = heading + " " + description;
    std::string date = row_date(day, month, printed_date);
    add_row(std::move(date), std::move(description), withdrawal, deposit, *balance, made);
    last_balance_ = balance;
    return true;
}

std::optional<std::vector<std::string>> AccountListing::header_before(std::string_view line,
                                                                    const std::vector<std::string_view>& words) {
    std::optional<std::vector<std::string>> header;
    if (holds_phrase(words, form_.header_start, true)) {
        header.emplace(words.begin(), words.end());
    } else if (!lines_before_.empty()) {
        std::vector<std::vector<std::string_view>> lines;
        for (const std::string& before : lines_before_) lines.push_back(split_tokens(before));
        lines.push_back(words);
        header = header_starting(lines, lines.size() - 1, form_.header_start, form_.column_titles);
    }
    // Stacked titles are short lines, the first starting as the header
    // does ("Transaction"), the one under it its second line of three.
    const std::string_view first_title_word = form_.header_start.substr(0, form_.header_start.find(' '));
    const bool starts_as_header = !words.empty() && same_ignoring_case(words.front(), first_title_word);
    if (words.size() <= 4 && (starts_as_header || lines_before_.size() == 1)) {
        if (lines_before_.size() == 2) lines_before_.erase(lines_before_.begin());
        lines_before_.emplace_back(line);
    } else {
        lines_before_.clear();
    }
    return header;
}

void AccountListing::read_line(std::string_view line, const std::vector<std::string_view>& words) {
    if (read_statement_date(words, true)) return;
    const std::string upper = ascii_upper(line);
    if (contains(upper, "CURRENCY:")) {
        const auto code = currency_code_of(upper);
        const std::string_view printed = trim(line.substr(upper.find("CURRENCY:") + 9));
        // A name the reader does not know is kept as printed, and named.
        if (!code) facts.currency_unknown(page, printed);
        change_section(account, std::string(code ? *code : printed));
        return;
    }
    if (!form_.account_marker.empty() && contains(upper, ascii_upper(form_.account_marker))) {
        if (auto number = number_after(line, form_.account_marker)) {
            change_section(std::move(*number), currency);
            return;
        }
    }
    if (form_.account_line != nullptr) {
        if (auto number = form_.account_line(words)) {
            stop_description();
            row_detail_open_ = false;
            change_section(std::move(*number), currency);
            return;
        }
    }
    if (const auto header = header_before(line, words)) {
        read_header(std::vector<std::string_view>(header->begin(), header->end()));
        if (!form_.currency_under_titles && std::exchange(resume_after_header_, false)) resume_description();
        return;
    }
    if (form_.currency_under_titles && in_listing_ && !words.empty() && words.size() <= 4 &&
        std::all_of(words.begin(), words.end(), [&words](std::string_view word) { return word == words.front(); }) &&
        words.front().size() == 3 && std::all_of(words.front().begin(), words.front().end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
        change_section(account, std::string(words.front()));  // "USD USD USD" under the money titles
        if (std::exchange(resume_after_header_, false)) resume_description();
        return;
    }
    if (!form_.page_end_marker.empty() && holds_phrase(words, form_.page_end_marker, true)) {
        stop_description();
        return;
    }
    if (!form_.end_marker.empty() && holds_phrase(words, form_.end_marker, true)) {
        stop_description();
        row_detail_open_ = false;
        in_listing_ = false;
        return;
    }
    if (!in_listing_) return;
    if (holds_phrase(words, form_.brought_forward)) {
        stop_description();
        const auto amount = printed_money(words.back());
        if (!amount) facts.page_layout_changed(page, "the balance brought forward does not read");
        facts.balance_brought_forward(page, amount, last_balance_);
        if (amount) last_balance_ = amount;
        return;
    }
    if (!form_.carried_forward.empty() && holds_phrase(words, form_.carried_forward)) {
        stop_description();
        const auto amount = printed_money(words.back());
        if (!amount) facts.page_layout_changed(page, "the balance carried forward does not read");
        facts.balance_carried_forward(page, amount, last_balance_);
        return;
    }
    if (!form_.total_label.empty() && words.size() == (form_.total_with_balance ? 4 : 3) &&
        holds_phrase(words, form_.total_label, true)) {
        read_total(line, words);
        return;
    }
    if (read_row(line, words)) return;
    // What heads a page, before its column header, is no detail either.
    if (!taking_description()) return;
    // A sentence (the bank's terms at a page's end) is no detail of a row.
    if (words.size() > form_.detail_words) {
        stop_description();
        return;
    }
    if (++detail_lines_ > form_.detail_lines) {
        stop_description();
        row_detail_open_ = false;
        return;
    }
    add_description_line(line);
}

}  // namespace quillmere
