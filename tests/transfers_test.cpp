// Money moved between a person's own accounts and cards, paired across the
// files of a run: the rules of a pair, a year of a household's exports with
// its decoys, and what the pairs do to the report, the categories, the
// journals, QIF, YNAB and the spending summary.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <tuple>
#include <sstream>

#include "build_paths.h"
#include "cli_program.h"
#include "sources/csv_reader.h"
#include "core/number_text.h"
#include "formats/layout_forms.h"
#include "household_builder.h"
#include "parsers/mapped/layout_file.h"
#include "report/category_rules.h"
#include "report/report_json.h"
#include "run/consolidation.h"
#include "temp_dir.h"
#include "transfers/transfer_matching.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A row of a made-up run, for the matcher alone.
struct Row {
    // Index into the list of files given to match_rows, and the number that start_file gets.
    std::size_t file;
    std::string account;
    std::string date;
    std::string description;
    // Amounts are in cents, and a row sets one of the two. Zero means that the row has no amount
    // on that side.
    long long out = 0;
    long long in = 0;
    std::string currency = "SGD";
};

// What the matcher is told of a file before its rows. The position in the vector is the number
// that Row::file refers to.
struct FileOf {
    std::string bank;
    bool card = false;
};

// The pairs as "out account date > in account date", the possible rows as
// "account date", from the rows handed over file by file.
struct Matched {
    std::vector<std::string> pairs;
    std::vector<std::string> possible;
};

// Runs the rows through a matcher of its own and flattens the answer into texts that a test can
// compare. The pairs and possible rows keep the order the matcher gave them, so a caller that
// doesn't care about order has to sort.
Matched match_rows(const std::vector<FileOf>& files, const std::vector<Row>& rows,
                   const std::vector<std::size_t>& file_order = {}) {
    TransferMatcher matcher;
    std::vector<std::size_t> order = file_order;
    // With no order given, the files go in as listed: 0, 1, 2 and so on.
    if (order.empty())
        for (std::size_t i = 0; i < files.size(); ++i) order.push_back(i);
    // A file in the order is started even if the test has no rows for it. Rows of one file keep
    // their order from the list, so only the order of files changes between runs.
    for (const std::size_t file : order) {
        // This has to come before the file's rows, because add is given no file and so can only go
        // by the one started last.
        matcher.start_file(file, files[file].bank, files[file].card);
        for (const Row& row : rows) {
            if (row.file != file) continue;
            TransactionRowView view;
            view.account_number = row.account;
            view.transaction_date = row.date;
            view.description = row.description;
            // A zero leaves the amount unset, so the matcher sees a row with one side and not a
            // second amount of 0.00. 50000 cents become 500.0.
            if (row.out != 0) view.withdrawal_amount = static_cast<double>(row.out) / 100.0;
            if (row.in != 0) view.deposit_amount = static_cast<double>(row.in) / 100.0;
            view.currency = row.currency;
            matcher.add(view);
        }
    }
    // Matching waits until the last file is in, since the other half of a transfer may stand in
    // any of them.
    Matched matched;
    const TransferMatches found = matcher.match();
    for (const TransferPair& pair : found.pairs)
        matched.pairs.push_back(pair.out.account + ' ' + pair.out.date + " > " + pair.in.account + ' ' + pair.in.date);
    // The groups run together here. A test that needs to know which rows belong to one group must
    // ask the matcher itself.
    for (const PossibleTransfer& possible : found.possible)
        for (const TransferHalf& half : possible.rows) matched.possible.push_back(half.account + ' ' + half.date);
    return matched;
}

// The rows of the cases refer to these by index: 0 is a DBS account, 1 an OCBC account, 2 an OCBC
// card and 3 a UOB account. The account and the card at OCBC let a case put both halves at one
// bank.
const std::vector<FileOf> kFiles = {{"DBS"}, {"OCBC"}, {"OCBC", true}, {"UOB"}};

// One case: its rows and the pairs expected from them, in any order. An empty list means that
// nothing may pair.
struct PairCase {
    const char* what;
    std::vector<Row> rows;
    std::vector<std::string> pairs;
};

