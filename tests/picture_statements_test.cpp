/*
 * Checks that statements scanned as pictures give the same rows as their text, and that doubtful
 * readings are reported. A fixture statement is printed as a text PDF, turned into a picture PDF,
 * and both are read through gather_transactions; the text's rows are the expected ones, so few
 * figures are written out here. Other tests call read_pdf_pages directly to watch its callbacks,
 * its page readers and its stopping. The fixture's tests need an OCR model and are skipped without
 * one; the last two tests work on bare words and rows and run without it.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "build_paths.h"
#include "core/cancellation.h"
#include "core/number_text.h"
#include "sources/pdf_pages.h"
#include "sources/picture_words.h"
#include "core/text.h"
#include "picture_pdf.h"
#include "report/run_report.h"
#include "run/consolidation.h"
#include "simple_pdf.h"
#include "statement_pdf_builder.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

using fixtures::PrintedForm;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The test of every form loops over this list, so a form is covered there only once it is added
// here.
constexpr PrintedForm kEveryForm[] = {PrintedForm::dbs_account, PrintedForm::ocbc_account, PrintedForm::dbs_card,
                                      PrintedForm::ocbc_card,   PrintedForm::uob_account,  PrintedForm::uob_card,
                                      PrintedForm::citibank_card, PrintedForm::scb_account, PrintedForm::hsbc_card,
                                      PrintedForm::trust_card};

// The number of lines per page decides how many pages come out: the tests below count on 16
// entries at 40 lines filling one page, and on 30 entries at 20 lines filling three.
fixtures::PrintedPages pages_of(PrintedForm form, int entries, int lines_per_page) {
    return fixtures::one_listing_statement(form, fixtures::synthetic_entries_of(form, entries, 10),
                                           {"01 Oct 2024", "31 Oct 2024", lines_per_page, true});
}

std::string pdf_of(const fixtures::PrintedPages& pages) { return fixtures::pdf_of_pages(pages).bytes(); }

struct Read {
    std::vector<TransactionRow> rows;
    FileReport file;
};

// Read in this process, its pictures by the build's picture reader.
PdfReading in_this_process() {
    PdfReading how;
    // worker_program is left unset, which keeps the reading in this process; tests of the page
    // readers set it on their own copy.
    how.picture_reader = testing::kPictureReaderPath;
    return how;
}

Read read_file(const std::string& path, const PdfReading& how = in_this_process()) {
    RowCollector rows;
    RunReport report;
    // One path is given, so the report's first file is the one read; at() throws if there is none.
    gather_transactions({path}, rows, how, report);
    return {std::move(rows.rows), report.files.at(0)};
}

// The rows as the consolidated file shows them, but for the file's name.
std::vector<std::string> shown(const std::vector<TransactionRow>& rows) {
    std::vector<std::string> lines;
    // A missing amount shows as "-", so it cannot be taken for an amount of zero.
    const auto amount = [](const std::optional<double>& value) { return value ? format_number(*value) : std::string("-"); };
    for (const TransactionRow& row : rows)
        lines.push_back(row.account_number + " | " + row.transaction_date + " | " + row.description + " | " +
                        amount(row.withdrawal_amount) + " | " + amount(row.deposit_amount) + " | " +
                        format_number(row.balance) + " | " + row.currency);
    return lines;
}

std::vector<std::string> checks_of(const FileReport& file) {
    std::vector<std::string> checks;
    for (const Finding& finding : file.findings) checks.push_back(finding.check + ": " + finding.text);
    return checks;
}

class PictureStatements : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test's body from running at all.
    void SetUp() override {
        if (picture_reading_model().empty()) GTEST_SKIP() << "no OCR model installed";
    }

    std::string save(const std::string& name, const std::string& bytes) {
        const std::string path = (folder.path() / name).string();
        // Opening with "wb" empties a file that is already there, so the loops can save under the
        // same name again, and it keeps the bytes as they are.
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        return path;
    }

    testing::TempDir folder;
};

TEST_F(PictureStatements, EachFormReadFromItsPicturesGivesTheRowsOfItsText) {
    for (const PrintedForm form : kEveryForm) {
        const std::string text = pdf_of(pages_of(form, 16, 40));
        const Read from_text = read_file(save("text.pdf", text));
        // Makes sure the expected rows really come from text; otherwise pictures would be compared
        // with pictures.
        EXPECT_THAT(from_text.file.pages_read_from_pictures, IsEmpty());
        for (const double dpi : {300.0, 200.0}) {
            SCOPED_TRACE(from_text.file.format + " at " + std::to_string(static_cast<int>(dpi)) + " dpi");
            const Read from_pictures = read_file(save("scan.pdf", fixtures::picture_pdf_of(text, dpi)));
            EXPECT_EQ(from_pictures.file.format, from_text.file.format);
            EXPECT_EQ(shown(from_pictures.rows), shown(from_text.rows));
            EXPECT_THAT(checks_of(from_pictures.file), IsEmpty());
            EXPECT_THAT(from_pictures.file.pages_read_from_pictures, ElementsAre(1));
        }
    }
}

// The pictures' figures go through the checks a text statement's do.
TEST_F(PictureStatements, AFigureThatDoesNotAddUpIsAFindingNamingItsPage) {
    fixtures::PrintedPages pages = pages_of(PrintedForm::dbs_account, 30, 20);
    // Page 2 is pages[1] below, so there must be at least two pages before it is touched.
    ASSERT_GE(pages.size(), 2u);
    // A row of page 2 whose amount is a cent off its balances.
    const std::regex row(R"(\d\d Oct .* \d+\.\d(\d) [\d,]+\.\d\d)");
    const auto misprinted = std::find_if(pages[1].begin(), pages[1].end(),
                                         [&row](const std::string& line) { return std::regex_match(line, row); });
    ASSERT_NE(misprinted, pages[1].end());
    // The last space stands before the balance, so the character before it is the amount's last
    // digit: in "05 Oct NETS QR 12.34 1,184.56" it is the 4, and the amount becomes 12.35. A 9
    // goes down to 8, so one digit changes and the line keeps its length. As a reference, it
    // changes the page that is printed next.
    char& cent = (*misprinted)[misprinted->rfind(' ') - 1];
    cent = cent == '9' ? '8' : static_cast<char>(cent + 1);

    const Read got = read_file(save("scan.pdf", fixtures::picture_pdf_of(pdf_of(pages), 300)));
    EXPECT_THAT(got.file.pages_read_from_pictures, ElementsAre(1, 2, 3));
    ASSERT_FALSE(got.file.findings.empty());
    EXPECT_EQ(got.file.findings.front().check, "amount");
    EXPECT_EQ(got.file.findings.front().page, 2);
}

// After a "1" a figure's comma or point stands as far off as a narrow
// space, and the reader parts the figure there now and then ("8,991
// ,805.06"): balances of ones read whole.
TEST_F(PictureStatements, FiguresOfOnesReadWhole) {
    const fixtures::PrintedAccount ones{"111-11111-1", 899111111, fixtures::synthetic_entries(36, 10, false, false, 11)};
    const std::string text = pdf_of(fixtures::dbs_account_statement({ones}, {"01 Oct 2024", "31 Oct 2024", 60, true}));
    const Read got = read_file(save("scan.pdf", fixtures::picture_pdf_of(text, 300)));
    // The same PDF read as text gives the expected rows, so a figure parted or misread in the
    // picture shows up as a difference.
    EXPECT_EQ(shown(got.rows), shown(read_file(save("text.pdf", text)).rows));
    EXPECT_THAT(checks_of(got.file), IsEmpty());
}

// A scanning program's caption is text, but no statement's: the page is
// still read from its picture.
TEST_F(PictureStatements, AScannersCaptionOverThePictureLeavesItToBeRead) {
    const std::string text = pdf_of(pages_of(PrintedForm::ocbc_card, 10, 40));
    const Read got = read_file(save("scan.pdf", fixtures::picture_pdf_of(text, 300, {}, "Scanned with CamScanner")));
    EXPECT_EQ(shown(got.rows), shown(read_file(save("text.pdf", text)).rows));
    EXPECT_THAT(got.file.pages_read_from_pictures, ElementsAre(1));
}

// A page of notes without a figure, under the bank's logo, is text: only a
// picture that covers much of its page makes a scan.
TEST_F(PictureStatements, APageOfTextUnderALogoIsReadAsText) {
    fixtures::SimplePdf notes;
    // The picture is 2 by 2 gray pixels drawn 80 points wide and 30 high, a small part of the
    // page. It stands inline in the page's content, before the one line of text.
    notes.add_raw_page("q 80 0 0 30 50 780 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x20\xE0\xE0\x20 EI Q\n"
                       "BT /F1 9 Tf 50 700 Td (Important notes about your account) Tj ET\n");
    const std::string path = save("notes.pdf", notes.bytes());
    PdfReading how = in_this_process();
    int pictures = 0;
    how.on_picture_page = [&pictures](int, int) { ++pictures; };
    std::vector<std::string> read;
    read_pdf_pages(path, how, [&read](std::vector<std::string>& lines) { read = lines; });
    EXPECT_THAT(read, ElementsAre("Important notes about your account"));
    // The right text alone would not prove the point, since reading the picture could give it too;
    // the count shows that no page was read that way.
    EXPECT_EQ(pictures, 0);
}

// Each page read from its picture is told before it is read, in this
// process and by the page readers; a stop asked for while one is read
// ends the reading.
TEST_F(PictureStatements, EachPictureIsToldAndAStopEndsItsReading) {
    const std::string path = save("scan.pdf", fixtures::picture_pdf_of(pdf_of(pages_of(PrintedForm::dbs_card, 30, 20)), 200));
    for (const bool in_workers : {false, true}) {
        SCOPED_TRACE(in_workers ? "page readers" : "this process");
        PdfReading how = in_this_process();
        // Naming a worker program is what hands the pages to the page readers.
        if (in_workers) how.worker_program = testing::kPageReaderPath;
        std::vector<std::pair<int, int>> told;
        how.on_picture_page = [&told](int page, int pages) { told.emplace_back(page, pages); };
        int pages_read = 0;
        read_pdf_pages(path, how, [&pages_read](std::vector<std::string>&) { ++pages_read; });
        std::sort(told.begin(), told.end());  // page readers tell as they start, in any order
        EXPECT_THAT(told, ElementsAre(std::pair(1, 3), std::pair(2, 3), std::pair(3, 3)));
        EXPECT_EQ(pages_read, 3);

        std::stop_source stop;
        how.stop = stop.get_token();
        // The stop is asked for from inside the callback, so it comes at a known moment, when a
        // picture has been told and its reading is still ahead. The reading must end by throwing
        // RunCancelled, not by returning the pages it has.
        how.on_picture_page = [&stop](int, int) { stop.request_stop(); };
        EXPECT_THROW(read_pdf_pages(path, how, [](std::vector<std::string>&) {}), RunCancelled);
    }
}

// The picture reader opens a locked statement with the password that
// opened it, in this process and behind the page readers.
TEST_F(PictureStatements, ALockedScanIsReadWithItsPassword) {
    const std::string text = pdf_of(pages_of(PrintedForm::ocbc_card, 10, 40));
    const std::string plain = save("plain.pdf", fixtures::picture_pdf_of(text, 200));
    const std::string locked = (folder.path() / "locked.pdf").string();
    if (std::system(("qpdf --encrypt secret owner 256 -- '" + plain + "' '" + locked + "'").c_str()) != 0)
        GTEST_SKIP() << "qpdf is needed to lock a PDF";
    // The expected rows come from the text PDF that was never locked, so they do not depend on the
    // password.
    const std::vector<std::string> rows = shown(read_file(save("text.pdf", text)).rows);
    for (const bool in_workers : {false, true}) {
        PdfReading how = in_this_process();
        if (in_workers) how.worker_program = testing::kPageReaderPath;
        // Set in both rounds, because the password has to reach the picture reader by either way.
        how.password = "secret";
        const Read got = read_file(locked, how);
        EXPECT_EQ(shown(got.rows), rows) << (in_workers ? "page readers" : "this process");
        EXPECT_THAT(got.file.pages_read_from_pictures, ElementsAre(1));
    }
}

// A point or comma between the month and the next word goes when they are parted: "3 Mar,GRAB"
// becomes "3 Mar GRAB". Where both columns are the same, the words must be left alone.
TEST(PictureWords, AMonthReadAsOneWordWithWhatFollowsIsPartedAfterADay) {
    const struct {
        const char* line;
        const char* parted;
    } cases[] = {
        {"17 OCTNETS QR 193.81", "17 OCT NETS QR 193.81"},
        {"21 OCT.NETS QR", "21 OCT NETS QR"},
        {"02 OctPOS PURCHASE", "02 Oct POS PURCHASE"},
        {"3 Mar,GRAB", "3 Mar GRAB"},
        {"17 OCT NETS QR", "17 OCT NETS QR"},         // already apart
        {"17 OCTOBER 2024", "17 OCTOBER 2024"},       // a month's whole name
        {"02 September", "02 September"},
        {"4 MAYBANK ATM", "4 MAYBANK ATM"},           // May's name is whole in its three letters
        {"REF MARKET 12", "REF MARKET 12"},           // no day before it
        {"2024 DECATHLON", "2024 DECATHLON"},         // a year is no day
        {"01/10 JUNCTION 8", "01/10 JUNCTION 8"},
    };
    for (const auto& c : cases) {
        std::vector<PlacedWord> words;
        double left = 0;
        // The words stand 30 apart on one top, at 30, 60, 90 and so on, so they join into one
        // line. In "17 OCTNETS QR 193.81" the word at 60 is parted, and NETS must still come
        // before QR at 90 for the line to match.
        for (const std::string_view word : split_tokens(c.line)) words.push_back({left += 30, 100, std::string(word)});
        part_months_from_what_follows(words);
        EXPECT_EQ(assemble_lines(words), std::vector<std::string>{c.parted}) << c.line;
    }
}

// Builds the report of a file with one row by hand, with no PDF, so the two conditions can be
// switched one at a time: whether the page came from a picture, and whether a total was printed.
TEST(PictureStatementReport, WhatWasReadFromPicturesWithNothingToProveItIsAFinding) {
    const auto report_of = [](bool from_picture, bool with_total) {
        FileReport file;
        file.path = "scan.pdf";
        file.kind = StatementKind::dbs_pdf;
        RowCollector rows;
        FileReportBuilder builder(file, rows);
        if (from_picture) builder.page_read_from_picture(1);
        builder.row_made({1, "01 Oct NETS QR 20.00", std::nullopt, std::nullopt, std::nullopt, true, {}});
        TransactionRow row{"scan.pdf", "1234", "2024/10/01", "NETS QR", 20.0, std::nullopt, -20.0, "SGD"};
        builder.add(view_of(row));
        // The one withdrawal is 20.00 and the printed total is given as 2000 on both sides, so the
        // total agrees and gives no finding of its own.
        if (with_total) builder.total_printed(1, "TOTAL 20.00", "TOTAL", 2000, 2000);
        builder.finish();
        return file;
    };
    // The finding needs both conditions: a picture with an agreeing total gives none, and neither
    // does a text page without a total.
    EXPECT_THAT(checks_of(report_of(true, false)),
                ElementsAre("unproved_pictures: read from pictures; no totals to check it against"));
    EXPECT_THAT(checks_of(report_of(true, true)), IsEmpty());
    EXPECT_THAT(checks_of(report_of(false, false)), IsEmpty());
}

}  // namespace
}  // namespace quillmere
