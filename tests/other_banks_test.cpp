// The exports of UOB, HSBC and Citibank: each form taken for itself and no
// other, the rows each gives as a workbook or as CSV, the balances it
// keeps or works out, and files without a header that no form may guess.
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "formats/statement_formats.h"
#include "parsers/ocbc/account_csv.h"
#include "row_printer.h"
#include "run/consolidation.h"
#include "temp_dir.h"
#include "workbook_builder.h"

namespace quillmere {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Records = std::vector<std::vector<std::string>>;

// Each bullet is three bytes in UTF-8. This has to stand above kHsbcCard, whose initialiser uses
// it: within one source file, objects like these are set up in the order they are defined.
const std::string kDots = "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2";  // ••••

// The rows run newest first and their balances chain: 5200 plus 5000 is 10200, less 45.6 is
// 10154.4. The transactions start at index 8, which the test of zeroed balances relies on. The
// newest description holds a line break and a double space, each of which becomes one space in the
// expected row.
Records uob_account_records() {
    return {{"United Overseas Bank"},
            {},
            {"Account Statement Details"},
            {"Account Number:", "123-456-789-0", "SGD"},
            {"Account Type:", "UNIPLUS ACCOUNT"},
            {"Statement Period:", "02 May 2023 To 01 Jun 2023"},
            {},
            {"Transaction Date", "Transaction Description", "Withdrawal", "Deposit", "Available Balance"},
            {"01 Jun 2023", "NETS DEBIT\nCOLD STORAGE  PLAZA", "45.6", "0", "10154.4"},
            {"31 May 2023", "SALARY GIRO", "0", "5000", "10200"},
            {"30 May 2023", "INTEREST CREDIT", "0", "0.12", "5200"}};
}

// With statement set, the amounts agree with the balance above the table: 500 owed before, less
// 500 paid, plus 28.75 and 12.5, is 41.25. Without it the date and balance are empty, the previous
// balance row is left out and the newest row is still pending, so no printed figure is there to
// start from.
Records uob_card_records(bool statement) {
    Records records = {{"United Overseas Bank"},
                       {"Account Statement Details"},
                       {"Account Number:", "XXXXXXXXXXXX1234"},  // as UOB writes it
                       {"Account Type:", "UOB ONE CARD"},
                       {"Statement Date:", statement ? "15 May 2023" : ""},
                       {"Statement Balance:", statement ? "41.25" : ""},
                       {},
                       {"Transaction Date", "Posting Date", "Description", "Foreign Currency Type",
                        "Transaction Amount(Foreign)", "Local Currency Type", "Transaction Amount(Local)"}};
    if (statement) records.push_back({"", "", "Previous Balance", "", "", "SGD", "500"});
    records.push_back({"14 May 2023", statement ? "15 May 2023" : "PENDING", "GRAB RIDES SINGAPORE", "", "", "SGD",
                       "12.5"});
    records.push_back({"10 May 2023", "11 May 2023", "KLOOK TRAVEL KUALA LUMPUR MY", "MYR", "94.9", "SGD", "28.75"});
    records.push_back({"05 May 2023", "05 May 2023", "PAYMENT - THANK YOU", "", "", "SGD", "-500"});
    return records;
}

std::string csv_of(const Records& records) {
    std::string text;
    for (const auto& record : records) {
        for (std::size_t i = 0; i < record.size(); ++i) {
            if (i != 0) text += ',';
            // A comma or line break outside quotes would split the cell. The NETS DEBIT
            // description is quoted for its line break and so stays one field over two lines.
            const bool quote = record[i].find_first_of(",\"\n") != std::string::npos;
            text += quote ? "\"" + record[i] + "\"" : record[i];
        }
        text += '\n';
    }
    return text;
}

// A row is a date, a description that may be padded with spaces, one signed amount and the balance
// after it. Newest first, they chain: 7,495.67 plus 5,000.00 is 12,495.67, less 150.00 is
// 12,345.67.
const std::string kHsbcAccount =
    "15/06/2023,PAYMENT TO JOHN TAN           REF 1234            ,-150.00,\"12,345.67\"\n"
    "14/06/2023,SALARY                        ACME PTE LTD,5000.00,\"12,495.67\"\n"
    "13/06/2023,NETS COLD STORAGE,-4.33,\"7,495.67\"\n";

// The card number is inside the description, as three groups of dots and the last four digits. In
// the second record a foreign amount follows those digits, so taking the number out has to keep
// the text on both sides of it.
const std::string kHsbcCard = "20/06/2023,GRAB*FOOD SINGAPORE SG " + kDots + " " + kDots + " " + kDots +
                              " 3363,-23.40\n"
                              "18/06/2023,\"AGODA.COM HOTEL BANGKOK TH " + kDots + " " + kDots + " " + kDots +
                              " 3363     THB 1,200.00\",-46.80\n"
                              "15/06/2023,PAYMENT - THANK YOU " + kDots + " " + kDots + " " + kDots + " 3363,500.00\n";

// As a spreadsheet saves it again: a byte order mark, the closing apostrophe gone.
const std::string kCitibankCard =
    "\xEF\xBB\xBF\"20/06/2023\",\"SHOPEE SINGAPORE\",\"-35.90\",\"\",\"'5425987654321098\"\n"
    "\"17/06/2023\",\"PAYMENT RECEIVED - THANK YOU\",\"200.00\",\"\",\"'5425987654321098\"\n";
// As Citibank writes it: the card number between two apostrophes (here an
// American Express card's 15 digits), no byte order mark.
const std::string kCitibankCardAsWritten =
    "\"20/06/2023\",\"SHOPEE SINGAPORE\",\"-35.90\",\"\",\"'378282246310005'\"\n"
    "\"17/06/2023\",\"PAYMENT RECEIVED - THANK YOU\",\"200.00\",\"\",\"'378282246310005'\"\n";

// Builds an expected row in SGD. Pass {} for the side that has no amount: an empty optional is not
// equal to 0.0.
TransactionRow row(std::string file, std::string account, std::string date, std::string description,
                   std::optional<double> withdrawal, std::optional<double> deposit, double balance) {
    return {std::move(file), std::move(account), std::move(date), std::move(description), withdrawal, deposit,
            balance, "SGD"};
}

// in_folder is made from folder's path, so folder must be declared first. Members are destroyed in
// reverse order, so in_folder is gone before the folder it was given.
class OtherBanksTest : public ::testing::Test {
protected:
    testing::TempDir folder;
    testing::WorkingDirectory in_folder{folder.path()};

