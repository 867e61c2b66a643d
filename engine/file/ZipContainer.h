#pragma once
// The drawing file's container: a zip archive built and read in memory with libzip. Every
// failure throws DrawingFileError with a message a person can act on.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct zip;
struct zip_source;

// An archive being built in memory; the entries' bytes must outlive close().
class ZipWriter {
public:
    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Adds an entry named in UTF-8, deflated or stored.
    void add(const std::string& name, const std::vector<uint8_t>& bytes, bool compress);
    // The archive's bytes; the writer takes no more entries afterwards.
    std::vector<uint8_t> close();

private:
    zip_source* source_ = nullptr;
    zip* archive_ = nullptr;
};

// An archive read from bytes that must outlive the reader. Throws when the bytes are not a
// consistent zip archive.
class ZipReader {
public:
    explicit ZipReader(const std::vector<uint8_t>& bytes);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    bool contains(const std::string& name) const;
    // The entry's bytes, checked against its CRC; nothing when there is no such entry.
    // Throws when the entry is larger than the limit, cut short or corrupt.
    std::optional<std::vector<uint8_t>> read(const std::string& name, uint64_t limit) const;

private:
    zip* archive_ = nullptr;
};
