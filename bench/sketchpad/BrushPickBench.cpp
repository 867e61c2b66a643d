// Memory of brush picks: the drawing screen applies a catalog brush every time the user
// picks one. After every entry has been picked once, further picks must not add memory.
// Prints the process's resident memory after the first 40 picks and after 10,000.
#include "BenchCanvas.h"
#include "SketchPad/View/ApplyBrush.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <unistd.h>

namespace {

// Resident memory in MB (llvmpipe keeps textures in process memory).
double residentMB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Every catalog entry, then the pencil and the crayon, round and round.
std::vector<BrushChoice> pickCycle() {
    std::vector<BrushChoice> choices;
    for (const auto& [category, entries] : brushCatalog())
        for (const auto& entry : entries)
            choices.push_back({BrushSelectionType::brush, std::make_shared<BrushSelectedModel>(category, entry), 20, 0.8,
                               platform::Color::black()});
    choices.push_back({BrushSelectionType::pencil, nullptr, 5, 1, platform::Color::black()});
    choices.push_back({BrushSelectionType::crayon, nullptr, 9, 1, platform::Color::black()});
    choices.push_back({BrushSelectionType::eraser, nullptr, 30, 1, platform::Color::black()});
    return choices;
}

void BM_BrushPicks(benchmark::State& state) {
    const int picks = int(state.range(0));
    for (auto _ : state) {
        auto canvas = benchCanvas(1024, 768, 2);  // also points the bundle at the brush textures
        const auto cycle = pickCycle();
        finish(*canvas);
        double after40 = 0;
        for (int i = 0; i < picks; ++i) {
            applyBrush(*canvas, cycle[size_t(i) % cycle.size()]);
            if (i + 1 == 40) {
                finish(*canvas);
                after40 = residentMB();
            }
        }
        finish(*canvas);
        const double after = residentMB();
        state.counters["catalog"] = double(cycle.size());
        state.counters["MB_after_40"] = after40;
        state.counters["MB_after_all"] = after;
        state.counters["MB_added"] = after - after40;
        state.counters["textures"] = double(canvas->textures().size());
        state.counters["brushes"] = double(canvas->registeredBrushes().size());
    }
}
BENCHMARK(BM_BrushPicks)->Arg(10'000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
