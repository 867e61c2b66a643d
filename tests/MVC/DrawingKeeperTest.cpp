// The drawing keeper on a headless canvas (EGL) with a real event loop: changes are saved
// shortly after they happen, a new launch gets the drawing and its history back, an
// unreadable file is set aside untouched, and a folder that cannot be written is told once.
#include "EngineFixture.h"
#include "Keeping/DrawingKeeper.h"
#include "Keeping/ScreenPicture.h"
#include "LineStrip.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

class DrawingKeeperTest : public EngineTest {
protected:
    static void waitUntilIdle(DrawingKeeper& keeper) {
        QSignalSpy saved(&keeper, &DrawingKeeper::saved);
        for (int i = 0; i < 200 && !keeper.isIdle(); ++i) saved.wait(50);
    }
    QTemporaryDir folder;
};

TEST_F(DrawingKeeperTest, ChangesAreKeptAndComeBackWithTheirHistory) {
    auto first = makeCanvas(100, 80, 1);
    {
        DrawingKeeper keeper(folder.path());
        keeper.keep(first);
        EXPECT_TRUE(keeper.isIdle()) << "nothing to restore, nothing to save";
        stroke(*first, {{10, 10}, {50, 60}, {90, 20}});
        stroke(*first, {{10, 70}, {90, 70}});
        EXPECT_FALSE(keeper.isIdle());
        waitUntilIdle(keeper);
        ASSERT_TRUE(QFile::exists(keeper.filePath()));
        first->undo();
        waitUntilIdle(keeper);
        EXPECT_LT(keeper.lastGuiMilliseconds(), 50);
    }

    DrawingKeeper again(folder.path());
    auto second = makeCanvas(100, 80, 1);
    QSignalSpy problems(&again, &DrawingKeeper::problem);
    QSignalSpy opening(&again, &DrawingKeeper::opening);
    again.keep(second);
    EXPECT_EQ(problems.count(), 0);
    // The opening is told from its start to its end, never going back.
    ASSERT_GE(opening.count(), 2);
    EXPECT_EQ(opening.first().at(0).toDouble(), 0);
    EXPECT_EQ(opening.last().at(0).toDouble(), 1);
    for (int i = 1; i < opening.count(); ++i) EXPECT_GE(opening.at(i).at(0).toDouble(), opening.at(i - 1).at(0).toDouble());
    EXPECT_EQ(rawPixels(*second), rawPixels(*first));
    EXPECT_TRUE(again.isIdle()) << "a restored drawing is not saved again";
    ASSERT_TRUE(second->redo()) << "the undone stroke is in the history";
    ASSERT_TRUE(first->redo());
    EXPECT_EQ(rawPixels(*second), rawPixels(*first));
}

