/*
 * Checks how a bank's CSV export becomes transaction rows, newest first, with a running balance
 * worked back from the available balance in the preamble. Most tests hand text straight to
 * parse_contents, where a malformed table surfaces as an exception. The file tests go through
 * parse, which turns such failures into an empty result and a line in debug_log.txt. Smaller tests
 * call the date reader and the preamble scanner directly. The fixture gives each test its own
 * folder, where that log is looked for.
 */
#include "parsers/ocbc/account_csv.h"

#include <filesystem>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "row_printer.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

using testing::read_file;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The parser gets the text separately, so this path supplies just the file name that the rows
// carry, ocbc_mar.csv.
constexpr const char* kPath = "/exports/ocbc_mar.csv";
constexpr const char* kHeader =
    "Transaction date,Value date,Description,Withdrawals (SGD),Deposits (SGD)\n";
// The amounts are quoted because their thousands comma would otherwise split the cell. The five
// records, two of them blank, stay within the ten that are scanned as preamble.
constexpr const char* kPreamble =
    "Account details for:,Statement Savings Account 601-123456-001\n"
    "\n"
    "Available Balance,\"1,000.00\"\n"
    "Ledger Balance,\"1,000.00\"\n"
    "\n";

// An empty withdrawal or deposit stands for a cell that gave no amount to show, while the balance
// is present in every row. The default account is the one in kPreamble; tables without a preamble
// expect "Unknown".
TransactionRow row(const char* date, const char* description, std::optional<double> withdrawal,
                   std::optional<double> deposit, double balance,
                   const char* account = "601-123456-001") {
    return {"ocbc_mar.csv", account, date, description, withdrawal, deposit, balance, "SGD"};
}

class OCBCParserTest : public ::testing::Test {
protected:
    // folder has to be declared before in_folder, which is built from its path. Members are
    // destroyed in reverse order, so in_folder ends while folder still exists.
    testing::TempDir folder;
    testing::WorkingDirectory in_folder{folder.path()};

    static std::vector<TransactionRow> parse_text(const std::string& text) {
        return OCBCParser::parse_contents(kPath, text);
    }
    bool log_exists() const { return std::filesystem::exists(folder.path() / "debug_log.txt"); }
    std::string log() const { return testing::read_text_file(folder.path() / "debug_log.txt"); }
};

TEST_F(OCBCParserTest, WorkedExampleWithAndWithoutAnAvailableBalance) {
    const std::string table = std::string(kHeader) +
                              "02/03/2024,02/03/2024,FAST PAYMENT,50.25,\n"
                              "03/03/2024,03/03/2024,POS PURCHASE,100.00,\n"
                              "01/03/2024,01/03/2024,SALARY,,200.00\n";
    // The newest row must end on the available balance, so the opening balance is 1000 - 200 +
    // 150.25 = 950.25. Going forward by date gives 1150.25, 1100 and 1000, although the file lists
    // the salary last.
    EXPECT_THAT(parse_text(kPreamble + table),
                ElementsAre(row("2024/03/03", "POS PURCHASE", 100.0, std::nullopt, 1000.0),
                            row("2024/03/02", "FAST PAYMENT", 50.25, std::nullopt, 1100.0),
                            row("2024/03/01", "SALARY", std::nullopt, 200.0, 1150.25)));
    // Without a preamble the account is "Unknown" and the final balance counts as 0, so the same
    // movements start from -49.75 and give 150.25, 100 and 0.
    EXPECT_THAT(parse_text(table),
                ElementsAre(row("2024/03/03", "POS PURCHASE", 100.0, std::nullopt, 0.0, "Unknown"),
                            row("2024/03/02", "FAST PAYMENT", 50.25, std::nullopt, 100.0, "Unknown"),
                            row("2024/03/01", "SALARY", std::nullopt, 200.0, 150.25, "Unknown")));
    EXPECT_FALSE(log_exists());
}

