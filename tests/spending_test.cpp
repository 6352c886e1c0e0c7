// Where the money went: the payee a description names, and the summary the
// Spending tab draws, against sums worked out here from the file written.
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bank_export_builder.h"
#include "build_paths.h"
#include "dbs_statement_builder.h"
#include "ocbc_export_builder.h"
#include "statement_pdf_builder.h"
#include "sources/csv_reader.h"
#include "core/number_text.h"
#include "core/text.h"
#include "outputs/written_rows.h"
#include "report/category_rules.h"
#include "report/spending.h"
#include "run/consolidation.h"
#include "run/written_categories.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

TEST(Spending, ThePayeeIsWhoWasPaidNotTheKindOfTransaction) {
    // Each pair is a description and the payee expected from it. The wording of the transaction,
    // masked card numbers, dates and a trailing place or OTHR go, while runs of spaces and line
    // breaks become one space. A name is cut after five words, so "A B C D E F G" gives "A B C D
    // E".
    const std::pair<const char*, const char*> cases[] = {
        {"GIRO - SP SERVICES NTUC FAIRPRICE", "SP SERVICES NTUC FAIRPRICE"},
        {"FAST PAYMENT to JOHN TAN OTHR", "JOHN TAN"},
        {"NETS QR PAYMENT to JOHN TAN OTHR", "JOHN TAN"},
        {"BILL PAYMENT xx-1234 COLD STORAGE", "COLD STORAGE"},
        {"DEBIT PURCHASE 12/03/24 NTUC FAIRPRICE", "NTUC FAIRPRICE"},
        {"Point-of-Sale Transaction GRAB*RIDES", "GRAB*RIDES"},
        {"Bill Payment mBK-CITIBANK CARD", "mBK-CITIBANK CARD"},
        {"NETS DEBIT COLD STORAGE PLAZA", "COLD STORAGE PLAZA"},
        {"Advice FAST Payment / Receipt ACME PTE LTD", "ACME PTE LTD"},
        {"-9489 KOUFU PTE LTD Singapore SGP", "KOUFU PTE LTD"},
        {"MCDONALD'S (TAM KIOSK) SI NG 22FEB", "MCDONALD'S (TAM KIOSK)"},
        {"GRAB  RIDES\nSINGAPORE SG", "GRAB RIDES"},
        {"A B C D E F G", "A B C D E"},
        // Only the kind, a reference or numbers: no payee named.
        {"GIRO BILL REF 1148", ""},
        {"ATM WITHDRAWAL", ""},
        {"FAST PAYMENT to PAYEE REF 778", "PAYEE"},
        {"12345 - 678", ""},
    };
    for (const auto& [description, payee] : cases) EXPECT_EQ(payee_of(description), payee) << description;
}

