/*
 * Runs the command line in process through run_cli and checks three results together: the exit
 * status, what went to the out and err streams, and the files left in a temporary folder. The
 * fixture makes that folder the working directory and sets a default output path that does not
 * exist yet, so a test can show that a run wrote nothing. Most tests build a small PDF statement
 * or CSV export, run it and compare whole messages. The streams keep their text between runs, so a
 * test that runs twice clears whichever one it reads again. The last test starts the built program
 * instead, to check the real exit codes and where its output goes.
 */
#include "cli/cli.h"

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "bank_export_builder.h"
#include "build_paths.h"
#include "core/platform.h"
#include "dbs_statement_builder.h"
#include "outputs/consolidated_file.h"
#include "parsers/dbs/consolidated_pdf.h"
#include "statement_pdf_builder.h"
#include "report/category_rules.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The order of the fields matters: in_folder and default_output are both initialised from folder,
// so folder must be declared first. Destruction goes the other way, so in_folder is gone before
// folder is.
class CliTest : public ::testing::Test {
protected:
    testing::TempDir folder;
    testing::WorkingDirectory in_folder{folder.path()};
    // Neither this folder nor its parent is created here. Tests use its absence after a run as the
    // sign that no output was written.
    std::filesystem::path default_output = folder.path() / "beside-the-program" / "Output";
    // Both streams only grow. A successful run puts the written paths on out, one per line, while
    // progress lines and errors go to err.
    std::ostringstream out;
    std::ostringstream err;

    // Returns the exit status and appends to the shared streams. The password test calls run_cli
    // itself because it also has to supply an input stream.
    int run(const std::vector<std::string>& arguments) {
        return run_cli(arguments, out, err, default_output);
    }

    // Builds a one-account statement under the given name and returns its full path. Amounts are
    // in cents and the balances add up: 1,000.00 brought forward plus 2,500.50 gives 3,500.50, and
    // less 50.50 gives 3,450.00. Tests that expect "2 rows, 1 account, 2024/03/01 to 2024/03/02"
    // depend on these two entries.
    std::string statement(const std::string& name) {
        fixtures::StatementAccount account{"120-345678-9", "SINGAPORE DOLLAR", 100000, {}};
        // The fields are date, description, further description lines, withdrawal, deposit and
        // balance. The comma in the first description makes the CSV writer quote it, and SHOP 12
        // is printed on a line of its own, which the parser has to join to POS.
        account.entries = {{"01/03/2024", "SALARY, MARCH", {}, 0, 250050, 350050},
                           {"02/03/2024", "POS", {"SHOP 12"}, 5050, 0, 345000}};
        const std::string path = folder.file(name);
        fixtures::dbs_statement_pdf({account}).save(path);
        return path;
    }
};

TEST_F(CliTest, WritesTheFileAndReportsEachInput) {
    const std::string pdf = statement("dbs_mar.pdf");
    const std::string notes = folder.write("notes.txt", "x");
    const std::string csv = folder.write("export.csv", "no header here\n");
    // Only one of the three inputs yields rows, and that is enough for kCliWritten. An unsupported
    // file type and a CSV without a header are reported but do not fail the run.
    ASSERT_EQ(run({pdf, notes, csv}), kCliWritten) << err.str();

    // The only text on out is one path and its newline, so dropping the last character leaves the
    // path. This works only while out holds a single run with a single file.
    const std::filesystem::path written = out.str().substr(0, out.str().size() - 1);
    EXPECT_EQ(written.parent_path(), default_output);
    // The expected content comes from parsing the same PDF directly, so this checks that the
    // command line adds or loses nothing. The literal bytes are checked in the next test.
    EXPECT_EQ(testing::read_file(written), consolidated_csv(DBSParser().parse(pdf)));
    EXPECT_EQ(err.str(), pdf + ": DBS consolidated statement, 2 rows, 1 account, 2024/03/01 to 2024/03/02 \u2713\n" + notes +
                             ": skipped (not a .pdf, .csv, .xls or .xlsx file)\n" + csv +
                             ": no rows (Header not found)\n");
}

