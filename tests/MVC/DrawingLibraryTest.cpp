// The library of drawings on a headless canvas (EGL) with a real event loop: the single
// drawing of earlier versions moved in once, new, duplicate, rename, delete and switch with
// every drawing's strokes and history back after a restart, damaged files listed and
// refused, thumbnails made and cached, and pictures rendered again at a larger scale.
#include "EngineFixture.h"
#include "Keeping/DrawingKeeper.h"
#include "Keeping/DrawingLibrary.h"
#include "Keeping/DrawingPicture.h"
#include "Keeping/ThumbnailCache.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class DrawingLibraryTest : public EngineTest {
protected:
    static void waitUntilIdle(DrawingKeeper& keeper) {
        QSignalSpy saved(&keeper, &DrawingKeeper::saved);
        for (int i = 0; i < 200 && !keeper.isIdle(); ++i) saved.wait(50);
    }
    static void waitUntilIdle(ThumbnailCache& cache) {
        for (int i = 0; i < 400 && !cache.isIdle(); ++i) QTest::qWait(25);
    }
    static DrawingRecord recordOf(const QString& path) { return decodeDrawing(readDrawingFile(path.toStdString())); }

    // A drawing with two strokes, the second undone; the file it was kept in.
    QByteArray keptDrawing(const QString& path) {
        auto canvas = makeCanvas(100, 80, 1);
        DrawingKeeper keeper;
        keeper.setFilePath(path);
        keeper.keep(canvas);
        stroke(*canvas, {{10, 10}, {50, 60}, {90, 20}});
        stroke(*canvas, {{10, 70}, {90, 70}});
        canvas->undo();
        waitUntilIdle(keeper);
        return readAll(path);
    }

    QTemporaryDir data;
};

TEST_F(DrawingLibraryTest, TheSingleDrawingMovesInOnceWholeAndOpens) {
    const QString legacy = QDir(data.path()).filePath(DrawingLibrary::kLegacyFileName);
    const QByteArray bytes = keptDrawing(legacy);
    ASSERT_FALSE(bytes.isEmpty());

    DrawingLibrary library(data.path());
    library.load();
    ASSERT_EQ(library.drawings().size(), 1u);
    const DrawingEntry moved = library.drawings().front();
    EXPECT_EQ(moved.title, "Drawing 1");
    EXPECT_EQ(readAll(moved.filePath), bytes) << "the very same file";
    EXPECT_FALSE(QFile::exists(legacy));
    EXPECT_EQ(library.openID(), moved.id);

    // A second start moves nothing and keeps the id and title.
    DrawingLibrary again(data.path());
    again.load();
    ASSERT_EQ(again.drawings().size(), 1u);
    EXPECT_EQ(again.drawings().front().id, moved.id);
    EXPECT_EQ(again.drawings().front().title, "Drawing 1");
    EXPECT_EQ(again.openID(), moved.id);
    EXPECT_EQ(recordOf(moved.filePath).undoArray.size(), 1u) << "the history came along";
}

