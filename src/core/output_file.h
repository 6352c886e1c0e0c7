#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

namespace quillmere {

// A folder for the output that cannot be had, with the system's reason.
class OutputFolderError : public std::runtime_error {
public:
    OutputFolderError(const std::string& message, std::error_code code)
        : std::runtime_error(message), code(code) {}
    std::error_code code;
};

// Whether a failure to create or write in a folder comes from the rights to
// it or a read-only disk: another folder may do.
bool is_refused_access(std::error_code code);

// Creates `folder` with its parents; one that exists already is fine. Gives
// the folders it made, innermost first, so that a run that ends up writing
// nothing can take them away again. Throws OutputFolderError naming the
// folder when it cannot be had.
std::vector<std::filesystem::path> create_output_folder(const std::filesystem::path& folder);

// Removes those of `folders` (innermost first) that are still empty.
void remove_empty_folders(const std::vector<std::filesystem::path>& folders);

// The name `stem` + `extension` when `taken` is 1, else with "_<taken>" before
// the extension: report.csv, report_2.csv, report_3.csv, ...
std::string numbered_file_name(std::string_view stem, std::string_view extension, int taken);

// A temporary name in `folder` for a file that is to be called `final_name`,
// unique to this call.
std::filesystem::path temporary_path_for(const std::filesystem::path& folder,
                                         std::string_view final_name);

// Gives the complete file at `temporary_path` its final name in `folder`:
// `stem` + `extension`, or when that name is taken, the first free one of
// numbered_file_name(). A file of that name is never replaced, even by
// another process claiming the same name at the same moment. Throws
// std::system_error, or std::runtime_error when every name is taken.
std::filesystem::path claim_free_name(const std::filesystem::path& temporary_path,
                                      const std::filesystem::path& folder,
                                      std::string_view stem, std::string_view extension);

// Temporary files of temporary_path_for() whose names start with
// `name_prefix`, in `folder`, last changed more than `age` ago: left behind
// by a run that was killed while writing. Removes them; failures are ignored.
void remove_abandoned_temporary_files(const std::filesystem::path& folder,
                                      std::string_view name_prefix,
                                      std::chrono::seconds age = std::chrono::hours(1));

}  // namespace quillmere
