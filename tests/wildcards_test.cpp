#include "core/wildcards.h"

#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "temp_dir.h"

namespace quillmere {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

TEST(Wildcards, MatchAsWindowsFileNamesDo) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    const Case cases[] = {
        {"jan.pdf", "*.pdf", true},          {"JAN.PDF", "*.pdf", true},
        {"jan.pdf.bak", "*.pdf", false},     {"jan.pdf", "*", true},
        {"jan.pdf", "j?n.pdf", true},        {"jn.pdf", "j?n.pdf", false},
        {"r\xC3\xA9sum\xC3\xA9.pdf", "r?sum?.pdf", true},  // ? is a character, not a byte
        {"a_b_c.csv", "*_*_c.csv", true},    {"a_b_d.csv", "*_*_c.csv", false},
        {"aaa", "*a*a*a*", true},            {"aa", "*a*a*a*", false},
        {"", "*", true},                     {"x", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(matches_wildcard(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
}

TEST(Wildcards, ExpandToTheMatchingFilesInNameOrder) {
    testing::TempDir folder;
    for (const char* name : {"b_feb.pdf", "A_jan.PDF", "c_mar.csv"}) folder.write(name, "x");
    std::filesystem::create_directory(folder.path() / "old.pdf");  // a folder is no statement
    const std::string in = folder.path().string() + "/";
    EXPECT_THAT(expand_wildcards({in + "*.pdf", in + "c_mar.csv", in + "?_mar.*"}),
                ElementsAre(in + "A_jan.PDF", in + "b_feb.pdf", in + "c_mar.csv", in + "c_mar.csv"));
    EXPECT_THAT([&] { expand_wildcards({in + "*.xls"}); },
                ThrowsMessage<std::runtime_error>("no file matches " + in + "*.xls"));
    EXPECT_THAT([&] { expand_wildcards({in + "*/x.pdf"}); },
                ThrowsMessage<std::runtime_error>(HasSubstr("only stand in a file's name")));
}

}  // namespace
}  // namespace quillmere
