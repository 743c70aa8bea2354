#pragma once
// A stream in memory: growable, readable and writable, or a read-only view
// of bytes someone else owns.

#include "object/Stream.h"

#include <cstdint>
#include <vector>

namespace norvo::stream {

class MemoryStream : public Stream {
public:
    struct View {};
    static constexpr View kView{};

    // Empty and writable.
    MemoryStream() = default;
    // Owns the bytes; position 0.
    explicit MemoryStream(std::vector<std::uint8_t> bytes);
    // Copies the bytes.
    MemoryStream(const void* data, std::size_t size);
    // Reads the caller's bytes in place, which must outlive the stream;
    // every write fails.
    MemoryStream(View, const void* data, std::size_t size);
    ~MemoryStream() override;

    std::size_t read(void* buffer, std::size_t elementSize, std::size_t count) override;
    std::size_t write(const void* buffer, std::size_t elementSize, std::size_t count) override;
    std::int64_t tell() const override { return static_cast<std::int64_t>(mPosition); }
    // Anywhere from the start up to the end (inclusive).
    bool seek(std::int64_t position, std::int32_t origin) override;
    std::int64_t available() const override { return static_cast<std::int64_t>(size() - mPosition); }

    const std::uint8_t* data() const { return mView != nullptr ? mView : mBytes.data(); }
    std::size_t size() const { return mView != nullptr ? mViewSize : mBytes.size(); }
    // The bytes of a writable stream (empty for a view).
    const std::vector<std::uint8_t>& bytes() const { return mBytes; }
    // Room for that many bytes without reallocating.
    void reserve(std::size_t capacity);
    // Empties a writable stream and moves to its start.
    void clear();

private:
    std::vector<std::uint8_t> mBytes;
    const std::uint8_t* mView = nullptr;
    std::size_t mViewSize = 0;
    std::size_t mPosition = 0;
};

} // namespace norvo::stream
