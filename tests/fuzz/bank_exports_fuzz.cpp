// Any file contents, read as each of the banks' other exports: rows or a
// failure, never a crash; the rows come newest first, each with a positive
// amount at most on each side, and each balance is the one after it plus its
// deposit less its withdrawal. Read as they come (the DBS/POSB exports), the
// rows left after any taking back are those of reading the file whole.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <fstream>
#include <mutex>

#include "core/byte_source.h"
#include "parsers/dbs/account_csv.h"
#include "parsers/dbs/card_csv.h"
#include "parsers/ocbc/card_csv.h"

namespace {

class CheckingSink : public quillmere::RowSink {
public:
    void add(const quillmere::TransactionRowView& row) override {
        const long long balance = std::llround(row.balance * 100);
        if (!rows_.empty()) {
            if (row.transaction_date > previous_date_) std::abort();
            if (balance != previous_balance_ + previous_change_) std::abort();
        }
        const auto cents = [](const std::optional<double>& amount) {
            if (amount && !(*amount > 0)) std::abort();
            return amount ? std::llround(*amount * 100) : 0LL;
        };
        previous_date_ = std::string(row.transaction_date);
        previous_balance_ = balance;
        // The older row's balance is this one's less its deposit plus its withdrawal.
        previous_change_ = cents(row.withdrawal_amount) - cents(row.deposit_amount);
        rows_.push_back(balance);
    }

private:
    std::vector<long long> rows_;
    std::string previous_date_;
    long long previous_balance_ = 0;
    long long previous_change_ = 0;
};

// Keeps the rows as reading as they come leaves them: what it took back is gone.
class TakingBackSink : public quillmere::RowSink {
public:
    void add(const quillmere::TransactionRowView& row) override {
        std::lock_guard lock(mutex_);
        rows.add(row);
    }
    bool can_take_back() const override { return true; }
    void take_back() override { rows.rows.clear(); }

    std::mutex mutex_;
    quillmere::RowCollector rows;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillmere;
    if (size == 0) return 0;
    const struct {
        const ExportTableLayout& layout;
        ExportSummary (*summarise)(const ExportListing&);
    } forms[] = {
        {dbs_account_export_layout(), summarise_dbs_account_export},
        {dbs_card_export_layout(), summarise_dbs_card_export},
        {ocbc_card_export_layout(), summarise_ocbc_card_export},
    };
    const auto& form = forms[data[0] % 3];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        TextByteSource source(text);
        ExportListing listing = read_export_listing(source, form.layout);
        const ExportSummary summary = form.summarise(listing);
        CheckingSink sink;
        StatementFacts facts;
        hand_on_export("fuzz.csv", listing, summary, sink, facts);
    } catch (const std::runtime_error&) {
    }
    if (data[0] % 3 == 2) return 0;  // the OCBC card export is always read whole
    std::ofstream("fuzz_export.csv", std::ios::binary | std::ios::trunc) << text;
    const auto parse = [&](RowSink& sink) {
        StatementSource source("fuzz_export.csv");
        if (data[0] % 3 == 0) {
            DBSAccountExportParser().parse(source, sink);
        } else {
            DBSCardExportParser().parse(source, sink);
        }
    };
    // A file that fails notes it in the debug log, which the fuzzing sends
    // nowhere and which then refuses: both readings give no rows anyway.
    try {
        RowCollector whole;
        parse(whole);
        TakingBackSink streamed;
        parse(streamed);
        if (streamed.rows.rows != whole.rows) std::abort();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
