/*
 * Drives the checks on statements and the JSON report from three sides and compares their
 * findings, totals and exit codes with figures worked out by hand. The first fixtures feed lines
 * or small exports straight to the parsers through a FileReportBuilder, which fills a FileReport
 * as rows and checks pass through it. The command-line fixture runs the whole program in a
 * temporary folder and reads back its output, messages and report. The OverlapFinder tests feed
 * rows file by file and count which reach the collector behind it.
 */
#include "report/run_report.h"

#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/cli.h"
#include "core/platform.h"
#include "core/sha256.h"
#include "core/text.h"
#include "dbs_statement_builder.h"
#include "parsers/dbs/consolidated_pdf.h"
#include "parsers/ocbc/account_csv.h"
#include "report/report_json.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A statement's pages, each a list of lines, through the DBS line rules.
FileReport dbs_report(const std::vector<std::vector<std::string>>& pages) {
    FileReport report;
    report.path = "statement.pdf";
    report.kind = StatementKind::dbs_pdf;
    RowCollector rows;
    // The builder stands between the rules and the collector and fills `report` on the way. The
    // collected rows are dropped on return, as these tests look at the report alone.
    FileReportBuilder builder(report, rows);
    // The builder is passed twice, once to take the rows and once as the optional listener for the
    // checks.
    DBSLineRules rules(report.path, builder, &builder);
    for (std::size_t page = 0; page < pages.size(); ++page) {
        // Pages count from 1, as in the findings' "page 1: ...".
        rules.start_page(static_cast<int>(page) + 1);
        for (const std::string& line : pages[page]) rules.apply(line);
    }
    // The rules finish before the builder, so that what they give at the end still reaches a
    // report that is open. The page count goes in between: the footers are compared with it, as in
    // "the statement has 3 pages; the file has 2".
    rules.finish();
    builder.pages_read(static_cast<int>(pages.size()));
    builder.finish();
    return report;
}

// Keeps the order in which the findings were made and their repeats, so a test that expects two
// "page_footer" findings must list the name twice.
std::vector<std::string> checks_of(const FileReport& report) {
    std::vector<std::string> checks;
    for (const Finding& finding : report.findings) checks.push_back(finding.check);
    return checks;
}

// The opening balance of 1,000.00 is what the amounts in the cases are worked out from: a first
// row of "200.00 1,200.00" is a right deposit of 200.00. Changing it would make most of the cases
// fail.
const std::vector<std::string> kListingStart = {
    "Transaction Details", "Account No. 12-345-6", "CURRENCY: SINGAPORE DOLLAR",
    "Date Description Withdrawal Deposit Balance", "Balance Brought Forward 1,000.00"};

// Takes its own copy of the lines and puts the listing start before them. Later pages of a case do
// without it, since the section goes on over the page break.
std::vector<std::string> with_start(std::vector<std::string> lines) {
    lines.insert(lines.begin(), kListingStart.begin(), kListingStart.end());
    return lines;
}

class DbsChecksTest : public ::testing::Test {
protected:
    // Must stay above `in_folder`, which is initialised from its path.
    testing::TempDir folder;
    testing::WorkingDirectory in_folder{folder.path()};  // for the debug log
};