TEST_F(OCBCParserTest, RowsOfOneDayFollowTheOrderTheyHappened) {
    // Two rows share a date, so their order has to come from the direction of the file. Both
    // directions must give the same result: from 1025 the balance goes to 1030, 1010 and 1000.
    // Swapping the two would put 1020 in the middle.
    const std::string newest_first = std::string(kPreamble) + kHeader +
                                     "02/03/2024,,LATE,10.00,\n"
                                     "02/03/2024,,EARLY,20.00,\n"
                                     "01/03/2024,,FIRST,,5.00\n";
    EXPECT_THAT(parse_text(newest_first),
                ElementsAre(row("2024/03/02", "LATE", 10.0, std::nullopt, 1000.0),
                            row("2024/03/02", "EARLY", 20.0, std::nullopt, 1010.0),
                            row("2024/03/01", "FIRST", std::nullopt, 5.0, 1030.0)));
    const std::string oldest_first = std::string(kPreamble) + kHeader +
                                     "01/03/2024,,FIRST,,5.00\n"
                                     "02/03/2024,,EARLY,20.00,\n"
                                     "02/03/2024,,LATE,10.00,\n";
    EXPECT_EQ(parse_text(oldest_first), parse_text(newest_first));
}

TEST_F(OCBCParserTest, AmountsAndDescriptions) {
    // A negative amount is not shown but still moves the balance, while letters count as zero.
    // From 1239 the balance goes to 4.5, stays there for the unreadable amount, rises to 9.5
    // through the withdrawal of -5, and ends at 0 after -10 and +0.5. In descriptions a line feed
    // becomes a space, a carriage return stays, and the ends are trimmed.
    const auto rows = parse_text(std::string(kHeader) +
                                 "01/03/2024,,\"two\nlines\",\"1,234.50\",\n"
                                 "02/03/2024,,\" crlf\r\nkept \",letters,\n"
                                 "03/03/2024,,refund,-5.00,0.00\n"
                                 "04/03/2024,,exp,1e1,.5\n");
    // Opening balance (0 - 0.5) + (1234.5 + 0 - 5 + 10) = 1239.
    EXPECT_THAT(rows, ElementsAre(row("2024/03/04", "exp", 10.0, 0.5, 0.0, "Unknown"),
                                  row("2024/03/03", "refund", std::nullopt, std::nullopt, 9.5, "Unknown"),
                                  row("2024/03/02", "crlf\r kept", std::nullopt, std::nullopt, 4.5, "Unknown"),
                                  row("2024/03/01", "two lines", 1234.5, std::nullopt, 4.5, "Unknown")));
}

TEST_F(OCBCParserTest, LaterExportsReadAsBefore) {
    // The 2026 titles run the currency into the word; descriptions may span
    // lines and carry runs of padding, which stay inside the text.
    const auto rows = parse_text(std::string(kPreamble) +
                                 "Transaction date,Value date,Description,Withdrawals(SGD),Deposits(SGD)\n"
                                 "02/03/2024,02/03/2024,\"FAST PAYMENT\nto JOHN TAN          OTHR\",12.00,\n"
                                 "01/03/2024,01/03/2024,SALARY                    ,,100.00\n");
    // Padding inside a description is kept, but the blanks that end the SALARY cell are trimmed.
    // The older row stands at 1012 because the later withdrawal of 12 must lead to 1000.
    EXPECT_THAT(rows, ElementsAre(row("2024/03/02", "FAST PAYMENT to JOHN TAN          OTHR", 12.0, std::nullopt,
                                      1000.0),
                                  row("2024/03/01", "SALARY", std::nullopt, 100.0, 1012.0)));
}

