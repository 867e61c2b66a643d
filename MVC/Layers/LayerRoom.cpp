/*
 * Decides whether one more layer fits, first by the layer limit and then by memory. The need is
 * counted for all layers including the new one and compared with what availableMemory answers,
 * either from /proc/meminfo or from a replacement source. When the free memory is unknown or the
 * paper is empty, the layer limit alone decides.
 */
#include "LayerRoom.h"

#include "Layers.h"

#include <QFile>
#include <QLocale>

namespace {

// The static inside the function is created at first use, so it does not depend on initialisation
// order. While it is empty the system is asked.
std::function<std::optional<uint64_t>()>& memorySource() {
    static std::function<std::optional<uint64_t>()> source;
    return source;
}

std::optional<uint64_t> systemAvailableMemory() {
    QFile info(QStringLiteral("/proc/meminfo"));
    if (!info.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
    while (!info.atEnd()) {
        const QByteArray line = info.readLine(256);
        if (!line.startsWith("MemAvailable:")) continue;
        // simplified() folds the padding into single spaces, so "MemAvailable:   8000000 kB" has
        // its number at index 1, giving 8192000000 bytes.
        const QList<QByteArray> parts = line.simplified().split(' ');
        bool ok = false;
        const qulonglong kilobytes = parts.size() >= 2 ? parts[1].toULongLong(&ok) : 0;
        if (ok) return uint64_t(kilobytes) * 1024;
    }
    return std::nullopt;
}

}  // namespace

std::optional<uint64_t> availableMemory() { return memorySource() ? memorySource()() : systemAvailableMemory(); }

void setAvailableMemorySource(std::function<std::optional<uint64_t>()> source) { memorySource() = std::move(source); }

QString readableBytes(uint64_t bytes) {
    const QLocale english(QLocale::English);
    // Units are decimal: 4194304 bytes read "4.2 MB", 16777216 read "17 MB" and 3400000000 read
    // "3.4 GB".
    const double mb = double(bytes) / 1e6;
    if (mb < 1000) return english.toString(mb, 'f', mb < 10 ? 1 : 0) + QStringLiteral(" MB");
    return english.toString(mb / 1000, 'f', 1) + QStringLiteral(" GB");
}

LayerRoom roomForAnotherLayer(size_t layers, PaperSize paper) {
    if (layers + 1 > kMostLayers)
        return {false, QStringLiteral("A drawing holds at most %1 layers.").arg(kMostLayers)};
    const auto free = availableMemory();
    if (!free || paper.isEmpty()) return {};
    // The sides are widened to 64 bits before multiplying. A 2048 × 2048 paper takes 16777216
    // bytes a layer, so a fourth layer needs 67108864 in total.
    const uint64_t perLayer = uint64_t(paper.width) * uint64_t(paper.height) * 4;
    const uint64_t needed = perLayer * (layers + 1);
    if (needed <= *free) return {};
    return {false, QStringLiteral("No more layers fit: %1 layers of %2 × %3 pixels need %4, and this computer has %5 free.")
                       .arg(layers + 1)
                       .arg(paper.width)
                       .arg(paper.height)
                       .arg(readableBytes(needed), readableBytes(*free))};
}
