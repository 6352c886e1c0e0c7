// Whether the run report cries wolf, and whether --skip-overlaps drops real
// rows or leaves copies in:
// - 500 generated valid DBS statements (one to four accounts, an account
//   listed under two names of one currency, 1 to 60 rows an account,
//   description lines split over pages or not, total lines or not, 6 to 40
//   lines a page) and 500 valid OCBC exports (detail records, quoted
//   two-line descriptions, several rows a day, negative and separated
//   amounts), and 100 valid exports of each of the banks' other forms (DBS
//   account exports of three generations, DBS and OCBC card exports), each
//   run through the report: every finding is a false alarm; and 100 valid
//   PDF statements of each of the banks' other statement forms (DBS/POSB and
//   OCBC accounts, DBS and OCBC cards; one to three accounts or cards, 1 to
//   60 rows each, 6 to 40 lines a page, periods of every month, card
//   statements across the new year), read from their PDFs;
// - 80 morning/evening pairs of OCBC exports where the evening one repeats
//   the morning's rows and adds a second coffee that matches the first
//   (refunded in between), 20 pairs where the evening export's available
//   balance is lower by a card hold, and 80 pairs of one DBS statement laid
//   out on pages of other lengths: rows dropped or left in.
//   report_bench
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bank_export_builder.h"
#include "sources/pdf_pages.h"
#include "formats/statement_formats.h"
#include "statement_pdf_builder.h"

#include "dbs_statement_builder.h"
#include "parsers/dbs/consolidated_pdf.h"
#include "parsers/ocbc/account_csv.h"
#include "report/run_report.h"
#include "run/consolidation.h"

