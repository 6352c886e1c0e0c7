// Categories by rules: which rule a row meets, the rules files that are
// refused and why, the starter set against the statements we generate, and
// the person's rules file made once and then left alone.
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "build_paths.h"
#include "dbs_statement_builder.h"
#include "ocbc_export_builder.h"
#include "core/text.h"
#include "report/category_rules.h"
#include "run/consolidation.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

using ::testing::HasSubstr;
using testing::TempDir;

RowToCategorise withdrawal(std::string_view description, long long cents, std::string_view account = "1") {
    return {description, account, RowDirection::withdrawal, cents};
}
RowToCategorise deposit(std::string_view description, long long cents, std::string_view account = "1") {
    return {description, account, RowDirection::deposit, cents};
}

struct RuleCase {
    const char* what;
    const char* rules;
    RowToCategorise row;
    const char* category;
};

TEST(CategoryRules, TheFirstRuleThatMatchesGivesTheCategory) {
    const RuleCase cases[] = {
        {"a piece of the description, either case", "[[rule]]\ncategory = \"Food\"\ndescription = \"FairPrice\"\n",
         withdrawal("NETS QR FAIRPRICE XTRA", 100), "Food"},
        {"white space runs count as one space", "[[rule]]\ncategory = \"Food\"\ndescription = \"cold storage\"\n",
         withdrawal("POS  COLD\tSTORAGE", 100), "Food"},
        {"no piece, no category", "[[rule]]\ncategory = \"Food\"\ndescription = \"fairprice\"\n",
         withdrawal("GIANT", 100), "Uncategorised"},
        {"a * pattern matches the whole description",
         "[[rule]]\ncategory = \"Taxi\"\ndescription = \"grab*sg\"\n", withdrawal("GRAB RIDES SG", 100), "Taxi"},
        {"a * pattern does not match a piece of it",
         "[[rule]]\ncategory = \"Taxi\"\ndescription = \"grab*sg\"\n", withdrawal("PAY GRAB RIDES SG 1", 100),
         "Uncategorised"},
        {"a * at either end", "[[rule]]\ncategory = \"Taxi\"\ndescription = \"*rides*\"\n",
         withdrawal("GRAB RIDES SG", 100), "Taxi"},
        {"any of a list", "[[rule]]\ncategory = \"Phone\"\ndescription = [\"singtel\", \"starhub\"]\n",
         withdrawal("STARHUB MOBILE", 100), "Phone"},
        {"the lowest amount is in", "[[rule]]\ncategory = \"Big\"\nmin = 100\n", withdrawal("X", 10000), "Big"},
        {"below the lowest", "[[rule]]\ncategory = \"Big\"\nmin = 100\n", withdrawal("X", 9999), "Uncategorised"},
        {"the highest amount, with cents, is in", "[[rule]]\ncategory = \"Small\"\nmax = 12.5\n",
         deposit("X", 1250), "Small"},
        {"above the highest", "[[rule]]\ncategory = \"Small\"\nmax = 12.5\n", deposit("X", 1251), "Uncategorised"},
        {"a row without an amount meets no bound", "[[rule]]\ncategory = \"Small\"\nmax = 12.5\n",
         RowToCategorise{"X", "1", RowDirection::any, std::nullopt}, "Uncategorised"},
        {"the direction", "[[rule]]\ncategory = \"Pay\"\ndescription = \"salary\"\ndirection = \"deposit\"\n",
         withdrawal("SALARY", 100), "Uncategorised"},
        {"the account", "[[rule]]\ncategory = \"Joint\"\naccount = \"*-789\"\n", withdrawal("X", 1, "123-456-789"),
         "Joint"},
        {"another account", "[[rule]]\ncategory = \"Joint\"\naccount = \"*-789\"\n", withdrawal("X", 1, "123-456"),
         "Uncategorised"},
        {"the first rule wins",
         "[[rule]]\ncategory = \"A\"\ndescription = \"fast\"\n[[rule]]\ncategory = \"B\"\ndescription = \"fast payment\"\n",
         withdrawal("FAST PAYMENT", 1), "A"},
        {"a later rule when an earlier one's other tests fail",
         "[[rule]]\ncategory = \"A\"\ndescription = \"fast payment\"\nmin = 50\n"
         "[[rule]]\ncategory = \"B\"\ndescription = \"fast\"\n",
         withdrawal("FAST PAYMENT", 1), "B"},
        {"a rule with no test takes every row", "[[rule]]\ncategory = \"Z\"\ndescription = \"never\"\n[[rule]]\ncategory = \"All\"\n",
         withdrawal("ANYTHING", 1), "All"},
        {"pieces inside one another (he, she, hers)",
         "[[rule]]\ncategory = \"A\"\ndescription = \"hers\"\n[[rule]]\ncategory = \"B\"\ndescription = \"he\"\n"
         "[[rule]]\ncategory = \"C\"\ndescription = \"she\"\n",
         withdrawal("USHERS", 1), "A"},
        {"letters beyond ASCII as they are", "[[rule]]\ncategory = \"Caf\u00E9\"\ndescription = \"caf\u00E9\"\n",
         withdrawal("LE CAF\u00E9 NOIR", 1), "Caf\u00E9"},
        {"no rules", "", withdrawal("ANYTHING", 1), "Uncategorised"},
    };
    for (const RuleCase& one : cases) {
        const CategoryRules rules = CategoryRules::from_text(one.rules, "rules.toml");
        EXPECT_EQ(rules.category_of(one.row), one.category) << one.what;
    }
}

