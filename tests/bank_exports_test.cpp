// The banks' CSV exports besides the OCBC account export: which form each
// file is taken for, the rows each form gives, and what a run reports about
// them.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bank_export_builder.h"
#include "formats/statement_formats.h"
#include "ocbc_export_builder.h"
#include "parsers/csv_export.h"
#include "row_printer.h"
#include "run/consolidation.h"
#include "temp_dir.h"
#include "workbook_builder.h"

namespace quillmere {
namespace {

using fixtures::BankExport;
using fixtures::BankExportForm;
using fixtures::ExportEntry;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

ExportEntry entry(int year, int month, int day, std::string description, long long withdrawal_cents,
                  long long deposit_cents, bool pending = false, int card = 0) {
    return {year, month, day, std::move(description), withdrawal_cents, deposit_cents, pending, card};
}

BankExport with_entries(BankExportForm form, std::vector<ExportEntry> entries) {
    BankExport made(form);
    made.entries = std::move(entries);
    return made;
}

// A small export of each form, with one row of each kind.
BankExport dbs_account_2016() {
    return with_entries(BankExportForm::dbs_account_2016,
                        {entry(2018, 2, 27, "MCDONALD'S (TAM KIOSK)|SI NG 22FEB|", 780, 0),
                         entry(2018, 2, 26, "SALARY|ACME   PTE LTD|", 0, 150000)});
}

BankExport dbs_account_2022() {
    return with_entries(BankExportForm::dbs_account_2022,
                        {entry(2022, 7, 15, "INCONTRO JA KA 13JUL|4628-4500-4718-4826 IDR1039500.00|", 10092, 0),
                         entry(2022, 7, 14, "INTEREST||", 0, 4)});
}

BankExport dbs_account_2025() {
    return with_entries(BankExportForm::dbs_account_2025,
                        {entry(2026, 1, 27, "FAST PAYMENT|to JOHN|", 64000, 0, true),
                         entry(2026, 1, 20, "SALARY|ACME|", 0, 4)});
}

BankExport dbs_card() {
    return with_entries(BankExportForm::dbs_card, {entry(2026, 1, 31, "GRAB *  FOOD\n   SINGAPORE", 1250, 0, true),
                                                   entry(2026, 1, 30, "PAYMENT - THANK YOU", 0, 50000),
                                                   entry(2026, 1, 29, "AMAZON", 148750, 0)});
}

BankExport ocbc_cards() {
    return with_entries(BankExportForm::ocbc_card,
                        {entry(2024, 9, 2, "-9489 KOUFU PTE LTD Singapore SGP", 260, 0),
                         entry(2024, 9, 1, "PAYMENT", 0, 10000), entry(2024, 9, 2, "SHOP", 1000, 0, false, 1)});
}

class BankExportsTest : public ::testing::Test {
protected:
    testing::TempDir folder;
    testing::WorkingDirectory in_folder{folder.path()};