namespace {

namespace fs = std::filesystem;
using namespace quillmere;
using namespace quillmere::fixtures;

// Gives day, month and year with leading zeros: 5, 3, 2024 becomes 05/03/2024. The buffer has room
// for any three ints, so nothing is cut off.
std::string date_text(int day, int month, int year) {
    char text[48];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", day, month, year);
    return text;
}

// Makes accounts whose figures agree: each balance follows from the one before and the entry's
// amount. That is what allows a finding on such a statement to be counted as a false alarm.
std::vector<StatementAccount> random_accounts(std::mt19937& random) {
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    static const char* const kCurrencies[] = {"SINGAPORE DOLLAR", "US DOLLAR", "UNITED STATES DOLLAR",
                                              "AUSTRALIAN DOLLAR", "EURO", "STERLING POUND"};
    static const char* const kPayees[] = {"FAST PAYMENT", "POS PURCHASE", "GIRO BILL", "NETS QR",
                                          "FUNDS TRANSFER", "INTEREST EARNED"};
    // Some of these are made to look like other columns, such as an amount with a separator or a
    // number that starts like a date, and must still be read as description.
    static const char* const kDetails[] = {"to PAYEE REF 778", "SHOP 12 ORCHARD RD", "SINGAPORE SG",
                                           "REF 20240301-88812", "OTHR 12,345.67 SGD"};
    std::vector<StatementAccount> accounts;
    const int account_count = pick(1, 4);
    for (int a = 0; a < account_count; ++a) {
        StatementAccount account;
        // Now and then the same account again, under another name of its currency.
        if (a > 0 && pick(0, 3) == 0) {
            account.account_number = accounts.back().account_number;
            // US DOLLAR is followed by UNITED STATES DOLLAR, and any other name by US DOLLAR. The
            // name therefore differs from the one before in each case, while the account number is
            // the same.
            account.currency_name = accounts.back().currency_name == std::string("US DOLLAR")
                                        ? "UNITED STATES DOLLAR"
                                        : "US DOLLAR";
        } else {
            account.account_number = std::to_string(pick(100, 999)) + "-" +
                                      std::to_string(pick(100000, 999999)) + "-" + std::to_string(pick(0, 9));
            account.currency_name = kCurrencies[pick(0, 5)];
        }
        account.brought_forward_cents = pick(0, 100000000);
        long long balance = account.brought_forward_cents;
        int day = 1, month = pick(1, 6);
        for (int i = pick(1, 60); i > 0; --i) {
            // About one row in three moves on a day, so several rows share a date. Months end at
            // day 28, which exists in each of them. Starting in June at the latest, 60 rows can't
            // get beyond August, so the year holds.
            if (pick(0, 2) == 0 && ++day > 28) day = 1, ++month;
            StatementEntry entry;
            entry.date = date_text(day, month, 2024);
            entry.description = kPayees[pick(0, 5)];
            // One row in five is a deposit, and so is any row where less than 1.00 is left. A
            // withdrawal thus has at least 100 cents to draw from, and the range below can't be
            // empty.
            if (pick(0, 4) == 0 || balance < 100) {
                entry.deposit_cents = pick(1, 50000000);
            } else {
                // Never more than the balance, so no account goes below zero. The cap of
                // 2,000,000,000 keeps the bound within an int when the balance has grown beyond
                // that.
                entry.withdrawal_cents = pick(1, static_cast<int>(std::min<long long>(balance, 2000000000)));
            }
            // One of the two amounts is drawn for each row. A balance of 10,000 cents with a
            // withdrawal of 650 leaves 9,350, which is printed with this row and carried to the
            // next.
            balance += entry.deposit_cents - entry.withdrawal_cents;
            entry.balance_cents = balance;
            for (int more = pick(0, 3); more > 0; --more) entry.more_lines.push_back(kDetails[pick(0, 4)]);
            account.entries.push_back(std::move(entry));
        }
        accounts.push_back(std::move(account));
    }
    return accounts;
}

// A thousands separator would split the amount into two CSV fields, so an amount that holds a
// comma is put in quotes when asked for. Amounts without one stay bare, so an export holds both
// kinds.
std::string money(long long cents, bool quoted_separators) {
    const std::string text = money_text(cents);
    return quoted_separators && text.find(',') != std::string::npos ? "\"" + text + "\"" : text;
}

// One transaction before it is laid out as CSV. One of the two amounts is set and the other stays
// 0, which is printed as an empty field; a withdrawal may be negative.
struct GeneratedExportRow {
    std::string date;
    std::string description;
    long long withdrawal_cents = 0;
    long long deposit_cents = 0;
};

// Rows given oldest first; the export lists them newest first.
std::string export_text(const std::vector<GeneratedExportRow>& rows, long long available_cents, std::mt19937& random) {
    // Available and ledger balance are given the same figure. The caller must pass one that fits
    // the rows, or choose on purpose one that doesn't.
    std::string text = "Account details for:,Statement Savings Account 601-123456-001\n\n"
                       "Available Balance," + money(available_cents, true) + "\nLedger Balance," +
                       money(available_cents, true) + "\n\nTransaction History\n"
                       "Transaction date,Value date,Description,Withdrawals (SGD),Deposits (SGD)\n";
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        // The layout is drawn anew for each row on each call, so the same transaction may be laid
        // out in different ways in two exports. The overlap pairs further down depend on this:
        // copies must be recognised in spite of it.
        const bool detail_record = random() % 4 == 0;
        // Descriptions are split at their first space. One without a space is written on one line
        // as it is.
        const std::size_t cut = row->description.find(' ');
        std::string description = row->description;
        std::string detail;
        if (detail_record && cut != std::string::npos) {
            // "GIRO SP SERVICES" becomes "GIRO" on the transaction's own line and "SP SERVICES" on
            // a second record with no dates or amounts.
            detail = description.substr(cut + 1);
            description = description.substr(0, cut);
        } else if (cut != std::string::npos && random() % 3 == 0) {
            // The other layout keeps one record: the first space becomes a line break inside
            // quotes, so the record covers two lines of the file.
            description = "\"" + description.substr(0, cut) + "\n" + description.substr(cut + 1) + "\"";
        }
        text += row->date + "," + row->date + "," + description + "," +
                (row->withdrawal_cents != 0 ? money(row->withdrawal_cents, true) : "") + "," +
                (row->deposit_cents != 0 ? money(row->deposit_cents, true) : "") + "\n";
        // Comes after the transaction's record, as it continues the one above it. It has the same
        // five columns, with only the third filled.
        if (!detail.empty()) text += ",," + detail + ",,\n";
    }
    return text;
}