TEST_F(CliTest, ADbsStatementAndAnOcbcExportGiveOneFile) {
    const std::string pdf = statement("dbs_mar.pdf");
    // The export has a byte order mark, CRLF line ends, a quoted amount with a thousands comma,
    // doubled quotes and a line break inside a description. The literal is split after the mark
    // because a hex escape takes in all the hex digits that follow it, and the first letters of
    // "Account" are such digits.
    const std::string csv = folder.write(
        "ocbc_mar.csv",
        "\xEF\xBB\xBF" "Account details for:,Statement Savings Account 601-123456-001\r\n"
        "\r\n"
        "Available Balance,\"1,000.00\"\r\n"
        "\r\n"
        "Transaction date,Value date,Description,Withdrawals (SGD),Deposits (SGD)\r\n"
        "03/03/2024,03/03/2024,\"CARD \"\"X\"\"\nSHOP\",12.30,\r\n"
        "01/03/2024,01/03/2024,SALARY,,\"1,012.30\"\r\n");
    ASSERT_EQ(run({pdf, csv}), kCliWritten) << err.str();
    const std::filesystem::path written = out.str().substr(0, out.str().size() - 1);
    // The export lists newest rows first and gives only the available balance, so the balances are
    // worked backwards: 1,000.00 belongs to the 3 March row, and undoing its 12.30 withdrawal
    // gives 1012.3 for 1 March. Rows keep the order of their file, the line break in the
    // description becomes a space, and an amount the export leaves blank stays blank, where the
    // DBS rows show 0.0.
    std::string expected;
    for (const char* record :
         {"Source File Name,Account Number,Transaction Date,Description,Withdrawal Amount,"
          "Deposit Amount,Balance,Currency",
          "dbs_mar.pdf,120-345678-9,2024/03/01,\"SALARY, MARCH\",0.0,2500.5,3500.5,SGD",
          "dbs_mar.pdf,120-345678-9,2024/03/02,POS SHOP 12,50.5,0.0,3450.0,SGD",
          "ocbc_mar.csv,601-123456-001,2024/03/03,\"CARD \"\"X\"\" SHOP\",12.3,,1000.0,SGD",
          "ocbc_mar.csv,601-123456-001,2024/03/01,SALARY,,1012.3,1012.3,SGD"})
        expected.append(record).append(platform::kNativeLineEnd);
    EXPECT_EQ(testing::read_file(written), expected);
    // The period runs from the earliest to the latest date even though the OCBC rows come newest
    // first.
    EXPECT_EQ(err.str(), pdf + ": DBS consolidated statement, 2 rows, 1 account, 2024/03/01 to 2024/03/02 \u2713\n" + csv +
                             ": OCBC account export, 2 rows, 1 account, 2024/03/01 to 2024/03/03 \u2713\n");
}

TEST_F(CliTest, TheSummaryCountsTheSectionsOfACardFileAsCards) {
    using fixtures::PrintedCard;
    using fixtures::printed_entry;
    // Two cards with one entry each in a single PDF, so the summary must say "2 cards" for one
    // file. The second has no value where the first gives 1200000.
    const PrintedCard principal{
        "JOHN TAN", "4119 1100 2233 0001", 1200000, {printed_entry("02 MAY", "GRAB RIDES", 2550)}, 0};
    const PrintedCard supplementary{
        "MARY TAN", "4119 1100 2233 0019", std::nullopt, {printed_entry("10 MAY", "COLD STORAGE", 61500)}, 0};
    const std::string cards = folder.file("cards.pdf");
    fixtures::pdf_of_pages(fixtures::dbs_card_statement({principal, supplementary}, {"", "23 May 2024"})).save(cards);
    // A card export holding one card, to check the singular "1 card". Its entries run from newest
    // to oldest, while the summary still starts at 2026/01/29.
    fixtures::BankExport export_of_one_card(fixtures::BankExportForm::dbs_card);
    export_of_one_card.entries = {{2026, 1, 30, "PAYMENT - THANK YOU", 0, 50000}, {2026, 1, 29, "AMAZON", 148750, 0}};
    const std::string card = folder.write("card.csv", export_of_one_card.text());
    const std::string account = statement("dbs_mar.pdf");
    ASSERT_EQ(run({cards, card, account}), kCliWritten) << err.str();
    EXPECT_THAT(err.str(), HasSubstr(cards + ": DBS card statement, 2 rows, 2 cards, 2024/05/02 to 2024/05/10"));
    EXPECT_THAT(err.str(), HasSubstr(card + ": DBS card export, 2 rows, 1 card, 2026/01/29 to 2026/01/30"));
    // The same run must still count the bank statement in accounts, so the noun is chosen for each
    // file and not for the whole run.
    EXPECT_THAT(err.str(), HasSubstr(account + ": DBS consolidated statement, 2 rows, 1 account,"));
}