TEST_F(OCBCParserTest, TitlesWithoutThePluralOrTheCurrencyTakeNoRole) {
    // The plural and the currency are both needed, the brackets are not: the amounts 3.00 and 4.00
    // come from the last two columns. The second table shows that a date and a description title
    // are enough for a header, in either letter case and with blanks around them.
    const auto rows = parse_text(
        "Transaction Date,Description,Withdrawal (SGD),Deposits,Withdrawals SGD,Deposits SGD\n"
        "01/03/2024,x,1.00,2.00,3.00,4.00\n");
    EXPECT_THAT(rows, ElementsAre(row("2024/03/01", "x", 3.0, 4.0, 0.0, "Unknown")));
    const auto no_amounts = parse_text(" TRANSACTION DATE , DESCRIPTION ,Withdrawal,Deposit\n"
                                       "01/03/2024,x,1.00,2.00\n");
    EXPECT_THAT(no_amounts, ElementsAre(row("2024/03/01", "x", std::nullopt, std::nullopt, 0.0, "Unknown")));
}

TEST_F(OCBCParserTest, ATitleThatTakesARoleTwiceGivesItTheLastColumn) {
    // "Details (description)" also counts as a description title, so two columns claim the role
    // and the text comes from the later one, "second".
    const auto rows = parse_text("Transaction date,Description,Details (description),Withdrawals (SGD)\n"
                                 "01/03/2024,first,second,1.00\n");
    EXPECT_THAT(rows, ElementsAre(row("2024/03/01", "second", 1.0, std::nullopt, 0.0, "Unknown")));
}

TEST_F(OCBCParserTest, RowsWithoutAReadableDateAreDropped) {
    // The dropped rows must stay out of the balance as well. Their five withdrawals of 1.00 would
    // raise the opening balance to 6 and leave the kept row at 5 instead of 0.
    const auto rows = parse_text(std::string(kHeader) +
                                 "1/2/2024,,kept,1.00,\n"
                                 "01/02/24,,two-digit year,1.00,\n"
                                 "2024/02/01,,year first,1.00,\n"
                                 "31/02/2024,,no such day,1.00,\n"
                                 "01/02/2024 ,,trailing space,1.00,\n"
                                 ",,empty,1.00,\n");
    EXPECT_THAT(rows, ElementsAre(row("2024/02/01", "kept", 1.0, std::nullopt, 0.0, "Unknown")));
}

TEST(ReadExportDate, ReadsDayMonthYearStrictly) {
    // A date is returned as year * 10000 + month * 100 + day, so 1/2/2024 gives 20240201 and
    // comparing the numbers compares the dates. Day and month take one or two digits, the year
    // exactly four; the long digit runs would overflow an int and must be refused.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"1/2/2024", 20240201},  {"01/02/2024", 20240201}, {"29/02/2024", 20240229},
        {"31/12/9999", 99991231}, {"29/02/2023", std::nullopt}, {"31/04/2024", std::nullopt},
        {"0/1/2024", std::nullopt}, {"1/13/2024", std::nullopt}, {"001/1/2024", std::nullopt},
        {"1/1/24", std::nullopt}, {"1/1/02024", std::nullopt}, {"1/1/0000", std::nullopt},
        {" 1/1/2024", std::nullopt}, {"1/1/2024 ", std::nullopt}, {"1-1-2024", std::nullopt},
        {"", std::nullopt},      {"1/1/", std::nullopt},      {"\xD9\xA1/1/2024", std::nullopt},
        {"1/1/99999999999", std::nullopt}, {"99999999999/1/2024", std::nullopt},
    };
    for (const auto& [cell, expected] : cases) EXPECT_EQ(read_export_date(cell), expected) << cell;
}

