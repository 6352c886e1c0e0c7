#include "statement_pdf_builder.h"

#include <random>

#include "dbs_statement_builder.h"

namespace quillmere::fixtures {
namespace {

// Pages of a fixed number of body lines between a header and a footer.
class PageFiller {
public:
    // `page_end`: lines that close a page that goes on, and with
    // `page_end_on_last` the last one too (a bank's terms).
    PageFiller(std::vector<std::string> header, const PrintedStatementLayout& layout,
               std::vector<std::string> page_end = {}, bool page_end_on_last = false)
        : header_(std::move(header)), layout_(layout), page_end_(std::move(page_end)), page_end_on_last_(page_end_on_last) {}

    bool full() const { return !pages_.empty() && body_lines_ >= layout_.lines_per_page; }
    void add(std::string line) {
        if (pages_.empty()) new_page();
        pages_.back().push_back(std::move(line));
        ++body_lines_;
    }
    void new_page() {
        if (!pages_.empty()) pages_.back().insert(pages_.back().end(), page_end_.begin(), page_end_.end());
        pages_.push_back(header_);
        body_lines_ = 0;
    }
    PrintedPages finish() {
        if (page_end_on_last_ && !pages_.empty()) pages_.back().insert(pages_.back().end(), page_end_.begin(), page_end_.end());
        if (layout_.page_numbers) {
            for (std::size_t i = 0; i < pages_.size(); ++i)
                pages_[i].push_back("Page " + std::to_string(i + 1) + " of " + std::to_string(pages_.size()));
        }
        return std::move(pages_);
    }

private:
    std::vector<std::string> header_;
    const PrintedStatementLayout& layout_;
    std::vector<std::string> page_end_;
    bool page_end_on_last_;
    PrintedPages pages_;
    int body_lines_ = 0;
};

struct AccountWords {
    std::vector<std::string> header;
    std::string column_header;
    std::string brought_forward;
    std::string carried_forward;
    bool currency_lines;
    bool total_line;
    bool value_dates;
};

PrintedPages account_statement(const std::vector<PrintedAccount>& accounts, const PrintedStatementLayout& layout,
                               const AccountWords& words) {
    PageFiller pages(words.header, layout);
    for (const PrintedAccount& account : accounts) {
        if (pages.full()) pages.new_page();
        if (words.currency_lines) pages.add("CURRENCY: " + account.currency_name);
        pages.add((words.value_dates ? "SAVINGS ACCOUNT Account No. " : "POSB Savings Account Account No. ") +
                  account.number);
        pages.add(words.column_header);
        long long balance = account.brought_forward_cents;
        long long withdrawals = 0;
        long long deposits = 0;
        pages.add(words.brought_forward + " " + money_text(balance));
        for (const PrintedEntry& entry : account.entries) {
            if (pages.full()) {
                pages.add(words.carried_forward + " " + money_text(balance));
                pages.new_page();
                pages.add(words.column_header);
                pages.add(words.brought_forward + " " + money_text(balance));
            }
            balance += entry.credit ? entry.amount_cents : -entry.amount_cents;
            (entry.credit ? deposits : withdrawals) += entry.amount_cents;
            std::string dates = entry.date;
            if (words.value_dates) dates += " " + (entry.value_date.empty() ? entry.date : entry.value_date);
            pages.add(dates + " " + entry.description + " " + money_text(entry.amount_cents) + " " +
                      money_text(balance));
            for (const std::string& line : entry.more_lines) pages.add(line);
        }
        pages.add(words.carried_forward + " " + money_text(balance));
        if (words.total_line) pages.add("Total " + money_text(withdrawals) + " " + money_text(deposits));
    }
    return pages.finish();
}

std::string card_amount(const PrintedEntry& entry, bool dbs) {
    const std::string amount = money_text(entry.amount_cents);
    if (!entry.credit) return amount;
    if (dbs) return amount + " CR";
    return entry.parenthesis_apart ? "(" + amount + " )" : "(" + amount + ")";
}

std::string owed_text(long long owed, bool dbs) {
    if (owed >= 0) return money_text(owed);
    return dbs ? money_text(-owed) + " CR" : "(" + money_text(-owed) + ")";
}

}  // namespace

PrintedPages dbs_account_statement(const std::vector<PrintedAccount>& accounts, const PrintedStatementLayout& layout) {
    return account_statement(
        accounts, layout,
        {{"DBS Bank Ltd", "Statement of Account", layout.first_day + " to " + layout.last_day},
         "Date Description Withdrawal Deposit Balance", "Balance Brought Forward", "Balance Carried Forward", true,
         true, false});
}

PrintedPages ocbc_account_statement(const std::vector<PrintedAccount>& accounts, const PrintedStatementLayout& layout) {
    return account_statement(
        accounts, layout,
        {{"OCBC Bank", "STATEMENT OF ACCOUNT", layout.first_day + " TO " + layout.last_day},
         "Transaction Date Value Date Description Cheque Withdrawal Deposit Balance", "BALANCE B/F", "BALANCE C/F",
         false, false, true});
}

PrintedPages uob_account_statement(const std::vector<PrintedAccount>& accounts, const PrintedStatementLayout& layout) {
    PageFiller pages({"United Overseas Bank Limited", "Statement of Account",
                      "Period: " + layout.first_day + " to " + layout.last_day, "Account Transaction Details"},
                     layout,
                     {"Please examine this statement and notify us of any discrepancy within 14 days from the",
                      "statement date. Deposit Insurance Scheme: singapore dollar deposits of non-bank depositors are insured."},
                     true);
    for (const PrintedAccount& account : accounts) {
        const std::string money = account.currency_code;
        const auto column_header = [&] {
            pages.add("Date Description Withdrawals Deposits Balance");
            pages.add(money + " " + money + " " + money);
        };
        // A page's head repeats the column header, not the account's line.
        const auto next_line = [&] {
            if (!pages.full()) return;
            pages.new_page();
            column_header();
        };
        if (pages.full()) pages.new_page();
        pages.add(account.product + " " + account.number);
        column_header();
        long long balance = account.brought_forward_cents;
        long long withdrawals = 0;
        long long deposits = 0;
        pages.add(layout.first_day.substr(0, 6) + " BALANCE B/F " + money_text(balance));
        for (const PrintedEntry& entry : account.entries) {
            next_line();
            balance += entry.credit ? entry.amount_cents : -entry.amount_cents;
            (entry.credit ? deposits : withdrawals) += entry.amount_cents;
            pages.add(entry.date + " " + entry.description + " " + money_text(entry.amount_cents) + " " + money_text(balance));
            for (const std::string& line : entry.more_lines) {
                next_line();  // the detail goes on on the next page
                pages.add(line);
            }
        }
        pages.add("Total " + money_text(withdrawals) + " " + money_text(deposits) + " " + money_text(balance));
    }
    pages.add("End of Transaction Details");
    return pages.finish();
}

PrintedPages dbs_card_statement(const std::vector<PrintedCard>& cards, const PrintedStatementLayout& layout) {
    PageFiller pages({"DBS Cards", "STATEMENT DATE " + layout.last_day, "DATE DESCRIPTION AMOUNT (S$)"}, layout);
    long long grand_total = 0;
    for (const PrintedCard& card : cards) {
        if (pages.full()) pages.new_page();
        pages.add("DBS ALTITUDE VISA SIGNATURE CARD NO.: " + card.number);
        long long owed = 0;
        if (card.previous_balance_cents) {
            owed = *card.previous_balance_cents;
            pages.add("PREVIOUS BALANCE " + owed_text(owed, true));
        }
        // The sub-total is of the new transactions, where their line is printed.
        const bool new_transactions_line = card.new_transactions_at < card.entries.size();
        long long sub_total = new_transactions_line ? 0 : owed;
        for (std::size_t i = 0; i < card.entries.size(); ++i) {
            if (pages.full()) pages.new_page();
            if (i == card.new_transactions_at) pages.add("NEW TRANSACTIONS " + card.holder);
            const PrintedEntry& entry = card.entries[i];
            const long long charge = entry.credit ? -entry.amount_cents : entry.amount_cents;
            owed += charge;
            if (!new_transactions_line || i >= card.new_transactions_at) sub_total += charge;
            pages.add(entry.date + " " + entry.description + " " + card_amount(entry, true));
            for (const std::string& line : entry.more_lines) pages.add(line);
        }
        pages.add("SUB-TOTAL: " + owed_text(sub_total, true));
        pages.add("TOTAL: " + owed_text(owed, true));
        grand_total += owed;
    }
    pages.add("GRAND TOTAL FOR ALL CARD ACCOUNTS: " + owed_text(grand_total, true));
    return pages.finish();
}

PrintedPages ocbc_card_statement(const std::vector<PrintedCard>& cards, const PrintedStatementLayout& layout) {
    PageFiller pages({"OCBC Bank", "CREDIT CARD STATEMENT", "STATEMENT DATE " + layout.last_day,
                      "TRANSACTION DATE DESCRIPTION AMOUNT (SGD)"},
                     layout);
    long long total = 0;
    for (const PrintedCard& card : cards) {
        if (pages.full()) pages.new_page();
        pages.add(card.holder + " " + card.number);
        long long owed = 0;
        if (card.previous_balance_cents) {
            owed = *card.previous_balance_cents;
            pages.add("LAST MONTH'S BALANCE " + owed_text(owed, false));
        }
        for (const PrintedEntry& entry : card.entries) {
            if (pages.full()) pages.new_page();
            owed += entry.credit ? -entry.amount_cents : entry.amount_cents;
            pages.add(entry.date + " " + entry.description + " " + card_amount(entry, false));
            for (const std::string& line : entry.more_lines) pages.add(line);
        }
        pages.add("SUBTOTAL " + owed_text(owed, false));
        total += owed;
    }
    pages.add("TOTAL " + owed_text(total, false));
    pages.add("TOTAL AMOUNT DUE " + owed_text(total, false));
    return pages.finish();
}

PrintedPages uob_card_statement(const std::vector<PrintedCard>& cards, const PrintedStatementLayout& layout,
                                bool figures_below) {
    std::vector<std::string> head = {"United Overseas Bank Limited", "Credit Card(s) Statement",
                                     "Statement Date Payment Due Date", layout.last_day + " 02 JUN 2026"};
    PageFiller pages(head, layout);
    // The Account Summary: each card's number and what it owes.
    std::vector<long long> owed_by_card;
    for (const PrintedCard& card : cards) {
        long long owed = card.previous_balance_cents.value_or(0);
        for (const PrintedEntry& entry : card.entries) owed += entry.credit ? -entry.amount_cents : entry.amount_cents;
        owed_by_card.push_back(owed);
    }
    pages.add("Account Summary");
    for (std::size_t i = 0; i < cards.size(); ++i) pages.add(cards[i].number + " " + owed_text(owed_by_card[i], true));
    const auto labelled = [&](const std::string& label, const std::string& figure) {
        if (figures_below) {
            pages.add(label);
            pages.add(figure);
        } else {
            pages.add(label + " " + figure);
        }
    };
    for (const PrintedCard& card : cards) {
        if (pages.full()) pages.new_page();
        pages.add("Post Trans Description of Transaction Transaction Amount");
        pages.add("Date Date SGD");
        pages.add("UOB ONE CARD");
        pages.add(card.number + " " + card.holder);
        if (card.previous_balance_cents) labelled("PREVIOUS BALANCE", owed_text(*card.previous_balance_cents, true));
        long long rows = 0;
        for (const PrintedEntry& entry : card.entries) {
            if (pages.full()) pages.new_page();
            rows += entry.credit ? -entry.amount_cents : entry.amount_cents;
            pages.add(entry.date + " " + (entry.value_date.empty() ? entry.date : entry.value_date) + " " +
                      entry.description + " " + card_amount(entry, true));
            for (const std::string& line : entry.more_lines) pages.add(line);
        }
        labelled("SUB TOTAL", owed_text(rows, true));
        labelled("TOTAL BALANCE FOR UOB ONE CARD", owed_text(card.previous_balance_cents.value_or(0) + rows, true));
    }
    return pages.finish();
}

PrintedPages scb_account_statement(const std::vector<PrintedAccount>& accounts, const PrintedStatementLayout& layout) {
    PrintedStatementLayout numbered_in_head = layout;
    numbered_in_head.page_numbers = false;  // "Page: 1 of 2" goes into each page's head below
    PageFiller pages({"Standard Chartered Bank (Singapore) Limited", "Consolidated Statement",
                      "Statement Date: " + layout.last_day},
                     numbered_in_head, {"To be continued..."});
    const auto column_header = [&] {
        pages.add("Bill Txn Description Deposit Withdrawal SGD Balance");
        pages.add("Date Date");
    };
    long long balance = 0;
    for (const PrintedAccount& account : accounts) {
        pages.add(account.product + " " + account.number);
        column_header();
        balance = account.brought_forward_cents;
        pages.add(layout.first_day.substr(0, 6) + " BALANCE FROM PREVIOUS STATEMENT " + money_text(balance));
        for (const PrintedEntry& entry : account.entries) {
            if (pages.full()) {
                pages.new_page();
                column_header();
            }
            if (entry.amount_cents == 0) {  // a day's heading over the rows that print no date
                pages.add(entry.date + " " + entry.description);
                continue;
            }
            balance += entry.credit ? entry.amount_cents : -entry.amount_cents;
            std::string dates = entry.date;
            if (!entry.value_date.empty()) dates += " " + entry.value_date;
            pages.add((dates.empty() ? "" : dates + " ") + entry.description + " " + money_text(entry.amount_cents) +
                      " " + money_text(balance));
            for (const std::string& line : entry.more_lines) pages.add(line);
        }
    }
    pages.add("CLOSING BALANCE " + money_text(balance));
    PrintedPages printed = pages.finish();
    for (std::size_t i = 0; i < printed.size(); ++i)
        printed[i].insert(printed[i].begin() + 3,
                          "Page: " + std::to_string(i + 1) + " of " + std::to_string(printed.size()));
    return printed;
}

PrintedPages hsbc_card_statement(const PrintedCard& card, const PrintedStatementLayout& layout) {
    PageFiller pages({"HSBC", "Statement period From " + layout.first_day + " to " + layout.last_day,
                      card.holder + " " + card.number, "POST DATE TRAN DATE DESCRIPTION AMOUNT(SGD)"},
                     layout);
    // A credit's "CR" stuck to its figure.
    const auto hsbc_money = [](long long owed) { return owed >= 0 ? money_text(owed) : money_text(-owed) + "CR"; };
    long long owed = card.previous_balance_cents.value_or(0);
    pages.add("Previous Statement Balance " + hsbc_money(owed));
    for (const PrintedEntry& entry : card.entries) {
        if (pages.full()) pages.new_page();
        const long long charge = entry.credit ? -entry.amount_cents : entry.amount_cents;
        owed += charge;
        pages.add(entry.date + " " + (entry.value_date.empty() ? entry.date : entry.value_date) + " " +
                  entry.description + " " + hsbc_money(charge));
        for (const std::string& line : entry.more_lines) pages.add(line);
    }
    pages.add("Total Due " + hsbc_money(owed));
    return pages.finish();
}

PrintedPages trust_card_statement(const PrintedCard& card, const PrintedStatementLayout& layout, bool split_date) {
    std::vector<std::string> head = {"Trust Bank Singapore", "Credit card statement"};
    if (split_date) {
        head.push_back("Statement date");
        head.push_back(layout.last_day);
    } else {
        head.push_back("Statement date " + layout.last_day);
    }
    head.push_back("Card ending " + card.number.substr(card.number.size() - 4));
    head.push_back("Posting date Description Amount in SGD");
    PageFiller pages(head, layout);
    const auto trust_money = [](long long owed) { return owed >= 0 ? money_text(owed) : "+" + money_text(-owed); };
    long long owed = card.previous_balance_cents.value_or(0);
    pages.add("Previous Balance " + trust_money(owed));
    for (const PrintedEntry& entry : card.entries) {
        if (pages.full()) pages.new_page();
        // Lines of an entry's description printed above its amount's line.
        for (const std::string& line : entry.more_lines) pages.add(line);
        const long long charge = entry.credit ? -entry.amount_cents : entry.amount_cents;
        owed += charge;
        pages.add(entry.date + (entry.description.empty() ? "" : " " + entry.description) + " " + trust_money(charge));
    }
    pages.add("Outstanding Balance " + trust_money(owed));
    return pages.finish();
}

PrintedPages citibank_card_statement(const std::vector<PrintedCard>& cards, const PrintedStatementLayout& layout) {
    // Credits and what is owed to the customer in parentheses, at times
    // with a space inside each.
    const auto citi_money = [](long long owed, bool spaced) {
        if (owed >= 0) return money_text(owed);
        return spaced ? "( " + money_text(-owed) + " )" : "(" + money_text(-owed) + ")";
    };
    PageFiller pages({"Citibank Singapore Limited", "CITI REWARDS WORLD MASTERCARD " + cards.front().number,
                      "Payment Due Date: September 05, 2026", "Statement Date " + layout.last_day,
                      "DATE DESCRIPTION AMOUNT (SGD)"},
                     layout);
    pages.add("TRANSACTIONS FOR CITI REWARDS WORLD MASTERCARD");
    pages.add("ALL TRANSACTIONS BILLED IN SINGAPORE DOLLARS");
    const long long previous = cards.front().previous_balance_cents.value_or(0);
    pages.add("BALANCE PREVIOUS STATEMENT " + citi_money(previous, false));
    long long total = previous;
    for (std::size_t c = 0; c < cards.size(); ++c) {
        const PrintedCard& card = cards[c];
        if (c > 0) pages.add("CITI REWARDS WORLD MASTERCARD " + card.number + " - " + card.holder);
        long long section = c == 0 ? previous : 0;
        for (const PrintedEntry& entry : card.entries) {
            if (pages.full()) pages.new_page();
            const long long owed = entry.credit ? -entry.amount_cents : entry.amount_cents;
            section += owed;
            total += owed;
            pages.add(entry.date + " " + entry.description + " " + citi_money(owed, entry.parenthesis_apart));
            for (const std::string& line : entry.more_lines) pages.add(line);
        }
        pages.add("SUB-TOTAL: " + citi_money(section, false));
    }
    pages.add("GRAND TOTAL " + citi_money(total, false));
    PrintedPages printed = pages.finish();
    for (auto& page : printed) page.back() += " CC4417";  // the print code beside "Page N of M"
    return printed;
}

SimplePdf pdf_of_pages(const PrintedPages& pages) {
    SimplePdf pdf;
    for (const std::vector<std::string>& lines : pages) {
        std::vector<PlacedText> texts;
        double baseline = 40;
        for (const std::string& line : lines) {
            // "(750.00 )": the parenthesis stands in a word of its own, at the
            // column's right edge.
            if (line.size() > 2 && line.compare(line.size() - 2, 2, " )") == 0) {
                texts.push_back({40, baseline, line.substr(0, line.size() - 2)});
                texts.push_back({540, baseline, ")"});
            } else {
                texts.push_back({40, baseline, line});
            }
            baseline += 14;
        }
        pdf.add_page(std::move(texts));
    }
    return pdf;
}

PrintedEntry printed_entry(std::string date, std::string description, long long cents, bool credit,
                           std::vector<std::string> more_lines) {
    PrintedEntry printed;
    printed.date = std::move(date);
    printed.description = std::move(description);
    printed.amount_cents = cents;
    printed.credit = credit;
    printed.more_lines = std::move(more_lines);
    return printed;
}

std::vector<PrintedEntry> synthetic_entries_of(PrintedForm form, int count, int month, unsigned seed) {
    return synthetic_entries(count, month, form == PrintedForm::ocbc_card, form != PrintedForm::dbs_account, seed);
}

PrintedPages one_listing_statement(PrintedForm form, const std::vector<PrintedEntry>& entries,
                                   const PrintedStatementLayout& layout) {
    const PrintedAccount account{"120-34567-8", 900000000, entries};
    switch (form) {
        case PrintedForm::dbs_account:
            return dbs_account_statement({account}, layout);
        case PrintedForm::ocbc_account:
            return ocbc_account_statement({account}, layout);
        case PrintedForm::dbs_card:
            return dbs_card_statement({{"JOHN TAN", "4119 1100 2233 0001", 50000, entries, 0}}, layout);
        case PrintedForm::uob_account: {
            PrintedAccount uob = account;
            uob.number = "123-456-789-0";  // UOB's numbers: three groups of three digits and one
            return uob_account_statement({uob}, layout);
        }
        case PrintedForm::uob_card:
            return uob_card_statement({{"TAN AH KOW", "4000-0000-0000-1111", 50000, entries, 0}}, layout);
        case PrintedForm::citibank_card: {
            PrintedStatementLayout citi = layout;
            citi.last_day = "October 31, 2024";
            return citibank_card_statement({{"TAN AH KOW", "5425503003296349", 50000, entries, 0}}, citi);
        }
        case PrintedForm::scb_account: {
            PrintedAccount scb = account;
            scb.product = "e$aver Savings Account";
            scb.number = "01-2-345678-9";
            PrintedStatementLayout dated = layout;
            dated.last_day = layout.last_day;
            return scb_account_statement({scb}, dated);
        }
        case PrintedForm::hsbc_card:
            return hsbc_card_statement({"TAN AH KOW", "4000-XXXX-XXXX-0000", 50000, entries, 0}, layout);
        case PrintedForm::trust_card: {
            std::vector<PrintedEntry> above = entries;  // Trust prints no lines under a row
            for (PrintedEntry& entry : above) entry.more_lines.clear();
            return trust_card_statement({"TAN AH KOW", "4111111111111234", 50000, above, 0}, layout);
        }
        case PrintedForm::ocbc_card:
            break;
    }
    return ocbc_card_statement({{"DJ PARANCA", "5488-2926-6730-9473", 50000, entries, 0}}, layout);
}

std::vector<PrintedEntry> synthetic_entries(int count, int month, bool slash_dates, bool upper_case_months,
                                            unsigned seed) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char* const kDescriptions[] = {"FAST PAYMENT", "NETS QR", "POS PURCHASE", "GIRO BILL",
                                                "FUNDS TRANSFER", "GRAB RIDES"};
    std::mt19937 random(seed);
    std::vector<PrintedEntry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        PrintedEntry entry;
        const int day = 1 + i * 28 / std::max(count, 1);
        char date[16];
        if (slash_dates) {
            std::snprintf(date, sizeof date, "%02d/%02d", day, month);
        } else {
            std::string name = kMonths[month - 1];
            if (upper_case_months)
                for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            std::snprintf(date, sizeof date, "%02d %s", day, name.c_str());
        }
        entry.date = date;
        entry.description = kDescriptions[random() % 6];
        entry.amount_cents = 100 + static_cast<long long>(random() % 50000);
        entry.credit = random() % 4 == 0;
        if (random() % 3 == 0) entry.more_lines.push_back("REF " + std::to_string(random() % 100000));
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace quillmere::fixtures
