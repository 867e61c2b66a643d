/*
 * Reads whole files up to a size limit and replaces files in one step, reporting failures as
 * FileError with the path in the message. Both operations reject unusable paths first, then hold
 * the file in a Descriptor, so a throw at any point still closes it. A write goes to a temporary
 * neighbour that takes the target's name only once its data is complete, so a failure before that
 * leaves the old file as it was.
 */
#include "Files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

[[noreturn]] void fail(const std::string& path, const std::string& what) {
    throw FileError("\"" + path + "\": " + what);
}

[[noreturn]] void failErrno(const std::string& path, const std::string& what, int error) {
    fail(path, what + " (" + std::strerror(error) + ")");
}

void refuseNul(const std::string& path) {
    if (path.empty()) throw FileError("an empty file path");
    // The system calls stop at the first NUL and would act on a shorter path than the one given.
    if (path.find('\0') != std::string::npos) fail(path.substr(0, path.find('\0')) + "…", "the path holds a NUL character");
}

// Closes the descriptor once, remembering whether the close itself failed.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // 0 on success, else the errno of the failed close.
    int close() {
        const int result = ::close(fd_);
        // Cleared even when the close failed, so the destructor cannot close the number again
        // after the system has reused it.
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

}  // namespace

std::vector<uint8_t> readFile(const std::string& path, size_t maxBytes) {
    refuseNul(path);
    // O_NONBLOCK keeps the open from waiting on a pipe with no writer; the type check below then
    // rejects it.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) failErrno(path, "cannot open", errno);
    struct stat status {};
    // Asking the descriptor rather than the path makes the checks apply to the very file that is
    // read.
    if (::fstat(file.get(), &status) != 0) failErrno(path, "cannot read", errno);
    if (S_ISDIR(status.st_mode)) fail(path, "is a folder, not a file");
    if (!S_ISREG(status.st_mode)) fail(path, "is not a regular file");
    if (uint64_t(status.st_size) > maxBytes)
        fail(path, "is larger than " + std::to_string(maxBytes >> 20) + " MiB");

    std::vector<uint8_t> bytes(size_t(status.st_size));
    size_t filled = 0;
    // One byte past the end tells a file that grew while being read.
    for (;;) {
        // A 10-byte file fills its buffer at once, grows it to 4106 (or maxBytes + 1 if smaller),
        // and the next read returns 0, which ends the loop. An empty file grows on the first pass.
        if (filled == bytes.size()) {
            if (filled >= maxBytes + 1) fail(path, "is larger than " + std::to_string(maxBytes >> 20) + " MiB");
            bytes.resize(std::min(maxBytes + 1, std::max<size_t>(filled * 2, filled + 4096)));
        }
        const ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            failErrno(path, "cannot read", errno);
        }
        if (got == 0) break;
        filled += size_t(got);
    }
    if (filled > maxBytes) fail(path, "is larger than " + std::to_string(maxBytes >> 20) + " MiB");
    bytes.resize(filled);
    return bytes;
}

void writeFileAtomically(const std::string& path, const void* bytes, size_t size) {
    refuseNul(path);
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        fail(path, S_ISDIR(status.st_mode) ? "is a folder" : "is not a regular file; refusing to replace it");

    // Made in the target's own folder because rename cannot cross file systems.
    std::string temporary = path + ".XXXXXX";
    Descriptor file(::mkstemp(temporary.data()));
    if (file.get() < 0) failErrno(path, "cannot write", errno);
    auto abandon = [&](const std::string& what, int error) {
        ::unlink(temporary.c_str());
        // The error number was taken before unlink ran, which may overwrite errno.
        failErrno(path, what, error);
    };
    // mkstemp makes the file private; give it the mode a new file gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a umask of 022 this gives 0644.
    if (::fchmod(file.get(), 0666 & ~mask) != 0) abandon("cannot write", errno);

    const auto* at = static_cast<const uint8_t*>(bytes);
    size_t left = size;
    while (left > 0) {
        const ssize_t written = ::write(file.get(), at, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            abandon("cannot write", errno);
        }
        // A write may take only part of the data, so the rest goes in the next round.
        at += written;
        left -= size_t(written);
    }
    // Data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file. EINVAL and EROFS mean that syncing is not supported there, and are let
    // through.
    if (::fsync(file.get()) != 0 && errno != EINVAL && errno != EROFS) abandon("cannot write", errno);
    // Some file systems report a failed write only at close, so this too comes before the rename.
    if (const int error = file.close()) abandon("cannot write", error);
    if (::rename(temporary.c_str(), path.c_str()) != 0) abandon("cannot write", errno);
}

}  // namespace platform
