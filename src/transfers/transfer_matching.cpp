/*
 * Finds transfers between accounts: a withdrawal from one and a deposit of the same amount and
 * currency into another, a few days apart at most, whose descriptions give reason to link them.
 * Rows come in file by file: start_file sets the bank and account kind that add() relies on, and
 * take_back undoes the rows added since the last start_file. add() reads each description once and
 * packs what matters into a small Row, with accounts and numbers kept in shared tables. match()
 * changes none of that state; it groups rows by amount, links possible partners and settles the
 * nearest in date first, reporting ties as possible transfers instead of guessing.
 */
#include "transfers/transfer_matching.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <numeric>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "core/calendar_date.h"
#include "core/number_text.h"
#include "core/text.h"
#include "parsers/statement_dates.h"

namespace quillmere {
namespace {

// Words that make a row a transfer or a payment, and the banks a
// description may name, each as its words in capitals. Matched against the
// description's words, which are split at hyphens and slashes too
// ("PAYMENT - THANK YOU", "I-BANK", "PAYMENT/TRANSFER").
struct Phrase {
    // A phrase of fewer than three words leaves the rest empty, and the first empty word ends it.
    std::array<std::string_view, 3> words;
    std::uint32_t bank = 0;  // a bank's bit; 0 for transfer wording
};

// One bit per bank, so that a description naming several keeps them all in one mask. A Row stores
// the mask in 16 bits, so a bank added here must stay within bit 15.
enum BankBit : std::uint32_t {
    kDbs = 1u << 0,
    kOcbc = 1u << 1,
    kUob = 1u << 2,
    kHsbc = 1u << 3,
    kCitibank = 1u << 4,
    kStandardChartered = 1u << 5,
    kMaybank = 1u << 6,
    kTrust = 1u << 7,
    kCimb = 1u << 8,
    kRhb = 1u << 9,
    kBoc = 1u << 10,
    kGxs = 1u << 11,
    kAmex = 1u << 12,
};

// The order does not matter, as Vocabulary files each phrase under its last word. Words must be
// capital letters, at most nine of them ("CHARTERED" and "INTERBANK" just fit). A phrase with a
// bank sets that bank's bit and does not make the row worded.
constexpr std::array kPhrases = {
    Phrase{{"AMERICAN", "EXPRESS"}, kAmex},
    Phrase{{"AMEX"}, kAmex},
    Phrase{{"AUTOPAY"}},
    Phrase{{"BILL", "PAYMENT"}},
    Phrase{{"BOC"}, kBoc},
    Phrase{{"CARD", "PAYMENT"}},
    Phrase{{"CIMB"}, kCimb},
    Phrase{{"CITI"}, kCitibank},
    Phrase{{"CITIBANK"}, kCitibank},
    Phrase{{"DBS"}, kDbs},
    Phrase{{"E", "BANK"}},
    Phrase{{"FAST"}},
    Phrase{{"GIRO"}},
    Phrase{{"GXS"}, kGxs},
    Phrase{{"HSBC"}, kHsbc},
    Phrase{{"I", "BANK"}},
    Phrase{{"IBANKING"}},
    Phrase{{"IBG"}},
    Phrase{{"INTERBANK"}},
    Phrase{{"INWARD", "CREDIT"}},
    Phrase{{"MAYBANK"}, kMaybank},
    Phrase{{"MEPS"}},
    Phrase{{"OCBC"}, kOcbc},
    Phrase{{"PAYMENT", "BY", "INTERNET"}},
    Phrase{{"PAYMENT", "RECEIVED"}},
    Phrase{{"PAYMENT", "THANK", "YOU"}},
    Phrase{{"PAYMT"}},
    Phrase{{"PAYNOW"}},
    Phrase{{"POSB"}, kDbs},
    Phrase{{"RHB"}, kRhb},
    Phrase{{"SCB"}, kStandardChartered},
    Phrase{{"STANCHART"}, kStandardChartered},
    Phrase{{"STANDARD", "CHARTERED"}, kStandardChartered},
    Phrase{{"TFR"}},
    Phrase{{"TRANSFER"}},
    Phrase{{"TRF"}},
    Phrase{{"TRUST", "BANK"}, kTrust},
    Phrase{{"UOB"}, kUob},
    Phrase{{"XFER"}},
};

// The tokens before an account's number that say the row names it.
constexpr std::array<std::string_view, 7> kMarkers = {"TO", "FROM", "A/C", "AC", "ACCT", "ACCOUNT", "CARD"};

// What a byte is to the scan of a description.
enum ByteKind : std::uint8_t { kBreak, kJoin, kLetter, kDigit, kMask, kOther };

// Breaks end a token, while joins stay inside it and only part its words, so "A/C" can be seen
// both as one marker and as two words. Bytes outside ASCII stay kOther and never split a token,
// which keeps UTF-8 characters whole.
constexpr std::array<ByteKind, 256> byte_kinds() {
    std::array<ByteKind, 256> kinds{};
    for (auto& kind : kinds) kind = kOther;
    for (const char c : std::string_view(" \t\n\r\v\f,;:()#\"")) kinds[static_cast<unsigned char>(c)] = kBreak;
    for (const char c : std::string_view("-/.&*'")) kinds[static_cast<unsigned char>(c)] = kJoin;
    for (int c = 'A'; c <= 'Z'; ++c) kinds[c] = kLetter;
    for (int c = 'a'; c <= 'z'; ++c) kinds[c] = kLetter;
    for (int c = '0'; c <= '9'; ++c) kinds[c] = kDigit;
    return kinds;
}
constexpr std::array<ByteKind, 256> kByteKinds = byte_kinds();

// A word of at most nine letters in capitals as two numbers, compared at
// once rather than letter by letter.
struct WordKey {
    // The first letter sits in the lowest byte, and unused bytes are zero.
    std::uint64_t first_eight = 0;
    std::uint8_t ninth = 0;
    bool operator==(const WordKey&) const = default;
};

// Lower case is raised here, so "Giro" and "GIRO" give one key. Letters after the ninth are
// dropped, so callers must check the length first.
WordKey key_of(std::string_view word) {
    WordKey key;
    for (std::size_t i = 0; i < word.size() && i < 8; ++i) {
        const char c = word[i];
        const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        key.first_eight |= std::uint64_t{static_cast<unsigned char>(upper)} << (8 * i);
    }
    if (word.size() > 8) {
        const char c = word[8];
        key.ninth = static_cast<std::uint8_t>((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c);
    }
    return key;
}

// The words the phrases are made of, each with a number of its own, and
// for each word the phrases that end in it.
class Vocabulary {
public:
    // Equals what a WordKey can hold; a longer word would share a key with another that has the
    // same first nine letters.
    static constexpr std::size_t kLongest = 9;

    // Turns the phrases into numbers once. A word used in several phrases, such as PAYMENT, gets a
    // single number, so phrases can be compared by number alone.
    Vocabulary() {
        for (std::size_t p = 0; p < kPhrases.size(); ++p) {
            std::array<int, 3> ids{-1, -1, -1};
            std::size_t count = 0;
            for (const std::string_view word : kPhrases[p].words) {
                if (word.empty()) break;
                ids[count++] = id_adding(word);
            }
            phrases_.push_back({ids, count, kPhrases[p].bank});
            // Filed by last word, so that a phrase is tried only when it could just have been
            // completed: PAYMENT THANK YOU is looked at when YOU arrives.
            ending_[static_cast<std::size_t>(ids[count - 1])].push_back(phrases_.size() - 1);
        }
    }
    // The word's number, or -1 for a word of no phrase; in any case.
    int id_of(std::string_view word) const {
        // The length is checked first because it indexes the table below.
        if (word.empty() || word.size() > kLongest) return -1;
        // Clearing bit 0x20 raises a lower-case letter: 't' (0x74) becomes 'T' (0x54). A digit
        // such as '1' (0x31) becomes 0x11 and is refused on the next line.
        const char first = word[0] & ~0x20;
        if (first < 'A' || first > 'Z') return -1;
        const auto& candidates = by_start_[word.size()][static_cast<std::size_t>(first - 'A')];
        if (candidates.empty()) return -1;
        const WordKey key = key_of(word);
        for (const auto& [known, id] : candidates)
            if (known == key) return id;
        return -1;
    }
    struct Known {
        std::array<int, 3> ids;
        std::size_t count;
        std::uint32_t bank;
    };
    const std::vector<std::size_t>& ending_in(int id) const { return ending_[static_cast<std::size_t>(id)]; }
    const Known& phrase(std::size_t index) const { return phrases_[index]; }

private:
    int id_adding(std::string_view word) {
        const int known = id_of(word);
        if (known >= 0) return known;
        // The number is the word's index in ending_, so both must grow together.
        const int id = static_cast<int>(ending_.size());
        ending_.emplace_back();
        // Unlike id_of, this takes the first letter as it is, so the word must be in capitals.
        by_start_[word.size()][static_cast<std::size_t>(word[0] - 'A')].push_back({key_of(word), id});
        return id;
    }
    // The words by length and first letter, so that a word is compared with few.
    std::array<std::array<std::vector<std::pair<WordKey, int>>, 26>, kLongest + 1> by_start_;
    std::vector<std::vector<std::size_t>> ending_;  // by word, the phrases that end in it
    std::vector<Known> phrases_;
};

// Built on first use and shared from then on; nothing changes it afterwards.
const Vocabulary& vocabulary() {
    static const Vocabulary words;
    return words;
}

bool is_account_marker(std::string_view token) {
    // Most tokens are told by their length and first letter alone.
    if (token.size() < 2 || token.size() > 7) return false;
    // The markers start with T, F, A or C, and run from two characters (TO) to seven (ACCOUNT). A
    // marker outside those bounds would need this check and the one above widened, or it would
    // never be found.
    const char first = token[0] & ~0x20;
    if (first != 'T' && first != 'F' && first != 'A' && first != 'C') return false;
    char upper[8];
    for (std::size_t i = 0; i < token.size(); ++i)
        upper[i] = (token[i] >= 'a' && token[i] <= 'z') ? static_cast<char>(token[i] - 'a' + 'A') : token[i];
    const std::string_view word(upper, token.size());
    return std::find(kMarkers.begin(), kMarkers.end(), word) != kMarkers.end();
}

// Reads one description's words and numbers in one pass.
class WordingScan {
public:
    // Make a new scan for each description: the last words and markers must not carry over from
    // one to the next.
    explicit WordingScan(TransferWording& wording) : wording_(wording), words_(vocabulary()) {}

    void token(std::string_view token) {
        // A token read as a number is not split into words and leaves last_ untouched, so "PAYMENT
        // 12345 RECEIVED" still completes a phrase. A number too short for that, such as 123, goes
        // on as an unknown word and breaks it.
        if (!read_number(token)) {
            std::size_t start = 0;
            // Runs one step past the end so that the last word is handed on too. Joins in a row
            // give no empty words, so the lone hyphen in "PAYMENT - THANK YOU" does not part the
            // phrase.
            for (std::size_t i = 0; i <= token.size(); ++i) {
                if (i < token.size() && kByteKinds[static_cast<unsigned char>(token[i])] != kJoin) continue;
                if (i > start) word(token.substr(start, i - start));
                start = i + 1;
            }
        }
        // Shifted in after the token is read, so a number sees the three tokens before it and not
        // itself. In "TO A/C NO 123-456789-0" the bits are 110 when the number comes, so it counts
        // as marked.
        markers_ = (markers_ << 1 | (is_account_marker(token) ? 1u : 0u)) & 7u;
    }

private:
    // "123-456789-0", "XXXX-XXXX-XXXX-1234", "0002": figures, a card's mask
    // and hyphens, ending in four figures or more.
    bool read_number(std::string_view token) {
        std::size_t figures = 0, trailing = 0, length = 0;
        int value = 0;
        // The token must not be empty here; read_transfer_wording hands on none that are.
        if (token.front() == '-') return false;
        for (const char c : token) {
            const ByteKind kind = kByteKinds[static_cast<unsigned char>(c)];
            if (kind == kDigit) {
                ++figures;
                ++trailing;
                ++length;
                // Keeps the last four figures and cannot overflow however long the number is:
                // 123-456789-0 ends as 7890.
                value = (value * 10 + (c - '0')) % 10000;
            } else if (c == 'X' || c == 'x' || c == '*') {
                // A mask character breaks the run, so the four figures kept come from one unmasked
                // ending. Hyphens do not break it.
                trailing = 0;
                ++length;
            } else if (c != '-') {
                return false;
            }
        }
        if (figures == 0 || trailing < 4) return false;
        // A number names an account only with a marker shortly before it and six or more figures
        // and mask characters. After "TO", XXXX-XXXX-XXXX-1234 does (16 of them), while 0002 does
        // not: a short number can support a pair but never speak against one.
        wording_.numbers.push_back({static_cast<std::uint16_t>(value), markers_ != 0 && length >= 6});
        return true;
    }

    void word(std::string_view text) {
        const int id = words_.id_of(text);
        // An unknown word is shifted in as -1, which matches no phrase word, so phrases are found
        // only in neighbouring words. This must happen before the return below.
        last_ = {id, last_[0], last_[1]};
        if (id < 0) return;
        for (const std::size_t index : words_.ending_in(id)) {
            const Vocabulary::Known& phrase = words_.phrase(index);
            bool whole = true;
            // last_ runs backwards, so the phrase is compared from its end: for PAYMENT THANK YOU,
            // last_[0] must be YOU and last_[2] PAYMENT.
            for (std::size_t k = 0; k < phrase.count; ++k)
                if (last_[k] != phrase.ids[phrase.count - 1 - k]) whole = false;
            if (!whole) continue;
            if (phrase.bank != 0) {
                wording_.banks |= phrase.bank;
            } else {
                wording_.worded = true;
            }
        }
    }

    TransferWording& wording_;
    const Vocabulary& words_;
    std::array<int, 3> last_{-1, -1, -1};  // the words' numbers, the latest first
    unsigned markers_ = 0;                  // a bit for each of the last three tokens that is a marker
};

}  // namespace

// Spaces and punctuation are dropped and letters raised before an exact comparison, so "DBS/POSB"
// is looked up as DBSPOSB. An unknown bank gives 0, and such an account can then be named only by
// its number.
std::uint32_t bank_bit(std::string_view bank) {
    std::string name;
    for (const char c : bank)
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) name += c;
        else if (c >= 'a' && c <= 'z') name += static_cast<char>(c - 'a' + 'A');
    static const std::array<std::pair<std::string_view, std::uint32_t>, 17> kBanks = {{
        {"DBS", kDbs}, {"POSB", kDbs}, {"DBSPOSB", kDbs}, {"OCBC", kOcbc}, {"UOB", kUob}, {"HSBC", kHsbc},
        {"CITIBANK", kCitibank}, {"CITI", kCitibank}, {"STANDARDCHARTERED", kStandardChartered},
        {"SCB", kStandardChartered}, {"MAYBANK", kMaybank}, {"TRUST", kTrust}, {"TRUSTBANK", kTrust},
        {"CIMB", kCimb}, {"RHB", kRhb}, {"GXS", kGxs}, {"AMEX", kAmex},
    }};
    for (const auto& [known, bit] : kBanks)
        if (name == known) return bit;
    return 0;
}

// Fills a wording that the caller may reuse from row to row; clearing the numbers keeps their
// memory.
void read_transfer_wording(std::string_view description, TransferWording& wording) {
    wording.worded = false;
    wording.numbers.clear();
    wording.banks = 0;
    WordingScan scan(wording);
    std::size_t at = 0;
    while (at < description.size()) {
        while (at < description.size() && kByteKinds[static_cast<unsigned char>(description[at])] == kBreak) ++at;
        const std::size_t start = at;
        while (at < description.size() && kByteKinds[static_cast<unsigned char>(description[at])] != kBreak) ++at;
        // Breaks at the end of a description leave nothing between start and at, so no empty token
        // is handed on.
        if (start != at) scan.token(description.substr(start, at - start));
    }
}

void TransferMatcher::start_file(std::size_t file, std::string_view bank, bool card) {
    bank_ = std::string(bank);
    card_ = card;
    bank_bit_ = bank_bit(bank);
    // account_of's shortcut compares only the number and the currency, so an account remembered
    // from the last file could be taken for one of another bank.
    last_account_.reset();
    // The sizes to return to if this file is taken back. Only the latest file's are kept.
    before_file_ = {row_count_, numbers_.size(), written_};
    // Row numbers run on across files, so a file is known by the number of its first row. A file
    // without rows shares its start with the next one.
    file_starts_.emplace_back(static_cast<std::uint32_t>(written_), file);
}

// The file's start stays in file_starts_. The next start_file adds an entry with the same row
// number, and file_of picks the later of the two.
void TransferMatcher::take_back() {
    forget_rows_from(before_file_.rows);
    numbers_.resize(before_file_.numbers);
    while (!numbered_.empty() && numbered_.back().written_row >= before_file_.written) numbered_.pop_back();
    written_ = before_file_.written;
    // Accounts a taken-back row added stay: unused, they pair nothing.
}

// Rows are kept in blocks whose full size is reserved at the start, so adding one does not move
// those already kept. A block is opened when the count reaches a multiple of kBlockRows.
void TransferMatcher::keep(const Row& row) {
    if (row_count_ % kBlockRows == 0) {
        if (row_count_ / kBlockRows == blocks_.size()) blocks_.push_back(std::make_unique<RowBlock>());
        blocks_[row_count_ / kBlockRows]->reserve(kBlockRows);
    }
    blocks_[row_count_ / kBlockRows]->push_back(row);
    ++row_count_;
}

void TransferMatcher::forget_rows_from(std::size_t count) {
    row_count_ = count;
    // Rounds up to whole blocks. If a block held 1,000 rows, keeping 2,500 would leave three
    // blocks with 500 in the last; keeping 2,000 would leave two, both full; keeping none leaves
    // no block.
    blocks_.resize((count + kBlockRows - 1) / kBlockRows);
    if (!blocks_.empty()) blocks_.back()->resize(count - (blocks_.size() - 1) * kBlockRows);
}

std::size_t TransferMatcher::file_of(std::uint32_t written) const {
    // Finds the first start beyond the row and steps back one. With starts at 0 and 120, row 119
    // belongs to the first file and row 120 to the second.
    const auto after = std::upper_bound(file_starts_.begin(), file_starts_.end(), written,
                                        [](std::uint32_t at, const auto& start) { return at < start.first; });
    return after == file_starts_.begin() ? 0 : std::prev(after)->second;
}

// Gives the row's account as an index into accounts_, adding it when it is new. Rows in a file
// often share one account, so the last one is tried before a key is built.
std::uint32_t TransferMatcher::account_of(const TransactionRowView& row) {
    if (last_account_) {
        const Account& last = accounts_[*last_account_];
        if (last.number == row.account_number && last.currency == row.currency) return *last_account_;
    }
    // The separators keep the fields apart: without them, number "12" with text "3" after it would
    // read as "123" with nothing. A card and another account with the same number and currency
    // stay separate.
    std::string key = bank_;
    key += '\x1f';
    key += row.account_number;
    key += '\x1f';
    key += row.currency;
    // The literal is in two parts because the c and a of "card" are hexadecimal digits, and would
    // otherwise be read as part of the escape.
    key += card_ ? "\x1f" "card" : "";
    // The number offered is the size before adding, which is the index that emplace_back fills
    // just below.
    auto [found, added] = account_keys_.try_emplace(std::move(key), static_cast<std::uint32_t>(accounts_.size()));
    if (added) {
        Account& account = accounts_.emplace_back();
        account.bank = bank_;
        account.number = std::string(row.account_number);
        account.currency = std::string(row.currency);
        account.card = card_;
        account.bank_bit = bank_bit_;
        int figures = 0, value = 0, scale = 1;
        // Collects four figures from the right, skipping anything else: "123-456-789" gives 9 + 80
        // + 700 + 6000 = 6789. With fewer than four, last_four keeps its default, and names()
        // treats a negative one as unknown.
        for (auto c = row.account_number.rbegin(); c != row.account_number.rend() && figures < 4; ++c) {
            if (!is_ascii_digit(*c)) continue;
            value += (*c - '0') * scale;
            scale *= 10;
            ++figures;
        }
        if (figures == 4) account.last_four = value;
        account.currency_id = currency_ids_.try_emplace(account.currency, static_cast<std::uint32_t>(currency_ids_.size()))
                                  .first->second;
    }
    last_account_ = found->second;
    return found->second;
}

// Keeps a row only when it has a readable date and money going one way. The others are dropped
// without error, as they cannot take part in a match.
void TransferMatcher::add(const TransactionRowView& row) {
    // Counted before any of the returns below, so that a row's number stays its place among all
    // rows handed in, kept or not.
    const std::size_t written = written_++;
    const std::optional<long long> withdrawal = row.withdrawal_amount ? cents_of(*row.withdrawal_amount) : std::nullopt;
    const std::optional<long long> deposit = row.deposit_amount ? cents_of(*row.deposit_amount) : std::nullopt;
    const bool out = withdrawal && *withdrawal > 0;
    const bool in = deposit && *deposit > 0;
    if (out == in) return;  // neither, or both on one row
    const std::optional<CalendarDate> date = read_ymd_text(row.transaction_date);
    if (!date || written > 0xFFFFFFFFu) return;
    const std::uint32_t account = account_of(row);
    // The account must fit the 16 bits it has in `packed`.
    if (account > 0xFFFF) return;  // more accounts than a run has: not matched
    const long long cents = out ? *withdrawal : *deposit;
    // The cents have 40 bits in `packed`; a larger amount would lose its top bits there and look
    // like a smaller one.
    if (cents >= (1LL << 40)) return;  // beyond ten billion: no transfer between a person's accounts
    Row kept;
    kept.written_row = static_cast<std::uint32_t>(written);
    kept.day = static_cast<std::int32_t>(day_number(*date));
    // Clamped so that an odd page number is kept as the nearest one that fits, rather than wrapped
    // to an unrelated page.
    kept.page = static_cast<std::uint16_t>(std::clamp(row.place.page, 0, 0xFFFF));
    kept.line = static_cast<std::uint32_t>(std::min<std::size_t>(row.place.line, 0xFFFFFFFFu));
    read_transfer_wording(row.description, wording_);
    kept.banks = static_cast<std::uint16_t>(wording_.banks);
    // From the top: 40 bits of cents, 16 of the account, then 8 for flags. For 50.00 out of
    // account 3 this is 5000 << 24 | 3 << 8 with kOut set.
    kept.packed = static_cast<std::uint64_t>(cents) << 24 | std::uint64_t{account} << 8 | (out ? Row::kOut : 0u) |
                  (wording_.worded ? Row::kWorded : 0u) | (wording_.numbers.empty() ? 0u : Row::kNumbers);
    if (!wording_.numbers.empty()) {
        // Rows with numbers are few enough to list apart, as a range within numbers_. Entries are
        // added in rising row order, which the search in numbers_of depends on.
        numbered_.push_back({kept.written_row, static_cast<std::uint32_t>(numbers_.size()),
                             static_cast<std::uint32_t>(wording_.numbers.size())});
        numbers_.insert(numbers_.end(), wording_.numbers.begin(), wording_.numbers.end());
    }
    keep(kept);
}

std::span<const TransferWording::Number> TransferMatcher::numbers_of(const Row& row) const {
    // The flag is set exactly when an entry was added, so the search below must find the row and
    // its result is used without a check.
    if (!row.has_numbers()) return {};
    const auto found = std::lower_bound(numbered_.begin(), numbered_.end(), row.written_row,
                                        [](const Numbered& numbered, std::uint32_t at) { return numbered.written_row < at; });
    return std::span<const TransferWording::Number>(numbers_).subspan(found->begin, found->count);
}

bool TransferMatcher::names(const Row& row, const Account& account) const {
    // A bank's name counts only when it is not the row's own bank, as a bank often names itself in
    // its descriptions. Between two accounts at one bank only the number can tell.
    if ((row.banks & account.bank_bit) != 0 && account.bank_bit != accounts_[row.account()].bank_bit) return true;
    if (account.last_four < 0) return false;
    for (const TransferWording::Number& number : numbers_of(row))
        if (number.last_four == account.last_four) return true;
    return false;
}

// Looks only at numbers that were marked as an account's. A number with other last figures says
// the money went elsewhere.
bool TransferMatcher::names_another(const Row& row, const Account& account) const {
    for (const TransferWording::Number& number : numbers_of(row))
        if (number.names_account && number.last_four != account.last_four) return true;
    return false;
}

bool TransferMatcher::evidence(const Row& out, const Row& in) const {
    const Account& from = accounts_[out.account()];
    const Account& to = accounts_[in.account()];
    // A number that speaks against the pair outweighs whatever speaks for it, so this comes first.
    // Each row is checked against the account on the other side.
    if (names_another(out, to) || names_another(in, from)) return false;
    // Transfer wording is too common to count on one side alone, so both rows must have it; naming
    // the other account is enough from either.
    return (out.worded() && in.worded()) || names(out, to) || names(in, from);
}

// Unpacks a row for the result: the account's details come from the table, the file from the row's
// number.
TransferHalf TransferMatcher::half_of(const Row& row) const {
    const Account& account = accounts_[row.account()];
    TransferHalf half;
    half.file = file_of(row.written_row);
    half.written_row = row.written_row;
    half.place = {row.page, row.line};
    half.bank = account.bank;
    half.account = account.number;
    half.currency = account.currency;
    half.card = account.card;
    half.date = date_of_day(row.day).to_ymd_text();
    half.side = row.out() ? TransferSide::out : TransferSide::in;
    return half;
}

// Narrows the rows to amounts that could pair, links each withdrawal to its possible deposits,
// then settles the links by distance in days.
TransferMatches TransferMatcher::match() const {
    TransferMatches matches;
    // Rows of one currency and amount together, by day. Only amounts that
    // went out of one account and into another can pair, and only where
    // the two could show a transfer: both worded, or one naming something.
    // The rest are left out first.
    const auto amount_of = [&](const Row& row) {
        // The amount and currency as one number: 50.00 in currency 1 is 5000 * 4096 + 1 =
        // 20,480,001. The 40 bits of cents fit above the currency's 12, which tell 4,096
        // currencies apart.
        return static_cast<std::uint64_t>(row.cents()) << 12 | accounts_[row.account()].currency_id;
    };
    const auto naming = [](const Row& row) { return row.has_numbers() || row.banks != 0; };
    // Stands for several accounts, and in the loop below for none seen yet. Real accounts end at
    // 0xFFFF, so it is never mistaken for one.
    constexpr std::uint32_t kMany = 0xFFFFFFFFu;
    std::uint32_t only_account = kMany;
    bool one_account = true;
    for (std::size_t i = 0; i < row_count_ && one_account; ++i) {
        if (only_account == kMany) only_account = row_at(i).account();
        one_account = row_at(i).account() == only_account;
    }
    // Also true when there are no rows. Within one account nothing can be a transfer, so the
    // tables are not built.
    if (one_account) return matches;
    // For each amount, an account with a deposit of it, or many: of all
    // deposits, of those worded or naming something, of those naming something.
    using Receivers = std::unordered_map<std::uint64_t, std::uint32_t>;
    Receivers any_deposit, strong_deposit, naming_deposit;
    std::size_t deposits = 0;
    for (std::size_t i = 0; i < row_count_; ++i) deposits += row_at(i).out() ? 0 : 1;
    any_deposit.reserve(deposits);
    const auto note = [](Receivers& receivers, std::uint64_t amount, std::uint32_t account) {
        auto [found, added] = receivers.try_emplace(amount, account);
        // One account is enough to remember: the question later is only whether some account other
        // than the withdrawal's received the amount.
        if (!added && found->second != account) found->second = kMany;
    };
    for (std::size_t i = 0; i < row_count_; ++i) {
        const Row& row = row_at(i);
        if (row.out()) continue;
        note(any_deposit, amount_of(row), row.account());
        if (row.worded() || naming(row)) note(strong_deposit, amount_of(row), row.account());
        if (naming(row)) note(naming_deposit, amount_of(row), row.account());
    }
    std::unordered_set<std::uint64_t> paired_amounts;  // amounts that another account may have received
    for (std::size_t i = 0; i < row_count_; ++i) {
        const Row& row = row_at(i);
        if (!row.out()) continue;
        // Mirrors evidence(): a withdrawal that names something may go with any deposit, a worded
        // one needs a deposit that is worded or naming, and a plain one needs a deposit that
        // naming holds for. If evidence() is loosened, this must follow, or pairs are lost before
        // they are tested.
        const Receivers& receivers = naming(row) ? any_deposit : row.worded() ? strong_deposit : naming_deposit;
        const auto deposit = receivers.find(amount_of(row));
        // kMany differs from every account, so it passes. This test only lets candidates through;
        // dates and evidence are judged later.
        if (deposit != receivers.end() && deposit->second != row.account()) paired_amounts.insert(amount_of(row));
    }
    // The candidates, each a node of the graph below by its place here.
    struct Key {
        std::uint64_t amount;  // the cents, then the currency
        std::int32_t day;
        std::uint32_t row;
        // Rows equal in amount and day may come in any order; the results are sorted again at the
        // end.
        bool operator<(const Key& other) const {
            return amount != other.amount ? amount < other.amount : day < other.day;
        }
    };
    std::vector<Key> order;
    for (std::size_t i = 0; i < row_count_; ++i)
        if (paired_amounts.count(amount_of(row_at(i))) != 0)
            order.push_back({amount_of(row_at(i)), row_at(i).day, static_cast<std::uint32_t>(i)});
    std::sort(order.begin(), order.end());

    struct Edge {
        std::uint32_t out, in;  // places in `order`
        int distance;
    };
    std::vector<Edge> edges;
    for (std::size_t a = 0; a < order.size(); ++a) {
        const Row& out = row_at(order[a].row);
        if (!out.out()) continue;
        // Deposits of the group from the day before on, up to five days after.
        std::size_t b = a;
        while (b > 0 && order[b - 1].amount == order[a].amount && order[b - 1].day >= out.day - 1) --b;
        // The walk starts at the first row of the group dated no earlier than the day before. For
        // a withdrawal on day 100 it covers days 99 to 105, the widest window either rule below
        // allows.
        for (; b < order.size() && order[b].amount == order[a].amount && order[b].day <= out.day + 5; ++b) {
            const Row& in = row_at(order[b].row);
            if (in.out() || in.account() == out.account()) continue;
            const int days = in.day - out.day;
            const bool into_card = accounts_[in.account()].card;
            // A card may show a payment a day before the bank does or as late as five days after;
            // other accounts have from the same day to three days. Day 99 or 104 thus suits only a
            // card for a withdrawal on day 100.
            if (into_card ? (days < -1 || days > 5) : (days < 0 || days > 3)) continue;
            if (!evidence(out, in)) continue;
            // Only the size of the gap counts: a deposit the day before and one the day after are
            // equally near.
            edges.push_back({static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b), std::abs(days)});
        }
    }

