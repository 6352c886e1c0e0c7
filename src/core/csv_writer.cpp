#include "core/csv_writer.h"

#include <algorithm>

namespace quillmere {

void append_csv_field(std::string& out, std::string_view text) {
    // A plain loop: find_first_of() looks each character up in the set.
    const bool needs_quotes = std::any_of(text.begin(), text.end(), [](char c) {
        return c == ',' || c == '"' || c == '\r' || c == '\n';
    });
    if (!needs_quotes) {
        out += text;
        return;
    }
    append_quoted_csv_field(out, text);
}

void append_quoted_csv_field(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace quillmere
