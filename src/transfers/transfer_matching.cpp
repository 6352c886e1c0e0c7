#include "transfers/transfer_matching.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <numeric>
#include <tuple>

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
    std::array<std::string_view, 3> words;
    std::uint32_t bank = 0;  // a bank's bit; 0 for transfer wording
};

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

// Sorted by first word, for a binary search.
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

// The words before an account's number that say the row names it.
bool is_account_marker(std::string_view word) {
    static constexpr std::array<std::string_view, 7> kMarkers = {"TO", "FROM", "A/C", "AC", "ACCT", "ACCOUNT", "CARD"};
    return std::any_of(kMarkers.begin(), kMarkers.end(), [&](std::string_view marker) {
        return word.size() == marker.size() && ascii_upper(word) == marker;
    });
}

bool is_token_break(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ';' || c == ':' || c == '(' ||
           c == ')' || c == '#' || c == '"';
}

bool is_word_break(char c) { return c == '-' || c == '/' || c == '.' || c == '&' || c == '*' || c == '\''; }

// "123-456789-0", "XXXX-XXXX-XXXX-1234", "0002": figures, a card's mask and
// hyphens, ending in four figures or more. Gives the figures and mask
// characters it holds, and its last four figures.
bool read_number(std::string_view token, std::size_t& length, int& last_four) {
    std::size_t figures = 0, trailing = 0;
    length = 0;
    int value = 0;
    for (const char c : token) {
        if (is_ascii_digit(c)) {
            ++figures;
            ++trailing;
            value = (value * 10 + (c - '0')) % 10000;
            ++length;
        } else if (c == 'X' || c == 'x' || c == '*') {
            trailing = 0;
            ++length;
        } else if (c == '-') {
            continue;
        } else {
            return false;
        }
    }
    if (figures == 0 || trailing < 4 || token.front() == '-') return false;
    last_four = value;
    return true;
}

std::string_view upper_into(std::string_view word, std::string& buffer) {
    const std::size_t start = buffer.size();
    for (const char c : word) buffer += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return std::string_view(buffer).substr(start);
}

}  // namespace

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

TransferWording transfer_wording(std::string_view description) {
    TransferWording wording;
    thread_local std::string upper;
    thread_local std::vector<std::string_view> words;
    upper.clear();
    upper.reserve(description.size() + 1);
    words.clear();
    std::array<std::string_view, 3> before{};  // the tokens before this one, the nearest first
    std::size_t at = 0;
    while (at < description.size()) {
        while (at < description.size() && is_token_break(description[at])) ++at;
        const std::size_t start = at;
        while (at < description.size() && !is_token_break(description[at])) ++at;
        if (start == at) break;
        const std::string_view token = description.substr(start, at - start);
        std::size_t length = 0;
        int last_four = 0;
        if (read_number(token, length, last_four)) {
            const bool after_marker = std::any_of(before.begin(), before.end(), is_account_marker);
            wording.numbers.push_back({static_cast<std::uint16_t>(last_four), after_marker && length >= 6});
        } else {
            std::size_t word_start = 0;
            for (std::size_t i = 0; i <= token.size(); ++i) {
                if (i < token.size() && !is_word_break(token[i])) continue;
                if (i > word_start) words.push_back(upper_into(token.substr(word_start, i - word_start), upper));
                word_start = i + 1;
            }
        }
        before = {token, before[0], before[1]};
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        auto first = std::lower_bound(kPhrases.begin(), kPhrases.end(), words[i],
                                      [](const Phrase& phrase, std::string_view word) { return phrase.words[0] < word; });
        for (; first != kPhrases.end() && first->words[0] == words[i]; ++first) {
            bool whole = true;
            for (std::size_t k = 1; k < first->words.size() && !first->words[k].empty(); ++k)
                if (i + k >= words.size() || words[i + k] != first->words[k]) whole = false;
            if (!whole) continue;
            if (first->bank != 0) {
                wording.banks |= first->bank;
            } else {
                wording.worded = true;
            }
        }
    }
    return wording;
}

void TransferMatcher::start_file(std::size_t file, std::string_view bank, bool card) {
    file_ = file;
    bank_ = std::string(bank);
    card_ = card;
    bank_bit_ = bank_bit(bank);
    last_account_.reset();
    before_file_ = {rows_.size(), numbers_.size(), written_};
}

void TransferMatcher::take_back() {
    rows_.resize(before_file_.rows);
    numbers_.resize(before_file_.numbers);
    written_ = before_file_.written;
    // Accounts a taken-back row added stay: unused, they pair nothing.
}

