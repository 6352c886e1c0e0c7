#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/calendar_date.h"
#include "core/platform.h"
#include "parsers/transaction_row.h"
#include "report/output_formats.h"

namespace quillmere {

struct RunReport;

// An account as the exports name it: one bank account in one currency, or
// one card.
struct ExportAccount {
    std::string bank;    // "DBS", "OCBC"
    std::string number;  // as the consolidated file gives it
    std::string currency;
    bool card = false;
};

// What the exports need to know of an account before its rows.
struct ExportAccountSpan {
    CalendarDate first_date{};
    CalendarDate last_date{};
    // The last row's balance, when it is a whole number of cents.
    std::optional<long long> closing_balance_cents;
};

// One row as the exports write it. An account's rows come in the order of
// their days, and within a day in the order the bank booked them.
struct AccountRow {
    CalendarDate date{};
    std::string_view description;
    // The description split for the formats that have a short payee.
    std::string_view payee;
    std::string_view memo;
    // From the customer's side: a deposit or card payment positive, a
    // withdrawal or card purchase negative.
    long long amount_cents = 0;
    std::optional<long long> balance_cents;
    // Brings the account's running total to this row's opening balance
    // before the row: the account's opening balance at its first row, or
    // what happened between two statements that the run does not hold.
    std::optional<long long> brought_forward_cents;
    // The running total of the amounts (and of what was brought forward)
    // equals this row's balance, and the balance is the bank's own: a
    // program may check it.
    bool balance_checkable = false;
    // The last row of its statement in this account, checkable, with no
    // later row of the account on its day: its balance is the account's at
    // the start of the next day.
    bool closes_statement_day = false;
    // The same for a re-run and for the same row in an overlapping
    // statement; identical rows of one statement are told apart by a count.
    std::string transaction_id;
    // The row's category ("Food:Groceries", "Uncategorised"), when the run
    // gives rows categories; else empty.
    std::string_view category;
    // For half of a transfer between the person's own accounts: the account
    // the other half is in.
    const ExportAccount* transfer_account = nullptr;
};

// One export format, fed account by account.
class ExportWriter {
public:
    virtual ~ExportWriter() = default;
    virtual void begin_account(const ExportAccount& account, const ExportAccountSpan& span) = 0;
    virtual void add(const AccountRow& row) = 0;
    virtual void end_account() = 0;
    // Writes the rest: the files are complete, under temporary names.
    virtual void complete() = 0;
    // Gives the files their names, from `stem` ("consolidated_statement_
    // 20261215_101500"); never replaces a file.
    virtual std::vector<WrittenOutput> claim(std::string_view stem) = 0;
};

// A description's first 32 characters for a payee, cut at the last space
// among them when there is one, and the rest for a memo.
struct PayeeAndMemo {
    std::string_view payee;
    std::string_view memo;
};
PayeeAndMemo split_payee(std::string_view description);

// Keeps what the exports need of the rows as they come: every row the
// consolidated file gets, compactly, with the file it came from. Then hands
// them to the writers, account by account, bank accounts before cards, each
// in the order its first row came.
class ExportRows : public RowSink {
public:
    explicit ExportRows(const RunReport& report) : report_(report) {}

    // The rows that follow belong to the report's file number `file`.
    void start_file(std::size_t file);
    void add(const TransactionRowView& row) override;
    bool can_take_back() const override { return true; }
    void take_back() override;

    // Rows no format can hold (no date, no amount, no exact cents) are left
    // out of them all: each gets a finding in its file's report, naming the
    // `formats` being written. Once, after the last row.
    void note_rows_left_out(RunReport& report, const std::vector<OutputFormat>& formats) const;
    // The row that came `row`th (from 0, over every file) is half of a
    // transfer whose other half came `other`th: it goes against the other's
    // account, under `category`.
    void mark_transfer(std::size_t row, std::size_t other, std::string_view category);
    void write_to(const std::vector<ExportWriter*>& writers) const;

private:
    struct HeldRow {
        const char* description;  // in one of the description blocks
        std::uint32_t description_size;
        std::uint32_t file;
        std::uint32_t arrival;  // among the rows of its file that came here
        std::uint32_t account;
        std::int32_t date;  // YYYYMMDD; 0 when the date names no day
        long long amount_cents;
        long long balance_cents;
        bool has_amount;
        bool has_balance;
        std::uint16_t category;  // 1 + its index in categories_; 0: none
        std::uint32_t transfer_account;  // 1 + the other half's account; 0: no transfer
    };
    struct HeldFile {
        std::uint32_t rows = 0;
        std::vector<std::uint32_t> accounts;
    };

    std::uint32_t account_of(const TransactionRowView& row, std::size_t file);
    std::uint16_t category_of(std::string_view category);
    void note_left_out(const HeldRow& row, RunReport& report, const std::string& files) const;
    void write_account(std::uint32_t account, const std::vector<std::uint32_t>& rows,
                       const std::vector<ExportWriter*>& writers) const;

    const RunReport& report_;
    std::size_t file_ = 0;
    std::vector<HeldFile> files_;
    std::vector<ExportAccount> accounts_;
    std::unordered_map<std::string, std::uint32_t> account_keys_;
    std::optional<std::uint32_t> last_account_;  // of the row before, for a quick match
    std::vector<std::string> categories_;
    std::uint16_t last_category_ = 0;
    // Filled block by block, so that growing never moves what is kept.
    // Large blocks come in whole (huge) pages: filling them costs fewer
    // page faults.
    using DescriptionBlock = std::vector<char, platform::LargeBlockAllocator<char>>;
    using RowBlock = std::vector<HeldRow, platform::LargeBlockAllocator<HeldRow>>;
    std::vector<std::unique_ptr<DescriptionBlock>> descriptions_;
    std::vector<std::unique_ptr<RowBlock>> row_blocks_;
    std::size_t row_count_ = 0;
    // What was kept before the file being read, for take_back().
    struct Kept {
        std::size_t rows = 0;
        std::size_t accounts = 0;
        std::size_t description_blocks = 0;
        std::size_t last_block_size = 0;
    } before_file_;
    const HeldRow& row_at(std::size_t index) const { return (*row_blocks_[index >> 16])[index & 0xFFFF]; }
    HeldRow& row_at(std::size_t index) { return (*row_blocks_[index >> 16])[index & 0xFFFF]; }
};

}  // namespace quillmere
