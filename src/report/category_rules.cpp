#include "report/category_rules.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <queue>
#include <system_error>

#include <toml++/toml.h>

#include "core/output_file.h"
#include "core/platform.h"
#include "core/text.h"
#include "core/toml_check.h"

namespace quillmere {

extern const char kStarterRules[];
extern const std::size_t kStarterRulesSize;

namespace {

bool is_space_byte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Letters in lower case and each run of white space as one space: what
// patterns and descriptions are compared as.
std::string folded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool after_space = false;
    for (char c : text) {
        if (is_space_byte(c)) {
            if (!after_space) out += ' ';
            after_space = true;
        } else {
            out += fold(c);
            after_space = false;
        }
    }
    return out;
}

// Whether folded `text` matches folded `pattern` whole, * standing for any
// characters. Backs up only to the last *, so it takes at most the product
// of the two lengths.
bool matches_whole(std::string_view pattern, std::string_view text) {
    std::size_t p = 0, t = 0;
    std::size_t star = std::string_view::npos, star_text = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_text = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++star_text;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool pattern_matches(std::string_view folded_pattern, std::string_view folded_text) {
    if (folded_pattern.find('*') == std::string_view::npos)
        return folded_text.find(folded_pattern) != std::string_view::npos;
    return matches_whole(folded_pattern, folded_text);
}

// The longest piece of a pattern without a *: every text the pattern
// matches holds it.
std::string_view longest_piece(std::string_view pattern) {
    std::string_view longest;
    std::size_t start = 0;
    while (start <= pattern.size()) {
        std::size_t end = pattern.find('*', start);
        if (end == std::string_view::npos) end = pattern.size();
        if (end - start > longest.size()) longest = pattern.substr(start, end - start);
        start = end + 1;
    }
    return longest;
}

class RulesReader {
public:
    RulesReader(const toml::table& root, std::string file_name) : root_(root), file_(std::move(file_name)) {}

    std::vector<CategoryRule> read() {
        for (const auto& [key, node] : root_)
            if (key.str() != "rule") fail(node, std::string(key.str()), "not a key a rules file has; each rule is a [[rule]] table");
        std::vector<CategoryRule> rules;
        const toml::node* list = root_.get("rule");
        if (list == nullptr) return rules;
        const toml::array* array = list->as_array();
        if (array == nullptr || !array->is_array_of_tables()) fail(*list, "rule", "write each rule as a [[rule]] table");
        for (const toml::node& one : *array) rules.push_back(read_rule(*one.as_table()));
        return rules;
    }

private:
    CategoryRule read_rule(const toml::table& table) {
        CategoryRule rule;
        rule.line = static_cast<int>(table.source().begin.line);
        for (const auto& [key, node] : table) {
            const std::string name(key.str());
            if (name == "category") {
                rule.category = category(node);
            } else if (name == "description") {
                rule.description = patterns(node, name);
            } else if (name == "account") {
                rule.account = patterns(node, name);
            } else if (name == "min") {
                rule.min_cents = amount(node, name);
            } else if (name == "max") {
                rule.max_cents = amount(node, name);
            } else if (name == "direction") {
                const std::string direction = text(node, name);
                if (direction == "withdrawal") rule.direction = RowDirection::withdrawal;
                else if (direction == "deposit") rule.direction = RowDirection::deposit;
                else fail(node, name, "\"" + direction + "\" is neither \"withdrawal\" nor \"deposit\"");
            } else {
                fail(node, name,
                     "not a key a rule has (it has category, description, account, min, max and direction)");
            }
        }
        if (rule.category.empty()) {
            throw RulesError(std::string(base_name(file_)) + ", line " + std::to_string(rule.line) +
                             ": this rule has no category = \"...\"");
        }
        if (rule.min_cents && rule.max_cents && *rule.min_cents > *rule.max_cents)
            fail(*table.get("max"), "max", "below this rule's min");
        return rule;
    }

    std::string text(const toml::node& node, const std::string& key) const {
        const auto* value = node.as_string();
        if (value == nullptr) fail(node, key, "a text in quotes \"...\" is needed here");
        return value->get();
    }

    std::string category(const toml::node& node) const {
        const std::string value(trim(text(node, "category")));
        std::string out;
        std::size_t start = 0;
        while (true) {
            const std::size_t end = value.find(':', start);
            const std::string_view part = trim(std::string_view(value).substr(start, end - start));
            if (part.empty())
                fail(node, "category", "\"" + value + "\": each part of a category, between colons, needs a name");
            if (!out.empty()) out += ':';
            out += part;
            if (end == std::string::npos) return out;
            start = end + 1;
        }
    }

    // One pattern, or a list of them, any of which may match.
    std::vector<std::string> patterns(const toml::node& node, const std::string& key) const {
        std::vector<std::string> values;
        if (const toml::array* array = node.as_array()) {
            for (const toml::node& one : *array) values.push_back(text(one, key));
            if (values.empty()) fail(node, key, "an empty list matches nothing");
        } else {
            values.push_back(text(node, key));
        }
        for (const std::string& value : values)
            if (std::all_of(value.begin(), value.end(), [](char c) { return c == '*' || is_space_byte(c); }))
                fail(node, key, "a pattern needs more than * and spaces");
        return values;
    }

    long long amount(const toml::node& node, const std::string& key) const {
        double value = 0;
        if (const auto* whole = node.as_integer()) value = static_cast<double>(whole->get());
        else if (const auto* decimal = node.as_floating_point()) value = decimal->get();
        else fail(node, key, "an amount is a number, such as 25 or 12.50");
        if (!(value >= 0 && value < 1e12)) fail(node, key, "an amount from 0 up to 999,999,999,999.99 is needed");
        return std::llround(value * 100);
    }

    [[noreturn]] void fail(const toml::node& node, const std::string& key, const std::string& what) const {
        throw RulesError(std::string(base_name(file_)) + ", line " + std::to_string(node.source().begin.line) +
                         ", " + key + ": " + what);
    }

    const toml::table& root_;
    std::string file_;
};

}  // namespace

RowToCategorise row_to_categorise(const TransactionRowView& row) {
    RowToCategorise out{row.description, row.account_number, RowDirection::any, std::nullopt};
    const auto cents = [](double amount) { return std::llround(std::fabs(amount) * 100); };
    if (row.withdrawal_amount && *row.withdrawal_amount != 0) {
        out.direction = RowDirection::withdrawal;
        out.amount_cents = cents(*row.withdrawal_amount);
    } else if (row.deposit_amount && *row.deposit_amount != 0) {
        out.direction = RowDirection::deposit;
        out.amount_cents = cents(*row.deposit_amount);
    } else if (row.withdrawal_amount || row.deposit_amount) {
        out.amount_cents = 0;
    }
    return out;
}

CategoryRules::CategoryRules(std::vector<CategoryRule> rules) : rules_(std::move(rules)) {
    for (const CategoryRule& rule : rules_) {
        auto known = std::find(categories_.begin(), categories_.end(), rule.category);
        if (known == categories_.end()) known = categories_.insert(categories_.end(), rule.category);
        category_of_rule_.push_back(static_cast<std::uint32_t>(known - categories_.begin()));
    }
    build_matcher();
}

// Aho and Corasick's automaton: a trie of the pieces, each state's missing
// steps filled from the state of its longest proper suffix, so that a text
// is read once, a byte a step.
void CategoryRules::build_matcher() {
    struct Piece {
        std::string text;
        std::uint32_t rule;
    };
    std::vector<Piece> pieces;
    without_description_.assign((rules_.size() + 63) / 64, 0);
    whole_patterns_.assign(rules_.size(), {});
    folded_accounts_.assign(rules_.size(), {});
    for (std::uint32_t r = 0; r < rules_.size(); ++r) {
        for (const std::string& pattern : rules_[r].account) folded_accounts_[r].push_back(folded(pattern));
        if (rules_[r].description.empty()) {
            without_description_[r / 64] |= std::uint64_t{1} << (r % 64);
            continue;
        }
        std::vector<std::string> folded_patterns;
        for (const std::string& pattern : rules_[r].description) {
            folded_patterns.push_back(folded(pattern));
            pieces.push_back({std::string(longest_piece(folded_patterns.back())), r});
        }
        // A rule with a * pattern is checked whole where its piece is found.
        if (std::any_of(folded_patterns.begin(), folded_patterns.end(),
                        [](const std::string& pattern) { return pattern.find('*') != std::string::npos; }))
            whole_patterns_[r] = std::move(folded_patterns);
    }
    // Classes: 0 for bytes no piece holds, then one per byte that one does.
    class_count_ = 1;
    std::fill(std::begin(class_of_), std::end(class_of_), 0);
    for (const Piece& piece : pieces)
        for (char c : piece.text) {
            const auto byte = static_cast<unsigned char>(c);
            if (class_of_[byte] == 0) class_of_[byte] = static_cast<std::uint8_t>(class_count_++);
        }
    for (char c = 'A'; c <= 'Z'; ++c)
        class_of_[static_cast<unsigned char>(c)] = class_of_[static_cast<unsigned char>(fold(c))];
    for (char c : {'\t', '\n', '\r'}) class_of_[static_cast<unsigned char>(c)] = class_of_[' '];

    std::vector<std::vector<std::uint32_t>> ends(1);
    std::vector<std::uint32_t> trie(class_count_, 0);  // 0: no step yet (state 0 is never a step's end)
    for (const Piece& piece : pieces) {
        std::uint32_t state = 0;
        for (char c : piece.text) {
            std::uint32_t& step = trie[state * class_count_ + class_of_[static_cast<unsigned char>(c)]];
            if (step == 0) {
                step = static_cast<std::uint32_t>(ends.size());
                ends.emplace_back();
                trie.resize(trie.size() + class_count_, 0);
            }
            state = trie[state * class_count_ + class_of_[static_cast<unsigned char>(c)]];
        }
        ends[state].push_back(piece.rule);
    }
    next_state_ = trie;
    std::vector<std::uint32_t> suffix(ends.size(), 0);
    std::queue<std::uint32_t> waiting;
    for (std::uint32_t c = 0; c < class_count_; ++c)
        if (trie[c] != 0) waiting.push(trie[c]);
    while (!waiting.empty()) {
        const std::uint32_t state = waiting.front();
        waiting.pop();
        const std::vector<std::uint32_t> inherited = ends[suffix[state]];
        ends[state].insert(ends[state].end(), inherited.begin(), inherited.end());
        for (std::uint32_t c = 0; c < class_count_; ++c) {
            const std::uint32_t child = trie[state * class_count_ + c];
            if (child != 0) {
                suffix[child] = next_state_[suffix[state] * class_count_ + c];
                waiting.push(child);
                next_state_[state * class_count_ + c] = child;
            } else {
                next_state_[state * class_count_ + c] = next_state_[suffix[state] * class_count_ + c];
            }
        }
    }
    // A run of white space reads as one space: after a space, another
    // leaves the state as it is.
    std::vector<bool> after_space(ends.size(), false);
    for (std::uint32_t state = 0; state < ends.size(); ++state)
        for (std::uint32_t c = 0; c < class_count_; ++c)
            if (trie[state * class_count_ + c] != 0 && c == class_of_[' '] && class_of_[' '] != 0)
                after_space[trie[state * class_count_ + c]] = true;
    for (std::uint32_t state = 0; state < ends.size(); ++state)
        if (after_space[state]) next_state_[state * class_count_ + class_of_[' ']] = state;
    // A state where pieces end is marked in the steps that reach it, so that
    // reading looks up its rules only there.
    for (std::uint32_t& step : next_state_)
        if (!ends[step].empty()) step |= kPiecesEnd;
    found_begin_.assign(1, 0);
    found_rules_.clear();
    for (std::vector<std::uint32_t>& rules : ends) {
        std::sort(rules.begin(), rules.end());
        rules.erase(std::unique(rules.begin(), rules.end()), rules.end());
        found_rules_.insert(found_rules_.end(), rules.begin(), rules.end());
        found_begin_.push_back(static_cast<std::uint32_t>(found_rules_.size()));
    }
}

bool CategoryRules::rest_matches(std::size_t r, const RowToCategorise& row) const {
    const CategoryRule& rule = rules_[r];
    if (rule.direction != RowDirection::any && rule.direction != row.direction) return false;
    if (rule.min_cents || rule.max_cents) {
        if (!row.amount_cents) return false;
        if (rule.min_cents && *row.amount_cents < *rule.min_cents) return false;
        if (rule.max_cents && *row.amount_cents > *rule.max_cents) return false;
    }
    if (!folded_accounts_[r].empty()) {
        const std::string account = folded(row.account);
        if (std::none_of(folded_accounts_[r].begin(), folded_accounts_[r].end(),
                         [&](const std::string& pattern) { return pattern_matches(pattern, account); }))
            return false;
    }
    return true;
}

std::optional<std::size_t> CategoryRules::category_index(const RowToCategorise& row) const {
    if (rules_.empty()) return std::nullopt;
    // The rules whose piece the description holds, a bit each.
    constexpr std::size_t kWordsAtHand = 16;
    std::uint64_t at_hand[kWordsAtHand] = {};
    std::vector<std::uint64_t> many;
    if (without_description_.size() > kWordsAtHand) many.assign(without_description_.size(), 0);
    std::uint64_t* found = many.empty() ? at_hand : many.data();
    std::uint32_t state = 0;
    for (char c : row.description) {
        state = next_state_[(state & ~kPiecesEnd) * class_count_ + class_of_[static_cast<unsigned char>(c)]];
        if ((state & kPiecesEnd) != 0) {
            const std::uint32_t at = state & ~kPiecesEnd;
            for (std::uint32_t i = found_begin_[at]; i < found_begin_[at + 1]; ++i)
                found[found_rules_[i] / 64] |= std::uint64_t{1} << (found_rules_[i] % 64);
        }
    }
    std::string folded_description;  // made only for a pattern with a *
    for (std::size_t word = 0; word < without_description_.size(); ++word) {
        std::uint64_t bits = found[word] | without_description_[word];
        while (bits != 0) {
            const std::size_t r = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
            bits &= bits - 1;
            if (!whole_patterns_[r].empty()) {
                if (folded_description.empty()) folded_description = folded(row.description);
                if (std::none_of(whole_patterns_[r].begin(), whole_patterns_[r].end(),
                                 [&](const std::string& pattern) { return pattern_matches(pattern, folded_description); }))
                    continue;
            }
            if (rest_matches(r, row)) return category_of_rule_[r];
        }
    }
    return std::nullopt;
}

std::string_view CategoryRules::category_of(const RowToCategorise& row) const {
    const std::optional<std::size_t> index = category_index(row);
    return index ? std::string_view(categories_[*index]) : kUncategorised;
}

CategoryRules CategoryRules::from_text(std::string_view text, const std::string& file_name) {
    if (text.size() > kMaxRulesFileBytes)
        throw RulesError(std::string(base_name(file_name)) + ": a rules file may hold at most 1 MiB; this one is larger");
    if (const std::optional<std::string> refusal = toml_text_refusal(text, "a rules file"))
        throw RulesError(std::string(base_name(file_name)) + *refusal);
    toml::table root;
    try {
        root = toml::parse(text, file_name);
    } catch (const toml::parse_error& wrong) {
        throw RulesError(std::string(base_name(file_name)) + ", line " + std::to_string(wrong.source().begin.line) +
                         ": " + std::string(wrong.description()));
    }
    return CategoryRules(RulesReader(root, file_name).read());
}

CategoryRules CategoryRules::from_file(const std::filesystem::path& path) {
    std::string bytes;
    try {
        bytes = read_settings_file(path, kMaxRulesFileBytes, "rules file", "1 MiB");
    } catch (const std::runtime_error& failure) {
        throw RulesError(failure.what());
    }
    return from_text(bytes, platform::utf8_from_path(path));
}

namespace {

// A TOML basic string on one line.
std::string toml_string(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string toml_patterns(const std::vector<std::string>& alternatives) {
    if (alternatives.size() == 1) return toml_string(alternatives.front());
    std::string out = "[";
    for (std::size_t i = 0; i < alternatives.size(); ++i) {
        if (i != 0) out += ", ";
        out += toml_string(alternatives[i]);
    }
    return out + "]";
}

std::string toml_amount(long long cents) {
    std::string out = std::to_string(cents / 100);
    if (cents % 100 != 0) {
        out += '.';
        out += static_cast<char>('0' + cents % 100 / 10);
        out += static_cast<char>('0' + cents % 10);
    }
    return out;
}

}  // namespace

std::string rule_file_text(const CategoryRule& rule) {
    std::string out = "\n[[rule]]\ncategory = " + toml_string(rule.category) + "\n";
    if (!rule.description.empty()) out += "description = " + toml_patterns(rule.description) + "\n";
    if (!rule.account.empty()) out += "account = " + toml_patterns(rule.account) + "\n";
    if (rule.min_cents) out += "min = " + toml_amount(*rule.min_cents) + "\n";
    if (rule.max_cents) out += "max = " + toml_amount(*rule.max_cents) + "\n";
    if (rule.direction == RowDirection::withdrawal) out += "direction = \"withdrawal\"\n";
    if (rule.direction == RowDirection::deposit) out += "direction = \"deposit\"\n";
    return out;
}

std::string rules_text_with_first(std::string_view text, const CategoryRule& rule) {
    const std::string lines = rule_file_text(rule).substr(1) + "\n";
    // The first line that opens a rule, as TOML writes it.
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        if (trim(text.substr(at, end - at)).substr(0, 8) == "[[rule]]") {
            std::string out(text.substr(0, at));
            out += lines;
            out += text.substr(at);
            return out;
        }
        at = end + 1;
    }
    std::string out(text);
    if (!out.empty() && out.back() != '\n') out += '\n';
    return out + "\n" + lines;
}

std::string_view starter_rules_text() { return {kStarterRules, kStarterRulesSize}; }

bool holds_starter_rules(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string text(kStarterRulesSize + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text == starter_rules_text();
}

std::filesystem::path personal_rules_file(const std::filesystem::path& settings_folder) {
    const std::filesystem::path file = settings_folder / "rules.toml";
    std::error_code ignored;
    if (std::filesystem::exists(file, ignored)) return file;
    const std::string name = platform::utf8_from_path(file);
    try {
        std::filesystem::create_directories(settings_folder);
        // Written whole under another name first: a rules file is never
        // left half written.
        const std::filesystem::path temporary = temporary_path_for(settings_folder, "rules.toml");
        {
            std::ofstream out(temporary, std::ios::binary);
            out.write(kStarterRules, static_cast<std::streamsize>(kStarterRulesSize));
            out.close();
            if (!out) {
                std::filesystem::remove(temporary, ignored);
                throw RulesError("cannot write rules file " + name + ": the disk refused it");
            }
        }
        if (std::filesystem::exists(file, ignored)) {
            std::filesystem::remove(temporary, ignored);  // another run wrote it meanwhile
        } else {
            std::filesystem::rename(temporary, file);
        }
    } catch (const std::filesystem::filesystem_error& failure) {
        throw RulesError("cannot write rules file " + name + ": " + failure.code().message());
    }
    return file;
}

bool description_matches(std::string_view pattern, std::string_view description) {
    return pattern_matches(folded(pattern), folded(description));
}

}  // namespace quillmere
