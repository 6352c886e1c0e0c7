// Plain-text accounting: an hledger journal and a beancount file, each row a
// transaction between the bank account (or card) and the expense or income
// of its category (unknown without one), with the bank's balances as checks
// the programs make.
#include <algorithm>
#include <map>
#include <set>

#include "core/number_text.h"
#include "core/text.h"
#include "outputs/export_writers.h"
#include "outputs/staged_file.h"
#include "report/category_rules.h"

namespace quillmere {
namespace {

constexpr std::string_view kBroughtForward = "Balance brought forward";
// Where each half of a transfer between the person's own accounts goes, so
// that the pair nets to nothing and neither half is an expense or income.
constexpr std::string_view kHledgerTransit = "assets:transfers";
constexpr std::string_view kBeancountTransit = "Assets:Transfers";

// A bank a person named in a layout may hold spaces, colons or semicolons,
// which a ledger's account name cannot.
std::string bank_piece(std::string_view bank) { return account_name_piece(ascii_lower(bank)); }

// One line of text, as a ledger's description or string holds it.
std::string one_line(std::string_view text) {
    std::string line(text);
    for (char& c : line)
        if (is_control(c)) c = ' ';
    return line;
}

// The parts of the counter-account of a row's category, from the top:
// {"Expenses", "Food", "Groceries"}. A category under none of the five kinds
// of account goes under the expenses, or the income for money in. None for
// a row without a category.
std::vector<std::string> category_account_parts(std::string_view category, long long amount_cents) {
    if (category.empty() || category == kUncategorised) return {};
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = category.find(':', start);
        parts.emplace_back(trim(category.substr(start, end == std::string_view::npos ? end : end - start)));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    const std::string top = ascii_lower(parts.front());
    if (top != "assets" && top != "liabilities" && top != "equity" && top != "income" && top != "expenses")
        parts.insert(parts.begin(), amount_cents > 0 ? "Income" : "Expenses");
    return parts;
}

// The counter-account's name of each category as one program writes it,
// worked out once per category and kind of row.
class CategoryAccounts {
public:
    explicit CategoryAccounts(std::string (*join)(const std::vector<std::string>&)) : join_(join) {}

    // Empty for a row without a category.
    const std::string& of(std::string_view category, long long amount_cents) {
        const bool money_in = amount_cents > 0;
        if (category != last_category_ || money_in != last_money_in_) {
            last_category_ = category;
            last_money_in_ = money_in;
            const std::vector<std::string> parts = category_account_parts(category, amount_cents);
            last_ = parts.empty() ? std::string() : join_(parts);
        }
        return last_;
    }

private:
    std::string (*join_)(const std::vector<std::string>&);
    std::string last_category_;
    bool last_money_in_ = false;
    std::string last_;
};

std::string hledger_account(const std::vector<std::string>& parts) {
    std::string name;
    for (const std::string& part : parts) {
        if (!name.empty()) name += ':';
        name += account_name_piece(ascii_lower(part));
    }
    return name;
}

class HledgerWriter : public ExportWriter {
public:
    HledgerWriter(const std::filesystem::path& folder, const std::string& stem) : file_(folder, stem + ".journal") {}

    void begin_account(const ExportAccount& account, const ExportAccountSpan&) override {
        account_ = account.card
                       ? "liabilities:card:" + bank_piece(account.bank) + ':' + card_last_four(account.number)
                       : "assets:bank:" + bank_piece(account.bank) + ':' + account_name_piece(account.number);
        currency_ = one_line(account.currency);
    }

    void add(const AccountRow& row) override {
        std::string& out = file_.text();
        const std::string date = iso_date_text(row.date);
        if (row.brought_forward_cents) {
            out += date + ' ';
            out += kBroughtForward;
            out += "\n    " + account_ + "    " + cents_text(*row.brought_forward_cents) + ' ' + currency_ +
                   "\n    equity:opening-balances\n\n";
        }
        out += date;
        out += ' ';
        append_description(out, row.description);
        out += "\n    ";
        out += account_;
        out += "    ";
        append_cents(out, row.amount_cents);
        out += ' ';
        out += currency_;
        if (row.balance_checkable) {
            out += " = ";
            append_cents(out, *row.balance_cents);
            out += ' ';
            out += currency_;
        }
        if (row.transfer_account != nullptr) {
            out += "\n    ";
            out += kHledgerTransit;
            out += "\n\n";
        } else if (const std::string& counter = categories_.of(row.category, row.amount_cents); !counter.empty()) {
            out += "\n    ";
            out += counter;
            out += "\n\n";
        } else {
            out += row.amount_cents > 0 ? "\n    income:unknown\n\n" : "\n    expenses:unknown\n\n";
        }
        ++rows_;
        file_.flush_if_large();
    }

    void end_account() override {}
    void complete() override { file_.complete(); }

    std::vector<WrittenOutput> claim(std::string_view stem) override {
        return {{OutputFormat::hledger, file_.claim(stem, ".journal"), rows_}};
    }

private:
    // hledger reads a ";" as the start of a comment, and a leading "*", "!"
    // or "(" as a status or code; the description is one line.
    static void append_description(std::string& out, std::string_view description) {
        if (!description.empty() && (description.front() == '*' || description.front() == '!' ||
                                     description.front() == '('))
            out += "() ";  // an empty code: what follows is the description
        append_escaped(out, description, [](char c) -> std::string_view {
            if (c == ';') return ",";
            if (is_control(c)) return " ";
            return {};
        });
    }

