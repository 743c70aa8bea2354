/*
 * Checks that core::escapeControls() makes control characters visible, so that a text stays on one
 * line.
 */
#include "core/Escape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EscapeControls, ControlCharactersBecomeVisibleEscapes) {
    // Backslashes are not doubled, and bytes from 0x80 up pass unchanged. The text with a NUL
    // states its length, 7, because a plain literal would end at the NUL.
    const struct {
        std::string mText;
        std::string mEscaped;
    } cases[] = {
        {"", ""},
        {"Intel(R) Core(TM) i7 CPU @ 3.40GHz", "Intel(R) Core(TM) i7 CPU @ 3.40GHz"},
        {"HARDWARE\\DESCRIPTION\\System", "HARDWARE\\DESCRIPTION\\System"},
        {"caf\xC3\xA9 \xFF", "caf\xC3\xA9 \xFF"},
        {"http://x\n2026-12-18 E|forged", "http://x\\n2026-12-18 E|forged"},
        {"a\r\tb", "a\\r\\tb"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"\x01\x1B[31m\x1F\x7F", "\\x01\\x1B[31m\\x1F\\x7F"},
        {" ~", " ~"},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(entry.mEscaped, core::escapeControls(entry.mText)) << entry.mText;
    }
}

} // namespace