TEST_F(CliTest, TransfersArePairedUnlessNoTransfersIsGivenAndTheReportSaysWhich) {
    fixtures::StatementAccount account{"120-345678-9", "SINGAPORE DOLLAR", 100000, {}};
    // 500.00 leaves the DBS account on 2 March and the same sum reaches the OCBC account on 3
    // March, which makes one pair with a gap of one day.
    account.entries = {{"02/03/2024", "FUNDS TRANSFER TO OCBC", {}, 50000, 0, 50000}};
    const std::string pdf = folder.file("dbs.pdf");
    fixtures::dbs_statement_pdf({account}).save(pdf);
    const std::string csv = folder.write("ocbc.csv", "Account details for:,Statement Savings Account 601-123456-001\n"
                                                     "Available Balance,500.00\n"
                                                     "Transaction History\n"
                                                     "Transaction date,Value date,Description,Withdrawals (SGD),"
                                                     "Deposits (SGD)\n"
                                                     "03/03/2024,03/03/2024,FUNDS TRANSFER,,500.00\n");
    const std::string report = folder.file("report.json");
    ASSERT_EQ(run({"--report", report, pdf, csv}), kCliWritten) << err.str();
    EXPECT_THAT(err.str(), ::testing::HasSubstr("1 transfer between your own accounts and cards matched\n"));
    auto document = nlohmann::json::parse(testing::read_file(report));
    EXPECT_EQ(document["options"]["transfers"], true);
    ASSERT_EQ(document["transfers"].size(), 1u);
    EXPECT_EQ(document["transfers"][0]["out"]["page"], 1);
    EXPECT_EQ(document["transfers"][0]["in"]["line"], 5);
    EXPECT_EQ(document["transfers"][0]["days"], 1);

    // Without this the summary of the first run would still be in err, and the check that
    // "transfer" is absent would fail.
    err.str("");
    ASSERT_EQ(run({"--no-transfers", "--report", report, pdf, csv}), kCliWritten) << err.str();
    EXPECT_THAT(err.str(), ::testing::Not(::testing::HasSubstr("transfer")));
    document = nlohmann::json::parse(testing::read_file(report));
    EXPECT_EQ(document["options"]["transfers"], false);
    EXPECT_TRUE(document["transfers"].empty());
}

TEST_F(CliTest, SlashQuestionMarkAsksForTheHelpAsOnWindows) {
    // Help counts as success and goes to out, so err stays empty.
    ASSERT_EQ(run({"/?"}), kCliWritten);
    EXPECT_THAT(out.str(), HasSubstr("Usage: quillmere-cli [OPTIONS] [FILE...]"));
    EXPECT_EQ(err.str(), "");
}

TEST_F(CliTest, EachLayoutTakesOneFileAndTheStatementsFollowIt) {
    const std::string layout = std::string(testing::kExamplesDir) + "/layouts/card-signed-amount.toml";
    const std::string card = folder.write("trust.csv", "Date,Merchant,Amount (SGD),Card\n"
                                                       "03/02/2026,SHOPEE,25.90,4111 1111 1111 1234\n");
    // This layout names columns that trust.csv does not have, so it cannot claim the file. It is
    // there to show that --layout can be repeated and that the layout which fits is still used.
    const std::string another = folder.write("another.toml", "name = \"Another\"\nbank = \"B\"\nkind = \"account\"\n"
                                                             "[columns]\ndate = \"When\"\nwithdrawal = \"Out\"\n");
    // In the first list the statement comes straight after the layout. If --layout took more than
    // one value it would swallow the statement and leave no input.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--layout", layout, card}, {card, "--layout", layout, "--layout", another}, {"--layout=" + layout, card}}) {
        SCOPED_TRACE(arguments.front());
        err.str("");
        ASSERT_EQ(run(arguments), kCliWritten) << err.str();
        EXPECT_THAT(err.str(), HasSubstr(card + ": Trust card, 1 row, 1 card"));
    }
}

TEST_F(CliTest, OutputDirOptionChoosesTheFolder) {
    const std::string pdf = statement("a.pdf");
    // Two levels that do not exist yet, so the run has to create the parent folder as well.
    const auto chosen = folder.path() / "chosen" / "deeper";
    ASSERT_EQ(run({"--output-dir", chosen.string(), pdf}), kCliWritten) << err.str();
    EXPECT_THAT(out.str(), StartsWith(chosen.string()));
    EXPECT_FALSE(std::filesystem::exists(default_output));
    // The path from the first run would otherwise satisfy the StartsWith check below, whatever the
    // second run did.
    out.str("");
    // The same option in its "=" form, with "--" to end the options so that what follows is taken
    // as a file.
    ASSERT_EQ(run({"--output-dir=" + chosen.string(), "--", pdf}), kCliWritten) << err.str();
    EXPECT_THAT(out.str(), StartsWith(chosen.string()));
}

