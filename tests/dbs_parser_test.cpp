#include "parsers/dbs/consolidated_pdf.h"

#include <filesystem>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dbs_statement_builder.h"
#include "row_printer.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

using testing::read_file;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(ParseFloat, ReadsStatementAmounts) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"1,234.56", 1234.56}, {"-5", -5.0},         {"1.234,56", 1.23456}, {"1,2,3", 123.0},
        {"", 0.0},             {",", std::nullopt},  {"12.50CR", std::nullopt},
        {"(12.50)", std::nullopt}, {"-", std::nullopt}, {"SALARY", std::nullopt},
        {".5", 0.5},           {"5.", 5.0},          {"1e3", 1000.0},      {"inf", std::nullopt},
        {"NaN", std::nullopt}, {"1_000", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parse_float(text), expected) << text;
}

// The rows of a statement file named "stmt.pdf", written compactly.
TransactionRow row(const char* date, const char* description, double withdrawal, double deposit,
                   double balance, const char* account = "Unknown", const char* currency = "SGD") {
    return {"stmt.pdf", account, date, description, withdrawal, deposit, balance, currency};
}

std::vector<TransactionRow> parse_lines(std::vector<std::string> pages) {
    return DBSParser::parse_pages("C:\\Statements\\stmt.pdf", pages);
}

class DBSLineRulesTest : public ::testing::Test {
protected:
    testing::TempDir folder;
    testing::WorkingDirectory in_folder{folder.path()};

    bool log_exists() const { return std::filesystem::exists(folder.path() / "debug_log.txt"); }
    std::string log() const { return testing::read_text_file(folder.path() / "debug_log.txt"); }
};

TEST_F(DBSLineRulesTest, WorkedExampleOfAStatementPage) {
    const auto rows = parse_lines({
        "Transaction Details\n"
        "Account No. 12-345-6\n"
        "CURRENCY: SINGAPORE DOLLAR\n"
        "Date Description Withdrawal Deposit Balance\n"
        "Balance Brought Forward 1,234.56\n"
        "01/03/2024 FAST PAYMENT 50.00 1,184.56\n"
        "to PAYEE REF 778\n"
        "02/03/2024 SALARY 2,000.00 3,184.56\n"
        "03/03/2024 POS 60.00 3,134.56\n"
        "Balance Carried Forward 3,134.56\n"
        "Page 1 of 2",
    });
    EXPECT_THAT(rows,
                ElementsAre(row("2024/03/01", "FAST PAYMENT to PAYEE REF 778", 50.0, 0.0, 1184.56, "12-345-6"),
                            row("2024/03/02", "SALARY", 0.0, 2000.0, 3184.56, "12-345-6"),
                            row("2024/03/03", "POS 60.00", 50.0, 0.0, 3134.56, "12-345-6")));
    EXPECT_FALSE(log_exists());
}

struct LineRulesCase {
    const char* name;
    std::vector<std::string> pages;
    std::vector<TransactionRow> expected;
};