// Each faulty case holds a single kind of mistake, so that the exact list of checks also proves
// that the other checks stay quiet. One mistake can still be found twice, as with a missing page.
TEST_F(DbsChecksTest, EachCheckFindsItsFault) {
    struct Case {
        const char* name;
        // One list of lines for each page. The running balance carries over from page to page.
        std::vector<std::vector<std::string>> pages;
        // The names in the order they are found. A row of 2074/03/01 followed by one of
        // 2023/03/02, under a statement date of 2024/03/31, gives date_out_of_range for the first
        // row, then date_order and date_out_of_range for the second.
        std::vector<std::string> checks;
        // Part of the text of the first finding only. It is empty where no finding is expected,
        // and is then not looked at.
        const char* first_text;
    };
    // With a page missing, 1,400.00 does not follow 1,200.00, which is the brought_forward
    // finding. The sum fails too: 1,000.00 + 200.00 - 100.00 is 1,100.00, not 1,300.00. The ATM
    // row raises nothing, as it is worked out from the printed 1,400.00. In the case with two US
    // dollar headings, both names stand for one code; if they were joined, 686,237.47 would be
    // checked against 1,200.00 and 01/03 would come after 05/03. An account number inside a
    // description starts a new section, whose first row has no balance before it.
    const Case cases[] = {
        {"a statement whose balances add up",
         {with_start({"01/03/2024 SALARY 200.00 1,200.00", "02/03/2024 POS 50.00 1,150.00",
                      "Balance Carried Forward 1,150.00"}),
          {"Balance Brought Forward 1,150.00", "03/03/2024 ATM 100.00 1,050.00"}},
         {},
         ""},
        {"a page missing between two brought-forward lines",
         {with_start({"01/03/2024 SALARY 200.00 1,200.00", "Balance Carried Forward 1,200.00"}),
          {"Balance Brought Forward 1,400.00", "05/03/2024 ATM 100.00 1,300.00"}},
         {"brought_forward", "section_sum"},
         "page 2: Balance Brought Forward 1400.00 is not the running balance 1200.00"},
        {"a carried-forward balance that differs",
         {with_start({"01/03/2024 SALARY 200.00 1,200.00", "Balance Carried Forward 1,250.00"})},
         {"carried_forward"},
         "page 1: Balance Carried Forward 1250.00 is not the running balance 1200.00"},
        {"a balance printed with CR makes no row",
         {with_start({"01/03/2024 SALARY 200.00 1,234.56CR"})},
         {"line_without_row"},
         "page 1: a dated line whose balance does not read: 01/03/2024 SALARY 200.00 1,234.56CR"},
        {"a printed amount that the balances do not give",
         {with_start({"01/03/2024 SALARY 250.00 1,200.00"})},
         {"amount"},
         "page 1: the amount printed, 250.00, is not the 200.00 that the balances give"},
        {"a date before the row above it",
         {with_start({"05/03/2024 SALARY 200.00 1,200.00", "04/03/2024 POS 50.00 1,150.00"})},
         {"date_order"},
         "page 1: 2024/03/04 comes after 2024/03/05 in account 12-345-6 SGD"},
        {"a date that names no day",
         {with_start({"31/02/2024 SALARY 200.00 1,200.00"})},
         {"date_not_converted"},
         "page 1: the date 31/02/2024 names no day"},
        {"a date that names no day is left out of the date order",
         {with_start({"30/02/2023 SALARY 200.00 1,200.00", "13/02/2024 POS 50.00 1,150.00",
                      "14/02/2024 POS 50.00 1,100.00"})},
         {"date_not_converted"},
         "page 1: the date 30/02/2023 names no day"},
        {"two sections of one currency code are each checked on their own",
         {{"Transaction Details", "Account No. 12-345-6", "CURRENCY: US DOLLAR",
           "Balance Brought Forward 1,000.00", "05/03/2024 SALARY 200.00 1,200.00",
           "Balance Carried Forward 1,200.00", "CURRENCY: UNITED STATES DOLLAR",
           "Balance Brought Forward 686,237.47", "01/03/2024 FX 0.01 686,237.48",
           "Balance Carried Forward 686,237.48"}},
         {},
         ""},
        {"a row with no balance before it in its section",
         {{"Transaction Details", "Account No. 12-345-6", "CURRENCY: SINGAPORE DOLLAR",
           "01/03/2024 SALARY 200.00 1,200.00"}},
         {"amount_not_worked_out"},
         "page 1: no balance comes before this row in its section, so its amount could not be "
         "worked out: 01/03/2024 SALARY 200.00 1,200.00"},
        {"a description line that holds an account number",
         {with_start({"01/03/2024 TRANSFER 200.00 1,200.00", "to Account No. 98-765-4",
                      "02/03/2024 POS 50.00 1,150.00"})},
         {"amount_not_worked_out"},
         "page 1: no balance comes before this row"},
        {"a row dated after the statement date, another over a year before it",
         {{"Statement Date 31/03/2024"},
          with_start({"01/03/2074 SALARY 200.00 1,200.00", "02/03/2023 POS 50.00 1,150.00"})},
         {"date_out_of_range", "date_order", "date_out_of_range"},
         "page 2: 2074/03/01 is after the statement date 2024/03/31"},
        {"a currency the statement reader does not know",
         {{"Transaction Details", "Account No. 12-345-6", "CURRENCY: BRUNEI DOLLAR",
           "Balance Brought Forward 1,000.00", "01/03/2024 SALARY 200.00 1,200.00"}},
         {"currency_unknown"},
         "page 1: the currency \"BRUNEI DOLLAR\" is none the statement reader knows"},
        {"a total line that agrees with the rows",
         {with_start({"01/03/2024 SALARY 200.00 1,200.00", "02/03/2024 POS 50.00 1,150.00",
                      "Balance Carried Forward 1,150.00",
                      "Total Balance Carried Forward 50.00 200.00 1,150.00"})},
         {},
         ""},
        {"a total line whose withdrawals the rows do not give",
         {with_start({"01/03/2024 SALARY 200.00 1,200.00", "02/03/2024 POS 50.00 1,150.00",
                      "Balance Carried Forward 1,150.00",
                      "Total Balance Carried Forward 80.00 200.00 1,150.00"})},
         {"total_carried_forward"},
         "page 1: the withdrawals of Total Balance Carried Forward, 80.00, are not the 50.00 that "
         "the rows give"},
        {"pages whose footers show a page missing",
         {with_start({"01/03/2024 SALARY 200.00 1,200.00", "Balance Carried Forward 1,200.00",
                      "Page 1 of 3"}),
          {"Balance Brought Forward 1,200.00", "05/03/2024 ATM 100.00 1,100.00", "Page 3 of 3"}},
         {"page_footer", "page_footer"},
         "the pages say the statement has 3 pages; the file has 2"},
        {"a page without the footer the others have",
         {with_start({"01/03/2024 SALARY 200.00 1,200.00", "Page 1 of 2"}),
          {"05/03/2024 ATM 100.00 1,100.00"}},
         {"page_footer"},
         "page 2: no page number where the other pages have one"},
    };
    for (const Case& c : cases) {
        const FileReport report = dbs_report(c.pages);
        EXPECT_EQ(checks_of(report), c.checks) << c.name;
        // front() on an empty list is undefined, and the comparison above has already reported a
        // list that should not be empty.
        if (!report.findings.empty()) {
            EXPECT_THAT(report.findings.front().text, HasSubstr(c.first_text)) << c.name;
        }
    }
}