TEST_F(CliTest, NoTransactionsWritesNothing) {
    // A file named just ".pdf" has a stem and no extension, so it is passed over like notes.txt.
    // Were it opened as a PDF, its content would make the run fail instead. --quiet drops the line
    // for each file but keeps the final message.
    EXPECT_EQ(run({"--quiet", folder.write("notes.txt", "x"), folder.write(".pdf", "x")}), kCliNoTransactions);
    EXPECT_EQ(err.str(), "No transactions found in the provided files.\n");
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(std::filesystem::exists(default_output));
}

TEST_F(CliTest, AFailureWritesNothingAndSaysWhy) {
    const std::string good = statement("good.pdf");
    const std::string bad = folder.write("bad.pdf", "Date,Amount\n");
    // The good statement has already been read when the bad one fails, yet its rows are not
    // written. Without --keep-going one failure costs the whole output.
    EXPECT_EQ(run({good, bad}), kCliFailed);
    // The error comes first, then the line for each file in the order given, so the user also sees
    // which inputs were readable.
    EXPECT_EQ(err.str(), "An error occurred: cannot open " + bad + ": not a PDF file\n" + good +
                             ": DBS consolidated statement, 2 rows, 1 account, 2024/03/01 to 2024/03/02 \u2713\n" + bad +
                             ": failed (cannot open " + bad + ": not a PDF file)\n");
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(std::filesystem::exists(default_output));
}

TEST_F(CliTest, CategoriesComeFromTheRulesFileAndABadOneStopsTheRun) {
    const std::string pdf = statement("dbs_mar.pdf");
    // The pattern is in lower case and must match "SALARY, MARCH", so matching ignores case. The
    // POS row matches no rule and becomes Uncategorised.
    const std::string rules = folder.write("rules.toml", "[[rule]]\ncategory = \"Income:Salary\"\ndescription = \"salary\"\n");
    const std::string report = folder.file("report.json");
    // --categories is not given: naming a rules file is enough to add the column.
    ASSERT_EQ(run({"--quiet", "--rules", rules, "--report", report, pdf}), kCliWritten) << err.str();
    const std::filesystem::path written = out.str().substr(0, out.str().size() - 1);
    const std::string csv = testing::read_file(written);
    EXPECT_THAT(csv, StartsWith(std::string(kColumnTitles[0]) + ","));
    const std::string line_end(platform::kNativeLineEnd);
    // Including the line end in the match shows that Category is the last column, in the header
    // here and in the rows below.
    EXPECT_THAT(csv, HasSubstr(std::string(",Currency,Category") + line_end));
    EXPECT_THAT(csv, HasSubstr(std::string(",SGD,Income:Salary") + line_end));
    EXPECT_THAT(csv, HasSubstr(std::string(",SGD,Uncategorised") + line_end));
    EXPECT_THAT(testing::read_file(report), HasSubstr("\"categories\": [\n    {\n      \"category\": \"Income:Salary\",\n"
                                                      "      \"rows\": 1\n    },\n    {\n      \"category\": \"Uncategorised\""));
    // Removes the output of the first run, so that the existence check at the end speaks only for
    // the second.
    std::filesystem::remove_all(default_output);
    out.str("");
    err.str("");

    // The unknown direction is on the third line of the file, which is the line the message must
    // name. The message gives the file name without its folder.
    const std::string bad = folder.write("bad.toml", "[[rule]]\ncategory = \"Pay\"\ndirection = \"in\"\n");
    EXPECT_EQ(run({"--quiet", "--categories", "--rules", bad, pdf}), kCliFailed);
    EXPECT_EQ(err.str(), "An error occurred: bad.toml, line 3, direction: \"in\" is neither \"withdrawal\" nor \"deposit\"\n");
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(std::filesystem::exists(default_output));
}

