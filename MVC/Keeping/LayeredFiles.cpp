/*
 * Converts between layered image files and drawing records. On the way in, an OpenRaster image or
 * a flat picture is checked against the paper limits, each visible piece becomes a PNG texture
 * with one stamp on its own layer, and the finished record is encoded as a drawing file. On the
 * way out, a temporary canvas draws the whole record once and then each layer by itself, and the
 * snapshots become the OpenRaster layers. Imported records use content scale 1, so points and file
 * pixels are the same thing.
 */
#include "LayeredFiles.h"

#include "Canvas.h"
#include "DrawingPicture.h"
#include "Paper.h"
#include "RenderTarget.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace {

// Pictures declaring more pixels than this are refused before anything is decoded.
constexpr qint64 kMostPicturePixels = 150'000'000;

QString fileName(const QString& path) { return QFileInfo(path).fileName(); }

BlendMode blendOf(const std::string& compositeOp) {
    if (compositeOp == kOpenRasterMultiply) return BlendMode::multiply;
    if (compositeOp == kOpenRasterScreen) return BlendMode::screen;
    if (compositeOp == kOpenRasterOverlay) return BlendMode::overlay;
    return BlendMode::normal;  // src-over, and the modes a drawing does not have
}

std::string_view compositeOpOf(BlendMode mode) {
    switch (mode) {
    case BlendMode::normal: return kOpenRasterSrcOver;
    case BlendMode::multiply: return kOpenRasterMultiply;
    case BlendMode::screen: return kOpenRasterScreen;
    case BlendMode::overlay: return kOpenRasterOverlay;
    }
    return kOpenRasterSrcOver;
}

void checkPaper(int width, int height) {
    if (width < 1 || height < 1 || width > kMostPaperSide || height > kMostPaperSide)
        throw LayeredFileError(QStringLiteral("It is %1 × %2 pixels; a drawing is at most %3 pixels a side.")
                                   .arg(width)
                                   .arg(height)
                                   .arg(kMostPaperSide)
                                   .toStdString());
}

// The picture as a stamp's texture: PNG bytes and the id a drawing file gives them.
std::shared_ptr<const DrawingTexture> texture(const QImage& picture) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG")) throw LayeredFileError("A picture could not be encoded.");
    auto bytes = std::make_shared<const std::vector<uint8_t>>(png.begin(), png.end());
    // The id is made from the PNG bytes and becomes the key in the record's texture table, which
    // is how a stamp finds its picture.
    return std::make_shared<DrawingTexture>(contentTextureID(*bytes), bytes);
}

// A stamp of the picture with its top left corner at (x, y), one pixel to one paper pixel.
DrawingElement stamp(const DrawingTexture& texture, int x, int y, int width, int height, LayerID layer, int index) {
    DrawingElement element;
    element.type = DrawingElement::Type::chartlet;
    element.index = index;
    element.layer = layer;
    element.textureID = texture.id;
    // Stamps are placed by their centre; dividing by 2.0 keeps the half pixel of odd sizes, so a
    // picture 101 pixels wide at x = 10 is centred at 60.5.
    element.center = CGPoint{x + width / 2.0, y + height / 2.0};
    element.size = CGSize{double(width), double(height)};
    element.angle = 0.0;
    return element;
}

DrawingRecord blankRecord(int width, int height) {
    DrawingRecord record;
    record.contentScaleFactor = 1;
    record.paper = PaperSize{width, height};
    // Callers add their own layers with ids from 1, so whatever layers a new record starts with
    // must go first.
    record.base.layers.clear();
    return record;
}

// The last two bytes of a complete JPEG are its end-of-image marker.
bool jpegIsWhole(const QByteArray& data) {
    // Some files carry padding after the marker, so zeros, line ends and spaces are dropped first.
    // Only the last 64 bytes are looked at: with more than 62 bytes of padding the marker is not
    // found and the file counts as cut short.
    QByteArray tail = data.right(64);
    while (tail.endsWith('\0') || tail.endsWith('\n') || tail.endsWith('\r') || tail.endsWith(' ')) tail.chop(1);
    return tail.endsWith("\xFF\xD9");
}

}  // namespace

bool isLayeredImport(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("ora") || suffix == QLatin1String("png") || suffix == QLatin1String("jpg") ||
           suffix == QLatin1String("jpeg");
}

