#pragma once
// The zip container of the drawing file and of OpenRaster images, built and read in memory
// with libzip. Every failure throws the file's own error (DrawingFileError unless a
// ZipWording says otherwise) with a message a person can act on.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct zip;
struct zip_source;

// How a reader or writer fails, in the words of the kind of file it handles. Each function
// throws that file's error with a sentence made around its argument and does not return.
struct ZipWording {
    void (*packingFailed)(const std::string& why);      // the archive cannot be built
    void (*notAnArchive)(const std::string& why);       // the bytes are not a zip archive
    void (*damaged)(const std::string& detail);         // an entry is unreadable, cut short or corrupt
    void (*tooLarge)(const std::string& name, uint64_t limit);  // an entry declares more than it may hold
};
// The drawing file's words: DrawingFileError.
const ZipWording& drawingFileWording();

// An archive being built in memory; the entries' bytes must outlive close().
class ZipWriter {
public:
    explicit ZipWriter(const ZipWording& wording = drawingFileWording());
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Adds an entry named in UTF-8, deflated or stored.
    void add(const std::string& name, const std::vector<uint8_t>& bytes, bool compress);
    // The archive's bytes; the writer takes no more entries afterwards.
    std::vector<uint8_t> close();

private:
    const ZipWording& wording_;
    zip_source* source_ = nullptr;
    zip* archive_ = nullptr;
};

// An archive read from bytes that must outlive the reader. Throws when the bytes are not a
// consistent zip archive.
class ZipReader {
public:
    explicit ZipReader(const std::vector<uint8_t>& bytes, const ZipWording& wording = drawingFileWording());
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    bool contains(const std::string& name) const;
    size_t entryCount() const;
    // The uncompressed sizes the central directory declares for every entry, added up. A
    // claim only: read() holds each entry to its own.
    uint64_t declaredSize() const;
    // The entry's bytes, checked against its CRC; nothing when there is no such entry.
    // Throws when the entry is larger than the limit, cut short or corrupt.
    std::optional<std::vector<uint8_t>> read(const std::string& name, uint64_t limit) const;

private:
    const ZipWording& wording_;
    zip* archive_ = nullptr;
};

// The number of entries the archive's end record declares, read from the bytes before any
// of its directory is parsed; none when no end record is found.
std::optional<uint64_t> declaredEntryCount(const std::vector<uint8_t>& bytes);