#ifndef _WIN32
// Needs setenv and unsetenv, which are POSIX functions, so the test is left out on Windows.
TEST_F(CliTest, CategoriesWithoutARulesFileUseThePersonsOwnMadeFromTheStarterSet) {
    const char* before = std::getenv("XDG_CONFIG_HOME");
    // The text is copied because the pointer from getenv may no longer be valid once setenv
    // changes the variable. Afterwards the pointer is only compared with null, to tell an unset
    // variable from an empty one.
    const std::string kept = before != nullptr ? before : "";
    setenv("XDG_CONFIG_HOME", folder.file("config").c_str(), 1);
    const int status = run({"--quiet", "--categories", statement("dbs_mar.pdf")});
    // The variable is put back before the first ASSERT, since a failed ASSERT leaves the function
    // at once and later tests would inherit the temporary setting.
    if (before != nullptr) setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    ASSERT_EQ(status, kCliWritten) << err.str();
    // The run must leave the starter rules, unchanged, as the person's own file in the
    // configuration folder. The check after it shows that the same run also applied them.
    EXPECT_EQ(testing::read_file(folder.path() / "config" / "quillmere" / "rules.toml"), starter_rules_text());
    EXPECT_THAT(testing::read_file(out.str().substr(0, out.str().size() - 1)), HasSubstr(",SGD,Income:Salary"));
}
#endif

TEST_F(CliTest, KeepGoingSkipsAFileThatFailsAndWritesTheOthers) {
    const std::string good = statement("good.pdf");
    const std::string bad = folder.write("bad.pdf", "Date,Amount\n");
    const std::string report = folder.file("report.json");
    // The failing file comes first, so the run has to carry on past it to reach the good one.
    ASSERT_EQ(run({"--keep-going", "--report", report, bad, good}), kCliWritten) << err.str();
    const std::filesystem::path written = out.str().substr(0, out.str().size() - 1);
    EXPECT_EQ(testing::read_file(written), consolidated_csv(DBSParser().parse(good)));
    // With --keep-going the failure is worded as "skipped" and there is no "An error occurred"
    // line.
    EXPECT_EQ(err.str(), bad + ": skipped (cannot open " + bad + ": not a PDF file)\n" + good +
                             ": DBS consolidated statement, 2 rows, 1 account, 2024/03/01 to 2024/03/02 \u2713\n");
    const auto document = nlohmann::json::parse(testing::read_file(report));
    EXPECT_EQ(document["options"]["keep_going"], true);
    // Entries in the report follow the order of the arguments, so index 0 is the bad file.
    EXPECT_EQ(document["files"][0]["outcome"], "skipped");
    EXPECT_EQ(document["files"][0]["reason"], "cannot open " + bad + ": not a PDF file");

    // A skipped file is a problem that --strict refuses.
    out.str("");
    EXPECT_EQ(run({"--quiet", "--keep-going", "--strict", bad, good}), kCliProblemsFound);
    EXPECT_EQ(out.str(), "");
}

TEST_F(CliTest, WildcardsAreExpandedWhereTheShellLeavesThem) {
    // Where the shell expands patterns, the program receives plain file names and has nothing to
    // expand.
    if constexpr (platform::kShellExpandsWildcards) GTEST_SKIP() << "the shell expands wildcards here";
    // Created in reverse alphabetical order, so that the check on the rows tells sorting by name
    // from order of creation.
    statement("b_feb.pdf");
    statement("a_jan.pdf");
    // The pattern has no folder and is resolved against the working directory, which the fixture
    // has set to the temporary folder.
    ASSERT_EQ(run({"--quiet", "*.pdf"}), kCliWritten) << err.str();
    const std::string rows = testing::read_file(std::filesystem::path(out.str().substr(0, out.str().size() - 1)));
    EXPECT_LT(rows.find("a_jan.pdf"), rows.find("b_feb.pdf"));
    // A pattern that matches no file is an error, not an empty list of inputs.
    EXPECT_EQ(run({"--quiet", "*.xyz"}), kCliFailed);
    EXPECT_EQ(err.str(), "An error occurred: no file matches *.xyz\n");
}

TEST_F(CliTest, FormatAsksForTheFilesToWriteAndEachPathIsALine) {
    const std::string pdf = statement("dbs_mar.pdf");
    // One account gives one YNAB file, so two formats give two paths. The YNAB name is built from
    // the stem of the OFX file and the account number.
    ASSERT_EQ(run({"--quiet", "--format", "ofx,ynab", pdf}), kCliWritten) << err.str();
    std::vector<std::filesystem::path> printed;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) printed.push_back(line);
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0].extension(), ".ofx");
    EXPECT_EQ(printed[1].filename().string(), printed[0].stem().string() + "_ynab_120-345678-9.csv");
    // Only what was asked for, and nothing half-written, is in the folder.
    std::set<std::filesystem::path> in_folder;
    // Directory iteration has no fixed order, so both sides are compared as sets.
    for (const auto& entry : std::filesystem::directory_iterator(default_output)) in_folder.insert(entry.path());
    EXPECT_EQ(in_folder, std::set<std::filesystem::path>(printed.begin(), printed.end()));

    // "csv" is not a format name, and "ofx,,qif" has an empty item between its commas. The message
    // lists the accepted names so the user can correct the option.
    for (const char* formats : {"csv", "ofx,,qif", ""}) {
        err.str("");
        EXPECT_EQ(run({"--format", formats, pdf}), kCliUsageError) << formats;
        EXPECT_THAT(err.str(), HasSubstr("the formats are consolidated, xlsx, ofx, qif, ynab, hledger, beancount"));
    }
    EXPECT_EQ(run({"--explain", pdf, "--format", "ofx"}), kCliUsageError);
}

