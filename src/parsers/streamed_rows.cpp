#include "parsers/streamed_rows.h"

namespace quillmere {

StreamedRows::StreamedRows(RowSink& sink, const TransactionRowView& common)
    : sink_(sink), common_(common), filling_(std::make_unique<Batch>()) {
    for (std::size_t i = 1; i < kBatches; ++i) free_.push_back(std::make_unique<Batch>());
    thread_ = std::thread([this] { hand_on_batches(); });
}

StreamedRows::~StreamedRows() { stop_thread(); }

TransactionRowView* StreamedRows::start_row(int date) {
    if (filling_->places.size() == kBatchRows) send();
    if (!filling_) return nullptr;
    Batch& batch = *filling_;
    const auto date_at = static_cast<std::uint32_t>(batch.text.size());
    char text[10];
    for (int at = 9; at >= 0; --at) {  // from the end: YYYYMMDD as YYYY/MM/DD
        if (at == 4 || at == 7) {
            text[at] = '/';
            continue;
        }
        text[at] = static_cast<char>('0' + date % 10);
        date /= 10;
    }
    batch.text.append(text, sizeof text);
    batch.places.push_back({date_at, static_cast<std::uint32_t>(batch.text.size())});
    batch.rows.push_back(common_);
    return &batch.rows.back();
}

void StreamedRows::send() {
    // The text stops growing here, so the rows can point into it.
    Batch& batch = *filling_;
    const std::string_view text = batch.text;
    for (std::size_t i = 0; i < batch.rows.size(); ++i) {
        const Batch::Place& place = batch.places[i];
        const std::size_t end = i + 1 < batch.places.size() ? batch.places[i + 1].date : text.size();
        batch.rows[i].transaction_date = text.substr(place.date, 10);
        batch.rows[i].description = text.substr(place.description, end - place.description);
    }
    std::unique_lock lock(mutex_);
    full_.push_back(std::move(filling_));
    changed_.notify_all();
    changed_.wait(lock, [this] { return !free_.empty() || sink_failed_; });
    if (sink_failed_) return;
    filling_ = std::move(free_.front());
    free_.pop_front();
}

void StreamedRows::hand_on_batches() {
    for (;;) {
        std::unique_ptr<Batch> batch;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !full_.empty() || closing_; });
            if (full_.empty()) return;
            batch = std::move(full_.front());
            full_.pop_front();
            if (sink_failed_) continue;
        }
        try {
            sink_.add_all(batch->rows);
        } catch (...) {
            std::lock_guard lock(mutex_);
            failure_ = std::current_exception();
            sink_failed_ = true;
        }
        batch->text.clear();
        batch->places.clear();
        batch->rows.clear();
        std::lock_guard lock(mutex_);
        free_.push_back(std::move(batch));
        changed_.notify_all();
    }
}

void StreamedRows::stop_thread() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        changed_.notify_all();
    }
    thread_.join();
}

void StreamedRows::finish() {
    if (filling_ && !filling_->rows.empty()) send();
    abandon();
}

void StreamedRows::abandon() {
    stop_thread();
    if (failure_) std::rethrow_exception(failure_);
}

}  // namespace quillmere
