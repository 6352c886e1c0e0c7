// Parses a generated OCBC export of 1,000,000 rows, handing the rows on as
// the run does (here to a sink that only counts them): throughput through the
// whole parse, and the process's peak memory (its high-water mark, which the
// parse sets) against the file's size.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/resource.h>

#include "ocbc_export_builder.h"
#include "parsers/ocbc/account_csv.h"

namespace {

constexpr long long kRows = 1'000'000;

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

double peak_memory_bytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0;  // Linux counts in KiB
}

class CountingSink : public quillmere::RowSink {
public:
    void add(const quillmere::TransactionRowView&) override { ++rows; }
    void add_all(const std::vector<quillmere::TransactionRowView>& batch) override {
        rows += batch.size();
    }
    std::size_t rows = 0;
};

void OCBCParserParse(benchmark::State& state) {
    const double file_size = static_cast<double>(std::filesystem::file_size(export_path()));
    std::size_t rows = 0;
    for (auto _ : state) {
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

}  // namespace

BENCHMARK(OCBCParserParse)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

BENCHMARK_MAIN();
