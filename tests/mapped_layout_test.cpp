// Exports no built-in form reads, read through a layout file a person wrote
// or the "Map the columns" window saved: the rows each kind of layout gives,
// the layout files that are refused and why, and files two layouts take.
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "build_paths.h"
#include "core/number_text.h"
#include "formats/format_explanation.h"
#include "formats/layout_forms.h"
#include "parsers/mapped/layout_file.h"
#include "report/category_rules.h"
#include "row_printer.h"
#include "run/consolidation.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// A row as "date | account | description | withdrawal | deposit | balance | currency".
std::string row_text(const TransactionRow& row) {
    const auto amount = [](const std::optional<double>& value) { return value ? format_number(*value) : std::string(); };
    return row.transaction_date + " | " + row.account_number + " | " + row.description + " | " +
           amount(row.withdrawal_amount) + " | " + amount(row.deposit_amount) + " | " + format_number(row.balance) +
           " | " + row.currency;
}

struct Read {
    std::vector<std::string> rows;
    RunReport report;
};

// Reads `csv` with the layouts given as texts of layout files.
Read read_with_layouts(const std::vector<std::string>& layout_texts, const std::string& csv,
                       const std::string& file_name = "export.csv") {
    testing::TempDir dir;
    std::vector<MappedLayout> layouts;
    for (std::size_t i = 0; i < layout_texts.size(); ++i)
        layouts.push_back(read_layout_text(layout_texts[i], "layout" + std::to_string(i + 1) + ".toml"));
    const LayoutForms forms(std::move(layouts));
    RowCollector rows;
    Read read;
    const testing::WorkingDirectory in_dir(dir.path());
    gather_transactions({dir.write(file_name, csv)}, rows, {}, read.report, false, {}, {}, forms.formats());
    for (const TransactionRow& row : rows.rows) read.rows.push_back(row_text(row));
    return read;
}

struct LayoutCase {
    std::string name;
    std::string layout;
    std::string csv;
    std::vector<std::string> rows;
    std::vector<std::string> checks;  // the findings' checks, in order
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class MappedLayoutRows : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(MappedLayoutRows, GivesTheRowsTheLayoutDescribes) {
    const LayoutCase& c = GetParam();
    const Read read = read_with_layouts({c.layout}, c.csv);
    ASSERT_EQ(read.report.files.size(), 1u);
    const FileReport& file = read.report.files[0];
    EXPECT_EQ(file.outcome, FileOutcome::ok) << file.reason;
    EXPECT_EQ(file.format.substr(0, 7), "layout:");
    EXPECT_EQ(file.kind, StatementKind::mapped);
    EXPECT_EQ(file.layout_file, "layout1.toml");
    EXPECT_THAT(read.rows, ElementsAreArray(c.rows));
    std::vector<std::string> checks;
    for (const Finding& finding : file.findings) checks.push_back(finding.check);
    EXPECT_THAT(checks, ElementsAreArray(c.checks));
}

const std::string kHeaderLayout = R"L(name = "Maybank savings"
bank = "Maybank"
kind = "account"
account_label = "Account No"

[columns]
date = "Posting Date"
date_format = "DD Mon YYYY"
description = ["Description", "Reference"]
withdrawal = "Debit"
deposit = "Credit"
balance = "Balance"
)L";

