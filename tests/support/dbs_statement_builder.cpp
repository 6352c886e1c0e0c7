/*
 * Turns accounts into the pages of a made-up bank statement. The accounts first become blocks of
 * lines without a height, the blocks are dealt out to pages, and only then does each line get its
 * baseline, because positions and the page count depend on where the breaks fall. Amounts stay
 * whole cents until they are printed. A small seeded generator makes accounts to feed into this
 * path.
 */
#include "dbs_statement_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace quillmere::fixtures {
namespace {

constexpr double kDateColumn = 40;
constexpr double kDescriptionColumn = 95;
constexpr double kWithdrawalColumn = 330;
constexpr double kDepositColumn = 405;
constexpr double kBalanceColumn = 480;
constexpr double kLineHeight = 14;
constexpr double kListingTop = 120;

using Line = std::vector<PlacedText>;

Line text_at(double left, const std::string& text) { return {{left, 0, text}}; }

Line amount_line(const std::string& label, long long balance_cents) {
    return {{kDescriptionColumn, 0, label}, {kBalanceColumn, 0, money_text(balance_cents)}};
}

Line column_header() {
    return {{kDateColumn, 0, "Date"},
            {kDescriptionColumn, 0, "Description"},
            {kWithdrawalColumn, 0, "Withdrawal"},
            {kDepositColumn, 0, "Deposit"},
            {kBalanceColumn, 0, "Balance"}};
}

// Lines that stay together on one page, and the balance that the open account
// stands at after them (none when no account is open).
struct Block {
    std::vector<Line> lines;
    // Taken over by paginate once the block is placed; it decides whether a later page break
    // prints carried and brought forward lines.
    std::optional<long long> open_balance;
};

std::vector<Block> listing_blocks(const std::vector<StatementAccount>& accounts, bool total_lines) {
    std::vector<Block> blocks;
    blocks.push_back({{text_at(kDateColumn, "Transaction Details")}, std::nullopt});
    for (const StatementAccount& account : accounts) {
        // The heading lines and the opening balance form one block, so unless blocks are split a
        // page break cannot part the account number from its column header.
        blocks.push_back({{text_at(kDateColumn, "Account No. " + account.account_number),
                           text_at(kDateColumn, "CURRENCY: " + account.currency_name),
                           column_header(),
                           amount_line("Balance Brought Forward", account.brought_forward_cents)},
                          account.brought_forward_cents});
        for (const StatementEntry& entry : account.entries) {
            Line row = {{kDateColumn, 0, entry.date}, {kDescriptionColumn, 0, entry.description}};
            if (entry.withdrawal_cents != 0)
                row.push_back({kWithdrawalColumn, 0, money_text(entry.withdrawal_cents)});
            if (entry.deposit_cents != 0)
                row.push_back({kDepositColumn, 0, money_text(entry.deposit_cents)});
            row.push_back({kBalanceColumn, 0, money_text(entry.balance_cents)});
            Block block{{std::move(row)}, entry.balance_cents};
            for (const std::string& more : entry.more_lines)
                block.lines.push_back(text_at(kDescriptionColumn, more));
            blocks.push_back(std::move(block));
        }
        const long long closing = account.entries.empty() ? account.brought_forward_cents
                                                           : account.entries.back().balance_cents;
        // The empty balance closes the account: a page break after this block adds no second
        // carried forward line.
        Block end{{amount_line("Balance Carried Forward", closing)}, std::nullopt};
        if (total_lines) {
            long long withdrawals = 0, deposits = 0;
            for (const StatementEntry& entry : account.entries) {
                withdrawals += entry.withdrawal_cents;
                deposits += entry.deposit_cents;
            }
            end.lines.push_back({{kDescriptionColumn, 0, "Total Balance Carried Forward"},
                                 {kWithdrawalColumn, 0, money_text(withdrawals)},
                                 {kDepositColumn, 0, money_text(deposits)},
                                 {kBalanceColumn, 0, money_text(closing)}});
        }
        blocks.push_back(std::move(end));
    }
    return blocks;
}

// Splits the listing into pages; an account that runs over a page break is
// carried forward at the foot of one page and brought forward on the next.
// A transaction's description lines stay on its page unless `split_blocks`.
std::vector<std::vector<Line>> paginate(const std::vector<Block>& blocks, std::size_t per_page,
                                        bool split_blocks) {
    // Starts with one empty page, so back() is valid from the first block on.
    std::vector<std::vector<Line>> pages(1);
    std::optional<long long> open_balance;
    // The carried forward line must go in before the new page is added, since back() means the new
    // page from then on.
    const auto break_page = [&] {
        if (open_balance) pages.back().push_back(amount_line("Balance Carried Forward", *open_balance));
        pages.emplace_back();
        if (open_balance) {
            pages.back().push_back(column_header());
            pages.back().push_back(amount_line("Balance Brought Forward", *open_balance));
        }
    };
    for (const Block& block : blocks) {
        // Keeps a line free for the carried forward line while an account is open. With 30 lines a
        // page, 27 used and a block of two, 27 + 2 + 1 = 30 still fits; with 28 used it makes 31
        // and the page breaks first. A block longer than a page is not cut but goes on whole.
        const std::size_t footer = open_balance ? 1 : 0;
        if (split_blocks) {
            for (const Line& line : block.lines) {
                if (!pages.back().empty() && pages.back().size() + 1 + (open_balance ? 1 : 0) > per_page)
                    break_page();
                pages.back().push_back(line);
                // Set from the block's first line on, so a break between a transaction's lines
                // carries forward the balance after that transaction, which its first line has
                // already printed.
                open_balance = block.open_balance;
            }
            continue;
        }
        if (!pages.back().empty() && pages.back().size() + block.lines.size() + footer > per_page)
            break_page();
        pages.back().insert(pages.back().end(), block.lines.begin(), block.lines.end());
        open_balance = block.open_balance;
    }
    return pages;
}

}  // namespace

