// Parses a generated 500-page DBS statement and, in the same run, times
// pdftotext (poppler-utils) on the same file, so that the two can be compared;
// then reads a statement of each other PDF form with the same pages and
// rows, the consolidated one first, all the same way.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "sources/pdf_pages.h"
#include "dbs_statement_builder.h"
#include "formats/statement_formats.h"
#include "parsers/dbs/consolidated_pdf.h"
#include "statement_pdf_builder.h"

namespace {

constexpr int kPages = 500;
constexpr int kLinesPerPage = 45;

const std::string& statement_path() {
    static const std::string path = [] {
        using namespace quillmere::fixtures;
        const auto file = std::filesystem::temp_directory_path() / "quillmere-bench-500-pages.pdf";
        // Transactions with their further lines fill about two listing lines
        // each; adjust the count until the statement has exactly kPages pages.
        int entries = kPages * kLinesPerPage / 2;
        for (;;) {
            const SimplePdf pdf = dbs_statement_pdf(
                synthetic_accounts(entries, {"SINGAPORE DOLLAR", "US DOLLAR", "EURO"}), kLinesPerPage);
            const int pages = static_cast<int>(pdf.page_count());
            if (pages == kPages) {
                pdf.save(file.string());
                return file.string();
            }
            entries += (kPages - pages) * kLinesPerPage / 3;
        }
    }();
    return path;
}

void DBSParserParse(benchmark::State& state) {
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = quillmere::DBSParser().parse(statement_path()).size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void Pdftotext(benchmark::State& state) {
    const std::string command = "pdftotext '" + statement_path() + "' /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("pdftotext failed; install poppler-utils");
            break;
        }
    }
}

// The same rows as the consolidated statement, as a statement of another
// form with as many pages.
const std::string& other_form_path(int form) {
    static std::string paths[5];
    std::string& path = paths[form];
    if (!path.empty()) return path;
    using namespace quillmere::fixtures;
    if (form == 0) return path = statement_path();
    const int rows = static_cast<int>(quillmere::DBSParser().parse(statement_path()).size());
    const auto printed_form = static_cast<PrintedForm>(form - 1);
    const std::vector<PrintedEntry> entries = synthetic_entries_of(printed_form, rows, 10);
    const auto pages_of = [&](int lines_per_page) {
        return one_listing_statement(printed_form, entries, {"01 Oct 2024", "31 Oct 2024", lines_per_page, true});
    };
    // All lines on one page tell how many each of kPages pages takes; of the
    // page lengths near that, the one that gives the closest page count.
    const std::size_t all_lines = pages_of(1 << 30).front().size();
    const int estimate = static_cast<int>((all_lines + kPages - 1) / kPages);
    PrintedPages pages = pages_of(estimate);
    for (int lines_per_page = std::max(1, estimate - 3); lines_per_page <= estimate + 3; ++lines_per_page) {
        PrintedPages tried = pages_of(lines_per_page);
        if (std::abs(static_cast<int>(tried.size()) - kPages) < std::abs(static_cast<int>(pages.size()) - kPages))
            pages = std::move(tried);
    }
    path = (std::filesystem::temp_directory_path() / ("quillmere-bench-form-" + std::to_string(form) + ".pdf")).string();
    pdf_of_pages(pages).save(path);
    return path;
}

void ReadPdfStatement(benchmark::State& state) {
    const std::string& path = other_form_path(static_cast<int>(state.range(0)));
    std::size_t rows = 0;
    int pages = 0;
    std::string format;
    for (auto _ : state) {
        pages = 0;
        quillmere::RowCollector collector;
        struct Facts : quillmere::StatementFacts {
            std::string* format;
            void format_recognised(std::string_view name) override { *format = name; }
        } facts;
        facts.format = &format;
        quillmere::PdfStatementReading reading(path, collector, facts);
        quillmere::read_pdf_pages(path, {}, [&](std::vector<std::string>& lines) {
            reading.add_page(lines);
            ++pages;
        });
        reading.finish();
        rows = collector.rows.size();
    }
    state.SetLabel(format);
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["pages"] = static_cast<double>(pages);
}

}  // namespace

BENCHMARK(ReadPdfStatement)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(DBSParserParse)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(Pdftotext)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

BENCHMARK_MAIN();
