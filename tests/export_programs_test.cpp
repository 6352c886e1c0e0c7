// The formats beside the consolidated file, read by the programs that
// import them: libofx's ofxdump and python's ofxparse for OFX, hledger,
// bean-check, and readers of our own for QIF and YNAB's CSV, cross-checked
// against the rows the run gathered.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "bank_export_builder.h"
#include "build_paths.h"
#include "cli_program.h"
#include "sources/csv_reader.h"
#include "core/number_text.h"
#include "ocbc_export_builder.h"
#include "outputs/export_rows.h"
#include "report/category_rules.h"
#include "report/run_report.h"
#include "formats/layout_forms.h"
#include "parsers/mapped/layout_file.h"
#include "run/consolidation.h"
#include "statement_pdf_builder.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

#ifndef _WIN32

using ::testing::IsEmpty;
using testing::TempDir;
namespace fs = std::filesystem;
namespace fx = fixtures;

using testing::ProgramResult;
using testing::run_program;

// The texts between each `before` and the next `after` in `text`, in order.
std::vector<std::string> texts_between(const std::string& text, const std::string& before, const std::string& after) {
    std::vector<std::string> found;
    for (std::size_t at = text.find(before); at != std::string::npos; at = text.find(before, at)) {
        at += before.size();
        const std::size_t end = text.find(after, at);
        if (end == std::string::npos) break;
        found.push_back(text.substr(at, end - at));
        at = end + after.size();
    }
    return found;
}

// A transaction as every format should give it: day, amount and payee.
using Transaction = std::tuple<std::string, long long, std::string>;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::multiset<Transaction> qif_transactions(const std::string& text) {
    std::multiset<Transaction> transactions;
    std::string date, payee;
    long long amount = 0;
    bool in_account_block = false;  // its N and T name and type an account
    for (const std::string& line : lines_of(text)) {
        if (line == "!Account") in_account_block = true;
        if (in_account_block) {
            in_account_block = line != "^";
            continue;
        }
        if (line.empty() || line[0] == '!') continue;
        if (line[0] == 'D') date = line.substr(7, 4) + line.substr(4, 2) + line.substr(1, 2);
        if (line[0] == 'T') amount = read_cents(line.substr(1)).value();
        if (line[0] == 'P') payee = line.substr(1);
        if (line[0] == '^' && !date.empty()) {
            transactions.insert({date, amount, payee});
            date.clear();
            payee.clear();
        }
    }
    return transactions;
}

std::vector<std::vector<std::string>> read_csv_records(const std::string& text) {
    const CsvRecords records = CsvRecords::read(text);
    std::vector<std::vector<std::string>> all;
    for (std::size_t i = 0; i < records.size(); ++i) all.push_back(records.cells(i));
    return all;
}

// The exports' view of the gathered rows: the signed amount of each row
// that has a day and an amount.
std::multiset<long long> gathered_amounts(const std::vector<TransactionRow>& rows) {
    std::multiset<long long> amounts;
    for (const TransactionRow& row : rows) {
        if (row.transaction_date.size() != 10 || (!row.withdrawal_amount && !row.deposit_amount)) continue;
        amounts.insert(cents_of(row.deposit_amount.value_or(0)).value() -
                       cents_of(row.withdrawal_amount.value_or(0)).value());
    }
    return amounts;
}

class ExportProgramsTest : public ::testing::Test {
protected:
    std::string add(const std::string& name, const std::string& bytes) {
        files.push_back(inputs.write(name, bytes));
        return files.back();
    }
    std::string add_export(const std::string& name, fx::BankExportForm form, long long rows, unsigned seed) {
        std::ostringstream text;
        fx::write_bank_export(text, form, rows, seed);
        return add(name, text.str());
    }
    void add_examples() {
        for (const char* name : {"dbs_statement.pdf", "dbs_account_statement.pdf", "ocbc_card_statement.pdf",
                                 "ocbc_export.csv", "dbs_card_export.csv"})
            files.push_back(std::string(testing::kExamplesDir) + "/" + name);
    }

