#include "outputs/consolidated_file.h"

#include <ctime>
#include <future>
#include <stdexcept>
#include <string>
#include <system_error>

#include "core/csv_writer.h"
#include "core/number_text.h"
#include "core/output_file.h"

namespace quillmere {
namespace {

constexpr std::string_view kFileNamePrefix = "consolidated_statement_";
constexpr std::string_view kFileExtension = ".csv";
constexpr std::size_t kBufferSize = 1 << 20;

void append_amount(std::string& record, const std::optional<double>& amount) {
    if (amount) append_number(record, *amount);
}

void append_header(std::string& out, std::string_view line_end, bool with_category) {
    for (std::size_t i = 0; i < kColumnTitles.size(); ++i) {
        if (i != 0) out += ',';
        out += kColumnTitles[i];
    }
    if (with_category) {
        out += ',';
        out += kCategoryColumnTitle;
    }
    out += line_end;
}

void append_record(std::string& out, const TransactionRowView& row, std::string_view line_end,
                   bool with_category = false) {
    append_csv_field(out, row.source_file_name);
    out += ',';
    append_csv_field(out, row.account_number);
    out += ',';
    append_csv_field(out, row.transaction_date);
    out += ',';
    append_csv_field(out, row.description);
    out += ',';
    append_amount(out, row.withdrawal_amount);
    out += ',';
    append_amount(out, row.deposit_amount);
    out += ',';
    append_number(out, row.balance);
    out += ',';
    append_csv_field(out, row.currency);
    if (with_category) {
        out += ',';
        append_csv_field(out, row.category);
    }
    out += line_end;
}

}  // namespace

std::string consolidated_csv(const std::vector<TransactionRow>& rows, std::string_view line_end) {
    std::string out;
    append_header(out, line_end, false);
    for (const TransactionRow& row : rows) append_record(out, view_of(row), line_end);
    return out;
}

std::string consolidated_file_stem(const std::tm& local_time) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local_time);
    return std::string(kFileNamePrefix) + stamp;
}

std::string consolidated_file_name(const std::tm& local_time) {
    return consolidated_file_stem(local_time) + std::string(kFileExtension);
}

ConsolidatedFileWriter::ConsolidatedFileWriter(std::filesystem::path output_dir,
                                               std::string_view line_end,
                                               std::optional<std::filesystem::path> fallback_dir)
    : output_dir_(std::move(output_dir)), line_end_(line_end), fallback_dir_(std::move(fallback_dir)) {}

ConsolidatedFileWriter::~ConsolidatedFileWriter() {
    if (finished_) return;
    file_.reset();
    std::error_code ignored;
    if (!temporary_path_.empty()) std::filesystem::remove(temporary_path_, ignored);
    remove_empty_folders(created_folders_);
}

void ConsolidatedFileWriter::fail(const std::string& reason) {
    fail(reason, platform::local_time(std::time(nullptr)));
}

void ConsolidatedFileWriter::fail(const std::string& reason, const std::tm& local_time) {
    const std::filesystem::path name = output_dir_ / consolidated_file_name(local_time);
    throw std::runtime_error("cannot write " + platform::utf8_from_path(name) + ": " + reason);
}

bool ConsolidatedFileWriter::open_in(const std::filesystem::path& folder, std::string& refused) {
    output_dir_ = folder;
    try {
        created_folders_ = create_output_folder(folder);
    } catch (const OutputFolderError& failure) {
        if (!is_refused_access(failure.code)) throw;
        refused = failure.what();
        return false;
    }
    remove_abandoned_temporary_files(folder, kFileNamePrefix);
    temporary_path_ = temporary_path_for(
        folder, consolidated_file_name(platform::local_time(std::time(nullptr))));
    try {
        file_ = std::make_unique<platform::NewFile>(temporary_path_);
    } catch (const std::system_error& failure) {
        temporary_path_.clear();  // not ours to remove
        remove_empty_folders(created_folders_);
        created_folders_.clear();
        if (!is_refused_access(failure.code()) || !fallback_dir_) fail(failure.code().message());
        refused = "cannot write in the folder " + platform::utf8_from_path(folder) + ": " +
                  failure.code().message();
        return false;
    }
    return true;
}

