#pragma once
// A binary file as a stream, with 64-bit positions on every system.

#include "object/Stream.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace norvo::stream {

class FileStream : public Stream {
public:
    enum class Mode {
        READ,       // an existing file, from its start
        WRITE,      // a new or truncated file
        READ_WRITE, // an existing file, readable and writable
    };

    // Throws norvo::vfs::FileNotFoundException for a missing file and
    // IOException for any other failure to open.
    FileStream(const std::filesystem::path& path, Mode mode);
    ~FileStream() override;

    std::size_t read(void* buffer, std::size_t elementSize, std::size_t count) override;
    std::size_t write(const void* buffer, std::size_t elementSize, std::size_t count) override;
    std::int64_t tell() const override { return mPosition; }
    // Anywhere from the start up to the end (inclusive).
    bool seek(std::int64_t position, std::int32_t origin) override;
    std::int64_t available() const override { return mSize - mPosition; }

    std::int64_t size() const { return mSize; }
    // Writes buffered bytes to the file; false on failure.
    bool flush();

private:
    enum class LastOperation { NONE, READ, WRITE };

    // Switching between reading and writing needs a positioning call.
    void prepare(LastOperation next);

    std::FILE* mFile = nullptr;
    Mode mMode;
    std::int64_t mPosition = 0;
    std::int64_t mSize = 0;
    LastOperation mLast = LastOperation::NONE;
};

} // namespace norvo::stream
