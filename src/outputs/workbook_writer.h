#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outputs/staged_name.h"
#include "parsers/transaction_row.h"

struct lxw_workbook;
struct lxw_worksheet;

namespace quillmere {

struct RunReport;

// The consolidated table as an Excel workbook: a sheet "Transactions" with
// the eight columns (dates as dates, amounts as numbers, every text as a
// string, never a formula), the header bold and frozen, a filter on it and
// the columns as wide as their content; and a sheet "Files" with what each
// file gave. Rows are written as they come, in constant memory. Like the
// other files of a run it is written under a temporary name and gets its
// name in claim(); one dropped before that is removed. Failures throw
// std::runtime_error naming the file.
class WorkbookWriter : public RowSink {
public:
    WorkbookWriter();
    ~WorkbookWriter() override;
    WorkbookWriter(const WorkbookWriter&) = delete;
    WorkbookWriter& operator=(const WorkbookWriter&) = delete;

    // Starts the workbook in `folder`, which must exist, before the first row.
    void start(const std::filesystem::path& folder, std::string name_hint);
    bool started() const { return workbook_ != nullptr; }
    void add(const TransactionRowView& row) override;
    std::size_t row_count() const { return rows_; }
    // Writes the "Files" sheet from `report` and completes the file.
    void complete(const RunReport& report);
    // `stem`.xlsx, or the first free numbered name: never replaces a file.
    std::filesystem::path claim(std::string_view stem) { return name_->claim(stem, ".xlsx"); }

private:
    struct Formats;

    // A sheet of transactions with its header; a table longer than a sheet
    // goes on in the next.
    void add_transactions_sheet();
    void finish_transactions_sheet();
    void check(int error) const;
    void write_text(lxw_worksheet* sheet, std::size_t row, int column, std::string_view text);

    std::optional<StagedName> name_;
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* transactions_ = nullptr;  // the sheet rows go to now
    std::vector<lxw_worksheet*> sheets_;     // of transactions, so far
    std::size_t sheet_rows_ = 0;            // on it, below its header
    std::unique_ptr<Formats> formats_;
    std::size_t rows_ = 0;
    // The widest cell of each column so far, in characters.
    std::array<std::size_t, 8> widths_{};
};

// A text as a workbook holds it: valid UTF-8 (what is not becomes U+FFFD),
// control characters but tab and line feed as spaces, and at most the
// 32,767 characters a cell takes.
std::string workbook_text(std::string_view text);

}  // namespace quillmere