TEST_F(DrawingKeeperTest, ADrawingReadAheadComesBackTheSameAndAnUnreadableOneIsSetAside) {
    auto first = makeCanvas(100, 80, 1);
    {
        DrawingKeeper keeper(folder.path());
        keeper.keep(first);
        stroke(*first, {{10, 10}, {50, 60}, {90, 20}});
        stroke(*first, {{10, 70}, {90, 70}});
        first->undo();
        waitUntilIdle(keeper);
    }
    {
        DrawingKeeper again(folder.path());
        again.preload();  // at launch, on a worker
        auto second = makeCanvas(100, 80, 1);
        QSignalSpy problems(&again, &DrawingKeeper::problem);
        again.keep(second);
        EXPECT_EQ(problems.count(), 0);
        EXPECT_EQ(rawPixels(*second), rawPixels(*first));
        ASSERT_TRUE(second->redo()) << "the undone stroke is in the history";
        ASSERT_TRUE(first->redo());
        EXPECT_EQ(rawPixels(*second), rawPixels(*first));
    }
    // A bad file read ahead is set aside as one read at keep().
    const QString path = QDir(folder.path()).filePath(DrawingKeeper::kFileName);
    ASSERT_TRUE(QFile::remove(path));
    {
        QFile bad(path);
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("not a drawing");
    }
    DrawingKeeper third(folder.path());
    third.preload();
    auto canvas = makeCanvas(100, 80, 1);
    QSignalSpy problems(&third, &DrawingKeeper::problem);
    third.keep(canvas);
    ASSERT_EQ(problems.count(), 1);
    EXPECT_TRUE(canvas->data().elements.empty());
    EXPECT_EQ(QDir(folder.path()).entryList({"drawing-unreadable-*.inkvale"}).size(), 1);
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The picture of the screen kept at quitting shows the drawing at once at the next opening,
// as a redraw would show it, with its history behind it; one that is not of this file or
// this screen is ignored and the drawing redrawn.
TEST_F(DrawingKeeperTest, APictureKeptAtQuittingOpensTheDrawingOnlyWhenItIsOfIt) {
    const QString drawingPath = QDir(folder.path()).filePath(DrawingKeeper::kFileName);
    const QString picturePath = screenPicturePath(drawingPath);
    auto first = makeCanvas(100, 80, 1);
    QByteArray olderFile, keptFile, keptPicture;
    std::vector<uint8_t> olderPixels, shown, afterUndo;
    {
        DrawingKeeper keeper(folder.path());
        keeper.keep(first);
        stroke(*first, {{10, 10}, {50, 60}, {90, 20}});
        waitUntilIdle(keeper);
        olderFile = readAll(drawingPath);
        olderPixels = rawPixels(*first);
        stroke(*first, {{10, 70}, {90, 70}});
        stroke(*first, {{50, 5}, {50, 75}});
        stroke(*first, {{5, 40}, {95, 40}});
        first->undo();
        EXPECT_EQ(keeper.quit(), QString());
        keptFile = readAll(drawingPath);
        keptPicture = readAll(picturePath);
        ASSERT_FALSE(keptPicture.isEmpty()) << "a picture is kept beside the drawing";
        shown = rawPixels(*first);
        first->undo();
        afterUndo = rawPixels(*first);
        first->redo();
        first->redraw();
        ASSERT_EQ(rawPixels(*first), shown) << "the kept picture is what a redraw shows";
    }
    ASSERT_NE(olderFile, keptFile);
    // Another file with as many elements: the same strokes, one moved a little.
    QByteArray movedFile;
    {
        DrawingRecord moved = decodeDrawing(std::vector<uint8_t>(keptFile.begin(), keptFile.end()));
        auto lines = *moved.elements.front().lines;
        for (MLLine& line : lines) line.begin.x += 1, line.end.x += 1;
        moved.elements.front().lines = std::make_shared<const std::vector<MLLine>>(std::move(lines));
        const auto bytes = encodeDrawing(moved);
        movedFile = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }
    // The kept picture as an engine that draws differently would have kept it.
    QByteArray otherRenderer;
    {
        writeAll(picturePath, keptPicture);
        auto picture = readScreenPicture(picturePath);
        ASSERT_TRUE(picture);
        picture->renderVersion = kRenderVersion + 1;
        ASSERT_EQ(writeScreenPicture(picturePath, *picture), QString());
        otherRenderer = readAll(picturePath);
    }

    struct Case {
        const char* label;
        QByteArray file, picture;
        QSize canvas;
        bool fromPicture;
        std::vector<uint8_t> pixels;
    };
    QByteArray damaged = keptPicture;
    damaged[damaged.size() / 2] = char(~damaged[damaged.size() / 2]);
    const Case cases[] = {
        {"the picture of the file", keptFile, keptPicture, {100, 80}, true, shown},
        {"a damaged picture", keptFile, damaged, {100, 80}, false, shown},
        {"a picture cut short", keptFile, keptPicture.left(keptPicture.size() / 2), {100, 80}, false, shown},
        {"not a picture", keptFile, "PK\x03\x04 nothing", {100, 80}, false, shown},
        {"no picture", keptFile, {}, {100, 80}, false, shown},
        {"a picture of a later record", olderFile, keptPicture, {100, 80}, false, olderPixels},
        {"a picture of another file with as many elements", movedFile, keptPicture, {100, 80}, false, {}},
        {"a picture drawn under another render version", keptFile, otherRenderer, {100, 80}, false, shown},
        // The drawing is on its own paper, whatever the size of the window it opens in.
        {"a window of another size", keptFile, keptPicture, {100, 90}, true, shown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeAll(drawingPath, c.file);
        if (c.picture.isEmpty()) QFile::remove(picturePath);
        else writeAll(picturePath, c.picture);
        DrawingKeeper keeper(folder.path());
        keeper.preload();
        auto canvas = makeCanvas(c.canvas.width(), c.canvas.height(), 1);
        QSignalSpy problems(&keeper, &DrawingKeeper::problem);
        keeper.keep(canvas);
        EXPECT_EQ(problems.count(), 0);
        EXPECT_EQ(keeper.openedFromPicture(), c.fromPicture);
        EXPECT_EQ(readAll(drawingPath), c.file) << "the drawing is only read";
        if (c.pixels.empty()) continue;
        EXPECT_EQ(rawPixels(*canvas), c.pixels);
        if (c.file != keptFile) continue;
        // The history behind the picture (the strokes' dots) is made while the app is idle.
        auto strips = [&] {
            size_t made = 0;
            for (const auto& element : canvas->data().elements)
                if (auto* strip = dynamic_cast<LineStrip*>(element.get()); strip && strip->dotsMade()) ++made;
            return made;
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return strips() == canvas->data().elements.size(); }, 5000));
        stroke(*canvas, {{20, 20}, {80, 60}});
        ASSERT_TRUE(canvas->undo()) << "the new stroke";
        EXPECT_EQ(rawPixels(*canvas), shown);
        ASSERT_TRUE(canvas->undo()) << "a stroke the picture shows";
        EXPECT_EQ(rawPixels(*canvas), afterUndo);
        ASSERT_TRUE(canvas->redo());
        ASSERT_TRUE(canvas->redo());
        ASSERT_TRUE(canvas->undo());
        EXPECT_EQ(rawPixels(*canvas), shown);
        ASSERT_TRUE(canvas->redo()) << "the stroke undone before quitting is in the history";
        waitUntilIdle(keeper);
    }
}

