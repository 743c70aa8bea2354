#include "app/JsonText.h"

#include "JsonReader.h"

#include <gtest/gtest.h>

namespace {

using norvo::app::jsonString;

TEST(JsonText, EscapesWhatJsonForbidsAndKeepsUtf8) {
    struct Case {
        std::string text;
        const char* json;
        std::string readBack; // what a JSON reader gives back
    };
    const Case cases[] = {
        {"", "\"\"", ""},
        {"plain text, (R) 1.5", "\"plain text, (R) 1.5\"", "plain text, (R) 1.5"},
        {"say \"hi\" C:\\x", "\"say \\\"hi\\\" C:\\\\x\"", "say \"hi\" C:\\x"},
        {"a\nb\rc\td\be\ff", "\"a\\nb\\rc\\td\\be\\ff\"", "a\nb\rc\td\be\ff"},
        {std::string("nul\0x", 5), "\"nul\\u0000x\"", std::string("nul\0x", 5)},
        {"\x01\x1f\x7f", "\"\\u0001\\u001F\\u007F\"", "\x01\x1f\x7f"},
        {"/ stays", "\"/ stays\"", "/ stays"},
        // Well-formed UTF-8 as it is: 2, 3 and 4 bytes.
        {"Intel\xc2\xae \xe2\x84\xa2 \xf0\x9f\x96\xa5", "\"Intel\xc2\xae \xe2\x84\xa2 \xf0\x9f\x96\xa5\"",
         "Intel\xc2\xae \xe2\x84\xa2 \xf0\x9f\x96\xa5"},
        // A code-page byte (Windows-1252 (R)) is the code point of its number.
        {"Intel\xae Core", "\"Intel\\u00AE Core\"", "Intel\xc2\xae Core"},
        // Broken UTF-8: a lone continuation, a cut sequence at the end, an
        // overlong form, a surrogate, beyond U+10FFFF.
        {"\x80", "\"\\u0080\"", "\xc2\x80"},
        {"a\xe2\x84", "\"a\\u00E2\\u0084\"", "a\xc3\xa2\xc2\x84"},
        {"\xc0\xaf", "\"\\u00C0\\u00AF\"", "\xc3\x80\xc2\xaf"},
        {"\xed\xa0\x80", "\"\\u00ED\\u00A0\\u0080\"", "\xc3\xad\xc2\xa0\xc2\x80"},
        {"\xf4\x90\x80\x80", "\"\\u00F4\\u0090\\u0080\\u0080\"", "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},
        {"\xff", "\"\\u00FF\"", "\xc3\xbf"},
    };
    for (const Case& c : cases) {
        const std::string json = jsonString(c.text);
        EXPECT_EQ(json, c.json) << c.json;
        const norvo::testing::JsonValue value = norvo::testing::JsonReader::parse(json);
        ASSERT_EQ(value.mKind, norvo::testing::JsonValue::String) << c.json;
        EXPECT_EQ(value.mString, c.readBack) << c.json;
    }
}

} // namespace
