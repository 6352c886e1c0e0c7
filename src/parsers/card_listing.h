#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "parsers/printed_statement.h"

namespace quillmere {

// A total a card statement prints: its label at the start of the line, and
// whether it is the whole statement's or one card's. A card's sub-total is
// the sum of its new transactions where a line starts them, else (like a
// card's total) its previous balance and all its rows.
struct CardTotalLine {
    std::string_view label;
    bool whole_statement;
    bool sub_total = false;
    // The sum of the card's rows alone, without its previous balance.
    bool rows_only = false;
    // The card's name stands between the label and the amount ("TOTAL
    // BALANCE FOR UOB ONE CARD 57.96").
    bool name_before_amount = false;
    // The sum of what came since the last such total (the previous balance
    // included, where it came since): Citibank's sections.
    bool since_last_total = false;
};

// What a card statement prints around its rows, in the words of one bank's
// form. Rows print an amount only: a charge, or a credit marked "CR" or put
// in parentheses.
struct CardListingForm {
    // "PREVIOUS BALANCE", under each spelling the form uses.
    std::vector<std::string_view> previous_balance;
    // A line that starts a card's new transactions after its payments;
    // empty where the form prints none.
    std::string_view new_transactions;
    std::vector<CardTotalLine> totals;  // a longer label before one it starts with
    bool slash_dates = false;           // "02/07", else "20 MAY"
    // Each card owes a balance of its own; else all cards share the
    // statement's...
    bool balance_per_card = false;
    // ...but for a card that prints its own previous balance, which is an
    // account of its own (a supplementary card without one is billed with
    // the main card).
    bool previous_balance_starts_balance = false;
    // The card number of a line that starts a card, as printed.
    std::optional<std::string> (*card_number_in)(std::string_view line, const std::vector<std::string_view>& words);
    // Rows print the posting date, then the transaction's, which the row takes.
    bool two_dates = false;
    // Each page's head repeats a card's line: only a card's first line starts it.
    bool card_line_repeats = false;
    // The statement prints its period ("From 06 MAR 2026 to 05 APR 2026").
    bool period_printed = false;
    // A line that is no row starts the next row's description, not the
    // last one's end (Trust's descriptions begin on the line above).
    bool descriptions_start_above = false;
};

// Whether a line of a first page (`lines`, each also as its `words`) starts
// a card as `form` prints one: the first of what recognising a card
// statement asks.
bool holds_card_line(const CardListingForm& form, const std::vector<std::string>& lines,
                     const std::vector<std::vector<std::string_view>>& words);

// An amount at the end of a card statement's line, and where it starts.
struct CardAmount {
    long long cents;
    bool credit;
    std::size_t first_word;
};
std::optional<CardAmount> card_amount_at_end(const std::vector<std::string_view>& words, std::size_t first);

// The rows of a card statement. The balance is the customer's: minus what
// is owed, running from the previous balance, so that a charge lowers it.
// Printed sub-totals and totals are checked against the rows.
class CardListing : public PrintedListing {
public:
    CardListing(const CardListingForm& form, std::string_view file_path, RowSink& sink, StatementFacts* facts);

protected:
    void read_line(std::string_view line, const std::vector<std::string_view>& words) override;

private:
    void start_card(const std::string& number);
    void read_previous_balance(const std::vector<std::string_view>& words, std::size_t first);
    bool read_total(std::string_view line, const std::vector<std::string_view>& words);
    void check_total(const CardTotalLine& total, std::string_view line, std::optional<long long> printed);
    bool read_pending_total(std::string_view line, const std::vector<std::string_view>& words);
    bool read_row(std::string_view line, const std::vector<std::string_view>& words);

    const CardListingForm& form_;
    bool in_listing_ = false;
    long long balance_ = 0;     // the customer's, in cents
    long long card_owed_ = 0;   // by the current card: its previous balance and rows
    // A DBS sub-total adds up the new transactions after their line only.
    std::optional<long long> new_transactions_owed_;
    long long statement_owed_ = 0;
    // A total whose label printed no amount: its figure is on the next line.
    std::optional<std::pair<const CardTotalLine*, std::string>> total_without_amount_;
    // A previous balance whose label printed no amount: it is on the next line.
    bool previous_balance_below_ = false;
    long long card_rows_owed_ = 0;  // by the current card's rows alone
    long long owed_since_total_ = 0;
    std::vector<std::string> cards_seen_;  // where a page's head repeats a card's line
    std::string description_above_;        // the next row's start, where descriptions start above
    // The amount due the statement printed, which a payment slip repeats.
    std::optional<long long> amount_due_printed_;
};

// A card number masked to its last four digits, groups joined by hyphens:
// "XXXX-XXXX-XXXX-3456".
std::string masked_printed_card(std::string_view number);

}  // namespace quillmere