// Money is held in whole cents: 100000 + 20000 - 5025 gives the closing 114975, which is the
// printed 1,149.75.
TEST_F(DbsChecksTest, ASectionGivesItsRowsDatesAndBalances) {
    const FileReport report = dbs_report(
        {with_start({"01/03/2024 SALARY 200.00 1,200.00", "02/03/2024 POS 50.25 1,149.75"})});
    EXPECT_EQ(report.outcome, FileOutcome::ok);
    ASSERT_EQ(report.sections.size(), 1u);
    const SectionReport& section = report.sections.front();
    EXPECT_EQ(section.account, "12-345-6");
    EXPECT_EQ(section.rows, 2u);
    EXPECT_EQ(section.first_date, "2024/03/01");
    EXPECT_EQ(section.last_date, "2024/03/02");
    EXPECT_EQ(section.opening_balance_cents, 100000);
    EXPECT_EQ(section.closing_balance_cents, 114975);
    EXPECT_EQ(section.deposit_cents, 20000);
    EXPECT_EQ(section.withdrawal_cents, 5025);
    EXPECT_EQ(section.checks_failed, 0u);
    // Without this, a section on which no check was made would pass the line above as well.
    EXPECT_GT(section.checks_made, 0u);
}

// The first section is right: 100.00 + 10.00 is 110.00. The second starts at 50.00 and goes down
// to 40.00, a withdrawal of 10.00 where 5.00 is printed. The faulty row is on page 2 while its
// section began on page 1, so the finding's page and the section's first page differ.
TEST_F(DbsChecksTest, FindingsNameTheirSectionAndCountInIt) {
    const FileReport report = dbs_report(
        {{"Transaction Details", "Account No. 12-345-6", "CURRENCY: SINGAPORE DOLLAR",
          "Balance Brought Forward 100.00", "01/03/2024 A 10.00 110.00", "Account No. 98-765-4",
          "CURRENCY: US DOLLAR", "Balance Brought Forward 50.00"},
         {"02/03/2024 B 5.00 40.00"}});
    ASSERT_EQ(report.sections.size(), 2u);
    ASSERT_EQ(report.findings.size(), 1u);
    const Finding& finding = report.findings.front();
    EXPECT_EQ(finding.check, "amount");
    // Sections count from 1 in a finding, so 2 is the entry at index 1 of `sections`.
    EXPECT_EQ(finding.section, 2u);
    EXPECT_EQ(finding.account, "98-765-4");
    EXPECT_EQ(finding.currency, "USD");
    EXPECT_EQ(finding.page, 2);
    EXPECT_EQ(report.sections[0].checks_failed, 0u);
    EXPECT_EQ(report.sections[1].checks_failed, 1u);
    EXPECT_EQ(report.sections[1].first_page, 1);
}

// A dated line before any listing has started makes no row. The outcome is no_rows with a reason,
// and not failed, since nothing went wrong in reading the file.
TEST_F(DbsChecksTest, APdfWithoutAListingSaysSo) {
    const FileReport report = dbs_report({{"Some other bank", "01/03/2024 X 1.00 2.00"}});
    EXPECT_EQ(report.outcome, FileOutcome::no_rows);
    EXPECT_EQ(report.reason, "no DBS transaction listing found (is this a DBS account statement?)");
}

class OcbcChecksTest : public ::testing::Test {
protected:
    testing::TempDir folder;
    testing::WorkingDirectory in_folder{folder.path()};

    // Goes through a real file, as the parser takes a path. The builder again takes both the rows
    // and the checks, and must be finished before the report is returned.
    FileReport report_of(const std::string& text) {
        FileReport report;
        report.path = folder.write("export.csv", text);
        report.kind = StatementKind::ocbc_csv;
        RowCollector rows;
        FileReportBuilder builder(report, rows);
        OCBCParser().parse(report.path, builder, &builder);
        builder.finish();
        return report;
    }
};

constexpr const char* kPreamble =
    "Account details for:,Savings 601-123456-001\nAvailable Balance,\"1,000.00\"\n"
    "Transaction date,Value date,Description,Withdrawals (SGD),Deposits (SGD)\n";

// The rows stand newest first, so the balances are worked back from 1,000.00: adding back the
// 50.00 withdrawn gives 1,050.00, and taking off the 200.00 paid in gives the opening 850.00.
TEST_F(OcbcChecksTest, ExportsReportWhatTheyDropAndWhetherTheBalanceHolds) {
    FileReport report = report_of(std::string(kPreamble) +
                                  "02/03/2024,,POS,50.00,\n01/03/2024,,SALARY,,200.00\n");
    EXPECT_EQ(report.outcome, FileOutcome::ok);
    EXPECT_THAT(report.findings, IsEmpty());
    ASSERT_EQ(report.sections.size(), 1u);
    EXPECT_EQ(report.sections.front().opening_balance_cents, 85000);
    EXPECT_EQ(report.sections.front().closing_balance_cents, 100000);

    report = report_of(std::string(kPreamble) +
                       "02/03/2024,,POS,50.005,\nnot a date,,LOST,1.00,\n01/03/2024,,SALARY,,abc\n");
    EXPECT_THAT(checks_of(report),
                ElementsAre("record_dropped", "amount_beyond_cents", "amount_unreadable"));
    EXPECT_EQ(report.findings[0].line, 5u);
    EXPECT_EQ(report.findings[1].text, "line 4: the amount \"50.005\" has more than two decimals");

    // Fractions of a cent that the rounding of each balance does not carry.
    report = report_of(std::string(kPreamble) +
                       "03/03/2024,,A,0.004,\n02/03/2024,,B,0.004,\n01/03/2024,,C,0.004,\n");
    // The three withdrawals add up to 0.012, so an opening worked back from 1000.00 is 1000.01 to
    // the cent. Taking off 0.004 gives 1000.006, which rounds to 1000.01 again at each row, and
    // the newest balance ends a cent too high. The assertion also guards back(): the list cannot
    // be empty after it.
    ASSERT_EQ(checks_of(report).back(), "available_balance");
    EXPECT_EQ(report.findings.back().text,
              "the newest balance 1000.01 is not the available balance 1000.00: line 4: the "
              "amount \"0.004\" has more than two decimals");
}

