/*
 * Finds page numbers, periods, dates, labels and headers among a printed line's words, and turns a
 * statement's lines into rows. A listing is driven page by page: start_page(), then apply() for
 * each line, and finish() after the last. apply() takes out a page-number line and passes other
 * lines with text to read_line(); the period, account and currency set along the way go into the
 * rows made after them. One row is held back so that later lines can extend its description, until
 * the next row or finish() sends it to the sink.
 */
#include "parsers/printed_statement.h"

#include <algorithm>
#include <utility>

#include "core/calendar_date.h"
#include "core/text.h"
#include "parsers/csv_export.h"

namespace quillmere {

// Expects a line already in upper case, since the names are compared as they stand. The first name
// found decides: a line naming both the Singapore and the US dollar gives SGD.
std::optional<std::string_view> currency_code_of(std::string_view upper_line) {
    if (contains(upper_line, "SINGAPORE DOLLAR")) return "SGD";
    if (contains(upper_line, "US DOLLAR") || contains(upper_line, "UNITED STATES DOLLAR")) return "USD";
    if (contains(upper_line, "AUSTRALIAN DOLLAR")) return "AUD";
    if (contains(upper_line, "EURO")) return "EUR";
    if (contains(upper_line, "STERLING POUND") || contains(upper_line, "GBP")) return "GBP";
    // The other currencies DBS and OCBC multi-currency accounts hold, by the
    // names their statements print; asked after the five above, so that a
    // line those name keeps its code.
    static constexpr std::pair<std::string_view, std::string_view> kMoreNames[] = {
        {"HONG KONG DOLLAR", "HKD"},   {"JAPANESE YEN", "JPY"},       {"CANADIAN DOLLAR", "CAD"},
        {"NEW ZEALAND DOLLAR", "NZD"}, {"SWISS FRANC", "CHF"},        {"CHINESE RENMINBI", "CNH"},
        {"CHINESE YUAN", "CNH"},       {"THAI BAHT", "THB"},          {"NORWEGIAN KRONE", "NOK"},
        {"SWEDISH KRONA", "SEK"},      {"DANISH KRONE", "DKK"},       {"INDONESIAN RUPIAH", "IDR"},
        {"MALAYSIAN RINGGIT", "MYR"},  {"PHILIPPINE PESO", "PHP"},    {"INDIAN RUPEE", "INR"},
        {"KOREAN WON", "KRW"},         {"NEW TAIWAN DOLLAR", "TWD"},
    };
    for (const auto& [name, code] : kMoreNames)
        if (contains(upper_line, name)) return code;
    return std::nullopt;
}

namespace {

std::optional<int> page_count_number(std::string_view word) {
    // Six digits at most keep the value at 999999 or below, so the sum cannot overflow an int.
    if (word.empty() || word.size() > 6) return std::nullopt;
    int value = 0;
    for (const char c : word) {
        if (!is_ascii_digit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

// Looks at four words at a time, so the phrase may stand anywhere in the line: in "Page 2 of 5"
// the numbers are the second and fourth word. A label without two readable numbers does not end
// the search. The numbers are not compared with each other.
std::optional<PrintedPageNumber> page_number_in(const std::vector<std::string_view>& words, bool any_case) {
    for (std::size_t i = 0; i + 3 < words.size(); ++i) {
        // "Page 2 of 5", and "Page: 2 of 5" as Standard Chartered prints it
        const std::string_view label = words[i].ends_with(':') ? words[i].substr(0, words[i].size() - 1) : words[i];
        const bool labelled = any_case ? same_ignoring_case(label, "Page") && same_ignoring_case(words[i + 2], "of")
                                       : label == "Page" && words[i + 2] == "of";
        if (!labelled) continue;
        const auto page = page_count_number(words[i + 1]);
        const auto count = page_count_number(words[i + 3]);
        if (page && count) return PrintedPageNumber{*page, *count};
    }
    return std::nullopt;
}

std::optional<StatementPeriod> period_in(const std::vector<std::string_view>& words) {
    // A period takes seven words: in "1 JUL 2024 TO 31 JUL 2024" the fourth is the "to", with
    // three words of date on either side. Dates in the wrong order are passed over and the search
    // goes on; a period of a single day is accepted.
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
    // Whole words are compared, and an empty phrase is held by no line. The size test also keeps
    // the subtraction below from wrapping around.
    if (wanted.empty() || words.size() < wanted.size()) return false;
    const std::size_t last_start = at_start ? 0 : words.size() - wanted.size();
    for (std::size_t start = 0; start <= last_start; ++start) {
        if (std::equal(wanted.begin(), wanted.end(), words.begin() + static_cast<std::ptrdiff_t>(start), same_ignoring_case))
            return true;
    }
    return false;
}

namespace {

std::optional<CalendarDate> as_calendar_date(std::optional<int> date) {
    if (!date) return std::nullopt;
    // Takes a YYYYMMDD number apart: 20240523 gives 20240523 / 10000 = 2024, 202405 % 100 = 5 and
    // 20240523 % 100 = 23.
    return CalendarDate{*date / 10000, *date / 100 % 100, *date % 100};
}

// Where the words of `label` stand among `words` from `start` on, ignoring
// case and a colon stuck to the last of them: the index after them.
std::optional<std::size_t> label_end(const std::vector<std::string_view>& words, std::size_t start,
                                     const std::vector<std::string_view>& label) {
    if (label.empty() || start + label.size() > words.size()) return std::nullopt;
    for (std::size_t i = 0; i < label.size(); ++i) {
        std::string_view word = words[start + i];
        // Only the last word may carry the colon, so "Statement Date:" matches "Statement Date". A
        // word that is nothing but ":" is left whole.
        if (i + 1 == label.size() && word.size() > 1 && word.back() == ':') word.remove_suffix(1);
        if (!same_ignoring_case(word, label[i])) return std::nullopt;
    }
    return start + label.size();
}

}  // namespace

namespace {

// "August": a month's English name in full, any case.
std::optional<int> month_of_full_name(std::string_view name) {
    static constexpr std::string_view kMonths[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                                   "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
    const std::string upper = ascii_upper(name);
    for (std::size_t i = 0; i < std::size(kMonths); ++i)
        if (upper == kMonths[i]) return static_cast<int>(i) + 1;
    return std::nullopt;
}

}  // namespace

// Tries the date forms in turn at the word `at`. `taken` is written only when a date is found, so
// a caller that needs a step for the other case must set it beforehand.
std::optional<CalendarDate> printed_date_at(const std::vector<std::string_view>& words, std::size_t at,
                                            std::size_t* taken) {
    if (at >= words.size()) return std::nullopt;
    std::size_t used = 1;
    std::optional<CalendarDate> date;
    // "August 11, 2026", as Citibank prints its dates.
    if (at + 3 <= words.size() && words[at + 1].ends_with(',')) {
        // The month name is asked for in full and the day without its comma. If a part does not
        // fit or the day does not exist, the forms below still get their turn.
        const auto month = month_of_full_name(words[at]);
        const auto day = day_of_month(words[at + 1].substr(0, words[at + 1].size() - 1));
        const std::string_view year = words[at + 2];
        if (month && day && year.size() == 4 && std::all_of(year.begin(), year.end(), is_ascii_digit)) {
            const int year_number = std::stoi(std::string(year));
            if (is_calendar_day(year_number, *month, *day)) {
                if (taken != nullptr) *taken = 3;
                return CalendarDate{year_number, *month, *day};
            }
        }
    }
    if (at + 3 <= words.size() && month_of_name(words[at + 1])) {
        // The three words are put back together with single spaces because read_day_first_date()
        // takes the date as one text.
        const std::string three = std::string(words[at]) + ' ' + std::string(words[at + 1]) + ' ' +
                                  std::string(words[at + 2]);
        date = as_calendar_date(read_day_first_date(three));
        used = 3;
    } else if (words[at].size() >= 8) {  // "01-08-2023", "1/8/2023"
        // Eight characters is the length of the shortest such date with a four-digit year,
        // "1/8/2023"; shorter words are not tried.
        date = as_calendar_date(read_day_first_date(words[at]));
    }
    if (date && taken != nullptr) *taken = used;
    return date;
}

std::optional<CalendarDate> date_after_label(const std::vector<std::string_view>& words, std::string_view label) {
    const std::vector<std::string_view> wanted = split_tokens(label);
    // The bound leaves at least one word after the label, so words[*end] exists. `at` may still
    // run past the end when that word is a lone ":", which printed_date_at() answers with none.
    for (std::size_t start = 0; start + wanted.size() < words.size(); ++start) {
        const auto end = label_end(words, start, wanted);
        if (!end) continue;
        // "Statement Date : 23 May 2024"
        const std::size_t at = words[*end] == ":" ? *end + 1 : *end;
        // The first place where the label stands decides, even when no date follows it there.
        return printed_date_at(words, at);
    }
    return std::nullopt;
}

// Tells which date on the line below belongs to `label`, by counting the words "Date" before it.
// In "Due Date Statement Date" one comes earlier, so the index is 1 and nth_printed_date() is to
// take the second date.
std::optional<std::size_t> date_label_index(const std::vector<std::string_view>& words, std::string_view label) {
    const std::vector<std::string_view> wanted = split_tokens(label);
    std::size_t dates_before = 0;
    for (std::size_t start = 0; start < words.size(); ++start) {
        if (const auto end = label_end(words, start, wanted)) {
            // A date right after the label is no value below it.
            const std::size_t at = *end < words.size() && words[*end] == ":" ? *end + 1 : *end;
            if (printed_date_at(words, at)) return std::nullopt;
            return dates_before;
        }
        std::string_view word = words[start];
        if (word.ends_with(':')) word.remove_suffix(1);
        if (same_ignoring_case(word, "DATE")) ++dates_before;
    }
    return std::nullopt;
}

// `index` counts from 0. In "10 Aug 2024 23 Jul 2024" the first date takes three words, so the
// search goes on at "23" and index 1 gives 23 July.
std::optional<CalendarDate> nth_printed_date(const std::vector<std::string_view>& words, std::size_t index) {
    std::size_t found = 0;
    for (std::size_t at = 0; at < words.size();) {
        std::size_t taken = 1;
        const auto date = printed_date_at(words, at, &taken);
        if (date && found++ == index) return date;
        // Stepping over all the words of a date keeps its parts from being read again as another
        // date.
        at += date ? taken : 1;
    }
    return std::nullopt;
}

// On each line a date beside the label goes before one below it. Only the very next line is
// searched for the latter, and if it has no date at that index, the search for the label goes on.
std::optional<CalendarDate> statement_date_in(const std::vector<std::vector<std::string_view>>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (const auto date = date_after_label(lines[i], "Statement Date")) return date;
        if (const auto index = date_label_index(lines[i], "Statement Date"); index && i + 1 < lines.size())
            if (const auto date = nth_printed_date(lines[i + 1], *index)) return date;
    }
    return std::nullopt;
}

// Takes words from the two lines in turn, column by column: "Transaction Value" above "Date Date
// Description" gives "Transaction Date Value Date Description". Once the shorter line runs out,
// the rest of the longer one follows in its order.
std::vector<std::string> stacked_titles(const std::vector<std::string_view>& above,
                                        const std::vector<std::string_view>& below) {
    std::vector<std::string> words;
    for (std::size_t i = 0; i < std::max(above.size(), below.size()); ++i) {
        if (i < above.size()) words.emplace_back(above[i]);
        if (i < below.size()) words.emplace_back(below[i]);
    }
    return words;
}

// `last` is the header's bottom line and must be a valid index, as it is used unchecked. The words
// are returned as strings of their own, since a stacked header stands on no single line.
std::optional<std::vector<std::string>> header_starting(const std::vector<std::vector<std::string_view>>& lines,
                                                        std::size_t last, std::string_view phrase,
                                                        const std::vector<std::string_view>& titles) {
    const auto starts = [phrase, &titles](const std::vector<std::string>& words) {
        const std::vector<std::string_view> views(words.begin(), words.end());
        return holds_phrase(views, phrase, true) &&
               std::all_of(titles.begin(), titles.end(),
                           [&views](std::string_view title) { return holds_phrase(views, title); });
    };
    // A line that starts with the phrase by itself is taken at once; `titles` are asked only of
    // stacked words.
    if (holds_phrase(lines[last], phrase, true)) return std::vector<std::string>(lines[last].begin(), lines[last].end());
    std::vector<std::string> words;
    // Stacked titles are short lines of one or two words each above the rest.
    if (last >= 1 && lines[last - 1].size() <= 4) {
        // Two lines are tried before three, so a line further up joins only when the nearer two do
        // not make the header.
        words = stacked_titles(lines[last - 1], lines[last]);
        if (starts(words)) return words;
        if (last >= 2 && lines[last - 2].size() <= 4) {
            // Three lines: the first two stacked, the third after them.
            words = stacked_titles(lines[last - 2], lines[last - 1]);
            words.insert(words.end(), lines[last].begin(), lines[last].end());
            if (starts(words)) return words;
        }
    }
    return std::nullopt;
}

std::optional<std::string> number_after(std::string_view line, std::string_view marker, bool spaces_between) {
    // Changing the case of ASCII letters keeps the length, so a position found in the upper-case
    // copy also holds in `line`.
    const std::size_t at = ascii_upper(line).find(ascii_upper(marker));
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = line.substr(at + marker.size());
    // Skips what stands between marker and number, as ".: " in "Account No.: 1234-5678". The step
    // is at least 1 because a dot or colon has no white space length, and white space may take
    // more than one byte.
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
    // The loop also takes hyphens and, when allowed, spaces that follow the last digit, so they
    // are cut off here. Fewer than four digits are not taken as a number at all.
    std::string number(trim(rest.substr(0, end)));
    while (!number.empty() && (number.back() == '-' || number.back() == ' ')) number.pop_back();
    if (digits < 4) return std::nullopt;
    return number;
}

// Without `facts` the reports go to ignored_facts, so the methods below can report without testing
// for null.
PrintedListing::PrintedListing(std::string_view file_path, RowSink& sink, StatementFacts* facts)
    : sink(sink), facts(facts != nullptr ? *facts : ignored_facts), filename_(repair_utf8(base_name(file_path))) {}

// Must come before the page's lines, since rows and reports take their page from here. The row
// held back is kept, not sent: it only stops taking description lines.
void PrintedListing::start_page(int page_number) {
    page = page_number;
    line_on_page_ = 0;
    // What heads the next page is no part of the last row.
    takes_lines_ = false;
}

void PrintedListing::apply(std::string_view untrimmed_line) {
    // Blank lines count too, so a row's place is its line's position among all the lines given for
    // the page.
    ++line_on_page_;
    const std::string_view line = trim(untrimmed_line);
    if (line.empty()) return;
    const std::vector<std::string_view> words = split_tokens(line);
    // One page-number line is taken out per page; a later one on the same page goes to read_line()
    // like any other line. Taking it out also ends the last row's description, so that text after
    // it is not added there.
    if (footer_page_ != page) {
        if (const auto printed = page_number_in(words, true)) {
            footer_page_ = page;
            facts.page_footer(page, printed->page, printed->count);
            stop_description();
            return;
        }
    }
    read_line(line, words);
}

// Sends the row held back, if there is one. add_row() does this for the row before it, but the
// last row has no successor and needs this call after the last line. Calling it again sends
// nothing.
void PrintedListing::finish() {
    if (last_row_) {
        TransactionRowView row = view_of(*last_row_);
        row.place = last_row_place_;
        sink.add(row);
    }
    // Cleared only after the sink has had the row, because the view was made from it.
    last_row_.reset();
}

void PrintedListing::set_period(const StatementPeriod& period) {
    if (period_) return;  // the first one printed; page headers repeat it
    period_ = period;
    facts.statement_period(period.first.to_ymd_text(), period.last.to_ymd_text());
}

// Returns true when the line was used as a period, a statement date or the header of one. The
// value may stand on the line below its label, so one call leaves an index for the next.
bool PrintedListing::read_statement_date(const std::vector<std::string_view>& words, bool with_period) {
    // Taken and cleared in one step: the index holds for the very next call only, whether or not a
    // date is found there.
    const auto below = std::exchange(statement_date_below_, std::nullopt);
    if (with_period) {
        if (const auto period = period_in(words)) {
            set_period(*period);
            return true;
        }
    }
    if (below) {
        if (const auto closing = nth_printed_date(words, *below)) {
            set_period(month_up_to(*closing));
            return true;
        }
    }
    // Most lines are rows: a line without the word is no statement date's.
    const bool labelled = std::any_of(words.begin(), words.end(), [](std::string_view word) {
        // Compares just the first nine letters, so "Statement:" passes as well.
        return word.size() >= 9 && same_ignoring_case(word.substr(0, 9), "Statement");
    });
    if (!labelled) return false;
    if (const auto closing = date_after_label(words, "Statement Date")) {
        set_period(month_up_to(*closing));
        return true;
    }
    // No date beside the label: the index is kept for the next line, and true tells the caller
    // that this one was a header.
    statement_date_below_ = date_label_index(words, "Statement Date");
    return statement_date_below_.has_value();
}

// Rows print a day and a month without a year, so the year comes from the period, which has to be
// set first. Without a period, or with a day it cannot place, the row keeps the date as printed
// and the facts are told.
std::string PrintedListing::row_date(int day, int month, std::string_view printed) {
    if (period_) {
        if (const auto date = place_in_period(day, month, *period_)) return date->to_ymd_text();
    }
    facts.date_not_converted(page, printed);
    return std::string(printed);
}

// The row held back is not sent here, but it takes no more lines, so the new section's text stays
// out of its description.
void PrintedListing::start_section(std::string account_number, std::string currency_code) {
    stop_description();
    account = std::move(account_number);
    currency = std::move(currency_code);
    facts.section_started(page, account, currency);
}

// Sends the row before, then holds this one back. Amounts are whole cents up to this point and are
// divided once, 123456 becoming 1234.56; a missing amount stays missing and does not turn into 0.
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
    // Noted now, because by the time finish() sends the row the line counter has moved on.
    last_row_place_ = {page, line_on_page_};
    takes_lines_ = true;
}

// Drops the line when there is no row yet or when a footer, a new page or a new section has ended
// its description. Words are joined by single spaces, however far apart they were printed.
void PrintedListing::add_description_line(std::string_view line) {
    if (!last_row_ || !takes_lines_) return;
    std::string& description = last_row_->description;
    for (const std::string_view word : split_tokens(line)) {
        if (!description.empty()) description += ' ';
        description += word;
    }
}

// `end` is exclusive and may lie beyond the last word; an empty range gives an empty text.
std::string PrintedListing::joined(const std::vector<std::string_view>& words, std::size_t first, std::size_t end) {
    std::string text;
    for (std::size_t i = first; i < end && i < words.size(); ++i) {
        if (!text.empty()) text += ' ';
        text += words[i];
    }
    return text;
}

}  // namespace quillmere
