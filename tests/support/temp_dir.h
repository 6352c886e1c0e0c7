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
// What a program of this build wrote to a file as its standard error,
// without the line the sanitizers' leak check adds at the program's exit
// when a thread it lists has just ended ("==12==Unable to get registers
// from thread 34."): the thread is gone and the check goes on without it,
// so the line is none of the program's words.
std::string read_program_errors(const std::filesystem::path& path);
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