// The file is put together from parts so that a case can leave out or replace one of them. What is
// left still reads, and the finding tells what the result can no longer be relied on for.
TEST_F(OcbcChecksTest, AnExportSaysWhatItCannotProve) {
    constexpr const char* kAccount = "Account details for:,Savings 601-123456-001\n";
    constexpr const char* kBalance = "Available Balance,\"1,000.00\"\n";
    constexpr const char* kHeader = "Transaction date,Value date,Description,Withdrawals (SGD),Deposits (SGD)\n";
    constexpr const char* kRows = "02/03/2024,,POS,50.00,\n01/03/2024,,SALARY,,200.00\n";
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> checks;
        const char* first_text;
    };
    const Case cases[] = {
        {"a complete export, a negative amount and all", std::string(kAccount) + kBalance + kHeader +
             "03/03/2024,,REVERSAL,-5.00,\n" + kRows,
         {}, ""},
        {"no withdrawals column", std::string(kAccount) + kBalance +
             "Transaction date,Value date,Description,Withdrawal (SGD),Deposits (SGD)\n" + kRows,
         {"column_missing"},
         "the header has no \"Withdrawals (SGD)\" column; no amount of that kind is read"},
        {"a second header", std::string(kAccount) + kBalance + kHeader + kRows + kHeader +
             "04/03/2024,,ATM,20.00,\n",
         {"header_repeated"},
         "line 6: a second header starts the table again, leaving out 2 rows above it"},
        {"no available balance", std::string(kAccount) + kHeader + kRows,
         {"available_balance_missing"},
         "no available balance above the table; the balances start from 0 and are not the bank's"},
        {"an available balance that does not read",
         std::string(kAccount) + "Available Balance,n/a\n" + kHeader + kRows,
         {"available_balance_missing"},
         "the available balance above the table does not read; the balances start from 0"},
        {"a file that ends inside a quoted cell",
         std::string(kAccount) + kBalance + kHeader + kRows + "03/03/2024,,\"CUT SH",
         {"ends_inside_quote"},
         "line 6: a quoted cell is still open where the file ends"},
    };
    for (const Case& c : cases) {
        const FileReport report = report_of(c.text);
        EXPECT_EQ(checks_of(report), c.checks) << c.name;
        if (!report.findings.empty()) {
            EXPECT_THAT(report.findings.front().text, HasSubstr(c.first_text)) << c.name;
            // Even a finding about the file as a whole, such as a missing column, is put in the
            // export's one section.
            EXPECT_EQ(report.findings.front().section, 1u) << c.name;
        }
    }
}

// Sums of many amounts that binary fractions cannot hold stay exact.
TEST_F(OcbcChecksTest, SumsOfManyRowsStayExact) {
    // There is no account line here, and that alone raises no finding.
    std::string text = "Available Balance,\"30,000.00\"\n"
                       "Transaction date,Description,Withdrawals (SGD),Deposits (SGD)\n";
    // Half of the rows withdraw 0.10 and half pay in 0.70: 5,000.00 and 35,000.00 in all. Working
    // back from 30,000.00 gives an opening of exactly 0, so an error of a single cent over the
    // 100,000 rows would show.
    for (int i = 0; i < 100000; ++i) text += i % 2 == 0 ? "01/03/2024,A,0.10,\n" : "02/03/2024,B,,0.70\n";
    const FileReport report = report_of(text);
    EXPECT_THAT(report.findings, IsEmpty());
    const SectionReport& section = report.sections.front();
    EXPECT_EQ(section.withdrawal_cents, 500000);
    EXPECT_EQ(section.deposit_cents, 3500000);
    EXPECT_EQ(section.opening_balance_cents, 0);
}

// A table with a header but a row too wide for it fails, with the line named. A file without a
// header is no error and gives no_rows.
TEST_F(OcbcChecksTest, AFailedExportGivesItsReason) {
    FileReport report = report_of("Transaction date,Description\n01/03/2024,x,extra\n");
    EXPECT_EQ(report.outcome, FileOutcome::failed);
    EXPECT_EQ(report.reason, "line 2: 3 cells, header has 2");
    report = report_of("nothing here\n");
    EXPECT_EQ(report.outcome, FileOutcome::no_rows);
    EXPECT_EQ(report.reason, "Header not found");
}

class CliReportTest : public ::testing::Test {
protected:
    testing::TempDir folder;
    testing::WorkingDirectory in_folder{folder.path()};
    std::ostringstream out, err;

