// The formats beside the consolidated file: the rows in each account's
// booked order, the balances a program may check, the rows no format can
// hold, and the files themselves as the programs that import them read them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "bank_export_builder.h"
#include "core/number_text.h"
#include "ocbc_export_builder.h"
#include "outputs/export_rows.h"
#include "outputs/export_writers.h"
#include "report/output_formats.h"
#include "report/run_report.h"
#include "run/consolidation.h"
#include "statement_pdf_builder.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::TempDir;

// A name counts once whatever its case or surrounding blanks, so " OFX " and "ofx" are one format.
// ElementsAre also fixes the order, which is that of first mention.
TEST(OutputFormats, ReadsACommaListOnceEachAndNamesTheKnownOnesForAnUnknownOne) {
    EXPECT_THAT(read_output_formats("consolidated"), ElementsAre(OutputFormat::consolidated));
    EXPECT_THAT(read_output_formats(" OFX ,qif,ofx,beancount"),
                ElementsAre(OutputFormat::ofx, OutputFormat::qif, OutputFormat::beancount));
    // An empty piece is as wrong as an unknown name: a trailing comma, a doubled comma and an
    // empty text are refused just as csv is.
    for (const char* bad : {"csv", "ofx,", "", "ofx,,qif"}) {
        try {
            read_output_formats(bad);
            ADD_FAILURE() << bad;
        } catch (const std::invalid_argument& problem) {
            // The message spells out every format in a fixed order, so adding or renaming a format
            // means changing this text too.
            EXPECT_THAT(problem.what(), HasSubstr("the formats are consolidated, xlsx, ofx, qif, ynab, hledger, beancount"));
        }
    }
}

// In UTF-8 this character takes two bytes, so 40 of them make 80 bytes. A limit counted in bytes
// would therefore give other pieces than one counted in characters.
std::string e_acute(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "\u00C9";
    return text;
}

TEST(ExportTexts, PayeeIsTheFirst32CharactersCutAtAWord) {
    struct Case {
        std::string description, payee, memo;
    };
    // In the second case the 32nd character is the P of PAYEE, so the cut goes back to the blank
    // after 30 characters, and that blank lands in neither part. Forty X have no blank to go back
    // to, so they are cut at exactly 32 and the other 8 become the memo.
    const Case cases[] = {
        {"FAST PAYMENT", "FAST PAYMENT", ""},
        {"FUNDS TRANSFER SINGAPORE SG to PAYEE REF 778", "FUNDS TRANSFER SINGAPORE SG to", "PAYEE REF 778"},
        {std::string(40, 'X'), std::string(32, 'X'), std::string(8, 'X')},
        // Characters, not bytes: no character is cut in two.
        {"CAF\u00C9 " + e_acute(40), "CAF\u00C9", e_acute(40)},
        {e_acute(40), e_acute(32), e_acute(8)},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const PayeeAndMemo parts = split_payee(c.description);
        EXPECT_EQ(parts.payee, c.payee) << c.description;
        EXPECT_EQ(parts.memo, c.memo) << c.description;
    }
}

TEST(ExportTexts, DatesNamesAndXml) {
    EXPECT_EQ(iso_date_text({2024, 3, 1}), "2024-03-01");
    EXPECT_EQ(compact_date_text({2024, 3, 1}), "20240301");
    EXPECT_EQ(day_first_date_text({2024, 3, 1}), "01/03/2024");
    // The four days cover a leap February, a common one, the end of a year and a month of 30 days.
    const std::pair<CalendarDate, std::string> next[] = {
        {{2024, 2, 28}, "2024-02-29"}, {{2023, 2, 28}, "2023-03-01"}, {{2024, 12, 31}, "2025-01-01"},
        {{2024, 4, 30}, "2024-05-01"}};
    for (const auto& [day, after] : next) EXPECT_EQ(iso_date_text(next_day(day)), after);
    // The control character and the tab each become one blank, which gives the two blanks in the
    // result. Quotes stay as they are, and characters beyond ASCII pass through whole, the
    // four-byte one included.
    EXPECT_EQ(xml_text("A&B <C> \"q\"\x01\t\u00E9\u6771\U0001F600"), "A&amp;B &lt;C&gt; \"q\"  \u00E9\u6771\U0001F600");
    EXPECT_EQ(account_name_piece("12-345-6"), "12-345-6");
    EXPECT_EQ(account_name_piece("Unknown"), "Unknown");
    // The slash and the run of two blanks each become a single hyphen, and blanks at the ends
    // leave none. A name with nothing usable in it, as in the next line, becomes "unknown" rather
    // than an empty piece.
    EXPECT_EQ(account_name_piece(" a/b  c "), "a-b-c");
    EXPECT_EQ(account_name_piece("***"), "unknown");
    EXPECT_EQ(card_last_four("XXXX-XXXX-XXXX-3456"), "3456");
    EXPECT_EQ(card_last_four("Unknown"), "Unknown");
}

