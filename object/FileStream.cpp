/*
 * Wraps a C FILE in the Stream interface and tracks the position and size itself, so asking for
 * either needs no call into the C library. The constructor opens the file and measures it. Reads
 * and writes then advance the position by the bytes really transferred, and a write past the end
 * raises the size. Both directions share the one position, so each transfer first goes through
 * prepare, which repositions the file when the direction changes. A seek checks its target against
 * the tracked size before it touches the file.
 */
#include "object/FileStream.h"

#include "object/IOException.h"
#include "os/TextEncoding.h"

#include <cerrno>
#include <limits>
#include <string>

namespace norvo::stream {

namespace {

// The C library's 64-bit positioning, which has a different name per system.
int seekFile(std::FILE* file, std::int64_t offset, int origin) {
#if defined(_WIN32)
    return _fseeki64(file, offset, origin);
#else
    static_assert(sizeof(off_t) == 8, "large files need a 64-bit off_t");
    return fseeko(file, static_cast<off_t>(offset), origin);
#endif
}

std::int64_t tellFile(std::FILE* file) {
#if defined(_WIN32)
    return _ftelli64(file);
#else
    return static_cast<std::int64_t>(ftello(file));
#endif
}

std::FILE* openFile(const std::filesystem::path& path, FileStream::Mode mode) {
#if defined(_WIN32)
    // Only the write flags create or empty a file. "r+b" does neither, so READ_WRITE fails on a
    // missing file just as READ does.
    const wchar_t* flags = mode == FileStream::Mode::READ ? L"rb" : mode == FileStream::Mode::WRITE ? L"wb" : L"r+b";
    return _wfopen(path.c_str(), flags);
#else
    const char* flags = mode == FileStream::Mode::READ ? "rb" : mode == FileStream::Mode::WRITE ? "wb" : "r+b";
    return std::fopen(path.c_str(), flags);
#endif
}

// The name for messages, in UTF-8. On Windows the path is UTF-16; the OS
// layer converts it (the library's own conversion would link the whole C++
// locale machinery into every program, and throws on a lone surrogate, which
// would replace the open error with another).
std::string displayName(const std::filesystem::path& path) {
#if defined(_WIN32)
    return os::utf8FromWide(path.native());
#else
    return path.native();
#endif
}

} // namespace

FileStream::FileStream(const std::filesystem::path& path, Mode mode) : mMode(mode) {
    errno = 0;
    mFile = openFile(path, mode);
    if (mFile == nullptr) {
        // Saved at once, because building the display name may itself change errno.
        const int error = errno;
        const std::string name = displayName(path);
        if (error == ENOENT) {
            throw vfs::FileNotFoundException("File not found: '%s'", name.c_str());
        }
        throw IOException("Unable to open file '%s'", name.c_str());
    }
    // The tests run left to right: go to the end, take that position as the size, return to the
    // start. The last step makes the initial mPosition of 0 true.
    if (seekFile(mFile, 0, SEEK_END) != 0 || (mSize = tellFile(mFile)) < 0 || seekFile(mFile, 0, SEEK_SET) != 0) {
        // The destructor does not run when a constructor throws, so the file must be closed here.
        std::fclose(mFile);
        mFile = nullptr;
        const std::string name = displayName(path);
        throw IOException("Unable to determine the size of file '%s'", name.c_str());
    }
}

FileStream::~FileStream() {
    if (mFile != nullptr) {
        std::fclose(mFile);
    }
}

void FileStream::prepare(LastOperation next) {
    // C forbids switching between reading and writing on one FILE without a positioning call in
    // between. Seeking to the tracked position satisfies that without moving; after opening or a
    // seek, mLast is NONE and no call is needed.
    if (mLast != LastOperation::NONE && mLast != next) {
        seekFile(mFile, mPosition, SEEK_SET);
    }
    mLast = next;
}

std::size_t FileStream::read(void* buffer, std::size_t elementSize, std::size_t count) {
    // Dividing the maximum finds an overflowing product without computing it; the zero test must
    // come first to keep the divisor valid.
    if (mMode == Mode::WRITE || elementSize == 0 || count > std::numeric_limits<std::size_t>::max() / elementSize) {
        return 0;
    }
    prepare(LastOperation::READ);
    // With an element size of 1 fread counts bytes, so a partial element is included: asking for 3
    // elements of 4 with 10 bytes left returns 10, not 2.
    const std::size_t bytes = std::fread(buffer, 1, elementSize * count, mFile);
    mPosition += static_cast<std::int64_t>(bytes);
    return bytes;
}

std::size_t FileStream::write(const void* buffer, std::size_t elementSize, std::size_t count) {
    if (mMode == Mode::READ || elementSize == 0 || count > std::numeric_limits<std::size_t>::max() / elementSize) {
        return 0;
    }
    prepare(LastOperation::WRITE);
    const std::size_t bytes = std::fwrite(buffer, 1, elementSize * count, mFile);
    mPosition += static_cast<std::int64_t>(bytes);
    // Overwriting inside the file leaves the size alone; 4 bytes written at position 8 of a
    // 10-byte file raise it to 12.
    if (mPosition > mSize) {
        mSize = mPosition;
    }
    return bytes;
}

bool FileStream::seek(std::int64_t position, std::int32_t origin) {
    std::int64_t target = 0;
    if (!seekTarget(position, origin, mPosition, mSize, target)) {
        return false;
    }
    if (seekFile(mFile, target, SEEK_SET) != 0) {
        return false;
    }
    // Changed only once the file has moved, so a failed seek leaves the tracked position as it
    // was.
    mPosition = target;
    mLast = LastOperation::NONE;
    return true;
}

bool FileStream::flush() {
    return std::fflush(mFile) == 0;
}

} // namespace norvo::stream
