// Whole-file reads and atomic writes: bounded reads that refuse folders, devices and
// oversized files; writes that report every failure and never leave a partial file.
#include "core/Files.h"
#include "HostileInput.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder of its own, so entries() shows exactly what the calls under test
// left there, stray temporaries included.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An array, not a pointer to the literal, because mkdtemp writes the generated name over
        // the X's in place.
        char name[] = "/tmp/inkvale-files-XXXXXX";
        ASSERT_TRUE(mkdtemp(name));
        folder = name;
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string path(const char* name) const { return (folder / name).string(); }
    // Directory order is unspecified, so comparing the result with a list is reliable only for at
    // most one entry.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path folder;
};

TEST_F(FilesTest, ReadsRegularFilesAndRefusesEverythingElse) {
    platform::writeFileAtomically(path("small"), std::vector<uint8_t>{1, 2, 3});
    EXPECT_EQ(platform::readFile(path("small")), (std::vector<uint8_t>{1, 2, 3}));
    std::vector<uint8_t> big(5000, 7);
    platform::writeFileAtomically(path("big"), big);

    struct Row {
        const char* label;
        std::string path;
        size_t limit;
        const char* message;
    };
    // The last row starts with the path of an existing file. A C string ends at the NUL, so
    // passing it on unchecked would read "small" and succeed.
    const Row rows[] = {
        {"missing", path("missing"), platform::kMaxReadBytes, "cannot open"},
        {"a folder", folder.string(), platform::kMaxReadBytes, "is a folder"},
        {"an endless device", "/dev/zero", platform::kMaxReadBytes, "is not a regular file"},
        {"larger than the limit", path("big"), 4096, "is larger than"},
        {"a NUL in the path", path("small") + std::string(1, '\0') + "x", platform::kMaxReadBytes, "NUL character"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        try {
            platform::readFile(row.path, row.limit);
            // Reached only when nothing was thrown. An exception of another type passes the catch
            // below and fails the test as well.
            ADD_FAILURE() << "read";
        } catch (const platform::FileError& error) {
            EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << error.what();
        }
    }
    // The limit is inclusive: 5000 bytes pass a limit of 5000, while the same file was refused at
    // 4096.
    EXPECT_EQ(platform::readFile(path("big"), 5000).size(), 5000u);
}

TEST_F(FilesTest, WritesReplaceTheFileWhole) {
    platform::writeFileAtomically(path("out.png"), std::vector<uint8_t>(100, 1));
    // The second write is shorter on purpose: overwriting in place without truncating would leave
    // 99 of the old bytes behind the 9.
    platform::writeFileAtomically(path("out.png"), std::vector<uint8_t>{9});
    EXPECT_EQ(platform::readFile(path("out.png")), std::vector<uint8_t>{9});
    EXPECT_EQ(entries(), std::vector<std::string>{"out.png"});
}

TEST_F(FilesTest, FailedWritesAreReportedAndLeaveNothingBehind) {
    struct Row {
        const char* label;
        std::string path;
        const char* message;
    };
    // Cut at its NUL, the first path would name out.png in the test folder, a file that could be
    // written; the check for out.png at the end covers that.
    const Row rows[] = {
        {"a NUL in the path", path("out.png") + std::string(1, '\0') + ".txt", "NUL character"},
        {"a folder", folder.string(), "is a folder"},
        {"a device (a full disk)", "/dev/full", "not a regular file"},
        {"a missing folder", path("no/such/out.png"), "cannot write"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        try {
            platform::writeFileAtomically(row.path, std::vector<uint8_t>(10, 1));
            ADD_FAILURE() << "written";
        } catch (const platform::FileError& error) {
            EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << error.what();
        }
    }
    // This also catches a temporary file that was created before the write failed.
    EXPECT_TRUE(entries().empty());
    EXPECT_FALSE(fs::exists(path("out.png")));
}

// A disk that fills in the middle of a write: the file size limit stops the write after
// 4 KB. The failure is reported, the old file stays as it was, and no temporary is left.
TEST_F(FilesTest, ADiskThatFillsMidWriteKeepsTheOldFile) {
    platform::writeFileAtomically(path("out.png"), std::vector<uint8_t>{1, 2, 3});
    // The limit and the signal setting last for the life of a process, so they are applied in a
    // child, which may map 1 GiB more than it has now. Expectations failing there would not reach
    // this process, so the exit code carries the result.
    const int code = hostile::inBoundedChild(uint64_t(1) << 30, [&] {
        // By default SIGXFSZ kills the process. Once it is ignored, a write past the limit fails
        // with an error that the code under test can report.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit fileSize{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &fileSize);
        try {
            platform::writeFileAtomically(path("out.png"), std::vector<uint8_t>(100000, 5));
        } catch (const platform::FileError& error) {
            // 0 is the expected error, 2 a FileError with another message and 1 a write that
            // claimed success; inBoundedChild itself gives 98 for other exceptions.
            return std::string(error.what()).find("cannot write") != std::string::npos ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(code, 0);
    // The child worked on the same folder, so the parent sees whatever it left on disk.
    EXPECT_EQ(platform::readFile(path("out.png")), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(entries(), std::vector<std::string>{"out.png"});
}

}  // namespace