INSTANTIATE_TEST_SUITE_P(
    Layouts, MappedLayoutRows,
    ::testing::Values(
        LayoutCase{"header_with_two_description_columns_and_balances",
                   kHeaderLayout,
                   "Maybank Singapore\nAccount No:,04123456789\n\n"
                   "posting date , DESCRIPTION,Reference,Debit,Credit,Balance\n"
                   "07 Mar 2026,GRAB,,10.00,,1069.50\n"
                   "05 Mar 2026,SALARY,GIRO 77,,\"1,000.00\",1079.50\n"
                   "02 Mar 2026,NTUC   FAIRPRICE,,20.50,,79.50\n",
                   {"2026/03/07 | 04123456789 | GRAB | 10.0 |  | 1069.5 | SGD",
                    "2026/03/05 | 04123456789 | SALARY GIRO 77 |  | 1000.0 | 1079.5 | SGD",
                    "2026/03/02 | 04123456789 | NTUC FAIRPRICE | 20.5 |  | 79.5 | SGD"},
                   {}},
        LayoutCase{"a_balance_that_does_not_follow_is_a_finding",
                   kHeaderLayout,
                   "Posting Date,Description,Reference,Debit,Credit,Balance\n"
                   "07 Mar 2026,GRAB,,10.00,,1060.00\n"
                   "05 Mar 2026,SALARY,,,1000.00,1079.50\n",
                   {"2026/03/07 | Unknown | GRAB | 10.0 |  | 1060.0 | SGD",
                    "2026/03/05 | Unknown | SALARY |  | 1000.0 | 1079.5 | SGD"},
                   {"balance"}},
        LayoutCase{"headerless_signed_amount_oldest_first",
                   R"L(name = "GXS"
bank = "GXS"
kind = "account"
account = "GXS Savings 8888"
currency = "SGD"
order = "oldest-first"
[recognise]
cells = ["date", "text", "money"]
[columns]
date = 1
date_format = "YYYY-MM-DD"
description = 2
amount = 3
amount_sign = "negative-is-withdrawal"
)L",
                   "2026-01-02 10:15,Pocket top up,500\n2026-01-02 18:00,Coffee,-4.5\n\n2026-01-09,Interest,0.12\n",
                   {"2026/01/09 | GXS Savings 8888 | Interest |  | 0.12 | 0.0 | SGD",
                    "2026/01/02 | GXS Savings 8888 | Coffee | 4.5 |  | -0.12 | SGD",
                    "2026/01/02 | GXS Savings 8888 | Pocket top up |  | 500.0 | 4.38 | SGD"},
                   {"available_balance_missing"}},
        LayoutCase{"card_amount_positive_is_a_charge_and_account_column",
                   R"L(name = "Trust card"
bank = "Trust"
kind = "card"
[columns]
date = "Date"
date_format = "DD/MM/YYYY"
description = "Merchant"
amount = "Amount (SGD)"
amount_sign = "negative-is-deposit"
account = "Card"
)L",
                   "Date,Merchant,Amount (SGD),Card\n"
                   "03/02/2026,SHOPEE,25.90,4111 1111 1111 1234\n"
                   "01/02/2026,PAYMENT,-100.00,XXXXXXXXXXXX1234\n",
                   {"2026/02/03 | XXXX-XXXX-XXXX-1234 | SHOPEE | 25.9 |  | 0.0 | SGD",
                    "2026/02/01 | XXXX-XXXX-XXXX-1234 | PAYMENT |  | 100.0 | 25.9 | SGD"},
                   {"available_balance_missing"}},
        LayoutCase{"preamble_balance_worked_back_and_currency_label_by_date",
                   R"L(name = "Standard Chartered"
bank = "Standard Chartered"
kind = "account"
currency_label = "Currency"
balance_label = "Closing balance"
order = "by-date"
[recognise]
markers = ["Standard Chartered"]
[columns]
date = "Date"
date_format = "DD.MM.YYYY"
description = "Details"
withdrawal = "Withdrawal"
deposit = "Deposit"
)L",
                   "Standard Chartered Bank (Singapore)\nCurrency,USD\nClosing balance,\"1,200.00\"\n"
                   "Date,Details,Withdrawal,Deposit\n"
                   "01.04.2026,FX IN,,1000\n"
                   "03.04.2026,FEE,5.00,\n"
                   "02.04.2026,TRANSFER,,205.00\n",
                   {"2026/04/03 | Unknown | FEE | 5.0 |  | 1200.0 | USD",
                    "2026/04/02 | Unknown | TRANSFER |  | 205.0 | 1205.0 | USD",
                    "2026/04/01 | Unknown | FX IN |  | 1000.0 | 1000.0 | USD"},
                   {}},
        LayoutCase{"a_stated_order_the_dates_contradict_is_a_finding_and_the_dates_win",
                   kHeaderLayout,  // newest first, as a layout says unless told otherwise
                   "Posting Date,Description,Reference,Debit,Credit,Balance\n"
                   "02 Mar 2026,NTUC   FAIRPRICE,,20.50,,79.50\n"
                   "05 Mar 2026,SALARY,GIRO 77,,\"1,000.00\",1079.50\n"
                   "07 Mar 2026,GRAB,,10.00,,1069.50\n",
                   {"2026/03/07 | Unknown | GRAB | 10.0 |  | 1069.5 | SGD",
                    "2026/03/05 | Unknown | SALARY GIRO 77 |  | 1000.0 | 1079.5 | SGD",
                    "2026/03/02 | Unknown | NTUC FAIRPRICE | 20.5 |  | 79.5 | SGD"},
                   {"layout_order"}},
        // Signed amounts as the banks print them, each balance following from the one below it.
        LayoutCase{"maybank_trailing_minus_and_plus",
                   R"L(name = "Maybank statement"
bank = "Maybank"
kind = "account"
[columns]
date = "Entry Date"
date_format = "DD/MM/YY"
description = "Transaction Description"
amount = "Transaction Amount"
amount_sign = "negative-is-withdrawal"
balance = "Statement Balance"
)L",
                   "Entry Date,Transaction Description,Transaction Amount,Statement Balance\n"
                   "05/03/26,TRANSFER TO A/C,\"8,298.89-\",\"1,701.11\"\n"
                   "02/03/26,SALARY,\"5,000.00+\",\"10,000.00\"\n",
                   {"2026/03/05 | Unknown | TRANSFER TO A/C | 8298.89 |  | 1701.11 | SGD",
                    "2026/03/02 | Unknown | SALARY |  | 5000.0 | 10000.0 | SGD"},
                   {}},
        LayoutCase{"standard_chartered_cr_and_dr_balances_and_parentheses",
                   R"L(name = "Standard Chartered e$aver"
bank = "Standard Chartered"
kind = "account"
[columns]
date = "Date"
date_format = "DD/MM/YYYY"
description = "Description"
amount = "Amount"
amount_sign = "negative-is-withdrawal"
balance = "Balance"
)L",
                   "Date,Description,Amount,Balance\n"
                   "09/03/2026,ATM WITHDRAWAL,(200.00),100.00 DR\n"
                   "08/03/2026,BILL PAYMENT,\"(1,016.80)\",100.00cr\n"
                   "01/03/2026,INTEREST,0.80,\"1,116.80 CR\"\n",
                   {"2026/03/09 | Unknown | ATM WITHDRAWAL | 200.0 |  | -100.0 | SGD",
                    "2026/03/08 | Unknown | BILL PAYMENT | 1016.8 |  | 100.0 | SGD",
                    "2026/03/01 | Unknown | INTEREST |  | 0.8 | 1116.8 | SGD"},
                   {}},
        LayoutCase{"trust_card_leading_plus_and_an_amount_marked_cr",
                   R"L(name = "Trust card"
bank = "Trust"
kind = "card"
[columns]
date = "Date"
date_format = "DD Mon YYYY"
description = "Description"
amount = "Amount"
amount_sign = "negative-is-withdrawal"
)L",
                   "Date,Description,Amount\n"
                   "04 Mar 2026,CASHBACK,+64.20\n"
                   "03 Mar 2026,PAYMENT,500.00 CR\n"
                   "01 Mar 2026,FAIRPRICE,-30.00\n",
                   {"2026/03/04 | Unknown | CASHBACK |  | 64.2 | 0.0 | SGD",
                    "2026/03/03 | Unknown | PAYMENT |  | 500.0 | -64.2 | SGD",
                    "2026/03/01 | Unknown | FAIRPRICE | 30.0 |  | -564.2 | SGD"},
                   {"available_balance_missing"}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

