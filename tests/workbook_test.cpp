// The Excel workbook a run writes, read back by openpyxl, a reader of
// Excel files that does not share our writer's code.
#include "outputs/workbook_writer.h"

#include <cstdlib>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/file_signature.h"
#include "core/platform.h"
#include "ocbc_export_builder.h"
#include "run/consolidation.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

using ::testing::ElementsAre;

TEST(WorkbookText, IsWhatACellCanHold) {
    const std::pair<std::string, std::string> cases[] = {
        {"=SUM(A1:A9)", "=SUM(A1:A9)"},                 // stays text
        {"PAY\x01" "NOW\x7F", "PAY NOW "},               // control characters
        {"TAB\tAND\nLINE", "TAB\tAND\nLINE"},            // kept: a cell holds them
        {"CAF\xE9", "CAF\xEF\xBF\xBD"},                  // not UTF-8
        {"r\xC3\xA9sum\xC3\xA9 \xE6\x9C\x88", "r\xC3\xA9sum\xC3\xA9 \xE6\x9C\x88"},
    };
    for (const auto& [text, cell] : cases) EXPECT_EQ(workbook_text(text), cell) << text;
    // 32,767 characters at most, cut between characters.
    std::string long_text(32'766, 'x');
    long_text += "\xE6\x9C\x88\xE6\x9C\x88";
    EXPECT_EQ(workbook_text(long_text), std::string(32'766, 'x') + "\xE6\x9C\x88");
}

// The library opens files by narrow names; a folder named in any script
// must still get its workbook, on Windows too.
TEST(Workbook, IsWrittenIntoAFolderOfAnyName) {
    testing::TempDir folder;
    const std::string export_path = folder.write("ocbc.csv", fixtures::ocbc_export(3));
    const std::filesystem::path output = folder.path() / platform::path_from_utf8("r\xC3\xA9sum\xC3\xA9 \xE6\x9C\x88");
    RunSettings settings;
    settings.formats = {OutputFormat::xlsx};
    RunReport report;
    consolidate({export_path}, output, settings, report);
    ASSERT_EQ(report.written.size(), 1u);
    EXPECT_EQ(report.written[0].path.parent_path(), output);
    const auto signature = file_signature(testing::read_file(report.written[0].path).substr(0, 4096));
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->kind, "an Excel workbook (.xlsx)");
    // Nothing else is left in the folder: no temporary file, no CSV file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(output), std::filesystem::directory_iterator()), 1);
}

#ifndef _WIN32
// Dumps what openpyxl reads of every sheet as JSON.
constexpr const char* kReader = R"(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
out = {}
for sheet in book.worksheets:
    rows = []
    for row in sheet.iter_rows():
        rows.append([{"value": str(c.value) if c.value is not None else None,
                      "type": type(c.value).__name__, "format": c.number_format,
                      "bold": bool(c.font.b)} for c in row])
    out[sheet.title] = {"rows": rows, "freeze": sheet.freeze_panes, "filter": sheet.auto_filter.ref,
                        "widths": [sheet.column_dimensions[l].width for l in "ABCDEFGH"]}
print(json.dumps(out))
)";

TEST(Workbook, HoldsTheConsolidatedTableWithRealDatesNumbersAndTexts) {
    testing::TempDir folder;
    const std::string export_path = folder.write(
        "r\xC3\xA9sum\xC3\xA9 \xE6\x9C\x88.csv",
        "Account details for:,Statement Savings Account 601-123456-001\n"
        "Available Balance,\"1,238.00\"\n"
        "Transaction date,Value date,Description,Withdrawals (SGD),Deposits (SGD)\n"
        "05/03/2024,05/03/2024,=SUM(A1:A9),0.50,\n"
        "04/03/2024,04/03/2024,-5 ATM,,\n"
        "03/03/2024,03/03/2024,+65 TOP UP,,\"1,000.00\"\n"
        "02/03/2024,02/03/2024,@HOME,491.50,\n");
    const std::string notes = folder.write("notes.txt", "x");
    const std::string headerless = folder.write("headerless.csv", "no header here\n");
    RunSettings settings;
    settings.formats = {OutputFormat::consolidated, OutputFormat::xlsx};
    RunReport report;
    consolidate({export_path, notes, headerless}, folder.path() / "out", settings, report);
    ASSERT_EQ(report.written.size(), 2u);
    EXPECT_EQ(report.written[1].format, OutputFormat::xlsx);
    EXPECT_EQ(report.written[1].rows, 4u);
    const std::filesystem::path workbook = report.written[1].path;
    EXPECT_EQ(workbook.stem(), report.written[0].path.stem());
    EXPECT_EQ(workbook.extension(), ".xlsx");

    const std::filesystem::path script = folder.path() / "read.py";
    std::ofstream(script) << kReader;
    const std::filesystem::path dumped = folder.path() / "dumped.json";
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + script.string() + "' '" + workbook.string() + "' > '" +
                           dumped.string() + "'")
                              .c_str()),
              0);
    const auto book = nlohmann::json::parse(testing::read_file(dumped));
    const auto& sheet = book.at("Transactions");
    EXPECT_EQ(sheet["freeze"], "A2");
    EXPECT_EQ(sheet["filter"], "A1:H5");
    const auto& rows = sheet["rows"];
    ASSERT_EQ(rows.size(), 5u);
    for (const auto& title : rows[0]) EXPECT_TRUE(title["bold"].get<bool>());
    EXPECT_EQ(rows[0][0]["value"], "Source File Name");
    EXPECT_EQ(rows[0][7]["value"], "Currency");
    const auto cell = [&](std::size_t row, std::size_t column) {
        const auto& c = rows[row][column];
        return c["type"].get<std::string>() + ":" + (c["value"].is_null() ? "" : c["value"].get<std::string>());
    };
    EXPECT_EQ(cell(1, 0), "str:r\xC3\xA9sum\xC3\xA9 \xE6\x9C\x88.csv");
    EXPECT_EQ(cell(1, 2), "datetime:2024-03-05 00:00:00");
    EXPECT_EQ(rows[1][2]["format"], "yyyy-mm-dd");
    // Texts that look like formulas stay texts.
    EXPECT_EQ(cell(1, 3), "str:=SUM(A1:A9)");
    EXPECT_EQ(cell(2, 3), "str:-5 ATM");
    EXPECT_EQ(cell(3, 3), "str:+65 TOP UP");
    EXPECT_EQ(cell(4, 3), "str:@HOME");
    // Amounts are numbers shown with two decimals; a missing one is empty.
    EXPECT_EQ(cell(1, 4), "float:0.5");
    EXPECT_EQ(rows[1][4]["format"], "#,##0.00");
    EXPECT_EQ(cell(1, 5), "NoneType:");
    EXPECT_EQ(cell(2, 4), "NoneType:");
    EXPECT_EQ(cell(3, 5), "int:1000");
    EXPECT_EQ(cell(4, 4), "float:491.5");
    EXPECT_EQ(cell(1, 6), "int:1238");
    EXPECT_EQ(rows[1][6]["format"], "#,##0.00");
    EXPECT_EQ(cell(1, 7), "str:SGD");
    // Columns as wide as their content: the account number's column is wider
    // than the currency's, and none wider than a readable cap.
    const auto& widths = sheet["widths"];
    EXPECT_GT(widths[1].get<double>(), widths[7].get<double>());
    for (const auto& width : widths) EXPECT_LE(width.get<double>(), 63);

    const auto& files = book.at("Files")["rows"];
    ASSERT_EQ(files.size(), 4u);
    std::vector<std::string> first;
    for (const auto& c : files[1]) first.push_back(c["value"].is_null() ? "" : c["value"].get<std::string>());
    EXPECT_THAT(first, ElementsAre("r\xC3\xA9sum\xC3\xA9 \xE6\x9C\x88.csv", "OCBC account export", "read", "4", "0", ""));
    EXPECT_EQ(files[2][2]["value"], "skipped");
    EXPECT_EQ(files[2][5]["value"], "not a .pdf, .csv, .xls or .xlsx file");
    // A file that gave nothing was read as no form, whatever was tried on it.
    EXPECT_EQ(files[3][1]["value"], "\u2014");
    EXPECT_EQ(files[3][2]["value"], "no rows");
}
#endif

}  // namespace
}  // namespace quillmere
