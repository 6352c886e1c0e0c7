#include "run/consolidation.h"

#include <algorithm>
#include <ctime>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <stdexcept>

#include "core/cancellation.h"
#include "core/failure_text.h"
#include "core/platform.h"
#include "core/text.h"
#include "formats/statement_formats.h"
#include "outputs/consolidated_file.h"
#include "outputs/export_rows.h"
#include "outputs/export_writers.h"
#include "outputs/workbook_writer.h"
#include "report/run_report.h"
#include "transfers/transfer_matching.h"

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
    bool can_take_back() const override { return sink_.can_take_back(); }
    void take_back() override {
        try {
            sink_.take_back();
        } catch (const std::exception& failure) {
            throw OutputFailed(failure_text(failure));
        }
    }

private:
    RowSink& sink_;
};

// Rows kept whole until every file was read, with their bank's categories.
class KeptRows {
public:
    void start_file() { before_file_ = rows_.rows.size(); }
    void take_back() {
        rows_.rows.resize(before_file_);
        categories_.resize(before_file_);
        files_.resize(before_file_);
    }
    void add(const TransactionRowView& row, std::size_t file) {
        rows_.add(row);
        categories_.emplace_back(row.category);
        files_.push_back(file);
    }
    std::size_t size() const { return rows_.rows.size(); }
    std::size_t file(std::size_t index) const { return files_[index]; }
    TransactionRowView view(std::size_t index) const {
        TransactionRowView row = view_of(rows_.rows[index]);
        row.category = categories_[index];
        return row;
    }
    void clear() {
        rows_.rows = {};
        categories_ = {};
        files_ = {};
    }

private:
    RowCollector rows_;
    std::vector<std::string> categories_;
    std::vector<std::size_t> files_;
    std::size_t before_file_ = 0;
};

// What matching made of one row of the run.
struct RowInTransfer {
    SpendingRow kind = SpendingRow::ordinary;
    std::string_view category;  // a pair's; empty for a possible transfer
};

// The run's rows on their way to the consolidated file and, when other
// formats are asked for, to the workbook and the rows kept for the others.
// When transfers between the person's accounts are matched, rows that get
// categories are kept until every file was read, since a pair's halves get
// their category only then; and the spending summary is tallied then, from
// rows kept for it, since a pair's halves are no spending or income.
class RunRows : public RunRowSink {
public:
    RunRows(ConsolidatedFileWriter& consolidated, WorkbookWriter* workbook, ExportRows* exports,
            const CategoryRules* categories, const CategoryRules* spending, const RunReport& report,
            bool match_transfers)
        : consolidated_(consolidated),
          workbook_(workbook),
          exports_(exports),
          categories_(categories),
          spending_rules_(spending),
          report_(report) {
        if (categories_ != nullptr) category_rows_.assign(categories_->categories().size() + 1, 0);
        if (match_transfers) matcher_.emplace();
        defer_output_ = match_transfers && categories_ != nullptr;
        defer_tally_ = match_transfers && spending_rules_ != nullptr;
    }

    void start_file(std::size_t file) override {
        if (matcher_) {
            const FileReport& read = report_.files[file];
            matcher_->start_file(file, bank_of_file(read), is_card_file(read));
        }
        file_ = file;
        if (defer_output_ || defer_tally_) kept_.start_file();
        if (!defer_output_) start_file_rows(file);
    }
    // The workbook is written as the rows come: with it, a file is read whole first.
    bool can_take_back() const override { return workbook_ == nullptr || defer_output_; }
    void take_back() override {
        if (matcher_) matcher_->take_back();
        if (defer_output_ || defer_tally_) kept_.take_back();
        if (defer_output_) return;
        consolidated_.take_back();
        if (exports_ != nullptr) exports_->take_back();
        category_rows_ = category_rows_before_file_;
        banks_category_rows_ = banks_category_rows_before_file_;
        if (spending_rules_ != nullptr) spending_.take_back();
    }
    // A row may come with its bank's category: without categories asked
    // for it goes nowhere, with them it is the category of a row no rule matches.
    void add(const TransactionRowView& row) override {
        if (matcher_) matcher_->add(row);
        if (defer_output_ || defer_tally_) kept_.add(row, file_);
        if (defer_output_) return;
        if (categories_ == nullptr && row.category.empty()) {
            add_categorised(row);
            return;
        }
        TransactionRowView categorised = row;
        categorise(categorised);
        add_categorised(categorised, row.category);
    }
    // A large batch is matched on a thread of its own while it goes out.
    void add_all(const std::vector<TransactionRowView>& rows) override {
        if (!matcher_) {
            add_all_unmatched(rows);
            return;
        }
        if (rows.size() < 1024) {
            for (const TransactionRowView& row : rows) matcher_->add(row);
            add_all_unmatched(rows);
            return;
        }
        auto matching = std::async(std::launch::async, [&] {
            for (const TransactionRowView& row : rows) matcher_->add(row);
        });
        try {
            add_all_unmatched(rows);
        } catch (...) {
            matching.wait();
            throw;
        }
        matching.get();
    }

