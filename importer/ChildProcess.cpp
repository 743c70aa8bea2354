/*
 * Isolates a function by forking and carries its two output texts back through a pipe. The child
 * collects the output in memory and sends it as one message when the function is done, then exits
 * with the function's value. The parent reads to the end of the pipe, reaps the child and accepts
 * the result only if the child exited normally and the message is complete.
 */
#include "importer/ChildProcess.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <sstream>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace norvo::importer {

namespace {

// A single write may take only part of the data, so this loops until all is written. A call
// interrupted by a signal is repeated; other errors end it with false.
bool writeAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The child's message: the two lengths, then the texts.
bool sendTexts(int fd, const std::string& out, const std::string& err) {
    const std::uint64_t lengths[2] = {out.size(), err.size()};
    return writeAll(fd, lengths, sizeof(lengths)) && writeAll(fd, out.data(), out.size()) &&
           writeAll(fd, err.data(), err.size());
}

// Ends when every write end of the pipe is closed, or on a read error. Either way it returns what
// arrived, and receiveTexts detects a cut message.
std::string readAll(int fd) {
    std::string data;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return data;
        }
        data.append(buffer, static_cast<std::size_t>(got));
    }
}

bool receiveTexts(const std::string& data, std::string& out, std::string& err) {
    std::uint64_t lengths[2];
    if (data.size() < sizeof(lengths)) {
        return false;
    }
    std::memcpy(lengths, data.data(), sizeof(lengths));
    // Each length is checked against the total first, so the sum cannot wrap around. With texts
    // \"ab\" and \"c\" the message must be exactly 16 + 2 + 1 = 19 bytes.
    if (lengths[0] > data.size() || lengths[1] > data.size() ||
        sizeof(lengths) + lengths[0] + lengths[1] != data.size()) {
        return false;
    }
    out = data.substr(sizeof(lengths), lengths[0]);
    err = data.substr(sizeof(lengths) + lengths[0]);
    return true;
}

} // namespace

ChildResult runInChild(const std::function<int(std::ostream& out, std::ostream& err)>& function) {
    ChildResult result;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        result.mFailure = std::string("cannot create a pipe: ") + std::strerror(errno);
        return result;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        result.mFailure = std::string("cannot start a process: ") + std::strerror(errno);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return result;
    }
    if (pid == 0) {
        ::close(pipeEnds[0]);
        std::ostringstream out, err;
        // Stays 2 if the function throws; the exception's text then travels back in err as part of
        // an ordinary report.
        int status = 2;
        try {
            status = function(out, err);
        } catch (const std::exception& e) {
            err << "norvo-import: " << e.what() << "\n";
        } catch (...) {
            err << "norvo-import: unknown failure\n";
        }
        const bool sent = sendTexts(pipeEnds[1], out.str(), err.str());
        ::close(pipeEnds[1]);
        // No exit handlers: they belong to the parent's process image.
        ::_exit(sent ? status : 3);
    }
    ::close(pipeEnds[1]);
    // Set before the wait, so that even a failed result tells the caller which process it was.
    result.mPid = static_cast<long>(pid);
    // Reading comes before waitpid: a child with more output than the pipe can hold blocks in
    // write until someone reads, and waiting first would leave both processes stuck.
    const std::string data = readAll(pipeEnds[0]);
    ::close(pipeEnds[0]);
    int status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != pid) {
        result.mFailure = std::string("cannot wait for the import process: ") + std::strerror(errno);
        return result;
    }
    const bool texts = receiveTexts(data, result.mOut, result.mErr);
    // A normal exit alone is not enough: if the function itself ends the process with exit, no
    // message arrives and the last branch reports that status.
    if (WIFEXITED(status) && texts) {
        result.mExited = true;
        result.mStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const char* name = ::strsignal(signal);
        result.mFailure = "the import library ended its process with signal " + std::to_string(signal) + " (" +
                          (name != nullptr ? name : "unknown") + ")";
    } else {
        result.mFailure = "the import process ended with status " +
                          std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + " before it reported";
    }
    return result;
}

} // namespace norvo::importer