    // Both streams are emptied first, so that `out` and `err` hold the text of the last run only.
    // Calls in one test share the folder and its Output directory, so files written by earlier
    // runs are still there.
    int run(const std::vector<std::string>& arguments) {
        out.str("");
        err.str("");
        return run_cli(arguments, out, err, folder.path() / "Output");
    }

    // `misprinted_cents` changes the printed deposit and leaves the balances alone. With 100 the
    // row prints 501.00 while the balance goes from 1,000.00 to 1,500.00, which is one "amount"
    // finding; with 0 the statement is right.
    std::string statement(const std::string& name, long long misprinted_cents = 0) {
        fixtures::StatementAccount account{"120-345678-9", "SINGAPORE DOLLAR", 100000, {}};
        account.entries = {{"01/03/2024", "SALARY", {}, 0, 50000 + misprinted_cents, 150000},
                           {"02/03/2024", "POS", {}, 2500, 0, 147500}};
        const std::string path = folder.file(name);
        fixtures::dbs_statement_pdf({account}).save(path);
        return path;
    }
};

// The same pair of files is run with and without --strict, so the difference in exit code and in
// files written comes from the option alone.
TEST_F(CliReportTest, StrictRefusesARunWithProblemsAndTheReportSaysWhy) {
    const std::string good = statement("good.pdf");
    const std::string misprinted = statement("misprinted.pdf", 100);
    const std::string report = folder.file("report.json");

    EXPECT_EQ(run({"--strict", "--report", report, good}), kCliWritten) << err.str();
    // The good file is not written either: with --strict one problem in one file holds back the
    // whole run.
    EXPECT_EQ(run({"--strict", "--report", report, good, misprinted}), kCliProblemsFound);
    EXPECT_THAT(err.str(), HasSubstr("An error occurred: the run found problems; nothing was written"));
    EXPECT_THAT(err.str(), HasSubstr(misprinted + ": DBS consolidated statement, 2 rows, 1 account, 2024/03/01 to 2024/03/02 \u26A0 page 1: the amount printed, 501.00"));
    const auto document = nlohmann::json::parse(testing::read_file(report));
    EXPECT_TRUE(document["written_file"].is_null());
    // Files are listed in the order of the arguments, so index 1 is the misprinted statement.
    EXPECT_EQ(document["files"][1]["findings"][0]["check"], "amount");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path() / "Output"),
                            std::filesystem::directory_iterator()),
              1);  // the first run's file only

    // A file that gives no rows may be the wrong file, or a damaged one.
    const std::string no_rows = folder.write("empty.csv", "Transaction date,Description\n");
    // A strict run treats a file without rows as a problem although it has no wrong figure in it.
    // The next line shows that it does not stop an ordinary run.
    EXPECT_EQ(run({"--strict", good, no_rows}), kCliProblemsFound);
    EXPECT_EQ(run({good, no_rows}), kCliWritten);

    // Without --strict the same run writes its file, and the report names it.
    EXPECT_EQ(run({"--quiet", "--report", report, good, misprinted}), kCliWritten);
    // --quiet keeps even the misprint off the error stream, so the report is where it can still be
    // found.
    EXPECT_EQ(err.str(), "");
    const auto written = nlohmann::json::parse(testing::read_file(report));
    // The program prints the path of the written file and a line end; the last character is cut
    // off before comparing.
    EXPECT_EQ(written["written_file"], out.str().substr(0, out.str().size() - 1));
    EXPECT_EQ(written["rows_written"], 4);
}