    // Runs with every format into a fresh folder; gives what was written by format.
    std::map<OutputFormat, std::vector<fs::path>> run_all(RunReport& report, const fs::path& folder) {
        RunSettings settings;
        settings.layouts = layouts;
        settings.categories = categories;
        settings.formats.assign(std::begin(kAllOutputFormats), std::end(kAllOutputFormats));
        consolidate(files, folder, settings, report);
        std::map<OutputFormat, std::vector<fs::path>> written;
        for (const WrittenOutput& output : report.written) written[output.format].push_back(output.path);
        return written;
    }

    // Every program reads every file without a complaint, and each format
    // holds the same transactions as the rows gathered.
    void expect_imported_cleanly(const std::map<OutputFormat, std::vector<fs::path>>& written) {
        RowCollector gathered;
        RunReport gathered_report;
        static const std::vector<StatementFormat> kNoLayouts;
        gather_transactions(files, gathered, {}, gathered_report, false, {}, {},
                            layouts ? layouts->formats() : kNoLayouts);
        const std::vector<TransactionRow>& rows = gathered.rows;
        const std::multiset<long long> amounts = gathered_amounts(rows);
        ASSERT_FALSE(amounts.empty());
        const fs::path ofx = written.at(OutputFormat::ofx).at(0);

        const ProgramResult ofxdump = run_program("ofxdump '" + ofx.string() + "'", output.path());
        EXPECT_EQ(ofxdump.status, 0) << ofxdump.output;
        EXPECT_THAT(ofxdump.output, ::testing::Not(::testing::HasSubstr("ERROR"))) << ofxdump.output.substr(0, 4000);
        std::multiset<long long> dumped;
        for (const std::string& amount : texts_between(ofxdump.output, "Total money amount: ", "\n"))
            dumped.insert(read_cents(amount).value());
        EXPECT_EQ(dumped, amounts);

        long long ynab_sum = 0, amounts_sum = 0;
        std::size_t ynab_rows = 0;
        for (long long amount : amounts) amounts_sum += amount;
        for (const fs::path& file : written.at(OutputFormat::ynab)) {
            const std::vector<std::vector<std::string>> records = read_csv_records(testing::read_file(file));
            ASSERT_FALSE(records.empty());
            EXPECT_EQ(records[0], (std::vector<std::string>{"Date", "Payee", "Memo", "Outflow", "Inflow"}));
            for (std::size_t i = 1; i < records.size(); ++i) {
                ASSERT_EQ(records[i].size(), 5u) << file;
                ynab_sum += read_cents(records[i][4].empty() ? "0" : records[i][4]).value() -
                            read_cents(records[i][3].empty() ? "0" : records[i][3]).value();
                ++ynab_rows;
            }
        }
        EXPECT_EQ(ynab_rows, amounts.size());
        EXPECT_EQ(ynab_sum, amounts_sum);

        const std::string journal = written.at(OutputFormat::hledger).at(0).string();
        const ProgramResult check = run_program("hledger -f '" + journal + "' check", output.path());
        EXPECT_EQ(check.status, 0) << check.output;
        const std::string beancount = written.at(OutputFormat::beancount).at(0).string();
        const ProgramResult bean = run_program("bean-check '" + beancount + "'", output.path());
        EXPECT_EQ(bean.status, 0) << bean.output;
        EXPECT_THAT(bean.output, IsEmpty());

        // python's ofxparse reads an OFX 2 file as ASCII, whatever its XML
        // declaration says: it is asked only about files without other
        // characters. libofx above reads them as the UTF-8 they are.
        const std::string ofx_text = testing::read_file(ofx);
        if (std::any_of(ofx_text.begin(), ofx_text.end(), [](char c) { return c & 0x80; })) return;
        const fs::path script = output.path() / "read_ofx.py";
        std::ofstream(script) << "import sys, ofxparse, warnings\n"
                                 "warnings.simplefilter('ignore')\n"
                                 "ofx = ofxparse.OfxParser.parse(open(sys.argv[1], 'rb'))\n"
                                 "for account in ofx.accounts:\n"
                                 "    for t in account.statement.transactions:\n"
                                 "        print(t.date.strftime('%Y%m%d'), '%.2f' % t.amount, t.payee, sep='\\t')\n";
        const ProgramResult parsed =
            run_program("/usr/bin/python3 '" + script.string() + "' '" + ofx.string() + "'", output.path());
        ASSERT_EQ(parsed.status, 0) << parsed.output;
        std::multiset<Transaction> from_ofx;
        for (const std::string& line : lines_of(parsed.output)) {
            const std::size_t first = line.find('\t'), second = line.find('\t', first + 1);
            from_ofx.insert({line.substr(0, first), read_cents(line.substr(first + 1, second - first - 1)).value(),
                             line.substr(second + 1)});
        }
        EXPECT_EQ(from_ofx.size(), amounts.size());
        EXPECT_EQ(qif_transactions(testing::read_file(written.at(OutputFormat::qif).at(0))), from_ofx);

    }

