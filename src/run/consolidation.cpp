#include "run/consolidation.h"

#include <algorithm>
#include <ctime>
#include <future>
#include <memory>
#include <stdexcept>

#include "core/cancellation.h"
#include "core/failure_text.h"
#include "core/platform.h"
#include "core/text.h"
#include "formats/statement_formats.h"
#include "outputs/consolidated_file.h"
#include "outputs/export_rows.h"
#include "outputs/export_writers.h"
#include "report/run_report.h"

namespace quillmere {

namespace {

// Passes rows on to the consolidated file, and tells its failures apart from
// those of the statements being read.
class OutputGuard : public RowSink {
public:
    explicit OutputGuard(RowSink& sink) : sink_(sink) {}

    void add(const TransactionRowView& row) override {
        try {
            sink_.add(row);
        } catch (const std::exception& failure) {
            throw OutputFailed(failure_text(failure));
        }
    }
    void add_all(const std::vector<TransactionRowView>& rows) override {
        try {
            sink_.add_all(rows);
        } catch (const std::exception& failure) {
            throw OutputFailed(failure_text(failure));
        }
    }

private:
    RowSink& sink_;
};

// The run's rows on their way to the consolidated file and, when other
// formats are asked for, to the rows kept for them.
class RunRows : public RunRowSink {
public:
    RunRows(ConsolidatedFileWriter& consolidated, ExportRows* exports)
        : consolidated_(consolidated), exports_(exports) {}