TEST(CategoryRules, AgreesWithTryingEachRuleInTurn) {
    // Random patterns over a small alphabet find the automaton's faults:
    // pieces that end inside others, repeated pieces, and * patterns.
    std::mt19937 random(7);
    const auto random_text = [&](int longest, bool stars) {
        static const char kLetters[] = "abAB ";
        std::string text;
        const int length = 1 + static_cast<int>(random() % static_cast<unsigned>(longest));
        for (int i = 0; i < length; ++i)
            text += stars && random() % 5 == 0 ? '*' : kLetters[random() % 5];
        return text;
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<CategoryRule> list;
        for (int r = 0; r < 1 + static_cast<int>(random() % 12); ++r) {
            CategoryRule rule;
            rule.category = "C" + std::to_string(r);
            std::string pattern;
            do pattern = random_text(4, true);
            while (pattern.find_first_not_of("* ") == std::string::npos);
            rule.description.push_back(pattern);
            if (random() % 3 == 0) rule.direction = RowDirection::deposit;
            list.push_back(rule);
        }
        const CategoryRules rules(list);
        for (int row = 0; row < 50; ++row) {
            const std::string description = random_text(12, false);
            const RowToCategorise to_categorise{description, "1", row % 2 ? RowDirection::deposit : RowDirection::withdrawal, 1};
            std::string_view expected = kUncategorised;
            for (const CategoryRule& rule : list) {
                if (rule.direction != RowDirection::any && rule.direction != to_categorise.direction) continue;
                if (description_matches(rule.description.front(), description)) {
                    expected = rule.category;
                    break;
                }
            }
            ASSERT_EQ(rules.category_of(to_categorise), expected)
                << "round " << round << ", \"" << description << "\"";
        }
    }
}