TEST_F(DrawingLibraryTest, DrawingsKeepTheirStrokesAndHistoryAcrossSwitchesAndARestart) {
    std::vector<uint8_t> firstPixels, secondPixels;
    QString firstID, secondID, copyID;
    {
        DrawingLibrary library(data.path());
        library.load();
        firstID = library.openID();
        ASSERT_EQ(library.drawings().size(), 1u) << "an empty library starts with a new drawing";
        EXPECT_EQ(library.drawings().front().title, "Drawing 1");

        auto canvas = makeCanvas(100, 80, 1);
        DrawingKeeper keeper;
        keeper.setFilePath(library.drawing(firstID)->filePath);
        keeper.keep(canvas);
        stroke(*canvas, {{10, 10}, {90, 70}});
        stroke(*canvas, {{10, 70}, {90, 10}});
        canvas->undo();
        firstPixels = rawPixels(*canvas);

        // Switching saves the open drawing first, at once: no waiting for the autosave.
        const DrawingEntry second = library.create();
        secondID = second.id;
        EXPECT_EQ(second.title, "Drawing 2");
        ASSERT_EQ(keeper.switchTo(second.filePath, recordOf(second.filePath)), "");
        library.setOpenID(secondID);
        EXPECT_TRUE(canvas->data().elements.empty());
        EXPECT_EQ(recordOf(library.drawing(firstID)->filePath).undoArray.size(), 1u);
        stroke(*canvas, {{50, 5}, {50, 75}});
        secondPixels = rawPixels(*canvas);
        EXPECT_NE(secondPixels, firstPixels);

        ASSERT_EQ(keeper.switchTo(library.drawing(firstID)->filePath, recordOf(library.drawing(firstID)->filePath)), "");
        library.setOpenID(firstID);
        EXPECT_EQ(rawPixels(*canvas), firstPixels);
        ASSERT_TRUE(canvas->redo()) << "the undone stroke came back with the drawing";
        canvas->undo();
        waitUntilIdle(keeper);

        const DrawingEntry copy = library.duplicate(secondID);
        copyID = copy.id;
        EXPECT_EQ(copy.title, "Drawing 2 copy");
        library.rename(copyID, "  Sunset  ");
        EXPECT_EQ(library.drawing(copyID)->title, "Sunset");
        for (const QString bad : {"", "   ", "\t\n"}) EXPECT_THROW(library.rename(copyID, bad), DrawingLibraryError);
        EXPECT_EQ(library.drawing(copyID)->title, "Sunset");
        EXPECT_EQ(library.drawings().front().id, copyID) << "newest first";
    }

    // A restart: the same three drawings, the open one reopened, each with its history.
    DrawingLibrary library(data.path());
    library.load();
    ASSERT_EQ(library.drawings().size(), 3u);
    EXPECT_EQ(library.openID(), firstID);
    EXPECT_EQ(library.drawing(copyID)->title, "Sunset");
    EXPECT_EQ(library.nextTitle(), "Drawing 3");

    auto canvas = makeCanvas(100, 80, 1);
    DrawingKeeper keeper;
    keeper.setFilePath(library.drawing(firstID)->filePath);
    keeper.keep(canvas);
    EXPECT_EQ(rawPixels(*canvas), firstPixels);
    EXPECT_TRUE(canvas->redo());
    ASSERT_EQ(keeper.switchTo(library.drawing(copyID)->filePath, recordOf(library.drawing(copyID)->filePath)), "");
    EXPECT_EQ(rawPixels(*canvas), secondPixels) << "the copy draws what its original drew";

    const QString secondFile = library.drawing(secondID)->filePath;
    library.remove(secondID);
    EXPECT_FALSE(QFile::exists(secondFile));
    EXPECT_FALSE(library.drawing(secondID));
    DrawingLibrary afterDelete(data.path());
    afterDelete.load();
    EXPECT_EQ(afterDelete.drawings().size(), 2u);
}

