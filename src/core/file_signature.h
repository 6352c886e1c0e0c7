#pragma once

#include <optional>
#include <string_view>

namespace quillmere {

// What a file's first bytes say it is, where they say it plainly: "an Excel
// workbook (.xlsx)", "a PDF file", "a PNG image". None for text, which is
// what a CSV file holds. `workbook` tells a spreadsheet that can be saved as
// CSV from the other kinds.
struct FileSignature {
    std::string_view kind;
    bool workbook = false;
};
std::optional<FileSignature> file_signature(std::string_view first_bytes);

}  // namespace quillmere