    // hledger's balance of each bank account and card, by commodity.
    std::multiset<std::pair<std::string, long long>> ledger_balances(const fs::path& journal) {
        const ProgramResult balance = run_program(
            "hledger -f '" + journal.string() + "' balance assets liabilities --flat -N -O csv --layout=bare",
            output.path());
        EXPECT_EQ(balance.status, 0) << balance.output;
        std::multiset<std::pair<std::string, long long>> balances;
        const auto records = read_csv_records(balance.output);
        for (std::size_t i = 1; i < records.size(); ++i)
            balances.insert({records[i].at(1), read_cents(records[i].at(2)).value()});
        return balances;
    }

    TempDir inputs;
    TempDir output;
    std::vector<std::string> files;
    std::shared_ptr<const LayoutForms> layouts;
    std::shared_ptr<const CategoryRules> categories;
};

TEST_F(ExportProgramsTest, StatementsOfManyAccountsAndCurrenciesImportWithEveryBalanceChecked) {
    add_examples();
    fx::PrintedAccount sgd{"120-111111-1", 500000, fx::synthetic_entries_of(fx::PrintedForm::dbs_account, 25, 10, 3)};
    fx::PrintedAccount usd{"120-222222-2", 10000, fx::synthetic_entries_of(fx::PrintedForm::dbs_account, 12, 10, 4),
                           "US DOLLAR"};
    add("two_accounts.pdf", fx::pdf_of_pages(fx::dbs_account_statement({sgd, usd})).bytes());
    fx::PrintedCard main{"TAN AH KOW", "4119 1100 2233 0001", 12000,
                         fx::synthetic_entries_of(fx::PrintedForm::dbs_card, 9, 10, 5)};
    fx::PrintedCard second{"TAN AH MEI", "4119 1100 2233 0009", {},
                           fx::synthetic_entries_of(fx::PrintedForm::dbs_card, 6, 10, 6)};
    add("two_cards.pdf", fx::pdf_of_pages(fx::dbs_card_statement({main, second})).bytes());
    add_export("posb_2022.csv", fx::BankExportForm::dbs_account_2022, 40, 11);

    RunReport report;
    const auto written = run_all(report, output.path() / "first");
    ASSERT_TRUE(report.run_failure.empty()) << report.run_failure;
    for (const FileReport& file : report.files) {
        for (const Finding& finding : file.findings) ADD_FAILURE() << file.path << ": " << finding.text;
    }
    expect_imported_cleanly(written);

    // Each account's balance in hledger is the one its latest statement
    // ends at.
    std::map<std::pair<std::string, std::string>, const SectionReport*> latest;
    for (const FileReport& file : report.files)
        for (const SectionReport& section : file.sections) {
            const SectionReport*& kept = latest[{section.account, section.currency}];
            if (kept == nullptr || section.last_date >= kept->last_date) kept = &section;
        }
    std::multiset<std::pair<std::string, long long>> closing;
    for (const auto& [key, section] : latest) closing.insert({key.second, section->closing_balance_cents.value_or(-1)});
    EXPECT_EQ(ledger_balances(written.at(OutputFormat::hledger).at(0)), closing);

    // Every row's balance is checked by hledger, and bean-check checks each
    // statement's closing balance.
    const std::string journal = testing::read_file(written.at(OutputFormat::hledger).at(0));
    std::size_t assertions = 0;
    for (std::size_t at = journal.find(" = "); at != std::string::npos; at = journal.find(" = ", at + 1)) ++assertions;
    EXPECT_EQ(assertions, report.rows_written);
    const std::string beancount = testing::read_file(written.at(OutputFormat::beancount).at(0));
    EXPECT_NE(beancount.find(" balance Assets:Bank:Dbs:A120-222222-2  "), std::string::npos);

    // A second run of the same statements names every transaction alike.
    RunReport again;
    const auto rewritten = run_all(again, output.path() / "second");
    const auto ids = [](const fs::path& file) {
        return texts_between(testing::read_file(file), "<FITID>", "</FITID>");
    };
    EXPECT_EQ(ids(rewritten.at(OutputFormat::ofx).at(0)), ids(written.at(OutputFormat::ofx).at(0)));
}