TEST_F(DBSLineRulesTest, LineRules) {
    const LineRulesCase cases[] = {
        {"no listing marker: dated lines make no rows",
         {"Account No. 1-2\n01/03/2024 SALARY 100.00\nBalance Brought Forward 5.00"},
         {}},
        {"pages without text are passed over; state carries across pages",
         {"", "Transaction Details\nBalance Brought Forward 10.00", "",
          "01/03/2024 A 12.00\nmore"},
         {row("2024/03/01", "A more", 0, 2.0, 12.0)}},
        {"lines before the first row are not appended",
         {"Transaction Details\nstray words\n01/03/2024 A 1.00"},
         {row("2024/03/01", "A", 0, 0, 1.0)}},
        {"first row after an account line has no amounts and keeps its tokens",
         {"Transaction Details\nBalance Brought Forward 500.00\nAccount No. 9-8\n"
          "01/03/2024 GIRO 40.00 460.00"},
         {row("2024/03/01", "GIRO 40.00", 0, 0, 460.0, "9-8")}},
        {"equal balances give no amounts and drop no token",
         {"Transaction Details\n01/03/2024 A 5.00\n02/03/2024 B 0.00 5.00"},
         {row("2024/03/01", "A", 0, 0, 5.0), row("2024/03/02", "B 0.00", 0, 0, 5.0)}},
        {"balances 0.10 then 0.30 give a deposit of exactly 0.2 and drop 0.20",
         {"Transaction Details\n01/03/2024 A 0.10\n02/03/2024 B 0.20 0.30"},
         {row("2024/03/01", "A", 0, 0, 0.10), row("2024/03/02", "B", 0, 0.2, 0.30)}},
        {"a date and a balance alone give an empty description",
         {"Transaction Details\n01/03/2024 A 10.00\n02/03/2024 25.00"},
         {row("2024/03/01", "A", 0, 0, 10.0), row("2024/03/02", "", 0, 15.0, 25.0)}},
        {"a balance token that is no number makes no row and keeps the last balance",
         {"Transaction Details\n01/03/2024 A 10.00\nBalance Carried Forward 10.00\n"
          "02/03/2024 B 12.00CR\nafter the bad line\n03/03/2024 C 7.00"},
         {row("2024/03/01", "A after the bad line", 0, 0, 10.0),
          row("2024/03/03", "C", 3.0, 0, 7.0)}},
        {"a brought-forward line that is no number keeps the last balance",
         {"Transaction Details\n01/03/2024 A 10.00\nBalance Brought Forward n/a\n"
          "02/03/2024 B 4.00"},
         {row("2024/03/01", "A", 0, 0, 10.0), row("2024/03/02", "B", 6.0, 0, 4.0)}},
        {"dated lines that are markers: brought forward, column header, listing start",
         {"Transaction Details\n01/03/2024 Balance Brought Forward 100.00\n"
          "02/03/2024 Date Description 1.00\n03/03/2024 Transaction Details 2.00\n"
          "04/03/2024 X 90.00"},
         {row("2024/03/04", "X", 10.0, 0, 90.0)}},
        {"a dated line holding a stop marker still makes a row",
         {"Transaction Details\n01/03/2024 Balance Carried Forward 8.00\nnext"},
         {row("2024/03/01", "Balance Carried Forward next", 0, 0, 8.0)}},
        {"stop markers end appending until the next dated line",
         {"Transaction Details\n01/03/2024 A 1.00\nx\n4 4 4 4 4\ny\n"
          "02/03/2024 B 2.00\nz\nTotal Balance Carried Forward 2.00\nPage 1 of 1"},
         {row("2024/03/01", "A x", 0, 0, 1.0), row("2024/03/02", "B z", 0, 1.0, 2.0)}},
        {"currency lines in the listing: mixed case is appended, capitals are not",
         {"Transaction Details\n01/03/2024 A 1.00\nCurrency: US Dollar\nCURRENCY: US DOLLAR\n"
          "02/03/2024 B 3.00"},
         {row("2024/03/01", "A Currency: US Dollar", 0, 0, 1.0),
          row("2024/03/02", "B", 0, 0, 3.0, "Unknown", "USD")}},
        {"account lines, lone dates and empty lines are appended",
         {"Transaction Details\n01/03/2024 A 1.00\nAccount No. 555-1\n02/03/2024\n   \n"
          "03/03/2024 B 3.00"},
         {row("2024/03/01", "A Account No. 555-1 02/03/2024 ", 0, 0, 1.0),
          row("2024/03/03", "B", 0, 0, 3.0, "555-1")}},
        {"white space runs collapse in dated lines but not in continuation lines",
         {"Transaction Details\n 01/03/2024\tFAST \xC2\xA0 PAYMENT   9.00 \nREF   12\t 34 "},
         {row("2024/03/01", "FAST PAYMENT REF   12\t 34", 0, 0, 9.0)}},
        {"a one-digit day or a date glued to text is no dated line",
         {"Transaction Details\n01/03/2024 A 1.00\n1/03/2024 B 2.00\n02/03/2024B 3.00"},
         {row("2024/03/01", "A 1/03/2024 B 2.00 02/03/2024B 3.00", 0, 0, 1.0)}},
        {"several accounts and currencies keep statement order across pages",
         {"Transaction Details\nAccount No. 111-1\n01/03/2024 A 10.00\nBalance Carried Forward 10.00",
          "Account No. 222-2\nCURRENCY: AUSTRALIAN DOLLAR\nBalance Brought Forward 50.00\n"
          "02/03/2024 B 45.50\nTotal Balance Carried Forward 45.50",
          "Account No. 333-3\n03/03/2024 C 7.00"},
         {row("2024/03/01", "A", 0, 0, 10.0, "111-1"),
          row("2024/03/02", "B", 4.5, 0, 45.5, "222-2", "AUD"),
          row("2024/03/03", "C", 0, 0, 7.0, "333-3")}},
    };
    for (const LineRulesCase& c : cases) EXPECT_EQ(parse_lines(c.pages), c.expected) << c.name;
}

struct AccountCurrencyCase {
    const char* line;
    const char* account;
    const char* currency;
    bool clears_last_balance;
};

