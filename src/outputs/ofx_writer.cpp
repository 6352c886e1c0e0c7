// OFX 2 (XML): one statement per bank account and currency, one per card,
// as GnuCash's libofx and the budgeting apps import them.
#include <ctime>
#include <optional>

#include "core/number_text.h"
#include "core/text.h"
#include "outputs/export_writers.h"
#include "outputs/staged_file.h"

namespace quillmere {
namespace {

// The banks' codes in Singapore's clearing system, as the Association of
// Banks in Singapore lists them for GIRO and FAST: DBS 7171, OCBC 7339, UOB
// 7375, HSBC Bank (Singapore) 9548, Citibank Singapore 9186, Standard
// Chartered Bank (Singapore) 9496. A bank of a
// layout a person mapped is named by its letters and digits (at most nine,
// as BANKID holds).
std::string bank_id(std::string_view bank) {
    if (bank == "DBS") return "7171";
    if (bank == "OCBC") return "7339";
    if (bank == "UOB") return "7375";
    if (bank == "HSBC") return "9548";
    if (bank == "Citibank") return "9186";
    if (bank == "Standard Chartered") return "9496";
    std::string id;
    for (const char c : bank) {
        if (id.size() == 9) break;
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) id += c;
        else if (c >= 'a' && c <= 'z') id += static_cast<char>(c - 'a' + 'A');
    }
    return id.empty() ? "UNKNOWN" : id;
}

// Whether `word` (in capitals), or its plural, stands in the text as a
// word of its own, in any case.
bool has_word(std::string_view text, std::string_view word) {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
        if (at > 0 && letter(text[at - 1])) continue;
        std::size_t i = 0;
        while (i < word.size() && upper(text[at + i]) == word[i]) ++i;
        if (i < word.size()) continue;
        std::size_t end = at + word.size();
        if (end < text.size() && upper(text[end]) == 'S') ++end;
        if (end == text.size() || !letter(text[end])) return true;
    }
    return false;
}

std::string_view transaction_type(const AccountRow& row) {
    if (has_word(row.description, "INTEREST")) return "INT";
    if (has_word(row.description, "FEE")) return "FEE";
    if (row.amount_cents > 0) return "CREDIT";
    if (row.amount_cents < 0) return "DEBIT";
    return "OTHER";
}

class OfxWriter : public ExportWriter {
public:
    OfxWriter(const std::filesystem::path& folder, const std::string& stem, const std::tm& now)
        : file_(folder, stem + ".ofx") {
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &now);
        std::string& out = file_.text();
        out +=
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
            "<?OFX OFXHEADER=\"200\" VERSION=\"211\" SECURITY=\"NONE\" "
            "OLDFILEUID=\"NONE\" "
            "NEWFILEUID=\"NONE\"?>\n"
            "<OFX>\n"
            "<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0</CODE><SEVERITY>INFO</"
            "SEVERITY></STATUS>"
            "<DTSERVER>";
        out += stamp;
        out += "</DTSERVER><LANGUAGE>ENG</LANGUAGE></SONRS></SIGNONMSGSRSV1>\n";
    }

    void begin_account(const ExportAccount& account, const ExportAccountSpan& span) override {
        std::string& out = file_.text();
        const char* message_set = account.card ? "CREDITCARDMSGSRSV1" : "BANKMSGSRSV1";
        if (open_message_set_ != message_set) {
            close_message_set();
            out += '<';
            out += message_set;
            out += ">\n";
            open_message_set_ = message_set;
        }
        card_ = account.card;
        out += card_ ? "<CCSTMTTRNRS>" : "<STMTTRNRS>";
        out += "<TRNUID>" + std::to_string(++statements_) +
               "</TRNUID><STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS>\n";
        out += card_ ? "<CCSTMTRS>" : "<STMTRS>";
        out += "<CURDEF>" + xml_text(account.currency) + "</CURDEF>";
        if (card_) {
            out += "<CCACCTFROM><ACCTID>" + xml_text(account.number) + "</ACCTID></CCACCTFROM>\n";
        } else {
            out += "<BANKACCTFROM><BANKID>";
            out += bank_id(account.bank);
            out += "</BANKID><ACCTID>" + xml_text(account.number) +
                   "</ACCTID><ACCTTYPE>CHECKING</ACCTTYPE></BANKACCTFROM>\n";
        }
        out += "<BANKTRANLIST><DTSTART>" + compact_date_text(span.first_date) + "</DTSTART><DTEND>" +
               compact_date_text(span.last_date) + "</DTEND>\n";
        last_date_ = span.last_date;
        closing_balance_ = span.closing_balance_cents;
    }

    void add(const AccountRow& row) override {
        std::string& out = file_.text();
        out += "<STMTTRN><TRNTYPE>";
        out += transaction_type(row);
        out += "</TRNTYPE><DTPOSTED>";
        out += compact_date_text(row.date);
        out += "</DTPOSTED><TRNAMT>";
        append_cents(out, row.amount_cents);
        out += "</TRNAMT><FITID>";
        out += row.transaction_id;
        out += "</FITID>";
        if (!row.payee.empty()) {
            out += "<NAME>";
            append_xml_text(out, row.payee);
            out += "</NAME>";
        }
        if (!row.memo.empty()) {
            out += "<MEMO>";
            append_xml_text(out, row.memo);
            out += "</MEMO>";
        }
        out += "</STMTTRN>\n";
        ++rows_;
        file_.flush_if_large();
    }

    void end_account() override {
        std::string& out = file_.text();
        out += "</BANKTRANLIST><LEDGERBAL><BALAMT>" + cents_text(closing_balance_.value_or(0)) +
               "</BALAMT><DTASOF>" + compact_date_text(last_date_) + "</DTASOF></LEDGERBAL>";
        out += card_ ? "</CCSTMTRS></CCSTMTTRNRS>\n" : "</STMTRS></STMTTRNRS>\n";
    }

    void complete() override {
        close_message_set();
        file_.text() += "</OFX>\n";
        file_.complete();
    }

    std::vector<WrittenOutput> claim(std::string_view stem) override {
        return {{OutputFormat::ofx, file_.claim(stem, ".ofx"), rows_}};
    }

private:
    void close_message_set() {
        if (open_message_set_.empty()) return;
        file_.text() += "</" + open_message_set_ + ">\n";
        open_message_set_.clear();
    }

    StagedFile file_;
    std::string open_message_set_;
    bool card_ = false;
    std::size_t statements_ = 0;
    std::size_t rows_ = 0;
    CalendarDate last_date_{};
    std::optional<long long> closing_balance_;
};

}  // namespace

std::unique_ptr<ExportWriter> make_ofx_writer(const std::filesystem::path& folder, const std::string& stem,
                                              const std::tm& now) {
    return std::make_unique<OfxWriter>(folder, stem, now);
}

}  // namespace quillmere
