#include "formats/statement_formats.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "core/file_signature.h"
#include "core/text.h"
#include "parsers/citibank/card_csv.h"
#include "parsers/citibank/card_pdf.h"
#include "parsers/dbs/account_csv.h"
#include "parsers/dbs/account_pdf.h"
#include "parsers/dbs/card_csv.h"
#include "parsers/dbs/card_pdf.h"
#include "parsers/dbs/consolidated_pdf.h"
#include "parsers/hsbc/account_csv.h"
#include "parsers/hsbc/card_csv.h"
#include "parsers/hsbc/card_pdf.h"
#include "parsers/ocbc/account_csv.h"
#include "parsers/ocbc/account_pdf.h"
#include "parsers/ocbc/card_csv.h"
#include "parsers/ocbc/card_pdf.h"
#include "parsers/scb/account_pdf.h"
#include "parsers/trust/card_pdf.h"
#include "parsers/uob/account_pdf.h"
#include "parsers/uob/account_xls.h"
#include "parsers/uob/card_pdf.h"
#include "parsers/uob/card_xls.h"
#include "sources/workbook.h"

namespace quillmere {
namespace {

template <typename Parser>
void parse_export_with(StatementSource& source, RowSink& rows, StatementFacts& facts, const PdfReading&) {
    Parser().parse(source, rows, &facts);
}

void parse_pdf_statement(StatementSource& source, RowSink& rows, StatementFacts& facts, const PdfReading& pdf) {
    PdfStatementReading reading(source.path(), rows, facts);
    read_pdf_pages(source.path(), pdf, [&reading](std::vector<std::string>& lines) { reading.add_page(lines); });
    reading.finish();
}

// Whether a form with a header takes the file's head read a line at a time:
// a header anywhere in it, even below a quote left open, makes it no file
// for the forms without one.
bool holds_known_header(std::string_view head_bytes, const std::vector<StatementFormat>& layouts) {
    const CsvHead lines = CsvHead::read_lines_apart(head_bytes);
    const auto takes = [&lines](const StatementFormat& format) {
        return format.file_type == FileType::csv && format.recognise && !format.headerless &&
               (format.layout == nullptr || !format.layout->headerless()) && format.recognise(lines).recognised;
    };
    return std::any_of(statement_formats().begin(), statement_formats().end(), takes) ||
           std::any_of(layouts.begin(), layouts.end(), takes);
}

// Why a file is of no layout known rather than read by the wrong form:
// forms without a header that both take it, or records that start with a
// date (no header above them) which no such form takes. None otherwise.
std::optional<std::string> unknown_headerless_layout(const CsvHead& head, const FormatChoice& choice) {
    std::vector<std::string_view> fitting;
    for (const FormatAnswer& answer : choice.answers)
        if (answer.format->headerless && answer.answer.recognised) fitting.push_back(answer.format->title);
    if (fitting.size() > 1) {
        std::string both = "unknown layout: its records fit both the " + std::string(fitting[0]);
        for (std::size_t i = 1; i < fitting.size(); ++i) both += " and the " + std::string(fitting[i]);
        return both + ", so it is read by neither";
    }
    if (choice.format != nullptr && !choice.format->fallback) return std::nullopt;
    const auto first = std::find_if(head.records().begin(), head.records().end(), [](const auto& record) {
        return std::any_of(record.begin(), record.end(), [](const std::string& cell) { return !trim(cell).empty(); });
    });
    if (first == head.records().end() || first->empty() || !read_day_first_date((*first)[0])) return std::nullopt;
    return std::string("unknown layout: its records have no header above them, and no form without a header "
                       "knows their cells");
}

FormatChoice choose_among(FileType file_type, const std::function<Recognition(const StatementFormat&)>& ask,
                          const std::vector<StatementFormat>& layouts = {}) {
    FormatChoice choice;
    const StatementFormat* fallback = nullptr;
    std::vector<const StatementFormat*> asked;
    for (const StatementFormat& format : statement_formats()) asked.push_back(&format);
    for (const StatementFormat& format : layouts) asked.push_back(&format);
    for (const StatementFormat* each : asked) {
        const StatementFormat& format = *each;
        if (format.file_type != file_type) continue;
        if (format.fallback) fallback = &format;
        if ((file_type == FileType::csv ? format.recognise == nullptr : format.recognise_page == nullptr) || !ask)
            continue;
        Recognition answer = ask(format);
        const bool yes = answer.recognised;
        choice.answers.push_back({&format, std::move(answer)});
        if (yes && choice.format == nullptr) {
            choice.format = &format;
            choice.why = "recognised as " + std::string(format.title) + " (" + choice.answers.back().answer.reason + ")";
        }
    }
    if (choice.format == nullptr) {
        choice.format = fallback;
        choice.why = file_type == FileType::pdf
                         ? "no other PDF form recognised its first page: read as a " + std::string(fallback->title) +
                               ", the PDF form read when no other fits"
                         : "no CSV layout recognised it: read as an " + std::string(fallback->title) +
                               ", the CSV form read when no other fits";
    }
    return choice;
}

}  // namespace

const std::vector<StatementFormat>& statement_formats() {
    static const std::vector<StatementFormat> kFormats = {
        {"dbs-account-csv", DBSAccountExportParser::kTitle, StatementKind::dbs_csv, FileType::csv,
         recognise_dbs_account_export, false, parse_export_with<DBSAccountExportParser>},
        {"dbs-card-csv", DBSCardExportParser::kTitle, StatementKind::dbs_csv, FileType::csv,
         recognise_dbs_card_export, false, parse_export_with<DBSCardExportParser>},
        {"ocbc-card-csv", OCBCCardExportParser::kTitle, StatementKind::ocbc_csv, FileType::csv,
         recognise_ocbc_card_export, false, parse_export_with<OCBCCardExportParser>},
        {"uob-account-xls", UOBAccountExportParser::kTitle, StatementKind::uob_xls, FileType::csv,
         recognise_uob_account_export, false, parse_export_with<UOBAccountExportParser>},
        {"uob-card-xls", UOBCardExportParser::kTitle, StatementKind::uob_xls, FileType::csv,
         recognise_uob_card_export, false, parse_export_with<UOBCardExportParser>},
        {"hsbc-account-csv", HSBCAccountExportParser::kTitle, StatementKind::hsbc_csv, FileType::csv,
         recognise_hsbc_account_export, false, parse_export_with<HSBCAccountExportParser>, nullptr, nullptr, true},
        {"hsbc-card-csv", HSBCCardExportParser::kTitle, StatementKind::hsbc_csv, FileType::csv,
         recognise_hsbc_card_export, false, parse_export_with<HSBCCardExportParser>, nullptr, nullptr, true},
        {"citibank-card-csv", CitibankCardExportParser::kTitle, StatementKind::citibank_csv, FileType::csv,
         recognise_citibank_card_export, false, parse_export_with<CitibankCardExportParser>, nullptr, nullptr,
         true},
        {"ocbc-account-csv", "OCBC account export", StatementKind::ocbc_csv, FileType::csv,
         recognise_ocbc_account_export, true, parse_export_with<OCBCParser>},
        {"dbs-account-pdf", kDBSAccountStatementTitle, StatementKind::dbs_pdf, FileType::pdf, nullptr, false,
         parse_pdf_statement, recognise_dbs_account_statement, read_dbs_account_statement},
        {"dbs-card-pdf", kDBSCardStatementTitle, StatementKind::dbs_pdf, FileType::pdf, nullptr, false,
         parse_pdf_statement, recognise_dbs_card_statement, read_dbs_card_statement},
        {"ocbc-account-pdf", kOCBCAccountStatementTitle, StatementKind::ocbc_pdf, FileType::pdf, nullptr, false,
         parse_pdf_statement, recognise_ocbc_account_statement, read_ocbc_account_statement},
        {"ocbc-card-pdf", kOCBCCardStatementTitle, StatementKind::ocbc_pdf, FileType::pdf, nullptr, false,
         parse_pdf_statement, recognise_ocbc_card_statement, read_ocbc_card_statement},
        {"uob-account-pdf", kUOBAccountStatementTitle, StatementKind::uob_pdf, FileType::pdf, nullptr, false,
         parse_pdf_statement, recognise_uob_account_statement, read_uob_account_statement},
        {"uob-card-pdf", kUOBCardStatementTitle, StatementKind::uob_pdf, FileType::pdf, nullptr, false,
         parse_pdf_statement, recognise_uob_card_statement, read_uob_card_statement},
        {"citibank-card-pdf", kCitibankCardStatementTitle, StatementKind::citibank_pdf, FileType::pdf, nullptr, false,
         parse_pdf_statement, recognise_citibank_card_statement, read_citibank_card_statement},
        {"scb-account-pdf", kSCBAccountStatementTitle, StatementKind::scb_pdf, FileType::pdf, nullptr, false,
         parse_pdf_statement, recognise_scb_account_statement, read_scb_account_statement},
        {"hsbc-card-pdf", kHSBCCardStatementTitle, StatementKind::hsbc_pdf, FileType::pdf, nullptr, false,
         parse_pdf_statement, recognise_hsbc_card_statement, read_hsbc_card_statement},
        {"trust-card-pdf", kTrustCardStatementTitle, StatementKind::trust_pdf, FileType::pdf, nullptr, false,
         parse_pdf_statement, recognise_trust_card_statement, read_trust_card_statement},
        {"dbs-consolidated-pdf", kDBSConsolidatedStatementTitle, StatementKind::dbs_pdf, FileType::pdf, nullptr,
         true, parse_pdf_statement, nullptr, read_dbs_consolidated_statement},
    };
    return kFormats;
}

FormatChoice choose_csv_format(std::string_view head_bytes, std::string_view file_name,
                               const std::vector<StatementFormat>& layouts) {
    if (const auto signature = file_signature(head_bytes); signature && !workbook_format(head_bytes)) {
        FormatChoice refused;
        refused.refusal = std::string(file_name) + " is " + std::string(signature->kind) + ", not a CSV file";
        if (signature->workbook) refused.refusal += ": open it and save it as CSV";
        refused.why = refused.refusal;
        return refused;
    }
    const CsvHead head = CsvHead::read(head_bytes);
    FormatChoice choice =
        choose_among(FileType::csv, [&head](const StatementFormat& format) { return format.recognise(head); }, layouts);
    const bool headerless_choice = choice.format == nullptr || choice.format->headerless || choice.format->fallback;
    if (headerless_choice && holds_known_header(head_bytes, layouts)) {
        // The file has a header, so no form without one reads it.
        if (choice.format != nullptr && choice.format->headerless) {
            choice.format = &*std::find_if(statement_formats().begin(), statement_formats().end(),
                                           [](const StatementFormat& format) {
                                               return format.fallback && format.file_type == FileType::csv;
                                           });
            choice.why = "a header of a known form is in its first lines, below records that hide it: read as an " +
                         std::string(choice.format->title) + ", the CSV form read when no other fits";
        }
        return choice;
    }
    if (const auto unknown = unknown_headerless_layout(head, choice)) {
        choice.format = nullptr;
        choice.refusal = *unknown;
        choice.why = *unknown;
    }
    return choice;
}

FormatChoice choose_workbook_format(StatementSource& source, const std::vector<StatementFormat>& layouts) {
    static const std::vector<WorkbookSheet> kNone;
    const std::vector<WorkbookSheet>* sheets = &kNone;
    try {
        sheets = &source.sheets();
    } catch (const std::exception&) {
        // its reader says why, when it reads it
    }
    std::optional<FormatChoice> first;
    for (const WorkbookSheet& sheet : *sheets) {
        if (sheet.csv.empty()) continue;
        FormatChoice choice = choose_csv_format(sheet.csv, "the file", layouts);
        const bool recognised = choice.format != nullptr && !choice.format->fallback;
        if (recognised || sheets->size() > 1) choice.why = "sheet \"" + sheet.name + "\": " + choice.why;
        if (recognised) return choice;
        if (!first) first = std::move(choice);
    }
    if (first) return *first;
    return choose_csv_format({}, "the file", layouts);
}

FormatChoice choose_pdf_format(const std::vector<std::string>& first_page_lines) {
    return choose_among(FileType::pdf, [&first_page_lines](const StatementFormat& format) {
        return format.recognise_page(first_page_lines);
    });
}

FormatChoice choose_format(StatementSource& source, const std::vector<StatementFormat>& layouts) {
    switch (statement_kind(source.path())) {
        case StatementKind::dbs_pdf: {
            FormatChoice choice = choose_among(FileType::pdf, nullptr);
            choice.why = "a PDF file: its first page tells its form";
            return choice;
        }
        case StatementKind::unsupported:
            return {nullptr, {}, "not a .pdf, .csv, .xls or .xlsx file", {}};
        default:
            if (source.workbook_format()) return choose_workbook_format(source, layouts);
            return choose_csv_format(source.head(), base_name(source.path()), layouts);
    }
}

FormatChoice explain_format(const std::string& path, const PdfReading& how,
                            const std::vector<StatementFormat>& layouts) {
    if (statement_kind(path) != StatementKind::dbs_pdf) {
        StatementSource source(path);
        return choose_format(source, layouts);
    }
    std::optional<std::vector<std::string>> first_page;
    read_pdf_pages(path, how, [&first_page](std::vector<std::string>& lines) {
        if (!first_page) first_page = std::move(lines);
    });
    return choose_pdf_format(first_page.value_or(std::vector<std::string>{}));
}

PdfStatementReading::PdfStatementReading(std::string path, RowSink& rows, StatementFacts& facts)
    : path_(std::move(path)), rows_(rows), facts_(facts) {}

namespace {

// The names the other banks print at the head of their statements, and
// their forms' names' start.
struct BankMark {
    std::string_view name;
    std::string_view bank;
    std::string_view forms;
};
constexpr BankMark kBankMarks[] = {
    {"United Overseas Bank", "UOB", "uob-"},
    {"Citibank Singapore", "Citibank", "citibank-"},
    {"Standard Chartered Bank", "Standard Chartered", "scb-"},
    {"HSBC Bank (Singapore)", "HSBC", "hsbc-"},
    {"Hongkong and Shanghai Banking", "HSBC", "hsbc-"},
    {"Trust Bank Singapore", "Trust", "trust-"},
};

// Reads nothing: a statement no form of its bank takes.
class UnreadStatement : public PdfStatementLines {
public:
    void start_page(int) override {}
    void apply(std::string_view) override {}
    void finish() override {}
};

}  // namespace

void PdfStatementReading::start(const std::vector<std::string>& first_page_lines) {
    const FormatChoice choice = choose_pdf_format(first_page_lines);
    const StatementFormat* format = choice.format;
    if (format->fallback) {
        // Another bank's statement in a shape none of its forms takes is
        // never read as a DBS one: it says why each of its forms refused it.
        for (const BankMark& mark : kBankMarks) {
            const bool named = std::any_of(first_page_lines.begin(), first_page_lines.end(),
                                           [&mark](const std::string& line) { return contains(line, mark.name); });
            if (!named) continue;
            std::string why;
            for (const FormatAnswer& answer : choice.answers)
                if (answer.format->name.starts_with(mark.forms))
                    why += (why.empty() ? "" : "; ") + std::string(answer.format->title) + ": " + answer.answer.reason;
            facts_.statement_form_unknown("a " + std::string(mark.bank) + " statement in a form Quillmere does not read (" +
                                          why + ")");
            lines_ = std::make_unique<UnreadStatement>();
            return;
        }
    }
    facts_.format_recognised(format->name);
    lines_ = format->read_lines(path_, rows_, &facts_);
}

void PdfStatementReading::add_page(const std::vector<std::string>& lines) {
    if (!lines_) start(lines);
    lines_->start_page(++pages_);
    for (const std::string& line : lines) {
        text_seen_ = text_seen_ || !trim(line).empty();
        lines_->apply(line);
    }
}

void PdfStatementReading::finish() {
    if (!lines_) start({});
    lines_->finish();
    facts_.pages_read(pages_);
    if (pages_ > 0 && !text_seen_) facts_.pages_without_text();
}

const StatementFormat* format_named(std::string_view name) {
    for (const StatementFormat& format : statement_formats())
        if (format.name == name) return &format;
    return nullptr;
}

std::string_view bank_of_format(std::string_view name) {
    if (name.starts_with("ocbc")) return "OCBC";
    if (name.starts_with("uob")) return "UOB";
    if (name.starts_with("hsbc")) return "HSBC";
    if (name.starts_with("citibank")) return "Citibank";
    if (name.starts_with("scb")) return "Standard Chartered";
    if (name.starts_with("trust")) return "Trust";
    return "DBS";
}

bool is_card_format(std::string_view name) { return contains(name, "-card-"); }

}  // namespace quillmere
