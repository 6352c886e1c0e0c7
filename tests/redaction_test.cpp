// Redacted copies of statements, for a person to share a file that fails:
// none of the person's words survive, and the copy reads as the file does.
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bank_export_builder.h"
#include "build_paths.h"
#include "core/platform.h"
#include "core/text.h"
#include "outputs/redacted_copy.h"
#include "outputs/redaction.h"
#include "redacted_lines.h"
#include "run/consolidation.h"
#include "statement_pdf_builder.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

using fixtures::BankExport;
using fixtures::BankExportForm;
using fixtures::PrintedCard;
using fixtures::printed_entry;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(Redactor, KeepsDatesAmountsAndLabelsAndReplacesEverythingElseAlike) {
    const char* const kept[] = {
        "01 Oct 2024 to 31 Oct 2024",   "LAST MONTH'S BALANCE 412.16",     "02/07 (750.00 )",
        "SUBTOTAL 10,500.00CR",         "01-08-2023 24-08-2023 S$22,800",  "Balance Brought Forward 53,816.37",
        "CURRENCY: HONG KONG DOLLAR",   "Page 2 of 5",                     "BALANCE B/F",
        "Transaction date,Withdrawals (SGD)",
    };
    // A new Redactor for each text, so that nothing remembered from one can affect the next.
    for (const char* text : kept) {
        Redactor redactor;
        EXPECT_EQ(redactor.text(text), text);
    }
    // One Redactor serves the rest of the test, because the replacement of "Tan" is compared with
    // what this call gave for it.
    Redactor redactor;
    const std::string name = redactor.text("JOHN Tan-Lee  paid 3x");
    // This must stop the test on a mismatch: the loop below uses one index for both strings.
    ASSERT_EQ(name.size(), std::string("JOHN Tan-Lee  paid 3x").size());
    // Case, punctuation and spacing stay; the letters and digits do not.
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char was = "JOHN Tan-Lee  paid 3x"[i];
        const char now = name[i];
        // Folds a character to its kind: "J" to "A", "o" to "a", "3" to "9", and a space or hyphen
        // to itself. Equal kinds at each position mean that the shape of the text was kept.
        const auto kind = [](char c) {
            return is_ascii_digit(c) ? '9' : c >= 'A' && c <= 'Z' ? 'A' : c >= 'a' && c <= 'z' ? 'a' : c;
        };
        EXPECT_EQ(kind(now), kind(was)) << name;
    }
    EXPECT_EQ(name.find("JOHN"), std::string::npos);
    EXPECT_EQ(name.find("Tan"), std::string::npos);
    // The same word is always the same word in one file.
    EXPECT_EQ(redactor.text("Tan"), name.substr(5, 3));
    // Cells that are a date or an amount stay whole; a long number is a
    // reference, and a number in scientific form too.
    for (const char* cell : {"27 Jan 2026", "21-Nov-17", "SGD 5,000.00", " 12.30", "640", ""})
        EXPECT_EQ(redactor.cell(cell), cell);
    // The whole cell is compared, so one changed character is enough to pass.
    for (const char* cell : {"1234567890123", "7.22E+11", "OCBC 365 Credit Card 1111-2222-3333-4444"})
        EXPECT_NE(redactor.cell(cell), cell);
    // The bank's name stays in a cell whose card number is replaced, so such a cell is redacted in
    // part and not as a whole.
    EXPECT_THAT(redactor.cell("OCBC 365 Credit Card 1111-2222-3333-4444"), HasSubstr("OCBC"));
}

// What reading a file gives, without the texts the redaction changes.
struct Outcome {
    FileOutcome outcome;
    // Date, withdrawal, deposit, balance and currency. The account and the description are left
    // out, since redaction may change them.
    std::vector<std::tuple<std::string, std::optional<double>, std::optional<double>, double, std::string>> rows;
    // Only the names of the checks, as the text of a finding can quote a line of the file and
    // would then differ in the copy.
    std::vector<std::string> checks;
    std::size_t sections;