struct BadLayout {
    std::string text;
    std::string message;
};

// Named in test lists by the message it expects.
void PrintTo(const BadLayout& bad, std::ostream* out) {
    for (const char c : bad.message.substr(0, 60)) *out << (c == '"' ? '\'' : c);
}

class RefusedLayoutFiles : public ::testing::TestWithParam<BadLayout> {};

TEST_P(RefusedLayoutFiles, NameTheFileTheLineAndTheKey) {
    try {
        read_layout_text(GetParam().text, "/home/me/.config/quillmere/layouts/bank.toml");
        FAIL() << "read";
    } catch (const LayoutError& error) {
        EXPECT_THAT(error.what(), HasSubstr(GetParam().message));
    }
}

const std::string kColumns = "[columns]\ndate = \"Date\"\nwithdrawal = \"Out\"\n";

INSTANTIATE_TEST_SUITE_P(
    Errors, RefusedLayoutFiles,
    ::testing::Values(
        BadLayout{"name = \"A\"\nbank = \"B\"\nkind = \"account\"\ncolour = \"red\"\n" + kColumns,
                  "bank.toml, line 4, key \"colour\": no such key in a layout file"},
        BadLayout{"name = \"A\"\nbank = \"B\"\nkind = \"account\"\n" + kColumns + "amount_sign = \"plus\"\n",
                  "line 7, key \"columns.amount_sign\""},
        BadLayout{"name = \"A\"\nbank = \"B\"\nkind = \"account\"\n" + kColumns + "date_format = \"DD/QQ/YYYY\"\n",
                  "bank.toml, line 7, key \"columns.date_format\": \"DD/QQ/YYYY\" has \"Q\""},
        BadLayout{"name = \"A\"\nbank = \"B\"\nkind = \"account\"\n" + kColumns + "date_format = \"DD/MM\"\n",
                  "needs a day (DD), a month (MM or Mon) and a year"},
        BadLayout{"name = \"A\"\nbank = \"B\"\nkind = \"savings\"\n" + kColumns,
                  "line 3, key \"kind\": \"savings\" is neither"},
        BadLayout{"bank = \"B\"\nkind = \"account\"\n" + kColumns, "key \"name\": missing"},
        BadLayout{"name = \"A\"\nbank = \"B\"\nkind = \"account\"\n[columns]\nwithdrawal = \"Out\"\n",
                  "key \"columns.date\": the layout needs the date column"},
        BadLayout{"name = \"A\"\nbank = \"B\"\nkind = \"account\"\n[columns]\ndate = 0\nwithdrawal = 2\n",
                  "line 5, key \"columns.date\": a column's place counts from 1 to 200"},
        BadLayout{"name = \"A\"\nbank = \"B\"\nkind = \"account\"\n[columns]\ndate = 1\nwithdrawal = 2\n",
                  "a layout without column titles needs \"cells\""},
        BadLayout{"name = \"A\"\nbank = \"B\"\nkind = \"account\"\n[recognise]\ncells = [\"date\", \"money\"]\n"
                  "[columns]\ndate = 1\namount = 3\namount_sign = \"negative-is-deposit\"\n",
                  "column 3 is beyond the 2 cells"},
        BadLayout{"name = \"A\"\nbank = \"B\"\nkind = \"account\"\n" + kColumns +
                      "amount = \"Sum\"\namount_sign = \"negative-is-deposit\"\n",
                  "give either one amount column or withdrawal and deposit columns"},
        BadLayout{"name = \"A\"\nbank = \"B\"\nkind = \"account\"\n[columns]\ndate = \"Date\"\namount = \"Sum\"\n",
                  "an amount column needs \"amount_sign\""},
        BadLayout{"name = \"A\"\nbank = \"B\"\nkind = \"account\"\n" + kColumns + "deposit = \"out \"\n",
                  "line 7, key \"columns.deposit\": the column \"out\" is named for \"columns.withdrawal\" too"},
        BadLayout{"name = \"A\"\nbank = \"B\"\nkind = \"account\"\n[recognise]\ncells = [\"date\", \"money\"]\n"
                  "[columns]\ndate = 1\nwithdrawal = 2\ndescription = 2\n",
                  "key \"columns.description\": column 2 is named for \"columns.withdrawal\" too"},
        BadLayout{"name = \"A\"\nbank = = \"B\"\n", "bank.toml, line 2: "},
        // Text the TOML reader cannot take safely is refused before it reads it.
        BadLayout{"# caf\xC3\xA9\nname = \"A\"\nbank = \"B\" \xC3\xA9\n",
                  "bank.toml, line 3: a character outside quotes"},
        BadLayout{"name = \"\"\"\\\n\xC2\xA7\"\"\"\n", "bank.toml, line 1: a text in three quotes"},
        // A line the TOML reader finds broken, with text beyond ASCII in what
        // looks like quotes: refused before the reader meets it.
        BadLayout{"name = \"A\"\ndate_format = 00\"\".\"0;;\"\".;;\xC5\xA0\x07 \"50\n",
                  "bank.toml, line 2: a character beyond ASCII on a line that is no plain key = \"text\""},
        BadLayout{"name = \"A\xFF\"\n", "bank.toml: not UTF-8 text (byte 10)"},
        BadLayout{"name = \"A\"\nbank = \"B\"\nkind = \"account\"\n" + kColumns + "# " + std::string(70000, 'x') + "\n",
                  "bank.toml: a layout file may hold at most 64 KiB"},
        BadLayout{[] {
                      std::string many = "name = \"A\"\nbank = \"B\"\nkind = \"account\"\n[recognise]\nheader = [";
                      for (int i = 0; i < 201; ++i) many += "\"c" + std::to_string(i) + "\", ";
                      return many + "]\n" + kColumns;
                  }(),
                  "key \"recognise.header\": more than 200 columns"}));