// The cases fix the edges of the date window. Into an account the deposit may come 0 to 3 days
// after the withdrawal: 03/05 pairs with 03/02, while 03/06 and 03/01 do not. Into a card it may
// come from 1 day before to 5 days after. From 2026/02/27 to 2026/03/04 is 5 days, as that
// February has 28, so it still pairs, and 6 days do not.
TEST(TransferMatchingTest, APairNeedsTheWordsOrTheOtherAccountAndTheDaysOfATransfer) {
    // An account here is its number together with its currency, and both halves must agree in
    // currency and to the cent. In the last case the nearest dates go first: the withdrawal and
    // deposit of 03/04 are 0 days apart and pair, which leaves 03/02 with 03/05, 3 days apart and
    // just inside the window.
    const std::vector<PairCase> cases = {
        {"worded on both sides",
         {{0, "111-1", "2026/03/02", "FAST PAYMENT", 50000}, {1, "601-2", "2026/03/02", "INWARD CREDIT", 0, 50000}},
         {"111-1 2026/03/02 > 601-2 2026/03/02"}},
        {"worded on one side only",
         {{0, "111-1", "2026/03/02", "FAST PAYMENT", 50000}, {1, "601-2", "2026/03/02", "CASH DEPOSIT", 0, 50000}},
         {}},
        {"no words of a transfer: a purchase and a refund",
         {{0, "111-1", "2026/03/02", "NTUC FAIRPRICE", 4560}, {1, "601-2", "2026/03/03", "REFUND SHOPEE", 0, 4560}},
         {}},
        {"the withdrawal names the deposit's account by its last four digits",
         {{0, "111-1", "2026/03/02", "IB TO 601-123456-001", 1000}, {1, "601-123456-001", "2026/03/02", "DEPOSIT", 0, 1000}},
         {"111-1 2026/03/02 > 601-123456-001 2026/03/02"}},
        {"the deposit names the withdrawal's bank",
         {{0, "111-1", "2026/03/02", "ATM", 1000}, {1, "601-2", "2026/03/03", "CREDIT FROM DBS", 0, 1000}},
         {"111-1 2026/03/02 > 601-2 2026/03/03"}},
        {"naming the row's own bank says nothing",
         {{1, "601-1", "2026/03/02", "OCBC ATM", 1000}, {2, "XXXX-1111", "2026/03/03", "OCBC REBATE", 0, 1000}},
         {}},
        {"someone else's account named",
         {{0, "111-1", "2026/03/02", "FAST PAYMENT TO A/C 555-123456-7", 25000},
          {1, "601-2", "2026/03/03", "INWARD CREDIT FROM A/C 777-888888-1", 0, 25000}},
         {}},
        {"three days later into an account",
         {{0, "111-1", "2026/03/02", "FUNDS TRANSFER", 700}, {3, "9-9", "2026/03/05", "FUNDS TRANSFER", 0, 700}},
         {"111-1 2026/03/02 > 9-9 2026/03/05"}},
        {"four days later into an account",
         {{0, "111-1", "2026/03/02", "FUNDS TRANSFER", 700}, {3, "9-9", "2026/03/06", "FUNDS TRANSFER", 0, 700}},
         {}},
        {"a day before into an account",
         {{0, "111-1", "2026/03/02", "FUNDS TRANSFER", 700}, {3, "9-9", "2026/03/01", "FUNDS TRANSFER", 0, 700}},
         {}},
        {"a day before into a card",
         {{0, "111-1", "2026/03/02", "BILL PAYMENT", 700}, {2, "XXXX-1111", "2026/03/01", "PAYMENT RECEIVED", 0, 700}},
         {"111-1 2026/03/02 > XXXX-1111 2026/03/01"}},
        {"five days later into a card, across a month's end",
         {{0, "111-1", "2026/02/27", "BILL PAYMENT", 700}, {2, "XXXX-1111", "2026/03/04", "PAYMENT - THANK YOU", 0, 700}},
         {"111-1 2026/02/27 > XXXX-1111 2026/03/04"}},
        {"six days later into a card",
         {{0, "111-1", "2026/03/02", "BILL PAYMENT", 700}, {2, "XXXX-1111", "2026/03/08", "PAYMENT - THANK YOU", 0, 700}},
         {}},
        {"within one account",
         {{0, "111-1", "2026/03/02", "FUNDS TRANSFER", 700}, {0, "111-1", "2026/03/02", "FUNDS TRANSFER", 0, 700}},
         {}},
        {"one number in two currencies is two accounts",
         {{3, "9-9", "2026/03/02", "FUNDS TRANSFER", 700, 0, "SGD"},
          {3, "9-9", "2026/03/02", "FUNDS TRANSFER", 0, 700, "USD"}},
         {}},
        {"another currency, another account of a pair",
         {{3, "9-9", "2026/03/02", "FUNDS TRANSFER", 700, 0, "USD"},
          {3, "9-9", "2026/03/02", "FUNDS TRANSFER", 0, 700, "SGD"},
          {0, "111-1", "2026/03/02", "FUNDS TRANSFER", 0, 700, "USD"}},
         {"9-9 2026/03/02 > 111-1 2026/03/02"}},
        {"amounts a cent apart",
         {{0, "111-1", "2026/03/02", "FAST PAYMENT", 50000}, {1, "601-2", "2026/03/02", "FAST PAYMENT", 0, 50001}},
         {}},
        {"the nearest in date wins, the other stays a plain row",
         {{0, "111-1", "2026/03/02", "FAST PAYMENT", 50000},
          {1, "601-2", "2026/03/05", "FAST PAYMENT", 0, 50000},
          {3, "9-9", "2026/03/03", "FAST PAYMENT", 0, 50000}},
         {"111-1 2026/03/02 > 9-9 2026/03/03"}},
        {"a taken candidate leaves the next nearest",
         {{0, "111-1", "2026/03/02", "FAST PAYMENT", 50000},
          {0, "111-1", "2026/03/04", "FAST PAYMENT", 50000},
          {1, "601-2", "2026/03/04", "FAST PAYMENT", 0, 50000},
          {3, "9-9", "2026/03/05", "FAST PAYMENT", 0, 50000}},
         {"111-1 2026/03/04 > 601-2 2026/03/04", "111-1 2026/03/02 > 9-9 2026/03/05"}},
    };
    for (const PairCase& test : cases) {
        const Matched matched = match_rows(kFiles, test.rows);
        std::vector<std::string> expected = test.pairs;
        std::vector<std::string> got = matched.pairs;
        // Both lists are sorted, because these cases test which pairs are found and not the order
        // they come in.
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << test.what;
        // Rows refused by a rule must not turn up as possible transfers either. Those are kept for
        // rows that fit equally well, which the next test covers.
        EXPECT_THAT(matched.possible, IsEmpty()) << test.what;
    }
}

