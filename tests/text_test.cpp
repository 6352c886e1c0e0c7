/*
 * Checks the text helpers on raw UTF-8 bytes and UTF-16 units: what counts as white space,
 * trimming, splitting, base names, ASCII case, conversion and repair. The tests share no state and
 * can run in any order. A literal is broken after a hex escape where the next character is itself
 * a hex digit, as in "a\xFF" "b", since the escape would otherwise swallow it.
 */
#include "core/text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillmere {
namespace {

using ::testing::ElementsAre;

TEST(WhiteSpace, CoversTheUnicodeSetAndNothingNearIt) {
    for (char32_t c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x1C, 0x1F, 0x20, 0x85, 0xA0, 0x1680, 0x2000,
                       0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000})
        EXPECT_TRUE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
    // Mostly close neighbours of the accepted values, such as 0x84 and 0x86 around 0x85, so a
    // range one too wide fails here.
    for (char32_t c : {0x08, 0x0E, 0x1B, 0x21, 0x84, 0x86, 0x200B, 0x180E, 0xFEFF, 0x2030})
        EXPECT_FALSE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(Trim, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
    EXPECT_EQ(trim("  a b \t"), "a b");
    EXPECT_EQ(trim("\xC2\xA0" "x" "\xE3\x80\x80"), "x");     // NBSP, ideographic space
    EXPECT_EQ(trim("\xE2\x80\xAF" "a\xC2\xA0z\xC2\x85"), "a\xC2\xA0z");  // U+202F .. NEL
    EXPECT_EQ(trim(" \r\n "), "");
    EXPECT_EQ(trim("\xE2\x80\x8B" "x"), "\xE2\x80\x8Bx");  // zero-width space is no white space
    EXPECT_EQ(trim("x\xA0"), "x\xA0");                     // a lone byte is not NBSP
}

TEST(SplitTokens, SplitsOnRunsOfAnyWhiteSpace) {
    EXPECT_THAT(split_tokens("  FAST\tPAYMENT\xC2\xA0\xC2\xA0" "50.00  "),
                ElementsAre("FAST", "PAYMENT", "50.00"));
    EXPECT_THAT(split_tokens(""), ElementsAre());
    EXPECT_THAT(split_tokens(" \xE3\x80\x80 "), ElementsAre());
}

TEST(BaseName, TakesTheTextAfterTheLastSlashOfEitherKind) {
    EXPECT_EQ(base_name("C:\\Users\\me\\dbs.pdf"), "dbs.pdf");
    EXPECT_EQ(base_name("/home/me/dir.pdf/notes"), "notes");
    EXPECT_EQ(base_name("mixed\\a/b\\c.csv"), "c.csv");
    EXPECT_EQ(base_name("plain.pdf"), "plain.pdf");
    // A path that ends in a slash has nothing after it, so the result is empty and not the
    // folder's name.
    EXPECT_EQ(base_name("folder/"), "");
}

TEST(AsciiCase, ChangesOnlyAsciiLetters) {
    EXPECT_EQ(ascii_upper("Currency: Euro \xC3\xA9"), "CURRENCY: EURO \xC3\xA9");
    EXPECT_EQ(ascii_lower("Transaction DATE \xC3\x89"), "transaction date \xC3\x89");
}

TEST(Utf8FromUtf16, EncodesEveryPlaneAndReplacesLoneSurrogates) {
    EXPECT_EQ(utf8_from_utf16(u"A\u00E9\u20AC\U0001F600"), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(utf8_from_utf16(std::u16string{u'a', 0xD800, u'b'}), "a\xEF\xBF\xBD" "b");
    // Both halves are surrogates but in the wrong order, low before high, so they give two
    // replacement characters and not one code point.
    EXPECT_EQ(utf8_from_utf16(std::u16string{0xDC00, 0xD83D}), "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(utf8_from_utf16(u""), "");
}

TEST(RepairUtf8, ReplacesEachBadByteAndKeepsGoodText) {
    EXPECT_EQ(repair_utf8("ok \xC3\xA9"), "ok \xC3\xA9");
    EXPECT_EQ(repair_utf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(repair_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
    EXPECT_EQ(repair_utf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong
}

}  // namespace
}  // namespace quillmere