TEST_F(DBSLineRulesTest, AccountAndCurrencyLines) {
    const AccountCurrencyCase cases[] = {
        // A currency the table does not know: its rows carry the name as printed.
        {"CURRENCY: BRUNEI DOLLAR", "1-1", "BRUNEI DOLLAR", true},
        // One that multi-currency accounts hold, after the first five.
        {"CURRENCY: JAPANESE YEN", "1-1", "JPY", true},
        {"Currency:", "1-1", "Unknown", true},
        {"Currency: Euro", "1-1", "EUR", true},
        {"CURRENCY: EURO AND GBP", "1-1", "EUR", true},
        {"currency: sterling pound", "1-1", "GBP", true},
        {"CURRENCY: UNITED STATES DOLLAR", "1-1", "USD", true},
        {"CURRENCY: SINGAPORE DOLLAR", "1-1", "SGD", true},
        {"Account No.: 12-345-6", "1-1", "USD", false},
        {"Account No.12-345-6", "1-1", "USD", false},
        {"Account No. 12-345-6", "12-345-6", "SGD", true},
        {"Account No.\xC2\xA0" "777", "777", "SGD", true},
        {"Account No. none, Account No. 42-7 Account No. 9", "42-7", "SGD", true},
    };
    for (const AccountCurrencyCase& c : cases) {
        // Account 1-1 in US dollars with a balance of 100, then the line under
        // test before the listing, then a row whose amounts show the baseline.
        const auto rows = parse_lines({std::string("Account No. 1-1\nCURRENCY: US DOLLAR\n") +
                                       "Transaction Details\nBalance Brought Forward 100.00\n" +
                                       c.line + "\n01/03/2024 X 90.00"});
        ASSERT_EQ(rows.size(), 1u) << c.line;
        EXPECT_EQ(rows[0].account_number, c.account) << c.line;
        EXPECT_EQ(rows[0].currency, c.currency) << c.line;
        EXPECT_EQ(rows[0].withdrawal_amount, c.clears_last_balance ? 0.0 : 10.0) << c.line;
    }
}

TEST_F(DBSLineRulesTest, ADateThatDoesNotExistIsLoggedAndKeptAsPrinted) {
    const auto rows = parse_lines({"Transaction Details\n31/02/2024 A 1.00\n"
                                   "00/13/0000 B n/a\n29/02/2024 C 2.00"});
    EXPECT_THAT(rows, ElementsAre(row("31/02/2024", "A", 0, 0, 1.0),
                                  row("2024/02/29", "C", 0, 1.0, 2.0)));
    EXPECT_EQ(log(),
              "DEBUG: Date parse failed for '31/02/2024': day 31 does not exist in month 2 of "
              "2024 (it has 29 days)\n"
              "DEBUG: Date parse failed for '00/13/0000': year 0 does not exist\n");
}

TEST_F(DBSLineRulesTest, ALogThatCannotBeWrittenEndsTheParse) {
    std::filesystem::create_directory(folder.path() / "debug_log.txt");
    EXPECT_THROW(parse_lines({"Transaction Details\n31/02/2024 A 1.00"}), std::runtime_error);
}

class DBSParserFileTest : public DBSLineRulesTest {};

TEST_F(DBSParserFileTest, ReadsAGeneratedMultiPageStatement) {
    fixtures::StatementAccount sgd{"120-345678-9", "SINGAPORE DOLLAR", 100000, {}};
    sgd.entries = {
        {"01/03/2024", "FAST PAYMENT", {"to PAYEE REF 778"}, 5000, 0, 95000},
        {"02/03/2024", "SALARY", {}, 0, 200000, 295000},
    };
    fixtures::StatementAccount usd{"120-345678-9", "US DOLLAR", 1000, {}};
    usd.entries = {
        {"05/03/2024", "CARD, ONLINE", {"AMAZON \"US\""}, 1050, 0, -50},
    };
    const std::string path = folder.file("dbs_mar.pdf");
    fixtures::dbs_statement_pdf({sgd, usd}, 6).save(path);

    const auto expect = [](const char* date, const char* description, double withdrawal,
                           double deposit, double balance, const char* currency) {
        return TransactionRow{"dbs_mar.pdf", "120-345678-9", date,    description,
                              withdrawal,    deposit,        balance, currency};
    };
    EXPECT_THAT(DBSParser().parse(path),
                ElementsAre(expect("2024/03/01", "FAST PAYMENT to PAYEE REF 778", 50, 0, 950, "SGD"),
                            expect("2024/03/02", "SALARY", 0, 2000, 2950, "SGD"),
                            expect("2024/03/05", "CARD, ONLINE AMAZON \"US\"", 10.5, 0, -0.5, "USD")));
}

TEST_F(DBSParserFileTest, AnUnreadableFileReachesTheCaller) {
    const std::string path = folder.write("fake.pdf", "not a pdf");
    EXPECT_THROW(DBSParser().parse(path), std::runtime_error);
    EXPECT_THROW(DBSParser().parse(folder.file("missing.pdf")), std::runtime_error);
}

}  // namespace
}  // namespace quillmere