// Two withdrawals and two deposits of 300.00 on one day could be joined in two ways, and nothing
// in the rows tells which is right. The matcher must then pair none of them and hand back all
// four.
TEST(TransferMatchingTest, EquallyNearCandidatesPairNoneAndAreAllPossible) {
    const std::vector<Row> rows = {
        {0, "111-1", "2026/09/12", "FUNDS TRANSFER", 30000},
        {0, "111-1", "2026/09/12", "FUNDS TRANSFER", 30000},
        {1, "601-2", "2026/09/12", "FUNDS TRANSFER", 0, 30000},
        {1, "601-2", "2026/09/12", "FUNDS TRANSFER", 0, 30000},
        // A deposit two days on from the same two withdrawals is no nearer.
        {3, "9-9", "2026/09/14", "FUNDS TRANSFER", 0, 30000},
        // An unrelated pair beside them.
        {0, "111-1", "2026/09/12", "FUNDS TRANSFER", 1234},
        {3, "9-9", "2026/09/13", "FUNDS TRANSFER", 0, 1234},
    };
    const Matched matched = match_rows(kFiles, rows);
    // The tie over 300.00 must not stop the matching of other amounts: the 12.34 rows, one day
    // apart, still pair.
    EXPECT_THAT(matched.pairs, ElementsAre("111-1 2026/09/12 > 9-9 2026/09/13"));
    // The deposit of 09/14 is missing from the group on purpose. It lies two days from withdrawals
    // that have deposits on their own day, so it is not among the nearest.
    EXPECT_THAT(matched.possible,
                ElementsAre("111-1 2026/09/12", "111-1 2026/09/12", "601-2 2026/09/12", "601-2 2026/09/12"));

    // A second matcher, used directly because match_rows drops the reason given for a group.
    TransferMatcher matcher;
    matcher.start_file(0, "DBS", false);
    TransactionRowView out;
    out.account_number = "111-1";
    out.transaction_date = "2026/09/12";
    out.description = "FAST";
    out.withdrawal_amount = 300.0;
    out.currency = "SGD";
    // The same view added twice stands for two rows that look alike. The matcher must count both,
    // as the "2 withdrawals" in the reason shows.
    matcher.add(out);
    matcher.add(out);
    matcher.start_file(1, "OCBC", false);
    TransactionRowView in = out;
    in.account_number = "601-2";
    // The copy still carries the withdrawal. Without this reset the row would have an amount on
    // both sides.
    in.withdrawal_amount.reset();
    in.deposit_amount = 300.0;
    matcher.add(in);
    const TransferMatches found = matcher.match();
    ASSERT_EQ(found.possible.size(), 1u);
    // The counts are uneven so that the text shows both the plural and the singular, and the
    // amount appears with two decimals and its currency.
    EXPECT_EQ(found.possible[0].why,
              "2 withdrawals and 1 deposit of 300.00 SGD are as near in date as each other: which went where "
              "cannot be told");
}

// The rows hold a tie on purpose: two deposits of 500.00 on 03/03, in different files, are each
// one day after the withdrawal of 03/02. Which file was read first must not decide between them.
TEST(TransferMatchingTest, FilesInAnyOrderGiveTheSamePairs) {
    const std::vector<Row> rows = {
        {0, "111-1", "2026/03/02", "FAST PAYMENT", 50000},   {1, "601-2", "2026/03/03", "FAST CREDIT", 0, 50000},
        {3, "9-9", "2026/03/03", "FAST CREDIT", 0, 50000},   {0, "111-1", "2026/03/04", "FAST PAYMENT", 50000},
        {2, "XXXX-1111", "2026/03/04", "PAYMENT RECEIVED", 0, 800}, {0, "111-1", "2026/03/05", "BILL PAYMENT", 800},
        {1, "601-2", "2026/03/06", "FAST PAYMENT", 50000},    {3, "9-9", "2026/03/07", "FAST CREDIT", 0, 50000},
    };
    const Matched first = match_rows(kFiles, rows, {0, 1, 2, 3});
    // Guards the comparisons below, which would also hold if no run found a pair.
    EXPECT_FALSE(first.pairs.empty());
    for (const std::vector<std::size_t>& order :
         std::vector<std::vector<std::size_t>>{{3, 2, 1, 0}, {1, 3, 0, 2}, {2, 0, 3, 1}}) {
        const Matched again = match_rows(kFiles, rows, order);
        // Compared without sorting, so the order of the results must not depend on the order of
        // the files either.
        EXPECT_EQ(again.pairs, first.pairs);
        EXPECT_EQ(again.possible, first.possible);
    }
}

