#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "parsers/transaction_row.h"

namespace quillmere {

// Rows handed to a sink on a thread of their own, a batch at a time, while
// the reader reads on: the reading and what the sink does with the rows (the
// report's checks, the consolidated file) each take a core. A few batches
// are in use at once, so that memory stays the same however long the file.
//
// A row is started with its date; its description is then written into
// description_text() and may grow until the next row starts.
class StreamedRows {
public:
    // Every row is `common` (its file, account and currency) with its own
    // date, description, amounts and balance.
    StreamedRows(RowSink& sink, const TransactionRowView& common);
    // Waits for the thread; a failure of the sink then is dropped.
    ~StreamedRows();
    StreamedRows(const StreamedRows&) = delete;
    StreamedRows& operator=(const StreamedRows&) = delete;

    // Starts a row dated YYYYMMDD, whose description starts empty; gives the
    // row, for its amounts and balance. False in place of a row once the
    // sink failed: the reader stops, and finish() throws the sink's failure.
    TransactionRowView* start_row(int date);
    // The text whose end is the description of the row started last.
    std::string& description_text() { return filling_->text; }
    std::size_t description_size() const { return filling_->text.size() - filling_->places.back().description; }

    // Hands on the rows still held and waits until the sink took them all.
    // Throws the sink's failure, when it had one.
    void finish();
    // Waits until the sink is done with the rows handed on, leaving the rest:
    // the reader stopped. Throws the sink's failure, when it had one.
    void abandon();

private:
    static constexpr std::size_t kBatchRows = 8192;
    static constexpr std::size_t kBatches = 3;

    struct Batch {
        struct Place {
            std::uint32_t date;  // in text, ten characters
            std::uint32_t description;
        };
        std::string text;
        std::vector<Place> places;
        std::vector<TransactionRowView> rows;
    };

    void send();
    void stop_thread();
    void hand_on_batches();

    RowSink& sink_;
    TransactionRowView common_;
    std::unique_ptr<Batch> filling_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Batch>> full_;
    std::deque<std::unique_ptr<Batch>> free_;
    bool closing_ = false;
    bool sink_failed_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace quillmere
