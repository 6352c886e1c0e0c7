#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// Whether a command-line argument holds * or ?.
bool has_wildcard(std::string_view argument);

// Whether `name` matches `pattern`, where * stands for any characters and ?
// for one, letters of either case alike, as Windows' file names are.
bool matches_wildcard(std::string_view name, std::string_view pattern);

// The files that `argument` names: its folder (before the last / or \) as
// given, with each file name in it that matches its last part, in name order
// with case aside. Throws std::runtime_error naming the argument when a
// folder part holds a wildcard, the folder cannot be read or no file matches.
std::vector<std::string> expand_wildcard(const std::string& argument);

// `arguments` with each that holds a wildcard replaced by the files it
// matches; the others are kept as they are.
std::vector<std::string> expand_wildcards(const std::vector<std::string>& arguments);

}  // namespace quillmere