    void start_file(std::size_t file) override {
        if (exports_ != nullptr) exports_->start_file(file);
    }
    void add(const TransactionRowView& row) override {
        consolidated_.add(row);
        if (exports_ != nullptr) exports_->add(row);
    }
    void add_all(const std::vector<TransactionRowView>& rows) override {
        if (exports_ == nullptr || rows.size() < 1024) {
            consolidated_.add_all(rows);
            if (exports_ != nullptr)
                for (const TransactionRowView& row : rows) exports_->add(row);
            return;
        }
        // A large batch is kept for the other formats while the consolidated
        // file lays it out.
        auto keeping = std::async(std::launch::async, [&] {
            for (const TransactionRowView& row : rows) exports_->add(row);
        });
        try {
            consolidated_.add_all(rows);
        } catch (...) {
            keeping.wait();
            throw;
        }
        keeping.get();
    }

private:
    ConsolidatedFileWriter& consolidated_;
    ExportRows* exports_;
};

// Writes the formats beside the consolidated file, each complete under a
// temporary name, then gives every file its name: the consolidated file
// first, and the others its name without the extension.
void write_outputs(ConsolidatedFileWriter& consolidated, const ExportRows& exports,
                   const RunSettings& settings, RunReport& run) {
    const std::tm now = platform::local_time(std::time(nullptr));
    std::string stem = consolidated_file_stem(now);
    std::vector<std::unique_ptr<ExportWriter>> writers;
    std::vector<ExportWriter*> feeding;
    for (OutputFormat format : settings.formats) {
        if (format == OutputFormat::consolidated) continue;
        writers.push_back(make_export_writer(format, consolidated.folder(), stem, now));
        feeding.push_back(writers.back().get());
    }
    if (!feeding.empty()) exports.write_to(feeding);
    const bool wants_consolidated =
        std::find(settings.formats.begin(), settings.formats.end(), OutputFormat::consolidated) !=
        settings.formats.end();
    try {
        if (wants_consolidated) {
            run.written_file = consolidated.finish(now);
            run.written.push_back({OutputFormat::consolidated, *run.written_file, consolidated.row_count()});
            stem = platform::utf8_from_path(run.written_file->stem());
        }
        for (const auto& writer : writers)
            for (WrittenOutput& written : writer->claim(stem)) run.written.push_back(std::move(written));
    } catch (...) {
        // A run writes all its files or none: those named already go again.
        for (const WrittenOutput& written : run.written) {
            std::error_code ignored;
            std::filesystem::remove(written.path, ignored);
        }
        run.written.clear();
        run.written_file.reset();
        throw;
    }
}

// The files from `first` on, which the run ended before reading.
// `reason` is a copy: it may come from a report that adding files moves.
void note_unread(const std::vector<std::string>& file_paths, std::size_t first, std::string reason,
                 RunReport& run) {
    for (std::size_t later = first; later < file_paths.size(); ++later) {
        FileReport& unread = run.files.emplace_back();
        unread.path = file_paths[later];
        unread.kind = statement_kind(unread.path);
        unread.outcome = FileOutcome::not_read;
        unread.reason = reason;
    }
}

}  // namespace

void gather_transactions(const std::vector<std::string>& file_paths, RowSink& sink,
                         const PdfReading& pdf_reading, RunReport& run, bool skip_overlaps,
                         const FileDone& file_done) {
    // Each file's rows: its report, then the search for rows that earlier
    // files hold as well, then the sink.
    OutputGuard output(sink);
    OverlapFinder overlaps(output, skip_overlaps);
    auto* per_file = dynamic_cast<RunRowSink*>(&sink);
    for (std::size_t index = 0; index < file_paths.size(); ++index) {
        const std::string& path = file_paths[index];
        if (pdf_reading.stop.stop_requested()) {
            note_unread(file_paths, index, "not read: the run was cancelled", run);
            throw RunCancelled();
        }
        const FormatChoice choice = choose_format(path);
        FileReport& file = run.files.emplace_back();
        file.path = path;
        file.kind = choice.format != nullptr  ? choice.format->kind
                    : choice.refusal.empty() ? StatementKind::unsupported
                                              : statement_kind(path);
        if (choice.format != nullptr) {
            file.format = choice.format->name;
            file.format_title = choice.format->title;
        }
        FileReportBuilder builder(file, overlaps);
        try {
            overlaps.start_file(index, index + 1 == file_paths.size());
            if (per_file != nullptr) per_file->start_file(index);
            if (choice.format != nullptr) choice.format->parse(path, builder, builder, pdf_reading);
            if (!choice.refusal.empty()) builder.export_failed(choice.refusal);
            builder.finish();
        } catch (const PdfPasswordNotGiven& unlocked) {
            // The person chose to leave this file out; the others are read.
            file.outcome = FileOutcome::skipped;
            file.reason = unlocked.what();
            if (file_done) file_done(run, index);
            continue;
        } catch (const RunCancelled&) {
            file.outcome = FileOutcome::not_read;
            file.reason = "not read: the run was cancelled";
            note_unread(file_paths, index + 1, file.reason, run);
            throw;
        } catch (const OutputFailed&) {
            file.outcome = FileOutcome::not_read;
            file.reason = "not read: the consolidated file could not be written";
            note_unread(file_paths, index + 1, file.reason, run);
            throw;
        } catch (const std::exception& failure) {
            file.outcome = FileOutcome::failed;
            // The parsers' own failures name the file; the library's do not.
            file.reason = is_library_failure(failure)
                              ? "cannot read " + path + ": " + failure_text(failure)
                              : std::string(failure.what());
            const std::string reason = file.reason;  // `file` moves as the rest are noted
            note_unread(file_paths, index + 1, "not read: the run ended at " + path, run);
            if (!is_library_failure(failure)) throw;
            throw std::runtime_error(reason);
        }
        if (file_done) file_done(run, index);
    }
    overlaps.finish();
    run.overlaps = overlaps.overlaps();
    for (std::size_t index = 0; index < run.files.size(); ++index)
        run.files[index].rows_left_out = overlaps.rows_left_out(index);
}

GatheredTransactions gather_transactions(const std::vector<std::string>& file_paths) {
    RowCollector collector;
    RunReport report;
    gather_transactions(file_paths, collector, {}, report);
    return {std::move(collector.rows), std::move(report)};
}

std::filesystem::path default_output_dir() { return platform::executable_directory() / "Output"; }

std::filesystem::path page_reader_program() {
#ifdef _WIN32
    const std::filesystem::path name = "quillmere-page-reader.exe";
#else
    const std::filesystem::path name = "quillmere-page-reader";
#endif
    const std::filesystem::path beside = platform::executable_directory() / name;
    const std::filesystem::path installed =
        platform::executable_directory().parent_path() / "libexec" / "quillmere" / name;
    std::error_code unknown;
    if (!std::filesystem::exists(beside, unknown) && std::filesystem::exists(installed, unknown))
        return installed;
    return beside;
}

std::filesystem::path fallback_output_dir() {
    const std::filesystem::path documents = platform::documents_directory();
    return documents.empty() ? documents : documents / "Quillmere Output";
}

void consolidate(const std::vector<std::string>& file_paths, const std::filesystem::path& output_dir,
                 const RunSettings& settings, RunReport& run) {
    ConsolidatedFileWriter writer(output_dir, platform::kNativeLineEnd, settings.fallback_output_dir);
    ExportRows exports(run);
    const bool exporting = std::any_of(settings.formats.begin(), settings.formats.end(),
                                       [](OutputFormat f) { return f != OutputFormat::consolidated; });
    RunRows rows(writer, exporting ? &exports : nullptr);
    try {
        if (settings.formats.empty()) throw std::invalid_argument("no output format was asked for");
        PdfReading reading = settings.pdf_reading;
        reading.stop = settings.stop;
        gather_transactions(file_paths, rows, reading, run, settings.skip_overlaps, settings.file_done);
        throw_if_cancelled(settings.stop);
        if (exporting) exports.note_rows_left_out(run, settings.formats);
        if (settings.strict && has_problems(run)) throw ProblemsFound();
        if (writer.row_count() == 0) {
            run.run_failure = kNoTransactionsFound;
            return;
        }
        write_outputs(writer, exports, settings, run);
        run.fallback_reason = writer.fallback_reason();
        run.rows_written = writer.row_count();
    } catch (const std::exception& failure) {
        run.run_failure = failure_text(failure);
        throw;
    }
}

}  // namespace quillmere