    void add_all_unmatched(const std::vector<TransactionRowView>& rows) {
        if (defer_output_ || defer_tally_) {
            for (const TransactionRowView& row : rows) kept_.add(row, file_);
            if (defer_output_) return;
        }
        const bool banks_categories = std::any_of(rows.begin(), rows.end(),
                                                  [](const TransactionRowView& row) { return !row.category.empty(); });
        if (categories_ == nullptr && !banks_categories) {
            add_all_categorised(rows);
            return;
        }
        categorised_.assign(rows.begin(), rows.end());
        for (TransactionRowView& row : categorised_) categorise(row);
        if (!banks_categories) {
            add_all_categorised(categorised_);
            return;
        }
        for (std::size_t i = 0; i < rows.size(); ++i) add_categorised(categorised_[i], rows[i].category);
    }

    // The rows that went out, per category, in the order of the rules, with
    // those no rule matched last; only the categories that have rows.
    std::vector<CategoryCount> category_counts() const {
        std::vector<CategoryCount> counts;
        for (std::size_t i = 0; i < category_rows_.size(); ++i) {
            if (i + 1 == category_rows_.size()) {  // pairs' and the banks' own categories before those none gave
                for (const auto& [name, rows] : transfer_rows_) counts.push_back({name, rows});
                for (const auto& [name, rows] : banks_category_rows_) counts.push_back({name, rows});
            }
            if (category_rows_[i] == 0) continue;
            const std::string_view name =
                i < categories_->categories().size() ? std::string_view(categories_->categories()[i]) : kUncategorised;
            counts.push_back({std::string(name), category_rows_[i]});
        }
        return counts;
    }

    // What the Spending summary has so far.
    SpendingSummary spending_summary(const RunReport& report) const { return spending_.summary(report); }

    // Once every file was read: pairs the halves of transfers, puts them in
    // the report and marks them in the outputs; rows that were kept go on.
    void match_transfers(RunReport& run) {
        if (!matcher_) return;
        TransferMatches matches = matcher_->match();
        std::unordered_map<std::size_t, RowInTransfer> in_transfers;
        for (const TransferPair& pair : matches.pairs) {
            in_transfers[pair.out.written_row] = {SpendingRow::transfer_out, pair.category()};
            in_transfers[pair.in.written_row] = {SpendingRow::transfer_in, pair.category()};
        }
        for (const PossibleTransfer& possible : matches.possible)
            for (const TransferHalf& half : possible.rows)
                in_transfers[half.written_row] = {SpendingRow::possible_transfer, {}};
        if (defer_output_) {
            try {
                hand_on_kept_rows(in_transfers);
            } catch (const std::exception& failure) {
                throw OutputFailed(failure_text(failure));
            }
        } else if (defer_tally_) {
            tally_kept_rows(in_transfers);
        }
        if (exports_ != nullptr) {
            for (const TransferPair& pair : matches.pairs) {
                const std::string_view category = categories_ != nullptr ? pair.category() : std::string_view();
                exports_->mark_transfer(pair.out.written_row, pair.in.written_row, category);
                exports_->mark_transfer(pair.in.written_row, pair.out.written_row, category);
            }
        }
        run.transfers = std::move(matches.pairs);
        run.possible_transfers = std::move(matches.possible);
    }

private:
    // The rows went out as they came, without categories: only the summary is left.
    void tally_kept_rows(const std::unordered_map<std::size_t, RowInTransfer>& in_transfers) {
        tallying_ = true;
        for (std::size_t index = 0; index < kept_.size(); ++index) {
            TransactionRowView row = kept_.view(index);
            const auto transfer = in_transfers.find(index);
            const SpendingRow kind = transfer != in_transfers.end() ? transfer->second.kind : SpendingRow::ordinary;
            if (index == 0 || kept_.file(index) != kept_.file(index - 1)) spending_.start_file(kept_.file(index));
            const std::string_view banks_category = row.category;
            row.category = {};
            tally_spending(row, banks_category, kind);
        }
        kept_.clear();
    }

