// Memory across switches between drawings, as the keeper switches them in the app: 20 drawings,
// each holding one 12-megapixel photo (4000 × 3000, a stamp over the paper), opened one after
// another on a 1024 × 768 canvas, then 100 switches between the last two. Counters: resident
// memory just after the first switch and at the end (MB), and the growth between them in
// photos (48 MB of RGBA each). Headless (EGL): no display needed.
#include "BenchCanvas.h"
#include "DrawingFile.h"
#include "Keeping/DrawingKeeper.h"
#include "Keeping/DrawingLibrary.h"
#include "Keeping/DrawingSwitch.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <unistd.h>

namespace {

constexpr int kDrawings = 20;
constexpr int kBackAndForth = 100;
constexpr QSize kPhoto{4000, 3000};
constexpr double kPhotoMB = 4000.0 * 3000.0 * 4 / (1024 * 1024);

double residentMB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A photo of its own for drawing `n`: soft gradients in a tint of its own (every pixel differs
// from the other drawings' photos, so no two share a texture).
std::vector<uint8_t> photoPNG(int n) {
    QImage image(kPhoto, QImage::Format_RGBA8888);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            row[x * 4 + 0] = uchar((x / 16 + n * 11) & 0xff);
            row[x * 4 + 1] = uchar((y / 12 + n * 29) & 0xff);
            row[x * 4 + 2] = uchar((x + y) / 28 + n * 7);
            row[x * 4 + 3] = 255;
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 50);
    return {png.begin(), png.end()};
}

void BM_SwitchThroughPhotos(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir data;
        DrawingLibrary library(data.path());
        library.load();
        std::vector<QString> ids;
        for (int n = 0; n < kDrawings; ++n) {
            DrawingRecord record;
            const auto png = std::make_shared<const std::vector<uint8_t>>(photoPNG(n));
            const std::string id = contentTextureID(*png);
            record.textures[id] = std::make_shared<const DrawingTexture>(id, png);
            DrawingElement stamp;
            stamp.type = DrawingElement::Type::chartlet;
            stamp.index = 1;
            stamp.textureID = id;
            stamp.center = {512, 384};
            stamp.size = {800, 600};
            record.elements.push_back(stamp);
            // And a stroke of a textured brush the drawing brings with it.
            QImage dot(32, 32, QImage::Format_RGBA8888);
            dot.fill(QColor::fromHsv(n * 17, 200, 120));
            QByteArray dotBytes;
            QBuffer dotBuffer(&dotBytes);
            dotBuffer.open(QIODevice::WriteOnly);
            dot.save(&dotBuffer, "PNG");
            const auto dotPNG = std::make_shared<const std::vector<uint8_t>>(dotBytes.begin(), dotBytes.end());
            const std::string dotID = contentTextureID(*dotPNG);
            record.textures[dotID] = std::make_shared<const DrawingTexture>(dotID, dotPNG);
            DrawingBrush brush;
            brush.name = "Pencil";
            brush.textureID = dotID;
            brush.opacity = 1;
            brush.pointSize = 8;
            brush.color = std::array<double, 4>{0.1, 0.1, 0.1, 1};
            record.brushes.push_back(brush);
            DrawingElement strip;
            strip.type = DrawingElement::Type::strip;
            strip.index = 2;
            strip.brush = 0;
            strip.color = {0.1f, 0.1f, 0.1f, 1};
            strip.lines = std::make_shared<const std::vector<MLLine>>(std::vector<MLLine>{{{100, 700}, {900, 650}, 8, 1, std::nullopt}});
            record.elements.push_back(strip);
            const DrawingEntry entry = library.create();
            writeDrawingFile(entry.filePath.toStdString(), encodeDrawing(record));
            ids.push_back(entry.id);
        }
        auto canvas = benchCanvas(1024, 768, 1);
        DrawingKeeper keeper;
        library.setOpenID(ids[0]);
        attachKeeper(library, keeper);
        keeper.keep(canvas);
        state.ResumeTiming();

        // A switch, then the drawing screen's next frame (which hands the GPU its work, so
        // the driver can free what the switch let go).
        auto show = [&](const QString& id) {
            if (!switchToDrawing(library, keeper, id).isEmpty()) state.SkipWithError("a switch failed");
            canvas->presentScreenTarget();
        };
        show(ids[1]);
        const double first = residentMB();
        for (int n = 2; n < kDrawings; ++n) show(ids[size_t(n)]);
        for (int i = 0; i < kBackAndForth; ++i) show(ids[size_t(kDrawings - 2 + (i + 1) % 2)]);
        const double end = residentMB();
        state.counters["first_MB"] = first;
        state.counters["end_MB"] = end;
        state.counters["growth_photos"] = (end - first) / kPhotoMB;
        state.counters["textures"] = double(canvas->textures().size());
        state.counters["brushes"] = double(canvas->registeredBrushes().size());
    }
}
BENCHMARK(BM_SwitchThroughPhotos)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