    StagedFile file_;
    std::string account_;
    std::string currency_;
    CategoryAccounts categories_{hledger_account};
    std::size_t rows_ = 0;
};

// Beancount's account names: capitalised pieces of letters, digits and
// hyphens, each starting with a capital letter.
std::string beancount_piece(std::string_view text, char lead) {
    std::string piece = account_name_piece(text);
    if (piece.front() >= 'a' && piece.front() <= 'z')
        piece.front() = static_cast<char>(piece.front() - 'a' + 'A');
    else if (!(piece.front() >= 'A' && piece.front() <= 'Z'))
        piece.insert(piece.begin(), lead);
    return piece;
}

void append_string(std::string& out, std::string_view text) {
    out += '"';
    append_escaped(out, text, [](char c) -> std::string_view {
        if (c == '"') return "\\\"";
        if (c == '\\') return "\\\\";
        if (is_control(c)) return " ";
        return {};
    });
    out += '"';
}

std::string beancount_string(std::string_view text) {
    std::string out;
    append_string(out, text);
    return out;
}

// A currency beancount takes: capital letters, at least two.
std::string beancount_currency(std::string_view currency) {
    std::string code;
    for (char c : currency)
        if (c >= 'A' && c <= 'Z') code += c;
    return code.size() >= 2 ? code : "XXX";
}

std::string beancount_account(const std::vector<std::string>& parts) {
    std::string name;
    for (const std::string& part : parts) {
        if (!name.empty()) name += ':';
        name += beancount_piece(part, 'X');
    }
    return name;
}

class BeancountWriter : public ExportWriter {
public:
    BeancountWriter(const std::filesystem::path& folder, const std::string& stem)
        : file_(folder, stem + ".beancount") {}

    void begin_account(const ExportAccount& account, const ExportAccountSpan& span) override {
        const std::string bank = beancount_piece(ascii_lower(account.bank), 'B');
        account_ = account.card ? "Liabilities:Card:" + bank + ':' +
                                      beancount_piece(card_last_four(account.number), 'C')
                                : "Assets:Bank:" + bank + ':' + beancount_piece(account.number, 'A');
        currency_ = beancount_currency(account.currency);
        // An account in several currencies is one beancount account.
        const auto [opened, added] = opened_.try_emplace(account_, span.first_date);
        if (!added) opened->second = std::min(opened->second, span.first_date);
    }

    void add(const AccountRow& row) override {
        std::string& out = file_.text();
        const std::string date = iso_date_text(row.date);
        if (row.brought_forward_cents) {
            out += date + " * " + beancount_string(kBroughtForward) + '\n';
            append_posting(out, account_, *row.brought_forward_cents);
            append_posting(out, "Equity:Opening-Balances", -*row.brought_forward_cents);
            out += '\n';
        }
        out += date;
        out += " * ";
        append_string(out, row.description);
        out += '\n';
        append_posting(out, account_, row.amount_cents);
        const std::string& counter = row.transfer_account != nullptr
                                         ? transit_
                                         : categories_.of(row.category, row.amount_cents);
        if (!counter.empty()) {
            append_posting(out, counter, -row.amount_cents);
            category_accounts_.insert(counter);
        } else {
            append_posting(out, row.amount_cents > 0 ? "Income:Unknown" : "Expenses:Unknown", -row.amount_cents);
        }
        out += '\n';
        if (row.closes_statement_day)
            out += iso_date_text(next_day(row.date)) + " balance " + account_ + "  " +
                   cents_text(*row.balance_cents) + ' ' + currency_ + "\n\n";
        ++rows_;
        file_.flush_if_large();
    }

    void end_account() override {}

    void complete() override {
        // Beancount takes its directives in any order: the accounts are
        // opened here, once every account's first day is known.
        std::string& out = file_.text();
        if (!opened_.empty()) {
            const CalendarDate earliest =
                std::min_element(opened_.begin(), opened_.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; })
                    ->second;
            for (const char* common : {"Equity:Opening-Balances", "Expenses:Unknown", "Income:Unknown"})
                out += iso_date_text(earliest) + " open " + common + '\n';
            for (const std::string& category : category_accounts_)
                if (category != "Expenses:Unknown" && category != "Income:Unknown" &&
                    category != "Equity:Opening-Balances" && opened_.count(category) == 0)
                    out += iso_date_text(earliest) + " open " + category + '\n';
        }
        for (const auto& [account, first_day] : opened_)
            out += iso_date_text(first_day) + " open " + account + '\n';
        file_.complete();
    }

    std::vector<WrittenOutput> claim(std::string_view stem) override {
        return {{OutputFormat::beancount, file_.claim(stem, ".beancount"), rows_}};
    }

private:
    void append_posting(std::string& out, std::string_view account, long long cents) const {
        out += "  ";
        out += account;
        out += "  ";
        append_cents(out, cents);
        out += ' ';
        out += currency_;
        out += '\n';
    }

    StagedFile file_;
    std::string account_;
    std::string currency_;
    std::map<std::string, CalendarDate> opened_;  // each account's first day
    CategoryAccounts categories_{beancount_account};
    const std::string transit_{kBeancountTransit};
    std::set<std::string> category_accounts_;  // the counter-accounts of categories used
    std::size_t rows_ = 0;
};

}  // namespace

std::unique_ptr<ExportWriter> make_hledger_writer(const std::filesystem::path& folder, const std::string& stem) {
    return std::make_unique<HledgerWriter>(folder, stem);
}

std::unique_ptr<ExportWriter> make_beancount_writer(const std::filesystem::path& folder, const std::string& stem) {
    return std::make_unique<BeancountWriter>(folder, stem);
}

}  // namespace quillmere
