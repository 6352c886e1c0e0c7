#include "outputs/workbook_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

#include <xlsxwriter.h>

#include "core/calendar_date.h"
#include "core/platform.h"
#include "core/text.h"
#include "report/run_report.h"

namespace quillmere {
namespace {

// What a sheet holds at most, its header row included.
constexpr std::size_t kSheetRows = 1'048'576;
constexpr std::size_t kCellCharacters = 32'767;
// Columns wider than this make a table hard to read; the cell keeps it all.
constexpr std::size_t kWidestColumn = 60;

constexpr int kDateColumn = 2;
constexpr int kWithdrawalColumn = 4;
constexpr int kDepositColumn = 5;
constexpr int kBalanceColumn = 6;

// "1,234,567.89" as the amount's format shows it.
std::size_t shown_amount_width(double amount) {
    std::size_t digits = 1;
    for (double whole = std::floor(std::fabs(amount)); whole >= 10; whole /= 10) ++digits;
    return digits + (digits - 1) / 3 + 3 + (amount < 0 ? 1 : 0);
}

const char* outcome_words(FileOutcome outcome) {
    switch (outcome) {
        case FileOutcome::ok: return "read";
        case FileOutcome::no_rows: return "no rows";
        case FileOutcome::skipped: return "skipped";
        case FileOutcome::failed: return "failed";
        case FileOutcome::not_read: return "not read";
    }
    return "";
}

}  // namespace

std::string workbook_text(std::string_view text) {
    std::string cell = find_invalid_utf8(text) == std::string_view::npos ? std::string(text) : repair_utf8(text);
    for (char& c : cell)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') || c == 0x7F) c = ' ';
    if (cell.size() > kCellCharacters) cell.resize(utf8_prefix_size(cell, kCellCharacters));
    return cell;
}

struct WorkbookWriter::Formats {
    lxw_format* header;
    lxw_format* date;
    lxw_format* amount;
};

WorkbookWriter::WorkbookWriter() = default;

WorkbookWriter::~WorkbookWriter() {
    if (workbook_ == nullptr) return;
    // Dropped unfinished (a failed or cancelled run): the rows' temporary
    // files go, and no workbook is written only to be removed.
    for (lxw_worksheet* sheet : sheets_) {
        if (sheet->optimize_tmpfile != nullptr) std::fclose(sheet->optimize_tmpfile);
        sheet->optimize_tmpfile = nullptr;
        sheet->file = nullptr;
    }
    lxw_workbook_free(workbook_);
}

void WorkbookWriter::check(int error) const {
    if (error != LXW_NO_ERROR) name_->fail(lxw_strerror(static_cast<lxw_error>(error)));
}

void WorkbookWriter::start(const std::filesystem::path& folder, std::string name_hint) {
    name_.emplace(folder, std::move(name_hint));
    const std::string library_path = platform::path_for_c_library(name_->temporary_path());
    // Rows go to temporary files as they come, not into memory.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    workbook_ = workbook_new_opt(library_path.c_str(), &options);
    if (workbook_ == nullptr) {
        name_->nothing_made();
        name_->fail("the workbook could not be started");
    }
    formats_ = std::make_unique<Formats>();
    formats_->header = workbook_add_format(workbook_);
    format_set_bold(formats_->header);
    formats_->date = workbook_add_format(workbook_);
    format_set_num_format(formats_->date, "yyyy-mm-dd");
    formats_->amount = workbook_add_format(workbook_);
    format_set_num_format(formats_->amount, "#,##0.00");
    for (std::size_t column = 0; column < kColumnTitles.size(); ++column)
        widths_[column] = utf8_length(kColumnTitles[column]);
    widths_[kDateColumn] = std::max<std::size_t>(widths_[kDateColumn], 10);
    add_transactions_sheet();
}

void WorkbookWriter::add_transactions_sheet() {
    if (transactions_ != nullptr) finish_transactions_sheet();
    const std::size_t sheets = rows_ / (kSheetRows - 1);
    const std::string name = sheets == 0 ? "Transactions" : "Transactions " + std::to_string(sheets + 1);
    transactions_ = workbook_add_worksheet(workbook_, name.c_str());
    if (transactions_ == nullptr) name_->fail("the sheet " + name + " could not be added");
    sheets_.push_back(transactions_);
    for (std::size_t column = 0; column < kColumnTitles.size(); ++column)
        check(worksheet_write_string(transactions_, 0, static_cast<lxw_col_t>(column),
                                     std::string(kColumnTitles[column]).c_str(), formats_->header));
    worksheet_freeze_panes(transactions_, 1, 0);
    sheet_rows_ = 0;
}

void WorkbookWriter::finish_transactions_sheet() {
    check(worksheet_autofilter(transactions_, 0, 0, static_cast<lxw_row_t>(sheet_rows_),
                               static_cast<lxw_col_t>(kColumnTitles.size() - 1)));
    for (std::size_t column = 0; column < widths_.size(); ++column) {
        const bool amount = column >= kWithdrawalColumn && column <= kBalanceColumn;
        check(worksheet_set_column(transactions_, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column),
                                   static_cast<double>(std::min(widths_[column], kWidestColumn) + 2),
                                   amount ? formats_->amount : nullptr));
    }
}