void ConsolidatedFileWriter::start_file() {
    std::string refused;
    const std::filesystem::path wanted = output_dir_;
    if (!open_in(wanted, refused)) {
        if (!fallback_dir_) throw std::runtime_error(refused);
        fallback_reason_ = refused;
        std::string refused_too;
        if (!open_in(*fallback_dir_, refused_too)) throw std::runtime_error(refused + "; " + refused_too);
    }
    buffer_.reserve(kBufferSize);
    append_header(buffer_, line_end_, with_category_);
    header_size_ = buffer_.size();
}

void ConsolidatedFileWriter::flush() {
    try {
        file_->write(buffer_);
    } catch (const std::system_error& failure) {
        fail(failure.code().message());
    }
    written_ += buffer_.size();
    buffer_.clear();
}

void ConsolidatedFileWriter::start_file_rows() {
    file_rows_start_ = file_ ? written_ + buffer_.size() : 0;
    file_rows_start_count_ = row_count_;
}

void ConsolidatedFileWriter::take_back() {
    if (!file_) return;
    const std::uint64_t keep = file_rows_start_ != 0 ? file_rows_start_ : header_size_;
    if (keep >= written_) {
        buffer_.resize(static_cast<std::size_t>(keep - written_));
    } else {
        buffer_.clear();
        try {
            file_->cut_to(keep);
        } catch (const std::system_error& failure) {
            fail(failure.code().message());
        }
        written_ = keep;
    }
    row_count_ = file_rows_start_count_;
}

void ConsolidatedFileWriter::add(const TransactionRowView& row) {
    if (!file_) start_file();
    append_record(buffer_, row, line_end_, with_category_);
    ++row_count_;
    if (buffer_.size() >= kBufferSize - kBufferSize / 8) flush();
}

void ConsolidatedFileWriter::add_all(const std::vector<TransactionRowView>& rows) {
    // Stretches of rows whose records take about a buffer: the second half of
    // each is laid out on another thread while this one does the first.
    constexpr std::size_t kStretchBytes = kBufferSize;
    constexpr std::size_t kWorthASecondThread = 1024;
    const auto record_size = [](const TransactionRowView& row) {
        return row.source_file_name.size() + row.account_number.size() +
               row.transaction_date.size() + row.description.size() + row.currency.size() +
               row.category.size() + 80;
    };
    std::size_t start = 0;
    while (start < rows.size()) {
        std::size_t end = start;
        std::size_t bytes = 0;
        while (end < rows.size() && bytes < kStretchBytes) bytes += record_size(rows[end++]);
        if (end - start < kWorthASecondThread) {
            for (std::size_t i = start; i < end; ++i) add(rows[i]);
        } else {
            if (!file_) start_file();
            const std::size_t half = start + (end - start) / 2;
            auto second_half = std::async(std::launch::async, [&, half, end] {
                std::string text;
                text.reserve(bytes);
                for (std::size_t i = half; i < end; ++i) append_record(text, rows[i], line_end_, with_category_);
                return text;
            });
            for (std::size_t i = start; i < half; ++i) append_record(buffer_, rows[i], line_end_, with_category_);
            buffer_ += second_half.get();
            row_count_ += end - start;
            if (buffer_.size() >= kBufferSize - kBufferSize / 8) flush();
        }
        start = end;
    }
}

std::filesystem::path ConsolidatedFileWriter::finish(const std::tm& local_time) {
    if (!file_) throw std::logic_error("a consolidated file needs at least one row");
    flush();
    try {
        file_->sync_and_close();
        const std::filesystem::path written =
            claim_free_name(temporary_path_, output_dir_, consolidated_file_stem(local_time), kFileExtension);
        finished_ = true;
        return written;
    } catch (const std::system_error& failure) {
        fail(failure.code().message(), local_time);
    } catch (const std::runtime_error& failure) {
        fail(failure.what(), local_time);
    }
}

std::filesystem::path write_consolidated_file(const std::filesystem::path& output_dir,
                                              const std::vector<TransactionRow>& rows,
                                              const std::tm& local_time) {
    ConsolidatedFileWriter writer(output_dir);
    for (const TransactionRow& row : rows) writer.add(view_of(row));
    return writer.finish(local_time);
}

}  // namespace quillmere
