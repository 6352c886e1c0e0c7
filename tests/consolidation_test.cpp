/*
 * Runs the consolidation from input paths to the written file, using generated statement PDFs and
 * small text files in a temporary folder. Some tests call gather_transactions to look at the
 * collected rows; others call consolidate, which also creates the output. The RunReport is passed
 * in by reference and filled along the way, so it can still be inspected after a run has thrown.
 * Failure tests check two things together: the outcome given to each input, and that no output
 * folder is left behind.
 */
#include "run/consolidation.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <sstream>
#include <stop_token>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/cancellation.h"
#include "core/text.h"
#include "dbs_statement_builder.h"
#include "simple_pdf.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::HasSubstr;

TEST(FileExtension, TakesTheLastPointOfTheFinalComponent) {
    // Points at the start of a name do not begin an extension, so .pdf, ..pdf and ... give an
    // empty one, while a..pdf gives .pdf. A point at the end gives just the point. Both slash and
    // backslash end a folder name, whatever the platform, so a point in a folder name does not
    // count.
    const std::pair<const char*, const char*> cases[] = {
        {"Statement.PDF", ".pdf"}, {"Export.Csv", ".csv"}, {"jan.tar.csv", ".csv"},
        {"a..pdf", ".pdf"},        {".pdf", ""},           {"..pdf", ""},
        {"name.", "."},            {"x.pdf.bak", ".bak"},  {"notes", ""},
        {"/home/me/dir.pdf/notes", ""}, {"C:\\dir.csv\\notes", ""},
        {"C:\\in\\Jan.Pdf", ".pdf"}, {"...", ""},
    };
    for (const auto& [path, extension] : cases) EXPECT_EQ(file_extension(path), extension) << path;
}

TEST(StatementKind, ChoosesTheReaderByExtensionAlone) {
    // None of these paths needs to exist: the choice is made from the name, without opening the
    // file.
    EXPECT_EQ(statement_kind("/x/Statement.PDF"), StatementKind::dbs_pdf);
    EXPECT_EQ(statement_kind("/x/Export.Csv"), StatementKind::ocbc_csv);
    EXPECT_EQ(statement_kind("/x/x.pdf.bak"), StatementKind::unsupported);
    EXPECT_EQ(statement_kind("/x/.pdf"), StatementKind::unsupported);
}

class ConsolidationTest : public ::testing::Test {
protected:
    // The order of these two members matters. in_folder is built from folder.path(), so folder
    // must come first, and destruction in reverse order ends in_folder while the folder still
    // exists.
    testing::TempDir folder;
    testing::WorkingDirectory in_folder{folder.path()};

    // Returns the report of a run that succeeds. When consolidate throws, the report is lost with
    // the exception, so tests that examine a failed run call consolidate themselves.
    static RunReport run(const std::vector<std::string>& paths, const std::filesystem::path& output) {
        RunReport report;
        consolidate(paths, output, {}, report);
        return report;
    }

    // A statement of one account with `entries` transactions.
    std::string statement(const std::string& name, int entries) {
        const std::string path = folder.file(name);
        fixtures::dbs_statement_pdf(
            fixtures::synthetic_accounts(entries, {"SINGAPORE DOLLAR"}, static_cast<unsigned>(entries)))
            .save(path);
        return path;
    }
};

TEST_F(ConsolidationTest, MergesRowsInFileOrderAndSkipsOtherExtensions) {
    const std::string first = statement("first.PDF", 3);
    const std::string second = statement("second.pdf", 2);
    const std::string notes = folder.write("notes.txt", "not a statement");
    // The paths are given in neither name order nor creation order, so the result shows that the
    // order of the arguments counts. second.pdf supplies rows 0 and 1, which makes row 2 the first
    // one of first.PDF.
    const GatheredTransactions gathered = gather_transactions({second, notes, first});
    ASSERT_EQ(gathered.transactions.size(), 5u);
    EXPECT_EQ(gathered.transactions[0].source_file_name, "second.pdf");
    EXPECT_EQ(gathered.transactions[2].source_file_name, "first.PDF");
    // The unsupported file still has its entry, so entry i of the report belongs to path i.
    EXPECT_THAT(gathered.report.files,
                ElementsAre(Field(&FileReport::rows, 2u), Field(&FileReport::kind, StatementKind::unsupported),
                            Field(&FileReport::rows, 3u)));
}