TEST(ExportTexts, CentsAreThoseOfTheConsolidatedFilesText) {
    // cents_of() must agree with reading the consolidated file's number
    // text back, for amounts with and without an exact number of cents.
    const double amounts[] = {0.0, -0.0, 0.1, 0.2, 0.3, 1184.56, 0.1 + 0.2, 1234.5, -7.0, 0.125, 1.005,
                              99999999999.99, 1e15, 1e16, 12345678901234.56, 3.0000000000000004};
    // The expected side is worked out through the text, so the two routes are held to each other
    // and not to a table. 0.1 + 0.2 and 3.0000000000000004 lie off a whole cent only in their last
    // bits, where rounding in one route alone would show.
    for (double amount : amounts) EXPECT_EQ(cents_of(amount), read_cents(format_number(amount))) << amount;
}

TEST(ExportTexts, AppendedCentsAreCentsText) {
    // Amounts under 100 need their leading zeros, and -5 needs its sign although -5 / 100 is 0.
    // The smallest long long has no positive counterpart, so code that simply negates it would
    // overflow.
    for (long long cents : {0LL, 5LL, -5LL, 99LL, 100LL, -100LL, 123456LL, -123456LL, 999999999999999LL,
                            std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max()}) {
        std::string text;
        append_cents(text, cents);
        EXPECT_EQ(text, cents_text(cents));
    }
}

// Keeps what a writer is given.
class RecordingWriter : public ExportWriter {
public:
    // The strings are copies of its own, so a test can read them after write_to() has returned,
    // whatever became of the rows handed to add().
    struct Seen {
        std::string date, description;
        long long amount;
        std::optional<long long> brought_forward;
        bool checkable, closes_day;
        std::string id;
    };
    // Opens the account's list of rows, which add() then fills through rows.back(), so this call
    // has to come before the account's first row. One index serves accounts, spans and rows alike.
    void begin_account(const ExportAccount& account, const ExportAccountSpan& span) override {
        accounts.push_back(account.bank + ' ' + account.number + ' ' + account.currency + (account.card ? " card" : ""));
        spans.push_back(span);
        rows.emplace_back();
    }
    void add(const AccountRow& row) override {
        rows.back().push_back({iso_date_text(row.date), std::string(row.description), row.amount_cents,
                               row.brought_forward_cents, row.balance_checkable, row.closes_statement_day,
                               row.transaction_id});
    }
    void end_account() override {}
    void complete() override {}
    std::vector<WrittenOutput> claim(std::string_view) override { return {}; }

    std::vector<std::string> accounts;
    std::vector<ExportAccountSpan> spans;
    std::vector<std::vector<Seen>> rows;
};

// An empty withdrawal or deposit is a blank column, which is not the same as 0.0: a row with both
// blank has no amount and is left out, while one with two zeros is exported.
struct Row {
    std::string account, date, description;
    std::optional<double> withdrawal, deposit;
    double balance;
    std::string currency = "SGD";
};

