/*
 * Chooses how a statement is parsed from one table, whose entries pair a layout's title and file
 * type with a recogniser, a fallback flag and a parse function. A path is sorted by statement_kind
 * first: a CSV then has its opening bytes shown to the recognisers in table order, while a PDF
 * goes to its type's fallback with no recogniser asked. The resulting choice points into the
 * table, which is built once and stays constant, so the pointer remains good.
 */
#include "run/statement_formats.h"

#include "core/csv_reader.h"
#include "core/file_bytes.h"
#include "parsers/dbs/account_csv.h"
#include "parsers/dbs/card_csv.h"
#include "parsers/dbs/consolidated_pdf.h"
#include "parsers/ocbc/account_csv.h"
#include "parsers/ocbc/card_csv.h"

namespace quillmere {
namespace {

// Gives the CSV parsers the signature that parse_dbs_statement has, so one table column holds
// both; the PDF reading goes unused.
template <typename Parser>
void parse_export_with(const std::string& path, RowSink& rows, StatementFacts& facts, const PdfReading&) {
    Parser().parse(path, rows, &facts);
}

void parse_dbs_statement(const std::string& path, RowSink& rows, StatementFacts& facts, const PdfReading& pdf) {
    DBSParser(pdf).parse(path, rows, &facts);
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
        // A shorter file would otherwise leave its head padded with NUL bytes for the recognisers
        // to see.
        bytes.resize(filled);
        return bytes;
    } catch (const std::exception&) {
        return {};
    }
}

FormatChoice choose_among(FileType file_type, const CsvHead* head) {
    FormatChoice choice;
    const StatementFormat* fallback = nullptr;
    for (const StatementFormat& format : statement_formats()) {
        if (format.file_type != file_type) continue;
        if (format.fallback) fallback = &format;
        if (format.recognise == nullptr || head == nullptr) continue;
        Recognition answer = format.recognise(*head);
        // Taken before the move below, which may empty `answer`. Later recognisers are still asked
        // after a yes, so `answers` is complete, but the first yes in table order wins.
        const bool yes = answer.recognised;
        choice.answers.push_back({&format, std::move(answer)});
        if (yes && choice.format == nullptr) {
            choice.format = &format;
            choice.why = "recognised as " + std::string(format.title) + " (" + choice.answers.back().answer.reason + ")";
        }
    }
    // `fallback` is used unchecked here, so each file type passed in needs an entry marked as
    // fallback; with two, the later one would be taken.
    if (choice.format == nullptr) {
        choice.format = fallback;
        choice.why = file_type == FileType::pdf
                         ? "read as a " + std::string(fallback->title) + ", the PDF form read so far"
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
         recognise_dbs_card_export,
         false, parse_export_with<DBSCardExportParser>},
        {"ocbc-card-csv", OCBCCardExportParser::kTitle, StatementKind::ocbc_csv, FileType::csv,
         recognise_ocbc_card_export,
         false, parse_export_with<OCBCCardExportParser>},
        {"ocbc-account-csv", "OCBC account export", StatementKind::ocbc_csv, FileType::csv,
         recognise_ocbc_account_export,
         true, parse_export_with<OCBCParser>},
        {"dbs-consolidated-pdf", "DBS consolidated statement", StatementKind::dbs_pdf, FileType::pdf, nullptr, true,
         parse_dbs_statement},
    };
    return kFormats;
}

FormatChoice choose_csv_format(std::string_view head_bytes) {
    const CsvHead head = CsvHead::read(head_bytes);
    return choose_among(FileType::csv, &head);
}

FormatChoice choose_format(const std::string& path) {
    switch (statement_kind(path)) {
        case StatementKind::dbs_pdf:
            return choose_among(FileType::pdf, nullptr);
        case StatementKind::unsupported:
            return {nullptr, {}, "not a .pdf or .csv file"};
        // The kind does not narrow the search: dbs_csv and ocbc_csv alike are tried against all
        // CSV layouts.
        default:
            return choose_csv_format(head_of(path));
    }
}

// Names are matched exactly; null when no entry has the name.
const StatementFormat* format_named(std::string_view name) {
    for (const StatementFormat& format : statement_formats())
        if (format.name == name) return &format;
    return nullptr;
}

}  // namespace quillmere