// Until the history behind the picture is made, an undo redraws the whole drawing; on a
// large one that takes as long as an opening, so it is told like one and the card shows.
TEST_F(DrawingKeeperTest, AnUndoBeforeTheHistoryIsMadeIsToldLikeTheOpening) {
    {
        auto first = makeCanvas(100, 80, 1);
        DrawingKeeper keeper(folder.path());
        keeper.keep(first);
        stroke(*first, {{10, 10}, {50, 60}, {90, 20}});
        stroke(*first, {{10, 70}, {90, 70}});
        stroke(*first, {{50, 5}, {50, 75}});
        EXPECT_EQ(keeper.quit(), QString());
    }
    DrawingKeeper keeper(folder.path());
    keeper.preload();
    auto canvas = makeCanvas(100, 80, 1);
    keeper.keep(canvas);
    ASSERT_TRUE(keeper.openedFromPicture());

    QSignalSpy opening(&keeper, &DrawingKeeper::opening);
    ASSERT_TRUE(canvas->undo()) << "at once, before the app was idle";
    ASSERT_GE(opening.count(), 2);
    EXPECT_EQ(opening.first().at(0).toDouble(), 0);
    EXPECT_EQ(opening.last().at(0).toDouble(), 1) << "the card goes away when the redraw is done";
    ASSERT_TRUE(canvas->redo());

    // Once the history is made, steps are quick and tell nothing.
    auto historyMade = [&] {
        for (const auto& element : canvas->data().elements)
            if (auto* strip = dynamic_cast<LineStrip*>(element.get()); strip && !strip->dotsMade()) return false;
        return true;
    };
    EXPECT_TRUE(QTest::qWaitFor(historyMade, 5000));
    QTest::qWait(100);  // the slice that finds nothing left to make
    opening.clear();
    ASSERT_TRUE(canvas->undo());
    ASSERT_TRUE(canvas->redo());
    EXPECT_EQ(opening.count(), 0);
    waitUntilIdle(keeper);
}