void WorkbookWriter::write_text(lxw_worksheet* sheet, std::size_t row, int column, std::string_view text) {
    if (text.empty()) return;
    const std::string cell = workbook_text(text);
    check(worksheet_write_string(sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column), cell.c_str(),
                                 nullptr));
    if (sheet == transactions_)
        widths_[static_cast<std::size_t>(column)] =
            std::max(widths_[static_cast<std::size_t>(column)], utf8_length(cell));
}

void WorkbookWriter::add(const TransactionRowView& row) {
    if (sheet_rows_ == kSheetRows - 1) add_transactions_sheet();
    const std::size_t at = ++sheet_rows_;
    const auto sheet_row = static_cast<lxw_row_t>(at);
    write_text(transactions_, at, 0, row.source_file_name);
    write_text(transactions_, at, 1, row.account_number);
    const std::optional<CalendarDate> day = read_ymd_text(row.transaction_date);
    if (day && day->year >= 1900 && day->year <= 9999) {
        lxw_datetime date{day->year, day->month, day->day, 0, 0, 0.0};
        check(worksheet_write_datetime(transactions_, sheet_row, kDateColumn, &date, formats_->date));
    } else {
        write_text(transactions_, at, kDateColumn, row.transaction_date);
    }
    write_text(transactions_, at, 3, row.description);
    const auto write_amount = [&](int column, std::optional<double> amount) {
        // A missing amount, like one that is no number, is an empty cell, as
        // in the CSV file; an infinite one keeps the CSV file's text.
        if (!amount || std::isnan(*amount)) return;
        if (std::isinf(*amount)) return write_text(transactions_, at, column, *amount < 0 ? "-inf" : "inf");
        check(worksheet_write_number(transactions_, sheet_row, static_cast<lxw_col_t>(column), *amount,
                                     formats_->amount));
        widths_[static_cast<std::size_t>(column)] =
            std::max(widths_[static_cast<std::size_t>(column)], shown_amount_width(*amount));
    };
    write_amount(kWithdrawalColumn, row.withdrawal_amount);
    write_amount(kDepositColumn, row.deposit_amount);
    write_amount(kBalanceColumn, row.balance);
    write_text(transactions_, at, 7, row.currency);
    ++rows_;
}

void WorkbookWriter::complete(const RunReport& report) {
    finish_transactions_sheet();
    lxw_worksheet* files = workbook_add_worksheet(workbook_, "Files");
    if (files == nullptr) name_->fail("the sheet Files could not be added");
    constexpr std::array<const char*, 6> kTitles = {"File", "Read as", "Outcome", "Rows", "Findings", "Why"};
    for (std::size_t column = 0; column < kTitles.size(); ++column)
        check(worksheet_write_string(files, 0, static_cast<lxw_col_t>(column), kTitles[column], formats_->header));
    worksheet_freeze_panes(files, 1, 0);
    std::array<std::size_t, kTitles.size()> widths{};
    for (std::size_t column = 0; column < kTitles.size(); ++column) widths[column] = utf8_length(kTitles[column]);
    std::size_t row = 0;
    for (const FileReport& file : report.files) {
        if (row + 1 == kSheetRows) break;
        ++row;
        std::string why = file.reason;
        for (const Finding& finding : file.findings) {
            if (!why.empty()) why += "\n";
            why += finding.text;
        }
        const std::array<std::string, kTitles.size()> texts = {
            std::string(base_name(file.path)),
            // A file that gave no rows was read as no form, whatever was tried.
            file.outcome == FileOutcome::ok || file.format_title.empty() ? file.format_title : std::string("\u2014"),
            outcome_words(file.outcome), {}, {}, why};
        for (std::size_t column = 0; column < texts.size(); ++column) {
            write_text(files, row, static_cast<int>(column), texts[column]);
            widths[column] = std::max(widths[column], utf8_length(texts[column].substr(0, texts[column].find('\n'))));
        }
        check(worksheet_write_number(files, static_cast<lxw_row_t>(row), 3, static_cast<double>(file.rows), nullptr));
        check(worksheet_write_number(files, static_cast<lxw_row_t>(row), 4, static_cast<double>(file.findings.size()),
                                     nullptr));
    }
    for (std::size_t column = 0; column < widths.size(); ++column)
        check(worksheet_set_column(files, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column),
                                   static_cast<double>(std::min(widths[column], kWidestColumn) + 2), nullptr));
    lxw_workbook* closing = workbook_;
    workbook_ = nullptr;  // closed, whatever comes of it
    check(workbook_close(closing));
    try {
        platform::sync_file(name_->temporary_path());
    } catch (const std::system_error& failure) {
        name_->fail(failure.code().message());
    }
}

}  // namespace quillmere
