#pragma once

#include <bit>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "parsers/transaction_row.h"

namespace quillmere {

// The category of a row that no rule matched.
inline constexpr std::string_view kUncategorised = "Uncategorised";

// The largest rules file read.
inline constexpr std::size_t kMaxRulesFileBytes = 1024 * 1024;

// A rules file that cannot be read or says something it may not.
class RulesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class RowDirection { any, withdrawal, deposit };

// One rule: the rows it matches get its category. A rule without a test
// matches every row.
struct CategoryRule {
    std::string category;  // "Food:Groceries"
    // Patterns, any of which may match; none: any description. Letters of
    // either case alike, white space runs as one space. Without a * a
    // pattern is looked for anywhere in the description; with one, it must
    // match the whole description, * standing for any characters.
    std::vector<std::string> description;
    std::vector<std::string> account;  // the same, against the account number
    std::optional<long long> min_cents;  // the row's amount, whichever side
    std::optional<long long> max_cents;
    RowDirection direction = RowDirection::any;
    int line = 0;  // in its file, for messages
};

// What a row is matched on.
struct RowToCategorise {
    std::string_view description;
    std::string_view account;
    RowDirection direction = RowDirection::any;  // any: neither amount
    std::optional<long long> amount_cents;
};
RowToCategorise row_to_categorise(const TransactionRowView& row);

// An ordered list of rules, the first that matches a row giving its
// category. The descriptions of all rules are looked for in one pass over a
// row's description, so that a row costs about the same however many rules
// there are; no pattern can make matching slow.
class CategoryRules {
public:
    CategoryRules() = default;
    explicit CategoryRules(std::vector<CategoryRule> rules);

    // From the text of a rules file (TOML): a list of [[rule]] tables.
    // A rule without a category, with an unknown key, a value of the wrong
    // kind, an empty pattern, a direction that is none or bounds the wrong
    // way round throws RulesError naming `file_name`, the line and the key.
    static CategoryRules from_text(std::string_view text, const std::string& file_name);
    // The same for the file at `path`; one that cannot be read, or larger
    // than kMaxRulesFileBytes, is refused with a RulesError naming it.
    static CategoryRules from_file(const std::filesystem::path& path);

    const std::vector<CategoryRule>& rules() const { return rules_; }
    // The categories the rules give, each once, in the order of the rules.
    const std::vector<std::string>& categories() const { return categories_; }

    // The index in categories() of the first rule's that matches, or none.
    std::optional<std::size_t> category_index(const RowToCategorise& row) const;
    std::string_view category_of(const RowToCategorise& row) const;
    std::string_view category_of(const TransactionRowView& row) const { return category_of(row_to_categorise(row)); }

private:
    void build_matcher();
    // Whether the rule at `r` takes the row, its description aside.
    bool rest_matches(std::size_t r, const RowToCategorise& row) const;

    std::vector<CategoryRule> rules_;
    std::vector<std::string> categories_;
    std::vector<std::uint32_t> category_of_rule_;
    // The automaton over every rule's description (its longest piece
    // without a *), on bytes folded to classes: letters of either case
    // alike, every other byte a pattern holds its own class, the rest one.
    std::uint8_t class_of_[256] = {};
    std::uint32_t class_count_ = 1;
    // state * class_count_ + class; the next state, with kPiecesEnd when
    // pieces end there.
    static constexpr std::uint32_t kPiecesEnd = 0x80000000u;
    std::vector<std::uint32_t> next_state_;
    std::vector<std::uint32_t> found_begin_;         // per state, into found_rules_
    std::vector<std::uint32_t> found_rules_;         // the rules whose piece ends there
    std::vector<std::uint64_t> without_description_;  // a bit per rule
    // Per rule, as compared: its description patterns when one has a *
    // (else none), and its account patterns.
    std::vector<std::vector<std::string>> whole_patterns_;
    std::vector<std::vector<std::string>> folded_accounts_;
};

// The lines of a rules file that add `rule` at its end.
std::string rule_file_text(const CategoryRule& rule);

// The text of a rules file with `rule` before its first rule, so that it
// wins over the others; the comments above the rules stay first.
std::string rules_text_with_first(std::string_view text, const CategoryRule& rule);

// The person's rules: `settings_folder`/rules.toml, written from the
// starter set the first time it is asked for and never replaced after.
std::filesystem::path personal_rules_file(const std::filesystem::path& settings_folder);

// The text of the starter set that comes with the program.
std::string_view starter_rules_text();

// Whether the rules file at `file` is still the starter set, unchanged;
// false too when it cannot be read.
bool holds_starter_rules(const std::filesystem::path& file);

// Whether a description pattern would match `description`, as a rule's does.
bool description_matches(std::string_view pattern, std::string_view description);

}  // namespace quillmere
