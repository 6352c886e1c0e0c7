#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quillmere::testing {

// A fresh folder, removed with everything in it at the end of its scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
// The file read as text: on Windows each CR LF comes back as LF.
std::string read_text_file(const std::filesystem::path& path);
// `text` with each LF made the platform's line end, as text files hold it.
std::string with_native_line_ends(std::string_view text);

// Makes `folder` the working directory for its scope, where the debug log goes.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::filesystem::path& folder);
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

}  // namespace quillmere::testing
