// The desktop photo library's files: free names, no replaced file, no partial file; and the
// damped spring the drawing screen's bars move with.
#include "SketchPad/View/ViewAnimation.h"
#include "services/PhotoLibrary.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using inkvale::DesktopPhotoLibrary;

QImage picture(QColor colour) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

const QDateTime kNoon(QDate(2026, 12, 13), QTime(12, 0, 5));

TEST(PhotoLibraryTest, WritesPngsUnderFreeNamesAndNeverReplacesAFile) {
    QTemporaryDir home;
    const QString folder = QDir(home.path()).filePath("Pictures/Inkvale");
    DesktopPhotoLibrary library(folder);
    QDir().mkpath(folder);
    // Someone else's file already has the second name.
    QFile taken(QDir(folder).filePath("Inkvale-20261213-120005-2.png"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("not ours");
    taken.close();

    const auto first = library.write(picture(Qt::red), kNoon);
    const auto second = library.write(picture(Qt::blue), kNoon);
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    ASSERT_TRUE(second.ok) << second.error.toStdString();
    EXPECT_EQ(QFileInfo(first.path).fileName(), "Inkvale-20261213-120005.png");
    EXPECT_EQ(QFileInfo(second.path).fileName(), "Inkvale-20261213-120005-3.png");
    EXPECT_EQ(QImage(first.path).pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(QImage(second.path).pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(QImageReader(second.path).format(), "png");
    ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
    EXPECT_EQ(taken.readAll(), "not ours");
    // Nothing else is left in the folder (no temporary files).
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
}

TEST(PhotoLibraryTest, AFailedSaveSaysWhatFailedAndWritesNothing) {
    QTemporaryDir home;
    // The Pictures folder cannot be made: a file stands where it should be.
    QFile blocker(QDir(home.path()).filePath("Pictures"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DesktopPhotoLibrary library(QDir(home.path()).filePath("Pictures/Inkvale"));

    struct Case {
        const char* label;
        QImage image;
        const char* says;
    } cases[] = {
        {"unwritable folder", picture(Qt::red), "Could not create the folder"},
        {"no picture", QImage(), "no picture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto result = library.write(c.image, kNoon);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.contains(c.says)) << result.error.toStdString();
        EXPECT_TRUE(result.path.isEmpty());
    }
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Pictures"});
}

TEST(PhotoLibraryTest, TheDefaultFolderIsInkvaleInThePicturesFolder) {
    EXPECT_TRUE(DesktopPhotoLibrary::defaultFolder().endsWith("/Inkvale"));
}

TEST(DampedSpringTest, StartsAtZeroEndsAtOneAndAnUnderdampedSpringOvershoots) {
    EXPECT_EQ(sketchpad::dampedSpring(0, 0.7, 0.5), 0);
    EXPECT_EQ(sketchpad::dampedSpring(1, 0.7, 0.5), 1);
    double highest = 0, criticalHighest = 0;
    for (int i = 1; i < 100; ++i) {
        highest = std::max(highest, sketchpad::dampedSpring(i / 100.0, 0.7, 0.5));
        criticalHighest = std::max(criticalHighest, sketchpad::dampedSpring(i / 100.0, 1, 0));
    }
    EXPECT_GT(highest, 1.0);  // a damping ratio of 0.7 swings past the target once
    EXPECT_LT(highest, 1.1);
    EXPECT_LE(criticalHighest, 1.0);
    EXPECT_NEAR(sketchpad::dampedSpring(0.99, 0.7, 0.5), 1, 0.01);  // settled at the end: no jump
    // The initial velocity speeds up the start.
    EXPECT_GT(sketchpad::dampedSpring(0.02, 0.7, 2), sketchpad::dampedSpring(0.02, 0.7, 0));
}

}  // namespace
