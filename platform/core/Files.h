#pragma once
// Reading and writing whole files safely: reads are bounded, writes go through a temporary
// file beside the destination and a rename, so a failed write never leaves a partial file
// and a failure is always reported.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// A file that could not be read or written; the message names the path and the reason.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Files read whole are at most this large unless the caller says otherwise.
inline constexpr size_t kMaxReadBytes = size_t(256) << 20;

// The bytes of a regular file of at most maxBytes. Throws FileError for a missing or
// unreadable file, a directory, a device or pipe (an endless /dev/zero fails at once), a
// file larger than maxBytes, or a path holding a NUL character.
std::vector<uint8_t> readFile(const std::string& path, size_t maxBytes = kMaxReadBytes);

// Replaces the file at path with exactly these bytes, or throws FileError and leaves the
// destination as it was. Refuses a path holding a NUL character and a destination that
// exists but is not a regular file.
void writeFileAtomically(const std::string& path, const void* bytes, size_t size);
inline void writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    writeFileAtomically(path, bytes.data(), bytes.size());
}

}  // namespace platform
