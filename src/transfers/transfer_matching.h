#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "core/platform.h"
#include "parsers/transaction_row.h"

namespace quillmere {

// The two categories a matched pair's rows get, whatever the rules say.
inline constexpr std::string_view kBetweenOwnAccounts = "Transfers:Between own accounts";
inline constexpr std::string_view kCardPayment = "Transfers:Card payment";

enum class TransferSide { out, in };

// One half of a transfer: a row of the run, where it stands and whose it is.
struct TransferHalf {
    std::size_t file = 0;         // among the run's files
    std::size_t written_row = 0;  // among all the rows the run handed on, from 0
    RowPlace place;
    std::string bank;
    std::string account;
    std::string currency;
    bool card = false;
    std::string date;  // YYYY/MM/DD
    TransferSide side = TransferSide::out;

    bool operator==(const TransferHalf&) const = default;
};

// Money that left one of the person's accounts or cards and came into another.
struct TransferPair {
    TransferHalf out;
    TransferHalf in;
    long long amount_cents = 0;
    std::string currency;
    int days = 0;  // the deposit's date less the withdrawal's
    // Into a card: a card bill paid.
    bool card_payment() const { return in.card; }
    std::string_view category() const { return card_payment() ? kCardPayment : kBetweenOwnAccounts; }

    bool operator==(const TransferPair&) const = default;
};

// Rows that would pair but for others just as near in date: none of them
// is paired.
struct PossibleTransfer {
    std::vector<TransferHalf> rows;  // withdrawals first, each side by date
    std::string why;

    bool operator==(const PossibleTransfer&) const = default;
};

struct TransferMatches {
    std::vector<TransferPair> pairs;  // by the withdrawal's date, account and amount
    std::vector<PossibleTransfer> possible;
};

// What a row's description says of a transfer: whether it is worded as one
// (FAST, GIRO, "BILL PAYMENT", "PAYMENT - THANK YOU", ...), the last four
// digits of the numbers it names, and the banks it names.
struct TransferWording {
    struct Number {
        std::uint16_t last_four;  // as a number: 1234 for "...1234"
        // An account's number (six figures or more) after "TO", "FROM",
        // "A/C" or the like: the row names that account.
        bool names_account;
    };
    bool worded = false;
    std::vector<Number> numbers;
    std::uint32_t banks = 0;  // a bit per bank of bank_bit()
};
// Reads `description` into `wording`, which keeps its memory from one row to the next.
void read_transfer_wording(std::string_view description, TransferWording& wording);

// The bit of a bank's name ("DBS", "POSB", "Citibank", "Standard Chartered")
// among those a description can name; 0 for a bank it cannot.
std::uint32_t bank_bit(std::string_view bank);

// Finds the rows of a run that are two halves of one movement of money
// between the person's own accounts and cards. It is handed the run's rows
// as they go out (a sink), file by file, and keeps what matching needs of
// each; match() pairs them once every file was read.
//
// A withdrawal and a deposit pair when they are of the same amount and
// currency, in two accounts (another number, or another currency of one
// number), the deposit 0 to 3 days after the withdrawal (from a day before
// to 5 days after, into a card), and either both are worded as a transfer
// or one names the other's account or card number (its last four digits)
// or the other's bank; a row that names an account number that is not the
// other's pairs with none. Each row pairs once, with its candidate nearest
// in date; where two are equally near, none of them pairs and they are
// possible transfers. The same rows in any order give the same pairs.
class TransferMatcher : public RowSink {
public:
    // The rows that follow are of file number `file`, of a bank's account
    // or card.
    void start_file(std::size_t file, std::string_view bank, bool card);
    void add(const TransactionRowView& row) override;
    bool can_take_back() const override { return true; }
    // Forgets the rows of the file being read.
    void take_back() override;

    TransferMatches match() const;

private:
    struct Account {
        std::string bank;
        std::string number;
        std::string currency;
        bool card = false;
        std::uint32_t bank_bit = 0;
        int last_four = -1;  // none when the number has fewer than four digits
        std::uint32_t currency_id = 0;
    };
    // What matching keeps of a row: 24 bytes, since a run keeps one for
    // each of its rows. The numbers a description names, which few do, are
    // kept apart.
    struct Row {
        static constexpr std::uint64_t kOut = 1, kWorded = 2, kNumbers = 4;
        std::uint64_t packed = 0;  // the amount in cents (40 bits), the account (16 bits), then the flags
        std::uint32_t written_row = 0;
        std::int32_t day = 0;  // since 1970-01-01
        std::uint32_t line = 0;
        std::uint16_t page = 0;
        std::uint16_t banks = 0;

        long long cents() const { return static_cast<long long>(packed >> 24); }
        std::uint32_t account() const { return static_cast<std::uint32_t>(packed >> 8 & 0xFFFF); }
        bool out() const { return (packed & kOut) != 0; }
        bool worded() const { return (packed & kWorded) != 0; }
        bool has_numbers() const { return (packed & kNumbers) != 0; }
    };
    static_assert(sizeof(Row) <= 24);
    struct Kept {
        std::size_t rows = 0;
        std::size_t numbers = 0;
        std::size_t written = 0;
    };
    // Rows are kept in blocks that never move, each of whole large pages.
    static constexpr std::size_t kBlockRows = (std::size_t{4} << 20) / sizeof(Row);
    using RowBlock = std::vector<Row, platform::LargeBlockAllocator<Row>>;
    const Row& row_at(std::size_t index) const { return (*blocks_[index / kBlockRows])[index % kBlockRows]; }
    void keep(const Row& row);
    void forget_rows_from(std::size_t count);
    // The file a row that came `written`th was in.
    std::size_t file_of(std::uint32_t written) const;

    std::uint32_t account_of(const TransactionRowView& row);
    bool evidence(const Row& out, const Row& in) const;
    bool names(const Row& row, const Account& account) const;
    bool names_another(const Row& row, const Account& account) const;
    TransferHalf half_of(const Row& row) const;

    std::string bank_;
    bool card_ = false;
    std::uint32_t bank_bit_ = 0;
    std::size_t written_ = 0;
    std::vector<std::unique_ptr<RowBlock>> blocks_;
    std::size_t row_count_ = 0;
    // Where each file's rows start among the rows handed on, and its number.
    std::vector<std::pair<std::uint32_t, std::size_t>> file_starts_;
    std::vector<TransferWording::Number> numbers_;
    // Where the numbers of each row that names some start, by its place.
    struct Numbered {
        std::uint32_t written_row;
        std::uint32_t begin;
        std::uint32_t count;
    };
    std::vector<Numbered> numbered_;
    std::span<const TransferWording::Number> numbers_of(const Row& row) const;
    TransferWording wording_;  // of the row being added
    std::vector<Account> accounts_;
    std::unordered_map<std::string, std::uint32_t> account_keys_;
    std::unordered_map<std::string, std::uint32_t> currency_ids_;
    std::optional<std::uint32_t> last_account_;
    Kept before_file_;
};

}  // namespace quillmere