TEST_F(DrawingLibraryTest, DamagedFilesAreListedDeletableAndNeverImported) {
    DrawingLibrary library(data.path());
    library.load();
    const QString keptID = library.openID();
    const QDir folder(library.folder());
    writeFile(folder.filePath("notes.inkvale"), "just some words");
    QByteArray cut = keptDrawing(folder.filePath("cut.inkvale"));
    cut.chop(cut.size() / 2);
    writeFile(folder.filePath("cut.inkvale"), cut);
    library.load();
    ASSERT_EQ(library.drawings().size(), 3u);

    ThumbnailCache cache(library);
    QSignalSpy unreadable(&cache, &ThumbnailCache::unreadable);
    QSignalSpy ready(&cache, &ThumbnailCache::thumbnailReady);
    for (const auto& entry : library.drawings()) cache.request(entry.id);
    waitUntilIdle(cache);
    EXPECT_EQ(unreadable.count(), 2);
    EXPECT_EQ(ready.count(), 1);
    QStringList titles;
    for (const auto& entry : library.drawings())
        if (entry.unreadable) titles << entry.displayTitle();
    titles.sort();
    EXPECT_EQ(titles, QStringList({"Unreadable: cut.inkvale", "Unreadable: notes.inkvale"}));
    EXPECT_NE(library.openID(), "cut") << "an unreadable drawing is never opened";

    library.remove("notes");
    EXPECT_FALSE(QFile::exists(folder.filePath("notes.inkvale")));

    // Import refuses damaged and foreign files with their name and changes nothing.
    const QString outside = QDir(data.path()).filePath("outside");
    QDir().mkpath(outside);
    struct Case { const char* name; QByteArray bytes; };
    const Case cases[] = {{"half.inkvale", cut}, {"photo.png", QByteArray("\x89PNG\r\n\x1a\n....", 12)}, {"empty.inkvale", {}}};
    for (const auto& c : cases) {
        const QString path = QDir(outside).filePath(c.name);
        writeFile(path, c.bytes);
        try {
            library.importFile(path);
            ADD_FAILURE() << c.name << " was imported";
        } catch (const DrawingLibraryError& error) {
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("\"%1\" could not be imported.").arg(c.name))) << error.what();
        }
    }
    EXPECT_EQ(library.drawings().size(), 2u);

    // A good file comes in as a copy titled after its name.
    const QString good = QDir(outside).filePath("Harbour.inkvale");
    const QByteArray goodBytes = keptDrawing(good);
    const DrawingEntry imported = library.importFile(good);
    EXPECT_EQ(imported.title, "Harbour");
    EXPECT_EQ(readAll(imported.filePath), goodBytes);
    EXPECT_TRUE(QFile::exists(good));
    EXPECT_EQ(library.drawing(keptID)->title, "Drawing 1");
}

// No two drawings get the same title from the library, and a number once given is not given
// again, not even after its drawing was deleted and the app started again.
TEST_F(DrawingLibraryTest, TitlesGivenAreFreeAndNumbersAreNotReused) {
    const QString outside = QDir(data.path()).filePath("outside");
    QDir().mkpath(outside);
    const QString harbour = QDir(outside).filePath("Harbour.inkvale");
    keptDrawing(harbour);
    {
        DrawingLibrary library(data.path());
        library.load();
        library.openID();  // "Drawing 1"
        EXPECT_EQ(library.importFile(harbour).title, "Harbour");
        EXPECT_EQ(library.importFile(harbour).title, "Harbour (2)");
        const DrawingEntry third = library.importFile(harbour);
        EXPECT_EQ(third.title, "Harbour (3)");
        library.remove(third.id, DrawingLibrary::Removal::forGood);
        EXPECT_EQ(library.importFile(harbour).title, "Harbour (3)") << "a title no drawing has is free again";

        const DrawingEntry second = library.create();
        EXPECT_EQ(second.title, "Drawing 2");
        EXPECT_EQ(library.duplicate(second.id).title, "Drawing 2 copy");
        EXPECT_EQ(library.duplicate(second.id).title, "Drawing 2 copy (2)");
        library.remove(second.id, DrawingLibrary::Removal::forGood);
        EXPECT_EQ(library.nextTitle(), "Drawing 3") << "the number of a deleted drawing is not given again";
        const DrawingEntry third2 = library.create();
        EXPECT_EQ(third2.title, "Drawing 3");
        library.remove(third2.id, DrawingLibrary::Removal::forGood);
        library.rename(library.openID(), "Drawing 7");
    }
    DrawingLibrary again(data.path());
    again.load();
    EXPECT_EQ(again.nextTitle(), "Drawing 8") << "above the numbers given and the titles in use";
    for (const auto& entry : again.drawings()) again.rename(entry.id, "Sea");
    EXPECT_EQ(again.create().title, "Drawing 4") << "the deleted drawings' numbers stay used after a restart";
}

