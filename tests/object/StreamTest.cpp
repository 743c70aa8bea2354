// Field encodings, bookmarks and the two concrete streams.

#include "ObjectTestSupport.h"

#include "core/Exception.h"
#include "object/FileStream.h"
#include "object/IOException.h"
#include "object/MemoryStream.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace norvo::test {
namespace {

using stream::MemoryStream;
using stream::Stream;

// Each row serves both directions: the writer must produce these bytes and a fresh reader starts
// from the table, not from the writer's output, so matching mistakes in both cannot cancel out.
// Swapping reverses int32, int16 and their arrays, while the SUID (04 03 02 01), the float (00 00
// 80 3F), the raw bytes and the single bytes are the same in both rows.
TEST(StreamTest, IntegersAreReversedOnlyWhenSwapping) {
    struct Case {
        bool swap;
        std::vector<std::uint8_t> bytes;
    };
    // int32 0x11223344, int16 0x5566, SUID 0x01020304, float 1.0, raw "WXYZ",
    // int32 array {1, 2}, int16 array {3}, byte 9, bool true.
    const Case cases[] = {
        {false, {0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x80, 0x3F, 'W', 'X', 'Y',
                 'Z', 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 9, 1}},
        {true, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x80, 0x3F, 'W', 'X', 'Y',
                'Z', 0, 0, 0, 1, 0, 0, 0, 2, 0, 3, 9, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.swap);
        MemoryStream out;
        out.mSwapBytes = c.swap;
        const std::int32_t array32[] = {1, 2};
        const std::int16_t array16[] = {3};
        ASSERT_TRUE(out.writeInt32(0x11223344));
        ASSERT_TRUE(out.writeInt16(0x5566));
        ASSERT_TRUE(out.writeSUID(0x01020304));
        ASSERT_TRUE(out.writeFloat(1.0f));
        ASSERT_TRUE(out.writeRaw4("WXYZ"));
        ASSERT_TRUE(out.writeInt32Array(array32, 2));
        ASSERT_TRUE(out.writeInt16Array(array16, 1));
        ASSERT_TRUE(out.writeByte(9));
        ASSERT_TRUE(out.writeBool(true));
        EXPECT_EQ(bytesOf(out), c.bytes);

        MemoryStream in(c.bytes.data(), c.bytes.size());
        in.mSwapBytes = c.swap;
        std::int32_t i32 = 0, suid = 0;
        std::int16_t i16 = 0;
        float f = 0.0f;
        char raw[4];
        std::vector<std::int32_t> a32;
        std::int16_t a16[1] = {0};
        std::uint8_t byte = 0;
        bool flag = false;
        // The fields carry no tags, so they must be read in the order they were written. The &&
        // chain keeps that order and stops at the first field that fails.
        ASSERT_TRUE(in.readInt32(i32) && in.readInt16(i16) && in.readSUID(suid) && in.readFloat(f) &&
                    in.readRaw4(raw) && in.readInt32Array(a32, 2) && in.readInt16Array(a16, 1) && in.readByte(byte) &&
                    in.readBool(flag));
        EXPECT_EQ(i32, 0x11223344);
        EXPECT_EQ(i16, 0x5566);
        EXPECT_EQ(suid, 0x01020304);
        EXPECT_EQ(f, 1.0f);
        EXPECT_EQ(std::string(raw, 4), "WXYZ");
        EXPECT_EQ(a32, (std::vector<std::int32_t>{1, 2}));
        EXPECT_EQ(a16[0], 3);
        EXPECT_EQ(byte, 9);
        EXPECT_TRUE(flag);
        // The fields add up to 30 bytes (4+2+4+4+4+8+2+1+1). Nothing left over means that no read
        // took too few bytes.
        EXPECT_EQ(in.available(), 0);
    }
}

TEST(StreamTest, LargeSwappedArraysRoundTrip) {
    // Longer than the chunk the writer reverses at a time.
    std::vector<std::int32_t> values(5000);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The multiplication spreads the values over all four bytes, and the cast keeps the low 32
        // bits, so a byte that ends up in the wrong place changes the value.
        values[i] = static_cast<std::int32_t>(i * 2654435761u);
    }
    MemoryStream out;
    out.mSwapBytes = true;
    ASSERT_TRUE(out.writeInt32Array(values.data(), values.size()));
    ASSERT_EQ(out.size(), values.size() * 4);
    // The round trip alone would also pass if neither side swapped, so one byte is checked
    // directly. Element 7 is 0x5384xxxx-sized and starts at byte 28: swapped, its top byte 0x53
    // comes first, where an unswapped little-endian stream would hold 0xD7.
    EXPECT_EQ(out.data()[4 * 7], static_cast<std::uint8_t>(static_cast<std::uint32_t>(values[7]) >> 24));
    MemoryStream in(bytesOf(out));
    in.mSwapBytes = true;
    std::vector<std::int32_t> back;
    ASSERT_TRUE(in.readInt32Array(back, static_cast<std::int64_t>(values.size())));
    EXPECT_EQ(back, values);
}