    GatheredTransactions read(const std::string& text, const std::string& name = "export.csv") {
        return gather_transactions({folder.write(name, text)});
    }
};

TransactionRow row(std::string account, std::string date, std::string description,
                   std::optional<double> withdrawal, std::optional<double> deposit, double balance) {
    return {"export.csv", std::move(account), std::move(date), std::move(description), withdrawal, deposit,
            balance, "SGD"};
}

long long cents(std::optional<double> amount) { return std::llround(amount.value_or(0.0) * 100); }

TEST(BankExportRecognition, EachExportIsTakenForItsOwnFormAndNoOther) {
    BankExport old_ocbc_cards = ocbc_cards();
    old_ocbc_cards.card_lines = {"Main Credit CardOCBC 365 Credit Card 1111-1111-1111-1111",
                                 "Supplementary Cards OCBC 365 Credit Card 2222-2222-2222-2222"};
    std::string ocbc_2026 = fixtures::ocbc_export(5);
    ocbc_2026.replace(ocbc_2026.find("Withdrawals (SGD),Deposits (SGD)"), 32, "Withdrawals(SGD),Deposits(SGD)");
    const struct {
        const char* layout;
        std::string text;
        const char* format;
    } cases[] = {
        {"DBS account, 2016", dbs_account_2016().text(), "dbs-account-csv"},
        {"DBS account, 2022", dbs_account_2022().text(), "dbs-account-csv"},
        {"DBS account, 2025", dbs_account_2025().text(), "dbs-account-csv"},
        {"DBS card", dbs_card().text(), "dbs-card-csv"},
        {"OCBC cards", ocbc_cards().text(), "ocbc-card-csv"},
        {"OCBC cards, older card line", old_ocbc_cards.text(), "ocbc-card-csv"},
        {"OCBC account", fixtures::ocbc_export(5), "ocbc-account-csv"},
        {"OCBC account, 2026 header", ocbc_2026, "ocbc-account-csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        const FormatChoice choice = choose_csv_format(c.text);
        ASSERT_NE(choice.format, nullptr);
        EXPECT_EQ(choice.format->name, c.format);
        for (const FormatAnswer& answer : choice.answers)
            EXPECT_EQ(answer.answer.recognised, answer.format->name == c.format)
                << answer.format->name << ": " << answer.answer.reason;
    }
}

TEST(BankExportRecognition, AFileOfNoKnownLayoutIsReadAsAnOcbcAccountExportAsBefore) {
    for (const std::string& text : std::vector<std::string>{"", "a,b,c\n1,2,3\n", "\xFF\xFEx\n"}) {
        const FormatChoice choice = choose_csv_format(text);
        ASSERT_NE(choice.format, nullptr);
        EXPECT_EQ(choice.format->name, "ocbc-account-csv");
        EXPECT_THAT(choice.why, HasSubstr("no CSV layout recognised it"));
    }
}

TEST(BankExportRecognition, OnlyTheFirstKilobytesAreLookedAt) {
    std::string text = dbs_card().text();
    text.insert(0, std::string(CsvHead::kBytes, '\n'));
    EXPECT_EQ(choose_csv_format(text).format->name, "ocbc-account-csv");
}

TEST_F(BankExportsTest, AFileWithACsvNameIsNamedForWhatItsBytesAre) {
    using namespace std::string_literals;
    const struct {
        std::string bytes;
        const char* reason;
    } cases[] = {
        // Workbooks are read whatever their name; these are cut short.
        {"PK\x03\x04\x14\0\x06\0\x08\0\0\0!\0[Content_Types].xml...PK\x03\x04xl/workbook.xml"s,
         "the workbook is damaged: its zip archive does not open"},
        {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0"s, "the workbook is damaged: it is cut short"},
        {"PK\x03\x04\x14\0\0\0\0\0mimetypeapplication/vnd.oasis.opendocument.spreadsheet"s,
         "report.csv is an OpenDocument spreadsheet (.ods), not a CSV file: open it and save it as CSV"},
        {"%PDF-1.7\n%\xE2\xE3\n"s, "report.csv is a PDF file, not a CSV file"},
        {"\x89PNG\r\n\x1A\n"s, "report.csv is a PNG image, not a CSV file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // The files around it are read as ever.
        const GatheredTransactions read_back = gather_transactions(
            {folder.write("report.csv", c.bytes), folder.write("cards.csv", dbs_card().text())});
        ASSERT_EQ(read_back.report.files.size(), 2u);
        EXPECT_EQ(read_back.report.files[0].outcome, FileOutcome::failed);
        EXPECT_EQ(read_back.report.files[0].reason, c.reason);
        EXPECT_EQ(read_back.report.files[1].outcome, FileOutcome::ok);
        EXPECT_EQ(read_back.transactions.size(), 3u);
    }
    // Text is never mistaken for one: a CSV file starting "PK" is read.
    EXPECT_NE(choose_csv_format("PK,Date\n").format, nullptr);
}

TEST_F(BankExportsTest, EachFormGivesItsRowsNewestFirstWithBalancesWorkedBack) {
    const struct {
        const char* layout;
        BankExport file;
        std::vector<TransactionRow> rows;
    } cases[] = {
        {"DBS account, 2016: the ledger balance",
         dbs_account_2016(),
         {row("123-45678-9", "2018/02/27", "MCDONALD'S (TAM KIOSK) SI NG 22FEB", 7.8, {}, 1300.0),
          row("123-45678-9", "2018/02/26", "SALARY ACME PTE LTD", {}, 1500.0, 1307.8)}},
        {"DBS account, 2022",
         dbs_account_2022(),
         {row("123-456789-0", "2022/07/15", "INCONTRO JA KA 13JUL 4628-4500-4718-4826 IDR1039500.00", 100.92, {},
              50654.2),
          row("123-456789-0", "2022/07/14", "INTEREST", {}, 0.04, 50755.12)}},
        {"DBS account, 2025: the available balance, a pending row",
         dbs_account_2025(),
         {row("020-1-234567", "2026/01/27", "FAST PAYMENT to JOHN (pending)", 640.0, {}, 5000.0),
          row("020-1-234567", "2026/01/20", "SALARY ACME", {}, 0.04, 5640.0)}},
        {"DBS card: what is owed, the card masked",
         dbs_card(),
         {row("XXXX-XXXX-XXXX-0002", "2026/01/31", "GRAB * FOOD SINGAPORE (pending)", 12.5, {}, -1000.0),
          row("XXXX-XXXX-XXXX-0002", "2026/01/30", "PAYMENT - THANK YOU", {}, 500.0, -987.5),
          row("XXXX-XXXX-XXXX-0002", "2026/01/29", "AMAZON", 1487.5, {}, -1487.5)}},
        {"OCBC cards: one balance over both cards' rows",
         ocbc_cards(),
         {row("XXXX-XXXX-XXXX-1111", "2024/09/02", "-9489 KOUFU PTE LTD Singapore SGP", 2.6, {}, -913.33),
          row("XXXX-XXXX-XXXX-2222", "2024/09/02", "SHOP", 10.0, {}, -910.73),
          row("XXXX-XXXX-XXXX-1111", "2024/09/01", "PAYMENT", {}, 100.0, -900.73)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        const GatheredTransactions read_back = read(c.file.text());
        EXPECT_THAT(read_back.transactions, ElementsAreArray(c.rows));
        EXPECT_THAT(read_back.report.files[0].findings, IsEmpty());
        // Each row's balance is the one after it plus its deposit less its withdrawal.
        const auto& rows = read_back.transactions;
        for (std::size_t i = 0; i + 1 < rows.size(); ++i)
            EXPECT_EQ(cents(rows[i + 1].balance) + cents(rows[i].deposit_amount) - cents(rows[i].withdrawal_amount),
                      cents(rows[i].balance));
    }
}

// An export opened in a spreadsheet and saved as .xlsx: each cell that the
// spreadsheet took for a date becomes a date cell, each number a number.
std::string saved_again_as_workbook(const std::string& csv) {
    const CsvHead head = CsvHead::read(csv);
    const auto& records = head.records();
    fixtures::SheetOfCells sheet = fixtures::sheet_of_records("Sheet1", records);
    for (std::size_t r = 0; r < records.size(); ++r)
        for (std::size_t c = 0; c < records[r].size(); ++c) {
            const std::string& cell = records[r][c];
            const bool number = cell.find_first_not_of("0123456789") == std::string::npos;
            const std::optional<int> date = number ? std::nullopt : read_day_first_date(cell);
            if (!date) continue;
            using namespace std::chrono;
            const year_month_day day{year(*date / 10000), month(static_cast<unsigned>(*date / 100 % 100)),
                                     std::chrono::day(static_cast<unsigned>(*date % 100))};
            const auto serial = (sys_days(day) - sys_days(1899y / December / 30)).count();
            sheet.rows[r][c] = fixtures::SheetCell::of_date(static_cast<double>(serial));
        }
    return fixtures::xlsx_workbook({sheet});
}

TEST_F(BankExportsTest, AnExportSavedAgainAsAWorkbookGivesTheSameRowsFromItsDateCells) {
    const struct {
        const char* form;
        std::string csv;
    } cases[] = {
        {"OCBC account", fixtures::ocbc_export(41)},
        {"DBS account, 2016 layout", dbs_account_2016().text()},
        {"DBS account, 2025 layout", dbs_account_2025().text()},
        {"DBS card", dbs_card().text()},
        {"OCBC card", ocbc_cards().text()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        std::vector<TransactionRow> as_csv = read(c.csv, "export.csv").transactions;
        const GatheredTransactions as_workbook = read(saved_again_as_workbook(c.csv), "export.xlsx");
        ASSERT_EQ(as_workbook.report.files.size(), 1u);
        EXPECT_EQ(as_workbook.report.files[0].outcome, FileOutcome::ok) << as_workbook.report.files[0].reason;
        ASSERT_FALSE(as_csv.empty());
        for (TransactionRow& each : as_csv) each.source_file_name = "export.xlsx";
        EXPECT_THAT(as_workbook.transactions, ElementsAreArray(as_csv));
    }
    // In a CSV file as OCBC writes it, a date written year first is no date of the export.
    std::string year_first = fixtures::ocbc_export(2);
    const std::size_t first_row = year_first.find('\n', year_first.find("Transaction date")) + 1;
    const std::string cell = year_first.substr(first_row, year_first.find(',', first_row) - first_row);
    const int date = *read_day_first_date(cell);
    char iso[11];
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", date / 10000, date / 100 % 100, date % 100);
    year_first.replace(first_row, cell.size(), iso);
    EXPECT_EQ(read(year_first).transactions.size(), 1u);
}

TEST_F(BankExportsTest, AnExportListedOldestFirstComesOutNewestFirst) {
    BankExport file = dbs_account_2016();
    std::reverse(file.entries.begin(), file.entries.end());
    const GatheredTransactions read_back = read(file.text());
    ASSERT_EQ(read_back.transactions.size(), 2u);
    EXPECT_EQ(read_back.transactions[0].transaction_date, "2018/02/27");
    EXPECT_EQ(read_back.transactions[0].balance, 1300.0);
    EXPECT_THAT(read_back.report.files[0].findings, IsEmpty());
}

TEST_F(BankExportsTest, TheReportNamesTheFormCurrencyAndPendingRows) {
    BankExport file = dbs_account_2022();
    file.preamble[14] = "Currency:, USD - US Dollar";
    GatheredTransactions read_back = read(file.text());
    const FileReport& report = read_back.report.files[0];
    EXPECT_EQ(report.format, "dbs-account-csv");
    EXPECT_EQ(report.kind, StatementKind::dbs_csv);
    EXPECT_EQ(read_back.transactions[0].currency, "USD");
    EXPECT_EQ(report.sections.at(0).currency, "USD");
    EXPECT_EQ(report.sections.at(0).closing_balance_cents, 5065420);

    read_back = read(dbs_account_2025().text());
    EXPECT_EQ(read_back.report.files[0].pending_rows, 1u);
    read_back = read(ocbc_cards().text());
    EXPECT_EQ(read_back.report.files[0].format, "ocbc-card-csv");
    EXPECT_EQ(read_back.report.files[0].sections.at(0).account, "XXXX-XXXX-XXXX-1111");
}

TEST_F(BankExportsTest, ALayoutThatDoesNotFitFailsNamingTheLayoutAndWhatWasMissing) {
    BankExport no_debit = dbs_card();
    no_debit.header.replace(no_debit.header.find("\"Debit Amount\""), 14, "\"Debit\"");
    BankExport no_header = dbs_account_2025();
    no_header.header = "\"Date\",\"Text\"";
    std::string not_utf8 = ocbc_cards().text();
    not_utf8.insert(not_utf8.find("PAYMENT"), "\xC3(");
    const struct {
        const char* fault;
        std::string text;
        const char* reason;
    } cases[] = {
        {"a missing amount column", no_debit.text(), "DBS card export: no \"Debit Amount\" column"},
        {"no header", no_header.text(),
         "DBS/POSB account export: no header with a \"Transaction Date\" column"},
        {"bytes that are not UTF-8", not_utf8, "OCBC card export: invalid UTF-8 at byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const GatheredTransactions read_back = read(c.text);
        EXPECT_THAT(read_back.transactions, IsEmpty());
        EXPECT_EQ(read_back.report.files[0].outcome, FileOutcome::failed);
        EXPECT_THAT(read_back.report.files[0].reason, HasSubstr(c.reason));
    }
    EXPECT_THAT(testing::read_text_file(folder.path() / "debug_log.txt"),
                HasSubstr("Error parsing DBS card export " + folder.file("export.csv") +
                          ": no \"Debit Amount\" column\n"));
}

TEST_F(BankExportsTest, WhatCannotBeTrustedIsAFindingNeverASilentZero) {
    BankExport unreadable_balance = dbs_account_2025();
    unreadable_balance.preamble[2] = "\"Available Balance:\",\"SGD five\"";
    BankExport no_limit = dbs_card();
    no_limit.preamble.erase(no_limit.preamble.begin() + 2);
    BankExport odd_amounts = dbs_card();
    odd_amounts.entries[0].description = "A";
    std::string odd_text = odd_amounts.text();
    odd_text.replace(odd_text.find("\"12.5\""), 6, "\"12.505\"");
    odd_text.replace(odd_text.find("\"500\""), 5, "\"5OO\"");
    BankExport out_of_order = ocbc_cards();
    out_of_order.entries.insert(out_of_order.entries.begin() + 1, entry(2024, 9, 5, "LATE", 100, 0));
    BankExport dropped = dbs_account_2016();
    std::string dropped_text = dropped.text() + "Total,, 7.80,1500.00,,,,\n";
    const struct {
        const char* fault;
        std::string text;
        const char* check;
        const char* words;
    } cases[] = {
        {"a balance that does not read", unreadable_balance.text(), "available_balance_missing",
         "the ledger and available balance above the table do not read; the balances start from 0"},
        {"no credit limit", no_limit.text(), "available_balance_missing", "no credit limit above the table"},
        {"more than two decimals", odd_text, "amount_beyond_cents", "\"12.505\" has more than two decimals"},
        {"an amount that does not read", odd_text, "amount_unreadable", "\"5OO\" does not read and counts as 0"},
        {"a date against the file's order", out_of_order.text(), "date_order",
         "line 9: 2024/09/05 comes after 2024/09/02 in an export listed newest first"},
        {"a record without a date", dropped_text, "record_dropped", "line 20: a record without a readable date"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const GatheredTransactions read_back = read(c.text);
        const std::vector<Finding>& findings = read_back.report.files[0].findings;
        const auto found = std::find_if(findings.begin(), findings.end(),
                                        [&](const Finding& finding) { return finding.check == c.check; });
        ASSERT_NE(found, findings.end());
        EXPECT_THAT(found->text, HasSubstr(c.words));
        EXPECT_FALSE(read_back.transactions.empty());
    }
}

TEST_F(BankExportsTest, ACellBeyondTheHeaderJoinsTheDescriptionAndCostsNothingElse) {
    BankExport file = dbs_account_2022();
    file.entries.push_back(entry(2022, 7, 13, "CASHBACK||", 0, 10000));
    std::string text = file.text();
    // Every row ends with a comma, as real ones do; one carries a cell more.
    text.insert(text.rfind('\n'), "CSHBACK 100.00,");
    const GatheredTransactions read_back = read(text);
    ASSERT_EQ(read_back.transactions.size(), 3u);
    EXPECT_EQ(read_back.transactions[2].description, "CASHBACK CSHBACK 100.00");
    EXPECT_EQ(read_back.transactions[2].deposit_amount, 100.0);
    EXPECT_EQ(read_back.transactions[0].description, "INCONTRO JA KA 13JUL 4628-4500-4718-4826 IDR1039500.00");
    const std::vector<Finding>& findings = read_back.report.files[0].findings;
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].check, "extra_cell");
    EXPECT_EQ(findings[0].line, 22u);
    EXPECT_EQ(findings[0].text,
              "line 22: a cell beyond the header's columns holds \"CSHBACK 100.00\"; it joins the description");
}

TEST_F(BankExportsTest, ARowWithBlankDescriptionsTakesItsTransactionCode) {
    const struct {
        const char* code;
        const char* description;
    } cases[] = {{"INT", "Interest"}, {"SAL", "Salary"}, {"AWL", "ATM withdrawal"}, {"XYZ", "XYZ"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        BankExport file = dbs_account_2025();
        std::string text = file.text() + "\"15 Jan 2026\",\"" + c.code + "\",\"  \",\"\",\"\",\"\",\"Settled\",,1.25\n";
        const GatheredTransactions read_back = read(text);
        ASSERT_EQ(read_back.transactions.size(), 3u);
        EXPECT_EQ(read_back.transactions[2].description, c.description);
        EXPECT_EQ(read_back.transactions[1].description, "SALARY ACME");  // described rows keep their text
    }
}

TEST_F(BankExportsTest, AnExportSavedAgainByASpreadsheetIsStillRead) {
    // The preamble gone, the header first, dates as the spreadsheet shows
    // them, blank amounts a space, a long reference in scientific form.
    const std::string posb =
        "Transaction Date,Reference,Debit Amount,Credit Amount,Transaction Ref1,Transaction Ref2,"
        "Transaction Ref3\n"
        "21-Nov-17,ICT, ,250.00,7.22E+11,FROM SAVINGS,\n"
        "20-Nov-17,POS,12.30, ,NETS QR,SHOP,\n";
    const std::string dbs_card_two_digit_years =
        "\"Transaction Date\",\"Transaction Posting Date\",\"Transaction Description\",\"Transaction Type\","
        "\"Payment Type\",\"Transaction Status\",\"Debit Amount\",\"Credit Amount\"\n"
        "\"22 Oct 25\",\"23 Oct 25\",\"GRAB\",\"PURCHASE\",\"\",\"Settled\",\"8.40\",\"\"\n";
    const struct {
        const char* file;
        std::string text;
        std::vector<TransactionRow> rows;
    } cases[] = {
        {"a POSB export",
         posb,
         {row("Unknown", "2017/11/21", "7.22E+11 FROM SAVINGS", {}, 250.0, 0.0),
          row("Unknown", "2017/11/20", "NETS QR SHOP", 12.3, {}, -250.0)}},
        {"a DBS card export with two-digit years",
         dbs_card_two_digit_years,
         {row("Unknown", "2025/10/22", "GRAB", 8.4, {}, 0.0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const GatheredTransactions read_back = read(c.text);
        EXPECT_THAT(read_back.transactions, ElementsAreArray(c.rows));
        const std::vector<Finding>& findings = read_back.report.files[0].findings;
        ASSERT_EQ(findings.size(), 1u);
        EXPECT_EQ(findings[0].check, "available_balance_missing");
    }
}

TEST(BankExportText, CardNumbersAreMaskedAndAccountNumbersFound) {
    // However the bank wrote the card, it is shown one way.
    for (const char* written : {"5420-1234-5678-0002", "5420123456780002", "XXXXXXXXXXXX0002",
                                "5420 12\xE2\x80\xA2\xE2\x80\xA2 \xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2 0002",
                                "3782-822463-10002"}) {
        SCOPED_TRACE(written);
        EXPECT_EQ(masked_card_number(written), "XXXX-XXXX-XXXX-0002");
        EXPECT_TRUE(is_card_number(written));
    }
    EXPECT_EQ(masked_card_number("123"), "123");
    for (const char* other : {"123-456789-0", "GXS Savings 8888", "XXXX", ""}) EXPECT_FALSE(is_card_number(other)) << other;
    EXPECT_EQ(account_number_in("DBS Multiplier Account 123-456789-0"), "123-456789-0");
    EXPECT_EQ(account_number_in("OCBC 365 Credit Card 1111-1111-1111-1111"), "1111-1111-1111-1111");
    EXPECT_EQ(account_number_in("OCBC 365 Credit Card"), std::nullopt);
}

TEST(BankExportText, SignedAmountsReadInEveryFormTheBanksPrint) {
    using Side = SignedAmountCell::Side;
    const struct {
        const char* cell;
        long long cents;
        Side side;
        bool readable;
    } cases[] = {
        {"8,298.89-", -829889, Side::by_sign, true},  {"1,200.00+", 120000, Side::by_sign, true},
        {"+64.20", 6420, Side::by_sign, true},        {"(1,433.84)", -143384, Side::by_sign, true},
        {"( 750.00 )", -75000, Side::by_sign, true},  {"-5.00", -500, Side::by_sign, true},
        {"1,116.80 CR", 111680, Side::credit, true},  {"100.00cr", 10000, Side::credit, true},
        {"30.00 DR", 3000, Side::debit, true},        {"(5.00) CR", -500, Side::credit, true},
        {"SGD 12.50-", -1250, Side::by_sign, true},   {"", 0, Side::by_sign, true},
        {"(-5.00)", 0, Side::by_sign, false},         {"-5.00-", 0, Side::by_sign, false},
        {"+-5", 0, Side::by_sign, false},             {"CR", 0, Side::by_sign, false},
        {"95.33x", 0, Side::by_sign, false},          {"-", 0, Side::by_sign, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        const SignedAmountCell read = read_signed_amount_cell(c.cell);
        EXPECT_EQ(read.amount.readable, c.readable);
        if (!c.readable) continue;
        EXPECT_EQ(read.amount.cents, c.cents);
        EXPECT_EQ(read.side, c.side);
    }
}

TEST(BankExportText, DatesReadDayFirstInEveryFormTheExportsAndSpreadsheetsPrint) {
    const struct {
        const char* cell;
        std::optional<int> date;
    } cases[] = {
        {"27 Jan 2026", 20260127},  {"1 feb 2018", 20180201},   {" 22 Oct 25 ", 20251022},
        {"22  OCT   2025", 20251022}, {"21-Nov-17", 20171121},   {"21-nov-2017", 20171121},
        {"27/01/2026", 20260127},   {"7/1/2026", 20260107},     {"27-01-2026", 20260127},
        {"2026-01-27", 20260127},   {"29 Feb 24", 20240229},
        // Never month first, and no day that does not exist.
        {"12/31/2025", std::nullopt}, {"31 Feb 2026", std::nullopt}, {"29-Feb-25", std::nullopt},
        // Not a form a bank or a spreadsheet prints.
        {"27 January 2026", std::nullopt}, {"27/01/26", std::nullopt},  {"27-Jan/2026", std::nullopt},
        {"2026/01/27", std::nullopt},      {"2026-1-27", std::nullopt}, {"27 01 2026", std::nullopt},
        {"127/01/2026", std::nullopt},     {"27 Jan 2026 x", std::nullopt}, {"Transaction Date", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(read_day_first_date(c.cell), c.date) << c.cell;
}

TEST(BankExportText, AmountsReadAsTheExportsPrintThem) {
    const struct {
        const char* cell;
        long long cents;
        bool readable;
        bool exact;
    } amounts[] = {
        {" 16.30", 1630, true, true}, {"640", 64000, true, true},      {"1.8", 180, true, true},
        {"1,500.00", 150000, true, true}, {"SGD 5,000.00", 500000, true, true}, {" ", 0, true, true},
        {"0.125", 12, true, false},      {"abc", 0, false, true}, {"1e3", 0, false, true}, {"7.22E+11", 0, false, true},
        {"100000000000.00", 10000000000000, true, true}, {"100000000000.01", 0, false, true},
    };
    for (const auto& a : amounts) {
        const AmountCell read = read_amount_cell(a.cell);
        EXPECT_EQ(read.cents, a.cents) << a.cell;
        EXPECT_EQ(read.readable, a.readable) << a.cell;
        EXPECT_EQ(read.exact, a.exact) << a.cell;
    }
    EXPECT_EQ(collapsed_text("  FAST   PAYMENT\r\n   to JOHN  "), "FAST PAYMENT to JOHN");
}

}  // namespace
}  // namespace quillmere