TEST(CategoryRules, AMalformedFileIsRefusedNamingTheLineAndTheKey) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"[[rule]]\ndescription = \"x\"\n", "rules.toml, line 1: this rule has no category = \"...\""},
        {"[[rule]]\ncategory = \"A\"\ncolour = \"red\"\n", "rules.toml, line 3, colour: not a key a rule has"},
        {"[[rule]]\ncategory = \"A\"\ndirection = \"out\"\n",
         "rules.toml, line 3, direction: \"out\" is neither \"withdrawal\" nor \"deposit\""},
        {"[[rule]]\ncategory = \"A\"\nmin = \"ten\"\n", "rules.toml, line 3, min: an amount is a number"},
        {"[[rule]]\ncategory = \"A\"\nmin = -1\n", "rules.toml, line 3, min: an amount from 0"},
        {"[[rule]]\ncategory = \"A\"\nmin = 20\nmax = 10\n", "rules.toml, line 4, max: below this rule's min"},
        {"[[rule]]\ncategory = \"A\"\ndescription = \" * \"\n", "rules.toml, line 3, description: a pattern needs more"},
        {"[[rule]]\ncategory = \"A\"\ndescription = []\n", "rules.toml, line 3, description: an empty list"},
        {"[[rule]]\ncategory = \"A\"\ndescription = 5\n", "rules.toml, line 3, description: a text in quotes"},
        {"[[rule]]\ncategory = \"Food::Snacks\"\n", "rules.toml, line 2, category: \"Food::Snacks\": each part"},
        {"[[rule]]\ncategory = \"A\"\n[colours]\n", "rules.toml, line 3, colours: not a key a rules file has"},
        {"rule = 1\n", "rules.toml, line 1, rule: write each rule as a [[rule]] table"},
        {"[[rule]]\ncategory = \"A\n", "rules.toml, line 2: "},
        {"[[rule]]\ncategory = \"A\"\n\u00E9 = 1\n", "rules.toml, line 3: a character outside quotes that a rules file"},
    };
    for (const auto& one : cases) {
        try {
            (void)CategoryRules::from_text(one.text, "/home/me/rules.toml");
            ADD_FAILURE() << "accepted: " << one.text;
        } catch (const RulesError& refused) {
            EXPECT_THAT(refused.what(), HasSubstr(one.message)) << one.text;
        }
    }
}

TEST(CategoryRules, ARuleWrittenOutReadsBackTheSame) {
    CategoryRule rule;
    rule.category = "Food:Eating out";
    rule.description = {"ya kun \"kaya\" toast", "toast*box"};
    rule.account = {"*-789"};
    rule.min_cents = 1250;
    rule.max_cents = 100000;
    rule.direction = RowDirection::withdrawal;
    const std::string text = std::string(starter_rules_text()) + rule_file_text(rule);
    const CategoryRules read = CategoryRules::from_text(text, "rules.toml");
    const CategoryRule& back = read.rules().back();
    EXPECT_EQ(back.category, rule.category);
    EXPECT_EQ(back.description, rule.description);
    EXPECT_EQ(back.account, rule.account);
    EXPECT_EQ(back.min_cents, rule.min_cents);
    EXPECT_EQ(back.max_cents, rule.max_cents);
    EXPECT_EQ(back.direction, rule.direction);
}

TEST(CategoryRules, ANewRuleGoesBeforeTheOthersBelowTheOpeningComments) {
    CategoryRule rule;
    rule.category = "Family:Kids";
    rule.description = {"toys r us"};
    const struct {
        std::string text;
        std::size_t rules;
    } cases[] = {
        {std::string(starter_rules_text()), CategoryRules::from_text(starter_rules_text(), "rules.toml").rules().size()},
        {"# mine\n\n[[rule]]\ncategory = \"A\"\n", 1},
        {"# only a comment", 0},
        {"", 0},
    };
    for (const auto& one : cases) {
        const std::string text = rules_text_with_first(one.text, rule);
        const CategoryRules read = CategoryRules::from_text(text, "rules.toml");
        ASSERT_EQ(read.rules().size(), one.rules + 1) << one.text;
        EXPECT_EQ(read.rules().front().category, "Family:Kids");
        EXPECT_EQ(read.rules().front().description, rule.description);
        // What was there is all still there, in its order, the opening comment first.
        const std::string first_line = one.text.substr(0, one.text.find('\n'));
        EXPECT_EQ(text.substr(0, first_line.size()), first_line);
        const auto lines_of = [](const std::string& whole) {
            std::vector<std::string> lines;
            std::size_t at = 0;
            while (at < whole.size()) {
                const std::size_t end = std::min(whole.find('\n', at), whole.size());
                if (end > at) lines.push_back(whole.substr(at, end - at));
                at = end + 1;
            }
            return lines;
        };
        std::vector<std::string> kept = lines_of(text);
        for (const std::string& line : lines_of(rule_file_text(rule)))
            kept.erase(std::find(kept.begin(), kept.end(), line));
        EXPECT_EQ(kept, lines_of(one.text));
    }
}