// The ordered_json type matters: it keeps the keys as the file has them, where nlohmann::json
// sorts them by name and would hide a change of order.
std::vector<std::string> keys_of(const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

// The lists of keys are compared whole and in order, so a key that is added, renamed or moved
// fails here. Change the documented layout along with this test.
TEST_F(CliReportTest, TheReportFollowsItsDocumentedLayout) {
    const std::string report = folder.file("report.json");
    const std::string notes = folder.write("notes.txt", "x");
    const std::string pdf = statement("a.pdf");
    EXPECT_EQ(run({"--quiet", "--skip-overlaps", "--pdf-time-limit", "2.5", "--format", "consolidated,qif",
                   "--report", report, pdf, notes}),
              kCliWritten);
    const auto document = nlohmann::ordered_json::parse(testing::read_file(report));
    EXPECT_THAT(keys_of(document),
                ElementsAre("program", "schema", "started", "options", "written_file", "rows_written",
                            "written", "fallback_reason", "failure", "files", "overlaps", "transfers",
                            "possible_transfers"));
    EXPECT_EQ(document["program"]["name"], "quillmere-cli");
    EXPECT_EQ(document["schema"], 1);
    // The start time differs from run to run, so only its shape can be compared.
    EXPECT_TRUE(fits_shape(document["started"].get<std::string>(), "9999-99-99T99:99:99Z"));
    EXPECT_EQ(document["options"]["skip_overlaps"], true);
    EXPECT_EQ(document["options"]["strict"], false);
    EXPECT_EQ(document["options"]["pdf_time_limit_seconds"], 2.5);
    EXPECT_EQ(document["options"]["formats"], nlohmann::json::array({"consolidated", "qif"}));
    const auto& written = document["written"];
    // There is one entry for each format asked for, in the order asked. The first must agree with
    // the older single fields `written_file` and `rows_written`.
    ASSERT_EQ(written.size(), 2u);
    EXPECT_THAT(keys_of(written[0]), ElementsAre("format", "path", "rows"));
    EXPECT_EQ(written[0]["path"], document["written_file"]);
    EXPECT_EQ(written[0]["rows"], document["rows_written"]);
    EXPECT_EQ(written[1]["format"], "qif");
    // Both formats share one base name, so the outputs of one run can be told to belong together.
    EXPECT_EQ(std::filesystem::path(written[1]["path"].get<std::string>()).stem(),
              std::filesystem::path(written[0]["path"].get<std::string>()).stem());

    const auto& file = document["files"][0];
    EXPECT_THAT(keys_of(file),
                ElementsAre("path", "absolute_path", "size", "sha256", "kind", "format", "layout_file", "outcome", "rows",
                            "pending_rows", "read_from_pictures", "reason", "checks", "sections", "findings"));
    EXPECT_EQ(file["absolute_path"],
              platform::utf8_from_path(std::filesystem::absolute(pdf).lexically_normal()));
    EXPECT_EQ(file["size"], std::filesystem::file_size(pdf));
    // The digest is worked out here from the bytes on disk, since the PDF is made anew in each run
    // of the test.
    Sha256 digest;
    digest.add(testing::read_file(pdf));
    EXPECT_EQ(file["sha256"], digest.hex_digest());
    EXPECT_EQ(file["kind"], "dbs_pdf");
    EXPECT_EQ(file["format"], "dbs-consolidated-pdf");
    EXPECT_EQ(file["outcome"], "ok");
    const auto& section = file["sections"][0];
    EXPECT_THAT(keys_of(section), ElementsAre("account", "currency", "first_page", "rows", "first_date",
                                              "last_date", "opening_balance", "closing_balance",
                                              "withdrawals", "deposits", "checks"));
    // Money exactly, as decimal text.
    EXPECT_EQ(section["opening_balance"], "1000.00");
    // 1,000.00 + 500.00 - 25.00. Comparing with a string also fails if the amount is ever written
    // as a JSON number.
    EXPECT_EQ(section["closing_balance"], "1475.00");
    EXPECT_EQ(section["withdrawals"], "25.00");
    EXPECT_EQ(section["checks"]["failed"], 0);
    // notes.txt is no statement. It is still listed, and does not keep the run from writing the
    // rest.
    EXPECT_EQ(document["files"][1]["outcome"], "skipped");

    // Written also when the run writes nothing, with the reason.
    EXPECT_EQ(run({"--quiet", "--report", report, notes}), kCliNoTransactions);
    // The report of the earlier run is replaced under the same path, so these values cannot be
    // left over from it.
    auto nothing = nlohmann::json::parse(testing::read_file(report));
    EXPECT_TRUE(nothing["written_file"].is_null());
    EXPECT_TRUE(nothing["written"].empty());
    EXPECT_EQ(nothing["failure"], "No transactions found in the provided files.");

    // A file that ends the run leaves the ones after it unread.
    EXPECT_EQ(run({"--quiet", "--report", report, folder.file("gone.pdf"), pdf}), kCliFailed);
    nothing = nlohmann::json::parse(testing::read_file(report));
    // The missing file fails the run, so the good PDF after it is listed as "not read" and not as
    // skipped. No digest exists for a file that could not be opened, and its key stays with a
    // null.
    EXPECT_THAT(nothing["failure"].get<std::string>(), HasSubstr("No such file or directory"));
    EXPECT_TRUE(nothing["files"][0]["sha256"].is_null());
    EXPECT_EQ(nothing["files"][1]["outcome"], "not read");
}

// Writing the report over an input would destroy a statement. The refusal comes as a usage error
// before anything is written, which the unchanged PDF and the missing Output directory show.
TEST_F(CliReportTest, TheReportMustBeAJsonFileThatIsNoInput) {
    const std::string pdf = statement("a.pdf");
    const std::string before = testing::read_file(pdf);
    const std::string named_like_input = folder.file("a.json");
    // A PDF under a .json name gets past the check of the extension, so only the comparison with
    // the inputs can refuse it.
    std::filesystem::copy_file(pdf, named_like_input);
    // The last case spells the same file as "folder/./a.json", so comparing the paths as plain
    // text would miss it.
    const std::vector<std::vector<std::string>> refused = {
        {"--report", pdf, pdf},
        {"--report", folder.file("report.txt"), pdf},
        {"--report", named_like_input, pdf, named_like_input},
        {"--report", (folder.path() / "." / "a.json").string(), named_like_input},
    };
    for (const auto& arguments : refused) {
        EXPECT_EQ(run(arguments), kCliUsageError) << arguments[1];
        EXPECT_THAT(err.str(), HasSubstr("--report")) << arguments[1];
    }
    EXPECT_EQ(testing::read_file(pdf), before);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "Output"));

    // A report in place of an old one replaces it whole, leaving nothing beside it.
    const std::string report = folder.write("report.json", "old");
    EXPECT_EQ(run({"--quiet", "--report", report, pdf}), kCliWritten);
    EXPECT_NO_THROW(nlohmann::json::parse(testing::read_file(report)));
    // A leftover ".partial" file would mean that the report was not moved into place whole.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_THAT(entry.path().filename().string(), ::testing::Not(HasSubstr(".partial")));
}