// Reads descriptions alone, without a matcher, for the three things that pairing rests on: words
// of a transfer, numbers that may be an account's, and names of banks.
TEST(TransferMatchingTest, TheWordsOfATransferAndTheNumbersAndBanksADescriptionNames) {
    struct WordingCase {
        const char* description;
        bool worded;
        std::vector<int> numbers;  // last four digits; negative where it names an account
        // Expected mask of the banks named, built with bank_bit. It is 0 where the description
        // names none.
        std::uint32_t banks;
    };
    // Some cases are near misses. BREAKFAST holds the letters FAST but is no wording of a
    // transfer, and the 2026 inside 15/12/2026 is not taken as a number while the 2026 after REF
    // is. "IB TO" and an account number names an account without being worded as a transfer.
    const std::vector<WordingCase> cases = {
        {"PAYMENT - THANK YOU", true, {}, 0},
        {"Payment/Transfer", true, {}, 0},
        {"BREAKFAST CLUB", false, {}, 0},
        {"FAST PAYMENT via PayNow-Mobile to MARY", true, {}, 0},
        {"Bill Payment DBS CARD 5420-1234-5678-0002", true, {-2}, bank_bit("DBS")},
        {"IB TO 601-123456-001", false, {-6001}, 0},
        {"REF 5420-1234-5678-0002", false, {2}, 0},
        {"TO A/C XXXX-XXXX-XXXX-1111", false, {-1111}, 0},
        {"PAYMT THRU E-BANK/HOMEB/CYBERB", true, {}, 0},
        {"POS 15/12/2026 NTUC", false, {}, 0},
        {"TRANSFER FROM STANDARD CHARTERED", true, {}, bank_bit("Standard Chartered")},
        {"REF 2026", false, {2026}, 0},
    };
    for (const WordingCase& test : cases) {
        // A new object for each description, so that nothing found in one case can be left over in
        // the next.
        TransferWording wording;
        read_transfer_wording(test.description, wording);
        EXPECT_EQ(wording.worded, test.worded) << test.description;
        std::vector<int> numbers;
        // The sign carries names_account, so one list checks both facts. 601-123456-001 ends in
        // the digits 6001 and names an account, giving -6001. After REF, 5420-1234-5678-0002 gives
        // plain 2, because the last four digits are held as a number and lose their leading zeros.
        for (const TransferWording::Number& number : wording.numbers)
            numbers.push_back(number.names_account ? -static_cast<int>(number.last_four) : number.last_four);
        EXPECT_EQ(numbers, test.numbers) << test.description;
        EXPECT_EQ(wording.banks, test.banks) << test.description;
    }
    // Two names of one bank must give the same bit, or a description saying POSB would not point
    // to a DBS file. A name without a bit of its own gives 0 and so adds nothing to a mask.
    EXPECT_EQ(bank_bit("POSB"), bank_bit("DBS"));
    EXPECT_EQ(bank_bit("Citibank"), bank_bit("CITI"));
    EXPECT_EQ(bank_bit("Wise"), 0u);
}

// Rows of a statement say the page and the line on it where they start,
// in the order they are printed.
TEST(RowPlaceTest, StatementRowsSayTheirPageAndLine) {
    // Keeps just the place of each row, in the order the rows arrive, which is the order under
    // test.
    class Places : public RowSink {
    public:
        void add(const TransactionRowView& row) override { places.push_back(row.place); }
        std::vector<RowPlace> places;
    };
    for (const char* name : {"dbs_statement.pdf", "dbs_account_statement.pdf", "ocbc_card_statement.pdf"}) {
        Places sink;
        RunReport report;
        gather_transactions({std::string(testing::kExamplesDir) + "/" + name}, sink, {}, report);
        // Has to be an ASSERT, since front() below needs at least one row.
        ASSERT_FALSE(sink.places.empty()) << name;
        // The DBS example's first row is the eighth line of its first page,
        // as --dump-text shows it: "01/01/2024 FUNDS TRANSFER 6,870.53 46,945.84".
        if (std::string_view(name) == "dbs_statement.pdf") EXPECT_EQ(sink.places.front(), (RowPlace{1, 8}));
        for (std::size_t i = 0; i < sink.places.size(); ++i) {
            EXPECT_GE(sink.places[i].page, 1) << name;
            EXPECT_GE(sink.places[i].line, 1u) << name;
            if (i > 0)
                EXPECT_LT(std::tie(sink.places[i - 1].page, sink.places[i - 1].line),
                          std::tie(sink.places[i].page, sink.places[i].line))
                    << name << " row " << i;
        }
    }
}

// A year of a household's files, run as a person would run them.
class HouseholdTest : public ::testing::Test {
protected:
    // Writes the household's exports to disk and reads its column layout, so that the tests go
    // through real files and paths. Each test gets a fixture of its own, and with it new folders.
    void SetUp() override {
        household = fixtures::make_household();
        // The paths are kept in the household's order. Tests hand this list to run, or a reversed
        // copy of it.
        for (const fixtures::Household::File& file : household.files) files.push_back(inputs.write(file.name, file.text));
        std::vector<MappedLayout> mapped;
        mapped.push_back(read_layout_text(household.layout, "wise.toml"));
        layouts = std::make_shared<const LayoutForms>(std::move(mapped));
    }

