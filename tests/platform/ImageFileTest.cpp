// Saving images from the Qt tools: a failed write is reported and leaves the old file.
#include "HostileInput.h"
#include "qt/ImageFile.h"

#include <gtest/gtest.h>

#include <QFile>

#include <csignal>
#include <filesystem>
#include <sys/stat.h>

namespace {

TEST(ImageFile, FailedSavesAreReportedAndKeepTheOldFile) {
    char name[] = "/tmp/inkvale-image-XXXXXX";
    ASSERT_TRUE(mkdtemp(name));
    const std::filesystem::path folder = name;
    const QString out = QString::fromStdString((folder / "out.png").string());

    QImage image(300, 300, QImage::Format_RGBA8888);
    uint32_t noise = 12345;  // noise does not compress: the PNG is far larger than 4 KB
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            noise = noise * 1664525u + 1013904223u;
            image.setPixel(x, y, qRgba(noise >> 24, noise >> 16 & 255, noise >> 8 & 255, 255));
        }
    QString error;
    ASSERT_TRUE(platform::saveImageFile(QImage(2, 2, QImage::Format_RGBA8888), out, "PNG", &error)) << error.toStdString();
    const auto old = std::filesystem::file_size(folder / "out.png");

    // The disk fills after 4 KB: the failure is reported and out.png stays the small image.
    const int code = hostile::inBoundedChild(uint64_t(1) << 30, [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit fileSize{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &fileSize);
        return platform::saveImageFile(image, out) ? 1 : 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(std::filesystem::file_size(folder / "out.png"), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

    // A pipe and a folder are not files to replace.
    const std::string fifo = (folder / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(platform::saveImageFile(image, QString::fromStdString(fifo), "PNG", &error));
    EXPECT_EQ(error, "not a regular file");
    EXPECT_FALSE(platform::saveImageFile(image, QString::fromStdString(folder.string())));
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));

    EXPECT_TRUE(platform::saveImageFile(image, out));
    EXPECT_GT(std::filesystem::file_size(folder / "out.png"), 4096u);
    std::filesystem::remove_all(folder);
}

}  // namespace
