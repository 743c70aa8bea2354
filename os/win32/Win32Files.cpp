/*
 * Reads, replaces and tests files and makes folders through the wide Win32 calls, turning a
 * failure into a false result and a reason in words. Reading goes piece by piece up to a limit the
 * caller sets. Replacing writes a companion file in the same folder, flushes and closes it, and
 * only then renames it over the target, so a failed write leaves the old contents in place. A
 * small handle owner closes files on early returns, and error codes are fetched before any further
 * call can overwrite them.
 */
#include "os/win32/Win32Files.h"

#include "os/TextEncoding.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace norvo::os {

Files& Files::instance() {
    static Files* const sFiles = new win32::Win32Files();
    return *sFiles;
}

namespace win32 {

namespace {

// The reason for an error code, worded as on every other system: the
// errors files commonly meet are given the C library's text for the matching
// errno (as the C runtime maps them), the rest the system's own text.
std::string systemReason(DWORD code) {
    static constexpr struct {
        DWORD mCode;
        int mErrno;
    } kErrnos[] = {
        {ERROR_FILE_NOT_FOUND, ENOENT},     {ERROR_PATH_NOT_FOUND, ENOENT},     {ERROR_INVALID_NAME, ENOENT},
        {ERROR_BAD_NETPATH, ENOENT},        {ERROR_ACCESS_DENIED, EACCES},      {ERROR_SHARING_VIOLATION, EACCES},
        {ERROR_LOCK_VIOLATION, EACCES},     {ERROR_WRITE_PROTECT, EACCES},      {ERROR_FILE_EXISTS, EEXIST},
        {ERROR_ALREADY_EXISTS, EEXIST},     {ERROR_DISK_FULL, ENOSPC},          {ERROR_HANDLE_DISK_FULL, ENOSPC},
        {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},  {ERROR_DIRECTORY, ENOTDIR},         {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    };
    // The first match wins, and codes that share an errno share its text: a missing file and a
    // missing folder both read as ENOENT.
    for (const auto& entry : kErrnos) {
        if (entry.mCode == code) {
            return std::strerror(entry.mErrno);
        }
    }
    wchar_t text[512] = {};
    // Inserts are ignored because none are supplied; a message with a placeholder such as %1 would
    // otherwise make the call fail.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, 512, nullptr);
    std::string reason = utf8FromWide(std::wstring_view(text, length));
    // System messages end in a line break, which would split the caller's own message.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) {
        reason.pop_back();
    }
    // An unknown code formats to nothing, so 99999 would become "error 99999".
    return reason.empty() ? "error " + std::to_string(code) : reason;
}

// Closes the handle on every way out.
class Handle {
public:
    // Takes ownership. The invalid value is INVALID_HANDLE_VALUE, as CreateFileW returns it, not
    // null.
    explicit Handle(HANDLE handle) : mHandle(handle) {}
    ~Handle() {
        if (valid()) {
            CloseHandle(mHandle);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool valid() const { return mHandle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return mHandle; }
    // For callers that need to know whether closing worked. The member is cleared first, so the
    // destructor does not close the handle again; call it only on a valid handle.
    bool close() {
        const HANDLE handle = mHandle;
        mHandle = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) != 0;
    }

private:
    HANDLE mHandle;
};

bool writeAll(HANDLE file, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // WriteFile counts in 32 bits, so large data goes in pieces of at most 1 GiB: 2.5 GiB
        // takes writes of 1, 1 and 0.5 GiB.
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD wrote = 0;
        // A write that succeeds with no bytes counts as failure, since the loop would otherwise
        // never advance.
        if (!WriteFile(file, bytes.data() + done, piece, &wrote, nullptr) || wrote == 0) {
            return false;
        }
        done += wrote;
    }
    return true;
}

// A name beside path for the new file, unique within this process; the
// creation with CREATE_NEW makes it unique on the system.
std::wstring companionName(const std::wstring& path, unsigned attempt) {
    static unsigned sCounter = 0;
    // Both numbers grow on a retry. In process 1234 the first call for a.dat gives
    // a.dat.1234-1.tmp; attempt 1 then gives 2 + 1, a.dat.1234-3.tmp.
    return path + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++sCounter + attempt) +
           L".tmp";
}

} // namespace

bool Win32Files::isRegularFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wideFromUtf8(path).c_str());
    // The failure value has every bit set, so it is excluded before the flags are tested.
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// Appends to bytes, and what they already hold counts towards maxSize. After a failure the pieces
// read so far remain in them.
bool Win32Files::readFile(const std::string& path, std::uint64_t maxSize, std::vector<std::uint8_t>& bytes,
                          std::string& reason) {
    Handle file(CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        reason = systemReason(GetLastError());
        return false;
    }
    // Read in pieces rather than trusting a size: the file may grow while
    // it is read.
    std::uint8_t piece[64 * 1024];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), piece, sizeof piece, &got, nullptr)) {
            reason = systemReason(GetLastError());
            return false;
        }
        // A successful read of nothing is the end of the file; an empty file thus succeeds at
        // once.
        if (got == 0) {
            return true;
        }
        // Checked before the piece is added. A total of exactly maxSize still passes.
        if (bytes.size() + got > maxSize) {
            reason = "larger than " + std::to_string(maxSize) + " bytes";
            return false;
        }
        bytes.insert(bytes.end(), piece, piece + got);
    }
}

bool Win32Files::replaceFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string& reason) {
    const std::wstring target = wideFromUtf8(path);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        reason = std::strerror(EISDIR);
        return false;
    }
    // A read-only file stays as it is, as opening it for writing would have
    // refused (not every implementation of the rename asks).
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        reason = systemReason(ERROR_ACCESS_DENIED);
        return false;
    }
    std::wstring companion;
    HANDLE created = INVALID_HANDLE_VALUE;
    DWORD error = ERROR_FILE_EXISTS;
    // Another round is made only when the name was taken; any other error ends the loop. The
    // starting value of error lets the first round run.
    for (unsigned attempt = 0; created == INVALID_HANDLE_VALUE && error == ERROR_FILE_EXISTS && attempt < 100;
         ++attempt) {
        companion = companionName(target, attempt);
        created = CreateFileW(companion.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        error = created == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    }
    if (created == INVALID_HANDLE_VALUE) {
        reason = systemReason(error);
        return false;
    }
    Handle file(created);
    // Flushed before the rename, so that the target's name does not come to stand for contents
    // still held in the system's cache.
    bool done = writeAll(file.get(), bytes) && FlushFileBuffers(file.get()) != 0;
    error = done ? ERROR_SUCCESS : GetLastError();
    // Closed before the rename: the companion was opened without sharing, and moving it while open
    // would be a sharing violation. The write error was fetched above because closing may change
    // it.
    const bool closed = file.close();
    if (done && !closed) {
        done = false;
        error = GetLastError();
    }
    if (done && !MoveFileExW(companion.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        done = false;
        error = GetLastError();
    }
    if (!done) {
        // The target still has its old contents at this point; only the companion has to go.
        DeleteFileW(companion.c_str());
        reason = systemReason(error);
        return false;
    }
    return true;
}

bool Win32Files::makeFolder(const std::string& path, std::string& reason) {
    // Makes the last folder of the path only. A missing parent is an error, and so is a folder
    // that already exists.
    if (!CreateDirectoryW(wideFromUtf8(path).c_str(), nullptr)) {
        reason = systemReason(GetLastError());
        return false;
    }
    return true;
}

} // namespace win32

} // namespace norvo::os
