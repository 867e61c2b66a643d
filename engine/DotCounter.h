#pragma once
// A running count of the dots brushes have encoded since the process started, for tools and
// benchmarks that report how much a drawing cost. Brushes add to it as they encode.
#include <cstdint>

namespace dotCounter {
uint64_t total();
void add(uint64_t dots);
}  // namespace dotCounter
