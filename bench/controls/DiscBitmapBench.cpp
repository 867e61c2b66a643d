// Time to generate the colour map's disc bitmap for a square side in points.
#include "colormap/ColorMap.h"

#include <benchmark/benchmark.h>

namespace {

void BM_DiscBitmap(benchmark::State& state)
{
    const double side = double(state.range(0));
    for (auto _ : state) {
        inkvale::DiscBitmap bitmap = inkvale::generateDiscBitmap(side, side);
        benchmark::DoNotOptimize(bitmap.bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_DiscBitmap)->Arg(188)->Arg(300)->Arg(400)->Unit(benchmark::kMillisecond);

} // namespace
