/*
 * Plans a year of money movements in memory and then prints them as the files that several banks
 * would export. The planning comes first and fills one book per account or card, recording next to
 * the rows which pairs have to be matched and which must not be. Only when the books are complete
 * are they cut into monthly files, because closing balances are summed from them. The random draws
 * come from a fixed start, so tests can rely on the recorded pairs.
 */
#include "household_builder.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>

#include "bank_export_builder.h"
#include "dbs_statement_builder.h"

namespace quillmere::fixtures {
namespace {

constexpr int kYear = 2026;
const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Indexed by month - 1. February has 28 days, which fits kYear; a leap year there would need 29.
constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The accounts, as the consolidated file names them.
const std::string kDbs = "020-1-234567";
// The account numbers are also written out in the wording of some transfers in make_household, and
// the one of kWise in the layout text, so they have to be changed together.
const std::string kOcbc = "601-123456-001";
const std::string kWise = "P12345678";
const std::string kDbsCard = "XXXX-XXXX-XXXX-0002";
const std::string kOcbcCard = "XXXX-XXXX-XXXX-1111";

std::string date_text(int month, int day) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", kYear, month, day);
    return text;
}

// Amounts are positive cents, and the field that is filled gives the direction; the rows made here
// leave the other at zero.
struct Event {
    int month;
    int day;
    std::string description;
    long long out = 0;
    long long in = 0;
    std::string currency = "SGD";
};

// One account's or card's year, and what it is called.
struct Book {
    std::string name;
    // Kept in the order of adding, which is not the order of dates, so whoever prints the events
    // has to sort them.
    std::vector<Event> events;

    void add(int month, int day, std::string description, long long out, long long in, std::string currency = "SGD") {
        events.push_back({month, day, std::move(description), out, in, std::move(currency)});
    }
    // The month's events, newest first.
    std::vector<Event> month_newest_first(int month) const {
        std::vector<Event> found;
        for (const Event& event : events)
            if (event.month == month) found.push_back(event);
        // The sort is stable, so rows of the same day keep the order in which they were added.
        std::stable_sort(found.begin(), found.end(), [](const Event& a, const Event& b) { return a.day > b.day; });
        return found;
    }
};

class Planner {
public:
    Household household;
    Book dbs{kDbs, {}}, ocbc{kOcbc, {}}, wise{kWise, {}}, dbs_card{kDbsCard, {}}, ocbc_card{kOcbcCard, {}};

    // The state starts at a fixed value and is shared by all draws of the plan, so a call added in
    // the middle changes every shop and amount drawn after it.
    unsigned next(unsigned bound) {
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) % bound;
    }

    // A transfer that must pair.
    void transfer(Book& from, int out_month, int out_day, const std::string& out_words, Book& to, int in_month,
                  int in_day, const std::string& in_words, long long cents) {
        // Both rows and the record come from the same arguments, so the expected pair cannot drift
        // from what the files print. The two sides have their own month, which lets a deposit fall
        // into the next month's file.
        from.add(out_month, out_day, out_words, cents, 0);
        to.add(in_month, in_day, in_words, 0, cents);
        household.transfers.push_back(
            {from.name, date_text(out_month, out_day), to.name, date_text(in_month, in_day), cents});
    }
    // Two rows that look alike but must not pair.
    void decoy(Book& from, int out_month, int out_day, const std::string& out_words, Book& to, int in_month,
               int in_day, const std::string& in_words, long long cents, const std::string& in_currency = "SGD") {
        // The deposit may be in another currency, but the record keeps only the number of cents,
        // which is the same on both sides.
        from.add(out_month, out_day, out_words, cents, 0);
        to.add(in_month, in_day, in_words, 0, cents, in_currency);
        household.decoys.push_back(
            {from.name, date_text(out_month, out_day), to.name, date_text(in_month, in_day), cents});
    }

private:
    unsigned state_ = 7;
};

// The callers draw an index with next(7), so the bound there has to follow the length of this
// list.
const char* const kShops[] = {"NTUC FAIRPRICE SINGAPORE", "GRAB RIDES SG", "SHOPEE SINGAPORE MP",
                              "KOUFU PTE LTD", "COLD STORAGE", "UNIQLO ION ORCHARD", "GUARDIAN HEALTH"};

std::string dbs_account_file(const Book& book, int month, long long closing) {
    BankExport file(BankExportForm::dbs_account_2025);
    char as_at[32];
    std::snprintf(as_at, sizeof as_at, "%02d %s %04d", kMonthDays[month - 1], kMonthNames[month - 1], kYear);
    file.preamble = {"\"Account Details For:\",\"DBS Savings Account " + book.name + "\"",
                     std::string("\"Statement as at:\",\"") + as_at + "\"",
                     "\"Available Balance:\",\"SGD " + money_text(closing) + "\"", ""};
    for (const Event& event : book.month_newest_first(month))
        file.entries.push_back({kYear, event.month, event.day, event.description, event.out, event.in});
    return file.text();
}

