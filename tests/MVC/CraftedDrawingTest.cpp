// A crafted drawing file (stamp groups nested 100,000 deep in a file of a few KB: a stack
// overflow when read without bounds) met where a person meets files: imported, in the
// gallery's folder, opened by a switch. Each time it is refused with its message and the
// app goes on with the drawing it had.
#include "CraftedDrawings.h"
#include "EngineFixture.h"
#include "Keeping/DrawingKeeper.h"
#include "Keeping/DrawingLibrary.h"
#include "Keeping/DrawingSwitch.h"
#include "Keeping/ThumbnailCache.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

void writeFile(const QString& path, const std::vector<uint8_t>& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

class CraftedDrawingTest : public EngineTest {
protected:
    QTemporaryDir data;
};

TEST_F(CraftedDrawingTest, IsRefusedWithItsMessageWhereverItComesIn) {
    const std::vector<uint8_t> nested = crafted::nestedGroups(100000);
    const std::string refusal = "nested deeper than a drawing file allows";

    DrawingLibrary library(data.path());
    library.load();
    const QString openID = library.openID();
    auto canvas = makeCanvas(100, 80, 1);
    DrawingKeeper keeper;
    attachKeeper(library, keeper);
    keeper.keep(canvas);
    stroke(*canvas, {{10, 10}, {90, 70}});
    const auto drawn = rawPixels(*canvas);

    // Imported (the import dialog, and `inkvale FILE` on the command line).
    const QString outside = QDir(data.path()).filePath("nested.inkvale");
    writeFile(outside, nested);
    try {
        library.importFile(outside);
        ADD_FAILURE() << "imported";
    } catch (const DrawingLibraryError& error) {
        EXPECT_TRUE(error.message().startsWith("\"nested.inkvale\" could not be imported.")) << error.what();
        EXPECT_NE(error.message().toStdString().find(refusal), std::string::npos) << error.what();
    }
    EXPECT_EQ(library.drawings().size(), 1u);

    // Found in the library's folder: its thumbnail is refused, the open drawing's is made.
    writeFile(QDir(library.folder()).filePath("nested.inkvale"), nested);
    library.load();
    ASSERT_EQ(library.drawings().size(), 2u);
    ThumbnailCache cache(library);
    QSignalSpy unreadable(&cache, &ThumbnailCache::unreadable);
    QSignalSpy ready(&cache, &ThumbnailCache::thumbnailReady);
    QString nestedID;
    for (const auto& entry : library.drawings()) {
        if (entry.id != openID) nestedID = entry.id;
        cache.request(entry.id);
    }
    for (int i = 0; i < 400 && !cache.isIdle(); ++i) QTest::qWait(25);
    ASSERT_EQ(unreadable.count(), 1);
    EXPECT_EQ(unreadable.at(0).at(0).toString(), nestedID);
    EXPECT_EQ(ready.count(), 1);

    // Opened: the switch says why and the open drawing stays as it was.
    const QString why = switchToDrawing(library, keeper, nestedID);
    EXPECT_NE(why.toStdString().find(refusal), std::string::npos) << why.toStdString();
    EXPECT_EQ(library.openID(), openID);
    EXPECT_EQ(rawPixels(*canvas), drawn);
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
