#pragma once
// A picture of the drawing screen kept beside a drawing file (`<name>.screen`), so that opening
// the drawing again can show it at once instead of redrawing every stroke. It holds the screen
// target's pixels with what they depend on (the target's size, viewport and scales, and the
// engine's render version) and which
// record they show: the number of elements and a hash of the drawing file's bytes. The file is
// only ever a shortcut: one that is missing, damaged, or for another record or screen is
// ignored, and the drawing is redrawn from its record.
#include "RedrawSnapshots.h"
#include "RenderVersion.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct ScreenPicture {
    RedrawSnapshots::Key key;
    uint32_t renderVersion = kRenderVersion;  // part of the key: how the pixels were drawn
    uint64_t elements = 0;             // the record's elements it shows, in order
    QByteArray recordHash;             // drawingFileHash of the file holding that record
    std::vector<uint8_t> pixels;       // RGBA8, key.width × key.height, row 0 at the top
};

// The picture file kept for a drawing file: beside it, named after it.
QString screenPicturePath(const QString& drawingPath);
// The hash that ties a picture to the file's bytes. Any thread.
QByteArray drawingFileHash(const std::vector<uint8_t>& fileBytes);
// Writes the picture (compressed) through QSaveFile. Any thread. Why it failed, or nothing.
QString writeScreenPicture(const QString& path, const ScreenPicture& picture);
// The picture kept at `path`, or nothing when there is none, it cannot be read whole or it was
// drawn under another render version. Any thread.
std::optional<ScreenPicture> readScreenPicture(const QString& path);
