// Layered files in and out of the library, on a headless canvas (EGL): a drawing's layers
// exported as OpenRaster and read back to the pixels of its exported picture; a hand-made
// OpenRaster file with every blend mode imported as a drawing that looks as the modes define;
// PNG and JPEG pictures imported as drawings of their size; damaged and hostile files refused
// with their names, leaving the library as it was.
#include "EngineFixture.h"
#include "Keeping/DrawingLibrary.h"
#include "Keeping/DrawingPicture.h"
#include "Keeping/LayeredFiles.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace {

// Returns the worst single-channel gap, 0 to 255. Pictures of unequal size give 256, more than any
// real gap, so every tolerance fails on them. The conversion to RGB32 leaves alpha out of the
// comparison, so callers flatten transparent pictures with overWhite first.
int largestDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 256;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int most = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return most;
}

QImage imageOf(const OpenRasterPixels& pixels) {
    // This QImage constructor only wraps the caller's buffer, with rows packed at four bytes a
    // pixel. The copy() gives the result its own pixels, so it may outlive `pixels`.
    return QImage(pixels.rgba.data(), pixels.width, pixels.height, pixels.width * 4, QImage::Format_RGBA8888).copy();
}

QImage overWhite(const QImage& straight) {
    QImage out(straight.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the white must go in before the blend. The temporary
    // painter ends with its statement, so the drawing is finished before `out` is returned.
    out.fill(Qt::white);
    QPainter(&out).drawImage(0, 0, straight);
    return out;
}

// A failed ASSERT returns from this helper only; the calling test carries on. The file is flushed
// and closed when `file` goes out of scope, so the caller can read it right away.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class LayeredFilesTest : public EngineTest {
protected:
    // gtest builds a new fixture for each test, so every test starts with an empty folder of its
    // own, removed with the fixture.
    QTemporaryDir folder;
};

TEST_F(LayeredFilesTest, ExportedLayersReadBackToThePixelsOfTheExportedPicture) {
    auto canvas = makeCanvas(120, 90, 1);
    canvas->setPaper({120, 90}, 1);
    stroke(*canvas, {{10, 10}, {60, 70}, {110, 20}});
    // The layer setters take no index: they act on the current layer, which addLayer has just made
    // the new one. Each stroke and setting must therefore follow its own addLayer and come before
    // the next.
    ASSERT_TRUE(canvas->addLayer());
    stroke(*canvas, {{10, 80}, {60, 20}, {110, 80}});
    ASSERT_TRUE(canvas->setLayerBlendMode(BlendMode::multiply));
    ASSERT_TRUE(canvas->setLayerOpacity(0.6));
    ASSERT_TRUE(canvas->addLayer());
    ASSERT_TRUE(canvas->renameLayer("Notes"));
    stroke(*canvas, {{10, 45}, {110, 45}});
    ASSERT_TRUE(canvas->setLayerVisible(false));
    const DrawingRecord record = recordDrawing(*canvas);

    const LayeredPicture layered = layersOfDrawing(record);
    ASSERT_EQ(layered.image.layers.size(), 3u);
    EXPECT_EQ(layered.image.width, 120);
    EXPECT_EQ(layered.image.height, 90);
    struct Expected { const char* name; const char* op; double opacity; bool visible; };
    // Top layer first, as the layered image lists them: the last layer added leads.
    const Expected expected[] = {{"Notes", "svg:src-over", 1, false}, {"Layer 2", "svg:multiply", 0.6, true}, {"Layer 1", "svg:src-over", 1, true}};
    for (size_t i = 0; i < 3; ++i) {
        const OpenRasterLayer& layer = layered.image.layers[i];
        EXPECT_EQ(layer.name, expected[i].name);
        EXPECT_EQ(layer.compositeOp, expected[i].op);
        EXPECT_DOUBLE_EQ(layer.opacity, expected[i].opacity);
        EXPECT_EQ(layer.visible, expected[i].visible);
        const QImage alone = imageOf(layer.pixels);
        int inked = 0;
        for (int y = 0; y < alone.height(); ++y)
            for (int x = 0; x < alone.width(); ++x) inked += qAlpha(alone.pixel(x, y)) > 0;
        EXPECT_GT(inked, 50) << layer.name << ": each layer holds its own stroke, the hidden one too";
    }
    // The merged image is the exported picture.
    const auto picture = renderPaper(record);
    ASSERT_TRUE(picture);
    // Both sides come from the same record, so not even a rounding step of difference is allowed.
    EXPECT_EQ(largestDifference(overWhite(imageOf(layered.merged)), *picture), 0);

    // Written, read back and opened as a drawing: the same picture.
    const QString path = folder.filePath("export.ora");
    writeOpenRaster(path.toStdString(), layered.image, layered.merged);
    const OpenRasterImage read = readOpenRaster(path.toStdString());
    ASSERT_EQ(read.layers.size(), 3u);
    // The layers are stored losslessly, so the bytes must match exactly, colour under partial
    // alpha included.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(read.layers[i].pixels.rgba, layered.image.layers[i].pixels.rgba) << i;
    const DrawingRecord opened = drawingFromOpenRaster(read);
    ASSERT_EQ(opened.base.layers.size(), 3u);
    // A drawing record lists its layers bottom first, the reverse of the file: "Notes" was index 0
    // there and is 2 here, while the multiply layer stays in the middle at 1.
    EXPECT_EQ(opened.base.layers[2].name, "Notes");
    EXPECT_FALSE(opened.base.layers[2].visible);
    EXPECT_EQ(opened.base.layers[1].blend, BlendMode::multiply);
    // Going through encode and decode checks the drawing in the form it is kept in, not just the
    // one in memory.
    const auto again = renderPaper(decodeDrawing(encodeDrawing(opened)));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->size(), picture->size());
    EXPECT_LE(largestDifference(*again, *picture), 2) << "eight bits a channel each way";
}