TEST(StreamTest, ShortWritesFailTheField) {
    const std::int32_t values[] = {1, 2, 3};
    for (bool swap : {false, true}) {
        // Three int32 need 12 bytes and the stream takes 10, so the array fails part way. Both
        // byte orders are tried because the swapped writer reverses its data in chunks before
        // writing it.
        LimitedStream out(10);
        out.mSwapBytes = swap;
        EXPECT_FALSE(out.writeInt32Array(values, 3));
    }
    // With 6 bytes allowed, the string's 4-byte length still fits but its 5 characters do not. The
    // two floats after it need 8 bytes, more than the whole limit, so they fail however much the
    // string used up.
    LimitedStream out(6);
    EXPECT_FALSE(out.writeString(std::string_view("hello")));
    EXPECT_FALSE(out.writeFloats(reinterpret_cast<const float*>(values), 2));
}

TEST(StreamTest, StringsKeepTheirBytesAndRefuseImpossibleLengths) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        bool ok;
        std::string text;
    };
    // A length is accepted when the stream holds that many bytes after it. A zero byte and a
    // percent sign are ordinary content, which is why the expected text is built with an explicit
    // size of 3: a plain literal would end at the zero.
    const Case cases[] = {
        {{0, 0, 0, 0}, true, ""},
        {{3, 0, 0, 0, 'a', 0, '%'}, true, std::string("a\0%", 3)},
        {{4, 0, 0, 0, 'a', 'b', 'c'}, false, "unchanged"},             // one byte short
        {{0xFF, 0xFF, 0xFF, 0x7F, 'a'}, false, "unchanged"},          // 2 GiB promised
        {{0xFF, 0xFF, 0xFF, 0xFF, 'a'}, false, "unchanged"},          // negative
        {{1, 0}, false, "unchanged"},                                 // no full length
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        MemoryStream in(c.bytes.data(), c.bytes.size());
        // The seed shows both outcomes: a refused string must leave the caller's text as it was,
        // and the empty string must replace it.
        std::string text = "unchanged";
        EXPECT_EQ(in.readString(text), c.ok);
        EXPECT_EQ(text, c.text);
    }
    MemoryStream out;
    // The cast selects the const char* overload. A null pointer is written like an empty string,
    // as a zero length with no text, so the two calls give eight zero bytes.
    EXPECT_TRUE(out.writeString(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(out.writeString(""));
    EXPECT_EQ(bytesOf(out), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(StreamTest, CountsAreCheckedAgainstWhatTheStreamHolds) {
    const std::vector<std::uint8_t> bytes = {2, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2};
    MemoryStream in(bytes.data(), bytes.size());
    std::int32_t count = -7;
    // The count 2 is read from the first four bytes, which leaves 8. Two elements of 8 bytes would
    // need 16, so the read fails and the caller's variable keeps -7.
    EXPECT_FALSE(in.readCount(count, 8)); // two 8-byte elements do not fit in 8 bytes
    EXPECT_EQ(count, -7);
    in.seek(0, Stream::ORIGIN_START);
    EXPECT_TRUE(in.readCount(count, 4));
    EXPECT_EQ(count, 2);
    // The position is now 4 with 8 bytes left. Zero elements fit whatever their size, a negative
    // count is refused, and 3 elements of 4 bytes need 12.
    EXPECT_TRUE(in.canDeliver(0, 1000));
    EXPECT_FALSE(in.canDeliver(-1, 1));
    EXPECT_FALSE(in.canDeliver(3, 4));
    // The vector is filled beforehand to show that a count the stream cannot satisfy is refused
    // without resizing or clearing it.
    std::vector<std::int32_t> values = {9};
    EXPECT_FALSE(in.readInt32Array(values, 3));
    EXPECT_EQ(values, (std::vector<std::int32_t>{9}));
    EXPECT_FALSE(in.readInt32Array(values, -1));
}

TEST(StreamTest, CountedListPatchesItsCountThroughABookmark) {
    MemoryStream out;
    out.mSwapBytes = true;
    {
        // The list writes a zero count as a placeholder when it is built, and finish() goes back
        // to fill in the real one. The bookmark it uses must be gone afterwards, or a later
        // rewind() would return to the wrong place.
        stream::CountedList list(out);
        ASSERT_TRUE(list.placeholderWritten());
        ASSERT_TRUE(list.finish(0));
        EXPECT_EQ(out.getBookmarkCount(), 0u);
    }
    {
        stream::CountedList list(out);
        out.writeInt16(1);
        out.writeInt16(2);
        // The second placeholder is at bytes 4 to 7, behind the first list. finish(2) overwrites
        // it there in swapped order (0, 0, 0, 2) and must return to the end, so that tell() gives
        // 12 and later writes do not land on the elements.
        ASSERT_TRUE(list.finish(2));
    }
    EXPECT_EQ(out.getBookmarkCount(), 0u);
    EXPECT_EQ(out.tell(), 12);
    EXPECT_EQ(bytesOf(out), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 2}));
}

TEST(StreamTest, RewindNeedsABookmark) {
    MemoryStream out;
    try {
        out.rewind();
        FAIL() << "no exception";
    } catch (const ::core::IllegalStateException& e) {
        EXPECT_EQ(e.getMessage(), "Cannot rewind. No bookmarks defined yet.");
    }
    out.writeInt32(1);
    // The bookmark remembers position 4, between the two integers. After the second write the
    // stream stands at 8, and rewind() takes it back to 4.
    out.pushBookmark();
    out.writeInt32(2);
    out.rewind();
    EXPECT_EQ(out.tell(), 4);
}

TEST(MemoryStreamTest, SeeksStayInsideTheStream) {
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4};
    MemoryStream in(MemoryStream::kView, bytes.data(), bytes.size());
    // The end itself is a valid position. The five seeks after it are refused and must not move
    // the stream; the two with INT64 extremes would leave the int64 range if the offset were
    // simply added to 4.
    EXPECT_TRUE(in.seek(4, Stream::ORIGIN_START));
    EXPECT_FALSE(in.seek(5, Stream::ORIGIN_START));
    EXPECT_FALSE(in.seek(-1, Stream::ORIGIN_START));
    EXPECT_FALSE(in.seek(INT64_MAX, Stream::ORIGIN_CURRENT));
    EXPECT_FALSE(in.seek(INT64_MIN, Stream::ORIGIN_END));
    EXPECT_FALSE(in.seek(0, 7));
    EXPECT_EQ(in.tell(), 4);
    EXPECT_TRUE(in.seek(-3, Stream::ORIGIN_END));
    std::uint8_t buffer[8] = {};
    // Three bytes before the end is position 1, so a request for 8 single bytes delivers the three
    // that remain: 2, 3 and 4.
    EXPECT_EQ(in.read(buffer, 1, 8), 3u);
    EXPECT_EQ(buffer[0], 2);
    // A view never writes and never owns.
    EXPECT_EQ(in.write(buffer, 1, 1), 0u);
    // The element size times the count does not fit in size_t, and nothing may be delivered for
    // it.
    EXPECT_EQ(in.read(buffer, SIZE_MAX, 2), 0u);
}