// A drawing kept by the version before drawings had papers (its file made by that version's
// replay tool: tests/MVC/fixtures/older/older-drawing.json, drawn on 300 × 200 points with a
// stroke that ran past the right edge) opens on the paper it was drawn on: the screen kept
// beside it, grown to hold everything it draws, or as far as its strokes reach. From then on it
// is kept as a version 2 file with that paper.
TEST_F(DrawingKeeperTest, ADrawingKeptBeforePapersOpensOnThePaperItWasDrawnOn) {
    const QByteArray older = readAll(QStringLiteral(INKVALE_MVC_FIXTURES "/older-drawing-v1.inkvale"));
    ASSERT_FALSE(older.isEmpty());
    const DrawingRecord record = decodeDrawing(std::vector<uint8_t>(older.begin(), older.end()));
    ASSERT_FALSE(record.paper) << "the fixture is an older file";
    // Where its strokes end, in pixels (scale 1).
    double right = 0, bottom = 0;
    for (const auto& element : record.elements)
        for (const MLLine& line : *element.lines) {
            right = std::max({right, line.begin.x + line.pointSize / 2, line.end.x + line.pointSize / 2});
            bottom = std::max({bottom, line.begin.y + line.pointSize / 2, line.end.y + line.pointSize / 2});
        }
    ASSERT_GT(right, 300) << "a stroke ran past the screen it was drawn on";
    const PaperSize reach{int(std::ceil(right)), int(std::ceil(bottom))};

    struct Case {
        const char* label;
        std::optional<QSize> keptScreen;
        PaperSize paper;
    } cases[] = {
        {"its kept screen, grown to what it holds", QSize(300, 200), {reach.width, 200}},
        {"a larger kept screen", QSize(640, 480), {640, 480}},
        {"no kept screen: as far as its strokes reach", std::nullopt, reach},
    };
    const QString drawingPath = QDir(folder.path()).filePath(DrawingKeeper::kFileName);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeAll(drawingPath, older);
        QFile::remove(screenPicturePath(drawingPath));
        if (c.keptScreen) {
            ScreenPicture picture;  // of another record: only its size tells anything
            picture.key.width = c.keptScreen->width();
            picture.key.height = c.keptScreen->height();
            picture.pixels.assign(size_t(picture.key.width) * picture.key.height * 4, 0);
            ASSERT_EQ(writeScreenPicture(screenPicturePath(drawingPath), picture), QString());
        }
        auto canvas = makeCanvas(500, 400, 1);  // the window it opens in
        DrawingKeeper keeper(folder.path());
        QSignalSpy problems(&keeper, &DrawingKeeper::problem);
        keeper.keep(canvas);
        EXPECT_EQ(problems.count(), 0);
        EXPECT_EQ(canvas->paperSize(), c.paper);
        EXPECT_EQ(canvas->data().elements.size(), record.elements.size());
        // Everything it holds shows on its paper: the far end of the stroke past the old edge.
        const auto pixels = rawPixels(*canvas);
        const auto ink = coverage(pixels, c.paper.width, 20);
        EXPECT_GE(ink.maxX, reach.width - 8) << "the stroke's end is on the paper";
        // Kept with its paper from now on, the drawing unchanged.
        EXPECT_FALSE(keeper.isIdle()) << "the new version is written";
        waitUntilIdle(keeper);
        const DrawingRecord kept = decodeDrawing(readDrawingFile(drawingPath.toStdString()));
        ASSERT_TRUE(kept.paper);
        EXPECT_EQ(*kept.paper, c.paper);
        EXPECT_EQ(kept.elements.size(), record.elements.size());
    }
}