// The W3C separable blend functions and source-over with an opaque backdrop, independent of
// the engine.
double blend(BlendMode mode, double b, double s) {
    // Channels run from 0 to 1, with b the backdrop and s the layer above. Overlay chooses its
    // branch by the backdrop: the ground's red, 120/255 = 0.47, is multiplied, while its green,
    // 160/255 = 0.63, is screened, so the test below reaches both branches.
    switch (mode) {
    case BlendMode::normal: return s;
    case BlendMode::multiply: return b * s;
    case BlendMode::screen: return b + s - b * s;
    case BlendMode::overlay: {
        const double s2 = 2 * b - 1;
        return b <= 0.5 ? 2 * b * s : s + s2 - s * s2;
    }
    }
    return s;
}

TEST_F(LayeredFilesTest, AHandMadeOpenRasterFileWithEveryBlendModeOpensAsItsModesDefine) {
    const QString path = QStringLiteral(INKVALE_TEST_FIXTURES "/every-blend-mode.ora");
    const DrawingRecord record = decodeDrawing(drawingFromLayeredFile(path));
    ASSERT_TRUE(record.paper);
    EXPECT_EQ(record.paper->width, 20);
    EXPECT_EQ(record.paper->height, 4);
    ASSERT_EQ(record.base.layers.size(), 7u);
    struct Layer { const char* name; BlendMode mode; bool visible; };
    // Bottom layer first. "Dodge" carries an op the engine has no mode for and is expected to fall
    // back to normal.
    const Layer layers[] = {{"Ground", BlendMode::normal, true},   {"Normal", BlendMode::normal, true},
                            {"Multiply", BlendMode::multiply, true}, {"Screen", BlendMode::screen, true},
                            {"Overlay", BlendMode::overlay, true},  {"Dodge", BlendMode::normal, true},
                            {"Hidden", BlendMode::normal, false}};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(record.base.layers[i].name, layers[i].name);
        EXPECT_EQ(record.base.layers[i].blend, layers[i].mode) << layers[i].name << " (an unknown op is normal)";
        EXPECT_EQ(record.base.layers[i].visible, layers[i].visible) << layers[i].name;
    }
    const auto picture = renderPaper(record);
    ASSERT_TRUE(picture);
    const double ground[] = {120 / 255.0, 160 / 255.0, 200 / 255.0}, top[] = {200 / 255.0, 80 / 255.0, 40 / 255.0};
    // One mode for each four-pixel column of the 20-pixel picture, left to right; the last is the
    // fallback of "Dodge".
    const BlendMode modes[] = {BlendMode::normal, BlendMode::multiply, BlendMode::screen, BlendMode::overlay, BlendMode::normal};
    for (int quarter = 0; quarter < 5; ++quarter) {
        // Samples x = 2, 6, 10, 14 and 18, inside each column and away from its neighbours.
        const QRgb seen = picture->pixel(quarter * 4 + 2, 2);
        const int got[] = {qRed(seen), qGreen(seen), qBlue(seen)};
        for (int c = 0; c < 3; ++c) {
            // The upper layers cover the opaque ground at 0.6. For multiply in red: 120 × 200 /
            // 255 = 94.1, then 0.4 × 120 + 0.6 × 94.1 = 104.5, so 102 to 106 pass.
            const double wanted = 0.4 * ground[c] + 0.6 * blend(modes[quarter], ground[c], top[c]);
            EXPECT_NEAR(got[c], wanted * 255, 2.5) << "column " << quarter << " channel " << c;
        }
    }
}