TEST_F(ConsolidationTest, NoRowsMeansNoFolderAndNoFile) {
    const auto output = folder.path() / "Output";
    // All three names count as unsupported, including .pdf, which has no extension by the rule
    // tested above.
    const auto outcome = run({folder.write("notes.txt", "x"), folder.write(".pdf", "x"),
                              folder.write("x.pdf.bak", "x")},
                             output);
    EXPECT_FALSE(outcome.written_file);
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(ConsolidationTest, AnUnreadablePdfAnywhereEndsTheRunWithoutAFile) {
    const auto output = folder.path() / "Output";
    const std::string good = statement("good.pdf", 2);
    const std::string bad = folder.write("bad.pdf", "%PDF-1.4 broken");
    // The failing file comes last here and first in the next call, so the run must end the same
    // way whether or not good rows came before.
    EXPECT_THROW(run({good, bad}, output), std::runtime_error);
    EXPECT_THROW(run({folder.file("deleted.pdf"), good}, output), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(output));
    // The rows of the good file were on their way to the disk when the bad
    // one failed: the folders made for them go again, the one there stays.
    const auto nested = folder.path() / "program" / "bin" / "Output";
    // Only program exists before the run; bin and Output have to be made by it. The count of 0
    // below means that both are gone again while program itself remains.
    std::filesystem::create_directory(folder.path() / "program");
    EXPECT_THROW(run({good, bad}, nested), std::runtime_error);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path() / "program"),
                            std::filesystem::directory_iterator()),
              0);
}

TEST_F(ConsolidationTest, WritesTheRowsOfAllFilesIntoOneFile) {
    const auto output = folder.path() / "Output";
    const auto outcome = run({statement("a.pdf", 2), statement("b.pdf", 1)}, output);
    ASSERT_TRUE(outcome.written_file);
    EXPECT_EQ(outcome.written_file->parent_path(), output);
    const std::string name = outcome.written_file->filename().string();
    // The stamp comes from the clock, so just the shape of the name can be checked, with each 9
    // standing for a digit.
    EXPECT_TRUE(fits_shape(name, "consolidated_statement_99999999_999999.csv")) << name;
    const std::string contents = testing::read_file(*outcome.written_file);
    // One header and 2 + 1 rows, each ended by a line feed, make 4.
    EXPECT_EQ(std::count(contents.begin(), contents.end(), '\n'), 4);
}

// A cancel between files, told of by the report of each file done, ends the
// run with nothing written and the rest of the files not read.
TEST_F(ConsolidationTest, ACancelledRunWritesNothingAndReadsNoFurther) {
    const std::vector<std::string> paths = {statement("a.pdf", 3), statement("b.pdf", 4), statement("c.pdf", 5)};
    std::stop_source stop;
    std::vector<std::size_t> done;
    RunSettings settings;
    settings.stop = stop.get_token();
    // Called after each file, when the report holds entries up to that file and no further: one
    // entry for file 0, two for file 1. The entries for files not reached are added later, as the
    // three outcomes checked below show.
    settings.file_done = [&](const RunReport& report, std::size_t file) {
        EXPECT_EQ(report.files.size(), file + 1);
        done.push_back(file);
        // The stop is requested from inside the callback of the second file, so it has to be
        // noticed before the third is opened. c.pdf is a valid statement, and reading it would
        // give ok instead of not_read.
        if (file == 1) stop.request_stop();
    };
    RunReport report;
    const auto output = folder.path() / "Output";
    EXPECT_THROW(consolidate(paths, output, settings, report), RunCancelled);
    EXPECT_EQ(done, (std::vector<std::size_t>{0, 1}));
    EXPECT_THAT(report.files, ElementsAre(Field(&FileReport::outcome, FileOutcome::ok),
                                          Field(&FileReport::outcome, FileOutcome::ok),
                                          Field(&FileReport::outcome, FileOutcome::not_read)));
    EXPECT_FALSE(std::filesystem::exists(output));
}

