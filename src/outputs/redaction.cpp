#include "outputs/redaction.h"

#include <algorithm>
#include <iterator>

#include "core/text.h"
#include "parsers/account_listing.h"
#include "parsers/csv_export.h"
#include "parsers/dbs/account_csv.h"
#include "parsers/statement_dates.h"

namespace quillmere {
namespace {

// The words of the titles and labels the readers look for, of the
// currencies' names and of the statements' fixed texts: none of them says
// anything about a person. In capitals.
constexpr std::string_view kKeptWords[] = {
    "A", "ABOVE", "ACCOUNT", "ACCOUNTS", "ADDITIONAL", "ALL", "AMOUNT", "AMOUNTS", "AND", "AS", "AT", "AUD",
    "AUSTRALIAN", "AVAILABLE", "B/F", "BAHT", "BALANCE", "BANK", "BROUGHT", "BY", "C/F", "CAD", "CANADIAN",
    "CARD", "CARDS", "CARRIED", "CHEQUE", "CHF", "CHINESE", "CLIENT", "CNH", "CODE", "CR", "CREDIT", "CURRENCY",
    "DANISH", "DATE", "DAY", "DBS", "DEBIT", "DEPOSIT", "DEPOSITS", "DESCRIPTION", "DETAILS", "DKK", "DOLLAR",
    "DUE", "EUR", "EURO", "FOR", "FORWARD", "FROM", "GBP", "GRAND", "HISTORY", "HKD", "HONG", "IDR", "INDIAN",
    "INDONESIAN", "INR", "INTEREST", "JAPANESE", "JPY", "KONG", "KOREAN", "KRONA", "KRONE", "KRW", "LAST",
    "LEDGER", "LEFT", "LIMIT", "MAIN", "MALAYSIAN", "MINIMUM", "MISC", "MONTH'S", "MYR", "NEW", "NO", "NOK",
    "NORWEGIAN", "NZD", "OCBC", "OF", "PAGE", "PAYMENT", "PENDING", "PERIOD", "PESO", "PHILIPPINE", "PHP",
    "POSB", "POSTING", "POUND", "PREVIOUS", "REF1", "REF2", "REF3", "REFERENCE", "RENMINBI", "RINGGIT", "RUPEE",
    "RUPIAH", "SEARCH", "SEK", "SETTLED", "SGD", "SINGAPORE", "SORT", "STATEMENT", "STATES", "STATUS",
    "STERLING", "SUB", "SUBTOTAL", "SUMMARY", "SUPPLEMENTARY", "SWEDISH", "SWISS", "TAIWAN", "THAI", "THB",
    "THE", "TO", "TOTAL", "TRANSACTION", "TRANSACTIONS", "TRANSFER", "TWD", "TYPE", "UNITED", "US", "USD",
    "VALUE", "WITHDRAWAL", "WITHDRAWALS", "WON", "YEN", "YUAN", "ZEALAND",
};

bool is_word_character(unsigned char c) {
    return c >= 0x80 || is_ascii_digit(static_cast<char>(c)) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool all_digits(std::string_view word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), is_ascii_digit);
}

// "1,234.56", "-12.30", "(750.00)", "(750.00", "10.00CR", "S$22,800",
// "SGD100.00": money as statements and exports print it.
bool is_money_word(std::string_view word) {
    if (!word.empty() && word.front() == '(') word.remove_prefix(1);
    if (!word.empty() && word.back() == ')') word.remove_suffix(1);
    if (word.ends_with("CR")) word.remove_suffix(2);
    bool marked = false;
    for (const std::string_view mark : {"S$", "SGD", "$"}) {
        if (word.starts_with(mark)) {
            word.remove_prefix(mark.size());
            marked = true;
            break;
        }
    }
    if (word.empty() || !is_ascii_digit(word.back())) return false;
    if (printed_money(word)) return true;
    // Whole amounts only with a currency's mark: a bare number may be a
    // reference.
    return marked && std::all_of(word.begin(), word.end(), [](char c) { return is_ascii_digit(c) || c == ','; });
}

// A date that a single word prints: "02/07", "01-08-2023", "2026-01-27".
bool is_date_word(std::string_view word) {
    return read_day_slash_month(word).has_value() || read_day_first_date(word).has_value();
}

}  // namespace