TEST_F(ExportProgramsTest, HardDescriptionsSupplementaryCardsAndRepeatedRowsImportCleanly) {
    fx::BankExport account(fx::BankExportForm::dbs_account_2025);
    const std::string long_text = "LONG " + std::string(4995, 'x');
    account.entries = {
        {2025, 3, 3, "SAY \"HELLO\" & <GOODBYE>", 1234, 0},
        {2025, 3, 3, "CAF\u00C9 \u6771\u4EAC; TOKYO * (JP)", 500, 0},
        {2025, 3, 2, long_text, 0, 99},
        {2025, 3, 2, "*STAR ! BANG", 100, 0},
        {2025, 3, 1, "SAME COFFEE", 450, 0},
        {2025, 3, 1, "SAME COFFEE", 450, 0},
        {2025, 3, 1, "(OPENING) BRACKET", 0, 100000},
    };
    add("hard_account.csv", account.text());
    add_export("ocbc_cards.csv", fx::BankExportForm::ocbc_card, 30, 21);
    fx::PrintedCard main{"LIM", "5488-2926-6730-0001", 5000, fx::synthetic_entries_of(fx::PrintedForm::ocbc_card, 8, 10, 7)};
    fx::PrintedCard supplementary{"LIM JR", "5488-2926-6730-0002", {},
                                  fx::synthetic_entries_of(fx::PrintedForm::ocbc_card, 5, 10, 8)};
    add("ocbc_supplementary.pdf", fx::pdf_of_pages(fx::ocbc_card_statement({main, supplementary})).bytes());
    add_examples();

    RunReport report;
    const auto written = run_all(report, output.path());
    ASSERT_TRUE(report.run_failure.empty()) << report.run_failure;
    expect_imported_cleanly(written);
    const std::string ofx = testing::read_file(written.at(OutputFormat::ofx).at(0));
    // The export's cell reads as SAY HELLO" & <GOODBYE>".
    EXPECT_NE(ofx.find("<NAME>SAY HELLO\" &amp; &lt;GOODBYE&gt;\"</NAME>"), std::string::npos);
    const std::string beancount = testing::read_file(written.at(OutputFormat::beancount).at(0));
    EXPECT_NE(beancount.find("\"SAY HELLO\\\" & <GOODBYE>\\\"\""), std::string::npos);
    EXPECT_NE(beancount.find(long_text), std::string::npos);
}