TEST(MappedLayoutFiles, FailWithTheLayoutsWordsWhenTheFileDoesNotFitIt) {
    // The header has the titles that tell it, but not a column the layout reads.
    const std::string layout = "name = \"A\"\nbank = \"B\"\nkind = \"account\"\n[recognise]\nheader = [\"Date\", \"Out\"]\n"
                               "[columns]\ndate = \"Date\"\nwithdrawal = \"Out\"\ndescription = \"Memo\"\n";
    Read read = read_with_layouts({layout}, "Date,Out\n01/01/2026,5\n");
    ASSERT_EQ(read.report.files.size(), 1u);
    EXPECT_EQ(read.report.files[0].outcome, FileOutcome::failed);
    EXPECT_THAT(read.report.files[0].reason,
                HasSubstr("layout1.toml, line 9, key \"columns.description\": the file's header has no column \"Memo\""));

    // The dates are of another form than the layout says.
    read = read_with_layouts({kHeaderLayout}, "Posting Date,Description,Reference,Debit,Credit,Balance\n"
                                              "2026-03-07x,GRAB,,10.00,,1069.50\n");
    EXPECT_EQ(read.report.files[0].outcome, FileOutcome::failed);
    EXPECT_THAT(read.report.files[0].reason,
                HasSubstr("key \"columns.date_format\": \"DD Mon YYYY\" does not read \"2026-03-07x\", the date on line 2"));
}

