#include "ZipContainer.h"

#include "DrawingFile.h"  // DrawingFileError

#include <zip.h>

namespace {

struct ZipError {
    zip_error_t error;
    ZipError() { zip_error_init(&error); }
    ~ZipError() { zip_error_fini(&error); }
    std::string what() const { return zip_error_strerror(const_cast<zip_error_t*>(&error)); }
};

[[noreturn]] void packingFailed(const std::string& why) {
    throw DrawingFileError("The drawing could not be packed: " + why + ".");
}

[[noreturn]] void notADrawing(const std::string& why) {
    throw DrawingFileError("The drawing file is damaged or is not an Inkvale drawing (" + why + ").");
}

[[noreturn]] void damaged(const std::string& detail) {
    throw DrawingFileError("The drawing file is damaged: " + detail + ".");
}

}  // namespace

// ---------------------------------------------------------------- writing

ZipWriter::ZipWriter() {
    ZipError error;
    source_ = zip_source_buffer_create(nullptr, 0, 0, &error.error);
    if (!source_) packingFailed(error.what());
    archive_ = zip_open_from_source(source_, ZIP_TRUNCATE, &error.error);
    if (!archive_) {
        zip_source_free(source_);
        source_ = nullptr;
        packingFailed(error.what());
    }
    zip_source_keep(source_);
}

ZipWriter::~ZipWriter() {
    if (archive_) zip_discard(archive_);
    if (source_) zip_source_free(source_);
}

void ZipWriter::add(const std::string& name, const std::vector<uint8_t>& bytes, bool compress) {
    zip_source_t* entry = zip_source_buffer(archive_, bytes.data(), bytes.size(), 0);
    if (!entry) packingFailed(zip_strerror(archive_));
    const zip_int64_t index = zip_file_add(archive_, name.c_str(), entry, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(entry);
        packingFailed(zip_strerror(archive_));
    }
    zip_set_file_compression(archive_, zip_uint64_t(index), compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
}

std::vector<uint8_t> ZipWriter::close() {
    if (zip_close(archive_) != 0) packingFailed(zip_strerror(archive_));
    archive_ = nullptr;
    std::vector<uint8_t> out;
    zip_stat_t stat;
    if (zip_source_stat(source_, &stat) != 0 || zip_source_open(source_) != 0)
        packingFailed("the archive cannot be read back");
    out.resize(size_t(stat.size));
    const zip_int64_t read = zip_source_read(source_, out.data(), out.size());
    zip_source_close(source_);
    if (read != zip_int64_t(out.size())) packingFailed("the archive cannot be read back");
    return out;
}

// ---------------------------------------------------------------- reading

ZipReader::ZipReader(const std::vector<uint8_t>& bytes) {
    ZipError error;
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error.error);
    if (!source) notADrawing(error.what());
    archive_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error.error);
    if (!archive_) {
        zip_source_free(source);
        notADrawing(error.what());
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
        damaged(name + " cannot be read");
    if (stat.size > limit) damaged(name + " is larger than a drawing file allows");
    zip_file_t* file = zip_fopen_index(archive_, zip_uint64_t(index), 0);
    if (!file) damaged(name + " cannot be read (" + std::string(zip_strerror(archive_)) + ")");
    std::vector<uint8_t> out(size_t(stat.size));
    size_t filled = 0;
    bool ok = true;
    // Read to the end, one byte past the declared size, so that the CRC is checked.
    for (;;) {
        uint8_t spare;
        uint8_t* into = filled < out.size() ? out.data() + filled : &spare;
        const zip_uint64_t want = filled < out.size() ? out.size() - filled : 1;
        const zip_int64_t got = zip_fread(file, into, want);
        if (got < 0) { ok = false; break; }
        if (got == 0) break;
        if (filled >= out.size()) { ok = false; break; }
        filled += size_t(got);
    }
    const std::string why = ok ? "" : zip_file_strerror(file);
    zip_fclose(file);
    if (!ok || filled != out.size()) damaged(name + " is cut short or corrupt" + (why.empty() ? "" : " (" + why + ")"));
    return out;
}