    // Nearest first: at each distance, a withdrawal and a deposit with no
    // other candidate at that distance pair; where more are joined at it,
    // none of them pairs.
    std::sort(edges.begin(), edges.end(), [](const Edge& x, const Edge& y) {
        return std::tie(x.distance, x.out, x.in) < std::tie(y.distance, y.out, y.in);
    });
    // A row leaves `free` once, and then takes no part at greater distances. This holds for
    // `possible` too: a row in a tie is not given a farther partner.
    enum class State : std::uint8_t { free, paired, possible };
    std::vector<State> state(order.size(), State::free);
    // A forest that joins linked rows into groups: each node points towards its group's root, and
    // a root points to itself.
    std::vector<std::uint32_t> parent(order.size());
    std::iota(parent.begin(), parent.end(), 0u);
    // Each step also moves the node's pointer up to its grandparent, which keeps later searches
    // short.
    const auto root = [&](std::uint32_t node) {
        while (parent[node] != node) node = parent[node] = parent[parent[node]];
        return node;
    };
    const auto row_of = [&](std::uint32_t node) -> const Row& { return row_at(order[node].row); };
    std::vector<Edge> pairs;
    for (std::size_t first = 0; first < edges.size();) {
        std::size_t end = first;
        while (end < edges.size() && edges[end].distance == edges[first].distance) ++end;
        std::vector<Edge> level;
        // Links to rows settled at a nearer distance are dropped here, before any state changes at
        // this one. This also lets `parent` be used again without a reset: rows joined earlier are
        // no longer free.
        for (std::size_t e = first; e < end; ++e)
            if (state[edges[e].out] == State::free && state[edges[e].in] == State::free) level.push_back(edges[e]);
        for (const Edge& edge : level) parent[root(edge.out)] = root(edge.in);
        // The level's edges, those of one component together.
        std::vector<std::pair<std::uint32_t, Edge>> components;
        components.reserve(level.size());
        // Roots are read only after all joins are made, since a later join can change the root of
        // an earlier link.
        for (const Edge& edge : level) components.push_back({root(edge.out), edge});
        std::sort(components.begin(), components.end(),
                  [](const auto& x, const auto& y) { return std::tie(x.first, x.second.out, x.second.in) <
                                                            std::tie(y.first, y.second.out, y.second.in); });
        for (std::size_t c = 0; c < components.size();) {
            std::size_t c_end = c;
            while (c_end < components.size() && components[c_end].first == components[c].first) ++c_end;
            // A single link means neither row has another candidate at this distance. Two
            // withdrawals and one deposit on the same day give two links, and so a possible
            // transfer.
            if (c_end - c == 1) {
                const Edge& edge = components[c].second;
                state[edge.out] = state[edge.in] = State::paired;
                pairs.push_back(edge);
                c = c_end;
                continue;
            }
            std::vector<std::uint32_t> nodes;
            for (std::size_t e = c; e < c_end; ++e) {
                const Edge& edge = components[e].second;
                nodes.push_back(edge.out);
                nodes.push_back(edge.in);
            }
            // A row with several links is listed once for each. Sorting by place first brings the
            // repeats together for unique; the second sort sets the order in which they are shown.
            std::sort(nodes.begin(), nodes.end());
            nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
            std::sort(nodes.begin(), nodes.end(), [&](std::uint32_t a, std::uint32_t b) {
                const Row& x = row_of(a);
                const Row& y = row_of(b);
                // Withdrawals first, as false sorts before true. The tuples hold values because
                // some parts are temporaries, which std::tie cannot refer to.
                return std::tuple(!x.out(), x.day, accounts_[x.account()].number, x.line, x.written_row) <
                       std::tuple(!y.out(), y.day, accounts_[y.account()].number, y.line, y.written_row);
            });
            PossibleTransfer& possible = matches.possible.emplace_back();
            std::size_t outs = 0;
            for (const std::uint32_t node : nodes) {
                state[node] = State::possible;
                possible.rows.push_back(half_of(row_of(node)));
                outs += row_of(node).out() ? 1 : 0;
            }
            // Any row will do, because linked rows share their amount and currency.
            const Row& any = row_of(nodes.front());
            // Begins, for example, "2 withdrawals and 1 deposit of", with each noun agreeing with
            // its own count.
            possible.why = std::to_string(outs) + (outs == 1 ? " withdrawal" : " withdrawals") + " and " +
                           std::to_string(nodes.size() - outs) +
                           (nodes.size() - outs == 1 ? " deposit" : " deposits") + " of " + cents_text(any.cents()) +
                           ' ' + accounts_[any.account()].currency +
                           " are as near in date as each other: which went where cannot be told";
            c = c_end;
        }
        first = end;
    }
    matches.pairs.reserve(pairs.size());
    for (const Edge& edge : pairs) {
        const Row& out = row_of(edge.out);
        const Row& in = row_of(edge.in);
        TransferPair& pair = matches.pairs.emplace_back();
        pair.out = half_of(out);
        pair.in = half_of(in);
        pair.amount_cents = out.cents();
        pair.currency = accounts_[out.account()].currency;
        // Is -1 when a card showed the payment the day before it left the bank.
        pair.days = in.day - out.day;
    }

    // Holds references into the half, so a key must not outlive the half it was made from.
    const auto half_key = [](const TransferHalf& half) {
        return std::tie(half.date, half.bank, half.account, half.currency, half.place.page, half.place.line);
    };
    // Sorts by what the statements show rather than by the order of distance in which pairs were
    // found.
    std::sort(matches.pairs.begin(), matches.pairs.end(), [&](const TransferPair& x, const TransferPair& y) {
        if (half_key(x.out) != half_key(y.out)) return half_key(x.out) < half_key(y.out);
        if (x.amount_cents != y.amount_cents) return x.amount_cents < y.amount_cents;
        return half_key(x.in) < half_key(y.in);
    });
    // The front row exists, as a tie has at least two links and so at least three rows. It is a
    // withdrawal, since those were put first.
    std::sort(matches.possible.begin(), matches.possible.end(), [&](const PossibleTransfer& x, const PossibleTransfer& y) {
        return half_key(x.rows.front()) < half_key(y.rows.front());
    });
    return matches;
}

}  // namespace quillmere
