#include "core/toml_check.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "core/file_bytes.h"
#include "core/platform.h"
#include "core/text.h"

namespace quillmere {
namespace {

void skip_blanks(std::string_view line, std::size_t& at) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
}

// A text in quotes at `at`, on one line: past it, or false.
bool skip_quoted(std::string_view line, std::size_t& at) {
    if (at >= line.size() || (line[at] != '"' && line[at] != '\'')) return false;
    const char quote = line[at];
    for (++at; at < line.size(); ++at) {
        if (quote == '"' && line[at] == '\\') {
            ++at;
            continue;
        }
        if (line[at] == quote) {
            ++at;
            return true;
        }
    }
    return false;
}

// Texts in quotes apart by commas, as an array's line holds them, a closing
// bracket allowed after them.
bool skip_quoted_list(std::string_view line, std::size_t& at) {
    for (;;) {
        skip_blanks(line, at);
        if (at < line.size() && line[at] == ']') {
            ++at;
            return true;
        }
        if (at == line.size()) return true;  // the array goes on on the next line
        if (!skip_quoted(line, at)) return false;
        skip_blanks(line, at);
        if (at < line.size() && line[at] == ',') ++at;
        else if (at < line.size() && line[at] != ']') return false;
    }
}

// Whether a line that holds text beyond ASCII has one of the shapes in which
// the TOML reader takes such text safely: `key = "text"`, `key = ["text",
// ...]` or a line of such an array's texts, a comment after it allowed.
// Other shapes (text beyond ASCII in a line the reader finds broken) reach
// a part of it that is not safe.
bool plain_text_line(std::string_view line) {
    std::size_t at = 0;
    skip_blanks(line, at);
    if (at < line.size() && line[at] == '#') return true;
    const std::size_t key = at;
    while (at < line.size() && (is_ascii_digit(line[at]) || (line[at] >= 'a' && line[at] <= 'z') ||
                                (line[at] >= 'A' && line[at] <= 'Z') || line[at] == '_' || line[at] == '-' ||
                                line[at] == '.'))
        ++at;
    bool shaped = false;
    if (at > key) {
        skip_blanks(line, at);
        if (at < line.size() && line[at] == '=') {
            ++at;
            skip_blanks(line, at);
            if (at < line.size() && line[at] == '[') {
                ++at;
                shaped = skip_quoted_list(line, at);
            } else {
                shaped = skip_quoted(line, at);
            }
        }
    } else {
        shaped = skip_quoted_list(line, at);  // a line of an array's texts
    }
    if (!shaped) return false;
    skip_blanks(line, at);
    return at == line.size() || line[at] == '#';
}

}  // namespace

std::optional<std::string> toml_text_refusal(std::string_view text, std::string_view kind) {
    if (const std::size_t bad = find_invalid_utf8(text); bad != std::string_view::npos)
        return ": not UTF-8 text (byte " + std::to_string(bad + 1) + ")";
    int line = 1;
    const auto refusal = [&line](std::string_view what) {
        return ", line " + std::to_string(line) + ": " + std::string(what);
    };
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '\n') {
            ++line;
        } else if (c == '#') {
            while (at + 1 < text.size() && text[at + 1] != '\n') ++at;
        } else if (c == '"' || c == '\'') {
            if (text.substr(at, 3) == std::string(3, c))
                return refusal("a text in three quotes: write each text on one line, in quotes \"...\"");
            for (++at; at < text.size() && text[at] != c && text[at] != '\n'; ++at)
                if (c == '"' && text[at] == '\\') ++at;  // an escaped character
            if (at < text.size() && text[at] == '\n') --at;  // the line's end is counted above
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            return refusal("a character outside quotes that " + std::string(kind) + " may not hold there");
        }
    }
    // Text beyond ASCII only on lines of the plain shapes.
    line = 1;
    for (std::size_t start = 0; start < text.size(); ++line) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view each = text.substr(start, end - start);
        const bool beyond_ascii =
            std::any_of(each.begin(), each.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        if (beyond_ascii && !plain_text_line(each))
            return refusal("a character beyond ASCII on a line that is no plain key = \"text\": " + std::string(kind) +
                           " may hold such characters only in texts in quotes");
        start = end + 1;
    }
    return std::nullopt;
}

std::string read_settings_file(const std::filesystem::path& path, std::uint64_t max_size, std::string_view kind,
                               std::string_view most) {
    const std::string name = platform::utf8_from_path(path);
    try {
        return read_file_bytes(name, max_size);
    } catch (const platform::FileTooLarge&) {
        throw std::runtime_error(std::string(base_name(name)) + ": a " + std::string(kind) + " may hold at most " +
                                 std::string(most) + "; this one is larger");
    } catch (const std::system_error& failure) {
        throw std::runtime_error("cannot read " + std::string(kind) + " " + name + ": " + failure.code().message());
    } catch (const std::exception& failure) {
        throw std::runtime_error("cannot read " + std::string(kind) + " " + name + ": " + failure.what());
    }
}

}  // namespace quillmere
