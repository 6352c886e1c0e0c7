#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"
#include "parsers/transaction_row.h"

namespace quillmere {

// The title of the column a run that categorises its rows adds.
inline constexpr std::string_view kCategoryColumnTitle = "Category";

// The whole consolidated file: the header record and one record per row,
// each ended by `line_end`.
std::string consolidated_csv(const std::vector<TransactionRow>& rows,
                             std::string_view line_end = platform::kNativeLineEnd);

// "consolidated_statement_YYYYMMDD_HHMMSS.csv" for the given local time.
std::string consolidated_file_name(const std::tm& local_time);

// "consolidated_statement_YYYYMMDD_HHMMSS", the name without its extension.
std::string consolidated_file_stem(const std::tm& local_time);

// Writes the consolidated file as the rows come, through a fixed buffer, so
// that no run holds all its rows. The file is all or nothing: it is written
// under a temporary name in `output_dir` and gets its final name in finish(),
// once complete and on the disk. The folder (with its parents) is created at
// the first row; a writer dropped before finish() removes its temporary file
// and the folders it created, so that a failed run leaves nothing behind.
// Failures throw std::runtime_error with a message for the user.
//
// When the rights to `output_dir` or a read-only disk keep the file out of
// it, it goes to `fallback_dir` instead, when one is given.
class ConsolidatedFileWriter : public RowSink {
public:
    explicit ConsolidatedFileWriter(std::filesystem::path output_dir,
                                    std::string_view line_end = platform::kNativeLineEnd,
                                    std::optional<std::filesystem::path> fallback_dir = {});
    ~ConsolidatedFileWriter() override;
    ConsolidatedFileWriter(const ConsolidatedFileWriter&) = delete;
    ConsolidatedFileWriter& operator=(const ConsolidatedFileWriter&) = delete;

    // Each record gets the row's category in a ninth column, "Category".
    // Before the first row.
    void add_category_column() { with_category_ = true; }

    void add(const TransactionRowView& row) override;
    // Lays the records of a large batch out on two threads.
    void add_all(const std::vector<TransactionRowView>& rows) override;
    std::size_t row_count() const { return row_count_; }

    // The rows that follow belong to another statement file; take_back()
    // forgets them and keeps what came before.
    void start_file_rows();
    bool can_take_back() const override { return true; }
    void take_back() override;
    // The folder the file is being written in, once the first row came.
    const std::filesystem::path& folder() const { return output_dir_; }
    // Why the file went to the fallback folder, when it did.
    const std::optional<std::string>& fallback_reason() const { return fallback_reason_; }

    // Names the file for `local_time`; when that name is taken, "_2", "_3",
    // ... goes before ".csv": no file is ever replaced. Temporary files that
    // a killed run left in the folder more than an hour ago are removed.
    // Needs at least one row. Gives the file's path.
    std::filesystem::path finish(const std::tm& local_time);

private:
    void start_file();
    // Creates the folder and the temporary file in it; false when access to
    // it is refused, with the reason in `refused`.
    bool open_in(const std::filesystem::path& folder, std::string& refused);
    void flush();
    // The message names the file as it would be called at `local_time`
    // (now, before finish()), since its final name is given last.
    [[noreturn]] void fail(const std::string& reason);
    [[noreturn]] void fail(const std::string& reason, const std::tm& local_time);

    std::filesystem::path output_dir_;
    std::string line_end_;
    std::optional<std::filesystem::path> fallback_dir_;
    std::optional<std::string> fallback_reason_;
    std::vector<std::filesystem::path> created_folders_;
    std::filesystem::path temporary_path_;
    std::unique_ptr<platform::NewFile> file_;
    std::string buffer_;
    std::uint64_t written_ = 0;  // bytes that left the buffer for the file
    std::size_t row_count_ = 0;
    // Where the rows of the statement file being read start, in bytes and rows;
    // no bytes: after the header, which the file gets at its first row.
    std::uint64_t file_rows_start_ = 0;
    std::size_t file_rows_start_count_ = 0;
    std::uint64_t header_size_ = 0;
    bool finished_ = false;
    bool with_category_ = false;
};

// Creates `output_dir` with its parents and writes the rows there as
// ConsolidatedFileWriter does, named for `local_time`. Gives the file's path.
std::filesystem::path write_consolidated_file(const std::filesystem::path& output_dir,
                                              const std::vector<TransactionRow>& rows,
                                              const std::tm& local_time);

}  // namespace quillmere
