#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// Makes a statement's text say nothing about the person while the readers
// still read it the same way: every letter and digit of a word is replaced
// (a capital by a capital, a small letter by a small one, a digit by a
// digit, any other character by a small letter), the same word always by
// the same word, while punctuation, spacing, dates, amounts and the titles
// and labels the readers look for stay as they are. One object redacts one
// file, so that its words stay consistent throughout.
class Redactor {
public:
    // Free text, such as a statement's line or a description, word by word:
    // dates ("01 Oct 2024", "02/07", "01-08-2023"), amounts ("1,234.56",
    // "(750.00)", "10.00CR", "S$22,800"), short numbers (days, page numbers)
    // and known labels stay.
    std::string text(std::string_view text);

    // The same for a sequence of words, as a PDF page places them.
    std::vector<std::string> words(const std::vector<std::string_view>& words);

    // A CSV cell: a cell that is a date or an amount stays whole; any other
    // is redacted as text.
    std::string cell(std::string_view cell);

private:
    std::string replacement(std::string_view word);
    char next_letter(bool capital);
    char next_digit();

    std::map<std::string, std::string, std::less<>> replaced_;
    unsigned state_ = 20261216;
};

// Whether a word is one of the titles and labels that the readers look for,
// a month's name, a currency's code or name, or a bank's transaction code
// (case ignored).
bool is_kept_word(std::string_view word);

}  // namespace quillmere
