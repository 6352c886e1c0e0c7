#include "core/pdf_text.h"

#include <cstdlib>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "simple_pdf.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

using fixtures::SimplePdf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(AssembleLines, GroupsWordsByTopWithinToleranceAndOrdersThemLeftToRight) {
    std::vector<PlacedWord> words = {
        {300, 102.5, "1,184.56"}, {40, 100, "01/03/2024"}, {95, 101, "FAST"},
        {130, 100.2, "PAYMENT"},  {95, 114, "to"},         {110, 114, "PAYEE"},
        {40, 20, "Title"},
    };
    EXPECT_THAT(assemble_lines(words),
                ElementsAre("Title", "01/03/2024 FAST PAYMENT 1,184.56", "to PAYEE"));
}

TEST(AssembleLines, StartsANewLineBeyondTheTolerance) {
    EXPECT_THAT(assemble_lines({{10, 100, "a"}, {20, 103, "b"}, {30, 103.5, "c"}}),
                ElementsAre("a b", "c"));
    EXPECT_THAT(assemble_lines({}), ElementsAre());
}

class PdfTextLinesTest : public ::testing::Test {
protected:
    testing::TempDir folder;

    static SimplePdf statement_page_and_empty_page() {
        SimplePdf pdf;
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
                throw;
            }
        },
        std::runtime_error);
}

TEST_F(PdfTextLinesTest, FailsForAPasswordProtectedFile) {
    const std::string plain = folder.write("plain.pdf", statement_page_and_empty_page().bytes());
    const std::string locked = folder.file("locked.pdf");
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

}  // namespace
}  // namespace quillmere
