#include "core/toml_check.h"

#include <stdexcept>
#include <system_error>

#include "core/file_bytes.h"
#include "core/platform.h"
#include "core/text.h"

namespace quillmere {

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