// The starter set gives most rows of the examples and of the statements we
// generate a category; the share is printed for the record.
TEST(CategoryRules, TheStarterSetCategorisesMostRows) {
    TempDir folder;
    fixtures::dbs_statement_pdf(fixtures::synthetic_accounts(600, {"SINGAPORE DOLLAR", "US DOLLAR"}, 3), 40)
        .save(folder.file("dbs.pdf"));
    folder.write("ocbc.csv", fixtures::ocbc_export(2000, 5));
    std::vector<std::string> files = {folder.file("dbs.pdf"), folder.file("ocbc.csv")};
    for (const char* name : {"dbs_statement.pdf", "dbs_account_statement.pdf", "ocbc_card_statement.pdf",
                             "ocbc_export.csv", "dbs_card_export.csv"})
        files.push_back(std::string(testing::kExamplesDir) + "/" + name);
    const CategoryRules rules = CategoryRules::from_text(starter_rules_text(), "rules.toml");
    for (const std::string& file : files) {
        const GatheredTransactions gathered = gather_transactions({file});
        ASSERT_FALSE(gathered.transactions.empty()) << file;
        std::size_t categorised = 0;
        for (const TransactionRow& row : gathered.transactions)
            if (rules.category_of(view_of(row)) != kUncategorised) ++categorised;
        const double share = static_cast<double>(categorised) / static_cast<double>(gathered.transactions.size());
        std::printf("starter rules: %s: %zu of %zu rows categorised (%.1f %%)\n", std::string(base_name(file)).c_str(),
                    categorised, gathered.transactions.size(), share * 100);
        EXPECT_GE(share, 0.7) << file;
    }
}

