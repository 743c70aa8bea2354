#include "os/linux/LinuxFiles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norvo::os {

Files& Files::instance() {
    static Files* const sFiles = new linux_backend::LinuxFiles();
    return *sFiles;
}

namespace linux_backend {

namespace {

std::string systemReason(int error) {
    return std::strerror(error);
}

// Closes the descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : mFd(fd) {}
    ~Descriptor() {
        if (mFd >= 0) {
            ::close(mFd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return mFd; }
    // Closes now; false with errno set when the close reports a failed write.
    bool close() {
        const int fd = mFd;
        mFd = -1;
        return ::close(fd) == 0;
    }

private:
    int mFd;
};

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// A name beside path for the new file, unique within this process; the
// creation with O_EXCL makes it unique on the system.
std::string companionName(const std::string& path, unsigned attempt) {
    static unsigned sCounter = 0;
    return path + "." + std::to_string(::getpid()) + "-" + std::to_string(++sCounter + attempt) + ".tmp";
}

} // namespace

bool LinuxFiles::isRegularFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool LinuxFiles::readFile(const std::string& path, std::uint64_t maxSize, std::vector<std::uint8_t>& bytes,
                          std::string& reason) {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        reason = systemReason(errno);
        return false;
    }
    // Read in pieces rather than trusting a size from stat: the file may
    // be a pipe or grow while it is read.
    std::uint8_t piece[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(file.get(), piece, sizeof piece);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            reason = systemReason(errno);
            return false;
        }
        if (got == 0) {
            return true;
        }
        if (bytes.size() + static_cast<std::size_t>(got) > maxSize) {
            reason = "larger than " + std::to_string(maxSize) + " bytes";
            return false;
        }
        bytes.insert(bytes.end(), piece, piece + got);
    }
}

bool LinuxFiles::replaceFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string& reason) {
    std::string target = path;
    struct stat status {};
    const bool exists = ::stat(path.c_str(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode)) {
        reason = systemReason(EISDIR);
        return false;
    }
    if (exists && !S_ISREG(status.st_mode)) {
        // A device or a pipe takes the bytes as they come; there is no file
        // to replace, and the name is not ours to remove.
        Descriptor device(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
        if (device.get() < 0 || !writeAll(device.get(), bytes) || !device.close()) {
            reason = systemReason(errno);
            return false;
        }
        return true;
    }
    if (exists) {
        // A symbolic link stays a link: the file it names is replaced.
        struct stat link {};
        if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            if (char* resolved = ::realpath(path.c_str(), nullptr)) {
                target = resolved;
                std::free(resolved);
            }
        }
    }

    // A file its owner made read-only stays as it is, as opening it for
    // writing would have refused; the rename alone would not ask.
    if (exists && ::access(target.c_str(), W_OK) != 0) {
        reason = systemReason(errno);
        return false;
    }

    std::string companion;
    int fd = -1;
    for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        companion = companionName(target, attempt);
        fd = ::open(companion.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        reason = systemReason(errno);
        return false;
    }
    Descriptor file(fd);
    // The replacement keeps the permissions of the file it replaces.
    bool done = !exists || ::fchmod(file.get(), status.st_mode & 0777) == 0;
    done = done && writeAll(file.get(), bytes) && ::fsync(file.get()) == 0;
    done = file.close() && done;
    done = done && ::rename(companion.c_str(), target.c_str()) == 0;
    if (!done) {
        const int error = errno;
        ::unlink(companion.c_str());
        reason = systemReason(error);
        return false;
    }
    return true;
}

bool LinuxFiles::makeFolder(const std::string& path, std::string& reason) {
    if (::mkdir(path.c_str(), 0777) != 0) {
        reason = systemReason(errno);
        return false;
    }
    return true;
}

} // namespace linux_backend

} // namespace norvo::os