TEST_F(DrawingLibraryTest, ThumbnailsAreMadeOnceAndRemadeWhenTheDrawingChanges) {
    DrawingLibrary library(data.path());
    library.load();
    const QString id = library.openID();
    const QString path = library.drawing(id)->filePath;
    keptDrawing(path);
    library.noteSaved(id, {100, 80});

    ThumbnailCache cache(library);
    QSignalSpy ready(&cache, &ThumbnailCache::thumbnailReady);
    cache.request(id);
    waitUntilIdle(cache);
    ASSERT_EQ(ready.count(), 1);
    const QImage thumbnail = ready.at(0).at(1).value<QImage>();
    EXPECT_EQ(thumbnail.width(), ThumbnailCache::kPixelWidth);
    EXPECT_EQ(thumbnail.height(), ThumbnailCache::kPixelWidth * 80 / 100);
    int inked = 0;
    for (int y = 0; y < thumbnail.height(); ++y)
        for (int x = 0; x < thumbnail.width(); ++x) inked += thumbnail.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_GT(inked, 100) << "the stroke shows";
    const QString cached = QDir(library.thumbnailFolder()).filePath(id + ".png");
    ASSERT_TRUE(QFile::exists(cached));

    const QDateTime drawn = QFileInfo(path).lastModified();
    EXPECT_EQ(QFileInfo(cached).lastModified(), drawn) << "the thumbnail carries its drawing's time";
    cache.request(id);
    waitUntilIdle(cache);
    ASSERT_EQ(ready.count(), 2);
    EXPECT_EQ(ready.at(1).at(1).value<QImage>(), thumbnail) << "read from the cache";

    // The drawing is written again a moment after the thumbnail's read (its time only just
    // newer): the thumbnail is of an older drawing and is made again.
    {
        auto canvas = makeCanvas(100, 80, 1);
        DrawingKeeper keeper;
        keeper.setFilePath(path);
        keeper.keep(canvas);
        stroke(*canvas, {{50, 5}, {50, 75}});
        ASSERT_EQ(keeper.flush(), QString());
    }
    {
        QFile drawing(path);
        ASSERT_TRUE(drawing.open(QIODevice::ReadWrite));
        ASSERT_TRUE(drawing.setFileTime(drawn.addMSecs(1), QFileDevice::FileModificationTime));
    }
    cache.request(id);
    waitUntilIdle(cache);
    ASSERT_EQ(ready.count(), 3);
    EXPECT_NE(ready.at(2).at(1).value<QImage>(), thumbnail) << "made again from the drawing as it is";
    EXPECT_EQ(QFileInfo(cached).lastModified(), drawn.addMSecs(1));
}

// A drawing whose file reads but whose picture cannot be made (a paper so long and thin that
// the thumbnail has no height) keeps its place and actions: it is not unreadable.
TEST_F(DrawingLibraryTest, ADrawingWhoseThumbnailCannotBeMadeIsStillReadable) {
    DrawingLibrary library(data.path());
    library.load();
    const QString id = library.openID();
    DrawingRecord record;
    DrawingElement strip;
    strip.type = DrawingElement::Type::strip;
    strip.index = 1;
    strip.color = {0, 0, 0, 1};
    strip.lines = std::make_shared<const std::vector<MLLine>>(std::vector<MLLine>{{{10, 10}, {9e6, 10}, 4, 1, std::nullopt}});
    record.elements.push_back(strip);
    record.paper = PaperSize{8192, 1};
    writeDrawingFile(library.drawing(id)->filePath.toStdString(), encodeDrawing(record));

    ThumbnailCache cache(library);
    QSignalSpy unreadable(&cache, &ThumbnailCache::unreadable);
    QSignalSpy failed(&cache, &ThumbnailCache::thumbnailFailed);
    cache.request(id);
    waitUntilIdle(cache);
    EXPECT_EQ(unreadable.count(), 0);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_FALSE(library.drawing(id)->unreadable);
}

