#include "core/wildcards.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "core/platform.h"
#include "core/text.h"

namespace quillmere {
namespace {

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }


}  // namespace

bool has_wildcard(std::string_view argument) { return argument.find_first_of("*?") != std::string_view::npos; }

bool matches_wildcard(std::string_view name, std::string_view pattern) {
    // Greedy, with one point to go back to: the last *, and where in the
    // name it took over.
    std::size_t n = 0, p = 0;
    std::size_t star = std::string_view::npos, star_name = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_name = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            n = next_utf8_character(name, n);
            ++p;
        } else if (p < pattern.size() && folded(pattern[p]) == folded(name[n])) {
            ++n;
            ++p;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            star_name = next_utf8_character(name, star_name);
            n = star_name;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<std::string> expand_wildcard(const std::string& argument) {
    const std::size_t slash = argument.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : argument.substr(0, slash + 1);
    const std::string pattern = argument.substr(folder.size());
    if (has_wildcard(folder))
        throw std::runtime_error("cannot expand " + argument +
                                 ": * and ? can only stand in a file's name, not a folder's");
    std::vector<std::string> names;
    std::error_code failure;
    const std::filesystem::path where = folder.empty() ? std::filesystem::path(".") : platform::path_from_utf8(folder);
    std::filesystem::directory_iterator entries(where, failure);
    for (; !failure && entries != std::filesystem::directory_iterator(); entries.increment(failure)) {
        std::error_code kind_unknown;
        if (entries->is_directory(kind_unknown)) continue;
        const std::string name = platform::utf8_from_path(entries->path().filename());
        if (matches_wildcard(name, pattern)) names.push_back(name);
    }
    if (failure) throw std::runtime_error("cannot expand " + argument + ": " + failure.message());
    if (names.empty()) throw std::runtime_error("no file matches " + argument);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string lower_a = ascii_lower(a), lower_b = ascii_lower(b);
        return lower_a != lower_b ? lower_a < lower_b : a < b;
    });
    for (std::string& name : names) name.insert(0, folder);
    return names;
}

std::vector<std::string> expand_wildcards(const std::vector<std::string>& arguments) {
    std::vector<std::string> expanded;
    for (const std::string& argument : arguments) {
        if (!has_wildcard(argument)) {
            expanded.push_back(argument);
            continue;
        }
        for (std::string& file : expand_wildcard(argument)) expanded.push_back(std::move(file));
    }
    return expanded;
}

}  // namespace quillmere