bool is_kept_word(std::string_view word) {
    const std::string upper = ascii_upper(word);
    return std::find(std::begin(kKeptWords), std::end(kKeptWords), upper) != std::end(kKeptWords) ||
           month_of_name(upper).has_value() || !spelled_dbs_code(upper).empty();
}

char Redactor::next_letter(bool capital) {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<char>((capital ? 'A' : 'a') + (state_ >> 8) % 26);
}

char Redactor::next_digit() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<char>('0' + (state_ >> 8) % 10);
}

std::string Redactor::replacement(std::string_view word) {
    if (const auto known = replaced_.find(word); known != replaced_.end()) return known->second;
    std::string made;
    for (int attempt = 0; attempt < 8; ++attempt) {
        made.clear();
        for (std::size_t i = 0; i < word.size(); ++i) {
            const auto c = static_cast<unsigned char>(word[i]);
            if (c >= 0x80) {
                // One small letter for a whole character of another script.
                while (i + 1 < word.size() && (static_cast<unsigned char>(word[i + 1]) & 0xC0) == 0x80) ++i;
                made += next_letter(false);
            } else if (is_ascii_digit(static_cast<char>(c))) {
                made += next_digit();
            } else {
                made += next_letter(c >= 'A' && c <= 'Z');
            }
        }
        // A word made is never the word itself, nor one the readers look for.
        if (made != word && !is_kept_word(made)) break;
    }
    replaced_.emplace(std::string(word), made);
    return made;
}

std::vector<std::string> Redactor::words(const std::vector<std::string_view>& words) {
    std::vector<std::string> redacted;
    redacted.reserve(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        const bool after_month = i > 0 && month_of_name(words[i - 1]).has_value();
        const bool year = after_month && (word.size() == 2 || word.size() == 4) && all_digits(word);
        const bool short_number = all_digits(word) && word.size() <= 2;
        if (year || short_number || is_money_word(word) || is_date_word(word)) {
            redacted.emplace_back(word);
            continue;
        }
        // The word's parts between punctuation, each kept or replaced.
        std::string made;
        for (std::size_t at = 0; at < word.size();) {
            std::size_t end = at;
            while (end < word.size() && is_word_character(static_cast<unsigned char>(word[end]))) ++end;
            if (end == at) {
                made += word[at++];
                continue;
            }
            const std::string_view part = word.substr(at, end - at);
            // "MONTH'S", "B/F" and "Date:" are labels as a whole.
            const bool kept = is_kept_word(part) || is_kept_word(word.substr(0, word.find_last_not_of(":.") + 1));
            made += kept ? std::string(part) : replacement(part);
            at = end;
        }
        redacted.push_back(std::move(made));
    }
    return redacted;
}

std::string Redactor::text(std::string_view text) {
    // Words between runs of white space, which stay as they are.
    std::vector<std::string_view> words;
    std::vector<std::string_view> gaps;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t space = at;
        while (space < text.size() && white_space_length_at(text.substr(space)) == 0) ++space;
        words.push_back(text.substr(at, space - at));
        std::size_t next = space;
        while (next < text.size()) {
            const std::size_t length = white_space_length_at(text.substr(next));
            if (length == 0) break;
            next += length;
        }
        gaps.push_back(text.substr(space, next - space));
        at = next;
    }
    // Leading white space makes an empty first word.
    const std::vector<std::string> redacted = this->words(words);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < redacted.size(); ++i) out.append(redacted[i]).append(gaps[i]);
    return out;
}

std::string Redactor::cell(std::string_view cell) {
    const std::string_view trimmed = trim(cell);
    if (trimmed.empty() || read_day_first_date(trimmed)) return std::string(cell);
    const AmountCell amount = read_amount_cell(trimmed);
    const auto digits = std::count_if(trimmed.begin(), trimmed.end(), is_ascii_digit);
    // A bare whole number of many digits is more likely a reference than money.
    const bool money_shaped = trimmed.find('.') != std::string_view::npos || digits <= 6 ||
                              ascii_upper(trimmed).starts_with("SGD");
    if (amount.readable && digits > 0 && money_shaped) return std::string(cell);
    return text(cell);
}

}  // namespace quillmere
