/*
 * Helpers for recognisers that search a first page by its words: words_of_lines() splits the lines
 * once, and the searches then go through the result line by line.
 */
#include "parsers/pdf_statement_forms.h"

#include "core/text.h"

namespace quillmere {

std::vector<std::vector<std::string_view>> words_of_lines(const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string_view>> words;
    words.reserve(lines.size());
    // The words are views into `lines`, so those strings must outlive the result.
    for (const std::string& line : lines) words.push_back(split_tokens(line));
    return words;
}

bool any_line_holds(const std::vector<std::vector<std::string_view>>& lines, std::string_view phrase, bool at_start) {
    for (const auto& words : lines)
        if (holds_phrase(words, phrase, at_start)) return true;
    return false;
}

bool any_header_starts(const std::vector<std::vector<std::string_view>>& lines, std::string_view phrase) {
    // `last` is a header's bottom line, so a stacked header is found once the loop reaches its
    // lowest line.
    for (std::size_t last = 0; last < lines.size(); ++last)
        if (header_starting(lines, last, phrase)) return true;
    return false;
}

std::string printed_period_text(const std::vector<std::vector<std::string_view>>& lines) {
    // A period on any line goes before a statement date, even one printed higher up.
    for (const auto& words : lines) {
        if (const auto period = period_in(words))
            return "the period " + period->first.to_ymd_text() + " to " + period->last.to_ymd_text();
    }
    if (const auto closing = statement_date_in(lines)) return "the statement date " + closing->to_ymd_text();
    return {};
}

}  // namespace quillmere