    // Consolidates the paths into a folder and checks that the run and each of its files
    // succeeded. The settings are taken by value, so the layouts can be added here and a test can
    // pass plain {} or use its own settings again for a second run.
    RunReport run(const fs::path& folder, RunSettings settings, const std::vector<std::string>& paths) {
        settings.layouts = layouts;
        RunReport report;
        consolidate(paths, folder, settings, report);
        EXPECT_TRUE(report.run_failure.empty()) << report.run_failure;
        // A file that could not be read would show up later only as missing pairs. Checking here
        // names the file and the reason.
        for (const FileReport& file : report.files)
            EXPECT_EQ(file.outcome, FileOutcome::ok) << file.path << ": " << file.reason;
        return report;
    }

    // One text for a pair, made the same way for planted transfers and found ones so that the two
    // can be compared. The amount is part of it, so a pair with the right dates and a wrong amount
    // does not count as found.
    static std::string key(const std::string& out_account, const std::string& out_date, const std::string& in_account,
                           const std::string& in_date, long long cents) {
        return out_account + ' ' + out_date + " > " + in_account + ' ' + in_date + ' ' + cents_text(cents);
    }
    // A multiset, because two transfers alike in accounts, dates and amount are two pairs. A set
    // would hide that one of them was lost.
    static std::multiset<std::string> pairs_of(const RunReport& report) {
        std::multiset<std::string> pairs;
        for (const TransferPair& pair : report.transfers)
            pairs.insert(key(pair.out.account, pair.out.date, pair.in.account, pair.in.date, pair.amount_cents));
        return pairs;
    }

    fixtures::Household household;
    // Inputs and results have separate folders, so nothing a run writes lands among the files it
    // reads.
    testing::TempDir inputs;
    testing::TempDir output;
    std::vector<std::string> files;
    std::shared_ptr<const LayoutForms> layouts;
};

// Compares the pairs found with those the household was built with, in both directions, then looks
// at the decoys, the twins and the place given for each half.
TEST_F(HouseholdTest, EveryPlantedPairIsMatchedNoDecoyAndTheSameDayTwinsArePossible) {
    const RunReport report = run(output.path(), {}, files);
    std::multiset<std::string> planted;
    for (const fixtures::PlantedTransfer& transfer : household.transfers)
        planted.insert(key(transfer.out_account, transfer.out_date, transfer.in_account, transfer.in_date, transfer.cents));
    const std::multiset<std::string> pairs = pairs_of(report);
    std::vector<std::string> missed, extra;
    // set_difference needs sorted ranges, which a multiset gives. It also respects counts: a
    // transfer planted twice and found once is listed as missed once.
    std::set_difference(planted.begin(), planted.end(), pairs.begin(), pairs.end(), std::back_inserter(missed));
    std::set_difference(pairs.begin(), pairs.end(), planted.begin(), planted.end(), std::back_inserter(extra));
    EXPECT_THAT(missed, IsEmpty());
    EXPECT_THAT(extra, IsEmpty());
    // Keeps the test from passing on a household with few or no transfers in it.
    EXPECT_GE(planted.size(), 50u);
    // Either half of a decoy is enough to fail. It is looked for by account, date and amount on
    // its own side, so a decoy row joined to some other row is caught as well as one joined to its
    // own partner.
    for (const fixtures::PlantedTransfer& decoy : household.decoys)
        for (const TransferPair& pair : report.transfers)
            EXPECT_FALSE((pair.out.account == decoy.out_account && pair.out.date == decoy.out_date &&
                          pair.amount_cents == decoy.cents) ||
                         (pair.in.account == decoy.in_account && pair.in.date == decoy.in_date &&
                          pair.amount_cents == decoy.cents))
                << decoy.out_account << ' ' << decoy.out_date;

    // The one group expected is the twins. It is asserted because element 0 is read next.
    ASSERT_EQ(report.possible_transfers.size(), 1u);
    std::vector<std::string> possible;
    for (const TransferHalf& half : report.possible_transfers[0].rows)
        possible.push_back(half.account + ' ' + half.date + (half.side == TransferSide::out ? " out" : " in"));
    const fixtures::PlantedTransfer& twins = household.same_day_twice;
    const std::string out = twins.out_account + ' ' + twins.out_date + " out";
    const std::string in = twins.in_account + ' ' + twins.in_date + " in";
    // Both withdrawals come before both deposits. The twins look alike, so each text appears
    // twice.
    EXPECT_THAT(possible, ElementsAre(out, out, in, in));

    // Each half says where it stands: the file and the line its record starts on.
    for (const TransferPair& pair : report.transfers) {
        for (const TransferHalf* half : {&pair.out, &pair.in}) {
            const std::string text = testing::read_file(report.files[half->file].path);
            std::istringstream lines(text);
            std::string line;
            // Reads on until the line with the half's number is in hand. Lines count from 1, so a
            // place of 0 would read nothing, and the ASSERT below rules it out.
            for (std::size_t n = 0; n < half->place.line && std::getline(lines, line);) ++n;
            ASSERT_NE(half->place.line, 0u);
            // Takes the day from a date like 2026/03/02, here "02". Only these two digits are
            // looked for, so the check does not depend on how the file orders day, month and year.
            const std::string day = half->date.substr(8, 2);
            EXPECT_NE(line.find(day), std::string::npos) << report.files[half->file].path << ':' << half->place.line;
        }
    }

    // Files in another order give the same pairs.
    std::vector<std::string> reversed(files.rbegin(), files.rend());
    // The second run gets a folder of its own and leaves the first run's files alone.
    testing::TempDir again;
    EXPECT_EQ(pairs_of(run(again.path(), {}, reversed)), pairs_of(report));
}

