#pragma once
// Shared pieces of the object-stream tests: a byte builder for hand-written
// fixtures, a capture of engine-log lines, a limited stream and a small
// versioned test class.

#include "object/MemoryStream.h"
#include "object/ExtraDataEntry.h"
#include "object/NamedObject.h"
#include "object/Serializer.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace norvo::test {

// Fixture bytes, spelled out field by field in the tests.
class Bytes {
public:
    Bytes() = default;
    Bytes(std::initializer_list<std::uint8_t> bytes) : mBytes(bytes) {}

    // Four ASCII bytes as they stand.
    Bytes& tag(std::string_view text) { return raw(text); }
    Bytes& raw(std::string_view text) {
        mBytes.insert(mBytes.end(), text.begin(), text.end());
        return *this;
    }
    // Little-endian (the stream's own order) and big-endian (a swapped stream).
    Bytes& le32(std::uint32_t v) { return add({u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24)}); }
    Bytes& be32(std::uint32_t v) { return add({u8(v >> 24), u8(v >> 16), u8(v >> 8), u8(v)}); }
    Bytes& le16(std::uint16_t v) { return add({u8(v), u8(v >> 8)}); }
    Bytes& be16(std::uint16_t v) { return add({u8(v >> 8), u8(v)}); }
    // A string with a little-endian length.
    Bytes& str(std::string_view text) {
        le32(static_cast<std::uint32_t>(text.size()));
        return raw(text);
    }
    Bytes& add(std::initializer_list<std::uint8_t> bytes) {
        mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Bytes& add(const Bytes& other) {
        mBytes.insert(mBytes.end(), other.mBytes.begin(), other.mBytes.end());
        return *this;
    }

    const std::vector<std::uint8_t>& vec() const { return mBytes; }
    std::size_t size() const { return mBytes.size(); }

private:
    static std::uint8_t u8(std::uint32_t v) { return static_cast<std::uint8_t>(v & 0xFF); }
    std::vector<std::uint8_t> mBytes;
};

// Collects the engine log's messages while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& messages() const { return mMessages; }
    const std::vector<std::int32_t>& levels() const { return mLevels; }
    bool contains(std::string_view message) const;

    void add(std::int32_t level, const std::string& message);

private:
    std::vector<std::string> mMessages;
    std::vector<std::int32_t> mLevels;
};

// A memory stream that accepts only so many bytes in total.
class LimitedStream : public stream::MemoryStream {
public:
    explicit LimitedStream(std::size_t limit) : mLimit(limit) {}
    std::size_t write(const void* buffer, std::size_t elementSize, std::size_t count) override;

private:
    std::size_t mLimit;
    std::size_t mWritten = 0;
};

// Three stream versions: 1 is the legacy layout (name, value), 2 adds the
// child, 3 adds a 16-bit value, a float and four raw bytes.
class TestNode : public core::NamedObject {
    NORVO_DECLARE_SERIALIZABLE(3)

public:
    static int sLive;

    explicit TestNode(std::string name = {}) : NamedObject(std::move(name)) { ++sLive; }
    ~TestNode() override { --sLive; }

    void serialize(stream::Stream& stream, core::Serializer& serializer) const override;
    void deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) override;
    core::Object* clone(core::CloningOptions& options) const override;
    void copyTo(core::Object& copy, core::CloningOptions& options) const override;

    class Deserializer_1 : public core::LegacyDeserializer {};
    class Deserializer_2 : public core::TypedDeserializer<TestNode> {
    protected:
        void read(TestNode& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };
    class Deserializer_3 : public Deserializer_2 {
    protected:
        void read(TestNode& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };

    std::int32_t mValue = 0;
    std::int16_t mShort = 0;
    float mFloat = 0.0f;
    char mRaw[4] = {0, 0, 0, 0};
    ::core::SmartPtr<core::Object> mChild;
    bool mShareChild = true;
    // Which reader ran last: 1 legacy, 2 or 3.
    int mReadVersion = 0;
};

// An object with a counted list of child records.
class TestList : public core::Object {
    NORVO_DECLARE_SERIALIZABLE(1)

public:
    void serialize(stream::Stream& stream, core::Serializer& serializer) const override;
    void deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) override;

    class Deserializer_1 : public core::TypedDeserializer<TestList> {
    protected:
        void read(TestList& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };

    std::vector<::core::SmartPtr<core::Object>> mChildren;
};

// An extra-data entry that can be cloned.
class TestEntry : public core::ExtraDataEntry {
public:
    explicit TestEntry(std::string name = {}) : ExtraDataEntry(std::move(name)) {}
    core::Object* clone(core::CloningOptions& options) const override;
};

// The bytes of a stream as a vector.
std::vector<std::uint8_t> bytesOf(const stream::MemoryStream& stream);

} // namespace norvo::test
