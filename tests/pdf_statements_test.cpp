/*
 * Checks that printed bank statements are read back into the right transaction rows, running
 * balances and findings. Small builder functions make statements as pages of text lines, with
 * money in whole cents, and hand them to read(), which drives the reader page by page without a
 * PDF and returns the rows with the file's report. Other tests first change one printed line with
 * with_line or with_lines and expect either the same rows or a named finding on a given page. The
 * last group saves real PDF files into a temporary folder and runs them through
 * gather_transactions. The expected rows are worked out by hand from the builders' figures, so a
 * change to a builder usually means changing the expectations in several tests.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "build_paths.h"
#include "dbs_statement_builder.h"
#include "formats/statement_formats.h"
#include "parsers/statement_dates.h"
#include "report/run_report.h"
#include "row_printer.h"
#include "run/consolidation.h"
#include "simple_pdf.h"
#include "statement_pdf_builder.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

using fixtures::PrintedAccount;
using fixtures::PrintedCard;
using fixtures::PrintedEntry;
using fixtures::PrintedPages;
using fixtures::printed_entry;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A printed row gives a day and month but no year, so the candidates are the same date in
// neighbouring years. For 30/12 against January 2025, 2024/12/30 is two days before the period
// while 2025/12/30 is eleven months after it, so 2024 is taken.
TEST(StatementDates, ARowsDayGoesToTheYearThatPutsItNearestThePeriod) {
    const StatementPeriod july{{2024, 7, 1}, {2024, 7, 31}};
    const StatementPeriod january{{2025, 1, 1}, {2025, 1, 31}};
    const StatementPeriod december{{2024, 12, 1}, {2024, 12, 31}};
    // 2025 has no 29 February, so the nearest year is passed over for one in which the date
    // exists, which here is 2024.
    const StatementPeriod february_2025{{2025, 2, 1}, {2025, 2, 28}};
    const struct {
        int day, month;
        StatementPeriod period;
        const char* expected;
    } cases[] = {
        {15, 7, july, "2024/07/15"},
        {1, 8, july, "2024/08/01"},           // interest credited the day after the period
        {30, 12, january, "2024/12/30"},      // a January statement's December rows
        {2, 1, december, "2025/01/02"},       // posted after a December statement's period
        {29, 2, february_2025, "2024/02/29"}, // only a leap year has the day
        {31, 2, july, ""},                    // no year has it
    };
    for (const auto& c : cases) {
        // The result is optional and is tested before use, because a day such as 31/2 exists in no
        // year and gets no place at all.
        const auto placed = place_in_period(c.day, c.month, c.period);
        EXPECT_EQ(placed ? placed->to_ymd_text() : "", c.expected) << c.day << "/" << c.month;
    }
}

// The period starts on the day after the same day of the previous month, so 23 May gives 24 April.
// When the previous month is too short the start does not slide: 31 March 2024 has no 31 February
// behind it and gives 1 March, a whole calendar month.
TEST(StatementDates, AStatementDateCoversTheMonthUpToIt) {
    const auto text = [](const StatementPeriod& period) {
        return period.first.to_ymd_text() + "-" + period.last.to_ymd_text();
    };
    EXPECT_EQ(text(month_up_to({2024, 5, 23})), "2024/04/24-2024/05/23");
    EXPECT_EQ(text(month_up_to({2025, 1, 15})), "2024/12/16-2025/01/15");
    EXPECT_EQ(text(month_up_to({2024, 3, 31})), "2024/03/01-2024/03/31");
}

// The whole line is matched, label included. Two different names may give one code, as CHINESE
// YUAN and CHINESE RENMINBI both give CNH. A name that is not known gives no code instead of a
// guess, and the findings test further down relies on that for its currency_unknown case.
TEST(StatementCurrencies, TheNamesMultiCurrencyAccountsPrintAreCodes) {
    const struct {
        const char* line;
        std::optional<std::string_view> code;
    } cases[] = {
        {"CURRENCY: SINGAPORE DOLLAR", "SGD"},   {"CURRENCY: US DOLLAR", "USD"},
        {"CURRENCY: HONG KONG DOLLAR", "HKD"},   {"CURRENCY: JAPANESE YEN", "JPY"},
        {"CURRENCY: NEW ZEALAND DOLLAR", "NZD"}, {"CURRENCY: CHINESE YUAN", "CNH"},
        {"CURRENCY: CHINESE RENMINBI", "CNH"},   {"CURRENCY: NEW TAIWAN DOLLAR", "TWD"},
        {"CURRENCY: SWEDISH KRONA", "SEK"},      {"CURRENCY: BRUNEI DOLLAR", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(currency_code_of(c.line), c.code) << c.line;
}

// A small statement of each form, with what makes it hard.
PrintedPages dbs_accounts() {
    // Amounts are in cents and the second field is the balance brought forward: 1,234.56 plus
    // 100.00 gives 1,334.56, then less 25.50 gives 1,309.06. The true argument marks a credit, and
    // the strings in braces are detail lines that the reader must join to the description.
    PrintedAccount savings{"120-34567-8", 123456, {}};
    savings.entries = {printed_entry("01 Oct", "FAST Collection", 10000, true, {"FROM JOHN TAN", "OTHR"}),
                       printed_entry("03 Oct", "NETS QR PAYMENT", 2550)};
    // The fourth field is the currency's printed name, which the reader has to turn into USD for
    // the row. This account keeps its own balance, 500.00 plus 0.12, and takes nothing over from
    // the Singapore dollar account above it.
    PrintedAccount dollars{"120-99999-0", 50000, {printed_entry("15 Oct", "Interest Earned", 12, true)}, "US DOLLAR"};
    return fixtures::dbs_account_statement({savings, dollars});
}

PrintedPages ocbc_account() {
    PrintedAccount account{"123456789012", 5786997, {}};
    // From 57,869.97 the payment of 700.00 leaves 57,169.97, and the interest of 23.54 brings it
    // to 57,193.51.
    account.entries = {printed_entry("01 JUL", "FAST PAYMENT", 70000, false, {"to MERCHANT 123"}),
                       printed_entry("01 AUG", "INTEREST CREDIT", 2354, true)};
    // The value date falls inside the period but the row is still expected on 2024/08/01, because
    // for this form the first printed date counts. The UOB card, HSBC and Standard Chartered
    // builders set the same field and expect the opposite.
    account.entries.back().value_date = "31 JUL";
    return fixtures::ocbc_account_statement({account}, {"1 JUL 2024", "31 JUL 2024"});
}

// Two UOB accounts over the new year, one in US dollars; a row's detail
// lines run over a page break, and the page ends with the bank's terms.
PrintedPages uob_accounts() {
    // The balance runs 5,000.00, 3,791.80, 10,295.09, 9,295.09. The withdrawals add up to 2,208.20
    // and the deposits to 6,503.29, the figures that the findings test reuses when it puts the
    // closing balance one cent off.
    PrintedAccount one{"123-456-789-0", 500000, {}};
    one.entries = {printed_entry("20 Dec", "Bill Payment", 120820, false, {"mBK-CITIBANK CARD", "REF 0012345"}),
                   printed_entry("28 Dec", "Inward Credit-FAST", 650329, true, {"ACME PTE LTD SALA"}),
                   printed_entry("05 Jan", "NETS Debit", 100000, false, {"COLD STORAGE"})};
    PrintedAccount dollars{"987-654-321-0", 10000, {printed_entry("31 Dec", "Interest Credit", 12, true)}};
    dollars.currency_code = "USD";
    dollars.product = "Global Currency Account";
    // The period spans two years, so the December rows must come out in 2025 and the January one
    // in 2026. The layout also decides where pages break: the findings test expects the first
    // account's total on page 3, so changing the layout moves that page number.
    return fixtures::uob_account_statement({one, dollars}, {"15 Dec 2025", "14 Jan 2026", 5, true});
}

// Two UOB cards on a January statement: December's rows, a payment and a
// previous balance in credit ("CR"), a row's "Ref No." on the line under it.
PrintedPages uob_cards(bool figures_below = false) {
    // Gives an entry a second date, the day the purchase was made. Rows of this form take that
    // date when it is there: the entry posted on 13 DEC is expected on 2025/12/11. An entry
    // without one, such as the payment of 02 JAN, keeps its posting date.
    const auto made_on = [](fixtures::PrintedEntry entry, std::string day) {
        entry.value_date = std::move(day);
        return entry;
    };
    // A card's previous balance is what is owed, and the rows show it as a negative balance. Owing
    // 150.00 starts at -150.00; the purchase of 12.50 gives -162.50, the payment of 150.00 gives
    // -12.50 and the last purchase of 57.46 gives -69.96. The sub-total leaves the previous
    // balance out: 150.00 less 69.96 of purchases is 80.04 in credit.
    PrintedCard principal{"TAN AH KOW", "4000-0000-0000-1111", 15000, {}, 0};
    principal.entries = {made_on(printed_entry("13 DEC", "HONG KONG ZHAI DIMI S Singapore", 1250, false,
                                               {"Ref No. : 74541836103"}),
                                 "11 DEC"),
                         printed_entry("02 JAN", "PAYMENT - THANK YOU", 15000, true),
                         made_on(printed_entry("05 JAN", "SHOPEE SINGAPORE", 5746), "03 JAN")};
    // A negative previous balance means that the bank owes the holder, so this card starts at
    // 20.00 and the ride of 30.00 takes it to -10.00. Having its own previous balance, it does not
    // go on from the first card's -69.96.
    PrintedCard second{"MARY TAN", "4000-0000-0000-2222", -2000, {printed_entry("04 JAN", "GRAB RIDES", 3000)}, 0};
    return fixtures::uob_card_statement({principal, second}, {"", "12 JAN 2026"}, figures_below);
}

// A Citibank account of two cards: the payments section from the previous
// balance, a credit with spaces inside its parentheses, the second card
// holder's section over two months with a masked number under a row.
PrintedPages citibank_cards() {
    // Owing 620.56 and receiving 1,433.84 leaves 813.28 in credit, which is where the second
    // holder's section begins.
    PrintedCard main{"TAN AH KOW", "5425503003296349", 62056, {}, 0};
    main.entries = {printed_entry("03 JAN", "MONEYSEND CITI SINGAPORE SG", 143384, true)};
    main.entries.back().parenthesis_apart = true;
    // No previous balance is printed for this holder, so the running balance carries on from the
    // card above: 813.28 less 10.00 is 803.28, and less 962.10 is -158.82. The grand total of
    // 158.82 therefore covers both cards.
    PrintedCard holder{"MARY TAN", "5425503003291479", std::nullopt, {}, 0};
    holder.entries = {printed_entry("28 DEC", "GRAB RIDES", 1000),
                      printed_entry("05 JAN", "SHOPEE SINGAPORE", 96210, false, {"XXXX-XXXX-XXXX-1479"})};
    return fixtures::citibank_card_statement({main, holder}, {"", "January 11, 2026"});
}

// A Standard Chartered account: an ATM withdrawal with its detail lines, a
// day's heading over a row that prints no date, a card purchase with its
// bill date and transaction date, over a page that goes on.
PrintedPages scb_account() {
    // The balance runs from 1,116.80 to 16.80 after the withdrawal, then 16.81 and 11.81. The
    // detail lines include a bare number, 1100.00, and a masked card number, both of which must
    // end up in the description and not be taken for amounts.
    PrintedAccount account{"01-2-345678-9", 111680, {}};
    account.product = "e$aver Savings Account";
    // The bonus interest has a zero amount and the entry after it has no date, so the reader has
    // nothing to make two rows of. The four entries come out as three rows, the middle one reading
    // "BONUS INTEREST PAYMENT CR INTEREST" with a deposit of 0.01.
    account.entries = {printed_entry("29 Mar", "ATM CASH WITHDRAWAL-SCB NCLR", 110000, false,
                                     {"SGD", "1100.00", "4628-XXXX-XXXX-1234"}),
                       printed_entry("31 Mar", "BONUS INTEREST PAYMENT", 0),
                       printed_entry("", "CR INTEREST", 1, true),
                       printed_entry("02 Apr", "NTUC FAIRPRICE", 500, false)};
    // The row is posted on 02 Apr but expected on 2018/03/30, a day before the row above it. The
    // rows stay in printed order and are not sorted by date.
    account.entries.back().value_date = "30 Mar";
    PrintedAccount bonus{"01-2-345679-0", 500000, {printed_entry("10 Apr", "SALARY", 300000, true, {"ACME PTE LTD"})}};
    bonus.product = "Bonus$aver Account";
    return fixtures::scb_account_statement({account, bonus}, {"27 Mar 2018", "27 Apr 2018", 5, true});
}

// An HSBC card: a foreign charge, a refund as "117.80CR", a transaction
// made before the row above it was posted.
PrintedPages hsbc_card() {
    // Owing 300.00, the card goes to -346.80, then to -229.00 with the refund of 117.80, and ends
    // at -252.40. The foreign amount of 1,200.00 in the first description must stay text, since
    // the charge is the 46.80 after it.
    PrintedCard card{"TAN AH KOW", "4000-XXXX-XXXX-0000", 30000, {}, 0};
    card.entries = {printed_entry("09 Dec", "AGODA.COM HOTEL BANGKOK TH THB 1,200.00", 4680),
                    printed_entry("02 Jan", "SHOPEE SINGAPORE", 11780, true),
                    printed_entry("04 Jan", "GRAB RIDES SINGAPORE", 2340)};
    // The transaction's date wins over the posting date here, so the last row falls on 2025/12/31,
    // after a row of 2026/01/02. Both years have to be found from the period, and the printed
    // order has to survive.
    card.entries[0].value_date = "07 Dec";
    card.entries[2].value_date = "31 Dec";
    return fixtures::hsbc_card_statement(card, {"06 DEC 2025", "05 JAN 2026"});
}

// A Trust card: credits with a "+", a description begun on the line above
// its amount's, the statement date over two lines.
PrintedPages trust_card() {
    // Owing 500.00, the card goes to -512.30, then -448.10 after the cashback of 64.20, and ends
    // at -474.00. The last entry's detail line is printed above the line with its amount, so its
    // description is read as "SHOPEE SINGAPORE MP", with the detail first.
    PrintedCard card{"TAN AH KOW", "4111111111111234", 50000, {}, 0};
    card.entries = {printed_entry("12 Dec", "GRAB RIDES", 1230), printed_entry("28 Dec", "CASHBACK", 6420, true),
                    printed_entry("02 Jan", "MP", 2590, false, {"SHOPEE SINGAPORE"})};
    return fixtures::trust_card_statement(card, {"", "05 Jan 2025"}, true);
}

PrintedPages dbs_cards() {
    // Part of the previous balance paid: the sub-total is of the new
    // transactions only, the total of everything the card owes.
    PrintedCard principal{"JOHN TAN", "4119 1100 2233 0001", 1200000, {}, 1};
    // Owing 12,000.00 and paying 10,500.00 leaves -1,500.00; the two purchases take it to
    // -1,635.75 and -1,661.25. The sub-total is 135.75 plus 25.50, that is 161.25, so neither the
    // payment nor the old balance may enter into it. The long account number and the reference
    // digits are traps for a reader looking for amounts.
    principal.entries = {printed_entry("20 MAY", "AUTO-PYT FROM ACCT#123456789012345", 1050000, true),
                         printed_entry("28 APR", "AMAZON WEB SERVICES", 13575, false, {"U. S. DOLLAR 100.00"}),
                         printed_entry("02 MAY", "GRAB RIDES", 2550, false, {"REF NO: 1168 4400 2211"})};
    // Without a previous balance this card starts from zero, so its only purchase gives -615.00.
    // That differs from the OCBC and Citibank forms, where such a card carries on from the one
    // above it.
    PrintedCard supplementary{"MARY TAN", "4119 1100 2233 0019", std::nullopt,
                              {printed_entry("10 MAY", "COLD STORAGE", 61500)}, 0};
    return fixtures::dbs_card_statement({principal, supplementary}, {"", "23 May 2024"});
}

PrintedPages ocbc_cards_over_new_year() {
    // The balance runs -432.16, -20.00, -22.50 and then 727.50 once the refund of 750.00 is in.
    // These rows print their dates as day/month in figures, and the statement date in January 2025
    // puts 28/12 in 2024.
    PrintedCard principal{"DJ PARANCA", "5488-2926-6730-9473", 41216, {}, 0};
    principal.entries = {printed_entry("28/12", "AMAZON MARKETPLACE", 2000, false, {"FOREIGN CURRENCY USD 15.00"}),
                         printed_entry("02/01", "PAYMENT BY INTERNET", 41216, true),
                         printed_entry("05/01", "CCY CONVERSION FEE", 250, false, {"FOR: 250.00 SGD"}),
                         printed_entry("06/01", "REFUND SHOPEE", 75000, true)};
    principal.entries.back().parenthesis_apart = true;
    // This card is billed with the principal one, so it goes on from 727.50: less 1,449.60 that is
    // -722.10, which is the amount due the statement prints.
    PrintedCard supplementary{"AN PARANCA", "5488-2926-6730-9481", std::nullopt,
                              {printed_entry("07/01", "NTUC FAIRPRICE", 144960)}, 0};
    return fixtures::ocbc_card_statement({principal, supplementary}, {"", "15 JAN 2025"});
}

// What one reading leaves behind, the rows together with the report on the file.
struct ReadStatement {
    std::vector<TransactionRow> rows;
    FileReport report;
    // Gives only the names of the checks that failed, in the order they were found and with
    // repeats kept, so a test can tell one wrong total from two.
    std::vector<std::string> checks() const {
        std::vector<std::string> found;
        for (const Finding& finding : report.findings) found.push_back(finding.check);
        return found;
    }
};

// What the run makes of a statement's page texts, without the PDF.
ReadStatement read(const PrintedPages& pages) {
    ReadStatement read;
    // The kind is set before reading and is the same for every statement given here, whichever
    // bank it is from. The form is found from the pages and ends up in report.format, which is
    // what the tests compare.
    read.report.kind = StatementKind::dbs_pdf;
    RowCollector rows;
    // The builder stands between the reader and the collector: it gets what the reader finds,
    // fills in read.report and passes the rows on to the collector. It serves as both of the
    // reader's last two arguments.
    FileReportBuilder builder(read.report, rows);
    // The rows carry only the last part of this path, stmt.pdf, which is the file name that row()
    // puts into each expected row.
    PdfStatementReading reading("C:\\Statements\\stmt.pdf", builder, builder);
    for (const std::vector<std::string>& page : pages) reading.add_page(page);
    // The order matters. A row is only noted once the lines under it have been read, so the reader
    // must finish first and hand over the last row before the builder closes the report. The rows
    // are moved out after both.
    reading.finish();
    builder.finish();
    read.rows = std::move(rows.rows);
    return read;
}

// Builds an expected row with the values in the order of TransactionRow's fields. The side without
// money is std::nullopt and not zero, so an amount read into the wrong column does not compare
// equal.
TransactionRow row(const char* account, const char* date, const char* description, std::optional<double> withdrawal,
                   std::optional<double> deposit, double balance, const char* currency = "SGD") {
    return {"stmt.pdf", account, date, description, withdrawal, deposit, balance, currency};
}

TEST(PdfStatementRecognition, EachFormsFirstPageIsTakenForItsOwnFormAndNoOther) {
    const auto consolidated =
        fixtures::dbs_statement_pages({{"548-478529-8", "SINGAPORE DOLLAR", 100, {{"01/01/2024", "A", {}, 1, 0, 99}}}},
                                      {});
    // The consolidated builder gives placed pieces of text where the others give plain lines, so
    // only their texts are kept before the page is offered to choose_pdf_format.
    std::vector<std::string> consolidated_lines;
    for (const auto& text : consolidated.front()) consolidated_lines.push_back(text.text);
    const struct {
        const char* name;
        std::vector<std::string> first_page;
        const char* format;
    } cases[] = {
        {"DBS account", dbs_accounts().front(), "dbs-account-pdf"},
        {"OCBC account", ocbc_account().front(), "ocbc-account-pdf"},
        {"DBS cards", dbs_cards().front(), "dbs-card-pdf"},
        {"OCBC cards", ocbc_cards_over_new_year().front(), "ocbc-card-pdf"},
        {"UOB accounts", uob_accounts().front(), "uob-account-pdf"},
        {"UOB cards", uob_cards().front(), "uob-card-pdf"},
        {"Citibank cards", citibank_cards().front(), "citibank-card-pdf"},
        {"Standard Chartered account", scb_account().front(), "scb-account-pdf"},
        {"HSBC card", hsbc_card().front(), "hsbc-card-pdf"},
        {"Trust card", trust_card().front(), "trust-card-pdf"},
        {"consolidated", consolidated_lines, "dbs-consolidated-pdf"},
        {"consolidated without its listing's title",
         {"Statement Date 18/01/2024", "01 Jan 2024 to 31 Jan 2024", "Date Description Withdrawal Deposit Balance",
          "Balance Brought Forward 1.00", "02/01/2024 FAST PAYMENT 1.00 0.00"},
         "dbs-consolidated-pdf"},
        {"no text", {}, "dbs-consolidated-pdf"},
    };
    // It is not enough that the right form is chosen. Each form's own answer is looked at too, and
    // it must say yes exactly when it is the chosen one, so a form that also claims another bank's
    // page fails here even if the choice came out right. A page without text falls to the
    // consolidated form.
    for (const auto& c : cases) {
        const FormatChoice choice = choose_pdf_format(c.first_page);
        EXPECT_EQ(choice.format->name, c.format) << c.name;
        for (const FormatAnswer& answer : choice.answers)
            EXPECT_EQ(answer.answer.recognised, answer.format == choice.format) << c.name << ": " << answer.format->name
                                                                              << " " << answer.answer.reason;
    }
}

TEST(PdfStatements, EachFormGivesItsRowsInPrintedOrderWithTheYearPlaced) {
    // Card balances are negative while money is owed, so purchases lower them and payments raise
    // them, just as withdrawals and deposits do for an account. The balances follow from the
    // previous balances in the builders above.
    const struct {
        const char* name;
        PrintedPages pages;
        const char* format;
        std::vector<TransactionRow> rows;
    } cases[] = {
        {"DBS accounts in two currencies",
         dbs_accounts(),
         "dbs-account-pdf",
         {row("120-34567-8", "2024/10/01", "FAST Collection FROM JOHN TAN OTHR", std::nullopt, 100.0, 1334.56),
          row("120-34567-8", "2024/10/03", "NETS QR PAYMENT", 25.5, std::nullopt, 1309.06),
          row("120-99999-0", "2024/10/15", "Interest Earned", std::nullopt, 0.12, 500.12, "USD")}},
        {"OCBC account with interest dated after the period",
         ocbc_account(),
         "ocbc-account-pdf",
         {row("123456789012", "2024/07/01", "FAST PAYMENT to MERCHANT 123", 700.0, std::nullopt, 57169.97),
          row("123456789012", "2024/08/01", "INTEREST CREDIT", std::nullopt, 23.54, 57193.51)}},
        {"DBS cards with a supplementary card",
         dbs_cards(),
         "dbs-card-pdf",
         {row("XXXX-XXXX-XXXX-0001", "2024/05/20", "AUTO-PYT FROM ACCT#123456789012345", std::nullopt, 10500.0,
              -1500.0),
          row("XXXX-XXXX-XXXX-0001", "2024/04/28", "AMAZON WEB SERVICES U. S. DOLLAR 100.00", 135.75, std::nullopt,
              -1635.75),
          row("XXXX-XXXX-XXXX-0001", "2024/05/02", "GRAB RIDES REF NO: 1168 4400 2211", 25.5, std::nullopt,
              -1661.25),
          row("XXXX-XXXX-XXXX-0019", "2024/05/10", "COLD STORAGE", 615.0, std::nullopt, -615.0)}},
        {"OCBC cards over the new year",
         ocbc_cards_over_new_year(),
         "ocbc-card-pdf",
         {row("XXXX-XXXX-XXXX-9473", "2024/12/28", "AMAZON MARKETPLACE FOREIGN CURRENCY USD 15.00", 20.0,
              std::nullopt, -432.16),
          row("XXXX-XXXX-XXXX-9473", "2025/01/02", "PAYMENT BY INTERNET", std::nullopt, 412.16, -20.0),
          row("XXXX-XXXX-XXXX-9473", "2025/01/05", "CCY CONVERSION FEE FOR: 250.00 SGD", 2.5, std::nullopt, -22.5),
          row("XXXX-XXXX-XXXX-9473", "2025/01/06", "REFUND SHOPEE", std::nullopt, 750.0, 727.5),
          row("XXXX-XXXX-XXXX-9481", "2025/01/07", "NTUC FAIRPRICE", 1449.6, std::nullopt, -722.1)}},
        {"UOB accounts over the new year, a detail over a page break, terms at each page's end",
         uob_accounts(),
         "uob-account-pdf",
         {row("123-456-789-0", "2025/12/20", "Bill Payment mBK-CITIBANK CARD REF 0012345", 1208.2, std::nullopt,
              3791.8),
          row("123-456-789-0", "2025/12/28", "Inward Credit-FAST ACME PTE LTD SALA", std::nullopt, 6503.29, 10295.09),
          row("123-456-789-0", "2026/01/05", "NETS Debit COLD STORAGE", 1000.0, std::nullopt, 9295.09),
          row("987-654-321-0", "2025/12/31", "Interest Credit", std::nullopt, 0.12, 100.12, "USD")}},
        {"UOB cards on a January statement",
         uob_cards(),
         "uob-card-pdf",
         {row("XXXX-XXXX-XXXX-1111", "2025/12/11", "HONG KONG ZHAI DIMI S Singapore Ref No. : 74541836103", 12.5,
              std::nullopt, -162.5),
          row("XXXX-XXXX-XXXX-1111", "2026/01/02", "PAYMENT - THANK YOU", std::nullopt, 150.0, -12.5),
          row("XXXX-XXXX-XXXX-1111", "2026/01/03", "SHOPEE SINGAPORE", 57.46, std::nullopt, -69.96),
          row("XXXX-XXXX-XXXX-2222", "2026/01/04", "GRAB RIDES", 30.0, std::nullopt, -10.0)}},
        {"Citibank cards over the new year, credits in parentheses, sections with sub-totals",
         citibank_cards(),
         "citibank-card-pdf",
         {row("XXXX-XXXX-XXXX-6349", "2026/01/03", "MONEYSEND CITI SINGAPORE SG", std::nullopt, 1433.84, 813.28),
          row("XXXX-XXXX-XXXX-1479", "2025/12/28", "GRAB RIDES", 10.0, std::nullopt, 803.28),
          row("XXXX-XXXX-XXXX-1479", "2026/01/05", "SHOPEE SINGAPORE XXXX-XXXX-XXXX-1479", 962.1, std::nullopt,
              -158.82)}},
        {"Standard Chartered accounts: detail lines, an undated row, two dates",
         scb_account(),
         "scb-account-pdf",
         {row("01-2-345678-9", "2018/03/29", "ATM CASH WITHDRAWAL-SCB NCLR SGD 1100.00 4628-XXXX-XXXX-1234", 1100.0,
              std::nullopt, 16.8),
          row("01-2-345678-9", "2018/03/31", "BONUS INTEREST PAYMENT CR INTEREST", std::nullopt, 0.01, 16.81),
          row("01-2-345678-9", "2018/03/30", "NTUC FAIRPRICE", 5.0, std::nullopt, 11.81),
          row("01-2-345679-0", "2018/04/10", "SALARY ACME PTE LTD", std::nullopt, 3000.0, 8000.0)}},
        {"HSBC card over the new year: a refund's CR stuck to it, the transactions' dates",
         hsbc_card(),
         "hsbc-card-pdf",
         {row("XXXX-XXXX-XXXX-0000", "2025/12/07", "AGODA.COM HOTEL BANGKOK TH THB 1,200.00", 46.8, std::nullopt,
              -346.8),
          row("XXXX-XXXX-XXXX-0000", "2026/01/02", "SHOPEE SINGAPORE", std::nullopt, 117.8, -229.0),
          row("XXXX-XXXX-XXXX-0000", "2025/12/31", "GRAB RIDES SINGAPORE", 23.4, std::nullopt, -252.4)}},
        {"Trust card over the new year: credits with a plus, a description begun above its amount",
         trust_card(),
         "trust-card-pdf",
         {row("XXXX-XXXX-XXXX-1234", "2024/12/12", "GRAB RIDES", 12.3, std::nullopt, -512.3),
          row("XXXX-XXXX-XXXX-1234", "2024/12/28", "CASHBACK", std::nullopt, 64.2, -448.1),
          row("XXXX-XXXX-XXXX-1234", "2025/01/02", "SHOPEE SINGAPORE MP", 25.9, std::nullopt, -474.0)}},
    };
    // UOB prints a label's figure on the line below it, too.
    EXPECT_EQ(read(uob_cards(true)).rows, read(uob_cards()).rows);
    EXPECT_THAT(read(uob_cards(true)).checks(), IsEmpty());
    // Having no findings proves little if nothing was compared, so each form must also have made
    // at least one check. A form that stopped recognising its totals would otherwise still pass.
    for (const auto& c : cases) {
        const ReadStatement got = read(c.pages);
        EXPECT_EQ(got.report.format, c.format) << c.name;
        EXPECT_THAT(got.rows, ElementsAreArray(c.rows)) << c.name;
        EXPECT_THAT(got.checks(), IsEmpty()) << c.name << ": " << (got.report.findings.empty() ? "" : got.report.findings[0].text);
        EXPECT_GT(got.report.checks_made, 0u) << c.name;
    }
}

// Every row takes the balance before it to its own, in every form.
TEST(PdfStatements, BalancesChainOverLongStatementsOfEveryForm) {
    using fixtures::PrintedForm;
    std::vector<PrintedPages> statements;
    // Each form gets the same 200 entries' worth of rows on one listing with short pages, so the
    // balance has to be carried over many page breaks. A new form should be added to this list as
    // well as to the tables above.
    for (const PrintedForm form :
         {PrintedForm::dbs_account, PrintedForm::ocbc_account, PrintedForm::dbs_card, PrintedForm::ocbc_card,
          PrintedForm::uob_account, PrintedForm::uob_card, PrintedForm::citibank_card, PrintedForm::scb_account,
          PrintedForm::hsbc_card, PrintedForm::trust_card})
        statements.push_back(fixtures::one_listing_statement(form, fixtures::synthetic_entries_of(form, 200, 10),
                                                             {"01 Oct 2024", "31 Oct 2024", 30, true}));
    for (const PrintedPages& pages : statements) {
        const ReadStatement got = read(pages);
        // Guards the point of the test: on a few pages the chain would hardly meet a break. The
        // row count comes next, because a lost row could otherwise show up merely as a puzzling
        // jump in the balances.
        ASSERT_GT(pages.size(), 5u);
        ASSERT_EQ(got.rows.size(), 200u) << got.report.format;
        EXPECT_THAT(got.checks(), IsEmpty()) << got.report.format;
        // Starts at the second row, as the first has no row before it to follow from.
        for (std::size_t i = 1; i < got.rows.size(); ++i) {
            const TransactionRow& before = got.rows[i - 1];
            const TransactionRow& now = got.rows[i];
            // The sum is done in whole cents, since adding decimal amounts as doubles leaves tiny
            // differences. A balance of 1,334.56 and a withdrawal of 25.50 give 133456 - 2550 =
            // 130906, which must be the next balance of 1,309.06. An absent amount counts as zero.
            const long long expected = std::llround(before.balance * 100) +
                                       std::llround(now.deposit_amount.value_or(0) * 100) -
                                       std::llround(now.withdrawal_amount.value_or(0) * 100);
            ASSERT_EQ(std::llround(now.balance * 100), expected) << got.report.format << " row " << i + 1;
        }
    }
}

// The first line that starts with `start` on any page made the lines `replacement`.
PrintedPages with_lines(PrintedPages pages, const std::string& start, const std::vector<std::string>& replacement) {
    // The pages are a copy, so the caller's statement stays as it was. Only the first match is
    // replaced, in page order, so a start that occurs in several accounts or cards changes just
    // the earliest one.
    for (auto& page : pages)
        for (auto line = page.begin(); line != page.end(); ++line)
            if (line->rfind(start, 0) == 0) {
                // Erasing invalidates the iterator, so the one erase returns is used; it points at
                // the line after, and inserting before it puts the new lines where the old one
                // stood. The insertion invalidates it again, which is why the function returns
                // without going on with the loop.
                line = page.erase(line);
                page.insert(line, replacement.begin(), replacement.end());
                return pages;
            }
    // Records a failure but lets the test go on. Without it, a builder that changed its wording
    // would leave the statement untouched, and a test expecting equal rows would pass without
    // testing anything.
    ADD_FAILURE() << "no line starts with " << start;
    return pages;
}

// Replaces the first line that starts with `start` on any page.
PrintedPages with_line(PrintedPages pages, const std::string& start, const std::string& replacement) {
    return with_lines(std::move(pages), start, {replacement});
}

// The headers and footers of real statements, each on a statement whose
// rows are known: the rows come out the same, with nothing to report.
TEST(PdfStatements, HeadersAsRealStatementsPrintThemAreRead) {
    const std::string ocbc_card_labels =
        "STATEMENT DATE PAYMENT DUE DATE TOTAL CREDIT LIMIT TOTAL AVAILABLE CREDIT LIMIT TOTAL MINIMUM DUE";
    // The values stand on a line below their labels, the date in figures, 15-01-2025. It must be
    // taken as the same day as the builder's 15 JAN 2025, or the December row would not land in
    // 2024.
    PrintedPages real_ocbc_cards =
        with_lines(ocbc_cards_over_new_year(), "STATEMENT DATE", {ocbc_card_labels, "15-01-2025 07-02-2025 S$22,800 S$22,058.11 S$50.00"});
    // Each step changes the result of the one before. A product name now stands between the two
    // cards' rows, the date 05 /01 has a space inside it, and the sub-total's figure moves to its
    // own line in parentheses, meaning 727.50 in credit.
    real_ocbc_cards = with_lines(real_ocbc_cards, "AN PARANCA", {"OCBC 365 CREDIT CARD", "AN PARANCA 5488-2926-6730-9481"});
    real_ocbc_cards = with_lines(real_ocbc_cards, "05/01", {"05 /01 CCY CONVERSION FEE 2.50"});
    real_ocbc_cards = with_lines(real_ocbc_cards, "SUBTOTAL", {"SUBTOTAL", "(727.50)"});
    real_ocbc_cards = with_lines(real_ocbc_cards, "Page 1 of 1", {"PAGE 1 OF 1"});
    // The slip goes after everything else on the last page and repeats words the header uses, such
    // as STATEMENT DATE and TOTAL. Its 722.10 agrees with the amount due; the 50.00 beside it is
    // the minimum due and must not be taken for the total.
    real_ocbc_cards.back().insert(real_ocbc_cards.back().end(),
                                  {"STATEMENT DATE : 15 JAN 25", "PAYMENT SLIP", "TOTAL 722.10 50.00"});
    const struct {
        const char* name;
        PrintedPages pages;
        PrintedPages same_as;
    } cases[] = {
        {"a DBS account's date with its colon stuck to the label",
         with_line(dbs_accounts(), "01 Oct 2024 to", "Statement of Account Statement Date: 31 Oct 2024"), dbs_accounts()},
        {"a DBS account's period below its label",
         with_lines(dbs_accounts(), "01 Oct 2024 to", {"Statement Period:", "01 Oct 2024 to 31 Oct 2024"}),
         dbs_accounts()},
        {"an OCBC account's column header over two lines, its period with two spaces",
         with_lines(with_line(ocbc_account(), "1 JUL 2024 TO", "1  JUL 2024 TO 31 JUL 2024"), "Transaction Date",
                    {"Transaction Value", "Date Date Description Cheque Withdrawal Deposit Balance"}),
         ocbc_account()},
        {"an OCBC account's column header over three lines",
         with_lines(ocbc_account(), "Transaction Date",
                    {"Transaction Value", "Date Date", "Description Cheque Withdrawal Deposit Balance"}),
         ocbc_account()},
        {"a real OCBC card statement's header, product line, OCR date, sub-total, footers and payment slip",
         real_ocbc_cards, ocbc_cards_over_new_year()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The expectation is read from the plain statement rather than written out, so this test
        // compares two readings. Whether the plain one is right is settled by the table of rows in
        // the earlier test.
        const ReadStatement expected = read(c.same_as);
        const ReadStatement got = read(c.pages);
        EXPECT_EQ(got.report.format, expected.report.format);
        EXPECT_THAT(got.rows, ElementsAreArray(expected.rows));
        EXPECT_EQ(got.checks(), std::vector<std::string>{}) << (got.report.findings.empty() ? "" : got.report.findings[0].text);
        // An equal count of checks shows that no figure was lost on the way: a header that hid a
        // total would give the same rows and no finding, but one check fewer.
        EXPECT_EQ(got.report.checks_made, expected.report.checks_made);
    }
    // A payment slip whose amount due is not the statement's says so.
    const ReadStatement slip = read(with_line(real_ocbc_cards, "TOTAL 722.10 50.00", "TOTAL 702.10 50.00"));
    // Only the slip's figure was changed, and exactly one finding comes of it, so the statement's
    // own totals still agree with the rows.
    EXPECT_EQ(slip.checks(), std::vector<std::string>{"statement_total"});
}

// A card that prints its own previous balance is an account of its own; a
// supplementary card without one is billed with the card above it.
TEST(PdfStatements, OcbcCardsThatPrintTheirOwnPreviousBalanceRunTheirOwnBalance) {
    PrintedCard first{"DJ PARANCA", "5488-2926-6730-9473", 10000, {printed_entry("02/01", "SHOP", 2000)}, 0};
    PrintedCard supplementary{"AN PARANCA", "5488-2926-6730-9481", std::nullopt, {printed_entry("03/01", "CAFE", 500)}, 0};
    PrintedCard second{"DJ PARANCA", "4119-1100-2233-0001", 30000, {printed_entry("04/01", "TAXI", 1000)}, 0};
    const ReadStatement got =
        read(fixtures::ocbc_card_statement({first, supplementary, second}, {"", "15 JAN 2025"}));
    ASSERT_EQ(got.rows.size(), 3u);
    // The first card owes 100.00 and spends 20.00, giving -120.00, and the supplementary card's
    // 5.00 goes on from there to -125.00. The third prints its own 300.00, so it starts afresh and
    // 10.00 more gives -310.00.
    EXPECT_EQ(got.rows[0].balance, -120.0);
    EXPECT_EQ(got.rows[1].balance, -125.0);
    EXPECT_EQ(got.rows[2].balance, -310.0);
    EXPECT_THAT(got.checks(), IsEmpty());
}

TEST(PdfStatements, WhatDoesNotAddUpOrFitIsAFindingNamingThePage) {
    // Short pages make 24 entries fill at least three, so that a middle page exists to be removed
    // or damaged; the assertion below holds that in place.
    fixtures::PrintedStatementLayout three_pages{"01 Oct 2024", "31 Oct 2024", 12, true};
    PrintedAccount long_account{"120-34567-8", 9000000, fixtures::synthetic_entries(24, 10, false, false)};
    const PrintedPages long_statement = fixtures::dbs_account_statement({long_account}, three_pages);
    ASSERT_GE(long_statement.size(), 3u);
    PrintedPages missing_page = long_statement;
    // Takes out the second page, so the old third page now stands second. Its brought-forward
    // balance no longer follows from the last row of page one, and the totals count rows that were
    // never read.
    missing_page.erase(missing_page.begin() + 1);
    PrintedPages page_without_balances = long_statement;
    // Only the second page's column header loses its Balance; the rows under it still print one.
    // The first page keeps its full header, so the reader has to notice the change from page to
    // page.
    for (std::string& line : page_without_balances[1])
        if (line.rfind("Date Description", 0) == 0) line = "Date Description Withdrawal Deposit";

    // Each case breaks one printed thing. A total line is compared figure by figure, so 100.01 for
    // 100.00 gives one statement_total, while a lost page puts both columns out and gives two. A
    // figure that cannot be read, such as 7O2.10 with a letter in it, is reported as well. The
    // wrong amount 25.05 clashes with the balances, 1,334.56 to 1,309.06 being 25.50, and with the
    // printed total too.
    const struct {
        const char* name;
        PrintedPages pages;
        std::vector<std::string> checks;
        // The page of the first finding only; later findings of the same case may be on other
        // pages.
        int page;
    } cases[] = {
        {"a DBS card's sub-total", with_line(dbs_cards(), "SUB-TOTAL:", "SUB-TOTAL: 160.25"), {"statement_total"}, 1},
        {"an OCBC amount due", with_line(ocbc_cards_over_new_year(), "TOTAL AMOUNT DUE", "TOTAL AMOUNT DUE 702.10"),
         {"statement_total"}, 1},
        {"an OCBC sub-total that does not read", with_line(ocbc_cards_over_new_year(), "SUBTOTAL", "SUBTOTAL 7O2.10"),
         {"statement_total"}, 1},
        {"a DBS account's total", with_line(dbs_accounts(), "Total", "Total 25.50 100.01"), {"statement_total"}, 1},
        {"a Trust outstanding balance a cent off", with_line(trust_card(), "Outstanding Balance", "Outstanding Balance 474.01"),
         {"statement_total"}, 1},
        {"an HSBC total due a cent off", with_line(hsbc_card(), "Total Due", "Total Due 252.41"), {"statement_total"}, 1},
        {"a Standard Chartered closing balance a cent off", with_line(scb_account(), "CLOSING BALANCE", "CLOSING BALANCE 8,000.01"),
         {"carried_forward"}, 3},
        {"a Citibank grand total a cent off", with_line(citibank_cards(), "GRAND TOTAL", "GRAND TOTAL 158.83"),
         {"statement_total"}, 1},
        {"a UOB card's sub-total a cent off", with_line(uob_cards(), "SUB TOTAL", "SUB TOTAL 80.05 CR"),
         {"statement_total"}, 1},
        {"a UOB account's closing balance a cent off",
         with_line(uob_accounts(), "Total", "Total 2,208.20 6,503.29 9,295.10"), {"statement_total"}, 3},
        {"an amount the balances do not give",
         with_line(dbs_accounts(), "03 Oct", "03 Oct NETS QR PAYMENT 25.05 1,309.06"), {"amount", "statement_total"},
         1},
        {"a currency the reader does not know",
         with_line(dbs_accounts(), "CURRENCY: US DOLLAR", "CURRENCY: BRUNEI DOLLAR"), {"currency_unknown"}, 1},
        {"a row far from the period", with_line(ocbc_account(), "01 JUL", "15 MAR 15 MAR FAST PAYMENT 700.00 57,169.97"),
         {"date_out_of_range"}, 1},
        {"a missing page",
         missing_page,
         {"brought_forward", "statement_total", "statement_total", "section_sum", "page_footer", "page_footer",
          "page_footer"},
         2},
        {"a later page without the balance column",
         page_without_balances,
         {"page_layout", "statement_total", "statement_total", "section_sum"},
         2},
    };
    for (const auto& c : cases) {
        const ReadStatement got = read(c.pages);
        std::vector<std::string> checks = got.checks();
        // Rows left unread on a page that does not fit are each named too.
        std::erase(checks, "line_without_row");
        // The whole list is compared, order and repeats included, so an extra finding fails a case
        // just as a missing one does.
        EXPECT_EQ(checks, c.checks) << c.name;
        // Stops the test before front() is called on an empty list, which would be undefined. The
        // list here is the unfiltered one, so for the damaged page the first finding may be one of
        // the unread lines; it is still on the expected page.
        ASSERT_FALSE(got.report.findings.empty()) << c.name;
        EXPECT_EQ(got.report.findings.front().page, c.page) << c.name << ": " << got.report.findings.front().text;
    }
    // The full wording is fixed once, because people read it: it names the page, the card with its
    // number masked, both figures and the printed line. The 161.25 is 135.75 plus 25.50, the
    // purchases without the payment.
    EXPECT_EQ(read(with_line(dbs_cards(), "SUB-TOTAL:", "SUB-TOTAL: 160.25")).report.findings.front().text,
              "page 1: the SUB-TOTAL of card XXXX-XXXX-XXXX-0001 printed, 160.25, is not the 161.25 that the rows "
              "give: SUB-TOTAL: 160.25");
}

// A statement of a bank we know, in a shape none of its forms takes: never
// read as a DBS statement, and the reason says why each of its forms refused it.
TEST(PdfStatements, AnotherBanksStatementNoFormTakesIsNotReadAndSaysWhy) {
    // Both cards' lines lose their number, leaving the form nothing to begin a card with. The rest
    // still shows whose statement it is, so the bank is known although no form fits.
    const PrintedPages unknown = with_line(with_line(uob_cards(), "4000-0000-0000-1111 TAN AH KOW", "TAN AH KOW"),
                                           "4000-0000-0000-2222 MARY TAN", "MARY TAN");
    const ReadStatement got = read(unknown);
    EXPECT_THAT(got.rows, IsEmpty());
    // The outcome is failed and not no_rows: the file may well hold transactions, but they could
    // not be read. The reason names the bank first and then, in parentheses, what each of its
    // forms was missing.
    EXPECT_EQ(got.report.outcome, FileOutcome::failed);
    EXPECT_THAT(got.report.reason, HasSubstr("a UOB statement in a form Quillmere does not read ("));
    EXPECT_THAT(got.report.reason, HasSubstr("UOB card statement: no card's line such as"));
}

TEST(PdfStatements, RowsOnAPageThatLostAColumnAreNeverReadIntoTheWrongOne) {
    fixtures::PrintedStatementLayout layout{"01 Oct 2024", "31 Oct 2024", 12, true};
    PrintedAccount account{"120-34567-8", 9000000, fixtures::synthetic_entries(24, 10, false, false)};
    PrintedPages pages = fixtures::dbs_account_statement({account}, layout);
    std::size_t rows_on_page_two = 0;
    // Damages the second page's header and counts its rows in the same pass, so the expected
    // number of lost rows follows the page layout instead of being written down.
    for (std::string& line : pages[1]) {
        if (line.rfind("Date Description", 0) == 0) line = "Date Description Deposit Balance";
        // Dated rows have the month at characters 3 to 5, as in "03 Oct ...". The period line
        // begins the same way and is left out by its " to ". The length is tested first because
        // compare throws when the position lies past the end of the string.
        if (line.size() > 6 && line.compare(3, 3, "Oct") == 0 && line.find(" to ") == std::string::npos)
            ++rows_on_page_two;
    }
    ASSERT_GT(rows_on_page_two, 0u);
    const ReadStatement got = read(pages);
    // The whole page is given up, not just the rows with a withdrawal, since without the heading a
    // withdrawal could pass for a deposit. The rows of the other pages must all still be there.
    EXPECT_EQ(got.rows.size(), 24u - rows_on_page_two);
    EXPECT_THAT(got.report.findings.front().text, HasSubstr("no \"Withdrawal\" column"));
    // Each row read has its amount in the column it was printed in.
    for (const TransactionRow& read_row : got.rows) {
        const auto printed = std::find_if(account.entries.begin(), account.entries.end(), [&](const PrintedEntry& e) {
            const double amount = static_cast<double>(e.amount_cents) / 100.0;
            // The description may go on with detail lines, so only its beginning is compared. The
            // amount is looked up on the side it was printed on, and an empty optional never
            // equals a number, so an amount that slipped into the other column finds no match.
            return read_row.description.rfind(e.description, 0) == 0 &&
                   (e.credit ? read_row.deposit_amount : read_row.withdrawal_amount) == amount;
        });
        EXPECT_NE(printed, account.entries.end()) << read_row.description;
    }
}

// Statements print amounts without a sign: a signed number before the
// balance is description, and the balances give the amount.
TEST(PdfStatements, ASignedNumberBeforeTheBalanceIsNoAmount) {
    const ReadStatement got =
        read(with_line(dbs_accounts(), "03 Oct", "03 Oct NETS QR PAYMENT -25.50 1,309.06"));
    ASSERT_EQ(got.rows.size(), 3u);
    // The number stays in the description, and the withdrawal comes from the balances: 1,334.56
    // less 1,309.06 is 25.50. The minus sign plays no part in choosing the side.
    EXPECT_EQ(got.rows[1], row("120-34567-8", "2024/10/03", "NETS QR PAYMENT -25.50", 25.5, std::nullopt, 1309.06));
}

// A row is noted once the lines under it are read; a card started after it
// must not take its checks, nor move the sections under them.
TEST(PdfStatements, ACardStartedAfterTheLastRowTakesNothingOfIt) {
    PrintedPages pages = dbs_cards();
    // The new row is the last one under the second card, and the card line follows straight after
    // it, so the row is still waiting to be noted when the next card starts.
    pages.back().push_back("02 MAY TAXI 10.00");
    pages.back().push_back("DBS LIVE FRESH CARD NO.: 5420 1100 2233 0027");
    const ReadStatement got = read(pages);
    ASSERT_EQ(got.rows.size(), 5u);
    EXPECT_EQ(got.rows.back().account_number, "XXXX-XXXX-XXXX-0019");
    // The third card has no rows and adds no section. The second section counts two rows, COLD
    // STORAGE and the added TAXI.
    ASSERT_EQ(got.report.sections.size(), 2u);
    EXPECT_EQ(got.report.sections[1].rows, 2u);
}

// Each test gets a new object of this class and so a folder of its own. The folder must stay
// declared before in_folder, which is built from its path; members are destroyed in reverse, so
// the folder outlasts the object that uses it.
class PdfStatementFiles : public ::testing::Test {
protected:
    testing::TempDir folder;
    testing::WorkingDirectory in_folder{folder.path()};

    // Writes the pages as a PDF in the test's folder and returns its full path. The locked
    // statements' test saves under one name again and again and relies on the newer file taking
    // the older one's place.
    std::string save(const std::string& name, const PrintedPages& pages) {
        const std::string path = (folder.path() / name).string();
        fixtures::pdf_of_pages(pages).save(path);
        return path;
    }
};

TEST_F(PdfStatementFiles, EachFormIsReadFromItsPdfAndTheConsolidatedStatementAsBefore) {
    const std::vector<std::string> paths = {
        save("dbs_account.pdf", dbs_accounts()), save("ocbc_account.pdf", ocbc_account()),
        save("dbs_cards.pdf", dbs_cards()), save("ocbc_cards.pdf", ocbc_cards_over_new_year()),
        std::string(testing::kExamplesDir) + "/dbs_statement.pdf"};
    const GatheredTransactions gathered = gather_transactions(paths);
    // Runs parallel to paths, giving the form and number of rows for each file in the same order.
    // A file added to one list needs its line at the same place in the other.
    const std::pair<const char*, std::size_t> expected[] = {{"dbs-account-pdf", 3},
                                                            {"ocbc-account-pdf", 2},
                                                            {"dbs-card-pdf", 4},
                                                            {"ocbc-card-pdf", 5},
                                                            {"dbs-consolidated-pdf", 36}};
    // Comes before the loop because the reports are then reached by index, up to the number of
    // paths.
    ASSERT_EQ(gathered.report.files.size(), 5u);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const FileReport& file = gathered.report.files[i];
        EXPECT_EQ(file.format, expected[i].first);
        EXPECT_EQ(file.rows, expected[i].second) << file.format;
        EXPECT_EQ(file.outcome, FileOutcome::ok) << file.format << ": " << file.reason;
        // The message is only put together when the expectation fails, which means there is a
        // finding, so front() has something to return.
        EXPECT_THAT(file.findings, IsEmpty()) << file.format << ": " << file.findings.front().text;
    }
    EXPECT_EQ(gathered.report.files[1].kind, StatementKind::ocbc_pdf);
    // The rows of all files follow one another in the order of the paths. Three, two and four rows
    // come first, so the OCBC cards start at index 9 and the refund, their fourth row, is at 12.
    EXPECT_EQ(gathered.transactions[12].description, "REFUND SHOPEE");  // its parenthesis printed apart
    EXPECT_EQ(gathered.transactions[12].deposit_amount, 750.0);
}

// OCBC and DBS lock their statements; the form is told once the password
// opens the first page.
TEST_F(PdfStatementFiles, ALockedStatementIsToldByItsFirstPageOnceOpened) {
    // OCBC's, UOB's and HSBC's statements come locked.
    const struct {
        PrintedPages pages;
        const char* format;
        std::size_t rows;
    } cases[] = {{ocbc_cards_over_new_year(), "ocbc-card-pdf", 5}, {uob_cards(), "uob-card-pdf", 4},
                 {hsbc_card(), "hsbc-card-pdf", 3}};
    for (const auto& c : cases) {
        const std::string plain = save("plain.pdf", c.pages);
        const std::string locked = (folder.path() / "locked.pdf").string();
        // From the second round on, the file of the round before is still there. Removing it makes
        // sure that the statement opened is the one locked in this round; on the first round there
        // is nothing to remove and that is no error.
        std::filesystem::remove(locked);
        // qpdf takes the user password, the owner password and the key length in that order, and
        // the first is what the reader is given below. The single quotes keep a path with spaces
        // in one piece. Skipping leaves the whole test, so the remaining forms are not tried
        // either.
        if (std::system(("qpdf --encrypt secret owner 256 -- '" + plain + "' '" + locked + "'").c_str()) != 0)
            GTEST_SKIP() << "qpdf is needed to lock a PDF";
        PdfReading reading;
        reading.password = "secret";
        RowCollector rows;
        RunReport report;
        gather_transactions({locked}, rows, reading, report);
        EXPECT_EQ(report.files[0].format, c.format);
        EXPECT_EQ(report.files[0].rows, c.rows) << c.format;
        EXPECT_THAT(report.files[0].findings, IsEmpty()) << c.format;
    }
}

TEST_F(PdfStatementFiles, AStatementOfAFormWithoutRowsSaysSo) {
    // An account with an opening balance and no entries. The form is recognised and its listing
    // read, so the outcome is no_rows rather than failed, and the reason names the form.
    const std::string path = save("empty.pdf", fixtures::ocbc_account_statement({{"123456789012", 100, {}}}));
    const GatheredTransactions gathered = gather_transactions({path});
    EXPECT_EQ(gathered.report.files[0].outcome, FileOutcome::no_rows);
    EXPECT_EQ(gathered.report.files[0].reason, "the OCBC account statement lists no transactions");
}

TEST_F(PdfStatementFiles, AStatementWhosePagesArePicturesSaysSo) {
    // A scan: each page one grey picture drawn in place, no text at all,
    // and none in its pictures either.
    fixtures::SimplePdf scan;
    // A page's drawing commands with the picture inline: 2 by 2 points of 8-bit grey take four
    // bytes, and the cm matrix stretches them to 495 by 700. The space before EI is needed twice
    // over, to end the picture's data and to end the last hex escape, which would otherwise
    // swallow the E.
    const std::string picture = "q 495 0 0 700 50 70 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x20\xE0\xE0\x20 EI Q\n";
    scan.add_raw_page(picture);
    scan.add_raw_page(picture);
    const std::string path = (folder.path() / "scan.pdf").string();
    scan.save(path);
    PdfReading reading;
    // With a picture reader set, the pages are tried for words before the reader gives up, which
    // is why the reason says that none could be read in them.
    reading.picture_reader = testing::kPictureReaderPath;
    RowCollector rows;
    RunReport report;
    gather_transactions({path}, rows, reading, report);
    const GatheredTransactions gathered{rows.rows, report};
    EXPECT_EQ(gathered.report.files[0].outcome, FileOutcome::no_rows);
    EXPECT_EQ(gathered.report.files[0].reason,
              "scan.pdf has no text to read: its pages are pictures (a scanned statement), and no words could be "
              "read in them");

    // A page of text among them is a statement with text, read as one.
    scan.add_page({{50, 60, "Statement of Account"}});
    // Saves all three pages over the same file, so only the added line of text separates this run
    // from the one before.
    scan.save(path);
    // A fresh report, so that files[0] is this run's file and not the scan's. The reason is now
    // that no listing was found, the one for a statement that has text, and no longer speaks of
    // pictures.
    RunReport with_text;
    gather_transactions({path}, rows, reading, with_text);
    EXPECT_EQ(with_text.files[0].reason, "no DBS transaction listing found (is this a DBS account statement?)");
}

}  // namespace
}  // namespace quillmere