// The rows of files of the given forms, as the run hands them on.
class ExportRowsTest : public ::testing::Test {
protected:
    // The report entry has to exist before start_file(), which is given its index. The path is
    // made from the format, so two files of one format share a path and differ only by that index.
    void add_file(const std::string& format, const std::vector<Row>& rows) {
        FileReport& file = report.files.emplace_back();
        file.path = format + ".file";
        file.format = format;
        exports.start_file(report.files.size() - 1);
        for (const Row& row : rows)
            exports.add({file.path, row.account, row.date, row.description, row.withdrawal, row.deposit,
                         row.balance, row.currency, {}, {}});
    }
    // Notes the left-out rows in the report first and then hands the others to the writer. The
    // writer never clears its lists, so a test calls this once, after its last add_file().
    RecordingWriter& write() {
        exports.note_rows_left_out(report, {std::begin(kAllOutputFormats), std::end(kAllOutputFormats)});
        exports.write_to({&writer});
        return writer;
    }

    RunReport report;
    // Built from report, which therefore has to be declared before it.
    ExportRows exports{report};
    RecordingWriter writer;
};

TEST_F(ExportRowsTest, AnExportListedNewestFirstComesOldestFirstWithItsOpeningBalanceBroughtForward) {
    // The file runs backwards: B1 lifts 950.25 by 200.00 to 1150.25, B2 takes 50.25 to reach
    // 1100.00, and C takes 100.00 to reach 1000.00. Sorting by date alone would leave B2 ahead of
    // B1, as both fall on 1 March.
    add_file("ocbc-account-csv", {{"601", "2024/03/03", "C", 100.0, {}, 1000.0},
                                  {"601", "2024/03/01", "B2", 50.25, {}, 1100.0},
                                  {"601", "2024/03/01", "B1", {}, 200.0, 1150.25}});
    const auto& rows = write().rows.at(0);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].description, "B1");
    EXPECT_EQ(rows[0].amount, 20000);
    EXPECT_EQ(rows[0].brought_forward, 95025);
    EXPECT_EQ(rows[1].description, "B2");
    EXPECT_EQ(rows[1].amount, -5025);
    EXPECT_EQ(rows[2].description, "C");
    for (const auto& row : rows) EXPECT_TRUE(row.checkable) << row.description;
    EXPECT_FALSE(rows[0].closes_day);
    // B2 is the last row of 1 March and is still not marked; only C, the newest row of the file,
    // is.
    EXPECT_FALSE(rows[1].closes_day);
    EXPECT_TRUE(rows[2].closes_day);
    EXPECT_EQ(writer.spans.at(0).closing_balance_cents, 100000);
    EXPECT_EQ(iso_date_text(writer.spans.at(0).first_date), "2024-03-01");
}

TEST_F(ExportRowsTest, StatementsGivenOutOfOrderWithAMonthMissingBringTheDifferenceForward) {
    // March opens at 490.00 + 10.00 = 500.00, while January closed at 600.00. Its row therefore
    // brings forward 500.00 - 600.00 = -100.00, the gap and not the opening balance. January,
    // first by date though added second, brings forward its whole opening balance of 500.00.
    add_file("dbs-account-pdf", {{"12-3", "2024/03/05", "March", 10.0, 0.0, 490.0}});
    add_file("dbs-account-pdf", {{"12-3", "2024/01/05", "January", 0.0, 100.0, 600.0}});
    const auto& rows = write().rows.at(0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].description, "January");
    EXPECT_EQ(rows[0].brought_forward, 50000);
    EXPECT_EQ(rows[1].brought_forward, -10000);  // February's rows are not in the run
    EXPECT_TRUE(rows[0].checkable && rows[1].checkable);
    EXPECT_TRUE(rows[0].closes_day && rows[1].closes_day);
}