// Only the date, amount, balance and account vary. The description is the same throughout, so rows
// made here differ just where a test says so.
TransactionRow purchase(const char* date, double amount, double balance,
                        const char* account = "120-345678-9") {
    return {"x.pdf", account, date, "POS COFFEE", amount, 0.0, balance, "SGD"};
}

// The third file repeats two rows of the first: 85.00 on 03/02 and 80.00 on 03/03. The row of
// another account matches in everything else and still counts as new, as does the one of 03/04.
// That makes 2 copies among 8 rows, so 6 are written when copies are left out. The empty file in
// the middle shows that the files keep their own numbers, 0 and 2.
TEST(OverlapFinder, RowsOfEarlierFilesAreCopiesTheSameDayPurchasesAreNot) {
    // Two statements overlap on 2024/03/02 and 2024/03/03; two real purchases
    // of the same amount on one day differ by their balances.
    const std::vector<std::vector<TransactionRow>> files = {
        {purchase("2024/03/01", 5.0, 95.0), purchase("2024/03/02", 5.0, 90.0),
         purchase("2024/03/02", 5.0, 85.0), purchase("2024/03/03", 5.0, 80.0)},
        {},
        {purchase("2024/03/02", 5.0, 85.0), purchase("2024/03/03", 5.0, 80.0),
         purchase("2024/03/03", 5.0, 80.0, "999-999999-9"), purchase("2024/03/04", 5.0, 75.0)},
    };
    // Finding the copies must not depend on whether they are left out; only the number of rows
    // passed on does.
    for (const bool leave_out : {false, true}) {
        RowCollector written;
        OverlapFinder finder(written, leave_out);
        for (std::size_t file = 0; file < files.size(); ++file) {
            // The second argument is true for the last file only, so the finder knows that no
            // later file can match its rows.
            finder.start_file(file, file + 1 == files.size());
            for (const TransactionRow& row : files[file]) finder.add(view_of(row));
        }
        const std::vector<Overlap> overlaps = finder.overlaps();
        ASSERT_EQ(overlaps.size(), 1u);
        EXPECT_EQ(overlaps[0].earlier_file, 0u);
        EXPECT_EQ(overlaps[0].later_file, 2u);
        EXPECT_EQ(overlaps[0].rows, 2u);
        EXPECT_EQ(overlaps[0].first_date, "2024/03/02");
        EXPECT_EQ(overlaps[0].last_date, "2024/03/03");
        EXPECT_EQ(overlaps[0].left_out, leave_out);
        EXPECT_EQ(written.rows.size(), leave_out ? 6u : 8u);
    }
}

// Each later row matches one earlier row at most, and each earlier row one
// later row; rows that match in all but the balance match as a run.
TEST(OverlapFinder, MatchesRowsOneToOneAndRunsByABalanceOffset) {
    // The later file has the full description on one row, where the first file has "POS COFFEE"
    // with "SHOP 12" after a page break. The two have to count as one purchase.
    TransactionRow continued = purchase("2024/03/05", 7.0, 60.0);
    continued.description = "POS COFFEE SHOP 12";
    struct Case {
        const char* name;
        std::vector<std::vector<TransactionRow>> files;
        std::vector<std::string> page_break_lines;  // of the first file's rows
        std::size_t overlapping_rows;
        // The later file's balance less the earlier one's: 65.00 - 95.00 gives -3000. It is 0
        // where the balances agree.
        long long offset_cents;
        // Used for the run that leaves copies out; otherwise the number of rows put in is
        // expected.
        std::size_t written_when_left_out;
    };
    // Two equal coffees in the later export meet one in the earlier, so one is a copy and the
    // other stays: 3 rows, 2 written. With the card hold, three rows in a row are each 30.00
    // lower, which is a run: 3 + 4 - 3 leaves 4. A single row that is 30.00 lower has no neighbour
    // to bear it out and is kept, so all 3 are written.
    const Case cases[] = {
        {"a second same-day coffee in the later export is a real one",
         {{purchase("2024/03/02", 5.0, 90.0)},
          {purchase("2024/03/02", 5.0, 90.0), purchase("2024/03/02", 5.0, 90.0)}},
         {},
         1, 0, 2},
        {"an export taken while a card hold was pending",
         {{purchase("2024/03/01", 5.0, 95.0), purchase("2024/03/02", 5.0, 90.0),
           purchase("2024/03/03", 5.0, 85.0)},
          {purchase("2024/03/01", 5.0, 65.0), purchase("2024/03/02", 5.0, 60.0),
           purchase("2024/03/03", 5.0, 55.0), purchase("2024/03/04", 5.0, 50.0)}},
         {},
         3, -3000, 4},
        {"one row matching but for its balance is a coincidence",
         {{purchase("2024/03/01", 5.0, 95.0)},
          {purchase("2024/03/01", 5.0, 65.0), purchase("2024/03/04", 5.0, 60.0)}},
         {},
         0, 0, 3},
        {"description lines printed after a page break",
         {{purchase("2024/03/05", 7.0, 60.0)}, {continued}},
         {"SHOP 12"},
         1, 0, 1},
    };
    for (const Case& c : cases) {
        for (const bool leave_out : {false, true}) {
            RowCollector written;
            OverlapFinder finder(written, leave_out);
            std::size_t total = 0;
            for (std::size_t file = 0; file < c.files.size(); ++file) {
                finder.start_file(file, file + 1 == c.files.size());
                for (std::size_t i = 0; i < c.files[file].size(); ++i) {
                    TransactionRowView row = view_of(c.files[file][i]);
                    // Only the first file's rows get such lines, and the list may be shorter than
                    // the rows. The view is a copy, so setting its field leaves the row in `cases`
                    // as it was for the second pass.
                    if (file == 0 && i < c.page_break_lines.size())
                        row.description_after_page_break = c.page_break_lines[i];
                    finder.add(row);
                    ++total;
                }
            }
            // Whether a row that differs only in its balance belongs to a run depends on the rows
            // after it, so the overlaps and the written rows are looked at only once the finder
            // has been told that no more come.
            finder.finish();
            const std::vector<Overlap> overlaps = finder.overlaps();
            // A chance match must leave no entry at all, not one with 0 rows.
            if (c.overlapping_rows == 0) {
                EXPECT_THAT(overlaps, IsEmpty()) << c.name;
            } else {
                ASSERT_EQ(overlaps.size(), 1u) << c.name;
                EXPECT_EQ(overlaps[0].rows, c.overlapping_rows) << c.name;
                EXPECT_EQ(overlaps[0].balance_offset_cents, c.offset_cents) << c.name;
            }
            EXPECT_EQ(written.rows.size(), leave_out ? c.written_when_left_out : total) << c.name;
        }
    }
}