    // Amounts are compared as exact doubles, with no tolerance: the copy must print the same
    // digits as the original.
    bool operator==(const Outcome&) const = default;
    // GoogleTest finds this by its name and uses it when a comparison fails; it would otherwise
    // show the bytes of the struct.
    friend void PrintTo(const Outcome& outcome, std::ostream* out) {
        *out << "outcome " << static_cast<int>(outcome.outcome) << ", " << outcome.rows.size() << " rows, "
             << outcome.sections << " sections, findings " << ::testing::PrintToString(outcome.checks);
    }
};

// Only one path is passed in, so the report's first file is the one asked about.
Outcome outcome_of(const std::string& path) {
    const GatheredTransactions read = gather_transactions({path});
    Outcome outcome{read.report.files.at(0).outcome, {}, {}, read.report.files.at(0).sections.size()};
    for (const TransactionRow& row : read.transactions)
        outcome.rows.emplace_back(row.transaction_date, row.withdrawal_amount, row.deposit_amount, row.balance,
                                  row.currency);
    for (const Finding& finding : read.report.files.at(0).findings) outcome.checks.push_back(finding.check);
    return outcome;
}

// `folder` must be declared before `in_folder`, because members are initialised in that order and
// the second takes its path from the first.
class RedactedCopyTest : public ::testing::Test {
protected:
    testing::TempDir folder;
    testing::WorkingDirectory in_folder{folder.path()};

    // Redacts `original`, checks that none of `private_words` is left and
    // that the copy reads as the original does.
    void check_copy(const std::string& original, const std::vector<std::string>& private_words) {
        // The returned path is used from here on, as the name written may differ from the one
        // asked for when that is taken.
        const std::filesystem::path written =
            save_redacted_copy(original, folder.path() / redacted_copy_name(original));
        const std::string copy = testing::read_file(written);
        for (const std::string& word : private_words) {
            // A word the fixture never held would be missing from the copy too and prove nothing.
            // For a PDF this looks in the raw bytes, so the words must stand there as plain text.
            EXPECT_THAT(testing::read_file(original), HasSubstr(word)) << "the fixture holds it";
            EXPECT_THAT(copy, Not(HasSubstr(word)));
        }
        std::string readable = platform::utf8_from_path(written);
        if (written.extension() == ".txt") {  // a PDF's words, made a PDF again
            readable = folder.file(written.stem().string() + ".pdf");
            fixtures::pdf_of_redacted_lines(copy).save(readable);
        }
        // Two files that both give no rows would compare as equal, so the original has to give
        // some first.
        const Outcome expected = outcome_of(original);
        EXPECT_FALSE(expected.rows.empty());
        EXPECT_EQ(outcome_of(readable), expected);
    }
};