TEST_F(ExportRowsTest, BalancesThatAreNotTheAccountsOwnAreNeverChecked) {
    add_file("ocbc-account-csv", {{"601", "2024/03/02", "A", 1.0, {}, 0.0}, {"601", "2024/03/01", "B", 2.0, {}, 1.0}});
    Finding missing;
    missing.check = "available_balance_missing";
    // Added after the file's rows but before the next add_file(), while files.back() is still the
    // CSV export. The finding has to count even though the rows were handed over before it.
    report.files.back().findings.push_back(missing);
    // One balance over a main and a supplementary card.
    add_file("ocbc-card-pdf", {{"XXXX-XXXX-XXXX-0001", "2024/03/01", "C", 5.0, {}, -5.0},
                               {"XXXX-XXXX-XXXX-0002", "2024/03/02", "D", 7.0, {}, -12.0}});
    add_file("ocbc-card-pdf", {{"XXXX-XXXX-XXXX-0003", "2024/04/01", "E", 5.0, {}, -5.0}});
    write();
    ASSERT_EQ(writer.accounts.size(), 4u);
    // Accounts come in the order they were first added: 601, then the cards ending in 0001 and
    // 0002. The balance of -12.00 is the first card's 5.00 plus the second's 7.00, so it belongs
    // to neither card.
    for (std::size_t account = 0; account < 3; ++account)
        for (const auto& row : writer.rows[account]) {
            EXPECT_FALSE(row.checkable) << row.description;
            EXPECT_FALSE(row.brought_forward) << row.description;
        }
    EXPECT_EQ(writer.accounts[3], "OCBC XXXX-XXXX-XXXX-0003 SGD card");
    EXPECT_TRUE(writer.rows[3].at(0).checkable);  // a card alone on its statement
}

TEST_F(ExportRowsTest, RowsNoFormatHoldsAreLeftOutWithAFindingAtTheirPlaceInTheFile) {
    add_file("dbs-consolidated-pdf", {{"12-3", "2024/01/01", "kept", 1.0, 0.0, 9.0},
                                      {"12-3", "31 Feb", "no day", 1.0, 0.0, 8.0},
                                      {"12-3", "2024/01/02", "no amount", {}, {}, 8.0},
                                      {"12-3", "2024/01/03", "a third decimal", 0.125, 0.0, 7.875}});
    // Place 2 was never handed to exports, so the four rows added stand at places 1, 3, 4 and 5.
    // Counting only the added rows would put each finding one place too early.
    report.files.back().rows_left_out = {2};  // an earlier file held the file's second row
    write();
    ASSERT_EQ(writer.rows.at(0).size(), 1u);
    std::vector<std::size_t> places;
    for (const Finding& finding : report.files.back().findings) {
        EXPECT_EQ(finding.check, "not_exported");
        // write() asks for all formats, yet the finding names neither the consolidated file nor
        // xlsx.
        EXPECT_THAT(finding.text,
                    HasSubstr("left out of the OFX, QIF, YNAB CSV, hledger journal and beancount files"));
        places.push_back(finding.row);
    }
    EXPECT_THAT(places, ElementsAre(3, 4, 5));
}

TEST_F(ExportRowsTest, IdenticalRowsAreCountedAndTheSameRowOfAnOverlappingStatementKeepsItsId) {
    const std::vector<Row> march = {{"12-3", "2024/03/01", "COFFEE", 0.0, 0.0, 10.0},
                                    {"12-3", "2024/03/01", "COFFEE", 0.0, 0.0, 10.0},
                                    {"12-3", "2024/03/02", "TEA", 1.0, 0.0, 9.0}};
    add_file("dbs-consolidated-pdf", march);
    add_file("dbs-consolidated-pdf", {march[2]});
    const auto& rows = write().rows.at(0);
    ASSERT_EQ(rows.size(), 4u);
    // An id is 32 characters that depend on the row, then a hyphen and a count among identical
    // rows. The two COFFEE rows share the first part and end in -1 and -2.
    EXPECT_EQ(rows[0].id.substr(0, 32), rows[1].id.substr(0, 32));
    EXPECT_TRUE(rows[0].id.ends_with("-1") && rows[1].id.ends_with("-2"));
    // The count starts afresh in each file, so TEA in the second file gets the id it had in the
    // first, and both rows are still handed on.
    EXPECT_EQ(rows[2].id, rows[3].id);
    EXPECT_NE(rows[0].id, rows[2].id);

    // A run with the second file alone must give the same id, although the file now has index 0
    // and the row another source path. An id thus hangs on neither the other files nor the path.
    RunReport again_report;
    ExportRows again(again_report);
    again_report.files.push_back(report.files[1]);
    again.start_file(0);
    again.add({"x", "12-3", "2024/03/02", "TEA", 1.0, 0.0, 9.0, "SGD", {}, {}});
    RecordingWriter again_writer;
    again.write_to({&again_writer});
    EXPECT_EQ(again_writer.rows.at(0).at(0).id, rows[3].id);
}

}  // namespace
}  // namespace quillmere