// Matching may add to the report and fill the category column, but must not change, drop or
// reorder a row of the consolidated file. Three runs over the same files show it: without
// matching, with matching, and with matching and categories.
TEST_F(HouseholdTest, TheConsolidatedFileIsTheSameWithAndWithoutMatchingAndCategoriesNamePairs) {
    testing::TempDir without;
    RunSettings plain;
    plain.match_transfers = false;
    const RunReport unmatched = run(without.path(), plain, files);
    EXPECT_THAT(unmatched.transfers, IsEmpty());
    const RunReport matched = run(output.path(), {}, files);
    // Compares the whole text of the two files, so even a difference in spacing or line ends would
    // fail.
    EXPECT_EQ(testing::read_file(*matched.written_file), testing::read_file(*unmatched.written_file));

    testing::TempDir categorised;
    RunSettings with_categories;
    with_categories.categories = std::make_shared<const CategoryRules>(CategoryRules::from_text(starter_rules_text(), "rules.toml"));
    const RunReport named = run(categorised.path(), with_categories, files);
    const CsvRecords records = CsvRecords::read(testing::read_file(*named.written_file));
    std::map<std::string, std::size_t> rows_by_category;
    // Record 0 is the header. The category is the last column, so back() finds it.
    for (std::size_t i = 1; i < records.size(); ++i) ++rows_by_category[records.cells(i).back()];
    std::size_t card_payments = 0;
    for (const TransferPair& pair : named.transfers) card_payments += pair.card_payment() ? 1 : 0;
    // A pair is two rows of the file, the withdrawal and the deposit, and both get the category.
    // The 24 card payments expected below therefore make 48 rows.
    EXPECT_EQ(rows_by_category["Transfers:Card payment"], 2 * card_payments);
    EXPECT_EQ(rows_by_category["Transfers:Between own accounts"], 2 * (named.transfers.size() - card_payments));
    EXPECT_EQ(card_payments, 24u);
    // The report keeps its own count of rows by category, which must agree with the count taken
    // from the file.
    const auto counted = std::find_if(named.category_counts.begin(), named.category_counts.end(),
                                      [](const CategoryCount& count) { return count.category == kCardPayment; });
    ASSERT_NE(counted, named.category_counts.end());
    EXPECT_EQ(counted->rows, 2 * card_payments);
    // The consolidated file's rows are the same rows, in the same order.
    const CsvRecords plain_records = CsvRecords::read(testing::read_file(*unmatched.written_file));
    // Asserted first, since the loop reads both files by the same index.
    ASSERT_EQ(records.size(), plain_records.size());
    for (std::size_t i = 1; i < records.size(); ++i) {
        std::vector<std::string> cells = records.cells(i);
        // Without the category column a row must equal the row at the same index of the file
        // written without matching.
        cells.pop_back();
        EXPECT_EQ(cells, plain_records.cells(i));
    }
}

// Runs the same files with and without matching and compares the totals. Whatever the pairs take
// out of deposits and withdrawals must appear as moved, to the cent.
TEST_F(HouseholdTest, TheSpendingSummaryLeavesPairsOutAndShowsWhatMoved) {
    const auto rules = std::make_shared<const CategoryRules>(CategoryRules::from_text(starter_rules_text(), "rules.toml"));
    RunSettings with_spending;
    with_spending.spending = rules;
    const RunReport matched = run(output.path(), with_spending, files);
    testing::TempDir without;
    with_spending.match_transfers = false;
    const RunReport unmatched = run(without.path(), with_spending, files);
    ASSERT_TRUE(matched.spending && unmatched.spending);
    // All in cents. "Before" is the run without matching, "after" the run with it.
    long long moved = 0, deposits_before = 0, deposits_after = 0, withdrawn_before = 0, withdrawn_after = 0,
              possible = 0;
    for (const auto& month : matched.spending->months) {
        moved += month.transfers;
        deposits_after += month.deposits;
        possible += month.possible_transfers;
        for (long long amount : month.withdrawals) withdrawn_after += amount;
    }
    for (const auto& month : unmatched.spending->months) {
        deposits_before += month.deposits;
        // With matching turned off no month may show money as moved.
        EXPECT_EQ(month.transfers, 0);
        for (long long amount : month.withdrawals) withdrawn_before += amount;
    }
    long long paired = 0;
    // The summary is in one currency, so pairs in another are left out of the sum they are checked
    // against.
    for (const TransferPair& pair : matched.transfers)
        if (pair.currency == matched.spending->currency) paired += pair.amount_cents;
    // A pair counts once as moved, though it leaves both sides. One of 500.00 adds 50000 to moved,
    // takes 50000 from deposits and takes 50000 from withdrawals.
    EXPECT_EQ(moved, paired);
    EXPECT_EQ(deposits_before - deposits_after, paired);
    EXPECT_EQ(withdrawn_before - withdrawn_after, paired);
    // Possible transfers count each row and not each pair. The twins are two withdrawals and two
    // deposits of one amount, so twins of 300.00 would give 1,200.00.
    EXPECT_EQ(possible, 4 * household.same_day_twice.cents);
}