TEST(MemoryStreamTest, WritesOverwriteThenGrow) {
    MemoryStream out;
    out.writeInt32(0x01010101);
    // Writing from the middle replaces bytes 2 and 3 and appends two more, so the stream grows
    // from 4 to 6 bytes, not to 8.
    out.seek(2, Stream::ORIGIN_START);
    out.writeInt32(0x02020202);
    EXPECT_EQ(bytesOf(out), (std::vector<std::uint8_t>{1, 1, 2, 2, 2, 2}));
    out.clear();
    EXPECT_EQ(out.size(), 0u);
    EXPECT_EQ(out.tell(), 0);
}

// The field reads copy from the stream's bytes directly: they must see the
// bytes as they are after the vector moved (growth, reserve) or emptied.
TEST(MemoryStreamTest, FieldReadsSeeTheBytesAsTheyAreNow) {
    MemoryStream stream;
    std::int32_t value = 0;
    ASSERT_TRUE(stream.writeInt32(1));
    ASSERT_TRUE(stream.seek(0, Stream::ORIGIN_START));
    ASSERT_TRUE(stream.readInt32(value));
    EXPECT_EQ(value, 1);

    const std::vector<std::uint8_t> filler(4096, 0xAB);
    // Growing from 4 to 4100 bytes makes the vector move its storage in practice. Changing the
    // first integer to 2 afterwards tells a read of the current storage from a read of the old
    // one, where it was still 1.
    ASSERT_EQ(stream.write(filler.data(), 1, filler.size()), filler.size());
    ASSERT_TRUE(stream.seek(0, Stream::ORIGIN_START));
    ASSERT_TRUE(stream.writeInt32(2));
    ASSERT_TRUE(stream.seek(0, Stream::ORIGIN_START));
    ASSERT_TRUE(stream.readInt32(value));
    EXPECT_EQ(value, 2);
    std::string text;
    ASSERT_TRUE(stream.seek(-4, Stream::ORIGIN_END));
    // The last four bytes are filler and all equal, so the expected integer does not depend on the
    // machine's byte order.
    EXPECT_TRUE(stream.readRaw4(&value));
    EXPECT_EQ(static_cast<std::uint32_t>(value), 0xABABABABu);

    stream.reserve(1 << 20);
    ASSERT_TRUE(stream.seek(0, Stream::ORIGIN_START));
    ASSERT_TRUE(stream.writeInt32(3));
    ASSERT_TRUE(stream.seek(0, Stream::ORIGIN_START));
    ASSERT_TRUE(stream.readInt32(value));
    EXPECT_EQ(value, 3);

    // After clear() the earlier bytes may still lie in the vector's capacity, but they are no
    // longer part of the stream: reads fail, the position is 0, and new writes start from there.
    stream.clear();
    EXPECT_FALSE(stream.readInt32(value));
    EXPECT_FALSE(stream.readString(text));
    EXPECT_EQ(stream.tell(), 0);
    EXPECT_EQ(stream.available(), 0);
    EXPECT_FALSE(stream.canDeliver(1, 1));
    ASSERT_TRUE(stream.writeInt32(4));
    ASSERT_TRUE(stream.seek(0, Stream::ORIGIN_START));
    ASSERT_TRUE(stream.readInt32(value));
    EXPECT_EQ(value, 4);
}