TEST(ScanPreambleRecord, FindsTheAccountNumberByEitherPattern) {
    // The 3-6-3 digit shape is found even inside a longer run, so 1234-567890-1234 yields
    // 234-567890-123. With seven digits in the middle that shape does not fit, and the whole run
    // is taken by the looser pattern. The number may stand in a cell before the label, and the
    // label's letter case matters.
    const std::pair<std::vector<std::string_view>, const char*> cases[] = {
        {{"Account details for", "123-456789-001"}, "123-456789-001"},
        {{"Account details for 1234-5678901-2345"}, "1234-5678901-2345"},
        {{"Account details for 1234-567890-1234"}, "234-567890-123"},
        {{"601-123456-001 Savings", "Account details for"}, "601-123456-001"},
        {{"Account details for 11 then", "Account details for x 9-9 y"}, "9-9"},
        {{"Account details for", "7"}, "Unknown"},
        {{"Account details for", "7 8"}, "Unknown"},
        {{"account details for", "123-456789-001"}, "Unknown"},
        {{"Account details for", "\xD9\xA1\xD9\xA2"}, "Unknown"},
    };
    for (const auto& [cells, expected] : cases) {
        OCBCPreamble preamble;
        scan_preamble_record(cells, preamble);
        EXPECT_EQ(preamble.account_number, expected) << ::testing::PrintToString(cells);
    }
}

TEST(ScanPreambleRecord, TakesTheFirstPlainDecimalCellAsTheAvailableBalance) {
    // A balance cell needs digits on both sides of the point and no sign or currency mark, so the
    // fourth case passes over five cells before it takes 7.25. Commas and surrounding blanks are
    // accepted.
    const std::pair<std::vector<std::string_view>, double> cases[] = {
        {{"Available Balance", "1,234.56"}, 1234.56},
        {{"Available Balance", "12.00", "99.99"}, 12.0},
        {{"Available Balance", " 1,000.50 "}, 1000.5},
        {{"Available Balance", "-5.00", "12", "S$3.00", "1.", ".5", "7.25"}, 7.25},
        {{"Available Balance", "-5.00"}, -1.0},
        {{"available balance", "5.00"}, -1.0},
    };
    for (const auto& [cells, expected] : cases) {
        // Signed cells are passed over, so no accepted cell can give -1.0; finding it afterwards
        // shows that the scan left the balance alone.
        OCBCPreamble preamble{"Unknown", -1.0};
        scan_preamble_record(cells, preamble);
        EXPECT_EQ(preamble.available_balance, expected) << ::testing::PrintToString(cells);
    }
}

// Each line is one record, which lets the tests put a balance or a header at an exact record
// number.
std::string filler_records(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "filler " + std::to_string(i) + "\n";
    return text;
}

TEST_F(OCBCParserTest, OnlyTheFirstTenRecordsBeforeTheHeaderArePreamble) {
    // With a single row, its balance equals the available balance that was found, so 50 means the
    // preamble cell was read and 0 means it was not. Records count from 0, which makes record 9
    // the last of the ten.
    const std::string data = "01/03/2024,,x,,10.00\n";
    // Header at record 15 with the balance at record 12: not read.
    EXPECT_EQ(parse_text(filler_records(12) + "Available Balance,50.00\n" + filler_records(2) +
                         kHeader + data)
                  .at(0)
                  .balance,
              0.0);
    // The same balance at record 9 is read.
    EXPECT_EQ(parse_text(filler_records(9) + "Available Balance,50.00\n" + filler_records(5) +
                         kHeader + data)
                  .at(0)
                  .balance,
              50.0);
}

TEST_F(OCBCParserTest, TheLastHeaderWinsAndOnlyRecordsBeforeTheFirstArePreamble) {
    // The balance at record 5 is within the first ten but follows the first header, so it must not
    // count; reading it would give the row a balance of 99. The table itself starts after the
    // header at record 30.
    const std::string text = filler_records(4) +                               // records 0-3
                             kHeader +                                           // record 4
                             "Available Balance,99.00\n" + filler_records(24) +  // 5-29
                             kHeader +                                           // record 30
                             "01/03/2024,,after,,1.00\n";
    EXPECT_THAT(parse_text(text), ElementsAre(row("2024/03/01", "after", std::nullopt, 1.0, 0.0, "Unknown")));
}