// A folder that cannot be made fails the run; the file being read is not to blame.
TEST_F(ConsolidationTest, AnOutputFolderThatCannotBeMadeIsTheRunsFailureNotAFiles) {
    const std::vector<std::string> paths = {statement("a.pdf", 3), statement("b.pdf", 4)};
    // A regular file cannot have children, so creating Output beneath it fails.
    const std::filesystem::path blocker = folder.write("blocker", "a file where the folder would go");
    RunReport report;
    EXPECT_THROW(consolidate(paths, blocker / "Output", {}, report), OutputFailed);
    EXPECT_THAT(report.run_failure, ::testing::StartsWith("cannot create the folder"));
    // Both files stay at not_read, even the one whose rows led to the folder being needed. Marking
    // it failed would send the user looking for a fault in a good statement.
    EXPECT_THAT(report.files, ElementsAre(Field(&FileReport::outcome, FileOutcome::not_read),
                                          Field(&FileReport::outcome, FileOutcome::not_read)));
}

// The rows that checks flag are found in the written file, also when rows
// before them were left out as repeats of an earlier statement's.
TEST_F(ConsolidationTest, FindingsPointAtTheirRowsInTheWrittenFile) {
    // Amounts are in cents and each balance follows from the one before: 100000 + 50000 = 150000,
    // then 2500 off twice gives 147500 and 145000.
    fixtures::StatementAccount january{"120-345678-9", "SINGAPORE DOLLAR", 100000, {}};
    january.entries = {{"10/01/2024", "SALARY", {}, 0, 50000, 150000},
                       {"20/01/2024", "POS", {}, 2500, 0, 147500},
                       {"30/01/2024", "POS", {}, 2500, 0, 145000}};
    fixtures::StatementAccount february = january;
    // This is January's balance after the salary, so the two repeated entries continue from it
    // correctly and the sole mismatch lies in the last entry.
    february.brought_forward_cents = 150000;
    // The balance says 11,000 went out; the row prints 10,000.
    february.entries = {january.entries[1], january.entries[2], {"05/02/2024", "GIRO", {}, 10000, 0, 134000}};
    const std::string first = folder.file("jan.pdf");
    const std::string second = folder.file("feb.pdf");
    fixtures::dbs_statement_pdf({january}).save(first);
    fixtures::dbs_statement_pdf({february}).save(second);

    for (const bool skip_overlaps : {false, true}) {
        RunSettings settings;
        settings.skip_overlaps = skip_overlaps;
        RunReport report;
        // Each pass has a folder of its own, so the two results stay apart.
        consolidate({first, second}, folder.path() / (skip_overlaps ? "left_out" : "all"), settings, report);
        ASSERT_TRUE(report.written_file);
        const auto flagged = findings_by_written_row(report);
        ASSERT_EQ(flagged.size(), 1u) << skip_overlaps;
        const std::size_t row = flagged.begin()->first;
        // Written rows count from 0 after the header. With all rows kept, 3 of January and 2
        // repeats come before the flagged one, giving 5. With the repeats left out it moves up to
        // 3. An index counted over the rows read, instead of those written, would fail the second
        // pass.
        EXPECT_EQ(row, skip_overlaps ? 3u : 5u);
        EXPECT_THAT(flagged.begin()->second, ElementsAre(::testing::HasSubstr("is not the 110.00")));
        std::istringstream written(testing::read_file(*report.written_file));
        std::string line;
        // Reads row + 2 lines and keeps the last: for row 3 that is the header and then rows 0 to
        // 3.
        for (std::size_t i = 0; i <= row + 1; ++i) std::getline(written, line);  // after the header
        EXPECT_THAT(line, ::testing::HasSubstr("2024/02/05,GIRO")) << skip_overlaps;
    }
}

