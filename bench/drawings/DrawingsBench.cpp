// The "Drawings" screen over a library of 500 drawings of 200 strokes each (four different
// drawings, each kept 125 times), in a 1024 × 768 window at scale 1:
//   BM_FirstScreenful  from the click to the tiles on screen, and until every visible tile
//                      has its thumbnail (cold: no thumbnails cached yet; warm: cached);
//   BM_ScrollThrough   scrolling to the end a tenth of a screen per frame while thumbnails
//                      arrive: the longest frame, and the thumbnails and memory held after.
// Run under xvfb-run with QT_QPA_PLATFORM=xcb.
#include "BenchCanvas.h"
#include "Drawings/DrawingsVC.h"
#include "Drawings/View/DrawingTile.h"
#include "DrawingFile.h"
#include "Keeping/DrawingLibrary.h"
#include "Keeping/ThumbnailCache.h"
#include "support/QtTestApp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <unistd.h>

namespace {

// Ids are padded to three digits below, so names keep one width and sort in number order up to
// 999.
constexpr int kDrawings = 500;
constexpr int kStrokes = 200;
constexpr QSize kWindow{1024, 768};

// The second field of statm is the resident set in pages, so it is multiplied by the page size to
// get bytes, then divided down to MB. If the file can't be read the counts stay 0 and so does the
// result.
double residentMB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The library's folder, made once per run.
const QString& libraryFolder() {
    // Static, so the folder outlives all the galleries and is removed when the process exits. The
    // first call pays for making the library, which is why the benchmarks call this function
    // before their clocks start.
    static QTemporaryDir data;
    static const bool made = [] {
        const QDir folder(QDir(data.path()).filePath(DrawingLibrary::kFolderName));
        QDir().mkpath(folder.path());
        std::vector<QByteArray> variants;
        for (int v = 0; v < 4; ++v) {
            auto canvas = benchCanvas(1024, 768, 1);
            // The last argument is the number of the first stroke: variant 0 paints strokes 0 to
            // 199 and variant 3 strokes 600 to 799, so the four drawings differ.
            paintStrokes(*canvas, kStrokes, 24, v * kStrokes);
            const auto bytes = encodeDrawing(recordDrawing(*canvas));
            variants.emplace_back(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        }
        // Drawing i takes variant i % 4. For i = 5 that gives drawing-005 with variant 1 and the
        // title "Drawing 6". Each drawing is a pair of files sharing one id, the drawing itself
        // and its JSON description.
        for (int i = 0; i < kDrawings; ++i) {
            const QString id = QStringLiteral("drawing-%1").arg(i, 3, 10, QChar('0'));
            QFile file(folder.filePath(id + DrawingLibrary::kSuffix));
            if (!file.open(QIODevice::WriteOnly)) return false;
            file.write(variants[size_t(i) % variants.size()]);
            QFile side(folder.filePath(id + ".json"));
            if (!side.open(QIODevice::WriteOnly)) return false;
            side.write(QJsonDocument(QJsonObject{{"title", QStringLiteral("Drawing %1").arg(i + 1)},
                                                 {"created", "2026-01-01T10:00:00.000"}, {"width", 1024}, {"height", 768}})
                           .toJson());
        }
        return true;
    }();
    // Stays empty if a file couldn't be opened for writing.
    static const QString path = made ? data.path() : QString();
    return path;
}

// The screen is built on a reference to the library, so the library is declared first: members are
// destroyed in reverse order and the screen goes before it.
struct Gallery {
    DrawingLibrary library{libraryFolder()};
    std::unique_ptr<DrawingsVC> screen;

    // The click: the library read and the screen shown with its tiles laid out.
    void open() {
        library.load();
        screen = std::make_unique<DrawingsVC>(library, nullptr);
        QWidget* view = screen->view();
        view->resize(kWindow);
        view->show();
        // Delivers the events that resizing and showing have queued, so callers can ask for tiles
        // as soon as open() returns.
        QCoreApplication::processEvents();
    }
    std::vector<DrawingTile*> visibleTiles() {
        std::vector<DrawingTile*> tiles;
        auto* grid = screen->rootView()->grid;
        // Item frames are in content coordinates, so the viewport is moved down by the scroll
        // value: scrolled to 300 with a height of 700, it covers y 300 to 999. Tiles that are only
        // partly inside count too.
        const QRect visible(QPoint(0, grid->verticalScrollBar()->value()), grid->viewport()->size());
        for (int i = 0; i < grid->numberOfItems(); ++i)
            if (grid->frameForItem(i).toRect().intersects(visible)) tiles.push_back(static_cast<DrawingTile*>(grid->cellForItem(i)));
        return tiles;
    }
    // Asks for the visible tiles afresh on each call, so it can be polled between rounds of
    // events. With no visible tile it is true at once.
    bool visibleHaveThumbnails() {
        for (DrawingTile* tile : visibleTiles())
            if (!tile->hasThumbnail()) return false;
        return true;
    }
};

void clearThumbnails() { QDir(QDir(libraryFolder()).filePath(DrawingLibrary::kThumbnailFolderName)).removeRecursively(); }

void firstScreenful(benchmark::State& state, bool cached) {
    qtTestApp(true);
    libraryFolder();
    // The warm-up gallery goes on past its visible thumbnails until the cache reports idle. It is
    // destroyed at the end of this block, so the timed galleries start with a library and screen
    // of their own.
    if (cached) {
        Gallery warmUp;
        warmUp.open();
        while (!warmUp.visibleHaveThumbnails()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        while (!warmUp.screen->thumbnails().isIdle()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    // Overwritten on every pass, so the counters describe the last of the three passes, while the
    // reported time is taken over all of them.
    double tilesMs = 0, thumbnailsMs = 0, visible = 0;
    for (auto _ : state) {
        // Done before the clock starts, so deleting the thumbnails isn't timed.
        if (!cached) clearThumbnails();
        QElapsedTimer clock;
        clock.start();
        // Made after the clock starts, so building and loading the library count towards both
        // times.
        Gallery gallery;
        gallery.open();
        tilesMs = double(clock.nsecsElapsed()) / 1e6;
        while (!gallery.visibleHaveThumbnails()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        thumbnailsMs = double(clock.nsecsElapsed()) / 1e6;
        visible = double(gallery.visibleTiles().size());
        // The manual time is in seconds, so 250 ms is passed as 0.25. Destroying the gallery comes
        // after this and isn't counted.
        state.SetIterationTime(thumbnailsMs / 1000);
    }
    state.counters["tiles_ms"] = tilesMs;
    state.counters["thumbnails_ms"] = thumbnailsMs;
    state.counters["visible_tiles"] = visible;
}

void BM_FirstScreenfulCold(benchmark::State& state) { firstScreenful(state, false); }
void BM_FirstScreenfulWarm(benchmark::State& state) { firstScreenful(state, true); }
BENCHMARK(BM_FirstScreenfulCold)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstScreenfulWarm)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ScrollThrough(benchmark::State& state) {
    qtTestApp(true);
    libraryFolder();
    for (auto _ : state) {
        clearThumbnails();
        Gallery gallery;
        gallery.open();
        // Read once the first screen is open, so MB_added holds only what scrolling adds.
        const double before = residentMB();
        QScrollBar* bar = gallery.screen->rootView()->grid->verticalScrollBar();
        // At least 1, as a step of 0 would never reach the end. A viewport 700 high gives 70.
        const int step = std::max(1, gallery.screen->rootView()->grid->viewport()->height() / 10);
        double longest = 0;
        int frames = 0, held = 0;
        QElapsedTimer clock;
        clock.start();
        // The scroll bar clamps values to its maximum, so the last step lands exactly on it and
        // ends the loop.
        while (bar->value() < bar->maximum()) {
            QElapsedTimer frame;
            frame.start();
            bar->setValue(bar->value() + step);
            // repaint() paints before it returns, which puts the painting inside this frame's
            // time. processEvents() then handles what is already queued without waiting for
            // thumbnails still to come.
            gallery.screen->view()->repaint();
            QCoreApplication::processEvents();
            longest = std::max(longest, double(frame.nsecsElapsed()) / 1e6);
            held = std::max(held, gallery.screen->thumbnailsHeld());
            ++frames;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        state.counters["frames"] = frames;
        state.counters["longest_frame_ms"] = longest;
        state.counters["thumbnails_held_max"] = held;
        // Taken while the gallery is still alive, so the thumbnails it holds at the end are
        // included.
        state.counters["MB_added"] = residentMB() - before;
    }
}
BENCHMARK(BM_ScrollThrough)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// This main sets up nothing for Qt, so each benchmark calls qtTestApp before it touches a widget.
BENCHMARK_MAIN();