TEST_F(CliTest, ARowTheOtherFormatsCannotHoldIsAFindingThatStrictRefuses) {
    // The first row has 0.00 in both amount columns. The consolidated file can hold such a row,
    // but a QIF entry needs an amount.
    const std::string csv = folder.write(
        "ocbc.csv",
        "Account details for:,Statement Savings Account 601-123456-001\n"
        "Available Balance,\"1,000.00\"\n"
        "Transaction date,Value date,Description,Withdrawals (SGD),Deposits (SGD)\n"
        "03/03/2024,03/03/2024,NOTHING MOVED,0.00,0.00\n"
        "01/03/2024,01/03/2024,SALARY,,\"1,000.00\"\n");
    // Passes under --strict because only the default output is asked for. The next run adds QIF,
    // and the row that has to be left out becomes a problem.
    EXPECT_EQ(run({"--quiet", "--strict", csv}), kCliWritten) << err.str();
    EXPECT_EQ(run({"--strict", "--format", "consolidated,qif", csv}), kCliProblemsFound);
    EXPECT_THAT(err.str(), HasSubstr("row 1 is left out of the QIF file: it has no amount in whole cents"));
}

TEST_F(CliTest, UsageErrorsAndHelp) {
    // These files do not exist, yet the status is kCliUsageError and not kCliFailed, so arguments
    // are checked before any file is opened. Among the cases are --redact with the same path as
    // source and copy, and a time limit of 0.0004 seconds, which is 0.4 milliseconds and rounds to
    // 0.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{
             {}, {"--bogus", "a.pdf"}, {"--output-dir"}, {"--dump-text"},
             {"--dump-text", "a.pdf", "b.pdf"},
             // Options that --dump-text would ignore.
             {"--dump-text", "a.pdf", "--strict"}, {"--dump-text", "a.pdf", "--report", "r.json"},
             {"--dump-text", "a.pdf", "--skip-overlaps"}, {"--dump-text", "a.pdf", "--quiet"},
             {"--explain", "a.csv", "b.csv"}, {"--explain", "a.csv", "--strict"},
             {"--explain", "a.csv", "--dump-text", "b.pdf"}, {"--explain", "a.csv", "--keep-going"},
             {"--redact", "a.csv"}, {"--redact", "a.csv", "b.csv", "--strict"}, {"--redact", "a.csv", "a.csv"},
             {"--redact", "a.csv", "b.csv", "c.csv"}, {"--explain", "a.csv", "--redact", "a.csv", "b.csv"},
             // A limit below a millisecond would round to none at all.
             {"--pdf-time-limit", "0.0004", "a.pdf"}, {"--pdf-time-limit", "-1", "a.pdf"}}) {
        err.str("");
        // Prints the argument list on failure, as the loop alone would not show which case broke.
        EXPECT_EQ(run(arguments), kCliUsageError) << ::testing::PrintToString(arguments);
        EXPECT_THAT(err.str(), HasSubstr("Usage: quillmere-cli"));
    }
    EXPECT_EQ(run({"--help"}), kCliWritten);
    EXPECT_THAT(out.str(), HasSubstr("Usage: quillmere-cli [OPTIONS] [FILE...]"));
    // Clears the help text, because the version must be at the very start of out.
    out.str("");
    EXPECT_EQ(run({"--version"}), kCliWritten);
    EXPECT_THAT(out.str(), StartsWith("quillmere-cli "));
}