// A file that fails may be left out when the person says so: none of its
// rows reach the output, also those of a statement's pages read before the
// page that failed, and the others are read.
TEST_F(ConsolidationTest, AFailedFileLeftOutCostsNothingButItself) {
    const std::string first = statement("first.pdf", 3);
    const std::string not_pdf = folder.write("not_pdf.pdf", "a letter saved with the wrong name");
    fixtures::SimplePdf damaged_pdf = fixtures::dbs_statement_pdf(fixtures::synthetic_accounts(4, {"SINGAPORE DOLLAR"}, 4));
    // The broken page is added behind the statement's good one, so four rows can be read before
    // the failure on page 2. That is the case in which rows could slip through.
    damaged_pdf.add_raw_page("BT /F1 9 Tf 1 0 0 1 40 680 Tm (lost) Tq ET\n");
    const std::string damaged = folder.file("damaged.pdf");
    damaged_pdf.save(damaged);
    const std::string last = statement("last.pdf", 2);
    const std::vector<std::string> paths = {first, not_pdf, damaged, last};

    std::vector<std::pair<std::string, std::string>> asked;
    // Gets the path as it was passed in and the reason for the failure; returning true leaves the
    // file out and lets the run go on. Recording the calls shows that the two bad files are asked
    // about once each, in order, and the good ones not at all.
    const SkipFailedFile skip = [&](const std::string& path, const std::string& reason) {
        asked.emplace_back(path, reason);
        return true;
    };
    RowCollector rows;
    RunReport report;
    gather_transactions(paths, rows, {}, report, false, {}, skip);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].first, not_pdf);
    EXPECT_THAT(asked[0].second, HasSubstr("not_pdf.pdf: not a PDF file"));
    EXPECT_EQ(asked[1].first, damaged);
    EXPECT_THAT(asked[1].second, HasSubstr("damaged (page 2"));
    // 3 rows of first.pdf and 2 of last.pdf; the 4 read from damaged.pdf must not be among them.
    EXPECT_EQ(rows.rows.size(), 5u);
    EXPECT_TRUE(std::none_of(rows.rows.begin(), rows.rows.end(),
                             [](const TransactionRow& row) { return row.source_file_name == "damaged.pdf"; }));
    // The row count must be 0 for damaged.pdf as well, so the report agrees with the output and
    // not with what had been read.
    const auto skipped = [](const std::string& why) {
        return AllOf(Field(&FileReport::outcome, FileOutcome::skipped), Field(&FileReport::rows, 0u),
                     Field(&FileReport::reason, HasSubstr(why)));
    };
    EXPECT_THAT(report.files, ElementsAre(Field(&FileReport::rows, 3u), skipped("not a PDF file"),
                                          skipped("damaged"), Field(&FileReport::rows, 2u)));

    // Said no to, the first failure ends the run as it always did.
    RunSettings stopping;
    // Refusing ends the run at not_pdf.pdf. The damaged file after it is not reached, so it is
    // reported as not_read and not as failed.
    stopping.skip_failed = [](const std::string&, const std::string&) { return false; };
    RunReport stopped;
    const auto output = folder.path() / "Output";
    EXPECT_THROW(consolidate(paths, output, stopping, stopped), std::runtime_error);
    EXPECT_THAT(stopped.files, ElementsAre(Field(&FileReport::outcome, FileOutcome::ok),
                                           Field(&FileReport::outcome, FileOutcome::failed),
                                           Field(&FileReport::outcome, FileOutcome::not_read),
                                           Field(&FileReport::outcome, FileOutcome::not_read)));
    EXPECT_FALSE(std::filesystem::exists(output));
}

// An empty export says so, rather than that its header was not found.
TEST_F(ConsolidationTest, AnEmptyExportSaysItIsEmpty) {
    RunReport report;
    // The first file has no bytes at all, while the second has a single line break and so counts
    // as lacking a header. Neither stops the run: both end as no_rows without an exception, and
    // the statement after them is still read.
    consolidate({folder.write("empty.csv", ""), folder.write("blank.csv", "\n"), statement("a.pdf", 1)},
                folder.path() / "Output", {}, report);
    EXPECT_THAT(report.files, ElementsAre(AllOf(Field(&FileReport::outcome, FileOutcome::no_rows),
                                                Field(&FileReport::reason, "the file is empty")),
                                          AllOf(Field(&FileReport::outcome, FileOutcome::no_rows),
                                                Field(&FileReport::reason, "Header not found")),
                                          Field(&FileReport::outcome, FileOutcome::ok)));
}

}  // namespace
}  // namespace quillmere