// A field the stream holds only part of fails, and the read takes what
// there was, as read() always did: the position ends at the stream's end.
TEST(MemoryStreamTest, ShortFieldReadsFailAndTakeWhatThereWas) {
    // held is less than the field needs, for example 11 bytes for three floats (12) or 5 for three
    // int16 (6). The lambdas capture nothing, so they convert to plain function pointers and fit
    // in the table.
    struct Case {
        const char* what;
        std::size_t held;
        bool (*read)(Stream&);
    };
    const Case cases[] = {
        {"int32", 3, [](Stream& s) { std::int32_t v; return s.readInt32(v); }},
        {"int16", 1, [](Stream& s) { std::int16_t v; return s.readInt16(v); }},
        {"byte", 0, [](Stream& s) { std::uint8_t v; return s.readByte(v); }},
        {"bool", 0, [](Stream& s) { bool v; return s.readBool(v); }},
        {"raw4", 2, [](Stream& s) { char v[4]; return s.readRaw4(v); }},
        {"float", 3, [](Stream& s) { float v; return s.readFloat(v); }},
        {"suid", 1, [](Stream& s) { std::int32_t v; return s.readSUID(v); }},
        {"floats", 11, [](Stream& s) { float v[3]; return s.readFloats(v, 3); }},
        {"int32 array", 7, [](Stream& s) { std::int32_t v[2]; return s.readInt32Array(v, 2); }},
        {"int16 array", 5, [](Stream& s) { std::int16_t v[3]; return s.readInt16Array(v, 3); }},
        {"raw", 9, [](Stream& s) { char v[10]; return s.readRaw(v, 10); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> bytes(c.held, 0x5A);
        // The view borrows the vector's bytes, so the vector is declared first and outlives it. In
        // the cases that hold 0 bytes the view is empty and data() may be null.
        MemoryStream in(MemoryStream::kView, bytes.data(), bytes.size());
        EXPECT_FALSE(c.read(in));
        EXPECT_EQ(in.tell(), static_cast<std::int64_t>(c.held));
        EXPECT_EQ(in.available(), 0);
    }
}

class FileStreamTest : public ::testing::Test {
protected:
    // Only the path is formed here. The file itself does not exist until a test creates it, which
    // the missing-file test relies on.
    void SetUp() override {
        mPath = mTemp / "stream.bin";
    }
    TempDir mTemp{"object-stream"};
    std::filesystem::path mPath;
};

TEST_F(FileStreamTest, WritesReadsAndPatchesInPlace) {
    {
        stream::FileStream out(mPath, stream::FileStream::Mode::WRITE);
        // The list is declared after the stream and so is destroyed before it. The file gets a
        // 4-byte count, a 4-byte string length and 3 characters, 11 bytes in all; the stream
        // closes at the end of the block, before the file is opened again.
        stream::CountedList list(out);
        out.writeString(std::string_view("abc"));
        ASSERT_TRUE(list.finish(1));
        EXPECT_EQ(out.size(), 11);
    }
    {
        stream::FileStream io(mPath, stream::FileStream::Mode::READ_WRITE);
        std::int32_t count = 0;
        ASSERT_TRUE(io.readInt32(count));
        EXPECT_EQ(count, 1);
        // Reading then writing at the same handle.
        ASSERT_TRUE(io.writeInt32(4));
        // The write above landed on bytes 4 to 7, right after the count, and turned the string's
        // length from 3 into 4. Seeking back to 4 reads that changed length.
        ASSERT_TRUE(io.seek(4, stream::Stream::ORIGIN_START));
        std::string text;
        EXPECT_FALSE(io.readString(text)); // length 4 promises more than the 3 bytes left
        ASSERT_TRUE(io.seek(0, stream::Stream::ORIGIN_END));
        EXPECT_FALSE(io.seek(1, stream::Stream::ORIGIN_END));
        EXPECT_EQ(io.available(), 0);
    }
    stream::FileStream in(mPath, stream::FileStream::Mode::READ);
    EXPECT_EQ(in.size(), 11);
    EXPECT_EQ(in.write("x", 1, 1), 0u);
}

TEST_F(FileStreamTest, MissingFileIsNotFound) {
    EXPECT_THROW(stream::FileStream(mPath, stream::FileStream::Mode::READ), vfs::FileNotFoundException);
}

// The message names the file in UTF-8 on every system (on Windows the path is
// UTF-16 and the stream converts it itself); a lone surrogate cannot be
// encoded and becomes U+FFFD instead of another exception.
TEST(FileStreamNameTest, MessagesNameTheFileInUtf8) {
    const TempDir temp("stream-name");
    const std::filesystem::path& directory = temp.path();
    // The characters beyond ASCII take two, three and four bytes in UTF-8, and the last one is a
    // surrogate pair in UTF-16.
    const char8_t* name = u8"norvo_missing_\u00fcber_\u20ac_\U0001F600.bin";
    std::vector<std::pair<std::filesystem::path, std::string>> cases = {
        {directory / name, (directory / name).string()},
    };
#if defined(_WIN32)
    // The expected text is put together by hand because the path itself cannot be encoded: EF BF
    // BD is U+FFFD in UTF-8. In both literals the x ends the hex escape, as it is not a hex digit.
    cases.push_back({directory / L"norvo_missing_\xD800x.bin",
                     (directory / "norvo_missing_").string() + "\xEF\xBF\xBDx.bin"});
#endif
    for (const auto& [path, expected] : cases) {
        try {
            stream::FileStream missing(path, stream::FileStream::Mode::READ);
            ADD_FAILURE() << "opened " << expected;
        } catch (const vfs::FileNotFoundException& error) {
            EXPECT_EQ(error.getMessage(), "File not found: '" + expected + "'");
        }
    }
}

} // namespace
} // namespace norvo::test