DrawingRecord drawingFromOpenRaster(const OpenRasterImage& image) {
    checkPaper(image.width, image.height);
    if (image.layers.empty()) throw LayeredFileError("It has no layers.");
    // Checked before the loop, so that no texture is encoded for a file that will be refused
    // anyway.
    if (image.layers.size() > kMostLayers)
        throw LayeredFileError(QStringLiteral("It has %1 layers; a drawing holds at most %2.").arg(image.layers.size()).arg(kMostLayers).toStdString());
    DrawingRecord record = blankRecord(image.width, image.height);
    LayerID id = 1;
    int index = 0;
    // The file lists its layers top first; the stack goes bottom first.
    for (auto layer = image.layers.rbegin(); layer != image.layers.rend(); ++layer, ++id) {
        LayerProperties properties;
        properties.id = id;
        properties.name = layer->name.empty() ? LayerProperties::defaultName(id) : layer->name;
        properties.opacity = std::clamp(layer->opacity, 0.0, 1.0);
        properties.visible = layer->visible;
        properties.blend = blendOf(layer->compositeOp);
        record.base.layers.push_back(properties);
        const OpenRasterPixels& pixels = layer->pixels;
        // A layer without pixels stays in the stack with its name, opacity and mode, but gets no
        // stamp.
        if (pixels.width <= 0 || pixels.height <= 0) continue;
        if (pixels.width > kMostPaperSide || pixels.height > kMostPaperSide)
            throw LayeredFileError(QStringLiteral("Its layer “%1” is %2 × %3 pixels; a layer is at most %4 pixels a side.")
                                       .arg(QString::fromStdString(properties.name))
                                       .arg(pixels.width)
                                       .arg(pixels.height)
                                       .arg(kMostPaperSide)
                                       .toStdString());
        const QImage picture(pixels.rgba.data(), pixels.width, pixels.height, pixels.width * 4, QImage::Format_RGBA8888);
        // A layer wholly off the paper shows nothing: it keeps its place in the stack only.
        if (layer->x >= image.width || layer->y >= image.height || layer->x + pixels.width <= 0 || layer->y + pixels.height <= 0)
            continue;
        auto made = texture(picture);
        record.textures[made->id] = made;
        // The index counts stamps, not layers, so it can fall behind the layer id when layers are
        // skipped.
        record.elements.push_back(stamp(*made, layer->x, layer->y, pixels.width, pixels.height, id, ++index));
    }
    // The loop leaves the id one past the top layer: after three layers it is 4, the next free id,
    // and layer 3 at the top becomes the current one.
    record.base.nextID = id;
    record.currentLayer = id - 1;
    return record;
}

DrawingRecord drawingFromPicture(const QImage& picture, const QString& name) {
    checkPaper(picture.width(), picture.height());
    DrawingRecord record = blankRecord(picture.width(), picture.height());
    LayerProperties layer;
    layer.id = 1;
    // Trimming serves only to spot a blank name; otherwise the name is kept as given.
    layer.name = name.trimmed().isEmpty() ? LayerProperties::defaultName(1) : name.toStdString();
    record.base.layers.push_back(layer);
    record.base.nextID = 2;
    // Brought to one pixel format first, so the texture does not depend on the format the reader
    // chose.
    auto made = texture(picture.convertToFormat(QImage::Format_RGBA8888));
    record.textures[made->id] = made;
    record.elements.push_back(stamp(*made, 0, 0, picture.width(), picture.height(), 1, 1));
    record.currentLayer = 1;
    return record;
}

std::vector<uint8_t> drawingFromLayeredFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    DrawingRecord record;
    if (suffix == QLatin1String("ora")) {
        try {
            record = drawingFromOpenRaster(readOpenRaster(path.toStdString()));
        } catch (const OpenRasterError& error) {
            // Callers get the reader's complaint as a LayeredFileError, the type used for the
            // other refusals here.
            throw LayeredFileError(error.what());
        }
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw LayeredFileError(file.errorString().toStdString());
        constexpr qint64 kMostBytes = qint64(1) << 30;
        // Asked before readAll, so that an oversized file is not pulled into memory.
        if (file.size() > kMostBytes) throw LayeredFileError("It is larger than 1 GB.");
        const QByteArray data = file.readAll();
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // The orientation stored in a photo is applied on reading, which can swap width and
        // height; drawingFromPicture therefore takes the paper's size from the turned picture, not
        // from the size read below.
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        if (!reader.canRead() || !size.isValid()) throw LayeredFileError("It is not a picture Inkvale can read.");
        // Multiplied in 64 bits: 50,000 × 50,000 is 2.5 billion, more than an int holds.
        if (qint64(size.width()) * size.height() > kMostPicturePixels)
            throw LayeredFileError(QStringLiteral("It is %1 × %2 pixels, more than a drawing can hold.").arg(size.width()).arg(size.height()).toStdString());
        checkPaper(size.width(), size.height());
        const QByteArray format = reader.format();
        // A JPEG decoder may fill in the missing rest of a truncated file and still report
        // success, so the end marker is checked separately.
        if ((format == "jpeg" || format == "jpg") && !jpegIsWhole(data)) throw LayeredFileError("The picture is cut short.");
        QImage picture = reader.read();
        if (picture.isNull()) throw LayeredFileError(("The picture is damaged (" + reader.errorString() + ").").toStdString());
        record = drawingFromPicture(picture, fileName(path));
    }
    try {
        return encodeDrawing(record);
    } catch (const std::exception& error) {
        throw LayeredFileError(error.what());
    }
}

