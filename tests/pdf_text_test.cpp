/*
 * Pins down how placed words are joined into lines of text, and which PDFs must be refused and
 * with what message. assemble_lines is tried on bare words first; then PdfTextLines opens PDFs
 * written to a temporary folder, and its pages are read by index from 0. The locked file and those
 * with a damaged page or cross-reference start from one three-page PDF that reads well. Two tests
 * need qpdf or a folder of valid PDFs and are skipped where these are not at hand.
 */
#include "sources/pdf_text.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "build_paths.h"
#include "simple_pdf.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

using fixtures::SimplePdf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(AssembleLines, GroupsWordsByTopWithinToleranceAndOrdersThemLeftToRight) {
    // The words come in no useful order: the amount at x 300 stands before the date at x 40, and
    // the title, highest at 20, comes last. The tops 100, 100.2, 101 and 102.5 make one line, read
    // by x as 40, 95, 130, 300.
    std::vector<PlacedWord> words = {
        {300, 102.5, "1,184.56"}, {40, 100, "01/03/2024"}, {95, 101, "FAST"},
        {130, 100.2, "PAYMENT"},  {95, 114, "to"},         {110, 114, "PAYEE"},
        {40, 20, "Title"},
    };
    EXPECT_THAT(assemble_lines(words),
                ElementsAre("Title", "01/03/2024 FAST PAYMENT 1,184.56", "to PAYEE"));
}

TEST(AssembleLines, StartsANewLineBeyondTheTolerance) {
    // The distance counts from the line's start, not from the last word joined: 103 is 3 below 100
    // and stays, while 103.5 is 3.5 below 100 and starts a line, though it is only 0.5 below "b".
    EXPECT_THAT(assemble_lines({{10, 100, "a"}, {20, 103, "b"}, {30, 103.5, "c"}}),
                ElementsAre("a b", "c"));
    EXPECT_THAT(assemble_lines({}), ElementsAre());
}

class PdfTextLinesTest : public ::testing::Test {
protected:
    // gtest makes a new fixture object for each test, so files of one test are not seen by
    // another.
    testing::TempDir folder;

    static SimplePdf statement_page_and_empty_page() {
        SimplePdf pdf;
        // The heading is added last but stands highest, at 60, so its place in the result shows
        // that lines follow position, not the order of drawing. The three spaces before REF must
        // come out as one.
        pdf.add_page({
            {40, 130, "01/03/2024"},
            {95, 130, "FAST PAYMENT"},
            {330, 130, "50.00"},
            {480, 130, "1,184.56"},
            {95, 144, "to PAYEE   REF (778)"},
            {40, 60, "Transaction Details", 12},
        });
        pdf.add_page({});
        pdf.add_page({{40, 60, "Caf\xC3\xA9 Total"}});
        return pdf;
    }
};

TEST_F(PdfTextLinesTest, GivesEachPagesLinesTopToBottomWithColumnsJoined) {
    const std::string path = folder.write("statement.pdf", statement_page_and_empty_page().bytes());
    const PdfTextLines document(path);
    ASSERT_EQ(document.page_count(), 3);
    EXPECT_THAT(document.page_lines(0),
                ElementsAre("Transaction Details", "01/03/2024 FAST PAYMENT 50.00 1,184.56",
                            "to PAYEE REF (778)"));
    // An empty page gives an empty list and keeps its index, so the page after it is still 2.
    EXPECT_THAT(document.page_lines(1), ElementsAre());
    EXPECT_THAT(document.page_lines(2), ElementsAre("Caf\xC3\xA9 Total"));
}

TEST_F(PdfTextLinesTest, FailsWithTheFileAndTheReason) {
    const std::string complete = statement_page_and_empty_page().bytes();
    struct Case {
        std::string name;
        std::string bytes;
        const char* reason;
    };
    // half.pdf loses the end of the file and so counts as incomplete; garbage.pdf has both the
    // header and the %%EOF mark with no objects between them, and counts as damaged.
    const Case cases[] = {
        {"notes.pdf", "Date,Description\n01/03/2024,x\n", "not a PDF file"},
        {"empty.pdf", "", "not a PDF file"},
        {"half.pdf", complete.substr(0, complete.size() / 2), "the PDF file is incomplete"},
        {"garbage.pdf", "%PDF-1.4\nthis is no document\n%%EOF\n", "the PDF file is damaged"},
    };
    for (const Case& c : cases) {
        const std::string path = folder.write(c.name, c.bytes);
        try {
            PdfTextLines document(path);
            ADD_FAILURE() << c.name << " opened";
        } catch (const std::runtime_error& failure) {
            EXPECT_THAT(failure.what(), HasSubstr("cannot open " + path + ": " + c.reason));
        }
    }
}

TEST_F(PdfTextLinesTest, FailsForAMissingFile) {
    const std::string path = folder.file("gone.pdf");
    EXPECT_THROW(
        {
            try {
                PdfTextLines document(path);
            } catch (const std::runtime_error& failure) {
                EXPECT_EQ(failure.what(),
                          "cannot open " + path + ": No such file or directory");
                // Thrown again so that EXPECT_THROW sees the type; the message has to be checked
                // here, as EXPECT_THROW does not hand the exception on.
                throw;
            }
        },
        std::runtime_error);
}