// Rows as the five banks' real statements and exports word them, each with
// the category a person would give it; the starter set gives at least 80 %
// of them that category and never another one.
TEST(CategoryRules, TheStarterSetCategorisesRealShapedRowsOfEveryBank) {
    struct Row {
        const char* bank;
        RowToCategorise row;
        const char* category;  // "Uncategorised": nothing in it says what it was
    };
    const Row rows[] = {
        // DBS/POSB accounts
        {"DBS", withdrawal("Point-of-Sale Transaction NTUC FP-BEDOK 2 12/03", 4580), "Food:Groceries"},
        {"DBS", withdrawal("Debit Card Transaction GRAB* A-8FJ2K3 SINGAPORE SG 14MAR", 1230), "Transport:Ride hailing"},
        {"DBS", withdrawal("Advice FAST Payment / Receipt 12345678 to JOHN TAN OTHR", 5000), "Transfers:FAST"},
        {"DBS", deposit("Inward Credit-FAST ACME PTE LTD SALA", 500000), "Income:Salary"},
        {"DBS", deposit("Inward Credit-FAST 87654321 MARY TAN", 2000), "Transfers:FAST"},
        {"DBS", withdrawal("Funds Transfer TOP-UP TO PAYLAH! : 8123 4567", 5000), "Transfers:Other"},
        {"DBS", deposit("Interest Earned", 12), "Income:Interest"},
        {"DBS", withdrawal("Bill Payment DBS CARD 4119-XXXX-XXXX-1234", 120000), "Transfers:Card payment"},
        {"DBS", withdrawal("GIRO Payment SP SERVICES LTD", 11230), "Bills:Utilities"},
        {"DBS", withdrawal("Cash Withdrawal ATM 1234 ORCHARD", 10000), "Cash"},
        {"DBS", withdrawal("Service Charge FALL BELOW FEE", 500), "Fees"},
        {"DBS", withdrawal("Standing Instruction 0012345 CPF BOARD", 30000), "Government:CPF"},
        {"DBS", deposit("Salary ACME PTE LTD", 500000), "Income:Salary"},
        {"DBS", withdrawal("POS NETS BUS/MRT 123456", 120), "Transport:Public transport"},
        // OCBC accounts and cards
        {"OCBC", withdrawal("DEBIT PURCHASE 12/03/24 xx-1234 SHENG SIONG SUPERMARKET", 3260), "Food:Groceries"},
        {"OCBC", withdrawal("FAST PAYMENT to ANDREW LIM OTHR", 8000), "Transfers:FAST"},
        {"OCBC", withdrawal("PAYNOW-FAST to 9123XXXX", 2500), "Transfers:PayNow"},
        {"OCBC", deposit("GIRO - SALARY ACME PTE LTD", 500000), "Income:Salary"},
        {"OCBC", deposit("INTEREST CREDIT", 35), "Income:Interest"},
        {"OCBC", deposit("BONUS INTEREST 360 ACCOUNT", 2100), "Income:Interest"},
        {"OCBC", withdrawal("BILL PAYMENT OCBC CARD xx-9473", 45000), "Transfers:Card payment"},
        {"OCBC", withdrawal("NETS QR KOPITIAM SQUARE", 650), "Food:Eating out"},
        {"OCBC", deposit("CASH REBATE 365 CARD", 1240), "Income:Refunds"},
        {"OCBC", withdrawal("STARHUB MOBILE 81234567", 4200), "Bills:Phone and internet"},
        {"OCBC", deposit("PAYMENT BY INTERNET", 45000), "Transfers:Card payment"},
        {"OCBC", withdrawal("CCY CONVERSION FEE FOR: 250.00 SGD", 250), "Fees"},
        {"OCBC", withdrawal("FOODPANDA SINGAPORE SG", 2350), "Food:Delivery"},
        // UOB accounts and cards
        {"UOB", withdrawal("NETS DEBIT COLD STORAGE PLAZA", 4560), "Food:Groceries"},
        {"UOB", withdrawal("Bill Payment mBK-CITIBANK CARD", 120820), "Transfers:Card payment"},
        {"UOB", deposit("One Bonus Interest", 4512), "Income:Interest"},
        {"UOB", deposit("Inward Telegraphic Transfer", 150000), "Transfers:Other"},
        {"UOB", withdrawal("PAYNOW TRANSFER to MARY TAN", 3000), "Transfers:PayNow"},
        {"UOB", withdrawal("Misc DR-Debit Card SHOPEE SINGAPORE MP", 2590), "Shopping:Online"},
        {"UOB", withdrawal("KLOOK TRAVEL KUALA LUMPUR MY MYR 94.90", 2875), "Travel"},
        {"UOB", deposit("PAYMENT - THANK YOU", 50000), "Transfers:Card payment"},
        {"UOB", withdrawal("GRAB RIDES SINGAPORE", 1250), "Transport:Ride hailing"},
        {"UOB", withdrawal("SINGTEL-BILL PAYMENT", 6540), "Bills:Phone and internet"},
        // HSBC accounts and cards
        {"HSBC", withdrawal("PAYMENT TO JOHN TAN REF 1234", 15000), "Transfers:Other"},
        {"HSBC", deposit("SALARY ACME PTE LTD", 500000), "Income:Salary"},
        {"HSBC", withdrawal("NETS COLD STORAGE", 433), "Food:Groceries"},
        {"HSBC", withdrawal("GRAB*FOOD SINGAPORE SG", 2340), "Food:Delivery"},
        {"HSBC", withdrawal("AGODA.COM HOTEL BANGKOK TH THB 1,200.00", 4680), "Travel"},
        {"HSBC", deposit("PAYMENT - THANK YOU", 50000), "Transfers:Card payment"},
        {"HSBC", withdrawal("NETFLIX.COM SINGAPORE SG", 1998), "Bills:Subscriptions"},
        {"HSBC", withdrawal("ANNUAL FEE", 19260), "Fees"},
        // Citibank cards
        {"Citibank", withdrawal("SHOPEE SINGAPORE", 3590), "Shopping:Online"},
        {"Citibank", deposit("PAYMENT RECEIVED - THANK YOU", 20000), "Transfers:Card payment"},
        {"Citibank", withdrawal("BUS/MRT 246810 SINGAPORE SG", 340), "Transport:Public transport"},
        {"Citibank", withdrawal("FOREIGN TRANSACTION FEE", 120), "Fees"},
        {"Citibank", withdrawal("SINGAPORE AIRLINES SINGAPORE SG", 85000), "Travel"},
        {"Citibank", withdrawal("GUARDIAN HEALTH AND BEAUTY", 1290), "Health"},
        {"Citibank", withdrawal("TAKASHIMAYA (S) LTD", 15800), "Shopping"},
        {"Citibank", withdrawal("ZZ TRADING 8873", 4500), "Uncategorised"},
        // The kinds of rows every bank's files hold
        {"DBS", deposit("Advice MEPS Receipt ACME HOLDINGS", 100000), "Transfers:Other"},
        {"DBS", deposit("Cash Deposit Machine 1234", 20000), "Cash"},
        {"DBS", deposit("Cheque Deposit 123456", 30000), "Transfers:Other"},
        {"POSB", withdrawal("Funds Transfer I-BANK TOP-UP TO PAYLAH!", 2000), "Transfers:Other"},
        {"OCBC", withdrawal("ATM CASH WITHDRAWAL xx-1234 OCBC BISHAN", 10000), "Cash"},
        {"OCBC", withdrawal("AXS PTE LTD SINGAPORE SG", 15000), "Bills:Other"},
        {"OCBC", withdrawal("7-ELEVEN 1234 SINGAPORE SG", 450), "Food:Groceries"},
        {"UOB", withdrawal("MCST 1234 MAINTENANCE FEE", 45000), "Housing:Condo"},
        {"UOB", withdrawal("Inter-Bank GIRO IRAS", 120000), "Government:Tax"},
        {"UOB", withdrawal("LATE CHARGE", 10000), "Fees"},
        {"Citibank", withdrawal("APPLE.COM/BILL ITUNES.COM IE", 398), "Bills:Subscriptions"},
        {"Citibank", withdrawal("CIRCLES.LIFE SINGAPORE SG", 2800), "Bills:Phone and internet"},
        {"Citibank", withdrawal("SIMPLYGO BUS/MRT SINGAPORE SG", 210), "Transport:Public transport"},
        {"Citibank", withdrawal("GOJEK SINGAPORE SG", 1570), "Transport:Ride hailing"},
        {"Citibank", withdrawal("PRUDENTIAL ASSURANCE CO", 25000), "Bills:Insurance"},
        {"HSBC", withdrawal("UNIQLO ION ORCHARD", 5990), "Shopping"},
        {"HSBC", withdrawal("DON DON DONKI OREC", 2380), "Food:Groceries"},
        {"HSBC", withdrawal("CHEERS 1234 SINGAPORE", 320), "Food:Groceries"},
        {"HSBC", withdrawal("SINGPOST SAM", 1200), "Bills:Other"},
    };
    const CategoryRules rules = CategoryRules::from_text(starter_rules_text(), "rules.toml");
    std::size_t as_expected = 0;
    for (const Row& row : rows) {
        const std::string_view category = rules.category_of(row.row);
        if (category == row.category) {
            ++as_expected;
        } else {
            // A wrong category is worse than none.
            EXPECT_EQ(category, kUncategorised) << row.bank << ": " << row.row.description;
        }
    }
    const double share = static_cast<double>(as_expected) / static_cast<double>(std::size(rows));
    std::printf("starter rules: %zu of %zu real-shaped rows of five banks as a person would have them (%.1f %%)\n",
                as_expected, std::size(rows), share * 100);
    EXPECT_GE(share, 0.8);
}

TEST(CategoryRules, ThePersonalFileIsMadeOnceAndNeverReplaced) {
    TempDir settings;
    const std::filesystem::path file = personal_rules_file(settings.path() / "quillmere");
    EXPECT_EQ(testing::read_file(file), starter_rules_text());
    settings.write("quillmere/rules.toml", "[[rule]]\ncategory = \"Mine\"\n");
    EXPECT_EQ(personal_rules_file(settings.path() / "quillmere"), file);
    EXPECT_EQ(CategoryRules::from_file(file).categories(), std::vector<std::string>{"Mine"});
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(settings.path() / "quillmere"),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(CategoryRules, AFileThatCannotBeReadIsNamed) {
    TempDir folder;
    EXPECT_THAT([&] { (void)CategoryRules::from_file(folder.path() / "missing.toml"); },
                ::testing::ThrowsMessage<RulesError>(HasSubstr("cannot read rules file")));
}

}  // namespace
}  // namespace quillmere
