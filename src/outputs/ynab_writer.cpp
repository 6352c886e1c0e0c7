// YNAB's CSV import: one file per account, since YNAB imports into one
// account at a time.
#include <map>

#include "core/csv_writer.h"
#include "core/number_text.h"
#include "core/text.h"
#include "outputs/export_writers.h"
#include "outputs/staged_file.h"

namespace quillmere {
namespace {

class YnabWriter : public ExportWriter {
public:
    YnabWriter(std::filesystem::path folder, std::string stem) : folder_(std::move(folder)), stem_(std::move(stem)) {}

    void begin_account(const ExportAccount& account, const ExportAccountSpan&) override {
        // An account in several currencies is several YNAB accounts.
        const std::string key = account.bank + '\x1f' + account.number;
        auto [file, added] = files_.try_emplace(key + '\x1f' + account.currency);
        if (added) {
            file->second.suffix =
                account_name_piece(account.card ? card_last_four(account.number) : account.number);
            file->second.account = key;
            file->second.currency = account.currency;
            file->second.file = std::make_unique<StagedFile>(
                folder_, stem_ + "_ynab_" + file->second.suffix + ".csv");
            file->second.file->text() += "Date,Payee,Memo,Outflow,Inflow\n";
            ++currencies_[key];
        }
        current_ = &file->second;
    }

    void add(const AccountRow& row) override {
        std::string& out = current_->file->text();
        out += day_first_date_text(row.date);
        out += ',';
        if (row.transfer_account != nullptr) {
            // YNAB's import makes a row whose payee is "Transfer : " and an
            // account's name a transfer to that account; the memo keeps the
            // whole description.
            append_csv_field(out, "Transfer : " + export_account_name(*row.transfer_account));
            out += ',';
            append_csv_field(out, row.description);
        } else {
            append_csv_field(out, row.payee);
            out += ',';
            append_csv_field(out, row.memo);
        }
        out += ',';
        if (row.amount_cents < 0) append_cents(out, -row.amount_cents);
        out += ',';
        if (row.amount_cents >= 0) append_cents(out, row.amount_cents);
        out += '\n';
        ++current_->rows;
        current_->file->flush_if_large();
    }

    void end_account() override { current_ = nullptr; }

    void complete() override {
        for (auto& [key, file] : files_) file.file->complete();
    }

    std::vector<WrittenOutput> claim(std::string_view stem) override {
        std::vector<WrittenOutput> written;
        for (auto& [key, file] : files_) {
            std::string name = std::string(stem) + "_ynab_" + file.suffix;
            if (currencies_[file.account] > 1) name += '_' + account_name_piece(file.currency);
            written.push_back({OutputFormat::ynab, file.file->claim(name, ".csv"), file.rows});
        }
        return written;
    }

private:
    struct AccountFile {
        std::string account;  // without its currency
        std::string suffix;
        std::string currency;
        std::unique_ptr<StagedFile> file;
        std::size_t rows = 0;
    };

    std::filesystem::path folder_;
    std::string stem_;
    std::map<std::string, AccountFile> files_;
    std::map<std::string, int> currencies_;
    AccountFile* current_ = nullptr;
};

}  // namespace

std::unique_ptr<ExportWriter> make_ynab_writer(const std::filesystem::path& folder, const std::string& stem) {
    return std::make_unique<YnabWriter>(folder, stem);
}

}  // namespace quillmere
