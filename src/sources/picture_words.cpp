/*
 * Splits words read from a picture in which a month's abbreviation and the text after it came out
 * as one, and finds the model file such reading needs. The split walks a line's words from left to
 * right and tests only a word that follows a day's number. The model lookup shares no state with
 * it.
 */
#include "sources/picture_words.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <system_error>

#include "core/platform.h"
#include "core/text.h"

namespace quillmere {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_day_number(std::string_view word) {
    return !word.empty() && word.size() <= 2 && std::all_of(word.begin(), word.end(), is_digit);
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The length of the month's name that `word` starts with when the next word
// runs into it ("OctNETS", "OCTNETS", "OCT.NETS"), 0 when it does not: a
// month's whole name ("OCTOBER", "October") is one word.
std::size_t month_run_into(std::string_view word) {
    static constexpr std::string_view kMonths[] = {"january", "february", "march",     "april",   "may",      "june",
                                                   "july",    "august",   "september", "october", "november", "december"};
    if (word.size() < 4) return 0;
    const std::string lower = ascii_lower(word);
    const auto month = std::find_if(std::begin(kMonths), std::end(kMonths),
                                    [&lower](std::string_view name) { return lower.starts_with(name.substr(0, 3)); });
    // "SEPT" is left alone like a whole name: its capital T would otherwise pass for the start of
    // a description and leave "SEP" and "T".
    if (month == std::end(kMonths) || lower.starts_with(*month) || lower.starts_with("sept")) return 0;
    const char next = word[3];
    if ((next == '.' || next == ',') && word.size() > 4 && is_letter(word[4])) return 3;
    return next >= 'A' && next <= 'Z' ? 3 : 0;
}

}  // namespace

void part_months_from_what_follows(std::vector<PlacedWord>& words) {
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (!is_day_number(words[i - 1].text)) continue;
        const std::size_t month = month_run_into(words[i].text);
        if (month == 0) continue;
        std::string rest = words[i].text.substr(month);
        // front() has a character to give: month_run_into matches only words longer than the
        // month, and after a mark it wants a letter.
        if (rest.front() == '.' || rest.front() == ',') rest.erase(0, 1);
        words[i].text.resize(month);
        PlacedWord after = words[i];
        after.text = std::move(rest);
        after.left += 0.01;  // after the month on its line
        // The next turn sees the month, not a day's number, before the inserted rest, so the rest
        // is not split again.
        words.insert(words.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(after));
    }
}

std::filesystem::path picture_reading_model() {
    std::vector<std::filesystem::path> places = {platform::executable_directory() / "tessdata"};
    for (const char* system : {"/usr/share/tesseract-ocr/5/tessdata", "/usr/share/tesseract-ocr/4.00/tessdata"})
        places.emplace_back(system);
    for (const std::filesystem::path& place : places) {
        std::error_code error;
        // With an error code passed, a place that cannot be examined counts as having no model,
        // and the search goes on instead of throwing.
        if (std::filesystem::is_regular_file(place / kPictureReadingModelFile, error)) return place / kPictureReadingModelFile;
    }
    return {};
}

}  // namespace quillmere
