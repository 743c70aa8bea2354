// UTF-8 and UTF-16 conversion of the OS layer: names in every script, and
// what becomes of text that is not well formed.

#include "os/TextEncoding.h"

#include <gtest/gtest.h>

#include <string>

namespace norvo {
namespace {

TEST(TextEncoding, WellFormedTextRoundTrips) {
    struct Case {
        const char* name;
        // A std::string with its own length, not a char pointer, so the row with a NUL inside
        // keeps all three units instead of ending at "a".
        std::string utf8;
        std::u16string utf16;
    };
    // Astral code points take two UTF-16 units: U+1F3A8 less 0x10000 is 0xF3A8, whose upper ten
    // bits give 0xD83C and lower ten 0xDFA8.
    const Case cases[] = {
        {"empty", "", u""},
        {"ASCII", "scene/cube.norvo", u"scene/cube.norvo"},
        {"two-byte", "t\xC3\xABx \xC3\xA4", u"t\u00EBx \u00E4"},
        {"three-byte", "\xE5\xA0\xB4\xE9\x9D\xA2", u"\u5834\u9762"},
        {"the last before surrogates and the first after", "\xED\x9F\xBF\xEE\x80\x80", u"\uD7FF\uE000"},
        {"four-byte (a surrogate pair)", "\xF0\x9F\x8E\xA8", u"\U0001F3A8"},
        {"the largest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"a NUL inside", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(os::utf16FromUtf8(c.utf8), c.utf16);
        EXPECT_EQ(os::utf8FromUtf16(c.utf16), c.utf8);
    }
}

// Checked from UTF-8 only, since replacement loses the input: U+FFFD encodes as EF BF BD, not as
// the bytes it stood for.
TEST(TextEncoding, BrokenSequencesBecomeReplacementCharacters) {
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    };
    // A rejected lead byte doesn't swallow what follows. After E0 only A0 to BF may come, so in E0
    // 80 AF each byte is replaced separately. Literals are split where a hex escape would
    // otherwise absorb the next letter.
    const Case cases[] = {
        {"a lone continuation byte", "a\x80" "b", u"a\uFFFDb"},
        {"a lead byte at the end", "a\xC3", u"a\uFFFD"},
        {"a lead byte before ASCII", "\xE5" "ab", u"\uFFFDab"},
        {"an overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"an overlong three-byte form", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"an encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"a byte no sequence starts with", "\xFF", u"\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(os::utf16FromUtf8(c.utf8), c.utf16);
    }
    // Lone surrogates in UTF-16 (possible in Windows file names).
    EXPECT_EQ(os::utf8FromUtf16(std::u16string{u'a', char16_t(0xD800), u'b'}), "a\xEF\xBF\xBD" "b");
    // A low surrogate with no high one before it.
    EXPECT_EQ(os::utf8FromUtf16(std::u16string{char16_t(0xDC00)}), "\xEF\xBF\xBD");
    // A high surrogate at the end of the text, where no unit is left to pair with.
    EXPECT_EQ(os::utf8FromUtf16(std::u16string{char16_t(0xD83C)}), "\xEF\xBF\xBD");
}

} // namespace
} // namespace norvo