TEST_F(LayeredFilesTest, APictureBecomesADrawingOfItsSizeOnALayerNamedAfterTheFile) {
    QImage source(30, 20, QImage::Format_RGBA8888);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) source.setPixelColor(x, y, QColor(x * 8, y * 12, 100, x < 15 ? 255 : 128));
    for (const char* format : {"png", "jpg"}) {
        SCOPED_TRACE(format);
        const QString path = folder.filePath(QStringLiteral("Harbour.%1").arg(format));
        ASSERT_TRUE(source.save(path, format, 100));
        // The saved file is read back as the reference, because JPEG drops alpha and changes
        // colours; comparing with `source` would blame the import for that.
        const QImage saved(path);
        const DrawingRecord record = decodeDrawing(drawingFromLayeredFile(path));
        ASSERT_TRUE(record.paper);
        EXPECT_EQ(*record.paper, (PaperSize{30, 20}));
        ASSERT_EQ(record.base.layers.size(), 1u);
        EXPECT_EQ(record.base.layers[0].name, QStringLiteral("Harbour.%1").arg(format).toStdString());
        const auto picture = renderPaper(record);
        ASSERT_TRUE(picture);
        EXPECT_LE(largestDifference(*picture, overWhite(saved.convertToFormat(QImage::Format_RGBA8888))), 1);
    }
}

TEST_F(LayeredFilesTest, DamagedAndHostileFilesAreRefusedWithTheirNamesAndNothingChanges) {
    // The library lives in a subfolder, so the bad files written beside it are not among its own.
    DrawingLibrary library(folder.filePath("data"));
    library.load();
    library.create();
    const auto before = library.drawings().size();
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImage(64, 64, QImage::Format_RGB32).save(&buffer, "JPEG");
    }
    QFile fixture(QStringLiteral(INKVALE_TEST_FIXTURES "/every-blend-mode.ora"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray ora = fixture.readAll();
    // A PNG header claiming 100000 × 100000 pixels.
    QByteArray huge = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000186a0000186a00806000000");
    huge.append(QByteArray::fromHex("a8520bc8"));
    struct Bad { const char* name; QByteArray bytes; };
    // The halved .ora loses its end, where a ZIP archive keeps its directory. The huge PNG is a
    // header with no pixels behind it; at four bytes a pixel its claimed size would take 40 GB.
    const Bad files[] = {
        {"noise.png", QByteArray("this is no picture at all")},
        {"cut.jpg", jpeg.left(jpeg.size() / 2)},
        {"cut.ora", ora.left(ora.size() / 2)},
        {"noise.ora", QByteArray(300, 'x')},
        {"huge.png", huge},
    };
    for (const Bad& bad : files) {
        SCOPED_TRACE(bad.name);
        const QString path = folder.filePath(bad.name);
        writeFile(path, bad.bytes);
        // Only a DrawingLibraryError counts as a refusal; another exception type escapes and fails
        // the test. ADD_FAILURE does not stop the loop, so the remaining files are still tried.
        try {
            library.importFile(path);
            ADD_FAILURE() << "imported";
        } catch (const DrawingLibraryError& error) {
            EXPECT_TRUE(error.message().contains(bad.name)) << error.message().toStdString();
        }
        EXPECT_EQ(library.drawings().size(), before);
    }
    // The good ones come in, titled after the file.
    const DrawingEntry entry = library.importFile(QStringLiteral(INKVALE_TEST_FIXTURES "/every-blend-mode.ora"));
    EXPECT_EQ(entry.title, "every-blend-mode");
    EXPECT_EQ(library.drawings().size(), before + 1);
}

TEST_F(LayeredFilesTest, OnlyPicturesAndOpenRasterFilesAreTakenAsLayeredImports) {
    struct Case { const char* path; bool layered; };
    // The extension counts in either case, and a bare "ora" without a dot is not one.
    for (const Case c : {Case{"a.ora", true}, Case{"b.PNG", true}, Case{"c.jpeg", true}, Case{"d.JPG", true},
                         Case{"e.inkvale", false}, Case{"f.gif", false}, Case{"ora", false}})
        EXPECT_EQ(isLayeredImport(c.path), c.layered) << c.path;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    // Set before the application and any test exist, so default data paths on Linux lead into the
    // temporary folder and not the user's own. `home` is declared first and so removed last, after
    // `app` is gone.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