std::uint32_t TransferMatcher::account_of(const TransactionRowView& row) {
    if (last_account_) {
        const Account& last = accounts_[*last_account_];
        if (last.number == row.account_number && last.currency == row.currency) return *last_account_;
    }
    std::string key = bank_;
    key += '\x1f';
    key += row.account_number;
    key += '\x1f';
    key += row.currency;
    key += card_ ? "\x1f" "card" : "";
    auto [found, added] = account_keys_.try_emplace(std::move(key), static_cast<std::uint32_t>(accounts_.size()));
    if (added) {
        Account& account = accounts_.emplace_back();
        account.bank = bank_;
        account.number = std::string(row.account_number);
        account.currency = std::string(row.currency);
        account.card = card_;
        account.bank_bit = bank_bit_;
        int figures = 0, value = 0, scale = 1;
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

void TransferMatcher::add(const TransactionRowView& row) {
    const std::size_t written = written_++;
    const std::optional<long long> withdrawal = row.withdrawal_amount ? cents_of(*row.withdrawal_amount) : std::nullopt;
    const std::optional<long long> deposit = row.deposit_amount ? cents_of(*row.deposit_amount) : std::nullopt;
    const bool out = withdrawal && *withdrawal > 0;
    const bool in = deposit && *deposit > 0;
    if (out == in) return;  // neither, or both on one row
    const std::optional<CalendarDate> date = read_ymd_text(row.transaction_date);
    if (!date) return;
    Row kept;
    kept.cents = out ? *withdrawal : *deposit;
    kept.out = out;
    kept.file = static_cast<std::uint32_t>(file_);
    kept.written_row = static_cast<std::uint32_t>(written);
    kept.account = account_of(row);
    kept.date = date->year * 10000 + date->month * 100 + date->day;
    kept.day = static_cast<std::int32_t>(day_number(*date));
    kept.page = row.place.page;
    kept.line = static_cast<std::uint32_t>(row.place.line);
    const TransferWording wording = transfer_wording(row.description);
    kept.worded = wording.worded;
    kept.banks = wording.banks;
    kept.numbers_begin = static_cast<std::uint32_t>(numbers_.size());
    kept.numbers_count = static_cast<std::uint16_t>(std::min<std::size_t>(wording.numbers.size(), 0xFFFF));
    numbers_.insert(numbers_.end(), wording.numbers.begin(), wording.numbers.begin() + kept.numbers_count);
    rows_.push_back(kept);
}

bool TransferMatcher::names(const Row& row, const Account& account) const {
    if ((row.banks & account.bank_bit) != 0 && account.bank_bit != accounts_[row.account].bank_bit) return true;
    if (account.last_four < 0) return false;
    for (std::size_t i = row.numbers_begin; i < row.numbers_begin + row.numbers_count; ++i)
        if (numbers_[i].last_four == account.last_four) return true;
    return false;
}

bool TransferMatcher::names_another(const Row& row, const Account& account) const {
    for (std::size_t i = row.numbers_begin; i < row.numbers_begin + row.numbers_count; ++i)
        if (numbers_[i].names_account && numbers_[i].last_four != account.last_four) return true;
    return false;
}

bool TransferMatcher::evidence(const Row& out, const Row& in) const {
    const Account& from = accounts_[out.account];
    const Account& to = accounts_[in.account];
    if (names_another(out, to) || names_another(in, from)) return false;
    return (out.worded && in.worded) || names(out, to) || names(in, from);
}

TransferHalf TransferMatcher::half_of(const Row& row) const {
    const Account& account = accounts_[row.account];
    TransferHalf half;
    half.file = row.file;
    half.written_row = row.written_row;
    half.place = {row.page, row.line};
    half.bank = account.bank;
    half.account = account.number;
    half.currency = account.currency;
    half.card = account.card;
    half.date = CalendarDate{row.date / 10000, row.date / 100 % 100, row.date % 100}.to_ymd_text();
    half.side = row.out ? TransferSide::out : TransferSide::in;
    return half;
}

TransferMatches TransferMatcher::match() const {
    // Rows of one currency and amount together, by day; the written order
    // only breaks ties, so that no pairing depends on it.
    std::vector<std::uint32_t> order(rows_.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const Row& x = rows_[a];
        const Row& y = rows_[b];
        if (x.cents != y.cents) return x.cents < y.cents;
        const std::uint32_t cx = accounts_[x.account].currency_id, cy = accounts_[y.account].currency_id;
        if (cx != cy) return cx < cy;
        return x.day < y.day;
    });

    struct Edge {
        std::uint32_t out, in;
        int distance;
    };
    std::vector<Edge> edges;
    for (std::size_t a = 0; a < order.size(); ++a) {
        const Row& out = rows_[order[a]];
        if (!out.out) continue;
        // Deposits of the group from the day before on, up to five days after.
        std::size_t b = a;
        while (b > 0) {
            const Row& before = rows_[order[b - 1]];
            if (before.cents != out.cents || accounts_[before.account].currency_id != accounts_[out.account].currency_id ||
                before.day < out.day - 1)
                break;
            --b;
        }
        for (; b < order.size(); ++b) {
            const Row& in = rows_[order[b]];
            if (in.cents != out.cents || accounts_[in.account].currency_id != accounts_[out.account].currency_id ||
                in.day > out.day + 5)
                break;
            if (in.out || in.account == out.account) continue;
            const int days = in.day - out.day;
            const bool into_card = accounts_[in.account].card;
            if (into_card ? (days < -1 || days > 5) : (days < 0 || days > 3)) continue;
            if (!evidence(out, in)) continue;
            edges.push_back({order[a], order[b], std::abs(days)});
        }
    }

    // Nearest first: at each distance, a withdrawal and a deposit with no
    // other candidate at that distance pair; where more are joined at it,
    // none of them pairs.
    std::sort(edges.begin(), edges.end(), [](const Edge& x, const Edge& y) {
        return std::tie(x.distance, x.out, x.in) < std::tie(y.distance, y.out, y.in);
    });
    enum class State : std::uint8_t { free, paired, possible };
    std::vector<State> state(rows_.size(), State::free);
    std::vector<std::uint32_t> parent(rows_.size());
    std::iota(parent.begin(), parent.end(), 0u);
    const auto root = [&](std::uint32_t node) {
        while (parent[node] != node) node = parent[node] = parent[parent[node]];
        return node;
    };
    TransferMatches matches;
    for (std::size_t first = 0; first < edges.size();) {
        std::size_t end = first;
        while (end < edges.size() && edges[end].distance == edges[first].distance) ++end;
        std::vector<Edge> level;
        for (std::size_t e = first; e < end; ++e)
            if (state[edges[e].out] == State::free && state[edges[e].in] == State::free) level.push_back(edges[e]);
        for (const Edge& edge : level) parent[root(edge.out)] = root(edge.in);
        std::unordered_map<std::uint32_t, std::vector<Edge>> components;
        for (const Edge& edge : level) components[root(edge.out)].push_back(edge);
        for (auto& [component, component_edges] : components) {
            if (component_edges.size() == 1) {
                const Edge& edge = component_edges.front();
                state[edge.out] = state[edge.in] = State::paired;
                const Row& out = rows_[edge.out];
                const Row& in = rows_[edge.in];
                TransferPair& pair = matches.pairs.emplace_back();
                pair.out = half_of(out);
                pair.in = half_of(in);
                pair.amount_cents = out.cents;
                pair.currency = accounts_[out.account].currency;
                pair.days = in.day - out.day;
                continue;
            }
            std::vector<std::uint32_t> nodes;
            for (const Edge& edge : component_edges) {
                nodes.push_back(edge.out);
                nodes.push_back(edge.in);
            }
            std::sort(nodes.begin(), nodes.end(), [&](std::uint32_t a, std::uint32_t b) {
                const Row& x = rows_[a];
                const Row& y = rows_[b];
                return std::tuple(!x.out, x.day, accounts_[x.account].number, x.file, x.written_row) <
                       std::tuple(!y.out, y.day, accounts_[y.account].number, y.file, y.written_row);
            });
            nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
            PossibleTransfer& possible = matches.possible.emplace_back();
            std::size_t outs = 0;
            for (const std::uint32_t node : nodes) {
                state[node] = State::possible;
                possible.rows.push_back(half_of(rows_[node]));
                outs += rows_[node].out ? 1 : 0;
            }
            const Row& any = rows_[nodes.front()];
            possible.why = std::to_string(outs) + (outs == 1 ? " withdrawal" : " withdrawals") + " and " +
                           std::to_string(nodes.size() - outs) +
                           (nodes.size() - outs == 1 ? " deposit" : " deposits") + " of " + cents_text(any.cents) +
                           ' ' + accounts_[any.account].currency +
                           " are as near in date as each other: which went where cannot be told";
        }
        first = end;
    }

    const auto half_key = [](const TransferHalf& half) {
        return std::tie(half.date, half.bank, half.account, half.currency, half.place.page, half.place.line);
    };
    std::sort(matches.pairs.begin(), matches.pairs.end(), [&](const TransferPair& x, const TransferPair& y) {
        if (half_key(x.out) != half_key(y.out)) return half_key(x.out) < half_key(y.out);
        if (x.amount_cents != y.amount_cents) return x.amount_cents < y.amount_cents;
        return half_key(x.in) < half_key(y.in);
    });
    std::sort(matches.possible.begin(), matches.possible.end(), [&](const PossibleTransfer& x, const PossibleTransfer& y) {
        return half_key(x.rows.front()) < half_key(y.rows.front());
    });
    return matches;
}

}  // namespace quillmere