// The same statement laid out on pages of other lengths: every row of the
// second copy is found in the first, wherever its description lines broke.
TEST_F(CliReportTest, RowsSplitByOtherPageBreaksAreStillCopies) {
    // The two layouts print the same accounts, so a row of one that is not found in the other can
    // only come from where its page broke.
    const auto accounts = fixtures::synthetic_accounts(60, {"SINGAPORE DOLLAR", "US DOLLAR"}, 7);
    const std::string short_pages = folder.file("short.pdf");
    const std::string long_pages = folder.file("long.pdf");
    fixtures::dbs_statement_pdf(accounts, fixtures::StatementLayout{7, false, true}).save(short_pages);
    fixtures::dbs_statement_pdf(accounts, 40).save(long_pages);
    // Both orders are run, because the description that is cut by a page break may be in the
    // earlier file or in the later one.
    for (const auto& [first, second] : {std::pair(short_pages, long_pages), std::pair(long_pages, short_pages)}) {
        ASSERT_EQ(run({"--skip-overlaps", first, second}), kCliWritten) << err.str();
        EXPECT_THAT(err.str(), HasSubstr(second + ": 60 rows also in " + first));
        const std::string rows = testing::read_file(out.str().substr(0, out.str().size() - 1));
        // 60 rows and the header. More would mean that a copy was written, fewer that a row was
        // taken for a copy of another in its own file.
        EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 61);
    }
}

TEST_F(CliReportTest, OverlappingStatementsAreReportedAndCanBeLeftOut) {
    fixtures::StatementAccount january{"120-345678-9", "SINGAPORE DOLLAR", 100000, {}};
    january.entries = {{"10/01/2024", "SALARY", {}, 0, 50000, 150000},
                       {"20/01/2024", "POS", {}, 2500, 0, 147500},
                       {"30/01/2024", "POS", {}, 2500, 0, 145000}};
    fixtures::StatementAccount february = january;  // from the 20th of January on
    // The balance after the row of 10 January, 1,500.00, which February's first row goes on from.
    // The statement is right in itself, so the overlap is the one thing to report.
    february.brought_forward_cents = 150000;
    // The two shared rows are taken from January whole, balances included, so they match exactly.
    // The GIRO row is new: 1,450.00 - 100.00 gives 1,350.00.
    february.entries = {january.entries[1], january.entries[2],
                        {"05/02/2024", "GIRO", {}, 10000, 0, 135000}};
    const std::string first = folder.file("jan.pdf");
    const std::string second = folder.file("feb.pdf");
    fixtures::dbs_statement_pdf({january}).save(first);
    fixtures::dbs_statement_pdf({february}).save(second);

    ASSERT_EQ(run({first, second}), kCliWritten) << err.str();
    EXPECT_THAT(err.str(), HasSubstr(second + ": 2 rows also in " + first +
                                     " (2024/01/20 to 2024/01/30)\n"));
    const std::string all_rows = testing::read_file(out.str().substr(0, out.str().size() - 1));
    // Without the option, copies are reported but still written: the header and 3 + 3 rows.
    EXPECT_EQ(std::count(all_rows.begin(), all_rows.end(), '\n'), 7);

    ASSERT_EQ(run({"--skip-overlaps", first, second}), kCliWritten) << err.str();
    EXPECT_THAT(err.str(), HasSubstr("(2024/01/20 to 2024/01/30), left out\n"));
    const std::string without_copies = testing::read_file(out.str().substr(0, out.str().size() - 1));
    // The header, January's three rows and the one new row of February.
    EXPECT_EQ(std::count(without_copies.begin(), without_copies.end(), '\n'), 5);
    // The row that is left from the second file keeps that file's name, so the copies were taken
    // out of the later file and not the earlier.
    EXPECT_THAT(without_copies, HasSubstr("feb.pdf,120-345678-9,2024/02/05,GIRO"));
}

}  // namespace
}  // namespace quillmere
