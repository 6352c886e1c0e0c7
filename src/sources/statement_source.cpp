/*
 * Opens a statement file once and keeps the outcome, a failure included, so that the head, the
 * byte stream and the workbook's sheets all come from the same open file.
 */
#include "sources/statement_source.h"

namespace quillmere {

StatementSource::StatementSource(std::string path) : path_(std::move(path)) {
    try {
        file_ = std::make_unique<FileByteSource>(path_, kMaxCsvFileSize);
        head_ = read_up_to(*file_, kHeadBytes);
        workbook_ = quillmere::workbook_format(head_);
    } catch (...) {
        file_.reset();
        head_.clear();
        open_failure_ = std::current_exception();
    }
}

ByteSource& StatementSource::bytes() {
    if (open_failure_) std::rethrow_exception(open_failure_);
    file_->seek(0);
    return *file_;
}

const std::vector<WorkbookSheet>& StatementSource::sheets() {
    if (sheets_) return *sheets_;
    if (sheets_failure_) std::rethrow_exception(sheets_failure_);
    ByteSource& file = bytes();
    try {
        if (!workbook_) throw WorkbookUnreadable("the file is no Excel workbook");
        sheets_ = read_workbook(file, *workbook_);
    } catch (const WorkbookUnreadable&) {
        // Kept so that later calls throw it again without reading; other exceptions pass unkept,
        // and the next call tries afresh.
        sheets_failure_ = std::current_exception();
        throw;
    }
    return *sheets_;
}

}  // namespace quillmere
