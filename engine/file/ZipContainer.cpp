/*
 * Builds zip archives in a libzip memory source and reads them from the caller's buffer. Entry
 * data is borrowed, not copied: the writer hands libzip pointers in add() and libzip reads through
 * them when close() packs the archive, while the reader unpacks from its input on demand. The
 * order for writing is construct, add(), then close() once. libzip failures leave through the
 * ZipWording functions, which throw, so the code after a fail() can rely on success.
 * declaredEntryCount() stands apart: it scans the raw bytes without opening an archive.
 */
#include "ZipContainer.h"

#include "DrawingFile.h"  // DrawingFileError

#include <zip.h>

#include <cstdlib>

namespace {

// Frees whatever libzip attached to the error, also when fail() throws out of a constructor.
struct ZipError {
    zip_error_t error;
    ZipError() { zip_error_init(&error); }
    ~ZipError() { zip_error_fini(&error); }
    // The cast is needed because libzip may build the message inside the error object. Returning a
    // string copies it before the destructor frees it.
    std::string what() const { return zip_error_strerror(const_cast<zip_error_t*>(&error)); }
};

// The argument is a fragment set inside a sentence, so it brings no full stop of its own.
void drawingPackingFailed(const std::string& why) { throw DrawingFileError("The drawing could not be packed: " + why + "."); }

void notADrawing(const std::string& why) {
    throw DrawingFileError("The drawing file is damaged or is not an Inkvale drawing (" + why + ").");
}

void drawingDamaged(const std::string& detail) { throw DrawingFileError("The drawing file is damaged: " + detail + "."); }

void drawingEntryTooLarge(const std::string& name, uint64_t) { drawingDamaged(name + " is larger than a drawing file allows"); }

}  // namespace

// Readers and writers keep a reference to their wording, so it has static lifetime here; one
// passed by a caller must outlive them too.
const ZipWording& drawingFileWording() {
    static const ZipWording wording{drawingPackingFailed, notADrawing, drawingDamaged, drawingEntryTooLarge};
    return wording;
}

namespace {

// The wording's functions throw; should one return, the failure is still not ignored.
[[noreturn]] void fail(void (*say)(const std::string&), const std::string& text) {
    say(text);
    std::abort();
}

}  // namespace

// ---------------------------------------------------------------- writing

ZipWriter::ZipWriter(const ZipWording& wording) : wording_(wording) {
    ZipError error;
    source_ = zip_source_buffer_create(nullptr, 0, 0, &error.error);
    if (!source_) fail(wording_.packingFailed, error.what());
    archive_ = zip_open_from_source(source_, ZIP_TRUNCATE, &error.error);
    if (!archive_) {
        // A failed open leaves the source with us, and a constructor that throws gets no
        // destructor call, so it is released here.
        zip_source_free(source_);
        source_ = nullptr;
        fail(wording_.packingFailed, error.what());
    }
    // The archive now owns the source and drops its reference when closed. The extra reference
    // keeps the finished bytes reachable for close() to read back.
    zip_source_keep(source_);
}

ZipWriter::~ZipWriter() {
    // Still set when close() was not reached or failed; discarding drops the archive without
    // writing it.
    if (archive_) zip_discard(archive_);
    if (source_) zip_source_free(source_);
}

void ZipWriter::add(const std::string& name, const std::vector<uint8_t>& bytes, bool compress) {
    zip_source_t* entry = zip_source_buffer(archive_, bytes.data(), bytes.size(), 0);
    if (!entry) fail(wording_.packingFailed, zip_strerror(archive_));
    const zip_int64_t index = zip_file_add(archive_, name.c_str(), entry, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // Only a successful zip_file_add takes over the entry's source.
        zip_source_free(entry);
        fail(wording_.packingFailed, zip_strerror(archive_));
    }
    zip_set_file_compression(archive_, zip_uint64_t(index), compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
}

std::vector<uint8_t> ZipWriter::close() {
    if (zip_close(archive_) != 0) fail(wording_.packingFailed, zip_strerror(archive_));
    // A successful zip_close has freed the archive, so the destructor must not discard it again.
    archive_ = nullptr;
    std::vector<uint8_t> out;
    zip_stat_t stat;
    if (zip_source_stat(source_, &stat) != 0 || zip_source_open(source_) != 0)
        fail(wording_.packingFailed, "the archive cannot be read back");
    out.resize(size_t(stat.size));
    const zip_int64_t read = zip_source_read(source_, out.data(), out.size());
    zip_source_close(source_);
    if (read != zip_int64_t(out.size())) fail(wording_.packingFailed, "the archive cannot be read back");
    return out;
}

// ---------------------------------------------------------------- reading

ZipReader::ZipReader(const std::vector<uint8_t>& bytes, const ZipWording& wording) : wording_(wording) {
    ZipError error;
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error.error);
    if (!source) fail(wording_.notAnArchive, error.what());
    // On success the archive owns the source, which is why the reader keeps no pointer to it.
    archive_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error.error);
    if (!archive_) {
        zip_source_free(source);
        fail(wording_.notAnArchive, error.what());
    }
}