std::string money_cell(long long cents) {
    const std::string text = money_text(cents);
    // The thousands separator would split the cell in a comma-separated file, so only amounts that
    // have one are quoted: 123456 gives "1,234.56" in quotes, 4560 gives a bare 45.60.
    return text.find(',') == std::string::npos ? text : "\"" + text + "\"";
}

std::string ocbc_account_file(const Book& book, int month, long long closing) {
    std::string text = "Account details for:,Statement Savings Account " + book.name + "\n\nAvailable Balance," +
                       money_cell(closing) + "\nLedger Balance," + money_cell(closing) +
                       "\n\nTransaction History\n"
                       "Transaction date,Value date,Description,Withdrawals (SGD),Deposits (SGD)\n";
    for (const Event& event : book.month_newest_first(month)) {
        char date[16];
        std::snprintf(date, sizeof date, "%02d/%02d/%04d", event.day, event.month, kYear);
        // The day serves as both transaction and value date, and a zero amount leaves its cell
        // empty. The description is written without quotes, so it must not contain a comma.
        text += std::string(date) + ',' + date + ',' + event.description + ',' +
                (event.out ? money_cell(event.out) : "") + ',' + (event.in ? money_cell(event.in) : "") + '\n';
    }
    return text;
}

std::string card_file(BankExportForm form, const Book& book, int month) {
    BankExport file(form);
    for (const Event& event : book.month_newest_first(month))
        file.entries.push_back({kYear, event.month, event.day, event.description, event.out, event.in});
    return file.text();
}

long long closing_after(const Book& book, int month, long long opening) {
    // Adds up everything from the start of the year to the end of the month, so the book must be
    // complete before the first call. A transfer sent on 31 March and received on 1 April lowers
    // the sender's March balance but raises the receiver's only from April on.
    long long balance = opening;
    for (const Event& event : book.events)
        if (event.month <= month) balance += event.in - event.out;
    return balance;
}

}  // namespace