// Some private words, such as "Passbook" and "INFINITY", are in none of the entries here. They
// come from what the builders write around the entries, and check_copy fails if a builder stops
// writing them.
TEST_F(RedactedCopyTest, AnExportsCopyHasNoneOfItsWordsAndReadsTheSame) {
    BankExport account(BankExportForm::dbs_account_2016);
    account.entries = {{2018, 2, 27, "MCDONALD'S (TAM KIOSK)|SI NG 22FEB|", 780, 0},
                       {2018, 2, 26, "SALARY|ACME   PTE LTD|", 0, 150000}};
    BankExport card(BankExportForm::dbs_card);
    card.entries = {{2026, 1, 31, "AMAZON MARKETPLACE", 1250, 0, true}, {2026, 1, 30, "PAYMENT - THANK YOU", 0, 50000}};
    BankExport cards(BankExportForm::ocbc_card);
    cards.entries = {{2024, 9, 2, "KOUFU PTE LTD", 260, 0}, {2024, 9, 2, "SHOPEE", 1000, 0, false, 1}};
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> private_words;
    } cases[] = {
        {"a DBS account export", account.text(), {"MCDONALD", "KIOSK", "ACME", "Passbook", "45678"}},
        {"a DBS card export", card.text(), {"AMAZON", "MARKETPLACE", "THANK", "5420-1234-5678"}},
        {"an OCBC card export with a supplementary card", cards.text(), {"KOUFU", "SHOPEE", "INFINITY", "2222-2222"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        check_copy(folder.write(std::string(c.name) + ".csv", c.text), c.private_words);
    }
}

// The private words cover names, parts of card and account numbers, merchants, and the reference
// number printed on a line below its entry. "2926" stands in both card numbers, so neither card
// may keep it.
TEST_F(RedactedCopyTest, APdfStatementsWordsHaveNoneOfItsWordsAndReadTheSame) {
    PrintedCard principal{"DJ PARANCA", "5488-2926-6730-9473", 41216, {}, 0};
    principal.entries = {printed_entry("28/12", "AMAZON MARKETPLACE", 2000, false, {"FOREIGN CURRENCY USD 15.00"}),
                         printed_entry("02/01", "PAYMENT BY INTERNET", 41216, true),
                         printed_entry("06/01", "REFUND SHOPEE", 75000, true, {"REF NO: 1168 4400 2211"})};
    PrintedCard supplementary{"AN PARANCA", "5488-2926-6730-9481", std::nullopt,
                              {printed_entry("07/01", "NTUC FAIRPRICE", 144960)}, 0};
    fixtures::PrintedAccount savings{"120-34567-8", 123456, {}};
    savings.entries = {printed_entry("01 Oct", "FAST Collection", 10000, true, {"FROM JOHN TAN", "OTHR"}),
                       printed_entry("03 Oct", "NETS QR PAYMENT", 2550)};
    const auto save = [this](const std::string& name, const fixtures::PrintedPages& pages) {
        fixtures::pdf_of_pages(pages).save(folder.file(name));
        return folder.file(name);
    };
    check_copy(save("cards.pdf", fixtures::ocbc_card_statement({principal, supplementary}, {"", "15 JAN 2025"})),
               {"PARANCA", "2926", "AMAZON", "SHOPEE", "FAIRPRICE", "1168 4400"});
    check_copy(save("account.pdf", fixtures::dbs_account_statement({savings})), {"JOHN", "TAN", "34567", "OTHR"});
}

// No private words are given, so this checks only that the copy reads as the example does. The
// list must name files that give rows, as check_copy demands at least one.
TEST_F(RedactedCopyTest, TheExamplesReadTheSameRedacted) {
    for (const char* name : {"dbs_statement.pdf", "dbs_account_statement.pdf", "ocbc_card_statement.pdf",
                             "dbs_card_export.csv", "ocbc_export.csv"}) {
        SCOPED_TRACE(name);
        check_copy((std::filesystem::path(testing::kExamplesDir) / name).string(), {});
    }
}

// The name asked for is a wish: where "copy.csv" exists, the copy goes to "copy_2.csv" and the old
// file keeps its text.
TEST_F(RedactedCopyTest, ACopyNeverReplacesAFileAndAWorkbookIsRefused) {
    const std::string original = folder.write("export.csv", BankExport(BankExportForm::dbs_card).text());
    const std::string taken = folder.write("copy.csv", "mine");
    EXPECT_EQ(save_redacted_copy(original, taken).filename(), "copy_2.csv");
    EXPECT_EQ(testing::read_file(taken), "mine");
    EXPECT_EQ(redacted_copy_name(original), "export-redacted.csv");
    // The file is named .csv but starts with the zip signature and names a workbook part, so the
    // refusal has to come from the content and not from the extension.
    const std::string workbook = folder.write("book.csv", std::string("PK\x03\x04xl/workbook.xml"));
    try {
        save_redacted_copy(workbook, folder.path() / "out.csv");
        // Reached only when nothing was thrown. Without it the test would pass if the workbook
        // were accepted.
        ADD_FAILURE() << "a workbook was redacted";
    } catch (const std::runtime_error& refused) {
        EXPECT_THAT(refused.what(), HasSubstr("cannot redact " + workbook + ": it is an Excel workbook (.xlsx)"));
    }
    // The refusal has to leave no empty or half-written output behind.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "out.csv"));
}

}  // namespace
}  // namespace quillmere