TEST_F(DrawingKeeperTest, AnUnreadableFileIsSetAsideAndANewDrawingStarts) {
    const QString path = QDir(folder.path()).filePath(DrawingKeeper::kFileName);
    {
        QFile bad(path);
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("PK\x03\x04 this is not the rest of a drawing");
    }
    auto canvas = makeCanvas(100, 80, 1);
    const auto blank = rawPixels(*canvas);
    DrawingKeeper keeper(folder.path());
    QSignalSpy problems(&keeper, &DrawingKeeper::problem);
    QSignalSpy opening(&keeper, &DrawingKeeper::opening);
    keeper.keep(canvas);
    ASSERT_EQ(problems.count(), 1);
    ASSERT_FALSE(opening.isEmpty());
    EXPECT_EQ(opening.last().at(0).toDouble(), 1) << "a failed opening ends too (the progress goes away)";
    const QString message = problems.at(0).at(0).toString();
    EXPECT_TRUE(message.startsWith("The drawing from last time could not be opened. The drawing file is damaged")) << message.toStdString();
    EXPECT_TRUE(message.contains("drawing-unreadable-")) << message.toStdString();
    EXPECT_EQ(rawPixels(*canvas), blank);
    EXPECT_TRUE(canvas->data().elements.empty());

    const QStringList aside = QDir(folder.path()).entryList({"drawing-unreadable-*.inkvale"});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QDir(folder.path()).filePath(aside.front()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("PK\x03\x04 this is not the rest of a drawing"));

    stroke(*canvas, {{10, 10}, {90, 70}});
    waitUntilIdle(keeper);
    EXPECT_TRUE(QFile::exists(path)) << "the new drawing is kept under the usual name";
    EXPECT_EQ(QDir(folder.path()).entryList({"drawing-unreadable-*.inkvale"}), aside);
}

// A drawing of the library is named by its title, never by its file's id.
TEST_F(DrawingKeeperTest, AnUnreadableDrawingIsNamedByItsTitle) {
    const QString id = "7f3c2a91-5b0e-4c6d-9a8f-2e1d0c4b3a29";
    const QString path = QDir(folder.path()).filePath(id + ".inkvale");
    {
        QFile bad(path);
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("PK\x03\x04 this is not the rest of a drawing");
    }
    auto canvas = makeCanvas(100, 80, 1);
    DrawingKeeper keeper(folder.path());
    keeper.setFilePath(path);
    keeper.setTitle("Harbour at dusk");
    QSignalSpy problems(&keeper, &DrawingKeeper::problem);
    keeper.keep(canvas);
    ASSERT_EQ(problems.count(), 1);
    const QString message = problems.at(0).at(0).toString();
    EXPECT_TRUE(message.startsWith(QString::fromUtf8("\u201cHarbour at dusk\u201d could not be opened. The drawing file is damaged")))
        << message.toStdString();
    EXPECT_FALSE(message.contains(id)) << message.toStdString();
    EXPECT_EQ(QDir(folder.path()).entryList({id + "-unreadable-*.inkvale"}).size(), 1) << "the file is still set aside";
}