// Fixes the shape of the JSON report for pairs and possible transfers, then the notes shown on the
// written rows.
TEST_F(HouseholdTest, TheReportListsEachPairWithItsFileLineAccountAndDate) {
    const RunReport report = run(output.path(), {}, files);
    ASSERT_FALSE(report.transfers.empty());
    // Parsed as ordered_json to keep the keys as they were written. Plain json would sort them by
    // name, and the checks of their order would mean nothing.
    const auto document = nlohmann::ordered_json::parse(report_json(report, {}));
    const auto& first = document["transfers"][0];
    std::vector<std::string> keys;
    for (const auto& [name, value] : first.items()) keys.push_back(name);
    EXPECT_THAT(keys, ElementsAre("out", "in", "amount", "currency", "days"));
    keys.clear();
    for (const auto& [name, value] : first["out"].items()) keys.push_back(name);
    // The half comes from a text export, so there is a line and no page.
    EXPECT_THAT(keys, ElementsAre("file", "line", "account", "date"));
    const TransferPair& pair = report.transfers[0];
    EXPECT_EQ(first["out"]["file"], report.files[pair.out.file].path);
    EXPECT_EQ(first["out"]["line"], pair.out.place.line);
    // The amount is written as text in the form cents_text gives, not as a JSON number.
    EXPECT_EQ(first["amount"], cents_text(pair.amount_cents));
    EXPECT_EQ(first["days"], pair.days);
    const auto& possible = document["possible_transfers"][0];
    EXPECT_EQ(possible["rows"].size(), 4u);
    // Withdrawals are listed before deposits, so the first of the four rows is an "out" and the
    // last an "in".
    EXPECT_EQ(possible["rows"][0]["side"], "out");
    EXPECT_EQ(possible["rows"][3]["side"], "in");
    EXPECT_FALSE(possible["why"].get<std::string>().empty());

    // A statement's half says its page too.
    RunReport on_pages;
    on_pages.files.emplace_back().path = "statement.pdf";
    TransferPair from_pdf;
    from_pdf.out.place = {2, 14};
    from_pdf.in.place = {0, 7};
    on_pages.transfers.push_back(from_pdf);
    const auto pdf_document = nlohmann::ordered_json::parse(report_json(on_pages, {}));
    EXPECT_EQ(pdf_document["transfers"][0]["out"]["page"], 2);
    EXPECT_EQ(pdf_document["transfers"][0]["out"]["line"], 14);
    EXPECT_FALSE(pdf_document["transfers"][0]["in"].contains("page"));

    // The rows' tooltips name the other half.
    const std::map<std::size_t, std::string> notes = transfers_by_written_row(report);
    // Each half of a pair has a note under its own row, and so do the four rows of the twins,
    // which gives 2 for each pair and 4 more.
    EXPECT_EQ(notes.size(), 2 * report.transfers.size() + 4);
    // The note on the withdrawal's row describes the deposit: its account, currency and date.
    const std::string& note = notes.at(pair.out.written_row);
    EXPECT_THAT(note, ::testing::StartsWith(pair.card_payment() ? "Card payment to " : "Transfer to "));
    EXPECT_THAT(note, ::testing::HasSubstr(pair.in.account + ' ' + pair.in.currency + " on " + pair.in.date));
}

#ifndef _WIN32

using testing::ProgramResult;
using testing::run_program;

// hledger's balance of the accounts that `query` names, by account.
std::map<std::string, long long> ledger_balances(const fs::path& journal, const std::string& query,
                                                 const fs::path& folder) {
    // --flat gives full account names, -N leaves out the total row, and the bare layout puts the
    // commodity in a column of its own, so the amount can be read as a plain number.
    const ProgramResult balance = run_program(
        "hledger -f '" + journal.string() + "' balance " + query + " --flat -N -O csv --layout=bare", folder);
    EXPECT_EQ(balance.status, 0) << balance.output;
    std::map<std::string, long long> balances;
    const CsvRecords records = CsvRecords::read(balance.output);
    // Skips the header. A key is the account and the commodity, as in "expenses:unknown SGD", and
    // the value is in cents.
    for (std::size_t i = 1; i < records.size(); ++i)
        balances[records.cells(i).at(0) + ' ' + records.cells(i).at(1)] += read_cents(records.cells(i).at(2)).value();
    return balances;
}