Household make_household() {
    Planner plan;
    Household& household = plan.household;
    for (int month = 1; month <= 12; ++month) {
        const int last_day = kMonthDays[month - 1];
        // Salary, interest and spending.
        plan.dbs.add(month, 25, "GIRO SALARY ACME PTE LTD", 0, 520000 + month * 1300);
        plan.ocbc.add(month, last_day, "INTEREST CREDIT", 0, 100 + month);
        for (int i = 0; i < 4; ++i) {
            // Drawn in a statement of its own, before the amount, which fixes the order of the two
            // draws; C++ leaves open the order in which a call's arguments are evaluated.
            const std::string shop = kShops[plan.next(7)];
            plan.dbs.add(month, 2 + 6 * i, "NETS QR PAYMENT " + shop, 1000 + plan.next(9000), 0);
        }
        for (int i = 0; i < 3; ++i) {
            const std::string shop = kShops[plan.next(7)];
            plan.ocbc.add(month, 3 + 8 * i, "DEBIT PURCHASE " + shop, 1500 + plan.next(20000), 0);
        }
        // These sums become the card bills below, so each bill equals the month's charges to the
        // cent.
        long long dbs_card_spent = 0, ocbc_card_spent = 0;
        for (int i = 0; i < 6; ++i) {
            const long long spent = 800 + plan.next(15000);
            const std::string shop = kShops[plan.next(7)];
            plan.dbs_card.add(month, 1 + 4 * i, shop, spent, 0);
            dbs_card_spent += spent;
            const long long other = 900 + plan.next(12000);
            const std::string other_shop = kShops[plan.next(7)];
            plan.ocbc_card.add(month, 2 + 4 * i, other_shop, other, 0);
            ocbc_card_spent += other;
        }
        plan.wise.add(month, 20, "CARD SPOTIFY", 1099, 0, "USD");

        // Money moved between the accounts: worded on both sides, or one
        // side naming the other's account.
        plan.transfer(plan.dbs, month, 10, "FAST PAYMENT TO OWN ACCOUNT", plan.ocbc, month, month % 2 == 0 ? 10 : 11,
                      "FAST INWARD CREDIT", 80000 + month * 111);
        // The month is part of the amount, so no two months move the same sum this way: 30007 in
        // January, 30014 in February.
        plan.transfer(plan.dbs, month, 5, "FAST PAYMENT WISE TOPUP", plan.wise, month, 5, "FAST TOPUP SGD",
                      30000 + month * 7);
        // Card bills, one paid into the card a day before the account shows it.
        plan.transfer(plan.dbs, month, 18, "BILL PAYMENT DBS CARD", plan.dbs_card, month, 19, "PAYMENT - THANK YOU",
                      dbs_card_spent);
        plan.transfer(plan.ocbc, month, 21, "BILL PAYMENT OCBC CARD", plan.ocbc_card, month, 20,
                      "PAYMENT BY INTERNET", ocbc_card_spent);
        // February, May, August and November. Only the sending side names the other account; the
        // deposit's wording gives no hint of a transfer.
        if (month % 3 == 2)
            plan.transfer(plan.ocbc, month, 15, "IB TO 020-1-234567", plan.dbs, month, 16, "CASH DEPOSIT",
                          12345 + month * 100);
        // Across a month's end: the deposit is in the next month's file.
        if (month % 3 == 0 && month < 12)
            plan.transfer(plan.dbs, month, last_day, "FUNDS TRANSFER TO 601-123456-001", plan.ocbc, month + 1, 1,
                          "INWARD CREDIT", 45000 + month);
    }

    // Decoys.
    plan.decoy(plan.dbs, 4, 12, "NETS QR PAYMENT COLD STORAGE", plan.ocbc, 4, 13, "REFUND AMAZON SG", 4560);
    // The wording on both sides speaks of a transfer, but the account numbers in it belong to
    // neither book.
    plan.decoy(plan.dbs, 7, 14, "FAST PAYMENT TO A/C 555-123456-7 JOHN TAN", plan.ocbc, 7, 15,
               "INWARD CREDIT FROM A/C 777-888888-1 MARY LIM", 25000);
    plan.decoy(plan.dbs, 11, 8, "FAST PAYMENT WISE TOPUP", plan.wise, 11, 8, "FAST TOPUP USD", 50000, "USD");
    // Added straight to the books, not through transfer, which would list them as pairs that must
    // match. With two equal withdrawals and two equal deposits on one day, nothing tells which
    // belongs to which.
    for (int twice = 0; twice < 2; ++twice) {
        plan.dbs.add(9, 12, "FUNDS TRANSFER", 30000, 0);
        plan.ocbc.add(9, 12, "FUNDS TRANSFER", 0, 30000);
    }
    household.same_day_twice = {kDbs, date_text(9, 12), kOcbc, date_text(9, 12), 30000};

    // From here on the books are only read. The openings are 20,000.00 and 5,000.00; the cards
    // need none, as their files are given no balance.
    const long long dbs_opening = 2000000, ocbc_opening = 500000;
    for (int month = 1; month <= 12; ++month) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "_%04d_%02d.csv", kYear, month);
        household.files.push_back(
            {std::string("dbs_account") + suffix, dbs_account_file(plan.dbs, month, closing_after(plan.dbs, month, dbs_opening))});
        household.files.push_back({std::string("ocbc_account") + suffix,
                                   ocbc_account_file(plan.ocbc, month, closing_after(plan.ocbc, month, ocbc_opening))});
        household.files.push_back({std::string("dbs_card") + suffix, card_file(BankExportForm::dbs_card, plan.dbs_card, month)});
        household.files.push_back({std::string("ocbc_card") + suffix, card_file(BankExportForm::ocbc_card, plan.ocbc_card, month)});
    }
    std::string wise = "Date,Description,Amount,Currency\n";
    std::vector<Event> events = plan.wise.events;
    // The layout below declares the file oldest-first, while the books hold each month's card
    // payment of the 20th before the top-up of the 5th.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return std::tie(a.month, a.day) < std::tie(b.month, b.day); });
    for (const Event& event : events) {
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", kYear, event.month, event.day);
        // One signed column holds both directions, as the layout's amount_sign says: 1099 cents
        // going out prints as -10.99.
        const std::string amount = event.out ? "-" + money_text(event.out) : money_text(event.in);
        wise += std::string(date) + ",\"" + event.description + "\",\"" + amount + "\"," + event.currency + '\n';
    }
    household.files.push_back({"wise.csv", wise});
    // The column names and the date format must match the header line and the dates written above,
    // and the account must equal kWise.
    household.layout =
        "name = \"Wise\"\nbank = \"Wise\"\nkind = \"account\"\naccount = \"P12345678\"\norder = \"oldest-first\"\n"
        "[columns]\ndate = \"Date\"\ndate_format = \"YYYY-MM-DD\"\ndescription = \"Description\"\n"
        "amount = \"Amount\"\namount_sign = \"negative-is-withdrawal\"\ncurrency = \"Currency\"\n";
    return household;
}

}  // namespace quillmere::fixtures
