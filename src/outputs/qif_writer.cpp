// QIF: an account block per account, then its records; several accounts
// in one file, as GnuCash, KMyMoney and Money Manager Ex import them.
#include "core/number_text.h"
#include "core/text.h"
#include "outputs/export_writers.h"
#include "outputs/staged_file.h"
#include "report/category_rules.h"

namespace quillmere {
namespace {

// A QIF field is one line: a line break would start a field of its own.
void append_field(std::string& out, char code, std::string_view text) {
    out += code;
    append_escaped(out, text, [](char c) -> std::string_view { return is_control(c) ? " " : std::string_view(); });
    out += '\n';
}

class QifWriter : public ExportWriter {
public:
    QifWriter(const std::filesystem::path& folder, const std::string& stem) : file_(folder, stem + ".qif") {
        file_.text() += "!Option:AutoSwitch\n";
    }

    void begin_account(const ExportAccount& account, const ExportAccountSpan&) override {
        std::string& out = file_.text();
        out += "!Account\n";
        append_field(out, 'N', export_account_name(account));
        append_field(out, 'T', account.card ? "CCard" : "Bank");
        out += "^\n";
        out += account.card ? "!Type:CCard\n" : "!Type:Bank\n";
    }

    void add(const AccountRow& row) override {
        std::string& out = file_.text();
        append_field(out, 'D', day_first_date_text(row.date));
        out += 'T';
        append_cents(out, row.amount_cents);
        out += '\n';
        if (!row.payee.empty()) append_field(out, 'P', row.payee);
        if (!row.memo.empty()) append_field(out, 'M', row.memo);
        if (row.transfer_account != nullptr)
            append_field(out, 'L', '[' + export_account_name(*row.transfer_account) + ']');
        else if (!row.category.empty() && row.category != kUncategorised)
            append_field(out, 'L', row.category);
        out += "^\n";
        ++rows_;
        file_.flush_if_large();
    }

    void end_account() override {}

    void complete() override {
        file_.text() += "!Clear:AutoSwitch\n";
        file_.complete();
    }

    std::vector<WrittenOutput> claim(std::string_view stem) override {
        return {{OutputFormat::qif, file_.claim(stem, ".qif"), rows_}};
    }

private:
    StagedFile file_;
    std::size_t rows_ = 0;
};

}  // namespace

std::unique_ptr<ExportWriter> make_qif_writer(const std::filesystem::path& folder, const std::string& stem) {
    return std::make_unique<QifWriter>(folder, stem);
}

}  // namespace quillmere