// Makes rows oldest first, the order that export_text expects. The count must be at least 1 where
// the caller looks at the last row, as the morning exports do.
std::vector<GeneratedExportRow> random_export_rows(std::mt19937& random, int count) {
    static const char* const kDescriptions[] = {"DEBIT PURCHASE COLD STORAGE", "FAST PAYMENT to JOHN TAN",
                                                "GIRO SP SERVICES", "NETS QR PAYMENT", "SALARY GIRO",
                                                "ATM WITHDRAWAL"};
    std::vector<GeneratedExportRow> rows;
    int day = 1, month = 1;
    for (int i = 0; i < count; ++i) {
        // Months end at day 28 here too. Even if all of 300 rows, the most asked for, moved on a
        // day, the dates would only get to November, so the year needn't change.
        if (random() % 3 == 0 && ++day > 28) day = 1, ++month;
        GeneratedExportRow row{date_text(day, month, 2024), kDescriptions[random() % 6]};
        if (random() % 5 == 0) {
            row.deposit_cents = 1 + random() % 50000000;
        } else {
            row.withdrawal_cents = 1 + random() % 500000;
            if (random() % 40 == 0) row.withdrawal_cents = -row.withdrawal_cents;  // a reversal
        }
        rows.push_back(row);
    }
    return rows;
}

// What the rows add to the balance. A negative withdrawal raises it: a deposit of 1,000 with
// withdrawals of 650 and -200 gives 1,000 - 650 + 200 = 550.
long long net_cents(const std::vector<GeneratedExportRow>& rows) {
    long long net = 0;
    for (const GeneratedExportRow& row : rows) net += row.deposit_cents - row.withdrawal_cents;
    return net;
}

// The findings of one file's report; its rows are counted into `rows`.
std::vector<Finding> findings_of(const std::string& path, StatementKind kind, long long& rows_read) {
    FileReport report;
    // Path and kind are filled in before the builder is given the report.
    report.path = path;
    report.kind = kind;
    RowCollector rows;
    FileReportBuilder builder(report, rows);
    // Only two kinds are told apart: anything other than a DBS PDF is read as an OCBC export.
    if (kind == StatementKind::dbs_pdf) {
        DBSParser().parse(path, builder, &builder);
    } else {
        OCBCParser().parse(path, builder, &builder);
    }
    // The report is read only after finish, once the parser has handed over all its rows.
    builder.finish();
    // Added to the caller's total, which runs over all files of a kind.
    rows_read += static_cast<long long>(report.rows);
    return report.findings;
}