TEST_F(ExportProgramsTest, ExportsReadThroughLayoutsOfAnyBankImportCleanly) {
    std::vector<MappedLayout> mapped;
    mapped.push_back(read_layout_text("name = \"SC\"\nbank = \"Standard  Chartered: SG; Bank\"\nkind = \"account\"\n"
                                      "account = \"Bonus$aver 01-2345678-9\"\n"
                                      "[columns]\ndate = \"Date\"\ndate_format = \"DD/MM/YYYY\"\n"
                                      "description = \"Details\"\nwithdrawal = \"Out\"\ndeposit = \"In\"\n"
                                      "balance = \"Balance\"\n",
                                      "sc.toml"));
    mapped.push_back(read_layout_text("name = \"Trust\"\nbank = \"Trust\"\nkind = \"card\"\n"
                                      "[columns]\ndate = \"When\"\ndate_format = \"YYYY-MM-DD\"\n"
                                      "description = \"Merchant\"\namount = \"SGD\"\namount_sign = \"negative-is-deposit\"\n"
                                      "account = \"Card\"\n",
                                      "trust.toml"));
    layouts = std::make_shared<const LayoutForms>(std::move(mapped));
    add("sc.csv", "Date,Details,Out,In,Balance\n"
                  "03/02/2026,CAF\u00C9 \"LA\"; ROUTE,12.30,,987.70\n"
                  "02/02/2026,SALARY,,1000.00,1000.00\n");
    add("trust.csv", "When,Merchant,SGD,Card\n"
                     "2026-02-05,SHOPEE,25.90,4111 1111 1111 1234\n"
                     "2026-02-01,PAYMENT,-100.00,4111 1111 1111 1234\n");
    RunReport report;
    const auto written = run_all(report, output.path());
    ASSERT_TRUE(report.run_failure.empty()) << report.run_failure;
    ASSERT_EQ(report.files.size(), 2u);
    EXPECT_EQ(report.files[0].format, "layout:SC");
    EXPECT_EQ(report.files[1].format, "layout:Trust");
    expect_imported_cleanly(written);
    const std::string journal = testing::read_file(written.at(OutputFormat::hledger).at(0));
    EXPECT_NE(journal.find("assets:bank:standard-chartered-sg-bank:"), std::string::npos);
    EXPECT_NE(journal.find("liabilities:card:trust:1234"), std::string::npos);
    const std::string ofx = testing::read_file(written.at(OutputFormat::ofx).at(0));
    EXPECT_NE(ofx.find("<BANKID>STANDARDC</BANKID>"), std::string::npos);
}

TEST_F(ExportProgramsTest, TheOtherBanksStatementsImportCleanlyUnderTheirBanks) {
    using fx::PrintedForm;
    const std::pair<PrintedForm, const char*> forms[] = {
        {PrintedForm::uob_account, "uob_account.pdf"}, {PrintedForm::uob_card, "uob_card.pdf"},
        {PrintedForm::citibank_card, "citibank_card.pdf"}, {PrintedForm::scb_account, "scb_account.pdf"},
        {PrintedForm::hsbc_card, "hsbc_card.pdf"}, {PrintedForm::trust_card, "trust_card.pdf"}};
    for (const auto& [form, name] : forms) {
        files.push_back((inputs.path() / name).string());
        fx::pdf_of_pages(fx::one_listing_statement(form, fx::synthetic_entries_of(form, 30, 10),
                                                   {"01 Oct 2024", "31 Oct 2024", 40, true}))
            .save(files.back());
    }
    RunReport report;
    const auto written = run_all(report, output.path());
    ASSERT_TRUE(report.run_failure.empty()) << report.run_failure;
    for (const FileReport& file : report.files) EXPECT_THAT(file.findings, ::testing::IsEmpty()) << file.format;
    expect_imported_cleanly(written);
    const std::string journal = testing::read_file(written.at(OutputFormat::hledger).at(0));
    for (const char* account : {"assets:bank:uob:", "liabilities:card:uob:1111", "liabilities:card:citibank:6349",
                                "assets:bank:standard-chartered:", "liabilities:card:hsbc:0000",
                                "liabilities:card:trust:1234"})
        EXPECT_NE(journal.find(account), std::string::npos) << account;
    const std::string ofx = testing::read_file(written.at(OutputFormat::ofx).at(0));
    for (const char* bank : {"<BANKID>7375</BANKID>", "<BANKID>9496</BANKID>"})
        EXPECT_NE(ofx.find(bank), std::string::npos) << bank;
}