LayeredPicture layersOfDrawing(const DrawingRecord& record, QSizeF canvasSize) {
    // Factor 1 asks for the paper's own pixels; they are turned back into points because the
    // canvas takes its size in points and multiplies by the scale.
    const QSize pixels = paperPictureSize(record, 1, canvasSize);
    const double scale = paperScale(record);
    const CGSize extent{Canvas::pointsForPixels(pixels.width(), scale), Canvas::pointsForPixels(pixels.height(), scale)};
    auto canvas = Canvas::make<Canvas>({{0, 0}, extent}, scale);
    canvas->setRedrawSnapshotsEnabled(false);
    canvas->layoutSubviews();
    if (!canvas->screenTarget() || !canvas->screenTarget()->texture())
        throw LayeredFileError(QStringLiteral("At %1 × %2 pixels the drawing is more than this computer's graphics can draw at once.")
                                   .arg(pixels.width())
                                   .arg(pixels.height())
                                   .toStdString());
    restoreDrawing(canvas, record);
    auto take = [&canvas]() {
        const auto shot = canvas->snapshot();
        if (!shot || shot->width <= 0 || shot->height <= 0) throw LayeredFileError("The drawing could not be drawn.");
        OpenRasterPixels out;
        out.width = shot->width;
        out.height = shot->height;
        out.rgba = shot->rgba;
        return out;
    };
    LayeredPicture result;
    // Has to be taken before the loop below, which hides layers on this same canvas.
    result.merged = take();
    result.image.width = result.merged.width;
    result.image.height = result.merged.height;

    // Each layer alone: the others hidden and it shown at full opacity in normal mode, by
    // operations added to this canvas's own record only for the picture.
    CanvasData& data = canvas->data();
    data.closeCurrentElement();
    // The length to return to after each layer; it is counted after the current element is closed,
    // so that nothing of the drawing lies beyond it.
    const size_t recorded = data.elements.size();
    // Kept as a copy from before any change, so the loop goes on reading the drawing's real
    // opacity, visibility and modes while the canvas shows altered ones.
    const LayerStack stack = canvas->layers();
    auto change = [](LayerOp::Kind kind, LayerID layer) {
        auto op = std::make_shared<LayerOp>();
        op->kind = kind;
        op->layer = layer;
        return op;
    };
    // Walked from the top down, because an OpenRaster image lists its top layer first.
    for (auto layer = stack.layers.rbegin(); layer != stack.layers.rend(); ++layer) {
        const LayerProperties& properties = layer->properties;
        for (const LayerState& other : stack.layers) {
            if (other.properties.id == properties.id || !other.properties.visible) continue;
            auto hide = change(LayerOp::Kind::visibility, other.properties.id);
            hide->visible = false;
            data.elements.push_back(hide);
        }
        // These three operations set only kind and layer, so they rely on the defaults of LayerOp
        // being visible, full opacity and normal mode.
        if (!properties.visible) data.elements.push_back(change(LayerOp::Kind::visibility, properties.id));
        if (properties.opacity != 1) data.elements.push_back(change(LayerOp::Kind::opacity, properties.id));
        if (properties.blend != BlendMode::normal) data.elements.push_back(change(LayerOp::Kind::blend, properties.id));
        // The added operations show only after a redraw, so this has to come before the snapshot.
        canvas->redraw(nullptr);
        OpenRasterLayer out;
        out.name = properties.name;
        // The real value travels beside pixels drawn at full opacity; a layer at 0.5 would
        // otherwise be faded twice when the file is shown.
        out.opacity = properties.opacity;
        out.visible = properties.visible;
        out.compositeOp = std::string(compositeOpOf(properties.blend));
        out.pixels = take();
        result.image.layers.push_back(std::move(out));
        // Without this cut the hide operations would pile up: a layer hidden in an earlier round
        // would stay hidden in its own, since a layer that was visible gets no operation to show
        // it.
        data.elements.resize(recorded);
    }
    return result;
}