// The temporary stream is closed at the end of the statement, so the file is complete when the
// next step opens it.
void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A valid statement of one of the other PDF forms (1 DBS account, 2 OCBC
// account, 3 DBS card, 4 OCBC card), and its rows' count.
PrintedPages random_pdf_statement(int form, std::mt19937& random, long long& rows) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char* const kPayees[] = {"FAST PAYMENT", "POS PURCHASE", "GIRO BILL", "NETS QR",
                                          "FUNDS TRANSFER", "GRAB RIDES 12.50"};
    static const char* const kCurrencies[] = {"SINGAPORE DOLLAR", "US DOLLAR", "EURO"};
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // Only the DBS account form has months as "Jan"; the other forms take them as "JAN".
    const bool upper = form != 1;
    const auto month_name = [&](int month) {
        std::string name = kMonths[month - 1];
        if (upper) for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return name;
    };
    // The OCBC card form prints day and month as numbers, "16/12"; the others print the day and
    // the month's name, "16 DEC". No entry has a year, so the year must come from the statement's
    // own dates.
    const auto printed_date = [&](int day, int month) {
        char text[16];
        if (form == 4) {
            std::snprintf(text, sizeof text, "%02d/%02d", day, month);
        } else {
            std::snprintf(text, sizeof text, "%02d %s", day, month_name(month).c_str());
        }
        return std::string(text);
    };
    const int month = pick(1, 12);
    const int year = 2024;
    // Accounts cover their month; cards the month up to the 15th, from the
    // 16th of the month before (across the new year for January).
    const int first_month = form <= 2 ? month : (month == 1 ? 12 : month - 1);
    // Each call makes the entries of one account or card and adds their number to the caller's
    // total, against which the rows read are later set.
    const auto entries = [&](int count) {
        std::vector<PrintedEntry> made;
        int day = form <= 2 ? 1 : 16;
        int at_month = first_month;
        for (int i = 0; i < count; ++i) {
            // Dates never go backwards or leave the period. Accounts stop at day 28 and repeat it.
            // A card of March starts on 16 February, goes from the 28th to 1 March, and then stays
            // on the 15th once it gets there.
            if (pick(0, 2) == 0) ++day;
            if (form <= 2 && day > 28) day = 28;
            if (form > 2 && at_month == first_month && day > 28) day = 1, at_month = month;
            if (form > 2 && at_month == month && day > 15) day = 15;
            PrintedEntry entry;
            entry.date = printed_date(day, at_month);
            entry.description = kPayees[pick(0, 5)];
            entry.amount_cents = pick(1, 5000000);
            entry.credit = pick(0, 4) == 0;
            entry.parenthesis_apart = pick(0, 1) == 0;
            if (pick(0, 3) == 0) entry.more_lines.push_back("REF " + std::to_string(pick(1000, 99999)));
            made.push_back(std::move(entry));
        }
        rows += count;
        return made;
    };
    // Dates and name of the month as an account statement has them, from the 1st to the 28th.
    // Cards change them below.
    PrintedStatementLayout layout{"01 " + month_name(month) + " 2024", "28 " + month_name(month) + " 2024",
                                  pick(6, 40), true};
    // A card's entries end on the 15th. For January the first entries are from December 2024, so
    // the last day must be 15 JAN 2025; any other month stays in 2024.
    if (form > 2) layout.last_day = "15 " + month_name(month) + " " + std::to_string(month == 1 ? year + 1 : year);
    // The first day was set with the year 2024 above. Left so, January would have 01 JAN 2024
    // beside a last day of 15 JAN 2025, a whole year apart.
    if (form > 2 && month == 1) layout.first_day = layout.last_day;
    if (form <= 2) {
        std::vector<PrintedAccount> accounts;
        for (int a = pick(1, 3); a > 0; --a) {
            // The second figure is at least 500,000,000, while 60 entries of at most 5,000,000
            // cents come to 300,000,000 together. Counted down in cents from that figure, an
            // account therefore can't go below zero.
            PrintedAccount account{std::to_string(pick(100, 999)) + "-" + std::to_string(pick(10000, 99999)) + "-" +
                                       std::to_string(pick(0, 9)),
                                   500000000 + pick(0, 1000000), entries(pick(1, 60))};
            account.currency_name = kCurrencies[pick(0, 2)];
            accounts.push_back(std::move(account));
        }
        return form == 1 ? dbs_account_statement(accounts, layout) : ocbc_account_statement(accounts, layout);
    }
    std::vector<PrintedCard> cards;
    for (int c = pick(1, 3); c > 0; --c) {
        const std::string digits = std::to_string(pick(1000, 9999));
        PrintedCard card{"JOHN TAN", form == 3 ? "4119 1100 2233 " + digits : "5488-2926-6730-" + digits,
                         std::nullopt, entries(pick(1, 60)), 0};
        // The first card gets a previous balance in both forms, and on a DBS statement each card
        // has one. Later cards on an OCBC statement keep none, which isn't the same as a balance
        // of zero.
        if (cards.empty() || form == 3) card.previous_balance_cents = pick(0, 3000000);
        // Payments first, then the new transactions' line, or no such line.
        card.new_transactions_at = static_cast<std::size_t>(pick(0, static_cast<int>(card.entries.size())));
        cards.push_back(std::move(card));
    }
    return form == 3 ? dbs_card_statement(cards, layout) : ocbc_card_statement(cards, layout);
}

// What the checks make of the PDF statement at `path`, read as the run reads it.
FileReport statement_report(const std::string& path) {
    // The kind is the same for any PDF read here. Which form was recognised is found in the
    // report's format, which the callers compare with the one they made.
    FileReport report;
    report.path = path;
    report.kind = StatementKind::dbs_pdf;
    RowCollector rows;
    FileReportBuilder builder(report, rows);
    // The builder is passed twice, as it serves two parameters of the reading. Both must refer to
    // the same object for rows and checks to end up in one report.
    PdfStatementReading reading(path, builder, builder);
    // Pages are handed on one by one as they are read, in the form of text lines, so the reading
    // gathers what runs over from one page to the next.
    read_pdf_pages(path, {}, [&reading](std::vector<std::string>& lines) { reading.add_page(lines); });
    // The order matters: the reading is ended first, as it may still hold rows of the last page,
    // and only then the builder that takes them in.
    reading.finish();
    builder.finish();
    return report;
}

// Rows written by a run over the files with --skip-overlaps.
std::size_t rows_written(const std::vector<std::string>& files) {
    // The rows are gathered in memory and counted, so no output file needs to be written or read
    // back.
    RowCollector rows;
    RunReport report;
    gather_transactions(files, rows, {}, report, true);
    return rows.rows.size();
}

}  // namespace

