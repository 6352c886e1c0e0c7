// Parses a generated OCBC export of 1,000,000 rows, handing the rows on as
// the run does (here to a sink that only counts them): throughput through the
// whole parse, and the process's peak memory (its high-water mark, which the
// parse sets) against the file's size. Then the banks' other exports, 500,000
// rows each, whose throughput is to be no lower than the OCBC export's.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <sys/resource.h>

#include "bank_export_builder.h"
#include "ocbc_export_builder.h"
#include "parsers/dbs/account_csv.h"
#include "parsers/dbs/card_csv.h"
#include "parsers/ocbc/account_csv.h"
#include "parsers/ocbc/card_csv.h"

namespace {

constexpr long long kRows = 1'000'000;

// The export is written on the first call and the path is reused after that. The output stream is
// local to the lambda, so it is closed and the file complete before any caller gets the path.
const std::string& export_path() {
    static const std::string path = [] {
        const auto folder = std::filesystem::temp_directory_path() / "quillmere-bench";
        std::filesystem::create_directories(folder);
        const auto file = folder / "ocbc_export.csv";
        std::ofstream out(file, std::ios::binary);
        quillmere::fixtures::write_ocbc_export(out, kRows);
        return file.string();
    }();
    return path;
}

// The mark belongs to the whole process and never falls, so it takes in the writing of the export
// as well as the parse.
double peak_memory_bytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0;  // Linux counts in KiB
}

// Counts rows without keeping them, so the sink adds next to nothing to the memory measured. Both
// ways of handing rows over must count, one at a time or in batches.
class CountingSink : public quillmere::RowSink {
public:
    void add(const quillmere::TransactionRowView&) override { ++rows; }
    void add_all(const std::vector<quillmere::TransactionRowView>& batch) override {
        rows += batch.size();
    }
    std::size_t rows = 0;
};

void OCBCParserParse(benchmark::State& state) {
    // Asking for the size also makes the file if need be, which keeps its writing out of the timed
    // loop.
    const double file_size = static_cast<double>(std::filesystem::file_size(export_path()));
    std::size_t rows = 0;
    for (auto _ : state) {
        // A new sink for each pass, so the counter shows the rows of one parse and not a sum over
        // the passes.
        CountingSink sink;
        quillmere::OCBCParser().parse(export_path(), sink);
        rows = sink.rows;
        benchmark::DoNotOptimize(rows);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(file_size) * state.iterations());
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["file_MB"] = file_size / 1e6;
    state.counters["peak_MB"] = peak_memory_bytes() / 1e6;
    state.counters["peak_per_file_size"] = peak_memory_bytes() / file_size;
}

using quillmere::fixtures::BankExportForm;

const std::string& bank_export_path(BankExportForm form) {
    static std::map<BankExportForm, std::string> paths;
    // A form asked for the first time gets an empty path, which marks its file as not written yet.
    // References into a std::map stay valid when others are added, so the one returned may be
    // kept.
    auto& path = paths[form];
    if (path.empty()) {
        const auto folder = std::filesystem::temp_directory_path() / "quillmere-bench";
        std::filesystem::create_directories(folder);
        const auto file = folder / ("bank_export_" + std::to_string(static_cast<int>(form)) + ".csv");
        std::ofstream out(file, std::ios::binary);
        quillmere::fixtures::write_bank_export(out, form, 500'000);
        path = file.string();
    }
    return path;
}

// The form is a template argument so that each parser and form makes a function of its own to
// register below.
template <typename Parser, BankExportForm form>
void BankExportParse(benchmark::State& state) {
    const std::string& path = bank_export_path(form);
    const double file_size = static_cast<double>(std::filesystem::file_size(path));
    std::size_t rows = 0;
    for (auto _ : state) {
        CountingSink sink;
        Parser().parse(path, sink);
        rows = sink.rows;
        benchmark::DoNotOptimize(rows);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(file_size) * state.iterations());
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["file_MB"] = file_size / 1e6;
}

}  // namespace

// Registered first: benchmarks run in the order of registration by default, so the other exports
// can't have raised the peak memory before it is read here. Real time is used, so the throughput
// is by the clock on the wall, not by processor time.
BENCHMARK(OCBCParserParse)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);
BENCHMARK(BankExportParse<quillmere::DBSAccountExportParser, BankExportForm::dbs_account_2016>)
    ->Name("DBSAccountExport2016")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BankExportParse<quillmere::DBSAccountExportParser, BankExportForm::dbs_account_2022>)
    ->Name("DBSAccountExport2022")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BankExportParse<quillmere::DBSAccountExportParser, BankExportForm::dbs_account_2025>)
    ->Name("DBSAccountExport2025")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BankExportParse<quillmere::DBSCardExportParser, BankExportForm::dbs_card>)
    ->Name("DBSCardExport")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BankExportParse<quillmere::OCBCCardExportParser, BankExportForm::ocbc_card>)
    ->Name("OCBCCardExport")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

BENCHMARK_MAIN();