// Writes every output format in one run and checks how each books a pair. The journals are checked
// by the real tools, so hledger and bean-check must be installed where this test runs.
TEST_F(HouseholdTest, TheJournalsQifAndYnabBookPairsAsTransfers) {
    RunSettings settings;
    settings.formats.assign(std::begin(kAllOutputFormats), std::end(kAllOutputFormats));
    const RunReport report = run(output.path(), settings, files);
    std::map<OutputFormat, std::vector<fs::path>> written;
    // A format may write more than one file, so the paths are kept as lists.
    for (const WrittenOutput& file : report.written) written[file.format].push_back(file.path);

    const fs::path journal = written.at(OutputFormat::hledger).at(0);
    const ProgramResult check = run_program("hledger -f '" + journal.string() + "' check", output.path());
    EXPECT_EQ(check.status, 0) << check.output;
    const fs::path beancount = written.at(OutputFormat::beancount).at(0);
    const ProgramResult bean = run_program("bean-check '" + beancount.string() + "'", output.path());
    EXPECT_EQ(bean.status, 0) << bean.output;
    // bean-check must print nothing at all, which is asked for besides the exit status.
    EXPECT_THAT(bean.output, IsEmpty());

    // The transit account nets to nothing; the expenses and income hold the
    // rows outside pairs, exactly.
    const std::map<std::string, long long> transit = ledger_balances(journal, "assets:transfers", output.path());
    // hledger leaves accounts with a zero balance out of its report. An empty result therefore
    // means that whatever went into the transit account also came out, in each currency.
    EXPECT_THAT(transit, IsEmpty());
    long long outside_out = 0, outside_in = 0;
    std::set<std::size_t> halves;  // the written rows of the pairs
    for (const TransferPair& pair : report.transfers) {
        // Only the rows of pairs are gathered. The twins are possible transfers and not pairs, so
        // they count as outside and are expected under expenses and income.
        halves.insert(pair.out.written_row);
        halves.insert(pair.in.written_row);
    }
    const CsvRecords rows = CsvRecords::read(testing::read_file(*report.written_file));
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::vector<std::string> cells = rows.cells(i);
        // In the consolidated file cell 1 is the account, 4 the withdrawal, 5 the deposit and 7
        // the currency. An empty amount counts as zero.
        const long long out = cells[4].empty() ? 0 : read_cents(cells[4]).value();
        const long long in = cells[5].empty() ? 0 : read_cents(cells[5]).value();
        // written_row counts from 0 without the header, while record 0 here is the header. Record
        // 1 is therefore written row 0, hence i - 1.
        if (halves.count(i - 1) == 0 && cells[7] == "SGD") {
            outside_out += out;
            outside_in += in;
        }
    }
    const std::map<std::string, long long> expenses = ledger_balances(journal, "expenses", output.path());
    const std::map<std::string, long long> income = ledger_balances(journal, "income", output.path());
    EXPECT_EQ(expenses.at("expenses:unknown SGD"), outside_out);
    // Income is a credit in the journal and has a negative balance: deposits of 12.00 outside
    // pairs show as -1200.
    EXPECT_EQ(income.at("income:unknown SGD"), -outside_in);

    // Each account's balance in the journal is its last row's.
    const std::map<std::string, long long> accounts = ledger_balances(journal, "assets:bank", output.path());
    // The expected balance is 2000000 cents, or 20,000.00, plus the account's deposits and less
    // its withdrawals. Rows of pairs are counted too, since a transfer changes the balance of the
    // account like any other row.
    EXPECT_EQ(accounts.at("assets:bank:dbs:020-1-234567 SGD"), 2000000 + [&] {
        long long sum = 0;
        for (std::size_t i = 1; i < rows.size(); ++i) {
            const std::vector<std::string> cells = rows.cells(i);
            if (cells[1] != "020-1-234567") continue;
            sum += (cells[5].empty() ? 0 : read_cents(cells[5]).value()) -
                   (cells[4].empty() ? 0 : read_cents(cells[4]).value());
        }
        return sum;
    }());

    // QIF: each half names the other half's account as a transfer.
    const std::string qif = testing::read_file(written.at(OutputFormat::qif).at(0));
    std::size_t transfer_lines = 0;
    // In QIF a category line starts with L, and square brackets around the name make it a transfer
    // to that account. The newline in the search text ties the match to the start of a line.
    for (std::size_t at = qif.find("\nL["); at != std::string::npos; at = qif.find("\nL[", at + 1)) ++transfer_lines;
    EXPECT_EQ(transfer_lines, 2 * report.transfers.size());
    EXPECT_NE(qif.find("\nL[OCBC 601-123456-001 SGD]\n"), std::string::npos);

    // YNAB: a payee of "Transfer : " and the account's name.
    std::size_t ynab_transfers = 0;
    // Counted over all the YNAB files, as the two halves of a pair need not be in the same one.
    for (const fs::path& file : written.at(OutputFormat::ynab)) {
        const CsvRecords records = CsvRecords::read(testing::read_file(file));
        // Cell 1 is the payee. rfind with position 0 can match only at the start, so it tests for
        // the prefix.
        for (std::size_t i = 1; i < records.size(); ++i)
            if (records.cells(i).at(1).rfind("Transfer : ", 0) == 0) ++ynab_transfers;
    }
    EXPECT_EQ(ynab_transfers, 2 * report.transfers.size());

    // OFX is as without matching.
    testing::TempDir without;
    settings.match_transfers = false;
    const RunReport unmatched = run(without.path(), settings, files);
    std::map<OutputFormat, fs::path> plain;
    // emplace keeps the first path of a format and ignores later ones, which fits the at(0) used
    // for the matched run.
    for (const WrittenOutput& file : unmatched.written) plain.emplace(file.format, file.path);
    std::string ofx = testing::read_file(written.at(OutputFormat::ofx).at(0));
    std::string plain_ofx = testing::read_file(plain.at(OutputFormat::ofx));
    // Only the time it was written differs.
    const auto without_times = [](std::string text) {
        for (const char* tag : {"<DTSERVER>", "<DTEND>", "<DTASOF>"})
            for (std::size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1))
                text.erase(at, text.find('<', at + 1) - at);
        return text;
    };
    EXPECT_EQ(without_times(ofx), without_times(plain_ofx));
}

#endif

}  // namespace
}  // namespace quillmere
