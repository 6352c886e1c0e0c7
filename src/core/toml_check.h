#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

// Why a settings file in TOML is refused before it is parsed, to follow its
// file name (": not UTF-8 text (byte 7)", ", line 3: ..."), or nothing.
// The TOML reader (toml++ 3.3) reaches code it assumes unreachable when
// text outside quotes, or after a line-ending backslash in a multi-line
// text, is not ASCII: such a file is refused here. Outside quotes and
// comments these files need only ASCII, and their texts fit on one line.
// `kind` names such a file in the refusal ("a layout file").
std::optional<std::string> toml_text_refusal(std::string_view text, std::string_view kind);

// The bytes of the settings file at `path`, `kind` of file ("layout file"),
// at most `max_size` (`most` in words: "64 KiB"). Throws
// std::runtime_error with words for the person: "cannot read layout file
// /x/a.toml: No such file or directory", "a.toml: a layout file may hold at
// most 64 KiB; this one is larger".
std::string read_settings_file(const std::filesystem::path& path, std::uint64_t max_size, std::string_view kind,
                               std::string_view most);

}  // namespace quillmere
