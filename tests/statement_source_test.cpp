// A statement file is opened once: its form is told from the open file and
// its reader goes on with the same file, and a file that cannot be opened
// says why when it is read, not before.
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bank_export_builder.h"
#include "formats/statement_formats.h"
#include "parsers/statement_facts.h"
#include "sources/statement_source.h"
#include "temp_dir.h"
#include "workbook_builder.h"

namespace quillmere {
namespace {

using ::testing::HasSubstr;
using testing::TempDir;

std::string bank_export(fixtures::BankExportForm form, long long rows) {
    std::ostringstream out;
    fixtures::write_bank_export(out, form, rows);
    return out.str();
}

TEST(StatementSourceTest, TheFileWhoseFormWasToldIsTheFileRead) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows does not replace a file that is open";
#else
    const TempDir folder;
    const std::string path = folder.write("export.csv", bank_export(fixtures::BankExportForm::dbs_card, 3));
    StatementSource source(path);
    const FormatChoice choice = choose_format(source);
    ASSERT_NE(choice.format, nullptr);
    ASSERT_EQ(choice.format->name, "dbs-card-csv");
    // Another export put in its place after the form was told is not read
    // by the first one's reader.
    const std::string other = folder.write("other.csv", bank_export(fixtures::BankExportForm::ocbc_card, 5));
    std::filesystem::rename(other, path);
    RowCollector rows;
    StatementFacts facts;
    choice.format->parse(source, rows, facts, {});
    EXPECT_EQ(rows.rows.size(), 3u);
#endif
}

TEST(StatementSourceTest, AWorkbooksSheetsAreReadAndItsFailureSaidEachTimeAsked) {
    const TempDir folder;
    StatementSource workbook(folder.write(
        "book.xlsx", fixtures::xlsx_workbook({fixtures::sheet_of_records("Sheet1", {{"Date", "Amount"}, {"1", "2"}})})));
    ASSERT_EQ(workbook.workbook_format(), WorkbookFormat::xlsx);
    const std::vector<WorkbookSheet>& sheets = workbook.sheets();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].csv, "Date,Amount\n1,2\n");

    std::string damaged = fixtures::xlsx_workbook({fixtures::sheet_of_records("Sheet1", {{"x"}})});
    damaged.resize(damaged.size() / 2);
    StatementSource cut(folder.write("cut.xlsx", damaged));
    for (int asked = 0; asked < 2; ++asked) EXPECT_THROW(cut.sheets(), WorkbookUnreadable);
}

TEST(StatementSourceTest, AFileThatCannotBeOpenedHasNoHeadAndSaysWhyWhenRead) {
    const TempDir folder;
    const struct {
        std::string path;
        const char* why;
    } cases[] = {
        {folder.file("missing.csv"), "No such file"},
        {folder.path().string(), "is a folder, not a statement file"},
    };
    for (const auto& c : cases) {
        StatementSource source(c.path);
        EXPECT_TRUE(source.head().empty()) << c.path;
        EXPECT_FALSE(source.workbook_format()) << c.path;
        try {
            source.bytes();
            ADD_FAILURE() << c.path << " was opened";
        } catch (const std::system_error& failure) {
            EXPECT_THAT(failure.code().message() + failure.what(), HasSubstr(c.why));
        } catch (const std::runtime_error& failure) {
            EXPECT_THAT(failure.what(), HasSubstr(c.why));
        }
    }
}

}  // namespace
}  // namespace quillmere
