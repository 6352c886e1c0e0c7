#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// True for the Unicode white-space characters that statements may use between
// words: the ASCII controls TAB..CR, the separators U+001C..U+001F, the space,
// NEL, NBSP and the typographic spaces of the General Punctuation block.
bool is_white_space(char32_t code_point);

// Length in bytes of the white-space character that starts `text`, or 0.
// Malformed UTF-8 is never white space.
std::size_t white_space_length_at(std::string_view text);

// Length in bytes of the white-space character that ends `text`, or 0.
std::size_t white_space_length_before_end(std::string_view text);

std::string_view trim(std::string_view text);

// The maximal runs of characters that are not white space, in order.
std::vector<std::string_view> split_tokens(std::string_view text);

// The text after the last slash or backslash: the file name with its extension.
std::string_view base_name(std::string_view path);

// Only a-z and A-Z change; every other byte is kept as it is.
std::string ascii_upper(std::string_view text);
std::string ascii_lower(std::string_view text);

inline bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

inline bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Whether `text` is as long as `shape` and has an ASCII digit wherever
// `shape` has '9', and the same byte elsewhere: fits_shape(d, "99/99/9999").
bool fits_shape(std::string_view text, std::string_view shape);

// Where the UTF-8 character after the one that starts at `at` starts.
inline std::size_t next_utf8_character(std::string_view text, std::size_t at) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    return at;
}
// How many characters UTF-8 `text` holds.
std::size_t utf8_length(std::string_view text);
// The bytes of the first `characters` characters of UTF-8 `text`; all of it
// when it holds fewer.
std::size_t utf8_prefix_size(std::string_view text, std::size_t characters);

// The offset of the first byte that is not part of valid UTF-8, or npos.
std::size_t find_invalid_utf8(std::string_view text);

// Appends a code point (no surrogate, at most U+10FFFF) in UTF-8.
void append_utf8(std::string& out, char32_t code_point);

// UTF-16 as UTF-8; a surrogate without its partner becomes U+FFFD.
std::string utf8_from_utf16(std::u16string_view utf16);

// Replaces every byte sequence that is not valid UTF-8 with U+FFFD.
std::string repair_utf8(std::string_view text);

// Text that stays on one line of a log: repaired as repair_utf8() does, with
// each C0 control character and DEL written as \n, \r, \t or \xNN.
std::string one_line_text(std::string_view text);

}  // namespace quillmere
