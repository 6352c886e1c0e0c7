#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/statement_kind.h"
#include "parsers/csv_export.h"
#include "parsers/mapped/mapped_layout.h"
#include "parsers/pdf_statement_forms.h"
#include "parsers/statement_facts.h"
#include "parsers/transaction_row.h"
#include "sources/pdf_pages.h"
#include "sources/pdf_pages.h"
#include "sources/statement_source.h"

namespace quillmere {

enum class FileType { pdf, csv };

// One form of statement or export that the run reads: how to tell it by
// the start of a file, and its parser. Adding a form is adding one entry to
// the table and one parser.
struct StatementFormat {
    std::string_view name;   // in the run report: "dbs-account-csv"
    std::string_view title;  // for people: "DBS/POSB account export"
    StatementKind kind;      // the file's bank and type
    FileType file_type;
    // Looks at the first records of a CSV file; none for a PDF form.
    std::function<Recognition(const CsvHead& head)> recognise;
    // Taken for a file of its type that no form recognises: what such a
    // file has always been read as.
    bool fallback;
    // Reads the file on from the source its form was told by.
    std::function<void(StatementSource& source, RowSink& rows, StatementFacts& facts, const PdfReading& pdf)> parse;
    // PDF forms: looks at the first page's lines (none for the fallback),
    // and reads the lines of a file of the form.
    PdfPageRecogniser recognise_page = nullptr;
    PdfLinesReader read_lines = nullptr;
    // A CSV form without a header, told by the shape of its records and a
    // mark only its bank prints.
    bool headerless = false;
    // The layout a person mapped, for a form that is one.
    const MappedLayout* layout = nullptr;
};

// The forms, in the order they are asked.
const std::vector<StatementFormat>& statement_formats();

// A format's answer for one file.
struct FormatAnswer {
    const StatementFormat* format;
    Recognition answer;
};

// Which format reads a file, and what each format asked said. The
// extension tells a PDF from a CSV file; among its forms the first whose
// recogniser says yes reads it, else the fallback. No format for a file that
// is neither (`why` says so), nor for a file with a CSV name whose bytes are
// of another kind (a workbook, a PDF): `refusal` then says what it is, in
// words a person can act on, and the file fails with it.
struct FormatChoice {
    const StatementFormat* format = nullptr;
    std::vector<FormatAnswer> answers;
    std::string why;
    std::string refusal;
};
// Layouts a person mapped (`layouts`) are asked after the built-in forms.
// A workbook's sheets are read whole here, once, for its reader to go on with.
FormatChoice choose_format(StatementSource& source, const std::vector<StatementFormat>& layouts = {});

// The same for a CSV file's first bytes, without the file; `file_name`
// names it in a refusal.
FormatChoice choose_csv_format(std::string_view head_bytes, std::string_view file_name = "the file",
                               const std::vector<StatementFormat>& layouts = {});

// Among the PDF forms, by a first page's lines. A PDF file's form is told
// only once its first page is read: choose_format() gives the PDF fallback,
// and the reading tells the file's facts the form it found
// (StatementFacts::format_recognised).
FormatChoice choose_pdf_format(const std::vector<std::string>& first_page_lines);

// What choose_format() says, with a PDF file's first page read as `how`
// says to tell its form.
FormatChoice explain_format(const std::string& path, const PdfReading& how,
                            const std::vector<StatementFormat>& layouts = {});

// Reads a PDF statement's pages as they come: the first tells its form
// (told to `facts`), whose reader then takes the lines of every page.
class PdfStatementReading {
public:
    PdfStatementReading(std::string path, RowSink& rows, StatementFacts& facts);
    void add_page(const std::vector<std::string>& lines);
    // After the last page; a file without pages is read as the fallback.
    void finish();

private:
    void start(const std::vector<std::string>& first_page_lines);

    std::string path_;
    RowSink& rows_;
    StatementFacts& facts_;
    std::unique_ptr<PdfStatementLines> lines_;
    int pages_ = 0;
    bool text_seen_ = false;
};

// The format a name in the run report stands for, or none.
const StatementFormat* format_named(std::string_view name);

// The bank ("DBS", "OCBC", "UOB", "HSBC", "Citibank") and whether it is a card, from the name of the
// form a file was read as ("ocbc-card-pdf").
std::string_view bank_of_format(std::string_view name);
bool is_card_format(std::string_view name);

}  // namespace quillmere