int main() {
    const fs::path folder = fs::temp_directory_path() / "quillmere-report-bench";
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::current_path(folder);  // the debug log goes here
    // One generator with a fixed seed feeds all the sections below, so a run can be repeated
    // exactly. Changing the draws in one section also changes the files of those after it.
    std::mt19937 random(16);

    int dbs_alarms = 0, dbs_files_alarmed = 0, ocbc_alarms = 0, ocbc_files_alarmed = 0;
    long long dbs_rows = 0, ocbc_rows = 0;
    std::string first_alarm;
    for (int i = 0; i < 500; ++i) {
        const auto accounts = random_accounts(random);
        // The page length is 6 to 40 lines. The values stand in braces, which are worked out from
        // left to right, so the draws come in a fixed order.
        const StatementLayout layout{static_cast<int>(6 + random() % 35), random() % 2 == 0, random() % 2 == 0};
        const std::string path = (folder / "statement.pdf").string();
        dbs_statement_pdf(accounts, layout).save(path);
        const auto findings = findings_of(path, StatementKind::dbs_pdf, dbs_rows);
        // Two counts are kept: all findings, and the files with at least one. They tell many
        // alarms in one file from one alarm in many files.
        dbs_alarms += static_cast<int>(findings.size());
        dbs_files_alarmed += findings.empty() ? 0 : 1;
        // Only the first finding of the whole run is kept, from whichever section it comes, as an
        // example to print with the totals.
        if (!findings.empty() && first_alarm.empty()) first_alarm = findings.front().text;
    }
    for (int i = 0; i < 500; ++i) {
        const auto rows = random_export_rows(random, static_cast<int>(1 + random() % 300));
        // The balance is 1,000,000.00 plus what the rows add up to, so the balance printed in the
        // header agrees with them.
        const long long available = 100000000 + net_cents(rows);
        const std::string path = (folder / "export.csv").string();
        write(path, export_text(rows, available, random));
        const auto findings = findings_of(path, StatementKind::ocbc_csv, ocbc_rows);
        ocbc_alarms += static_cast<int>(findings.size());
        ocbc_files_alarmed += findings.empty() ? 0 : 1;
        if (!findings.empty() && first_alarm.empty()) first_alarm = findings.front().text;
    }
    int other_alarms = 0, other_files_alarmed = 0, other_misread = 0;
    long long other_rows = 0;
    for (const BankExportForm form : {BankExportForm::dbs_account_2016, BankExportForm::dbs_account_2022,
                                      BankExportForm::dbs_account_2025, BankExportForm::dbs_card,
                                      BankExportForm::ocbc_card}) {
        for (int i = 0; i < 100; ++i) {
            const std::string path = (folder / "other_export.csv").string();
            {
                // The stream has a block of its own so that it is closed, and the file fully
                // written, before the source below opens it.
                std::ofstream out(path, std::ios::binary);
                write_bank_export(out, form, static_cast<long long>(1 + random() % 400), static_cast<unsigned>(random()));
            }
            StatementSource source(path);
            // The form isn't told to the reader: it is chosen from the file, and the parser that
            // goes with that choice reads it. A wrong choice is thus seen here as well as wrong
            // findings.
            const FormatChoice choice = choose_format(source);
            FileReport report;
            report.path = path;
            report.kind = choice.format->kind;
            RowCollector rows;
            FileReportBuilder builder(report, rows);
            choice.format->parse(source, builder, builder, {});
            builder.finish();
            other_rows += static_cast<long long>(report.rows);
            // The three generations of DBS account exports share one format name, so taking one
            // generation for another isn't seen in this count.
            const std::string_view expected = form == BankExportForm::dbs_card    ? "dbs-card-csv"
                                              : form == BankExportForm::ocbc_card ? "ocbc-card-csv"
                                                                                  : "dbs-account-csv";
            other_misread += choice.format->name == expected ? 0 : 1;
            other_alarms += static_cast<int>(report.findings.size());
            other_files_alarmed += report.findings.empty() ? 0 : 1;
            if (!report.findings.empty() && first_alarm.empty()) first_alarm = report.findings.front().text;
        }
    }
    int pdf_alarms = 0, pdf_files_alarmed = 0, pdf_misread = 0;
    long long pdf_rows = 0, pdf_rows_expected = 0;
    // The number also picks the expected name below, where the empty entry at index 0 makes up for
    // forms being counted from 1.
    for (int form = 1; form <= 4; ++form) {
        for (int i = 0; i < 100; ++i) {
            const std::string path = (folder / "other_statement.pdf").string();
            // The statement adds its rows to the expected total while it is being made. Comparing
            // that with the rows read shows lines lost without a finding.
            pdf_of_pages(random_pdf_statement(form, random, pdf_rows_expected)).save(path);
            const FileReport report = statement_report(path);
            static const char* const kNames[] = {"", "dbs-account-pdf", "ocbc-account-pdf", "dbs-card-pdf",
                                                 "ocbc-card-pdf"};
            pdf_misread += report.format == kNames[form] ? 0 : 1;
            pdf_rows += static_cast<long long>(report.rows);
            pdf_alarms += static_cast<int>(report.findings.size());
            pdf_files_alarmed += report.findings.empty() ? 0 : 1;
            if (!report.findings.empty() && first_alarm.empty()) first_alarm = report.findings.front().text;
        }
    }
    // The other banks' PDF forms, 100 statements of each, made of generated entries.
    int new_pdf_alarms = 0, new_pdf_files_alarmed = 0, new_pdf_misread = 0, new_pdf_files = 0;
    long long new_pdf_rows = 0, new_pdf_rows_expected = 0;
    // Each form stands beside the format name that its reading should report.
    const std::pair<PrintedForm, const char*> new_forms[] = {
        {PrintedForm::uob_account, "uob-account-pdf"}, {PrintedForm::uob_card, "uob-card-pdf"},
        {PrintedForm::citibank_card, "citibank-card-pdf"}, {PrintedForm::scb_account, "scb-account-pdf"},
        {PrintedForm::hsbc_card, "hsbc-card-pdf"}, {PrintedForm::trust_card, "trust-card-pdf"}};
    for (const auto& [form, name] : new_forms) {
        for (int i = 0; i < 100; ++i) {
            // From 1 to 120 entries on pages of 6 to 40 lines, so both single pages and statements
            // of many pages come up.
            const int count = static_cast<int>(1 + random() % 120);
            const PrintedStatementLayout layout{"01 Oct 2024", "31 Oct 2024", static_cast<int>(6 + random() % 35), true};
            const std::string path = (folder / "new_statement.pdf").string();
            pdf_of_pages(one_listing_statement(form, synthetic_entries_of(form, count, 10, static_cast<unsigned>(random())),
                                               layout))
                .save(path);
            new_pdf_rows_expected += count;
            const FileReport report = statement_report(path);
            ++new_pdf_files;
            new_pdf_misread += report.format == name ? 0 : 1;
            new_pdf_rows += static_cast<long long>(report.rows);
            new_pdf_alarms += static_cast<int>(report.findings.size());
            new_pdf_files_alarmed += report.findings.empty() ? 0 : 1;
            // The form's name is put in front, since the text of a finding alone wouldn't tell
            // which of the six forms it came from.
            if (!report.findings.empty() && first_alarm.empty()) first_alarm = std::string(name) + ": " + report.findings.front().text;
        }
    }
    std::printf("The other banks' PDF forms: %d statements, 100 of each of 6 forms (%lld of %lld rows), %d findings "
                "in %d files, %d taken for the wrong form\n",
                new_pdf_files, new_pdf_rows, new_pdf_rows_expected, new_pdf_alarms, new_pdf_files_alarmed,
                new_pdf_misread);
    std::printf("False alarms on valid files (target 0): 500 DBS statements (%lld rows), %d findings in "
                "%d files; 500 OCBC exports (%lld rows), %d findings in %d files; 500 other exports, 100 of "
                "each form (%lld rows), %d findings in %d files, %d taken for the wrong form; 400 other PDF "
                "statements, 100 of each form (%lld of %lld rows), %d findings in %d files, %d taken for the "
                "wrong form%s%s\n",
                dbs_rows, dbs_alarms, dbs_files_alarmed, ocbc_rows, ocbc_alarms, ocbc_files_alarmed, other_rows,
                other_alarms, other_files_alarmed, other_misread, pdf_rows, pdf_rows_expected, pdf_alarms,
                pdf_files_alarmed, pdf_misread, first_alarm.empty() ? "" : "; the first: ", first_alarm.c_str());

    // Morning and evening exports of one day; the evening one has all of the
    // morning's rows, then a refund and a second coffee like the first.
    long long genuine_dropped = 0, copies_left = 0;
    for (int pair = 0; pair < 80; ++pair) {
        std::vector<GeneratedExportRow> morning = random_export_rows(random, static_cast<int>(5 + random() % 40));
        // Rows are oldest first, so the last one has the latest day. The coffees and the refund
        // all fall on it, and the date is copied because the list is about to grow.
        const std::string last_day = morning.back().date;
        morning.push_back({last_day, "POS COFFEE BEAN", 650, 0});
        std::vector<GeneratedExportRow> evening = morning;
        // The refund of 6.50 and the second coffee of 6.50 cancel out, so both exports show the
        // same available balance though the evening one has two more rows. The balance alone can't
        // tell how much the files share.
        evening.push_back({last_day, "REFUND COFFEE BEAN", 0, 650});
        evening.push_back({last_day, "POS COFFEE BEAN", 650, 0});
        const long long start = 50000000;
        write(folder / "morning.csv", export_text(morning, start + net_cents(morning), random));
        write(folder / "evening.csv", export_text(evening, start + net_cents(evening), random));
        const long long written = static_cast<long long>(
            rows_written({(folder / "morning.csv").string(), (folder / "evening.csv").string()}));
        // The evening export has all of the morning's rows, so its length is the right answer.
        // With 11 rows in the morning and 13 in the evening, 24 are read and 13 should remain: 12
        // means a genuine row was dropped, 14 that a copy was left in.
        const long long genuine = static_cast<long long>(evening.size());
        if (written < genuine) genuine_dropped += genuine - written;
        if (written > genuine) copies_left += written - genuine;
    }
    long long hold_copies_left = 0, hold_dropped = 0;
    for (int pair = 0; pair < 20; ++pair) {
        const std::vector<GeneratedExportRow> rows = random_export_rows(random, static_cast<int>(5 + random() % 40));
        const long long start = 50000000;
        // Between 0.01 and 1,000.00, and never zero, so the two balances do differ.
        const long long hold = 1 + random() % 100000;
        write(folder / "before.csv", export_text(rows, start + net_cents(rows), random));
        // The rows are the same ones and only the balance is lower by the hold. The second file
        // therefore adds nothing new, and the rows of one file are the right answer.
        write(folder / "held.csv", export_text(rows, start + net_cents(rows) - hold, random));
        const long long written = static_cast<long long>(
            rows_written({(folder / "before.csv").string(), (folder / "held.csv").string()}));
        const long long genuine = static_cast<long long>(rows.size());
        if (written > genuine) hold_copies_left += written - genuine;
        if (written < genuine) hold_dropped += genuine - written;
    }
    long long dbs_copies_left = 0, dbs_dropped = 0;
    for (int pair = 0; pair < 80; ++pair) {
        const auto accounts = random_accounts(random);
        // The same accounts are laid out twice, on pages of 6 to 15 lines and then of 40. Only the
        // layout differs between the two files, so rows must be matched by content and not by
        // their place on a page.
        dbs_statement_pdf(accounts, StatementLayout{static_cast<int>(6 + random() % 10), false, true})
            .save((folder / "short.pdf").string());
        dbs_statement_pdf(accounts, StatementLayout{40, false, false}).save((folder / "long.pdf").string());
        long long genuine = 0;
        // Rows are counted from the entries that made the statement, not from a reading of it, so
        // a row missed in both files still shows as dropped.
        for (const StatementAccount& account : accounts) genuine += static_cast<long long>(account.entries.size());
        const long long written = static_cast<long long>(
            rows_written({(folder / "short.pdf").string(), (folder / "long.pdf").string()}));
        if (written > genuine) dbs_copies_left += written - genuine;
        if (written < genuine) dbs_dropped += genuine - written;
    }
    std::printf("Overlaps with --skip-overlaps (target 0 and 0): 80 morning/evening OCBC pairs with a "
                "second same-day coffee: %lld genuine rows dropped, %lld copies left in; 20 pairs with a "
                "card hold: %lld dropped, %lld copies left in; 80 DBS statements on other page breaks: "
                "%lld dropped, %lld copies left in\n",
                genuine_dropped, copies_left, hold_dropped, hold_copies_left, dbs_dropped, dbs_copies_left);
    // The process leaves the folder before it is removed, so it doesn't end up with a working
    // directory that no longer exists.
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(folder);
    // The exit code is 0 whatever the counts are: the targets are judged from the printed lines.
    return 0;
}