TEST(MappedLayoutFiles, AnAmountThatDoesNotReadIsNamedBeforeTheBalanceBreakItCauses) {
    const Read read = read_with_layouts({kHeaderLayout}, "Posting Date,Description,Reference,Debit,Credit,Balance\n"
                                                         "07 Mar 2026,GRAB,,10.00,,1069.50\n"
                                                         "05 Mar 2026,SALARY,,,1000.00 cash,1079.50\n"
                                                         "02 Mar 2026,NTUC,,20.50,,79.50\n");
    const std::vector<Finding>& findings = read.report.files[0].findings;
    ASSERT_EQ(findings.size(), 2u);
    // What the window's row and the command line's summary show.
    EXPECT_EQ(findings.front().text, "line 3: the amount \"1000.00 cash\" does not read and counts as 0");
    EXPECT_EQ(findings[1].check, "balance");
    EXPECT_EQ(findings[1].line, 3u);
}

TEST(MappedLayoutFiles, ABalanceBreakNamesTheRowBeforeItWhereTheFileHasIt) {
    std::string oldest_first = kHeaderLayout;
    oldest_first.replace(oldest_first.find("[columns]"), 0, "order = \"oldest-first\"\n");
    const struct {
        const std::string& layout;
        std::string csv;
        const char* where;
    } cases[] = {
        {kHeaderLayout, "Posting Date,Description,Reference,Debit,Credit,Balance\n"
                        "07 Mar 2026,GRAB,,10.00,,1060.00\n05 Mar 2026,SALARY,,,1000.00,1079.50\n", "below"},
        {oldest_first, "Posting Date,Description,Reference,Debit,Credit,Balance\n"
                       "05 Mar 2026,SALARY,,,1000.00,1079.50\n07 Mar 2026,GRAB,,10.00,,1060.00\n", "above"},
    };
    for (const auto& c : cases) {
        const Read read = read_with_layouts({c.layout}, c.csv);
        ASSERT_EQ(read.report.files[0].findings.size(), 1u) << read.report.files[0].findings[1].text;
        EXPECT_THAT(read.report.files[0].findings[0].text,
                    HasSubstr(std::string("that the balance ") + c.where + " it and this row's amount give"));
    }
}