    // The rows kept for their categories go out now, a pair's halves under
    // the pair's category.
    void hand_on_kept_rows(const std::unordered_map<std::size_t, RowInTransfer>& in_transfers) {
        tallying_ = true;
        for (std::size_t index = 0; index < kept_.size(); ++index) {
            TransactionRowView row = kept_.view(index);
            const auto transfer = in_transfers.find(index);
            const RowInTransfer what = transfer != in_transfers.end() ? transfer->second : RowInTransfer{};
            if (index == 0 || kept_.file(index) != kept_.file(index - 1)) start_file_rows(kept_.file(index));
            const std::string_view banks_category = row.category;
            if (what.category.empty()) {
                categorise(row);
            } else {
                row.category = what.category;
                ++transfer_rows_[std::string(what.category)];
            }
            add_categorised(row, banks_category, what.kind);
        }
        kept_.clear();
    }

    void start_file_rows(std::size_t file) {
        consolidated_.start_file_rows();
        if (exports_ != nullptr) exports_->start_file(file);
        category_rows_before_file_ = category_rows_;
        banks_category_rows_before_file_ = banks_category_rows_;
        if (spending_rules_ != nullptr) spending_.start_file(file);
    }

    void categorise(TransactionRowView& row) {
        if (categories_ == nullptr) {
            row.category = {};
            return;
        }
        const std::optional<std::size_t> index = categories_->category_index(row_to_categorise(row));
        if (index) {
            row.category = categories_->categories()[*index];
            ++category_rows_[*index];
        } else if (!row.category.empty()) {
            ++banks_category_rows_[std::string(row.category)];  // the bank's, kept
        } else {
            row.category = kUncategorised;
            ++category_rows_.back();
        }
    }

    void add_categorised(const TransactionRowView& row, std::string_view banks_category = {},
                         SpendingRow kind = SpendingRow::ordinary) {
        tally_spending(row, banks_category, kind);
        consolidated_.add(row);
        if (workbook_ != nullptr) add_to_workbook(row);
        if (exports_ != nullptr) exports_->add(row);
    }

