#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_source.h"
#include "core/file_bytes.h"
#include "sources/csv_reader.h"
#include "sources/workbook.h"

namespace quillmere {

// A statement file as a run reads it: opened once, its first bytes told
// apart (a CSV file, a workbook or anything else) and then read on by the
// reader of its form from the same open file. A workbook's sheets are read
// once, whoever asks first, and kept.
//
// Nothing is thrown on opening: a file that cannot be opened has no head,
// and bytes() throws why (as FileByteSource does), so that its reader tells
// the file's report.
class StatementSource {
public:
    // How much of the start is looked at to tell a file's form.
    static constexpr std::size_t kHeadBytes = 16 * 1024;

    explicit StatementSource(std::string path);
    StatementSource(const StatementSource&) = delete;
    StatementSource& operator=(const StatementSource&) = delete;

    const std::string& path() const { return path_; }
    // Up to kHeadBytes from the start; empty when the file could not be opened.
    std::string_view head() const { return head_; }
    // The workbook that the head starts, if any.
    std::optional<WorkbookFormat> workbook_format() const { return workbook_; }

    // The file's bytes, standing at the start. Throws what opening it threw.
    ByteSource& bytes();
    // A workbook's sheets, read at the first call. Throws WorkbookUnreadable
    // for one that cannot be read (each call, the same), and what opening
    // the file threw.
    const std::vector<WorkbookSheet>& sheets();

private:
    std::string path_;
    std::unique_ptr<FileByteSource> file_;
    std::exception_ptr open_failure_;
    std::string head_;
    std::optional<WorkbookFormat> workbook_;
    std::optional<std::vector<WorkbookSheet>> sheets_;
    std::exception_ptr sheets_failure_;
};

}  // namespace quillmere