TEST(MappedLayoutFiles, TheReportsSectionCarriesTheAccountAndCurrencyTheRowsCarry) {
    const std::string layout = "name = \"Bank USD\"\nbank = \"Bank\"\nkind = \"account\"\ncurrency_label = \"Currency\"\n"
                               "[columns]\ndate = \"Date\"\ndescription = \"Details\"\namount = \"Amount\"\n"
                               "amount_sign = \"negative-is-withdrawal\"\naccount = \"Account\"\ncurrency = \"Ccy\"\n";
    const Read read = read_with_layouts({layout}, "Currency,EUR\nDate,Details,Amount,Account,Ccy\n"
                                                  "03/02/2026,FX,-25.90,USD-123456,USD\n"
                                                  "01/02/2026,IN,100.00,USD-123456,USD\n");
    ASSERT_EQ(read.report.files[0].sections.size(), 1u);
    EXPECT_EQ(read.report.files[0].sections[0].account, "USD-123456");
    EXPECT_EQ(read.report.files[0].sections[0].currency, "USD");  // the column wins over the label
    EXPECT_EQ(read.rows.front(), "2026/02/03 | USD-123456 | FX | 25.9 |  | 0.0 | USD");
}

TEST(MappedLayoutFiles, TheBanksCategoryColumnFillsTheRowsNoRuleOfThePersonsMatches) {
    const std::string layout = "name = \"Trust card\"\nbank = \"Trust\"\nkind = \"card\"\n"
                               "[columns]\ndate = \"Date\"\ndescription = \"Merchant\"\namount = \"Amount\"\n"
                               "amount_sign = \"negative-is-deposit\"\ncategory = \"Category\"\n";
    testing::TempDir dir;
    const std::string csv = dir.write("trust.csv", "Date,Merchant,Amount,Category\n"
                                                   "03/02/2026,NTUC FAIRPRICE,25.90,Groceries\n"
                                                   "02/02/2026,KOPI CORNER,4.50,Food & Drink\n"
                                                   "01/02/2026,SOMETHING,9.00,\n");
    RunSettings settings;
    settings.layouts = std::make_shared<const LayoutForms>(std::vector{read_layout_text(layout, "trust.toml")});
    const auto written = [&](std::shared_ptr<const CategoryRules> rules) {
        settings.categories = std::move(rules);
        RunReport run;
        consolidate({csv}, dir.path() / "out", settings, run);
        const std::string text = testing::read_text_file(run.written.at(0).path);
        std::filesystem::remove_all(dir.path() / "out");
        return std::pair{text, run.category_counts};
    };
    // The person's rule wins where it matches; the bank's category fills the rest.
    const auto [text, counts] =
        written(std::make_shared<const CategoryRules>(CategoryRules::from_text(
            "[[rule]]\ncategory = \"Food:Supermarket\"\ndescription = [\"FAIRPRICE\"]\n", "rules.toml")));
    EXPECT_THAT(text, HasSubstr("NTUC FAIRPRICE,25.9,,0.0,SGD,Food:Supermarket"));
    EXPECT_THAT(text, HasSubstr("KOPI CORNER,4.5,,25.9,SGD,Food & Drink"));
    EXPECT_THAT(text, HasSubstr("SOMETHING,9.0,,30.4,SGD,Uncategorised"));
    EXPECT_EQ(counts, (std::vector<CategoryCount>{{"Food:Supermarket", 1}, {"Food & Drink", 1}, {"Uncategorised", 1}}));
    // Without categories the bank's go nowhere.
    EXPECT_THAT(written(nullptr).first, Not(HasSubstr("Food")));
}