ZipReader::~ZipReader() {
    if (archive_) zip_discard(archive_);
}

bool ZipReader::contains(const std::string& name) const { return zip_name_locate(archive_, name.c_str(), 0) >= 0; }

std::optional<std::vector<uint8_t>> ZipReader::read(const std::string& name, uint64_t limit) const {
    const zip_int64_t index = zip_name_locate(archive_, name.c_str(), 0);
    if (index < 0) return std::nullopt;
    zip_stat_t stat;
    if (zip_stat_index(archive_, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        fail(wording_.damaged, name + " cannot be read");
    // Tested before the buffer is allocated, so a huge declared size costs no memory. A size equal
    // to the limit passes.
    if (stat.size > limit) {
        wording_.tooLarge(name, limit);
        std::abort();
    }
    zip_file_t* file = zip_fopen_index(archive_, zip_uint64_t(index), 0);
    if (!file) fail(wording_.damaged, name + " cannot be read (" + std::string(zip_strerror(archive_)) + ")");
    std::vector<uint8_t> out(size_t(stat.size));
    size_t filled = 0;
    bool ok = true, longer = false;
    // Read to the end, one byte past the declared size, so that the CRC is checked. An entry
    // that goes on past the size its directory declares is refused there: it is never unpacked
    // further, whatever it would grow to.
    for (;;) {
        uint8_t spare;
        // For a declared size of 5, reads fill out until filled is 5, then ask for one byte into
        // spare: 0 means a proper end, 1 means the entry is too long. An empty entry goes straight
        // to spare.
        uint8_t* into = filled < out.size() ? out.data() + filled : &spare;
        const zip_uint64_t want = filled < out.size() ? out.size() - filled : 1;
        const zip_int64_t got = zip_fread(file, into, want);
        if (got < 0) { ok = false; break; }
        if (got == 0) break;
        if (filled >= out.size()) { ok = false, longer = true; break; }
        filled += size_t(got);
    }
    // Copied before zip_fclose, which frees the file that holds the message. An early end without
    // an error leaves it empty and is caught by the size comparison below.
    const std::string why = ok ? "" : longer ? "it holds more than the archive's directory says" : zip_file_strerror(file);
    zip_fclose(file);
    if (!ok || filled != out.size()) fail(wording_.damaged, name + " is cut short or corrupt" + (why.empty() ? "" : " (" + why + ")"));
    return out;
}

size_t ZipReader::entryCount() const {
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    return count < 0 ? 0 : size_t(count);
}

uint64_t ZipReader::declaredSize() const {
    uint64_t total = 0;
    const size_t count = entryCount();
    for (size_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive_, i, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            fail(wording_.damaged, "entry " + std::to_string(i + 1) + " of the archive cannot be read");
        total += stat.size;
        // Unsigned addition wraps: UINT64_MAX plus 2 gives 1, which is less than 2. The sum then
        // saturates instead of looking small.
        if (total < stat.size) return UINT64_MAX;
    }
    return total;
}

// ---------------------------------------------------------------- the end record

std::optional<uint64_t> declaredEntryCount(const std::vector<uint8_t>& bytes) {
    // The end of central directory record: 22 bytes and a comment of at most 64 KiB, last in
    // the file. A zip64 archive notes 0xFFFF there and the true count in its own end record,
    // which a locator just before says where to find.
    constexpr size_t kEndBytes = 22, kLocatorBytes = 20, kZip64EndBytes = 56;
    // Little-endian reads without bounds checks; callers make sure the offset fits.
    auto u16 = [&](size_t at) { return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    auto u64 = [&](size_t at) { return uint64_t(u32(at)) | uint64_t(u32(at + 4)) << 32; };
    if (bytes.size() < kEndBytes) return std::nullopt;
    // A comment holds up to 65,535 bytes, so in a 100,000 byte file the record starts between
    // 34,443 and 99,978.
    const size_t earliest = bytes.size() - kEndBytes > 0xFFFF ? bytes.size() - kEndBytes - 0xFFFF : 0;
    // Searches backwards, so the last signature wins. The test comes before the decrement, so
    // offset 0 is still tried and the index never wraps inside the body.
    for (size_t at = bytes.size() - kEndBytes + 1; at-- > earliest;) {
        if (u32(at) != 0x06054b50) continue;
        const uint32_t count = u16(at + 10);
        if (count != 0xFFFF) return count;
        // Without a locator, 0xFFFF is taken as a real count of 65,535.
        if (at < kLocatorBytes || u32(at - kLocatorBytes) != 0x07064b50) return count;
        const uint64_t zip64End = u64(at - kLocatorBytes + 8);
        // Comparing against size minus 56 avoids adding to an offset taken from the file, which
        // could overflow; the size test first keeps the subtraction from wrapping.
        if (bytes.size() < kZip64EndBytes || zip64End > bytes.size() - kZip64EndBytes || u32(size_t(zip64End)) != 0x06064b50) return std::nullopt;
        return u64(size_t(zip64End) + 32);
    }
    return std::nullopt;
}
