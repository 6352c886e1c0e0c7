/*
 * Builds made-up bank exports as CSV text, in one of five layouts, for tests to read back. The
 * constructor of BankExport sets the fixed lines of a layout, a test may then change its public
 * fields and add entries, and text() joins it all into one string. write_bank_export takes the
 * same fixed lines but makes up its rows and sends each straight to the stream, so a large export
 * is not held in memory. Both get their rows from export_line, so a change to a row's layout there
 * reaches both.
 */
#include "bank_export_builder.h"

#include <algorithm>
#include <cstdio>

#include "dbs_statement_builder.h"

namespace quillmere::fixtures {
namespace {

// Indexed by month less one, so an entry's month must be 1 to 12.
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string day_month_name_year(const ExportEntry& entry) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d %s %04d", entry.day, kMonths[entry.month - 1], entry.year);
    return text;
}

std::string day_month_year(const ExportEntry& entry) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", entry.day, entry.month, entry.year);
    return text;
}

// "1234.5", "640": a number without separators or trailing zeros.
std::string plain_amount(long long cents) {
    // Whole dollars first, then cents only if there are some: 64000 gives "640", 123450 gives
    // "1234.5" and 105 gives "1.05". As the remainder is not 0 here, at most one zero can be
    // dropped and the point never ends the text.
    std::string text = std::to_string(cents / 100);
    if (cents % 100 != 0) {
        char decimals[4];
        std::snprintf(decimals, sizeof decimals, "%02lld", cents % 100);
        text += '.';
        text += decimals;
        if (text.back() == '0') text.pop_back();
    }
    return text;
}

// "1,500.00", quoted when it has a separator, as spreadsheets write it.
std::string separated_amount(long long cents) {
    const std::string text = money_text(cents);
    return text.find(',') == std::string::npos ? text : "\"" + text + "\"";
}

// Gives three parts whatever the description holds, so callers may index 0 to 2 unchecked. Only
// the first two bars split: "A|B" leaves the third part empty, and "A|B|C|D" keeps "C|D" as the
// third.
std::vector<std::string> references(const std::string& description) {
    std::vector<std::string> parts(3);
    std::size_t part = 0;
    for (const char c : description) {
        if (c == '|' && part < 2) {
            ++part;
        } else {
            parts[part] += c;
        }
    }
    return parts;
}

// Empty parts are skipped so that they leave no stray spaces: "SALARY|ACME PTE LTD|" becomes
// "SALARY ACME PTE LTD".
std::string joined_references(const std::string& description) {
    std::string joined;
    for (const std::string& part : references(description)) {
        if (part.empty()) continue;
        if (!joined.empty()) joined += ' ';
        joined += part;
    }
    return joined;
}

}  // namespace

