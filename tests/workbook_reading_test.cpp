// Excel workbooks read as the CSV text the export readers take: numbers and
// dates as Excel shows them, cells in their places, and every way a
// damaged or hostile workbook fails, named.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sources/workbook.h"
#include "temp_dir.h"
#include "workbook_builder.h"

namespace quillmere {
namespace {

using fixtures::SheetCell;
using fixtures::SheetOfCells;
using ::testing::HasSubstr;

TEST(SpreadsheetNumbers, ReadAsExcelShowsThemWithoutFloatArtefacts) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.1 + 0.2, "0.3"},       {1238.5, "1238.5"},     {-94.9, "-94.9"},      {45123, "45123"},
        {1234567.89, "1234567.89"}, {-0.0, "0"},         {0.000001, "0.000001"}, {1e15, "1000000000000000"},
        {72200000000.0, "72200000000"}, {33.33 * 3, "99.99"},
    };
    for (const auto& c : cases) EXPECT_EQ(spreadsheet_number_text(c.value), c.text) << c.value;
    EXPECT_EQ(spreadsheet_number_text(std::numeric_limits<double>::quiet_NaN()), "");
}

TEST(SpreadsheetDates, SerialNumbersInBothSystems) {
    const struct {
        double serial;
        bool system_1904;
        std::optional<int> date;
    } cases[] = {
        {1, false, 19000101},     {59, false, 19000228}, {60, false, 19000301}, {61, false, 19000301},
        {45078, false, 20230601}, {45078.75, false, 20230601}, {0, false, std::nullopt},
        {0, true, 19040101},      {43616, true, 20230601},  {-1, true, std::nullopt},
        {2958465, false, 99991231}, {2958466, false, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(spreadsheet_date(c.serial, c.system_1904), c.date) << c.serial << (c.system_1904 ? " (1904)" : "");
}

TEST(SheetTextTest, CellsKeepTheirRowsAndColumnsAsCsvRecords) {
    SheetText text(1 << 20, 0);
    text.add(2, 1, "Account Number:");
    text.add(2, 3, "SGD");
    text.add(4, 2, "a \"quoted\", text");
    text.add(4, 3, "two\nlines");
    text.add(5, 1, "");
    EXPECT_EQ(text.finish(), "\nAccount Number:,,SGD\n\n,\"a \"\"quoted\"\", text\",two lines\n");
}

TEST(SheetTextTest, CellsOutOfOrderAndTextBeyondTheLimitFail) {
    SheetText backwards(1 << 20, 0);
    backwards.add(3, 2, "x");
    EXPECT_THROW(backwards.add(3, 1, "y"), WorkbookUnreadable);
    EXPECT_THROW(backwards.add(2, 5, "y"), WorkbookUnreadable);
    SheetText small(10, 0);
    EXPECT_THROW(small.add(1, 1, "more than ten bytes"), WorkbookUnreadable);
    SheetText head(1 << 20, 8);
    head.add(1, 1, "first record");
    head.add(2, 1, "left out");
    EXPECT_TRUE(head.full());
    EXPECT_EQ(head.finish(), "first record\n");
}

// A sheet with each kind of cell, and the text it reads as.
SheetOfCells every_kind_of_cell() {
    return {"Statement",
            {{SheetCell::of_text("United Overseas Bank")},
             {},
             {SheetCell::of_text("Account Number:"), SheetCell::of_text("123-456-789-0"), SheetCell::of_text("SGD")},
             {SheetCell::of_date(45078), SheetCell::of_text("NETS, Zoë's café\nSINGAPORE"), SheetCell::of_number(0.1 + 0.2),
              SheetCell{}, SheetCell::of_number(-1238.5)}}};
}
constexpr const char* kEveryKindOfCell =
    "United Overseas Bank\n\nAccount Number:,123-456-789-0,SGD\n2023-06-01,\"NETS, Zoë's café SINGAPORE\",0.3,,-1238.5\n";

class WorkbookFiles : public ::testing::Test {
protected:
    testing::TempDir folder;
};

TEST_F(WorkbookFiles, BothFormatsReadEveryKindOfCellAlike) {
    for (const bool system_1904 : {false, true}) {
        SCOPED_TRACE(system_1904 ? "1904 dates" : "1900 dates");
        SheetOfCells sheet = every_kind_of_cell();
        if (system_1904) sheet.rows[3][0] = SheetCell::of_date(45078 - 1462);
        const std::string xls = fixtures::xls_workbook({sheet}, system_1904);
        const std::string xlsx = fixtures::xlsx_workbook({sheet}, system_1904);
        EXPECT_EQ(workbook_format(xls), WorkbookFormat::xls);
        EXPECT_EQ(workbook_format(xlsx), WorkbookFormat::xlsx);
        for (const auto& [format, path] :
             {std::pair{WorkbookFormat::xls, folder.write("book.xls", xls)},
              std::pair{WorkbookFormat::xls,
                        folder.write("plain.xls", fixtures::xls_workbook({sheet}, system_1904, fixtures::XlsCells::plain))},
              std::pair{WorkbookFormat::xlsx, folder.write("book.xlsx", xlsx)}}) {
            const std::vector<WorkbookSheet> sheets = read_workbook_file(path, format);
            ASSERT_EQ(sheets.size(), 1u);
            EXPECT_EQ(sheets[0].name, "Statement");
            EXPECT_EQ(sheets[0].csv, kEveryKindOfCell) << path;
        }
    }
}

TEST_F(WorkbookFiles, EverySheetIsReadInTheWorkbooksOrder) {
    const std::vector<SheetOfCells> sheets = {fixtures::sheet_of_records("Notes", {{"made by hand"}}),
                                              fixtures::sheet_of_records("Empty", {}),
                                              fixtures::sheet_of_records("Data", {{"a", "1.5"}})};
    for (const auto& [format, bytes] : {std::pair{WorkbookFormat::xls, fixtures::xls_workbook(sheets)},
                                        std::pair{WorkbookFormat::xlsx, fixtures::xlsx_workbook(sheets)}}) {
        const auto read = read_workbook_file(folder.write("book", bytes), format);
        ASSERT_EQ(read.size(), 3u);
        EXPECT_EQ(read[0].csv, "made by hand\n");
        EXPECT_EQ(read[1].csv, "");
        EXPECT_EQ(read[2].name, "Data");
        EXPECT_EQ(read[2].csv, "a,1.5\n");
    }
}

std::string xlsx_with_sheet(const std::string& sheet_data, const std::string& shared_strings = "<sst/>") {
    return fixtures::zip_of({
        {"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\" r:id=\"r1\" xmlns:r=\"x\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"r1\" Target=\"worksheets/s.xml\"/></Relationships>"},
        {"xl/sharedStrings.xml", shared_strings},
        {"xl/worksheets/s.xml", "<worksheet><sheetData>" + sheet_data + "</sheetData></worksheet>"},
    });
}

TEST(XlsxReading, DamagedAndHostileWorkbooksFailInWords) {
    std::string empty_rows;
    for (int row = 1; row <= 1'000'000; ++row) empty_rows += "<row r=\"" + std::to_string(row) + "\"/>";
    const struct {
        const char* what;
        std::string bytes;
        const char* failure;
    } cases[] = {
        {"not a zip", "PK\x03\x04 and then nothing", "its zip archive does not open"},
        {"no workbook part", fixtures::zip_of({{"xl/other.xml", "<x/>"}}), "it has no part xl/workbook.xml"},
        {"a shared string out of range",
         xlsx_with_sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>", "<sst><si><t>a</t></si></sst>"),
         "cell A1 refers to shared string 7 of 1"},
        {"a cell in the wrong row", xlsx_with_sheet("<row r=\"2\"><c r=\"A1\"><v>1</v></c></row>"),
         "cell A1 is out of place"},
        {"a row beyond the last", xlsx_with_sheet("<row r=\"1048577\"><c><v>1</v></c></row>"),
         "a row number is out of place"},
        {"broken XML", xlsx_with_sheet("<row r=\"1\"><c r=\"A1\"><v>1</c></row>"), "mismatched tag"},
        {"a million empty rows", xlsx_with_sheet(empty_rows), "no cells with anything in them"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            read_xlsx(c.bytes);
            ADD_FAILURE() << "read";
        } catch (const WorkbookUnreadable& failure) {
            EXPECT_THAT(failure.what(), HasSubstr(c.failure));
        }
    }
}

TEST(XlsxReading, AWorkbookThatUnpacksFarBeyondItsSizeStopsAtTheLimit) {
    // Twenty megabytes of one repeated cell pack into a few tens of kilobytes.
    std::string cells;
    while (cells.size() < 20'000'000) cells += "<row><c t=\"inlineStr\"><is><t>same</t></is></c></row>";
    const std::string bomb = xlsx_with_sheet(cells);
    ASSERT_LT(bomb.size(), 200'000u);
    try {
        read_xlsx(bomb);
        ADD_FAILURE() << "read";
    } catch (const WorkbookUnreadable& failure) {
        EXPECT_THAT(failure.what(), HasSubstr("unpacks to more than"));
    }
    WorkbookLimits generous;
    generous.max_unpack_ratio = 100'000;
    EXPECT_NO_THROW(read_xlsx(bomb, generous));
}

TEST_F(WorkbookFiles, AnXlsWhoseSharedStringsGoOnInContinueRecordsReadsWhole) {
    // Over 8224 bytes of texts, wide ones among them, so that the table goes
    // on in CONTINUE records and some texts are split across two.
    SheetOfCells sheet{"Big", {}};
    std::string expected;
    for (int row = 0; row < 800; ++row) {
        const std::string text = (row % 3 == 0 ? "caf\xC3\xA9 " : "shop ") + std::to_string(row) + " SINGAPORE";
        sheet.rows.push_back({SheetCell::of_text(text), SheetCell::of_number(row * 1.01)});
        expected += text + "," + spreadsheet_number_text(row * 1.01) + "\n";
    }
    const auto read = read_workbook_file(folder.write("big.xls", fixtures::xls_workbook({sheet})), WorkbookFormat::xls);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].csv, expected);
}

TEST_F(WorkbookFiles, ADamagedXlsFailsInWords) {
    std::string xls = fixtures::xls_workbook({every_kind_of_cell()});
    xls.resize(700);
    try {
        read_workbook_file(folder.write("cut.xls", xls), WorkbookFormat::xls);
        ADD_FAILURE() << "read";
    } catch (const WorkbookUnreadable& failure) {
        EXPECT_THAT(failure.what(), HasSubstr("workbook"));
    }
}

}  // namespace
}  // namespace quillmere
