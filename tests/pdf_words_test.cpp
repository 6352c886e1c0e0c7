// The text lines come from poppler's text layout directly; they must be the
// lines that poppler-cpp's page::text_list() gives, word for word, on every
// PDF at hand.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <poppler-document.h>
#include <poppler-page.h>

#include "build_paths.h"
#include "sources/pdf_text.h"
#include "dbs_statement_builder.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

// The lines to compare with: text_list() gives single words with their boxes, so they go through
// assemble_lines here, with the left and top of each box as its place.
std::vector<std::vector<std::string>> lines_by_text_list(const std::string& path) {
    const std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path));
    std::vector<std::vector<std::string>> pages;
    for (int i = 0; i < document->pages(); ++i) {
        const std::unique_ptr<poppler::page> page(document->create_page(i));
        std::vector<PlacedWord> words;
        for (const poppler::text_box& box : page->text_list()) {
            // The bytes come with a length and no closing zero, so the string is built from both
            // ends of the array.
            const poppler::byte_array utf8 = box.text().to_utf8();
            words.push_back({box.bbox().x(), box.bbox().y(), std::string(utf8.begin(), utf8.end())});
        }
        pages.push_back(assemble_lines(std::move(words)));
    }
    return pages;
}

std::vector<std::vector<std::string>> lines_by_pdf_text_lines(const std::string& path) {
    const PdfTextLines document(path);
    std::vector<std::vector<std::string>> pages;
    for (int i = 0; i < document.page_count(); ++i) pages.push_back(document.page_lines(i));
    return pages;
}

TEST(PdfWords, TheLinesAreThoseOfPopplerCppsTextList) {
    const testing::TempDir folder;
    const std::string generated = folder.file("generated.pdf");
    fixtures::dbs_statement_pdf(
        fixtures::synthetic_accounts(400, {"SINGAPORE DOLLAR", "US DOLLAR", "EURO"}))
        .save(generated);
    // These two files are compared on every machine; the valid PDFs join them only where their
    // folder exists.
    std::vector<std::string> files = {generated, std::string(testing::kExamplesDir) + "/dbs_statement.pdf"};
    const std::filesystem::path valid_pdfs = testing::kValidPdfsDir;
    if (std::filesystem::is_directory(valid_pdfs)) {
        for (const auto& entry : std::filesystem::directory_iterator(valid_pdfs))
            if (entry.path().extension() == ".pdf") files.push_back(entry.path().string());
    }
    // Whole documents are compared, page by page, so a lost page, an empty page left out or a
    // changed order of lines fails as much as a wrong word does.
    for (const std::string& file : files)
        EXPECT_EQ(lines_by_pdf_text_lines(file), lines_by_text_list(file)) << file;
    // The skip comes after the comparisons, so they have run by then. It marks the shorter run in
    // the results, and a comparison that failed still counts as a failure.
    if (!std::filesystem::is_directory(valid_pdfs))
        GTEST_SKIP() << "checked the project's own PDFs only: the valid PDFs are not at " << valid_pdfs;
}

}  // namespace
}  // namespace quillmere