// The balances and dates above the table are fixed text, not worked out from the entries, so a
// test that needs them to agree must set the preamble itself. Only the OCBC card form fills
// card_lines.
BankExport::BankExport(BankExportForm form) : form(form) {
    switch (form) {
        case BankExportForm::dbs_account_2016:
            preamble = {"Account Details For:,POSB Passbook Savings Account 123-45678-9",
                        "Statement as at:,01 Mar 2018",
                        "Available Balance:,1234.50",
                        "Ledger Balance:,1300.00",
                        "",
                        "Transaction Period:,From 01 Feb 2018 To 28 Feb 2018",
                        "Transaction Type:,All",
                        "Currency:,SGD",
                        "",
                        "Search By:,Transaction Date",
                        "Sort By:,Transaction Date",
                        "",
                        "",
                        "Transaction Details:",
                        "",
                        ""};
            header = "Transaction Date,Reference,Debit Amount,Credit Amount,Transaction Ref1,Transaction Ref2,"
                     "Transaction Ref3";
            break;
        case BankExportForm::dbs_account_2022:
            preamble = std::vector<std::string>(12, "");
            preamble.insert(preamble.end(), {"Account Details For:,DBS Multiplier Account 123-456789-0",
                                             "Statement as at:,",
                                             "Currency:, SGD - Singapore Dollar",
                                             "Available Balance:,50211.30",
                                             "Ledger Balance:,50654.20",
                                             ""});
            header = "Transaction Date,Value Date,Statement Code,Reference,Debit Amount,Credit Amount,"
                     "Client Reference,Additional Reference, Misc Reference";
            break;
        case BankExportForm::dbs_account_2025:
            preamble = {"\"Account Details For:\",\"DBS Savings Account 020-1-234567\"",
                        "\"Statement as at:\",\"01 Feb 2026\"",
                        "\"Available Balance:\",\"SGD 5,000.00\"",
                        ""};
            header = "\"Transaction Date\",\"Transaction Code\",\"Description\",\"Transaction Ref1\","
                     "\"Transaction Ref2\",\"Transaction Ref3\",\"Status\",\"Debit Amount\",\"Credit Amount\"";
            break;
        case BankExportForm::dbs_card:
            preamble = {"\"Card Transaction Details For:\",\"DBS MasterCard World 5420-1234-5678-0002\"",
                        "\"Transactions as at:\",\"01 Feb 2026\"",
                        "\"Credit Limit:\",\"SGD 100000\"",
                        "\"Available Credit Limit:\",\"SGD 99,000.00\"",
                        ""};
            header = "\"Transaction Date\",\"Transaction Posting Date\",\"Transaction Description\","
                     "\"Transaction Type\",\"Payment Type\",\"Transaction Status\",\"Debit Amount\","
                     "\"Credit Amount\"";
            break;
        case BankExportForm::ocbc_card:
            preamble = {"Account details for:,OCBC 365 Credit Card 1111-1111-1111-1111",
                        "Credit limit,\"SGD 1,234.56\"",
                        "Credit left,\"SGD 321.23\"",
                        "",
                        "Transaction history"};
            card_lines = {"Main credit card OCBC INFINITY Cashback Card 1111-1111-1111-1111",
                          "Supplementary Cards OCBC INFINITY Cashback Card 2222-2222-2222-2222"};
            header = "Transaction date,Description,Withdrawals (SGD),Deposits (SGD)";
            break;
    }
}

// A side whose cents are 0 counts as absent and is written blank, in the way of each form: a
// single space in the two older account forms, nothing in the others. Descriptions are not
// escaped, so a comma in a form that leaves them unquoted would shift the columns after it.
std::string export_line(BankExportForm form, const ExportEntry& entry) {
    const long long debit = entry.withdrawal_cents;
    const long long credit = entry.deposit_cents;
    const std::vector<std::string> refs = references(entry.description);
    // Named, not a temporary: GCC 12 at -O3 takes "\"" + a temporary string
    // for a copy that may overlap itself.
    const std::string day = day_month_name_year(entry);
    switch (form) {
        case BankExportForm::dbs_account_2016:
            // The comma at the end gives each row one empty field more than the header has: eight
            // against seven. Here only the credit has thousands separators, and so quotes.
            return day + ",UMC-," + (debit ? " " + plain_amount(debit) : " ") + "," +
                   (credit ? separated_amount(credit) : " ") + "," + refs[0] + "," + refs[1] + "," + refs[2] + ",";
        case BankExportForm::dbs_account_2022:
            return day + ",,POS,BAT," + (debit ? " " + plain_amount(debit) : " ") + "," +
                   (credit ? " " + plain_amount(credit) : " ") + "," + refs[0] + "," + refs[1] + "," + refs[2] +
                   ",";
        case BankExportForm::dbs_account_2025:
            return "\"" + day + "\",\"ICT\",\"" + joined_references(entry.description) +
                   "\",\"" + refs[0] + "\",\"" + refs[1] + "\",\"" + refs[2] + "\",\"" +
                   (entry.pending ? "Pending" : "Settled") + "\"," + (debit ? plain_amount(debit) : "") + "," +
                   (credit ? plain_amount(credit) : "");
        case BankExportForm::dbs_card:
            // A pending entry has no posting date yet. The description goes in whole, so any bars
            // must be joined beforehand.
            return "\"" + day + "\",\"" + (entry.pending ? "" : day) +
                   "\",\"" + entry.description + "\",\"" + (credit ? "PAYMENT" : "PURCHASE") + "\",\"\",\"" +
                   (entry.pending ? "Pending" : "Settled") + "\",\"" + (debit ? plain_amount(debit) : "") +
                   "\",\"" + (credit ? plain_amount(credit) : "") + "\"";
        case BankExportForm::ocbc_card:
            return day_month_year(entry) + "," + entry.description + "," + (debit ? separated_amount(debit) : "") +
                   "," + (credit ? separated_amount(credit) : "");
    }
    return {};
}