std::string money_text(long long cents) {
    // The sign is kept apart because -5 cents has zero whole units, and a zero would lose it; the
    // text is -0.05.
    const bool negative = cents < 0;
    const long long magnitude = std::llabs(cents);
    const std::string digits = std::to_string(magnitude / 100);
    std::string text = negative ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when a multiple of three digits is left. 1234567 cents has
        // the digits 12345; at i = 2 three are left, which gives 12,345.67.
        if (i != 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%02lld", magnitude % 100);
    return text + fraction;
}

namespace {

// The latest date of the rows, DD/MM/YYYY; 31/03/2024 without rows.
std::string statement_date(const std::vector<StatementAccount>& accounts) {
    std::string latest = "31/03/2024";
    const auto sortable = [](const std::string& date) {
        // DD/MM/YYYY does not sort as text, so the parts are turned round: 05/04/2024 becomes
        // 20240405 and comes after 20240331.
        return date.substr(6, 4) + date.substr(3, 2) + date.substr(0, 2);
    };
    bool any = false;
    for (const StatementAccount& account : accounts) {
        for (const StatementEntry& entry : account.entries) {
            if (entry.date.size() != 10) continue;
            // The first usable date replaces the default even when it is earlier; from then on
            // only a later date does.
            if (!any || sortable(entry.date) > sortable(latest)) latest = entry.date;
            any = true;
        }
    }
    return latest;
}

}  // namespace

std::vector<std::vector<PlacedText>> dbs_statement_pages(const std::vector<StatementAccount>& accounts,
                                                         const StatementLayout& layout) {
    const auto pages = paginate(listing_blocks(accounts, layout.total_lines),
                                static_cast<std::size_t>(layout.lines_per_page), layout.split_descriptions);
    const std::string dated = "Statement Date " + statement_date(accounts);
    std::vector<std::vector<PlacedText>> page_texts;
    for (std::size_t page = 0; page < pages.size(); ++page) {
        std::vector<PlacedText> texts = {
            {kDateColumn, 50, "DBS Bank Ltd", 12},
            {kDateColumn, 66, "Statement of Account"},
            {kBalanceColumn, 66, dated},
        };
        double baseline = kListingTop;
        for (const Line& line : pages[page]) {
            // The piece is a copy, since the paginated lines are const and come with height 0. The
            // first listing line lands at 120, the second at 134.
            for (PlacedText piece : line) {
                piece.baseline_from_top = baseline;
                texts.push_back(std::move(piece));
            }
            baseline += kLineHeight;
        }
        // After 30 lines the baseline is 120 + 30 * 14 = 540, so the footer sits at 554, one
        // line's height clear of the listing.
        texts.push_back({kDateColumn, baseline + kLineHeight,
                         "Page " + std::to_string(page + 1) + " of " + std::to_string(pages.size())});
        page_texts.push_back(std::move(texts));
    }
    return page_texts;
}

SimplePdf dbs_statement_pdf(const std::vector<StatementAccount>& accounts, const StatementLayout& layout) {
    SimplePdf pdf;
    for (std::vector<PlacedText>& page : dbs_statement_pages(accounts, layout)) pdf.add_page(std::move(page));
    return pdf;
}

SimplePdf dbs_statement_pdf(const std::vector<StatementAccount>& accounts, int lines_per_page) {
    return dbs_statement_pdf(accounts, StatementLayout{lines_per_page, false, false});
}

std::vector<StatementAccount> synthetic_accounts(int entry_count,
                                                 const std::vector<std::string>& currency_names,
                                                 unsigned seed) {
    static const char* const kPayees[] = {"FAST PAYMENT", "POS PURCHASE", "GIRO BILL",
                                          "CARD TRANSACTION", "NETS QR", "FUNDS TRANSFER"};
    static const char* const kDetails[] = {"to PAYEE REF 778", "SHOP 12 ORCHARD RD",
                                           "SINGAPORE SG", "REF 20240301-88812"};
    unsigned state = seed;
    const auto next = [&state](unsigned bound) {
        // Unsigned arithmetic wraps, which this generator relies on. Its low bits repeat after
        // short periods, so eight of them are shifted out before the remainder is taken. Each call
        // moves the shared state, so a draw added or removed changes the data after it.
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };

    std::vector<StatementAccount> accounts;
    // Needs at least one currency name, as it divides by their number. The last account takes the
    // remainder: 10 entries over 3 currencies give 3, 3 and 4.
    const int per_account = entry_count / static_cast<int>(currency_names.size());
    for (std::size_t a = 0; a < currency_names.size(); ++a) {
        StatementAccount account;
        char number[32];
        std::snprintf(number, sizeof number, "%03u-%06u-%u", 100 + next(900), next(1000000),
                      next(10));
        account.account_number = number;
        account.currency_name = currency_names[a];
        account.brought_forward_cents = 500000 + next(5000000);
        long long balance = account.brought_forward_cents;
        const int count = a + 1 == currency_names.size()
                              ? entry_count - per_account * static_cast<int>(a)
                              : per_account;
        for (int i = 0; i < count; ++i) {
            StatementEntry entry;
            char date[16];
            // Days stop at 28 so that the date exists in every month: i = 27 gives 28/01 and i =
            // 28 gives 01/02. After 336 entries the dates start again at 01/01.
            std::snprintf(date, sizeof date, "%02d/%02d/2024", 1 + i % 28, 1 + (i / 28) % 12);
            entry.date = date;
            if (next(5) == 0) {
                entry.description = "SALARY CREDIT";
                entry.deposit_cents = 100000 + next(400000);
            } else {
                entry.description = kPayees[next(6)];
                // Tied to a quarter of the balance: at 500000 cents the withdrawal lies between
                // 100 and 125099. The floor of 200 keeps the bound above zero, which the remainder
                // in next needs.
                entry.withdrawal_cents = 100 + next(std::max<long long>(balance / 4, 200));
            }
            balance += entry.deposit_cents - entry.withdrawal_cents;
            entry.balance_cents = balance;
            for (unsigned more = next(3); more > 0; --more) entry.more_lines.push_back(kDetails[next(4)]);
            account.entries.push_back(std::move(entry));
        }
        accounts.push_back(std::move(account));
    }
    return accounts;
}

}  // namespace quillmere::fixtures