TEST_F(CliTest, DumpTextPrintsTheLinesTheParserSees) {
    const std::string pdf = statement("a.pdf");
    ASSERT_EQ(run({"--dump-text", pdf}), kCliWritten) << err.str();
    // These are lines as laid out on the page, before parsing: SHOP 12 is still separate from POS,
    // amounts have thousands commas, and the headings and balance lines are kept.
    EXPECT_EQ(out.str(),
              "DBS Bank Ltd\n"
              "Statement of Account Statement Date 02/03/2024\n"
              "Transaction Details\n"
              "Account No. 120-345678-9\n"
              "CURRENCY: SINGAPORE DOLLAR\n"
              "Date Description Withdrawal Deposit Balance\n"
              "Balance Brought Forward 1,000.00\n"
              "01/03/2024 SALARY, MARCH 2,500.50 3,500.50\n"
              "02/03/2024 POS 50.50 3,450.00\n"
              "SHOP 12\n"
              "Balance Carried Forward 3,450.00\n"
              "Page 1 of 1\n");
    out.str("");
    // A well-formed command with a missing file is a failure, unlike the misuse of --dump-text
    // tested above.
    EXPECT_EQ(run({"--dump-text", folder.file("missing.pdf")}), kCliFailed);
    EXPECT_THAT(err.str(), StartsWith("An error occurred: cannot open"));
}

TEST_F(CliTest, ExplainTellsWhichFormReadsAFileAndWhy) {
    // Only a title and a header, with no transactions: the form is chosen from these records, so
    // --explain needs no rows.
    const std::string card = folder.write("card.csv",
                                          "\"Card Transaction Details For:\",\"DBS Visa 4111-1111-1111-1234\"\n"
                                          "\"Transaction Date\",\"Transaction Posting Date\",\"Debit Amount\"\n");
    ASSERT_EQ(run({"--explain", card}), kCliWritten) << err.str();
    // The forms that decline each say what they looked for and did not find. Those for exports
    // without a header judge by the shape of the first records. The last line names the chosen
    // form and repeats the reason.
    EXPECT_EQ(out.str(),
              card + ":\n"
              "  dbs-account-csv (DBS/POSB account export): no, no record \"Account Details For:\" and no header "
              "with \"Transaction Date\", \"Debit Amount\" and \"Credit Amount\"\n"
              "  dbs-card-csv (DBS card export): yes, a record \"Card Transaction Details For:\" above the table\n"
              "  ocbc-card-csv (OCBC card export): no, no line \"Main credit card\" or \"Supplementary Cards\" and "
              "no records \"Credit limit\" and \"Credit left\"\n"
              "  uob-account-xls (UOB account export): no, no header with \"Transaction Description\" and "
              "\"Available Balance\"\n"
              "  uob-card-xls (UOB card export): no, no header with \"Posting Date\" and \"Transaction Amount(Local)\"\n"
              "  hsbc-account-csv (HSBC account export): no, its first records are not all a date, a description "
              "and an amount\n"
              "  hsbc-card-csv (HSBC card export): no, its first records are not all a date, a description and an "
              "amount\n"
              "  citibank-card-csv (Citibank card export): no, its first records are not all a date, a description "
              "and an amount\n"
              "  ocbc-account-csv (OCBC account export): no, no header with \"Transaction date\", \"Description\" "
              "and withdrawals or deposits in SGD\n"
              "read as dbs-card-csv: recognised as DBS card export (a record \"Card Transaction Details For:\" "
              "above the table)\n");
    out.str("");
    const std::string cards = folder.file("cards.pdf");
    using fixtures::PrintedForm;
    fixtures::pdf_of_pages(fixtures::one_listing_statement(PrintedForm::dbs_card,
                                                           fixtures::synthetic_entries_of(PrintedForm::dbs_card, 3, 5),
                                                           {"", "23 May 2024"}))
        .save(cards);
    ASSERT_EQ(run({"--explain", cards}), kCliWritten) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("  dbs-account-pdf (DBS/POSB account statement): no, no column header"));
    EXPECT_THAT(out.str(), HasSubstr("read as dbs-card-pdf: recognised as DBS card statement (a \"CARD NO.:\" line "
                                     "and a statement date)\n"));
    out.str("");
    // The consolidated statement is the fallback for PDFs, used when the other forms decline, so
    // the reason given is that none of them recognised the page.
    ASSERT_EQ(run({"--explain", statement("plain.pdf")}), kCliWritten) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("read as dbs-consolidated-pdf: no other PDF form recognised its first page"));
    out.str("");
    const std::string unknown = folder.write("other.csv", "Date,Amount\n");
    // CSV files have a fallback too. Explaining a file that no layout recognises still succeeds,
    // since the explanation itself is the result.
    ASSERT_EQ(run({"--explain", unknown}), kCliWritten);
    EXPECT_THAT(out.str(), HasSubstr("read as ocbc-account-csv: no CSV layout recognised it"));
    out.str("");
    ASSERT_EQ(run({"--explain", folder.write("notes.txt", "x")}), kCliWritten);
    EXPECT_THAT(out.str(), HasSubstr("not read: not a .pdf, .csv, .xls or .xlsx file"));
}

