#include "run/consolidation.h"

#include <ctime>
#include <stdexcept>

#include "core/failure_text.h"
#include "core/platform.h"
#include "core/text.h"
#include "parsers/dbs_parser.h"
#include "parsers/ocbc_parser.h"
#include "run/consolidated_file.h"
#include "run/run_report.h"

namespace quillmere {

std::string file_extension(std::string_view path) {
    const std::string_view name = base_name(path);
    const std::size_t point = name.rfind('.');
    if (point == std::string_view::npos) return {};
    if (name.find_first_not_of('.') >= point) return {};
    return ascii_lower(name.substr(point));
}

StatementKind statement_kind(std::string_view path) {
    const std::string extension = file_extension(path);
    if (extension == ".pdf") return StatementKind::dbs_pdf;
    if (extension == ".csv") return StatementKind::ocbc_csv;
    return StatementKind::unsupported;
}

namespace {

// Counts the rows on their way to the sink.
class CountingSink : public RowSink {
public:
    explicit CountingSink(RowSink& sink) : sink_(sink) {}
    void add(const TransactionRowView& row) override {
        sink_.add(row);
        ++count;
    }
    void add_all(const std::vector<TransactionRowView>& rows) override {
        sink_.add_all(rows);
        count += rows.size();
    }
    std::size_t count = 0;

private:
    RowSink& sink_;
};

}  // namespace

std::vector<FileContribution> gather_transactions(const std::vector<std::string>& file_paths,
                                                  RowSink& sink, const PdfReading& pdf_reading,
                                                  RunReport* report, bool skip_overlaps) {
    RunReport unreported;
    RunReport& run = report != nullptr ? *report : unreported;
    std::vector<FileContribution> files;
    // Each file's rows: its report, then the search for rows that earlier
    // files hold as well, then the sink.
    CountingSink counted(sink);
    OverlapFinder overlaps(counted, skip_overlaps);
    for (std::size_t index = 0; index < file_paths.size(); ++index) {
        const std::string& path = file_paths[index];
        const StatementKind kind = statement_kind(path);
        FileReport& file = run.files.emplace_back();
        file.path = path;
        file.kind = kind;
        const std::size_t counted_before = counted.count;
        overlaps.start_file(index, index + 1 == file_paths.size());
        FileReportBuilder builder(file, overlaps);
        try {
            switch (kind) {
                case StatementKind::dbs_pdf:
                    DBSParser(pdf_reading).parse(path, builder, &builder);
                    break;
                case StatementKind::ocbc_csv:
                    OCBCParser().parse(path, builder, &builder);
                    break;
                case StatementKind::unsupported:
                    break;
            }
        } catch (const std::exception& failure) {
            file.outcome = FileOutcome::failed;
            // The parsers' own failures name the file; the library's do not.
            if (!is_library_failure(failure)) {
                file.reason = failure.what();
                throw;
            }
            file.reason = "cannot read " + path + ": " + failure_text(failure);
            throw std::runtime_error(file.reason);
        }
        builder.finish();
        run.overlaps = overlaps.overlaps();
        files.push_back({path, kind, counted.count - counted_before});
    }
    return files;
}

GatheredTransactions gather_transactions(const std::vector<std::string>& file_paths) {
    RowCollector collector;
    std::vector<FileContribution> files = gather_transactions(file_paths, collector);
    return {std::move(collector.rows), std::move(files)};
}

std::filesystem::path default_output_dir() { return platform::executable_directory() / "Output"; }

std::filesystem::path fallback_output_dir() {
    const std::filesystem::path documents = platform::documents_directory();
    return documents.empty() ? documents : documents / "Quillmere Output";
}

ConsolidationOutcome consolidate(const std::vector<std::string>& file_paths,
                                 const std::filesystem::path& output_dir,
                                 const RunSettings& settings, RunReport* report) {
    RunReport unreported;
    RunReport& run = report != nullptr ? *report : unreported;
    ConsolidatedFileWriter writer(output_dir, platform::kNativeLineEnd, settings.fallback_output_dir);
    ConsolidationOutcome outcome;
    try {
        outcome.files = gather_transactions(file_paths, writer, settings.pdf_reading, &run,
                                            settings.skip_overlaps);
        outcome.row_count = writer.row_count();
        if (settings.strict && has_problems(run)) throw ProblemsFound();
        if (outcome.row_count != 0) {
            outcome.written_file = writer.finish(platform::local_time(std::time(nullptr)));
            outcome.fallback_reason = writer.fallback_reason();
        }
    } catch (const std::exception& failure) {
        run.run_failure = failure_text(failure);
        throw;
    }
    run.written_file = outcome.written_file;
    run.fallback_reason = outcome.fallback_reason;
    run.rows_written = outcome.written_file ? outcome.row_count : 0;
    return outcome;
}

}  // namespace quillmere
