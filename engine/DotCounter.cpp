/*
 * Keeps one file-local total that add() raises and total() reads.
 */
#include "DotCounter.h"

namespace {
uint64_t encoded = 0;
}

uint64_t dotCounter::total() { return encoded; }
void dotCounter::add(uint64_t dots) { encoded += dots; }
