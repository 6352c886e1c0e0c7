#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "parsers/mapped/mapped_layout.h"

namespace quillmere {

// The largest layout file read: a layout is a few dozen lines.
inline constexpr std::size_t kMaxLayoutFileBytes = 64 * 1024;

// A layout from the text of a layout file (TOML), checked: an unknown key,
// a value of the wrong kind, a date format that is none, or a layout that
// lacks what reading needs throws LayoutError naming `file_name`, the line
// and the key.
MappedLayout read_layout_text(std::string_view text, const std::string& file_name);

// The same for the file at `path`; one larger than kMaxLayoutFileBytes, or
// one that cannot be read, is refused.
MappedLayout read_layout_file(const std::filesystem::path& path);

// The text of a layout file that reads back as `layout`.
std::string layout_file_text(const MappedLayout& layout);

// A file name for a layout, from its name: "maybank-savings.toml".
std::string layout_file_name(std::string_view layout_name);

}  // namespace quillmere