TEST_F(CliTest, RedactWritesACopyAndPrintsWhereItWent) {
    const std::string pdf = statement("a.pdf");
    // Takes exactly a source and a destination. For a PDF the copy is a text file of its words.
    ASSERT_EQ(run({"--redact", pdf, folder.file("a-words.txt")}), kCliWritten) << err.str();
    EXPECT_EQ(out.str(), folder.file("a-words.txt") + "\n");
    const std::string words = testing::read_file(folder.path() / "a-words.txt");
    // A word that belongs to the form is kept so the layout can still be studied, while the
    // description of a transaction must not appear.
    EXPECT_THAT(words, HasSubstr(" Balance\n"));
    EXPECT_THAT(words, Not(HasSubstr("SALARY")));
    out.str("");
    EXPECT_EQ(run({"--redact", folder.file("missing.csv"), folder.file("b.csv")}), kCliFailed);
    EXPECT_THAT(err.str(), StartsWith("An error occurred: cannot redact " + folder.file("missing.csv")));
}

TEST_F(CliTest, PasswordStdinOpensLockedStatements) {
    const std::string plain = statement("plain.pdf");
    const std::string locked = folder.file("locked.pdf");
    // Of the two words after --encrypt the first is the user password, which the test later
    // supplies, and the second is the owner password. Quotes keep paths with spaces whole for the
    // shell. A missing qpdf also gives a non-zero status, so the test is skipped, not failed.
    if (std::system(("qpdf --encrypt secret owner 256 -- '" + plain + "' '" + locked + "'").c_str()) != 0)
        GTEST_SKIP() << "qpdf is needed to lock a PDF";
    // Stands in for standard input. The line end is not part of the password, or this run would
    // not open the file.
    std::istringstream right("secret\n");
    ASSERT_EQ(run_cli({"--quiet", "--password-stdin", locked}, out, err, default_output, {}, &right),
              kCliWritten) << err.str();
    std::istringstream wrong("guess\n");
    err.str("");
    EXPECT_EQ(run_cli({"--quiet", "--password-stdin", locked}, out, err, default_output, {}, &wrong),
              kCliFailed);
    // The message says that a password was given and did not fit, so the user knows the option
    // itself was read.
    EXPECT_EQ(err.str(), "An error occurred: cannot open " + locked +
                             ": the PDF file is protected by a password (the password given does "
                             "not open it)\n");
}

#ifndef _WIN32
// The real program, copied into a folder of its own with its page reader: its
// default output folder is beside it, and the debug log goes to the working
// directory.
TEST_F(CliTest, TheProgramWritesBesideItselfAndExitsWithTheStatus) {
    const auto program_dir = folder.path() / "program";
    std::filesystem::create_directory(program_dir);
    const auto program = program_dir / "quillmere-cli";
    // Running a copy keeps the default output, which is placed beside the program, inside the
    // temporary folder and out of the build tree.
    std::filesystem::copy_file(testing::kCliPath, program);
    std::filesystem::copy_file(testing::kPageReaderPath, program_dir / "quillmere-page-reader");
    const std::string examples = std::string(testing::kExamplesDir) + "/dbs_statement.pdf";
    // The relative names land in the temporary folder because the child process inherits the
    // working directory. Each run truncates both files, so they hold only the latest run.
    const std::string quiet = " --quiet >out.txt 2>err.txt";
    const auto status = [&](const std::string& arguments) {
        const int raw = std::system(("'" + program.string() + "' " + arguments + quiet).c_str());
        // std::system returns a wait status on POSIX, from which the exit code has to be
        // extracted.
        return WEXITSTATUS(raw);
    };
    ASSERT_EQ(status("'" + examples + "'"), 0) << testing::read_file("err.txt");
    EXPECT_THAT(testing::read_file("out.txt"), StartsWith((program_dir / "Output").string()));
    // No notes.txt exists here, and the status is still 3 for no transactions and not 1 for
    // failure: the file type is judged by name before anything is opened.
    EXPECT_EQ(status("notes.txt"), 3);
    EXPECT_EQ(status("--nope"), 2);
    // This must stay the last run, because the check below reads its error text from err.txt.
    EXPECT_EQ(status("missing.pdf"), 1);
    EXPECT_EQ(testing::read_program_errors("err.txt"),
              "An error occurred: cannot open missing.pdf: No such file or directory\n");
}
#endif

}  // namespace
}  // namespace quillmere