TEST(MappedLayoutFiles, AFileTwoLayoutsTakeIsReadByTheFirstByNameAndBothAreNamed) {
    const std::string second = "name = \"Another\"\nbank = \"B\"\nkind = \"account\"\n"
                               "[columns]\ndate = \"Posting Date\"\ndate_format = \"DD Mon YYYY\"\nwithdrawal = \"Debit\"\n";
    const Read read = read_with_layouts({kHeaderLayout, second},
                                        "Posting Date,Description,Reference,Debit,Credit,Balance\n"
                                        "07 Mar 2026,GRAB,,10.00,,1069.50\n");
    ASSERT_EQ(read.report.files.size(), 1u);
    const FileReport& file = read.report.files[0];
    EXPECT_EQ(file.format, "layout:Another");
    EXPECT_EQ(file.layout_file, "layout2.toml");
    ASSERT_EQ(file.findings.size(), 2u);  // the layout's missing balance, and the other layout
    EXPECT_EQ(file.findings[1].check, "layouts_both_fit");
    EXPECT_THAT(file.findings[1].text, HasSubstr("\"Maybank savings\" (layout1.toml) would take it too"));
}

TEST(MappedLayoutFiles, AreAskedOnlyAfterTheBuiltInFormsAndExplained) {
    testing::TempDir dir;
    const std::string layout = "name = \"Everything\"\nbank = \"B\"\nkind = \"account\"\n"
                               "[columns]\ndate = \"Transaction date\"\nwithdrawal = \"Withdrawals (SGD)\"\n";
    std::vector<MappedLayout> layouts{read_layout_text(layout, "everything.toml")};
    const LayoutForms forms(std::move(layouts));
    const std::string ocbc = dir.write("ocbc.csv", "Account details for:,Savings 123-456\n\n"
                                                   "Transaction date,Value date,Description,Withdrawals (SGD),Deposits (SGD)\n");
    std::ostringstream out;
    print_format_explanation(ocbc, {}, out, forms.formats());
    EXPECT_THAT(out.str(), HasSubstr("layout:Everything (everything.toml): yes, a header with"));
    EXPECT_THAT(out.str(), HasSubstr("read as ocbc-account-csv"));

    const std::string other = dir.write("other.csv", "When,What\n");
    out.str("");
    print_format_explanation(other, {}, out, forms.formats());
    EXPECT_THAT(out.str(), HasSubstr("layout:Everything (everything.toml): no, no header with \"Transaction date\""));
}