std::string BankExport::text() const {
    std::string text;
    for (const std::string& line : preamble) text += line + "\n";
    if (form != BankExportForm::ocbc_card) {
        text += header + "\n";
        for (const ExportEntry& entry : entries) text += export_line(form, entry) + "\n";
        return text;
    }
    // Tables run from card 0 to the highest card used, so with no entries the main card's header
    // is still written, and a card without rows gets an empty table.
    int last_card = 0;
    for (const ExportEntry& entry : entries) last_card = std::max(last_card, entry.card);
    for (int card = 0; card <= last_card; ++card) {
        // at() throws for a card that has no line of its own; a third card needs one added to
        // card_lines first.
        text += card_lines.at(static_cast<std::size_t>(card)) + "\n" + header + "\n";
        for (const ExportEntry& entry : entries)
            if (entry.card == card) text += export_line(form, entry) + "\n";
    }
    return text;
}

void write_bank_export(std::ostream& out, BankExportForm form, long long row_count, unsigned seed) {
    unsigned state = seed;
    // Unsigned arithmetic wraps round, so the sequence depends on the seed alone. The low bits of
    // such a generator repeat soon, hence the shift before the remainder. Adding, dropping or
    // reordering calls changes every later row.
    const auto next = [&state](unsigned bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    static const char* const kMerchants[] = {"NTUC FAIRPRICE|SI NG 22FEB", "GRAB RIDES|SINGAPORE SG",
                                             "-9489 KOUFU PTE LTD|Singapore SGP", "MCDONALD'S (TAM KIOSK)|SI NG 22FEB"};
    BankExport blank(form);
    for (const std::string& line : blank.preamble) out << line << '\n';
    const std::size_t cards = form == BankExportForm::ocbc_card ? blank.card_lines.size() : 1;
    // Rounded up so that no row is lost: 5 rows on two cards give 3 and then 2, the count of rows
    // written stopping the last table.
    const long long per_card = (row_count + static_cast<long long>(cards) - 1) / static_cast<long long>(cards);
    long long written = 0;
    for (std::size_t card = 0; card < cards; ++card) {
        if (form == BankExportForm::ocbc_card) out << blank.card_lines[card] << '\n';
        out << blank.header << '\n';
        // Newest first: a day back after every few rows, more rows a day in
        // a large export so that its dates stay after year 1.
        const unsigned rows_per_day = static_cast<unsigned>(std::max<long long>(3, row_count / 600000 + 1));
        ExportEntry entry;
        // Each card's table starts again at this date, while the random sequence runs on from the
        // card before.
        entry.year = 2025, entry.month = 12, entry.day = 28;
        for (long long i = 0; i < per_card && written < row_count; ++i, ++written) {
            // The day is only taken back when the draw is 0, one row in three on average for small
            // exports. Days stay within 1 to 28, so every date exists in any month: the step back
            // from 1 January 2025 gives 28 December 2024.
            if (next(rows_per_day) == 0 && --entry.day == 0) {
                entry.day = 28;
                if (--entry.month == 0) entry.month = 12, --entry.year;
            }
            // About one row in six is a deposit, and a row never has both amounts. A withdrawal
            // also draws its merchant, so the two kinds use up different numbers of draws.
            const bool credit = next(6) == 0;
            entry.description = credit ? "SALARY|ACME PTE LTD|" : kMerchants[next(4)];
            // The card forms write the description as it stands, so the bars are turned into
            // spaces first.
            if (form == BankExportForm::dbs_card || form == BankExportForm::ocbc_card)
                entry.description = joined_references(entry.description);
            // Withdrawals run from 1.00 to 2,500.99 and deposits from 2,000.00 to 6,999.99;
            // neither can be 0, which would be written as blank.
            entry.withdrawal_cents = credit ? 0 : 100 + next(250000);
            entry.deposit_cents = credit ? 200000 + next(500000) : 0;
            out << export_line(form, entry) << '\n';
        }
    }
}

}  // namespace quillmere::fixtures