// Real exports put the payee of a transaction on the next record, without a
// date or amounts; it belongs to that transaction's description.
TEST_F(OCBCParserTest, DetailRecordsJoinTheirDatedRecord) {
    struct Case {
        const char* name;
        std::string table;
        std::vector<std::pair<std::string, std::string>> dates_and_descriptions;  // newest first
    };
    // A detail has no date and no amounts, where cells of blanks count as empty, and some text. It
    // joins the dated record before it in the file, with one space between, whichever way the file
    // is sorted. Any other kind of record closes that link, so a later detail is dropped and not
    // added to the wrong transaction.
    const Case cases[] = {
        {"newest first, a detail each",
         "03/03/2024,03/03/2024,DEBIT PURCHASE,12.00,\n"
         ",,15/04/18  66-6666 UBER EATS,,\n"
         "02/03/2024,02/03/2024,FUNDS TRANSFER,,5.00\n"
         "  ,  ,\"from JOHN\nTAN\",  ,\n",
         {{"2024/03/03", "DEBIT PURCHASE 15/04/18  66-6666 UBER EATS"},
          {"2024/03/02", "FUNDS TRANSFER from JOHN TAN"}}},
        {"oldest first, two details in file order, short records",
         "01/03/2024,01/03/2024,GIRO,1.00,\n,,first\n,,second\n02/03/2024,,NETS,2.00,\n",
         {{"2024/03/02", "NETS"}, {"2024/03/01", "GIRO first second"}}},
        {"a record without a readable date ends the details",
         "01/03/2024,01/03/2024,GIRO,1.00,\n31/02/2024,,NOT A DAY,,\n,,orphan,,\n",
         {{"2024/03/01", "GIRO"}}},
        {"a record with an amount is no detail, and ends the details",
         "01/03/2024,01/03/2024,GIRO,1.00,\n,,CHARGE,3.00,\n,,orphan,,\n",
         {{"2024/03/01", "GIRO"}}},
        {"a blank record ends the details",
         "01/03/2024,01/03/2024,GIRO,1.00,\n\n,,orphan,,\n",
         {{"2024/03/01", "GIRO"}}},
        {"no dated record before it",
         ",,orphan,,\n01/03/2024,01/03/2024,GIRO,1.00,\n",
         {{"2024/03/01", "GIRO"}}},
        {"a record of empty cells ends the details",
         "01/03/2024,01/03/2024,,1.00,\n,,,,\n,,late payee,,\n",
         {{"2024/03/01", ""}}},
        {"a dated record with no description takes the detail alone",
         "01/03/2024,01/03/2024,,1.00,\n,,payee,,\n",
         {{"2024/03/01", "payee"}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, std::string>> got;
        for (const TransactionRow& r : parse_text(kHeader + c.table))
            got.emplace_back(r.transaction_date, r.description);
        EXPECT_EQ(got, c.dates_and_descriptions) << c.name;
    }
    EXPECT_FALSE(log_exists());
}

TEST_F(OCBCParserTest, TheWidestRowMustMatchTheHeader) {
    // Line numbers count from 1 and include the header. One row that is too wide fails on its own
    // line, while narrow rows fail only if none reaches the header's width; the message then names
    // the first of them. Blank lines count as rows of 0 cells here.
    const std::pair<std::string, const char*> failing[] = {
        {std::string(kHeader) + "01/03/2024,,ok,1.00,\n01/03/2024,,extra,1.00,,\n",
         "line 3: 6 cells, header has 5"},
        {std::string(kHeader) + "01/03/2024,,short,1.00\n02/03/2024,,short,2.00\n",
         "line 2: 4 cells, header has 5 (no row of the table is as wide as its header)"},
        {std::string(kHeader) + "\n\r\n",
         "line 2: 0 cells, header has 5 (no row of the table is as wide as its header)"},
    };
    for (const auto& [text, message] : failing) {
        try {
            parse_text(text);
            // Getting here means parse_text did not throw; without this line such a case would
            // pass unnoticed.
            ADD_FAILURE() << "no failure for " << text;
        } catch (const std::runtime_error& failure) {
            EXPECT_EQ(failure.what(), std::string(message));
        }
    }
    // Shorter rows are read with empty cells at their end.
    EXPECT_THAT(parse_text(std::string(kHeader) + "01/03/2024,,wide,1.00,\n02/03/2024\n,,no date,3.00\n"),
                ElementsAre(row("2024/03/02", "", std::nullopt, std::nullopt, 0.0, "Unknown"),
                            row("2024/03/01", "wide", 1.0, std::nullopt, 0.0, "Unknown")));
    // A header with no records after it is an empty table and not a failure, although no row
    // matches its width.
    EXPECT_THAT(parse_text(kHeader), IsEmpty());
    EXPECT_FALSE(log_exists());
}

TEST_F(OCBCParserTest, FailuresGoToTheLogAndGiveNoRows) {
    const std::string utf8 = std::string(kHeader) + "01/03/2024,,x,1.00,\n";
    std::string utf16 = "\xFF\xFE";
    // Pairing each ASCII character with a zero byte gives little-endian UTF-16, after the byte
    // order mark FF FE. FF cannot occur in UTF-8, so the failure is reported at byte 0.
    for (const char c : utf8) utf16 += std::string{c, '\0'};
    const std::string with_bom = "\xEF\xBB\xBF" + utf8;
    struct Case {
        std::string name;
        std::string bytes;
        std::string log_line;  // empty: rows and no log line
    };
    // Byte 108 is the 73 bytes of the header, 20 of the first row and 15 up to "caf". The E9 there
    // would open a three-byte sequence, but a comma follows it. A UTF-8 byte order mark, in
    // contrast, must not prevent the row from being read.
    const Case cases[] = {
        {"utf16.csv", utf16, "invalid UTF-8 at byte 0"},
        {"latin1.csv", utf8 + "02/03/2024,,caf\xE9,1.00,\n", "invalid UTF-8 at byte 108"},
        {"wide.csv", utf8 + "02/03/2024,,x,1.00,,\n", "line 3: 6 cells, header has 5"},
        {"empty.csv", "", ""},
        {"bom.csv", with_bom, ""},
    };
    for (const Case& c : cases) {
        const std::string path = folder.write(c.name, c.bytes);
        const auto rows = OCBCParser().parse(path);
        // An empty file has its own message, without the "Error parsing" prefix, so it cannot
        // share the check used for the other failures.
        if (c.name == "empty.csv") {
            EXPECT_THAT(rows, IsEmpty());
            EXPECT_EQ(log(), "Header not found in " + path + "\n");
        } else if (c.log_line.empty()) {
            EXPECT_EQ(rows.size(), 1u) << c.name;
        } else {
            EXPECT_THAT(rows, IsEmpty()) << c.name;
            EXPECT_THAT(log(), ::testing::HasSubstr("Error parsing OCBC CSV " + path + ": " +
                                                    c.log_line + "\n"));
        }
        // Clearing the log keeps one case's lines out of the next one's comparison. remove returns
        // false when there is no file, so a case that logged nothing does not fail here.
        std::filesystem::remove(folder.path() / "debug_log.txt");
    }
    const std::string missing = folder.file("missing.csv");
    EXPECT_THAT(OCBCParser().parse(missing), IsEmpty());
    EXPECT_EQ(log(), "Error parsing OCBC CSV " + missing +
                         ": cannot open file: No such file or directory\n");
}

TEST_F(OCBCParserTest, OnlyALogThatCannotBeWrittenEscapes) {
    // A directory with the log's name keeps the log from being opened for writing. The good file
    // has nothing to log and still gives its row; the file without a header must log, and that
    // failure is the one that reaches the caller.
    std::filesystem::create_directory(folder.path() / "debug_log.txt");
    const std::string good = folder.write("good.csv", std::string(kHeader) + "01/03/2024,,x,1.00,\n");
    EXPECT_EQ(OCBCParser().parse(good).size(), 1u);
    EXPECT_THROW(OCBCParser().parse(folder.write("no_header.csv", "a,b\n")), std::runtime_error);
}

}  // namespace
}  // namespace quillmere