TEST_F(PdfTextLinesTest, FailsForAPasswordProtectedFile) {
    const std::string plain = folder.write("plain.pdf", statement_page_and_empty_page().bytes());
    const std::string locked = folder.file("locked.pdf");
    // qpdf takes the user password, the owner password and the key length in bits, in that order.
    // The user password is the one needed to open the file.
    const std::string command = "qpdf --encrypt secret owner 256 -- '" + plain + "' '" + locked + "'";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "qpdf is needed to lock a PDF";
    EXPECT_THROW(
        {
            try {
                PdfTextLines document(locked);
            } catch (const std::runtime_error& failure) {
                EXPECT_THAT(failure.what(), HasSubstr("protected by a password"));
                throw;
            }
        },
        std::runtime_error);
}

// poppler reads past errors in a page's content and drops or misplaces the
// text after them; such a file must fail rather than give fewer rows.
TEST_F(PdfTextLinesTest, ADamagedPageContentFailsTheFile) {
    const std::string good_line = "BT /F1 9 Tf 1 0 0 1 40 700 Tm (01/03/2024 SALARY 100.00) Tj ET\n";
    struct Case {
        std::string name;
        std::string content;
        std::string filter;
        std::string poppler_says;
    };
    // The first two cases put a good line before the error: a reader that returned what it had so
    // far would pass off one row as the whole page.
    const Case cases[] = {
        {"unknown_operator.pdf", good_line + "BT /F1 9 Tf 1 0 0 1 40 680 Tm (lost) Tq ET\n", "",
         "Unknown operator 'Tq'"},
        {"unterminated_string.pdf", good_line + "BT /F1 9 Tf 1 0 0 1 40 680 Tm (never closed Tj ET\n",
         "", "Unterminated string"},
        {"too_few_arguments.pdf", "BT 9 Tf 1 0 0 1 40 680 Tm (x) Tj ET\n", "",
         "Too few (1) args to 'Tf' operator"},
        {"bad_flate.pdf", std::string("\x78\x9c\xff\xfe\xfd\xfc\xfb not deflate at all", 27), "FlateDecode",
         "flate stream"},
    };
    for (const Case& c : cases) {
        SimplePdf pdf = statement_page_and_empty_page();
        pdf.add_raw_page(c.content, c.filter);
        const std::string path = folder.write(c.name, pdf.bytes());
        // Opening must succeed, as the damage lies in one page's content and shows only when that
        // page is read. The sound page 0 still reads.
        const PdfTextLines document(path);
        EXPECT_NO_THROW(document.page_lines(0)) << c.name;
        try {
            document.page_lines(3);
            ADD_FAILURE() << c.name << " read without a word";
        } catch (const std::runtime_error& failure) {
            // The message counts pages from 1, so index 3, the page added after the three sound
            // ones, is page 4.
            EXPECT_THAT(failure.what(), StartsWith("cannot read " + path +
                                                   ": the PDF file is damaged (page 4: "));
            EXPECT_THAT(failure.what(), HasSubstr(c.poppler_says));
        }
    }
}

// A cross-reference that points nowhere makes poppler guess the table
// again, and a page can be lost on the way; such a file must fail too, when
// it is opened or when the page is read.
TEST_F(PdfTextLinesTest, ABrokenCrossReferenceFailsTheFile) {
    const std::string complete = statement_page_and_empty_page().bytes();
    // Changes the first place where the text stands. If it is not found the test fails but goes on
    // with the bytes as they were, since replace() would throw on npos.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string bytes = complete;
        const std::size_t at = bytes.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? bytes : bytes.replace(at, from.size(), to);
    };
    const std::size_t third_page = complete.find("8 0 obj");
    char wrong_offset[32];
    // A cross-reference entry is a ten-digit offset, a five-digit generation and "n" for an object
    // in use. With the page at 1234 the right entry is "0000001234 00000 n" and the wrong one
    // "0000001194 00000 n".
    std::snprintf(wrong_offset, sizeof wrong_offset, "%010zu 00000 n", third_page - 40);
    char right_offset[32];
    std::snprintf(right_offset, sizeof right_offset, "%010zu 00000 n", third_page);
    const std::pair<std::string, std::string> cases[] = {
        {"missing_kid.pdf", replaced("8 0 R ]", "12 0 R ]")},
        {"broken_object.pdf", replaced("8 0 obj", "8 0 xbj")},
        {"wrong_offset.pdf", replaced(right_offset, wrong_offset)},
    };
    for (const auto& [name, bytes] : cases) {
        const std::string path = folder.write(name, bytes);
        try {
            const PdfTextLines document(path);
            for (int page = 0; page < document.page_count(); ++page) document.page_lines(page);
            ADD_FAILURE() << name << " read without a word";
        } catch (const std::runtime_error& failure) {
            // The words before the path are left out of the check, because they differ between a
            // failure to open and a failure to read.
            EXPECT_THAT(failure.what(), HasSubstr(path + ": the PDF file is damaged")) << name;
        }
    }
}

// Files from many producers, with forms, annotations, images of all kinds and
// embedded fonts, of which poppler warns about some: none of them is damaged.
TEST_F(PdfTextLinesTest, ValidFilesOfOtherProducersAreNotCalledDamaged) {
    const std::filesystem::path valid_pdfs = testing::kValidPdfsDir;
    if (!std::filesystem::is_directory(valid_pdfs))
        GTEST_SKIP() << "the set of valid PDFs is not at " << valid_pdfs;
    // Counted so that a folder with few or no PDFs in it cannot pass as a success.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(valid_pdfs)) {
        if (entry.path().extension() != ".pdf") continue;
        ++files;
        try {
            const PdfTextLines document(entry.path().string());
            for (int page = 0; page < document.page_count(); ++page) document.page_lines(page);
        } catch (const std::exception& failure) {
            ADD_FAILURE() << failure.what();
        }
    }
    EXPECT_GE(files, 15);
}

}  // namespace
}  // namespace quillmere
