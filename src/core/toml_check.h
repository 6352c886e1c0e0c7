#pragma once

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

}  // namespace quillmere