TEST(MappedLayoutFiles, WrittenOutReadBackToTheSameLayout) {
    MappedLayout layout;
    layout.name = "Bank \"Q\" \\ savings Soci\xC3\xA9t\xC3\xA9 \xE4\xB8\xAD";
    layout.bank = "Q";
    layout.card = true;
    layout.order = RowOrder::by_date;
    layout.cells = {CellKind::date, CellKind::text, CellKind::text, CellKind::money, CellKind::money};
    layout.markers = {"Q Bank"};
    layout.date = {"", 1};
    layout.date_format = DateFormat("MM/DD/YYYY");
    layout.description = {{"", 2}, {"", 3}};
    layout.amount = {"", 4};
    layout.amount_sign = AmountSign::negative_is_deposit;
    layout.balance = {"", 5};
    layout.account = "Q card 1234";
    layout.currency = "USD";
    const std::string text = layout_file_text(layout);
    const MappedLayout read = read_layout_text(text, "q.toml");
    EXPECT_EQ(layout_file_text(read), text);
    EXPECT_EQ(read.name, layout.name);
    EXPECT_TRUE(read.card);
    EXPECT_EQ(read.description, layout.description);
    EXPECT_EQ(read.date_format.pattern(), "MM/DD/YYYY");
    EXPECT_EQ(layout_file_name(layout.name), "bank-q-savings-soci-t.toml");
}

TEST(MappedLayoutFiles, BrokenOnesInTheFolderAreNamedAndTheOthersUsed) {
    testing::TempDir dir;
    dir.write("a.toml", kHeaderLayout);
    dir.write("b.toml", "name = \"B\"\n");
    dir.write("c.toml", kHeaderLayout);  // the same name again
    dir.write("notes.txt", "not a layout");
    std::vector<std::string> problems;
    const std::vector<MappedLayout> layouts = LayoutForms::read_layouts(dir.path(), {}, problems);
    ASSERT_EQ(layouts.size(), 1u);
    EXPECT_EQ(layouts[0].name, "Maybank savings");
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_THAT(problems[0], HasSubstr("b.toml"));
    EXPECT_THAT(problems[1], HasSubstr("c.toml: another layout is named \"Maybank savings\""));
}

TEST(MappedLayoutFiles, TheDocumentedExamplesRead) {
    std::vector<std::string> problems;
    const std::vector<MappedLayout> layouts =
        LayoutForms::read_layouts(std::filesystem::path(testing::kExamplesDir) / "layouts", {}, problems);
    EXPECT_THAT(problems, IsEmpty());
    std::vector<std::string> names;
    for (const MappedLayout& layout : layouts) names.push_back(layout.name);
    EXPECT_THAT(names, ElementsAreArray({"Maybank savings", "GXS savings", "Trust card"}));
}

TEST(DateFormats, ReadTheirOwnFormAndAWorkbooksDate) {
    struct Case {
        std::string format, cell;
        std::optional<int> date;
    };
    const std::vector<Case> cases = {
        {"DD/MM/YYYY", "7/1/2026", 20260107},      {"DD/MM/YYYY", "07/01/2026 13:05", 20260107},
        {"MM/DD/YYYY", "01/27/2026", 20260127},    {"MM/DD/YYYY", "27/01/2026", std::nullopt},
        {"DD Mon YYYY", "27 JAN  2026", 20260127}, {"DD-Mon-YY", "27-Sept-26", 20260927},
        {"DD/MM/YYYY", "2026-01-27", 20260127},    {"DD/MM/YYYY", "29/02/2026", std::nullopt},
        {"YYYYMMDD", "20260127", 20260127},        {"DD/MM/YYYY", "27/01/2026 paid", std::nullopt},
        {"Mon DD, YYYY", "Jan 27, 2026", 20260127}};
    for (const Case& c : cases) EXPECT_EQ(DateFormat(c.format).read(c.cell), c.date) << c.format << " " << c.cell;
    EXPECT_EQ(guess_date_format({"13/01/2026", "", "02/02/2026"}), "DD/MM/YYYY");
    EXPECT_EQ(guess_date_format({"01/13/2026"}), "MM/DD/YYYY");
    EXPECT_EQ(guess_date_format({"Coffee"}), std::nullopt);
}

}  // namespace
}  // namespace quillmere