    void add_all_categorised(const std::vector<TransactionRowView>& rows) {
        if (spending_rules_ != nullptr)
            for (const TransactionRowView& row : rows) tally_spending(row, {});
        if (workbook_ != nullptr) {
            for (const TransactionRowView& row : rows) {
                consolidated_.add(row);
                add_to_workbook(row);
                if (exports_ != nullptr) exports_->add(row);
            }
            return;
        }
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

    // In the folder the consolidated file went to, once it has its first row.
    void add_to_workbook(const TransactionRowView& row) {
        if (!workbook_->started()) {
            const std::string stem = consolidated_file_stem(platform::local_time(std::time(nullptr)));
            workbook_->start(consolidated_.folder(), stem + ".xlsx");
        }
        workbook_->add(row);
    }

    ConsolidatedFileWriter& consolidated_;
    WorkbookWriter* workbook_;
    ExportRows* exports_;
    const CategoryRules* categories_;
    std::vector<TransactionRowView> categorised_;
    std::vector<std::size_t> category_rows_;  // per category, those no rule matched last
    std::vector<std::size_t> category_rows_before_file_;
    std::map<std::string, std::size_t> banks_category_rows_;
    std::map<std::string, std::size_t> banks_category_rows_before_file_;
    const CategoryRules* spending_rules_;
    SpendingTally spending_;
    const RunReport& report_;
    std::optional<TransferMatcher> matcher_;
    bool defer_output_ = false;
    bool defer_tally_ = false;
    bool tallying_ = false;  // the kept rows are being tallied
    KeptRows kept_;
    std::size_t file_ = 0;
    // The rows a pair's category went to, by that category.
    std::map<std::string, std::size_t> transfer_rows_;

    void tally_spending(const TransactionRowView& row, std::string_view banks_category,
                        SpendingRow kind = SpendingRow::ordinary) {
        if (spending_rules_ == nullptr || (defer_tally_ && !tallying_)) return;
        if (kind == SpendingRow::transfer_out || kind == SpendingRow::transfer_in) {
            spending_.add(row, {}, kind);
            return;
        }
        if (spending_rules_ == categories_) {
            spending_.add(row, row.category, kind);
            return;
        }
        const std::string_view category = spending_rules_->category_of(row);
        spending_.add(row, category == kUncategorised && !banks_category.empty() ? banks_category : category, kind);
    }
};

// Writes the formats beside the consolidated file, each complete under a
// temporary name, then gives every file its name: the consolidated file
// first, and the others its name without the extension.
void write_outputs(ConsolidatedFileWriter& consolidated, WorkbookWriter* workbook, const ExportRows& exports,
                   const RunSettings& settings, RunReport& run) {
    const std::tm now = platform::local_time(std::time(nullptr));
    std::string stem = consolidated_file_stem(now);
    std::vector<std::unique_ptr<ExportWriter>> writers;
    std::vector<ExportWriter*> feeding;
    for (OutputFormat format : settings.formats) {
        if (!is_account_format(format)) continue;
        writers.push_back(make_export_writer(format, consolidated.folder(), stem, now));
        feeding.push_back(writers.back().get());
    }
    if (!feeding.empty()) exports.write_to(feeding);
    if (workbook != nullptr) workbook->complete(run);
    const bool wants_consolidated =
        std::find(settings.formats.begin(), settings.formats.end(), OutputFormat::consolidated) !=
        settings.formats.end();
    try {
        if (wants_consolidated) {
            run.written_file = consolidated.finish(now);
            run.written.push_back({OutputFormat::consolidated, *run.written_file, consolidated.row_count()});
            stem = platform::utf8_from_path(run.written_file->stem());
        }
        if (workbook != nullptr)
            run.written.push_back({OutputFormat::xlsx, workbook->claim(stem), workbook->row_count()});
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

// A file's rows, kept until it has been read whole, so that a file left
// out after failing part of the way puts none of its rows in the outputs.
class HeldRows : public RowSink {
public:
    explicit HeldRows(RowSink& sink) : sink_(sink) {}

    void add(const TransactionRowView& row) override {
        held_.add(row);
        after_page_break_.emplace_back(row.description_after_page_break);
        places_.push_back(row.place);
    }
    void release() {
        for (std::size_t i = 0; i < held_.rows.size(); ++i) {
            TransactionRowView view = view_of(held_.rows[i]);
            view.description_after_page_break = after_page_break_[i];
            view.place = places_[i];
            sink_.add(view);
        }
        held_.rows.clear();
        after_page_break_.clear();
        places_.clear();
    }

private:
    RowSink& sink_;
    RowCollector held_;
    std::vector<std::string> after_page_break_;
    std::vector<RowPlace> places_;
};

constexpr const char* kEmptyFile = "the file is empty";

bool is_empty_file(const std::string& path) {
    std::error_code unknown;
    return std::filesystem::file_size(platform::path_from_utf8(path), unknown) == 0 && !unknown;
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

namespace {

// A file that more than one mapped layout takes is read by the first; the
// report names the others, so that a person can tell them apart.
void note_layouts_that_also_fit(const FormatChoice& choice, FileReport& file) {
    if (choice.format == nullptr || choice.format->layout == nullptr) return;
    std::string others;
    for (const FormatAnswer& answer : choice.answers) {
        if (answer.format == choice.format || answer.format->layout == nullptr || !answer.answer.recognised) continue;
        others += (others.empty() ? "\"" : ", \"") + std::string(answer.format->title) + "\" (" +
                  std::string(base_name(answer.format->layout->file)) + ")";
    }
    if (others.empty()) return;
    Finding finding;
    finding.check = "layouts_both_fit";
    finding.text = "the layout \"" + std::string(choice.format->title) + "\" (" + std::string(base_name(choice.format->layout->file)) +
                   ") read this file, and " + others + " would take it too";
    file.findings.push_back(std::move(finding));
}

}  // namespace

void gather_transactions(const std::vector<std::string>& file_paths, RowSink& sink,
                         const PdfReading& pdf_reading, RunReport& run, bool skip_overlaps,
                         const FileDone& file_done, const SkipFailedFile& skip_failed,
                         const std::vector<StatementFormat>& layouts) {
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
        StatementSource source(path);
        const FormatChoice choice = choose_format(source, layouts);
        FileReport& file = run.files.emplace_back();
        file.path = path;
        file.kind = choice.format != nullptr  ? choice.format->kind
                    : choice.refusal.empty() ? StatementKind::unsupported
                                              : statement_kind(path);
        if (choice.format != nullptr) {
            file.format = choice.format->name;
            file.format_title = choice.format->title;
            if (const MappedLayout* layout = choice.format->layout) {
                file.layout_file = layout->file;
                file.layout_bank = layout->bank;
                file.layout_card = layout->card;
            }
        }
        // Exports are read whole before their rows go out; a statement's
        // pages come one by one, and a later one may fail.
        const bool hold_rows = skip_failed && choice.format != nullptr && choice.format->file_type == FileType::pdf;
        HeldRows held(overlaps);
        FileReportBuilder builder(file, hold_rows ? static_cast<RowSink&>(held) : overlaps);
        PdfReading reading = pdf_reading;
        reading.on_picture_page = [&builder, &pdf_reading](int page, int pages) {
            builder.page_read_from_picture(page);
            if (pdf_reading.on_picture_page) pdf_reading.on_picture_page(page, pages);
        };
        try {
            overlaps.start_file(index, index + 1 == file_paths.size());
            if (per_file != nullptr) per_file->start_file(index);
            if (choice.format != nullptr) choice.format->parse(source, builder, builder, reading);
            if (!choice.refusal.empty()) builder.export_failed(choice.refusal);
            held.release();
            builder.finish();
            note_layouts_that_also_fit(choice, file);
            // Its reader finds no header in it, which says less than this.
            if (file.outcome == FileOutcome::no_rows && file.kind != StatementKind::unsupported &&
                choice.refusal.empty() && is_empty_file(path))
                file.reason = kEmptyFile;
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
            // The parsers' own failures name the file; the library's do not.
            const std::string reason = is_library_failure(failure)
                                           ? "cannot read " + path + ": " + failure_text(failure)
                                           : std::string(failure.what());
            const bool rows_out = file.rows != 0 && !hold_rows;
            bool skip = false;
            try {
                skip = !rows_out && skip_failed && skip_failed(path, reason);
            } catch (const RunCancelled&) {  // cancelled while asked
                file.outcome = FileOutcome::not_read;
                file.reason = "not read: the run was cancelled";
                note_unread(file_paths, index + 1, file.reason, run);
                throw;
            }
            if (skip) {
                // Nothing of what it gave before it failed stays.
                FileReport skipped;
                skipped.path = path;
                skipped.kind = file.kind;
                skipped.format = file.format;
                skipped.format_title = file.format_title;
                skipped.layout_file = file.layout_file;
                skipped.layout_bank = file.layout_bank;
                skipped.layout_card = file.layout_card;
                skipped.outcome = FileOutcome::skipped;
                skipped.reason = reason;
                file = std::move(skipped);
                if (file_done) file_done(run, index);
                continue;
            }
            file.outcome = FileOutcome::failed;
            file.reason = reason;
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
    const bool exporting = std::any_of(settings.formats.begin(), settings.formats.end(), is_account_format);
    std::optional<WorkbookWriter> workbook;
    if (std::find(settings.formats.begin(), settings.formats.end(), OutputFormat::xlsx) != settings.formats.end())
        workbook.emplace();
    if (settings.categories) writer.add_category_column();
    RunRows rows(writer, workbook ? &*workbook : nullptr, exporting ? &exports : nullptr, settings.categories.get(),
                 settings.spending.get(), run, settings.match_transfers);
    try {
        if (settings.formats.empty()) throw std::invalid_argument("no output format was asked for");
        PdfReading reading = settings.pdf_reading;
        reading.stop = settings.stop;
        static const std::vector<StatementFormat> kNoLayouts;
        gather_transactions(file_paths, rows, reading, run, settings.skip_overlaps, settings.file_done,
                            settings.skip_failed, settings.layouts ? settings.layouts->formats() : kNoLayouts);
        throw_if_cancelled(settings.stop);
        rows.match_transfers(run);
        if (exporting) exports.note_rows_left_out(run, settings.formats);
        if (settings.strict && has_problems(run)) throw ProblemsFound();
        if (writer.row_count() == 0) {
            run.run_failure = kNoTransactionsFound;
            return;
        }
        if (settings.categories) run.category_counts = rows.category_counts();
        if (settings.spending) run.spending = rows.spending_summary(run);
        write_outputs(writer, workbook ? &*workbook : nullptr, exports, settings, run);
        run.fallback_reason = writer.fallback_reason();
        run.rows_written = writer.row_count();
    } catch (const std::exception& failure) {
        run.run_failure = failure_text(failure);
        throw;
    }
}

}  // namespace quillmere