TEST_F(DrawingKeeperTest, AFolderThatCannotBeWrittenIsToldOnceAndTheDrawingStays) {
    const QString notAFolder = QDir(folder.path()).filePath("occupied");
    {
        QFile file(notAFolder);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto canvas = makeCanvas(100, 80, 1);
    DrawingKeeper keeper(notAFolder);
    QSignalSpy problems(&keeper, &DrawingKeeper::problem);
    keeper.keep(canvas);
    stroke(*canvas, {{10, 10}, {90, 70}});
    waitUntilIdle(keeper);
    stroke(*canvas, {{90, 10}, {10, 70}});
    waitUntilIdle(keeper);
    ASSERT_EQ(problems.count(), 1);
    EXPECT_TRUE(problems.at(0).at(0).toString().startsWith("Inkvale cannot save your drawing")) << problems.at(0).at(0).toString().toStdString();
    EXPECT_EQ(canvas->data().elements.size(), 2u);
}

// The smallest fixture of a failed write: the drawing's folder replaced by a file. The strokes
// since the last good save stay unsaved, nothing that needs them written goes on, and once the
// folder is back the keeper writes them by itself.
TEST_F(DrawingKeeperTest, AFailedWriteStaysUnsavedUntilItSucceeds) {
    const QString drawings = QDir(folder.path()).filePath("drawings");
    ASSERT_TRUE(QDir().mkpath(drawings));
    const QString path = QDir(drawings).filePath("a.inkvale");
    auto canvas = makeCanvas(100, 80, 1);
    DrawingKeeper keeper;
    keeper.setFilePath(path);
    QSignalSpy problems(&keeper, &DrawingKeeper::problem);
    keeper.keep(canvas);
    stroke(*canvas, {{10, 10}, {90, 70}});
    waitUntilIdle(keeper);
    ASSERT_EQ(decodeDrawing(readDrawingFile(path.toStdString())).elements.size(), 1u);

    ASSERT_TRUE(QDir(drawings).removeRecursively());
    writeAll(drawings, "a file where the folder was");
    stroke(*canvas, {{90, 10}, {10, 70}});
    waitUntilIdle(keeper);
    ASSERT_EQ(problems.count(), 1) << "told once";
    EXPECT_TRUE(keeper.hasUnsavedChanges());

    // Nothing that must write first goes on: a switch, quitting.
    const QString other = QDir(folder.path()).filePath("b.inkvale");
    EXPECT_NE(keeper.switchTo(other, DrawingRecord{}), QString());
    EXPECT_EQ(keeper.filePath(), path);
    EXPECT_EQ(canvas->data().elements.size(), 2u);
    EXPECT_NE(keeper.quit(), QString());
    EXPECT_TRUE(keeper.hasUnsavedChanges());

    // The person makes room: the next try, on its own timer, writes both strokes.
    ASSERT_TRUE(QFile::remove(drawings));
    QSignalSpy saved(&keeper, &DrawingKeeper::saved);
    ASSERT_TRUE(saved.wait(DrawingKeeper::kRetryMilliseconds + 2000));
    EXPECT_EQ(saved.at(0).at(0).toString(), path);
    EXPECT_FALSE(keeper.hasUnsavedChanges());
    EXPECT_EQ(decodeDrawing(readDrawingFile(path.toStdString())).elements.size(), 2u);
    EXPECT_EQ(problems.count(), 1);
}

// A write still under way when the person switches is the drawing left's: its result is
// never taken for the drawing switched to (whose picture at quitting must name its own file).
TEST_F(DrawingKeeperTest, AWriteIsBookedToTheDrawingItWrote) {
    const QString a = QDir(folder.path()).filePath("a.inkvale"), b = QDir(folder.path()).filePath("b.inkvale");
    writeDrawingFile(b.toStdString(), encodeDrawing(DrawingRecord{}));
    const auto bBytes = readDrawingFile(b.toStdString());
    auto canvas = makeCanvas(100, 80, 1);
    DrawingKeeper keeper;
    keeper.setFilePath(a);
    keeper.keep(canvas);
    // A large noisy stamp makes the write of `a` slow enough to be under way at the switch.
    QImage noise(1024, 1024, QImage::Format_RGBA8888);
    for (int y = 0; y < noise.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x) row[x] = quint32(y * 2654435761u ^ x * 40503u) | 0xff000000u;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(noise.save(&buffer, "PNG", 0));
    const auto texture = canvas->makeTexture(std::vector<uint8_t>(png.begin(), png.end()), std::nullopt);
    canvas->placeChartlet({50, 40}, {40, 40}, texture->id, 0, false);
    QSignalSpy saved(&keeper, &DrawingKeeper::saved);
    QTest::qWait(DrawingKeeper::kSaveDelayMilliseconds + 50);  // the write of `a` began
    ASSERT_EQ(saved.count(), 0) << "the write ended too soon for this test";
    ASSERT_EQ(keeper.switchTo(b, decodeDrawing(bBytes), drawingFileHash(bBytes)), QString());
    QTest::qWait(100);  // anything still queued about the write of `a` arrives
    ASSERT_GE(saved.count(), 1);
    for (const auto& signal : saved) EXPECT_EQ(signal.at(0).toString(), a);
    EXPECT_EQ(decodeDrawing(readDrawingFile(a.toStdString())).elements.size(), 1u);
    EXPECT_EQ(keeper.quit(), QString());
    const auto picture = readScreenPicture(screenPicturePath(b));
    ASSERT_TRUE(picture) << "the picture of the open drawing is kept at quitting";
    EXPECT_EQ(picture->recordHash, drawingFileHash(bBytes));
    EXPECT_FALSE(QFile::exists(screenPicturePath(a))) << "no picture of a drawing not open";
}

// A small picture of one colour, as PNG bytes.
std::vector<uint8_t> solidPNG(QColor colour, int side = 16) {
    QImage image(side, side, QImage::Format_RGBA8888);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {png.begin(), png.end()};
}

// Switching releases what only the drawing left used: its stamps' and brushes' textures and its
// brushes; the app's own brush and its texture stay, and a drawing switched back to draws as
// before.
TEST_F(DrawingKeeperTest, ASwitchLetsGoOfWhatOnlyTheDrawingLeftUsed) {
    std::vector<QString> paths;
    for (int i = 0; i < 3; ++i) {
        auto maker = makeCanvas(100, 80, 1);
        const auto stamp = maker->makeTexture(solidPNG(QColor::fromHsv(120 * i, 255, 200)), std::nullopt);
        maker->placeChartlet({30, 30}, {20, 20}, stamp->id, 0, false);
        auto brush = maker->registerBrush<Brush>(std::nullopt, solidPNG(QColor::fromHsv(120 * i + 60, 255, 200), 8));
        brush->pointSize = 6;
        brush->setColor({0, 0, 1, 1});
        maker->setCurrentBrush(brush);
        stroke(*maker, {{10, 70}, {90, 60}});
        paths.push_back(QDir(folder.path()).filePath(QStringLiteral("d%1.inkvale").arg(i)));
        writeDrawingFile(paths.back().toStdString(), encodeDrawing(recordDrawing(*maker)));
    }
    auto canvas = makeCanvas(100, 80, 1);
    // The app's own brush, registered as the brush catalog does.
    canvas->makeTexture(solidPNG(Qt::black, 8), std::string("catalog/pencil.png"));
    auto pencil = canvas->registerBrush<Brush>(std::nullopt, std::optional<std::string>("catalog/pencil.png"));
    canvas->setCurrentBrush(pencil);
    DrawingKeeper keeper;
    keeper.setFilePath(paths[0]);
    keeper.keep(canvas);
    const auto first = rawPixels(*canvas);
    const size_t textures = canvas->textures().size(), brushes = canvas->registeredBrushes().size();
    for (int round = 0; round < 4; ++round)
        for (const int i : {1, 2, 0}) {
            SCOPED_TRACE(QStringLiteral("round %1, drawing %2").arg(round).arg(i).toStdString());
            const auto bytes = readDrawingFile(paths[size_t(i)].toStdString());
            ASSERT_EQ(keeper.switchTo(paths[size_t(i)], decodeDrawing(bytes), drawingFileHash(bytes)), QString());
            EXPECT_EQ(canvas->textures().size(), textures);
            EXPECT_EQ(canvas->registeredBrushes().size(), brushes);
            EXPECT_TRUE(canvas->texture("catalog/pencil.png"));
            EXPECT_EQ(canvas->currentBrush(), pencil);
        }
    EXPECT_EQ(rawPixels(*canvas), first) << "the drawing switched back to draws as before";
    stroke(*canvas, {{10, 10}, {90, 20}});
    EXPECT_EQ(keeper.flush(), QString());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
