#pragma once
// Whether a drawing has room for another layer on this machine, and if not, why in words a
// person can read. Each layer may keep a picture of the paper's size (4 bytes a pixel) while
// it is drawn; the layers together must fit in the memory the system has free, and a drawing
// holds at most kMostLayers layers.
#include "Canvas.h"  // PaperSize

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

struct LayerRoom {
    bool fits = true;
    QString why;  // empty when it fits
};

// Room for one more layer above `layers` on `paper`.
LayerRoom roomForAnotherLayer(size_t layers, PaperSize paper);

// The bytes of memory the system has free for programs (Linux: MemAvailable), or nothing
// when it cannot tell (then only the layer count limits).
std::optional<uint64_t> availableMemory();
// Replaces the answer of availableMemory (tests); empty: the system's again.
void setAvailableMemorySource(std::function<std::optional<uint64_t>()> source);

// "12.6 MB", "3.4 GB": bytes as a person reads them.
QString readableBytes(uint64_t bytes);
