#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

namespace quillmere {

// Creates `folder` with its parents; one that exists already is fine. Throws
// std::runtime_error naming the folder when it cannot be had.
void create_output_folder(const std::filesystem::path& folder);

// The name `stem` + `extension` when `taken` is 1, else with "_<taken>" before
// the extension: report.csv, report_2.csv, report_3.csv, ...
std::string numbered_file_name(std::string_view stem, std::string_view extension, int taken);

// Writes `contents` into `folder` as a new file and gives its path. The file
// is written under a temporary name, made durable, and only then given its
// final name: `stem` + `extension`, or when that name is taken, the first free
// one of numbered_file_name(). A file of that name is never replaced, even by
// another process claiming the same name at the same moment. On failure
// nothing is left behind and std::runtime_error names the file.
std::filesystem::path write_new_file_under_free_name(const std::filesystem::path& folder,
                                                     std::string_view stem,
                                                     std::string_view extension,
                                                     std::string_view contents);

// Temporary files of write_new_file_under_free_name() whose names start with
// `stem_prefix`, in `folder`, last changed more than `age` ago: left behind by
// a run that was killed while writing. Removes them; failures are ignored.
void remove_abandoned_temporary_files(const std::filesystem::path& folder,
                                      std::string_view stem_prefix,
                                      std::chrono::seconds age = std::chrono::hours(1));

}  // namespace quillmere