TEST_F(ExportProgramsTest, CategorisedRowsGoToTheirCategoriesInTheQifFileAndTheJournals) {
    add_examples();
    // A category whose names each program must change to take it.
    categories = std::make_shared<const CategoryRules>(CategoryRules::from_text(
        "[[rule]]\ncategory = \"2024 Trip:Kids' taxis\"\ndescription = \"grab\"\ndirection = \"withdrawal\"\n" +
            std::string(starter_rules_text()),
        "rules.toml"));
    RunReport report;
    const auto written = run_all(report, output.path());
    ASSERT_TRUE(report.run_failure.empty()) << report.run_failure;
    expect_imported_cleanly(written);

    // What the consolidated file says of each row: its category, currency
    // and amount as the exports sign it.
    struct Categorised {
        std::string category;
        std::string currency;
        long long cents;
        bool operator<(const Categorised& other) const {
            return std::tie(category, currency, cents) < std::tie(other.category, other.currency, other.cents);
        }
    };
    const auto records = read_csv_records(testing::read_file(written.at(OutputFormat::consolidated).at(0)));
    ASSERT_EQ(records.at(0).size(), 9u);
    EXPECT_EQ(records[0][8], "Category");
    std::vector<Categorised> rows;
    for (std::size_t i = 1; i < records.size(); ++i) {
        const auto cents = [](const std::string& text) { return text.empty() ? 0 : read_cents(text).value(); };
        rows.push_back({records[i][8], records[i][7], cents(records[i][5]) - cents(records[i][4])});
    }
    std::size_t counted = 0;
    for (const CategoryCount& count : report.category_counts) counted += count.rows;
    EXPECT_EQ(counted, rows.size());

    // Each row's category is its QIF record's L line; an uncategorised row has none.
    std::multiset<std::pair<long long, std::string>> from_csv, from_qif;
    for (const Categorised& row : rows)
        from_csv.insert({row.cents, row.category == kUncategorised ? std::string() : row.category});
    long long amount = 0;
    std::string category;
    bool in_account_block = false;
    for (const std::string& line : lines_of(testing::read_file(written.at(OutputFormat::qif).at(0)))) {
        if (line == "!Account") in_account_block = true;
        if (in_account_block) {
            in_account_block = line != "^";
            continue;
        }
        if (!line.empty() && line[0] == 'T') amount = read_cents(line.substr(1)).value();
        if (!line.empty() && line[0] == 'L') category = line.substr(1);
        if (line == "^") {
            from_qif.insert({amount, category});
            category.clear();
        }
    }
    EXPECT_EQ(from_qif, from_csv);

    // hledger's balance of each category's account is what the rows of the
    // category add up to; beancount opens the same accounts in its names.
    const struct {
        const char* category;
        bool withdrawals;
        const char* hledger;
        const char* beancount;
    } accounts[] = {
        {"2024 Trip:Kids' taxis", true, "expenses:2024-trip:kids-taxis", "Expenses:X2024-Trip:Kids-taxis"},
        {"Food:Groceries", true, "expenses:food:groceries", "Expenses:Food:Groceries"},
        {"Income:Salary", false, "income:salary", "Income:Salary"},
        {"Uncategorised", false, "income:unknown", "Income:Unknown"},
    };
    const fs::path journal = written.at(OutputFormat::hledger).at(0);
    const std::string beancount = testing::read_file(written.at(OutputFormat::beancount).at(0));
    for (const auto& account : accounts) {
        std::map<std::string, long long> expected;
        for (const Categorised& row : rows)
            if (row.category == account.category && (row.cents < 0) == account.withdrawals)
                expected[row.currency] -= row.cents;
        ASSERT_FALSE(expected.empty()) << account.category;
        const ProgramResult balance = run_program("hledger -f '" + journal.string() + "' balance '^" +
                                                      account.hledger + "$' -N -O csv --layout=bare",
                                                  output.path());
        ASSERT_EQ(balance.status, 0) << balance.output;
        std::map<std::string, long long> balances;
        const auto lines = read_csv_records(balance.output);
        for (std::size_t i = 1; i < lines.size(); ++i) balances[lines[i].at(1)] = read_cents(lines[i].at(2)).value();
        EXPECT_EQ(balances, expected) << account.hledger;
        EXPECT_NE(beancount.find(std::string(" open ") + account.beancount + "\n"), std::string::npos) << account.beancount;
    }
}

#endif

}  // namespace
}  // namespace quillmere
