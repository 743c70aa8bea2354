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
    MemoryStream();
    // Owns the bytes; position 0.
    explicit MemoryStream(std::vector<std::uint8_t> bytes);
    // Copies the bytes.
    MemoryStream(const void* data, std::size_t size);
    // Reads the caller's bytes in place, which must outlive the stream;
    // every write fails.
    MemoryStream(View, const void* data, std::size_t size);
    ~MemoryStream() override;

    // Final: the field reads of Stream copy from the bytes directly, so a
    // subclass could not see them through its own read().
    std::size_t read(void* buffer, std::size_t elementSize, std::size_t count) final;
    std::size_t write(const void* buffer, std::size_t elementSize, std::size_t count) override;
    std::int64_t tell() const final { return static_cast<std::int64_t>(mMemoryPosition); }
    // Anywhere from the start up to the end (inclusive).
    bool seek(std::int64_t position, std::int32_t origin) override;
    std::int64_t available() const final { return static_cast<std::int64_t>(size() - mMemoryPosition); }

    const std::uint8_t* data() const { return mView != nullptr ? mView : mBytes.data(); }
    std::size_t size() const { return mView != nullptr ? mViewSize : mBytes.size(); }
    // The bytes of a writable stream (empty for a view).
    const std::vector<std::uint8_t>& bytes() const { return mBytes; }
    // Room for that many bytes without reallocating.
    void reserve(std::size_t capacity);
    // Empties a writable stream and moves to its start.
    void clear();

private:
    // Shows the bytes to Stream's field reads again after they moved or
    // changed size (the position is Stream's mMemoryPosition).
    void showBytes() {
        mMemory = data();
        mMemorySize = size();
    }

    std::vector<std::uint8_t> mBytes;
    const std::uint8_t* mView = nullptr;
    std::size_t mViewSize = 0;
};

} // namespace norvo::stream
