/*
 * Parses by recursive descent over one string_view: parse() makes a reader, value() chooses a
 * branch from the first character and calls itself for object members, and string() and hex4()
 * take the smaller pieces. They share the cursor mAt, which only moves forward, so each step
 * relies on the one before having stopped at the right character. Every refusal leaves through
 * fail() as an exception, so a caller gets a whole tree or none.
 */
#pragma once
// A strict reader for the JSON the checker writes, written apart from the
// writer so a test can read the output back: objects, strings with every
// escape (\uXXXX to UTF-8, surrogate pairs joined), unsigned integers,
// true, false and null. Anything else, or trailing text, throws.

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace norvo::testing {

// mKind tells which other member holds the value; the rest keep their defaults. An object has its
// keys twice, because the map sorts them: {"b":1,"a":2} gives mOrder b, a but iterates mObject as
// a, b.
struct JsonValue {
    enum Kind { Null, Bool, Number, String, Object } mKind = Null;
    bool mBool = false;
    std::uint64_t mNumber = 0;
    std::string mString;
    std::map<std::string, JsonValue> mObject;
    // Keys in the order they were read.
    std::vector<std::string> mOrder;
};

class JsonReader {
public:
    static JsonValue parse(std::string_view text) {
        JsonReader reader(text);
        JsonValue value = reader.value();
        reader.space();
        // White space may follow the value, nothing else: "1 " parses, while "1 2" fails at offset
        // 2.
        if (reader.mAt != text.size()) {
            reader.fail("text after the value");
        }
        return value;
    }

private:
    explicit JsonReader(std::string_view text) : mText(text) {}

    // The offset is that of the next unread character, so after next() it is one past the
    // character that was refused.
    [[noreturn]] void fail(const char* what) const {
        throw std::runtime_error(std::string(what) + " at " + std::to_string(mAt));
    }
    void space() {
        while (mAt < mText.size() && (mText[mAt] == ' ' || mText[mAt] == '\n' || mText[mAt] == '\t' || mText[mAt] == '\r')) {
            ++mAt;
        }
    }
    char next() {
        if (mAt >= mText.size()) {
            fail("unexpected end");
        }
        return mText[mAt++];
    }
    // substr() stops at the end of the text, so a cut word such as "tru" compares unequal instead
    // of reading beyond it. Only the word's own length is compared: in "trueX" the X is left for
    // the caller to refuse.
    void expect(std::string_view word) {
        if (mText.substr(mAt, word.size()) != word) {
            fail("unexpected word");
        }
        mAt += word.size();
    }
    JsonValue value() {
        space();
        JsonValue result;
        if (mAt >= mText.size()) {
            fail("no value");
        }
        const char c = mText[mAt];
        if (c == '{') {
            ++mAt;
            result.mKind = JsonValue::Object;
            space();
            if (mAt < mText.size() && mText[mAt] == '}') {
                ++mAt;
                return result;
            }
            for (;;) {
                space();
                if (next() != '"') {
                    fail("key is not a string");
                }
                std::string key = string();
                space();
                if (next() != ':') {
                    fail("no colon");
                }
                // Must come before the insertion, since mObject[key] would quietly replace the
                // first value and mOrder would list the key twice.
                if (result.mObject.count(key) != 0) {
                    fail("repeated key");
                }
                result.mOrder.push_back(key);
                result.mObject[key] = value();
                space();
                // After a comma the loop demands another key, so {"a":1,} fails at the closing
                // brace with "key is not a string".
                const char end = next();
                if (end == '}') {
                    return result;
                }
                if (end != ',') {
                    fail("no comma");
                }
            }
        }
        if (c == '"') {
            ++mAt;
            result.mKind = JsonValue::String;
            result.mString = string();
        } else if (c == 't') {
            expect("true");
            result.mKind = JsonValue::Bool;
            result.mBool = true;
        } else if (c == 'f') {
            expect("false");
            result.mKind = JsonValue::Bool;
        } else if (c == 'n') {
            expect("null");
        } else if (c >= '0' && c <= '9') {
            result.mKind = JsonValue::Number;
            // A lone 0 is fine, 01 is not. There is no sign, fraction or exponent: -1 matches no
            // branch, and 1.5 stops at the point, which the caller then refuses.
            if (c == '0' && mAt + 1 < mText.size() && mText[mAt + 1] >= '0' && mText[mAt + 1] <= '9') {
                fail("leading zero");
            }
            while (mAt < mText.size() && mText[mAt] >= '0' && mText[mAt] <= '9') {
                result.mNumber = result.mNumber * 10 + static_cast<std::uint64_t>(mText[mAt++] - '0');
            }
        } else {
            fail("not a value");
        }
        return result;
    }
    // Shifts in four digits, highest first, in either case: 00AE goes 0, 0, 0xA, 0xAE.
    unsigned hex4() {
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = next();
            code <<= 4;
            if (h >= '0' && h <= '9') {
                code |= static_cast<unsigned>(h - '0');
            } else if (h >= 'a' && h <= 'f') {
                code |= static_cast<unsigned>(h - 'a' + 10);
            } else if (h >= 'A' && h <= 'F') {
                code |= static_cast<unsigned>(h - 'A' + 10);
            } else {
                fail("bad \\u escape");
            }
        }
        return code;
    }
    // Example: 0xAE takes the two-byte form, 0xC0 | 2 = 0xC2 and 0x80 | 0x2E = 0xAE. string()
    // rules out lone surrogates beforehand, and a joined pair is at most 0x10FFFF, so four bytes
    // are enough.
    static void appendUtf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    // After the opening quote.
    std::string string() {
        std::string out;
        for (;;) {
            // Unsigned, because where char is signed a UTF-8 byte from 0x80 up would be negative
            // and be taken for a control character below.
            const auto c = static_cast<unsigned char>(next());
            if (c == '"') {
                return out;
            }
            if (c < 0x20) {
                fail("raw control character in a string");
            }
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            switch (next()) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned code = hex4();
                if (code >= 0xD800 && code <= 0xDBFF) {
                    expect("\\u");
                    const unsigned low = hex4();
                    if (low < 0xDC00 || low > 0xDFFF) {
                        fail("lone high surrogate");
                    }
                    // Each half carries 10 bits: D83D and DDA5 give 0x10000 + (0x3D << 10) + 0x1A5
                    // = 0x1F5A5.
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                } else if (code >= 0xDC00 && code <= 0xDFFF) {
                    fail("lone low surrogate");
                }
                appendUtf8(out, code);
                break;
            }
            default:
                fail("unknown escape");
            }
        }
    }

    std::string_view mText;
    std::size_t mAt = 0;
};

} // namespace norvo::testing