    GatheredTransactions read(const std::string& name, const std::string& bytes) {
        return gather_transactions({folder.write(name, bytes)});
    }
};

// Each text is held against every answer the choice returns, so a form that also claims another's
// export fails here even when the right one was chosen.
TEST(OtherBanksRecognition, EachExportIsTakenForItsOwnFormAndNoOther) {
    const struct {
        const char* layout;
        std::string text;
        const char* format;
    } cases[] = {
        {"UOB account", csv_of(uob_account_records()), "uob-account-xls"},
        {"UOB card statement", csv_of(uob_card_records(true)), "uob-card-xls"},
        {"UOB card, current transactions", csv_of(uob_card_records(false)), "uob-card-xls"},
        {"HSBC account", kHsbcAccount, "hsbc-account-csv"},
        {"HSBC card", kHsbcCard, "hsbc-card-csv"},
        {"Citibank card, saved again", kCitibankCard, "citibank-card-csv"},
        {"Citibank card, as written", kCitibankCardAsWritten, "citibank-card-csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        const FormatChoice choice = choose_csv_format(c.text);
        ASSERT_NE(choice.format, nullptr) << choice.why;
        EXPECT_EQ(choice.format->name, c.format);
        for (const FormatAnswer& answer : choice.answers)
            EXPECT_EQ(answer.answer.recognised, answer.format->name == c.format)
                << answer.format->name << ": " << answer.answer.reason;
    }
}

// The first text has dates and signed amounts but nothing that marks a bank. In the second the
// last record has three fields where the first has four, and that one record rules the form out.
// The third carries both the dotted number and a number after an apostrophe, and such a tie is
// refused, not settled by order.
TEST(OtherBanksRecognition, RecordsWithoutAHeaderThatNoFormOrTwoFormsFitAreAnUnknownLayout) {
    const struct {
        const char* what;
        std::string text;
        const char* refusal;
    } cases[] = {
        {"no bank's mark", "20/06/2023,SHOP,-5.00\n19/06/2023,CAFE,-3.20\n", "no form without a header knows"},
        {"an HSBC account with one record short", "15/06/2023,PAYMENT,-150.00,\"1,000.00\"\n14/06/2023,SALARY,5.00\n",
         "no form without a header knows"},
        {"both HSBC's and Citibank's marks",
         "20/06/2023,SHOP " + kDots + " " + kDots + " " + kDots + " 3363,-5.00,,'5425987654321098\n",
         "fit both the HSBC card export and the Citibank card export"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FormatChoice choice = choose_csv_format(c.text);
        EXPECT_EQ(choice.format, nullptr);
        EXPECT_THAT(choice.refusal, HasSubstr("unknown layout: "));
        EXPECT_THAT(choice.refusal, HasSubstr(c.refusal));
    }
    // What --explain says names the form of the card number it saw.
    EXPECT_THAT(choose_csv_format(kCitibankCardAsWritten).why,
                HasSubstr("a card number of 15 digits between two apostrophes"));
    EXPECT_THAT(choose_csv_format(kCitibankCard).why, HasSubstr("a card number of 16 digits after an apostrophe"));
    // A header above the rows keeps the file with the form read when none fits.
    EXPECT_EQ(choose_csv_format("Date,Text,Amount\n20/06/2023,SHOP,-5.00\n").format->name, "ocbc-account-csv");
}

// The preamble opens with a date, as the rows of files without a header do, yet the file must
// still go to the OCBC form. Gathering must then give just what the OCBC reader gives, even where
// that is no rows.
TEST_F(OtherBanksTest, AnOcbcExportWhosePreambleStartsWithADateAndLeavesAQuoteOpenIsReadAsTheOcbcExport) {
    const std::string table = "Transaction date,Value date,Description,Withdrawals (SGD),Deposits (SGD)\n"
                              "02/03/2026,02/03/2026,COFFEE,4.50,\n"
                              "01/03/2026,01/03/2026,SALARY,,\"1,000.00\"\n";
    // In the first text the stray quote is closed by the one before 100.00, still above the
    // header. The second may hold no later quote, so the table is cut at its only quoted amount
    // and 1000.00 is put there bare.
    const struct {
        const char* damage;
        std::string text;
        std::size_t rows;
        bool header_not_found;  // the OCBC reader's line in the debug log
    } cases[] = {
        {"the quote closes in the preamble: the header below it is read",
         "01/03/2026,\"Account details for:,Savings 601-123456-001\nAvailable Balance,\"100.00\"\n" + table, 2, false},
        {"the quote never closes: the header is inside it",
         "01/03/2026,\"Account details for:,Savings 601-123456-001\nAvailable Balance,100.00\n" +
             std::string(table.substr(0, table.find("\"1,000"))) + "1000.00\n",
         0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        const FormatChoice choice = choose_csv_format(c.text);
        ASSERT_NE(choice.format, nullptr) << choice.refusal;
        EXPECT_EQ(choice.format->name, "ocbc-account-csv");
        const std::vector<TransactionRow> as_the_ocbc_reader_reads_it = OCBCParser::parse_contents("damaged.csv", c.text);
        // Clears what the direct call above or an earlier case may have logged, since the log is
        // compared whole below. remove() just returns false when there is no file.
        std::filesystem::remove(folder.path() / "debug_log.txt");
        const GatheredTransactions read_back = read("damaged.csv", c.text);
        EXPECT_THAT(read_back.transactions, ElementsAreArray(as_the_ocbc_reader_reads_it));
        EXPECT_EQ(read_back.transactions.size(), c.rows);
        const std::filesystem::path log = folder.path() / "debug_log.txt";
        // A log that was not written counts as empty. The line expected names the full path, not
        // the bare name given to the direct call.
        EXPECT_EQ(std::filesystem::exists(log) ? testing::read_text_file(log) : "",
                  c.header_not_found ? "Header not found in " + folder.file("damaged.csv") + "\n" : "");
    }
}

TEST_F(OtherBanksTest, EachFormGivesItsRowsWithItsBalances) {
    const std::string masked_card = "XXXX-XXXX-XXXX-3363";
    // The finding available_balance_missing goes with the layouts whose balances start from 0; the
    // others expect none. A foreign amount joins the description with two decimals, so MYR and
    // 94.9 become MYR 94.90.
    const struct {
        const char* layout;
        std::string name;
        std::string bytes;
        std::vector<TransactionRow> rows;
        std::vector<std::string> findings;
    } cases[] = {
        {"UOB account as the bank's workbook: the printed balances kept",
         "uob.xls",
         fixtures::xls_workbook({fixtures::sheet_of_records("Sheet1", uob_account_records())}),
         {row("uob.xls", "123-456-789-0", "2023/06/01", "NETS DEBIT COLD STORAGE PLAZA", 45.6, {}, 10154.4),
          row("uob.xls", "123-456-789-0", "2023/05/31", "SALARY GIRO", {}, 5000.0, 10200.0),
          row("uob.xls", "123-456-789-0", "2023/05/30", "INTEREST CREDIT", {}, 0.12, 5200.0)},
         {}},
        {"UOB card statement saved as .xlsx: from the previous balance, the foreign amount in the description",
         "uob-card.xlsx",
         fixtures::xlsx_workbook({fixtures::sheet_of_records("Sheet1", uob_card_records(true))}),
         {row("uob-card.xlsx", "XXXX-XXXX-XXXX-1234", "2023/05/14", "GRAB RIDES SINGAPORE", 12.5, {}, -41.25),
          row("uob-card.xlsx", "XXXX-XXXX-XXXX-1234", "2023/05/10", "KLOOK TRAVEL KUALA LUMPUR MY MYR 94.90", 28.75, {},
              -28.75),
          row("uob-card.xlsx", "XXXX-XXXX-XXXX-1234", "2023/05/05", "PAYMENT - THANK YOU", {}, 500.0, 0.0)},
         {}},
        {"UOB card, current transactions as CSV: a pending row, from 0",
         "uob-card.csv",
         csv_of(uob_card_records(false)),
         {row("uob-card.csv", "XXXX-XXXX-XXXX-1234", "2023/05/14", "GRAB RIDES SINGAPORE (pending)", 12.5, {}, 0.0),
          row("uob-card.csv", "XXXX-XXXX-XXXX-1234", "2023/05/10", "KLOOK TRAVEL KUALA LUMPUR MY MYR 94.90", 28.75, {},
              12.5),
          row("uob-card.csv", "XXXX-XXXX-XXXX-1234", "2023/05/05", "PAYMENT - THANK YOU", {}, 500.0, 41.25)},
         {"available_balance_missing"}},
        {"HSBC account: padding made one space, the printed balances kept",
         "hsbc.csv",
         kHsbcAccount,
         {row("hsbc.csv", "Unknown", "2023/06/15", "PAYMENT TO JOHN TAN REF 1234", 150.0, {}, 12345.67),
          row("hsbc.csv", "Unknown", "2023/06/14", "SALARY ACME PTE LTD", {}, 5000.0, 12495.67),
          row("hsbc.csv", "Unknown", "2023/06/13", "NETS COLD STORAGE", 4.33, {}, 7495.67)},
         {}},
        {"HSBC card: the card from the description, from 0",
         "hsbc-card.csv",
         kHsbcCard,
         {row("hsbc-card.csv", masked_card, "2023/06/20", "GRAB*FOOD SINGAPORE SG", 23.4, {}, 0.0),
          row("hsbc-card.csv", masked_card, "2023/06/18", "AGODA.COM HOTEL BANGKOK TH THB 1,200.00", 46.8, {}, 23.4),
          row("hsbc-card.csv", masked_card, "2023/06/15", "PAYMENT - THANK YOU", {}, 500.0, 70.2)},
         {"available_balance_missing"}},
        {"Citibank card: the card masked, from 0",
         "citi.csv",
         kCitibankCard,
         {row("citi.csv", "XXXX-XXXX-XXXX-1098", "2023/06/20", "SHOPEE SINGAPORE", 35.9, {}, 0.0),
          row("citi.csv", "XXXX-XXXX-XXXX-1098", "2023/06/17", "PAYMENT RECEIVED - THANK YOU", {}, 200.0, 35.9)},
         {"available_balance_missing"}},
        {"Citibank card as Citibank writes it",
         "citi.csv",
         kCitibankCardAsWritten,
         {row("citi.csv", "XXXX-XXXX-XXXX-0005", "2023/06/20", "SHOPEE SINGAPORE", 35.9, {}, 0.0),
          row("citi.csv", "XXXX-XXXX-XXXX-0005", "2023/06/17", "PAYMENT RECEIVED - THANK YOU", {}, 200.0, 35.9)},
         {"available_balance_missing"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        const GatheredTransactions read_back = read(c.name, c.bytes);
        ASSERT_EQ(read_back.report.files.size(), 1u);
        // A finding does not make a file fail: the layouts with available_balance_missing must
        // still come out as ok.
        EXPECT_EQ(read_back.report.files[0].outcome, FileOutcome::ok) << read_back.report.files[0].reason;
        EXPECT_THAT(read_back.transactions, ElementsAreArray(c.rows));
        // Only the names of the checks are compared, in order, so a finding can be reworded
        // without touching this table.
        std::vector<std::string> checks;
        for (const Finding& finding : read_back.report.files[0].findings) checks.push_back(finding.check);
        EXPECT_THAT(checks, ElementsAreArray(c.findings));
    }
}

TEST_F(OtherBanksTest, PrintedBalancesThatDoNotChainAreFindings) {
    // HSBC: kept as printed, the one that does not follow named.
    std::string broken = kHsbcAccount;
    // Swaps the last two digits, so the length stays nine. One wrong figure breaks two links:
    // 12,495.76 less 150.00 is 12,345.76, not 12,345.67, and 7,495.67 plus 5,000.00 is 12,495.67,
    // not 12,495.76. The newest balance still agrees with the oldest plus the later amounts, so
    // the third check adds no finding.
    broken.replace(broken.find("12,495.67"), 9, "12,495.76");
    GatheredTransactions read_back = read("hsbc.csv", broken);
    ASSERT_EQ(read_back.report.files[0].findings.size(), 2u);
    EXPECT_EQ(read_back.report.files[0].findings[0].text,
              "line 1: the balance printed, 12345.67, is not the 12345.76 that the balance below it and this row's "
              "amount give");
    EXPECT_EQ(read_back.report.files[0].findings[1].line, 2u);
    EXPECT_EQ(read_back.transactions[1].balance, 12495.76);
    // Each balance against the one below it, and the newest balance against the rows' amounts.
    EXPECT_EQ(read_back.report.files[0].checks_made, 3u);

    // UOB, cleaned of its balances: worked back from the newest row's.
    Records cleaned = uob_account_records();
    // Index 8 is the first transaction and column 4 the available balance; both depend on the
    // layout of uob_account_records.
    for (std::size_t i = 8; i < cleaned.size(); ++i) cleaned[i][4] = "0";
    read_back = read("uob.xls", fixtures::xls_workbook({fixtures::sheet_of_records("Sheet1", cleaned)}));
    const auto& findings = read_back.report.files[0].findings;
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].check, "balances_worked_out");
    // Of the three zeros, two have a row below to follow from, and neither does: 0 + 5000 and 0 -
    // 45.6 are not 0.
    EXPECT_THAT(findings[0].text, HasSubstr("in 2 places; the balances are worked back from the newest row's, 0.00"));
    std::vector<double> balances;
    for (const TransactionRow& transaction : read_back.transactions) balances.push_back(transaction.balance);
    // Undoing the withdrawal of 45.6 from 0.0 gives 45.6, and undoing the deposit of 5000 gives
    // -4954.4. The matcher compares doubles exactly, so a rounding residue would fail.
    EXPECT_THAT(balances, ElementsAre(0.0, 45.6, -4954.4));
}

// The cover sheet comes first and has no table, so stopping at the first sheet would fail here.
// The form is first chosen directly, to see the reason given, and then the same file goes through
// the whole gathering.
TEST_F(OtherBanksTest, TheSheetWithTheTableIsReadAndTheReportNamesTheForm) {
    const std::string path = folder.write(
        "uob.xlsx", fixtures::xlsx_workbook({fixtures::sheet_of_records("Cover", {{"Printed on 2 Jun 2023"}}),
                                             fixtures::sheet_of_records("Details", uob_account_records())}));
    StatementSource source(path);
    const FormatChoice choice = choose_format(source);
    ASSERT_NE(choice.format, nullptr);
    EXPECT_EQ(choice.format->name, "uob-account-xls");
    EXPECT_THAT(choice.why, HasSubstr("sheet \"Details\": recognised as UOB account export"));
    const GatheredTransactions read_back = gather_transactions({path});
    EXPECT_EQ(read_back.transactions.size(), 3u);
    EXPECT_EQ(read_back.report.files[0].format, "uob-account-xls");
    // The kind follows the form and not the file's ending: this file is an .xlsx and still counts
    // as uob_xls.
    EXPECT_EQ(read_back.report.files[0].kind, StatementKind::uob_xls);
}

}  // namespace
}  // namespace quillmere