TEST(Spending, BeyondEightCategoriesTheRestAreOther) {
    SpendingTally tally;
    tally.start_file(0);
    const std::vector<std::string> categories = {"A", "B", "C", "D", "E", "F", "G", "H", "I:x", "J:y"};
    for (std::size_t i = 0; i < categories.size(); ++i) {
        TransactionRowView row{"f.csv", "1", "2024/03/05", "SHOP", 100.0 * static_cast<double>(categories.size() - i),
                               std::nullopt, 0, "SGD", {}, {}};
        tally.add(row, categories[i]);
    }
    // The rows were tallied under file 0, so the report is given one file entry to stand for it.
    RunReport report;
    report.files.emplace_back();
    const SpendingSummary summary = tally.summary(report);
    EXPECT_EQ(summary.categories, (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G", "H", "Other"}));
    ASSERT_EQ(summary.months.size(), 1u);
    // Withdrawals run parallel to the categories, so the last one belongs to "Other". Sums are
    // held in cents: 200.00 and 100.00 give 20000 + 10000.
    EXPECT_EQ(summary.months[0].withdrawals.back(), 20000 + 10000);  // I and J
}

// The run's summary of the examples by the starter rules: each month's
// withdrawals and deposits in the main currency are those of the rows the
// consolidated file holds, the months run without a gap, and a card's
// balance is drawn as what is owed.
TEST(Spending, TheRunsMonthsAddUpToTheRowsWritten) {
    testing::TempDir output;
    std::vector<std::string> files;
    for (const char* name : {"dbs_statement.pdf", "dbs_account_statement.pdf", "ocbc_card_statement.pdf",
                             "ocbc_export.csv", "dbs_card_export.csv"})
        files.push_back(std::string(testing::kExamplesDir) + "/" + name);
    RunSettings settings;
    settings.spending = std::make_shared<const CategoryRules>(CategoryRules::from_text(starter_rules_text(), "rules.toml"));
    RunReport report;
    consolidate(files, output.path(), settings, report);
    // A failed run stops the test here with its own message, before the optional summary and the
    // written file's path are dereferenced below.
    ASSERT_TRUE(report.run_failure.empty()) << report.run_failure;
    ASSERT_TRUE(report.spending);
    const SpendingSummary& spending = *report.spending;
    EXPECT_EQ(spending.currency, "SGD");

    // The expected sums come from the written file alone, not from the tally, so a mistake in the
    // tally can't hide in both sides. Record 0 is the header, which is why the loop starts at 1.
    const CsvRecords records = CsvRecords::read(testing::read_file(*report.written_file));
    std::map<int, long long> withdrawn, deposited;
    std::size_t other_currencies = 0;
    for (std::size_t i = 1; i < records.size(); ++i) {
        const std::vector<std::string> cells = records.cells(i);
        // Rows in another currency can't be added to SGD sums; they are only counted, and the
        // summary must report the same count.
        if (cells[7] != "SGD") {
            ++other_currencies;
            continue;
        }
        // Year and month make one sortable key: "2024/03/05" gives 2024 * 100 + 3 = 202403. The
        // positions rely on the date being written year first with two digits for the month.
        const int month = std::stoi(cells[2].substr(0, 4)) * 100 + std::stoi(cells[2].substr(5, 2));
        if (!cells[4].empty()) withdrawn[month] += read_cents(cells[4]).value();
        if (!cells[5].empty()) deposited[month] += read_cents(cells[5]).value();
    }
    EXPECT_EQ(spending.rows_in_other_currencies, other_currencies);
    std::map<int, long long> drawn_withdrawn, drawn_deposited;
    for (std::size_t i = 0; i < spending.months.size(); ++i) {
        const SpendingSummary::Month& month = spending.months[i];
        // Counting months from year 0 lets the step cross a year's end: December 2023 is 24288 and
        // January 2024 is 24289, a difference of 1 like any other neighbours.
        if (i > 0) {
            const SpendingSummary::Month& before = spending.months[i - 1];
            EXPECT_EQ(month.year * 12 + month.month, before.year * 12 + before.month + 1);
        }
        ASSERT_EQ(month.withdrawals.size(), spending.categories.size());
        long long sum = 0;
        for (long long amount : month.withdrawals) sum += amount;
        // A month without movements is still in the summary, to keep the months unbroken, but has
        // no entry in the maps made from the file. Leaving zero sums out lets the maps be compared
        // whole.
        if (sum != 0) drawn_withdrawn[month.year * 100 + month.month] = sum;
        if (month.deposits != 0) drawn_deposited[month.year * 100 + month.month] = month.deposits;
    }
    EXPECT_EQ(drawn_withdrawn, withdrawn);
    EXPECT_EQ(drawn_deposited, deposited);

    // The loop checks the balance only if it meets this card, so the flag makes a missing account
    // fail the test instead of passing unnoticed.
    bool saw_card = false;
    for (const SpendingSummary::Balances& account : spending.accounts) {
        ASSERT_FALSE(account.days.empty()) << account.account;
        if (account.account == "OCBC XXXX-XXXX-XXXX-9473") {
            saw_card = true;
            EXPECT_TRUE(account.card);
            EXPECT_EQ(account.days.back(), (std::pair<int, long long>{20241227, 240454}));  // owed, from -2404.54
        }
    }
    EXPECT_TRUE(saw_card);
    ASSERT_FALSE(spending.top_payees.empty());
    EXPECT_LE(spending.top_payees.size(), 20u);
    // Payees must come with the largest withdrawals first; equal amounts may stand in either
    // order.
    for (std::size_t i = 1; i < spending.top_payees.size(); ++i)
        EXPECT_GE(spending.top_payees[i - 1].withdrawals, spending.top_payees[i].withdrawals);
}

// Who the money went to, on every kind of file we have: the examples, the
// generated statements of each PDF form and the generated exports.
TEST(Spending, NoTopPayeeIsAKindOfTransaction) {
    testing::TempDir folder;
    std::vector<std::string> files;
    for (const char* name : {"dbs_statement.pdf", "dbs_account_statement.pdf", "ocbc_card_statement.pdf",
                             "ocbc_export.csv", "dbs_card_export.csv"})
        files.push_back(std::string(testing::kExamplesDir) + "/" + name);
    using fixtures::PrintedForm;
    for (const PrintedForm form :
         {PrintedForm::dbs_account, PrintedForm::ocbc_account, PrintedForm::dbs_card, PrintedForm::ocbc_card}) {
        // The form's number keeps the file names apart, so no statement overwrites another. The
        // path is added first and the file then saved to files.back().
        files.push_back(folder.file("form" + std::to_string(static_cast<int>(form)) + ".pdf"));
        fixtures::pdf_of_pages(fixtures::one_listing_statement(form, fixtures::synthetic_entries_of(form, 60, 5),
                                                               {"", "23 May 2024"}))
            .save(files.back());
    }
    files.push_back(folder.file("dbs.pdf"));
    fixtures::dbs_statement_pdf(fixtures::synthetic_accounts(200, {"SINGAPORE DOLLAR"})).save(files.back());
    files.push_back(folder.write("ocbc.csv", fixtures::ocbc_export(200)));
    using fixtures::BankExportForm;
    for (const BankExportForm form : {BankExportForm::dbs_account_2016, BankExportForm::dbs_account_2025,
                                      BankExportForm::dbs_card, BankExportForm::ocbc_card}) {
        files.push_back(folder.file("export" + std::to_string(static_cast<int>(form)) + ".csv"));
        // The stream is closed at the end of each turn, so the export is completely on disk before
        // consolidate reads it. Binary mode keeps the line endings exactly as the builder writes
        // them.
        std::ofstream out(files.back(), std::ios::binary);
        fixtures::write_bank_export(out, form, 200);
    }
    RunSettings settings;
    settings.spending = std::make_shared<const CategoryRules>(CategoryRules::from_text(starter_rules_text(), "rules.toml"));
    RunReport report;
    // The output goes to a folder of its own below the one that holds the generated inputs.
    consolidate(files, folder.path() / "out", settings, report);
    ASSERT_TRUE(report.spending);
    // Without enough payees the loop below would prove little, and with none it would pass without
    // checking anything.
    ASSERT_GE(report.spending->top_payees.size(), 10u);
    for (const SpendingSummary::Payee& payee : report.spending->top_payees) {
        // find is case-sensitive, so the name is raised to capitals to match the list. It also
        // looks inside words: a payee called BREAKFAST would fail on FAST, which matters when
        // names are added to the fixtures.
        const std::string name = ascii_upper(payee.name);
        for (const char* kind : {"GIRO", "FAST", "PAYMENT", "PURCHASE", "NETS", "TRANSFER", "WITHDRAWAL", "POS",
                                 "TRANSACTION", "PAYNOW", "IBG", "INTERBANK", "ADVICE"})
            EXPECT_EQ(name.find(kind), std::string::npos) << payee.name;
    }
}

// The rows a run wrote, categorised again from the file without reading the
// statements, sum up as the run did; a rule put first changes exactly the
// rows it matches that had another category.
TEST(Spending, TheWrittenRowsGiveTheRunsSummaryAgainAndCountWhatARuleChanges) {
    testing::TempDir output;
    std::vector<std::string> files;
    for (const char* name : {"dbs_statement.pdf", "ocbc_card_statement.pdf", "ocbc_export.csv", "dbs_card_export.csv"})
        files.push_back(std::string(testing::kExamplesDir) + "/" + name);
    // The same rules serve the run, the second summary and the comparison of rules below, so any
    // difference in the summaries can't come from the rules.
    const CategoryRules starter = CategoryRules::from_text(starter_rules_text(), "rules.toml");
    RunSettings settings;
    settings.spending = std::make_shared<const CategoryRules>(starter);
    RunReport report;
    consolidate(files, output.path(), settings, report);
    ASSERT_TRUE(report.spending);
    // The text is kept in a variable declared before the rows, so it outlives them.
    const std::string bytes = testing::read_file(*report.written_file);
    const WrittenRows written(bytes);
    const SpendingSummary again = written_spending(written, report, starter);
    EXPECT_EQ(again.currency, report.spending->currency);
    EXPECT_EQ(again.categories, report.spending->categories);
    // Sizes are asserted before the loops, since indexing past the end of a shorter list would be
    // undefined.
    ASSERT_EQ(again.months.size(), report.spending->months.size());
    for (std::size_t i = 0; i < again.months.size(); ++i) {
        EXPECT_EQ(again.months[i].withdrawals, report.spending->months[i].withdrawals) << i;
        EXPECT_EQ(again.months[i].deposits, report.spending->months[i].deposits) << i;
    }
    ASSERT_EQ(again.accounts.size(), report.spending->accounts.size());
    for (std::size_t i = 0; i < again.accounts.size(); ++i) {
        EXPECT_EQ(again.accounts[i].account, report.spending->accounts[i].account);
        EXPECT_EQ(again.accounts[i].card, report.spending->accounts[i].card);
        EXPECT_EQ(again.accounts[i].days, report.spending->accounts[i].days);
    }
    // Payees are compared by position and amount only, not by name.
    ASSERT_EQ(again.top_payees.size(), report.spending->top_payees.size());
    for (std::size_t i = 0; i < again.top_payees.size(); ++i)
        EXPECT_EQ(again.top_payees[i].withdrawals, report.spending->top_payees[i].withdrawals);

    // Comparing a rule list with itself must count nothing; this is the baseline for the count
    // that follows.
    EXPECT_EQ(rows_changed(written, starter, starter), 0u);
    CategoryRule grab;
    grab.category = "Travel";
    grab.description = {"grab"};
    // The new rule goes before the starter rules so that it decides for rows which a later rule
    // would match as well. Put last, it would lose those rows and the count would fall short.
    std::vector<CategoryRule> list{grab};
    list.insert(list.end(), starter.rules().begin(), starter.rules().end());
    // The expected count is made by a plain search of the description, in small letters so that
    // "GRAB*RIDES" counts too. It equals the rows changed only as long as the starter rules put
    // none of these rows in "Travel" already.
    std::size_t with_grab = 0;
    for (std::size_t i = 0; i < written.size(); ++i)
        if (ascii_lower(written.cells(i).at(3)).find("grab") != std::string::npos) ++with_grab;
    // With no such row both counts would be 0 and the last check would pass without testing the
    // rule.
    ASSERT_GT(with_grab, 0u);
    EXPECT_EQ(rows_changed(written, starter, CategoryRules(list)), with_grab);
}

}  // namespace
}  // namespace quillmere
