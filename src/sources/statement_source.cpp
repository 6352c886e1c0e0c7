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
        const WorkbookLimits limits;
        if (!workbook_) throw WorkbookUnreadable("the file is no Excel workbook");
        if (file.size_hint() >= limits.max_unpacked_bytes)
            throw WorkbookUnreadable("the workbook is too large (1 GiB or more)");
        const std::string bytes = read_all(file);
        sheets_ = *workbook_ == WorkbookFormat::xls ? read_xls(bytes, limits) : read_xlsx(bytes, limits);
    } catch (const WorkbookUnreadable&) {
        sheets_failure_ = std::current_exception();
        throw;
    }
    return *sheets_;
}

}  // namespace quillmere
