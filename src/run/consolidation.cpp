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

void gather_transactions(const std::vector<std::string>& file_paths, RowSink& sink,
                         const PdfReading& pdf_reading, RunReport& run, bool skip_overlaps) {
    // Each file's rows: its report, then the search for rows that earlier
    // files hold as well, then the sink.
    OverlapFinder overlaps(sink, skip_overlaps);
    for (std::size_t index = 0; index < file_paths.size(); ++index) {
        const std::string& path = file_paths[index];
        const StatementKind kind = statement_kind(path);
        FileReport& file = run.files.emplace_back();
        file.path = path;
        file.kind = kind;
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
            file.reason = is_library_failure(failure)
                              ? "cannot read " + path + ": " + failure_text(failure)
                              : std::string(failure.what());
            for (std::size_t later = index + 1; later < file_paths.size(); ++later) {
                FileReport& unread = run.files.emplace_back();
                unread.path = file_paths[later];
                unread.kind = statement_kind(unread.path);
                unread.outcome = FileOutcome::not_read;
                unread.reason = "not read: the run ended at " + path;
            }
            if (!is_library_failure(failure)) throw;
            throw std::runtime_error(file.reason);
        }
        builder.finish();
    }
    overlaps.finish();
    run.overlaps = overlaps.overlaps();
}

GatheredTransactions gather_transactions(const std::vector<std::string>& file_paths) {
    RowCollector collector;
    RunReport report;
    gather_transactions(file_paths, collector, {}, report);
    return {std::move(collector.rows), std::move(report)};
}

std::filesystem::path default_output_dir() { return platform::executable_directory() / "Output"; }

std::filesystem::path fallback_output_dir() {
    const std::filesystem::path documents = platform::documents_directory();
    return documents.empty() ? documents : documents / "Quillmere Output";
}

void consolidate(const std::vector<std::string>& file_paths, const std::filesystem::path& output_dir,
                 const RunSettings& settings, RunReport& run) {
    ConsolidatedFileWriter writer(output_dir, platform::kNativeLineEnd, settings.fallback_output_dir);
    try {
        gather_transactions(file_paths, writer, settings.pdf_reading, run, settings.skip_overlaps);
        if (settings.strict && has_problems(run)) throw ProblemsFound();
        if (writer.row_count() == 0) {
            run.run_failure = kNoTransactionsFound;
            return;
        }
        run.written_file = writer.finish(platform::local_time(std::time(nullptr)));
        run.fallback_reason = writer.fallback_reason();
        run.rows_written = writer.row_count();
    } catch (const std::exception& failure) {
        run.run_failure = failure_text(failure);
        throw;
    }
}

}  // namespace quillmere
