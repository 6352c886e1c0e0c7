#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quillmere {

// Writes a copy of the statement at `path` that a person can share when it
// does not read as it should: it keeps the file's layout, its dates and its
// amounts, and none of the person's names, descriptions, references or
// account and card numbers (see Redactor).
// - A CSV export is written again as CSV, record by record.
// - A PDF statement becomes a text file of the words its readers see, each
//   with its place on the page: a line "page N" starts each page, then a
//   line "<left> <top> <word>" per word, in points from the page's top left.
// The copy goes to `out`, or, when a file of that name exists, to the first
// free numbered name beside it (out_2.csv): nothing is ever replaced. Gives
// the path written. Throws std::runtime_error naming the file when it
// cannot be read or is neither a CSV nor a PDF file.
std::filesystem::path save_redacted_copy(const std::string& path, const std::filesystem::path& out,
                                         const std::optional<std::string>& password = {});

// The name the copy of `path` is offered under: "statement-redacted.csv",
// "statement-redacted-lines.txt" for a PDF.
std::string redacted_copy_name(const std::string& path);

}  // namespace quillmere
