// Parses a generated 500-page DBS statement and, in the same run, times
// pdftotext (poppler-utils) on the same file, so that the two can be compared.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dbs_statement_builder.h"
#include "parsers/dbs/consolidated_pdf.h"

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

}  // namespace

BENCHMARK(DBSParserParse)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(Pdftotext)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

BENCHMARK_MAIN();
