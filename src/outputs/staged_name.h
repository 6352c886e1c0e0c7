#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quillmere {

// The temporary name in `folder` that a run's file is written under until it
// is complete, when claim() gives it its final name; a file dropped before
// that is removed. Failures throw std::runtime_error naming the file.
class StagedName {
public:
    // `name_hint` is the final name as far as it is known, for the temporary
    // name and for messages.
    StagedName(std::filesystem::path folder, std::string name_hint);
    ~StagedName();
    StagedName(const StagedName&) = delete;
    StagedName& operator=(const StagedName&) = delete;

    const std::filesystem::path& temporary_path() const { return temporary_path_; }
    // No file was made under the temporary name: there is nothing to remove.
    void nothing_made() { temporary_path_.clear(); }
    // `stem` + `extension`, or, when that is taken, the first free numbered
    // name (stem_2, stem_3, ...): no file is ever replaced.
    std::filesystem::path claim(std::string_view stem, std::string_view extension);
    // Throws "cannot write <file>: <reason>".
    [[noreturn]] void fail(const std::string& reason) const;

private:
    std::filesystem::path folder_;
    std::string name_hint_;
    std::filesystem::path temporary_path_;
    bool claimed_ = false;
};

}  // namespace quillmere
