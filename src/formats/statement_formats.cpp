#include "formats/statement_formats.h"

#include <functional>
#include <memory>

#include "core/csv_reader.h"
#include "core/file_bytes.h"
#include "core/file_signature.h"
#include "core/text.h"
#include "parsers/dbs/account_csv.h"
#include "parsers/dbs/account_pdf.h"
#include "parsers/dbs/card_csv.h"
#include "parsers/dbs/card_pdf.h"
#include "parsers/dbs/consolidated_pdf.h"
#include "parsers/ocbc/account_csv.h"
#include "parsers/ocbc/account_pdf.h"
#include "parsers/ocbc/card_csv.h"
#include "parsers/ocbc/card_pdf.h"

namespace quillmere {
namespace {

template <typename Parser>
void parse_export_with(const std::string& path, RowSink& rows, StatementFacts& facts, const PdfReading&) {
    Parser().parse(path, rows, &facts);
}

void parse_pdf_statement(const std::string& path, RowSink& rows, StatementFacts& facts, const PdfReading& pdf) {
    PdfStatementReading reading(path, rows, facts);
    read_pdf_pages(path, pdf, [&reading](std::vector<std::string>& lines) { reading.add_page(lines); });
    reading.finish();
}

// Up to CsvHead::kBytes from the file's start; nothing when it cannot be
// read, which its parser then reports.
std::string head_of(const std::string& path) {
    try {
        FileByteSource source(path, kMaxCsvFileSize);
        std::string bytes(CsvHead::kBytes, '\0');
        std::size_t filled = 0;
        while (filled < bytes.size()) {
            const std::size_t got = source.read(bytes.data() + filled, bytes.size() - filled);
            if (got == 0) break;
            filled += got;
        }
        bytes.resize(filled);
        return bytes;
    } catch (const std::exception&) {
        return {};
    }
}

FormatChoice choose_among(FileType file_type, const std::function<Recognition(const StatementFormat&)>& ask) {
    FormatChoice choice;
    const StatementFormat* fallback = nullptr;
    for (const StatementFormat& format : statement_formats()) {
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
        {"dbs-consolidated-pdf", kDBSConsolidatedStatementTitle, StatementKind::dbs_pdf, FileType::pdf, nullptr,
         true, parse_pdf_statement, nullptr, read_dbs_consolidated_statement},
    };
    return kFormats;
}

FormatChoice choose_csv_format(std::string_view head_bytes, std::string_view file_name) {
    if (const auto signature = file_signature(head_bytes)) {
        FormatChoice refused;
        refused.refusal = std::string(file_name) + " is " + std::string(signature->kind) + ", not a CSV file";
        if (signature->workbook) refused.refusal += ": open it and save it as CSV";
        refused.why = refused.refusal;
        return refused;
    }
    const CsvHead head = CsvHead::read(head_bytes);
    return choose_among(FileType::csv, [&head](const StatementFormat& format) { return format.recognise(head); });
}

FormatChoice choose_pdf_format(const std::vector<std::string>& first_page_lines) {
    return choose_among(FileType::pdf, [&first_page_lines](const StatementFormat& format) {
        return format.recognise_page(first_page_lines);
    });
}

FormatChoice choose_format(const std::string& path) {
    switch (statement_kind(path)) {
        case StatementKind::dbs_pdf: {
            FormatChoice choice = choose_among(FileType::pdf, nullptr);
            choice.why = "a PDF file: its first page tells its form";
            return choice;
        }
        case StatementKind::unsupported:
            return {nullptr, {}, "not a .pdf or .csv file", {}};
        default:
            return choose_csv_format(head_of(path), base_name(path));
    }
}

FormatChoice explain_format(const std::string& path, const PdfReading& how) {
    if (statement_kind(path) != StatementKind::dbs_pdf) return choose_format(path);
    std::optional<std::vector<std::string>> first_page;
    read_pdf_pages(path, how, [&first_page](std::vector<std::string>& lines) {
        if (!first_page) first_page = std::move(lines);
    });
    return choose_pdf_format(first_page.value_or(std::vector<std::string>{}));
}

PdfStatementReading::PdfStatementReading(std::string path, RowSink& rows, StatementFacts& facts)
    : path_(std::move(path)), rows_(rows), facts_(facts) {}

void PdfStatementReading::start(const std::vector<std::string>& first_page_lines) {
    const StatementFormat* format = choose_pdf_format(first_page_lines).format;
    facts_.format_recognised(format->name);
    lines_ = format->read_lines(path_, rows_, &facts_);
}

void PdfStatementReading::add_page(const std::vector<std::string>& lines) {
    if (!lines_) start(lines);
    lines_->start_page(++pages_);
    for (const std::string& line : lines) lines_->apply(line);
}

void PdfStatementReading::finish() {
    if (!lines_) start({});
    lines_->finish();
    facts_.pages_read(pages_);
}

const StatementFormat* format_named(std::string_view name) {
    for (const StatementFormat& format : statement_formats())
        if (format.name == name) return &format;
    return nullptr;
}

std::string_view bank_of_format(std::string_view name) { return name.starts_with("ocbc") ? "OCBC" : "DBS"; }

bool is_card_format(std::string_view name) { return contains(name, "-card-"); }

}  // namespace quillmere