// Adding a drawing never replaces a file, however its id comes out: an id whose file (or side
// file) is there is passed over.
TEST_F(DrawingLibraryTest, AnIDInUseIsPassedOverAndItsFilesStay) {
    DrawingLibrary library(data.path());
    library.load();
    const QString kept = library.openID();
    const QByteArray keptBytes = readAll(library.drawing(kept)->filePath);
    const QByteArray keptSide = readAll(QDir(library.folder()).filePath(kept + ".json"));
    writeFile(QDir(library.folder()).filePath("orphan.json"), "{\"title\":\"a side file left alone\"}");
    QStringList ids = {kept, "orphan", kept, "fresh"};
    DrawingLibrary::setIDSource([&] { return ids.takeFirst(); });
    const DrawingEntry added = library.create();
    DrawingLibrary::setIDSource({});
    EXPECT_EQ(added.id, "fresh");
    EXPECT_EQ(readAll(library.drawing(kept)->filePath), keptBytes) << "the drawing with that id is untouched";
    EXPECT_EQ(readAll(QDir(library.folder()).filePath(kept + ".json")), keptSide);
    EXPECT_EQ(readAll(QDir(library.folder()).filePath("orphan.json")), "{\"title\":\"a side file left alone\"}");
    EXPECT_FALSE(QFile::exists(QDir(library.folder()).filePath("orphan.inkvale")));
    EXPECT_EQ(library.drawings().size(), 2u);
    const QStringList files = QDir(library.folder()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(files.filter(".new-").size(), 0) << files.join(", ").toStdString();

    // The random ids are version 4 UUIDs and do not repeat.
    const QString a = library.create().id, b = library.create().id;
    EXPECT_NE(a, b);
    EXPECT_EQ(QUuid::fromString(a).version(), QUuid::Random);
}

// A data folder that cannot hold the library is named with the reason, not a crash.
TEST_F(DrawingLibraryTest, ADataFolderThatCannotBeMadeIsNamedWithTheReason) {
    const QString file = QDir(data.path()).filePath("a-file");
    writeFile(file, "not a folder");
    struct Case { const char* label; QString data; QString blocker; };
    const Case cases[] = {
        {"the data folder is a file", file, file},
        {"a folder on its path is a file", QDir(file).filePath("deeper"), file},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DrawingLibrary library(c.data);
        try {
            library.load();
            ADD_FAILURE() << "loaded";
        } catch (const DrawingLibraryError& error) {
            EXPECT_TRUE(error.message().contains(library.folder())) << error.what();
            EXPECT_TRUE(error.message().contains(QStringLiteral("\"%1\" is a file, not a folder").arg(c.blocker))) << error.what();
        }
        EXPECT_THROW(library.create(), DrawingLibraryError);
    }
}

// A drawing goes to the trash only where there is one; where there is none it is said so
// beforehand, and a drawing sent there stays where it was (never in some other folder).
TEST_F(DrawingLibraryTest, ADrawingGoesToTheTrashOnlyWhereThereIsOne) {
    const QByteArray xdg = qgetenv("XDG_DATA_HOME");
    struct Case { const char* label; QString dataHome; bool trashIsAFile; bool trash; };
    const Case cases[] = {
        {"a trash folder can be made", QDir(data.path()).filePath("home-a"), false, true},
        {"the trash is a file", QDir(data.path()).filePath("home-b"), true, false},
        {"the data home is not there", QDir(data.path()).filePath("home-c/missing/deeper"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (!c.dataHome.contains("missing")) QDir().mkpath(c.dataHome);
        if (c.trashIsAFile) writeFile(QDir(c.dataHome).filePath("Trash"), "not a folder");
        qputenv("XDG_DATA_HOME", c.dataHome.toUtf8());
        DrawingLibrary library(QDir(data.path()).filePath(QStringLiteral("library-%1").arg(c.label)));
        library.load();
        const DrawingEntry first = library.create(), second = library.create();
        EXPECT_EQ(library.canMoveToTrash(first.id), c.trash);
        if (c.trash) {
            library.remove(first.id, DrawingLibrary::Removal::toTrash);
            EXPECT_TRUE(QFile::exists(QDir(c.dataHome).filePath("Trash/files/" + first.fileName())));
        } else {
            EXPECT_THROW(library.remove(first.id, DrawingLibrary::Removal::toTrash), TrashUnavailable);
            EXPECT_TRUE(QFile::exists(first.filePath)) << "it stays";
            EXPECT_TRUE(library.drawing(first.id));
            EXPECT_FALSE(QFile::exists(QDir::current().filePath("files/" + first.fileName())));
            library.remove(first.id, DrawingLibrary::Removal::forGood);
        }
        EXPECT_FALSE(QFile::exists(first.filePath));
        library.remove(second.id);  // as it can
        EXPECT_FALSE(QFile::exists(second.filePath));
        EXPECT_EQ(library.drawings().size(), 0u);
    }
    qputenv("XDG_DATA_HOME", xdg);
}

// A switch that fails says why: a drawing that cannot be shown is told as not opened (the
// open one was saved and stays), never as the open one not saved.
TEST_F(DrawingLibraryTest, ASwitchThatCannotShowTheOtherDrawingSaysSo) {
    const QString open = QDir(data.path()).filePath("open.inkvale");
    auto canvas = makeCanvas(100, 80, 1);
    DrawingKeeper keeper;
    keeper.setFilePath(open);
    keeper.keep(canvas);
    stroke(*canvas, {{10, 10}, {90, 70}});

    // A record whose stamp image does not load.
    DrawingRecord record;
    record.textures["broken"] = std::make_shared<const DrawingTexture>(
        "broken", std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3, 4}));
    DrawingElement stamp;
    stamp.type = DrawingElement::Type::chartlet;
    stamp.index = 1;
    stamp.textureID = "broken";
    stamp.center = {50, 40};
    stamp.size = {80, 4};
    record.elements.push_back(stamp);

    const QString other = QDir(data.path()).filePath("other.inkvale");
    EXPECT_THROW(keeper.switchTo(other, record), DrawingFileError) << "not told as a failed save";
    EXPECT_EQ(keeper.filePath(), open);
    EXPECT_EQ(canvas->data().elements.size(), 1u) << "the open drawing stays";
    EXPECT_EQ(recordOf(open).elements.size(), 1u) << "and was saved";
    stroke(*canvas, {{90, 10}, {10, 70}});
    EXPECT_EQ(keeper.flush(), QString());
    EXPECT_EQ(recordOf(open).elements.size(), 2u) << "and is kept on";
}

// The width of the soft edge across a horizontal stroke: rows whose alpha lies strictly
// between faint and solid, in the column through the middle.
int edgeRows(const QImage& picture) {
    int rows = 0;
    const int x = picture.width() / 2;
    for (int y = 0; y < picture.height(); ++y) {
        const int grey = qGray(picture.pixel(x, y));
        rows += grey > 40 && grey < 215;
    }
    return rows;
}

TEST_F(DrawingLibraryTest, APictureAtTwiceTheSizeIsAsSharpAsAStrokePaintedAtScaleTwo) {
    // The same stroke recorded at scale 1 and painted at scale 2.
    auto atOne = makeCanvas(100, 80, 1);
    stroke(*atOne, {{10, 40}, {50, 40}, {90, 40}});
    const DrawingRecord record = recordDrawing(*atOne);
    auto atTwo = makeCanvas(100, 80, 2);
    restoreDrawing(atTwo, record);
    const auto painted = atTwo->snapshot();
    ASSERT_TRUE(painted);
    QImage reference(painted->width, painted->height, QImage::Format_RGB32);
    reference.fill(Qt::white);
    {
        QPainter painter(&reference);
        painter.drawImage(0, 0, QImage(painted->rgba.data(), painted->width, painted->height, painted->width * 4, QImage::Format_RGBA8888));
    }

    const QSizeF extent = drawingExtent(record, {100, 80});
    EXPECT_EQ(extent, QSizeF(100, 80));
    const auto exported = renderDrawing(record, extent, 2);
    ASSERT_TRUE(exported);
    ASSERT_EQ(exported->size(), QSize(200, 160));
    const auto once = renderDrawing(record, extent, 1);
    ASSERT_TRUE(once);
    const QImage upscaled = once->scaled(200, 160, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    const int sharp = edgeRows(reference);
    EXPECT_GT(sharp, 0);
    EXPECT_LE(std::abs(edgeRows(*exported) - sharp), 1) << "as sharp as painting at scale 2";
    EXPECT_GT(edgeRows(upscaled), sharp) << "an upscaled picture would be blurrier";

    // A picture larger than the device can render is refused, not made.
    EXPECT_FALSE(renderDrawing(record, extent, 4096));
}

}  // namespace

int main(int argc, char** argv) {
    // Deleted drawings go to a trash of the test's own, never the machine's.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
