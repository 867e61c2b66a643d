/*
 * Copies a canvas's drawing into a plain record, packs the record into a zip of JSON, line records
 * and PNG images, and does both steps in reverse. Elements refer to brushes by index, to lines by
 * a range in one shared buffer and to textures by id, so each side must go through these in a
 * matching order. Decoding takes nothing in the file for granted: sizes, counts, numbers and
 * references are checked against the limits below before they are used. Restoring registers
 * textures and brushes, builds the elements and only then hands the finished data to the canvas.
 */
#include "DrawingFile.h"

#include "Brush.h"
#include "Canvas.h"
#include "CanvasData.h"
#include "Chartlet.h"
#include "Eraser.h"
#include "core/Files.h"
#include "gpu/Gpu.h"
#include "ZipContainer.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string_view>
#include <unordered_map>

// Contents: limits and messages · textures · recording · lines · encoding · decoding ·
// restoring · files. The zip container is in ZipContainer.cpp.

using nlohmann::json;

namespace {

// ---------------------------------------------------------------- limits and messages

constexpr const char* kFormat = "inkvale-drawing";
// Version 2 added the paper; its "sections" name the parts a file holds beyond version 1's,
// so that another part can join version 2 later: a reader refuses a file naming a part it
// does not know, and reads every file that names only parts it knows.
constexpr int kVersion = 2;
// A version 1 file is read without looking for sections, so its record has no paper and starts
// from a default LayerBase.
constexpr int kOldestVersion = 1;
constexpr const char* kPaperSection = "paper";
constexpr const char* kLayersSection = "layers";
// decodeWithinBounds refuses a file that names a section missing from this set. A new section
// therefore needs its name here, code in encodeDrawing to write it and code in decodeWithinBounds
// to read it.
const std::set<std::string>& knownSections() {
    static const std::set<std::string> known{kPaperSection, kLayersSection};
    return known;
}
// The largest contentScaleFactor accepted from version 2 on; zero and negative values are refused
// as well.
constexpr double kMaxContentScale = 16;

// "1 and 2", "1, 2 and 3".
std::string readableVersions() {
    std::string out;
    for (int v = kOldestVersion; v <= kVersion; ++v) {
        // For versions 1 and 2 nothing goes before the 1 and " and " goes before the 2. If
        // kVersion were 3, the 2 would get ", " and the 3 " and ".
        if (v > kOldestVersion) out += v == kVersion ? " and " : ", ";
        out += std::to_string(v);
    }
    return out;
}
constexpr const char* kDocumentEntry = "drawing.json";
constexpr const char* kLinesEntry = "lines.bin";

// What a file may declare before anything is allocated for it, per entry and for the whole
// file: a small file must not unpack into more than these, however its parts refer to each other.
constexpr uint64_t kMaxFileBytes = 1ull << 30;
// The unpacked size of drawing.json, 64 MiB. The two limits below bound what parsing that text may
// build in memory.
constexpr uint64_t kMaxDocumentBytes = 64ull << 20;
constexpr int kMaxDocumentDepth = 16;                 // nested lists and objects in drawing.json
constexpr uint64_t kMaxDocumentValues = 4ull << 20;   // numbers, texts, lists and objects in it
// Room for 7,456,540 whole lines of 72 bytes.
constexpr uint64_t kMaxLinesBytes = 512ull << 20;
// Holds for one PNG entry. TextureReader allows an entry the smaller of this and what is left of
// kMaxImagesBytes.
constexpr uint64_t kMaxImageBytes = 256ull << 20;
constexpr uint64_t kMaxImagesBytes = 512ull << 20;    // every PNG entry read, together
constexpr size_t kMaxImages = 1 << 16;                // distinct images
constexpr uint64_t kMaxDrawingPixels = 512ull << 20;  // every distinct image decoded, together
// Holds for one strip, about 8.4 million dots. kMaxDrawingDots holds for all strips of the file
// together, cleared and undone ones included.
constexpr uint64_t kMaxStripDots = 8ull << 20;
constexpr uint64_t kMaxDrawingDots = 64ull << 20;
constexpr double kMaxCoordinate = 1e7;  // points, for positions, sizes and steps

// The id of a texture the saving canvas did not have: no canvas registers it.
const std::string kNoTexture;

constexpr const char* kOutOfMemory = "The drawing file cannot be opened: there is not enough memory for it.";

// appendLine and readLine copy numbers byte for byte with memcpy, so a big-endian build would need
// to swap bytes in both before this check could go.
static_assert(std::endian::native == std::endian::little, "lines.bin is written in the machine's byte order");

// Never returns, so callers may use a value straight after its check, and a function may end with
// this call instead of a return. The detail is a phrase without a full stop, which is added here.
[[noreturn]] void damaged(const std::string& detail) {
    throw DrawingFileError("The drawing file is damaged: " + detail + ".");
}

// ---------------------------------------------------------------- rotation and numbers

json rotationJson(const Rotation& rotation) {
    // Only a fixed rotation carries an angle. rotationFrom demands the angle for that kind and
    // does not look for one on the others, so the two functions must change together.
    switch (rotation.kind) {
        case Rotation::Kind::fixed: return {{"kind", "fixed"}, {"angle", rotation.angle}};
        case Rotation::Kind::random: return {{"kind", "random"}};
        case Rotation::Kind::ahead: return {{"kind", "ahead"}};
    }
    return {};
}

// The result refers into the document and is good only as long as the document lives. A missing
// key is damage, but a key that holds null is returned like any other value; optionalText and the
// brush and colour readers use that to tell "none" from "left out".
const json& member(const json& object, const char* key, const std::string& where) {
    if (!object.is_object()) damaged(where + " is not an object");
    auto it = object.find(key);
    if (it == object.end()) damaged(where + " has no \"" + key + "\"");
    return *it;
}

double finite(const json& value, const std::string& where, double limit = kMaxCoordinate) {
    if (!value.is_number()) damaged(where + " is not a number");
    const double number = value.get<double>();
    if (!std::isfinite(number) || std::abs(number) > limit) damaged(where + " is out of range");
    return number;
}

double number(const json& object, const char* key, const std::string& where) {
    return finite(member(object, key, where), where + "." + key);
}

std::string text(const json& value, const std::string& where) {
    if (!value.is_string()) damaged(where + " is not a text");
    return value.get<std::string>();
}

std::optional<std::string> optionalText(const json& object, const char* key, const std::string& where) {
    const json& value = member(object, key, where);
    if (value.is_null()) return std::nullopt;
    return text(value, where + "." + key);
}

// Accepts 0 to 2^30, so the value fits an int. The test is made in 64 bits before narrowing; an
// unsigned value of 2^63 or more turns negative in int64_t and fails the same test.
int integer(const json& value, const std::string& where) {
    if (!value.is_number_integer()) damaged(where + " is not a whole number");
    const auto n = value.get<int64_t>();
    if (n < 0 || n > (1 << 30)) damaged(where + " is out of range");
    return int(n);
}

CGPoint pairOf(const json& value, const std::string& where) {
    if (!value.is_array() || value.size() != 2) damaged(where + " is not a pair of numbers");
    return {finite(value[0], where), finite(value[1], where)};
}

// The last line needs no return because damaged does not come back.
Rotation rotationFrom(const json& value, const std::string& where) {
    const std::string kind = text(member(value, "kind", where), where + ".kind");
    if (kind == "fixed") return Rotation::fixedAngle(number(value, "angle", where));
    if (kind == "random") return Rotation::randomAngle();
    if (kind == "ahead") return Rotation::aheadAngle();
    damaged(where + " has an unknown rotation \"" + kind + "\"");
}

}  // namespace

// ---------------------------------------------------------------- textures

const std::vector<uint8_t>& DrawingTexture::png() const {
    // Several threads may ask for the PNG at once: one encodes while the others wait, and then all
    // share the result. If the encoding throws, the flag stays unset and the next call tries
    // again.
    std::call_once(once_, [this] {
        if (encoded_) return;
        png_ = std::make_shared<const std::vector<uint8_t>>(pixels_.pngData());
        // Frees the pixels once the PNG stands in for them. This must come after png_ is set, so
        // that a failed encoding still has its pixels for another try.
        pixels_ = Image{};
        encoded_ = true;
    });
    return *png_;
}

// Names an image by the SHA-256 of its PNG bytes, so equal bytes give equal ids. It is the file
// bytes that count, not the pixels: one picture encoded in two ways gets two ids.
std::string contentTextureID(const std::vector<uint8_t>& png) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(png.data(), png.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw DrawingFileError("The drawing file cannot be read: its images cannot be told apart (no SHA-256).");
    static const char hex[] = "0123456789abcdef";
    std::string id = "sha256:";
    for (unsigned int i = 0; i < length; ++i) {
        // Two digits a byte, the high half first: the byte 0xA7 adds "a7". A digest of 32 bytes
        // gives 64 digits after the prefix.
        id += hex[digest[i] >> 4];
        id += hex[digest[i] & 15];
    }
    return id;
}

// Lets a later recordDrawing with this cache take these textures by id instead of reading them
// back from the GPU. Entries without a texture are passed over, so the canvas is asked for them
// again.
void DrawingRecordCache::remember(const DrawingRecord& record) {
    for (const auto& [id, texture] : record.textures)
        if (texture) textures_[id] = texture;
}

// ---------------------------------------------------------------- recording

namespace {

// Copies live elements into plain ones and gathers the brushes and texture ids they use on the
// way. Line copies are looked up in `previous` and those still in use go into `next`, which
// recordDrawing keeps as the new cache.
class Recorder {
public:
    using Strips = std::map<const CanvasElement*, DrawingRecordCache::StripLines>;

    Recorder(Strips& previous, Strips& next) : previous_(previous), next_(next) {}

    DrawingRecord record;
    std::set<std::string> textureIDs;

    // Whatever stands in a list is finished, so its lines may be shared through the cache. Only
    // the current element is recorded as open.
    std::vector<DrawingElement> list(const std::vector<CanvasData::Element>& elements) {
        std::vector<DrawingElement> out;
        out.reserve(elements.size());
        for (const auto& element : elements) out.push_back(this->element(element, true));
        return out;
    }

    // `closed` is false for the element still being painted and is handed down to its members and
    // steps. An element of a class not listed here makes the whole recording fail rather than be
    // dropped without a word.
    DrawingElement element(const std::shared_ptr<CanvasElement>& element, bool closed) {
        DrawingElement out;
        out.index = element->index;
        out.layer = element->layer;
        if (auto* op = dynamic_cast<LayerOp*>(element.get())) {
            out.type = DrawingElement::Type::layerOp;
            out.op = op->kind;
            out.made = op->made;
            out.to = op->to;
            out.visible = op->visible;
            out.opacity = op->opacity;
            out.blend = op->blend;
            out.name = op->name;
            out.currentBefore = op->currentBefore;
            out.currentAfter = op->currentAfter;
        } else if (auto* steps = dynamic_cast<LayerSteps*>(element.get())) {
            out.type = DrawingElement::Type::layerSteps;
            for (const auto& step : steps->steps) out.members.push_back(this->element(step, closed));
            out.currentBefore = steps->currentBefore;
            out.currentAfter = steps->currentAfter;
        } else if (auto* strip = dynamic_cast<LineStrip*>(element.get())) {
            out.type = DrawingElement::Type::strip;
            // The strip refers to its brush weakly. If the brush is gone, no index is stored and
            // the strip keeps just its own brush name, colour and lines.
            auto brush = strip->brush.lock();
            if (brush) out.brush = brushIndex(brush);
            out.brushName = strip->brushName;
            out.color = strip->color;
            out.lines = lines(element, *strip, closed);
            // Cached dots keep the rotation they were made with, and dots not made yet the
            // one they will be made with; a strip without a buffer makes them with its
            // brush's rotation at its next draw.
            out.rotation = (strip->vertex_buffer || !strip->dotsMade()) && strip->dotRotation ? *strip->dotRotation
                           : brush                                    ? brush->rotation()
                                                                      : Rotation{};
            out.seed = strip->randomSeed;
        } else if (auto* chartlet = dynamic_cast<Chartlet*>(element.get())) {
            out.type = DrawingElement::Type::chartlet;
            out.textureID = chartlet->textureID;
            out.center = chartlet->center;
            out.size = chartlet->size;
            out.angle = chartlet->angle;
            // Noted even if the canvas does not have this texture. recordDrawing then gives the id
            // an entry without an image, so the encoder still lists it.
            textureIDs.insert(chartlet->textureID);
        } else if (auto* group = dynamic_cast<ElementGroup<Chartlet>*>(element.get())) {
            out.type = DrawingElement::Type::group;
            for (const auto& member : group->elements) out.members.push_back(this->element(member, closed));
        } else if (dynamic_cast<ClearAction*>(element.get())) {
            out.type = DrawingElement::Type::clear;
        } else {
            throw DrawingFileError("The drawing holds an element of a kind the drawing file cannot keep.");
        }
        return out;
    }

private:
    // Gives each brush object one entry, however many strips use it. The index is taken from the
    // list's size before the entry is pushed, so nothing else may be added in between: with two
    // brushes recorded, the third gets index 2 and is then pushed to position 2.
    size_t brushIndex(const std::shared_ptr<Brush>& brush) {
        auto [it, added] = brushes_.try_emplace(brush.get(), record.brushes.size());
        if (!added) return it->second;
        DrawingBrush out;
        out.kind = dynamic_cast<Eraser*>(brush.get()) ? DrawingBrush::Kind::eraser : DrawingBrush::Kind::brush;
        out.name = brush->name();
        out.textureID = brush->textureID();
        if (out.textureID) textureIDs.insert(*out.textureID);
        out.opacity = brush->opacity();
        out.pointSize = brush->pointSize;
        out.pointStep = brush->pointStep;
        out.forceSensitive = brush->forceSensitive;
        out.forceOnTap = brush->forceOnTap;
        out.scaleWithCanvas = brush->scaleWithCanvas;
        double r, g, b, a;
        // The colour stays empty when the brush cannot report its components. restore turns an
        // empty colour back into one that cannot be reported.
        if (brush->color().getRed(r, g, b, a)) out.color = std::array<double, 4>{r, g, b, a};
        out.rotation = brush->rotation();
        record.brushes.push_back(std::move(out));
        return it->second;
    }

    // A closed strip's lines do not change, so they are copied once and shared from then on.
    std::shared_ptr<const std::vector<MLLine>> lines(const std::shared_ptr<CanvasElement>& element, const LineStrip& strip,
                                                     bool closed) {
        // An open strip can still gain lines, so it gets a fresh copy each time and never enters
        // the cache.
        if (!closed) return std::make_shared<const std::vector<MLLine>>(strip.lines);
        auto found = previous_.find(element.get());
        // The key is an address, which a new element can get after an old one is freed. The weak
        // pointer must therefore still lead to this very element, and the count must match, before
        // the earlier copy is used.
        if (found != previous_.end() && found->second.element.lock() == element && found->second.count == strip.lines.size()) {
            auto shared = found->second.lines;
            // `shared` is copied out first, because moving the entry on to the next map empties it
            // here.
            next_.emplace(element.get(), std::move(found->second));
            return shared;
        }
        auto shared = std::make_shared<const std::vector<MLLine>>(strip.lines);
        next_.insert_or_assign(element.get(), DrawingRecordCache::StripLines{element, strip.lines.size(), shared});
        return shared;
    }

    Strips& previous_;
    Strips& next_;
    std::unordered_map<const Brush*, size_t> brushes_;
};

}  // namespace

// Without a cache the work goes through a local one that starts empty, so lines and textures are
// copied anew. The elements have to be recorded before the textures, because recording them is
// what fills textureIDs.
DrawingRecord recordDrawing(Canvas& canvas, DrawingRecordCache* cache) {
    DrawingRecordCache local;
    DrawingRecordCache& kept = cache ? *cache : local;
    Recorder::Strips next;
    Recorder recorder(kept.strips_, next);
    CanvasData& data = canvas.data();
    DrawingRecord& record = recorder.record;
    record.contentScaleFactor = canvas.contentScaleFactor();
    record.paper = canvas.paperSize();
    // Brushes are numbered as they are met: cleared drawings first, then the elements, the current
    // element and the undone ones.
    for (const auto& cleared : data.clearedElements) record.clearedElements.push_back(recorder.list(cleared));
    record.elements = recorder.list(data.elements);
    if (data.currentElement) record.currentElement = recorder.element(data.currentElement, false);
    record.undoArray = recorder.list(data.undoArray);
    record.base = data.base;
    record.clearedBases = data.clearedBases;
    record.currentLayer = data.currentLayer;
    // Entries that were not carried over belong to elements no longer in the drawing. Replacing
    // the map drops them and releases the cache's hold on their lines.
    kept.strips_ = std::move(next);

    for (const std::string& id : recorder.textureIDs) {
        std::shared_ptr<const DrawingTexture> texture;
        // A known id is served without reading the GPU. This rests on an id meaning the same image
        // for as long as the cache is used.
        if (auto known = kept.textures_.find(id); known != kept.textures_.end()) {
            texture = known->second;
        } else if (auto registered = canvas.texture(id); registered && registered->texture) {
            const auto& gpuTexture = registered->texture;
            texture = std::make_shared<const DrawingTexture>(
                id, Image{gpuTexture->width(), gpuTexture->height(), 1, gpuTexture->getBytes()});
            kept.textures_[id] = texture;
        }
        // Stays null for an id the canvas does not know. Such an id is not put in the cache, so a
        // later recording looks for it again.
        record.textures[id] = texture;
    }
    // `record` is a reference into the recorder, so without the move the return would copy the
    // whole record.
    return std::move(record);
}

// ---------------------------------------------------------------- lines

namespace {

// One line in lines.bin: begin x, begin y, end x, end y, point size, point step (float64);
// has-colour (uint32, 0 or 1); red, green, blue, alpha (float32); reserved (uint32, 0).
constexpr size_t kLineRecordBytes = 6 * 8 + 4 + 4 * 4 + 4;
// The six numbers take bytes 0 to 47, the colour flag 48 to 51, the colour 52 to 67 and the
// reserved word 68 to 71. appendLine and readLine both write these offsets out, so a change of
// layout must reach both, and files in the old layout would no longer be read correctly.
static_assert(kLineRecordBytes == 72);

void appendLine(std::vector<uint8_t>& out, const MLLine& line) {
    // Starts as zeros, so the colour bytes of a line without a colour and the reserved word are 0.
    // readLine refuses any other reserved value.
    uint8_t record[kLineRecordBytes] = {};
    const double numbers[6] = {line.begin.x, line.begin.y, line.end.x, line.end.y, line.pointSize, line.pointStep};
    std::memcpy(record, numbers, sizeof numbers);
    const uint32_t hasColor = line.color ? 1 : 0;
    std::memcpy(record + 48, &hasColor, 4);
    if (line.color) {
        const float color[4] = {line.color->red, line.color->green, line.color->blue, line.color->alpha};
        std::memcpy(record + 52, color, sizeof color);
    }
    out.insert(out.end(), record, record + kLineRecordBytes);
}

// `number` counts from 0 and serves the messages only. The caller makes sure that a full record of
// bytes is there.
MLLine readLine(const uint8_t* record, size_t number) {
    const std::string where = "line " + std::to_string(number) + " of lines.bin";
    double numbers[6];
    std::memcpy(numbers, record, sizeof numbers);
    // The range is checked for all six numbers before the sign tests, so NaN cannot slip past the
    // comparisons below.
    for (double n : numbers)
        if (!std::isfinite(n) || std::abs(n) > kMaxCoordinate) damaged(where + " is out of range");
    if (numbers[5] <= 0) damaged(where + " has a point step that is not positive");
    if (numbers[4] < 0) damaged(where + " has a negative point size");
    MLLine line{{numbers[0], numbers[1]}, {numbers[2], numbers[3]}, numbers[4], numbers[5], std::nullopt};
    uint32_t hasColor, reserved;
    std::memcpy(&hasColor, record + 48, 4);
    std::memcpy(&reserved, record + 68, 4);
    // A reserved word other than 0 is refused, so it cannot be given a meaning later without this
    // reader turning such files down.
    if (hasColor > 1 || reserved != 0) damaged(where + " is malformed");
    if (hasColor) {
        float color[4];
        std::memcpy(color, record + 52, sizeof color);
        for (float c : color)
            if (!std::isfinite(c)) damaged(where + " has a colour that is not a number");
        line.color = MLColor{color[0], color[1], color[2], color[3]};
    }
    return line;
}

// ---------------------------------------------------------------- encoding

json baseJson(const LayerBase& base) {
    json layers = json::array();
    for (const LayerProperties& layer : base.layers)
        layers.push_back({{"id", layer.id},
                          {"name", layer.name},
                          {"opacity", layer.opacity},
                          {"visible", layer.visible},
                          {"blend", blendModeName(layer.blend)}});
    return {{"layers", std::move(layers)}, {"nextID", base.nextID}};
}

// Whether the drawing ever had more than its first layer: only then is its "layers" section
// written, so a drawing without layers stays readable by readers that do not know them.
bool usesLayers(const DrawingRecord& record) {
    // Compares against a default LayerBase, so a base that differs from it in any way counts as
    // using layers, even with a single layer.
    const LayerBase plain;
    if (!(record.base == plain) || record.currentLayer != 1) return true;
    for (const LayerBase& base : record.clearedBases)
        if (!(base == plain)) return true;
    // A std::function rather than a plain lambda, because it calls itself for the members of
    // groups.
    std::function<bool(const DrawingElement&)> layered = [&](const DrawingElement& element) {
        if (element.layer != 1 || element.type == DrawingElement::Type::layerOp || element.type == DrawingElement::Type::layerSteps)
            return true;
        return std::any_of(element.members.begin(), element.members.end(), layered);
    };
    auto any = [&](const std::vector<DrawingElement>& list) { return std::any_of(list.begin(), list.end(), layered); };
    // Undone and cleared elements count as well: a layer operation that waits only in the redo
    // list would otherwise be written without the section it needs to be read back.
    return any(record.elements) || any(record.undoArray) || (record.currentElement && layered(*record.currentElement)) ||
           std::any_of(record.clearedElements.begin(), record.clearedElements.end(), any);
}

// Writes elements as JSON and appends their lines to one buffer. One encoder has to serve all the
// lists of a drawing, since a strip's range counts from the start of that buffer.
class Encoder {
public:
    explicit Encoder(bool layers) : layers_(layers) {}
    std::vector<uint8_t> lines;

    json list(const std::vector<DrawingElement>& elements) {
        json out = json::array();
        for (const auto& element : elements) out.push_back(this->element(element));
        return out;
    }

    json element(const DrawingElement& element) {
        json out = content(element);
        // The key goes with the "layers" section. A clear and a run of layer steps get no layer of
        // their own; the steps inside carry theirs. Where the key is absent, the decoder leaves
        // the element on its default layer.
        if (layers_ && element.type != DrawingElement::Type::clear && element.type != DrawingElement::Type::layerSteps)
            out["layer"] = element.layer;
        return out;
    }

private:
    bool layers_;

    json content(const DrawingElement& element) {
        switch (element.type) {
            case DrawingElement::Type::layerOp: {
                json out{{"type", "layer"},
                         {"index", element.index},
                         {"op", LayerOp::kindName(element.op)},
                         {"currentBefore", element.currentBefore},
                         {"currentAfter", element.currentAfter}};
                // Writes only the value this kind of operation uses. Decoder::element demands
                // exactly that value, so a new kind with a value of its own needs a case in both
                // places. The layer it acts on is added by element().
                switch (element.op) {
                    case LayerOp::Kind::duplicate: out["made"] = element.made; break;
                    case LayerOp::Kind::move: out["to"] = element.to; break;
                    case LayerOp::Kind::visibility: out["visible"] = element.visible; break;
                    case LayerOp::Kind::opacity: out["opacity"] = element.opacity; break;
                    case LayerOp::Kind::blend: out["blend"] = blendModeName(element.blend); break;
                    case LayerOp::Kind::rename: out["name"] = element.name; break;
                    default: break;
                }
                return out;
            }
            case DrawingElement::Type::layerSteps:
                return {{"type", "layers"},
                        {"index", element.index},
                        {"steps", list(element.members)},
                        {"currentBefore", element.currentBefore},
                        {"currentAfter", element.currentAfter}};
            case DrawingElement::Type::strip: {
                // Must be taken before the lines are appended. With 7200 bytes in the buffer
                // `first` is 100, and a strip of 3 lines is written as [100, 3]. A strip without
                // lines gets a count of 0.
                const size_t first = lines.size() / kLineRecordBytes;
                const size_t count = element.lines ? element.lines->size() : 0;
                if (element.lines)
                    for (const MLLine& line : *element.lines) appendLine(lines, line);
                const MLColor& c = element.color;
                return {{"type", "strip"},
                        {"index", element.index},
                        {"brush", element.brush ? json(*element.brush) : json(nullptr)},
                        {"brushName", element.brushName ? json(*element.brushName) : json(nullptr)},
                        {"color", {c.red, c.green, c.blue, c.alpha}},
                        {"lines", {first, count}},
                        {"rotation", rotationJson(element.rotation)},
                        {"seed", element.seed}};
            }
            case DrawingElement::Type::chartlet:
                return {{"type", "chartlet"},
                        {"index", element.index},
                        {"texture", element.textureID},
                        {"center", {element.center.x, element.center.y}},
                        {"size", {element.size.width, element.size.height}},
                        {"angle", element.angle ? json(*element.angle) : json(nullptr)}};
            case DrawingElement::Type::group:
                return {{"type", "group"}, {"index", element.index}, {"elements", list(element.members)}};
            case DrawingElement::Type::clear:
                return {{"type", "clear"}, {"index", element.index}};
        }
        return {};
    }
};

}  // namespace

// Builds the whole file in memory and leaves writing it to the caller. A texture that cannot be
// encoded ends the work with a DrawingFileError that names it.
std::vector<uint8_t> encodeDrawing(const DrawingRecord& record) {
    json document{{"format", kFormat}, {"version", kVersion}, {"contentScaleFactor", record.contentScaleFactor}};
    // Written even when it stays empty, because the reader demands the key from version 2 on.
    json sections = json::array();
    if (record.paper) {
        sections.push_back(kPaperSection);
        document[kPaperSection] = {record.paper->width, record.paper->height};
    }
    // Decided once and handed to the encoder too, so the section and the "layer" keys of the
    // elements are either both written or both left out.
    const bool layers = usesLayers(record);
    if (layers) {
        sections.push_back(kLayersSection);
        json cleared = json::array();
        for (const LayerBase& base : record.clearedBases) cleared.push_back(baseJson(base));
        document[kLayersSection] = {{"base", baseJson(record.base)}, {"clearedBases", std::move(cleared)}, {"current", record.currentLayer}};
    }
    document["sections"] = std::move(sections);

    // Textures with the same image (a brush picked again registers its image again) share one entry.
    std::vector<std::pair<std::string, const std::vector<uint8_t>*>> images;
    // The keys are views of the PNG bytes held by the record's textures, not copies. Those
    // textures must stay alive and unchanged as long as the map is used.
    std::unordered_map<std::string_view, size_t> byContent;
    json textures = json::array();
    for (const auto& [id, texture] : record.textures) {
        if (!texture) {
            // A null file tells the reader that the id was in use but had no image when the
            // drawing was saved.
            textures.push_back({{"id", id}, {"file", nullptr}});
            continue;
        }
        const std::vector<uint8_t>* png;
        try {
            png = &texture->png();
        } catch (const std::exception& error) {
            throw DrawingFileError("The texture \"" + id + "\" could not be encoded: " + error.what());
        }
        const std::string_view content(reinterpret_cast<const char*>(png->data()), png->size());
        // The number of the next image is offered and taken only if the content is new. With two
        // images held, a new third one becomes textures/2.png, while a repeat finds its earlier
        // entry and is listed under that name.
        auto [it, added] = byContent.try_emplace(content, images.size());
        if (added) images.emplace_back("textures/" + std::to_string(images.size()) + ".png", png);
        textures.push_back({{"id", id}, {"file", images[it->second].first}});
    }
    document["textures"] = std::move(textures);

    json brushes = json::array();
    for (const DrawingBrush& brush : record.brushes) {
        // Stays null for a brush without a reportable colour; brushFrom reads null back as no
        // colour.
        json color = nullptr;
        if (brush.color) color = {(*brush.color)[0], (*brush.color)[1], (*brush.color)[2], (*brush.color)[3]};
        brushes.push_back({{"kind", brush.kind == DrawingBrush::Kind::eraser ? "eraser" : "brush"},
                           {"name", brush.name},
                           {"texture", brush.textureID ? json(*brush.textureID) : json(nullptr)},
                           {"opacity", brush.opacity},
                           {"pointSize", brush.pointSize},
                           {"pointStep", brush.pointStep},
                           {"forceSensitive", brush.forceSensitive},
                           {"forceOnTap", brush.forceOnTap},
                           {"scaleWithCanvas", brush.scaleWithCanvas},
                           {"color", std::move(color)},
                           {"rotation", rotationJson(brush.rotation)}});
    }
    document["brushes"] = std::move(brushes);

    // The calls below fix the order of the lines in lines.bin: cleared drawings, elements, the
    // current element and then the undone ones.
    Encoder encoder(layers);
    json cleared = json::array();
    for (const auto& list : record.clearedElements) cleared.push_back(encoder.list(list));
    document["clearedElements"] = std::move(cleared);
    document["elements"] = encoder.list(record.elements);
    document["currentElement"] = record.currentElement ? encoder.element(*record.currentElement) : json(nullptr);
    document["undoArray"] = encoder.list(record.undoArray);
    // Must follow the last list, when the buffer is complete. The reader compares it with the size
    // of lines.bin.
    document["lineCount"] = encoder.lines.size() / kLineRecordBytes;

    // Names and ids must be valid UTF-8, because dump throws on other text.
    const std::string text = document.dump();
    const std::vector<uint8_t> documentBytes(text.begin(), text.end());
    ZipWriter zip;
    zip.add(kDocumentEntry, documentBytes, true);
    zip.add(kLinesEntry, encoder.lines, true);
    for (const auto& [name, png] : images) zip.add(name, *png, false);
    return zip.close();
}

// ---------------------------------------------------------------- decoding

namespace {

// drawing.json parsed with its nesting and its number of values bounded: a few KB zipped can
// unpack into millions of nested lists, and every value parsed costs memory.
json parseDocument(const std::vector<uint8_t>& bytes) {
    uint64_t values = 0;
    // Throwing from the callback stops the parse at once. Returning false would only drop the
    // value and go on reading the rest.
    const json::parser_callback_t bounded = [&values](int depth, json::parse_event_t event, json&) {
        using Event = json::parse_event_t;
        // Counts openings and plain values, not keys or closings: {"a": [1, 2]} counts as four.
        // The outermost object has depth 0, so depths 0 to 15 pass.
        if (event == Event::object_start || event == Event::array_start || event == Event::value) {
            if (depth >= kMaxDocumentDepth) damaged("drawing.json is nested deeper than a drawing file allows");
            if (++values > kMaxDocumentValues) damaged("drawing.json holds more values than a drawing file allows");
        }
        return true;
    };
    // The last argument turns off the parser's own exceptions. Bad syntax then gives a discarded
    // value, which the next line reports in the same way as other damage.
    json document = json::parse(bytes.begin(), bytes.end(), bounded, false);
    if (document.is_discarded() || !document.is_object()) damaged("drawing.json is not valid JSON");
    return document;
}

// The PNG header's size, read before the image is decoded; nothing when the bytes are no PNG
// (the decoder says why).
std::optional<uint64_t> declaredPixels(const std::vector<uint8_t>& png) {
    static const uint8_t header[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // The width and height are four bytes each at offsets 16 and 20, so 24 bytes are needed before
    // they may be read.
    if (png.size() < 24 || !std::equal(std::begin(header), std::end(header), png.begin())) return std::nullopt;
    auto big = [&](size_t at) { return uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3]; };
    // Multiplied in 64 bits: 65536 by 65536 is 2^32, which would come out as 0 in 32 bits and pass
    // the limit.
    return uint64_t(big(16)) * big(20);
}

// The file's textures, keyed by what their images hold. A file's own ids are never registered:
// each texture is known by its PNG's digest, and the brushes and stamps that named it are
// given that id. An image a file brings can then never stand in for one the app registered
// under an id of its own (a brush's file path), nor for another drawing's, and many ids
// sharing one PNG become one texture.
class TextureReader {
public:
    // Keeps a reference to the zip, which must outlive this reader.
    explicit TextureReader(const ZipReader& zip) : zip_(zip) {}
    TextureReader(const TextureReader&) = delete;

    // Reads every image first and checks the sizes their headers claim, together, before any
    // is decoded; then decodes each distinct image once.
    void read(const json& textures, DrawingRecord& record) {
        if (!textures.is_array()) damaged("textures is not a list");
        std::set<std::string> listed;
        std::vector<std::string> gone;
        for (size_t i = 0; i < textures.size(); ++i) {
            const std::string where = "textures[" + std::to_string(i) + "]";
            const std::string id = text(member(textures[i], "id", where), where + ".id");
            if (!listed.insert(id).second) damaged("the texture \"" + id + "\" is listed twice");
            const auto file = optionalText(textures[i], "file", where);
            // An id without a file is set aside until the images are done. It still has to be
            // known, or brushes and stamps that name it would count as damage.
            if (!file) {
                gone.push_back(id);
                continue;
            }
            auto known = byFile_.find(*file);
            // The entry is read only if its name is new, so any number of ids can share one file
            // entry at the cost of a single read.
            if (known == byFile_.end()) known = byFile_.emplace(*file, image(id, *file)).first;
            ids_[id] = known->second;
        }
        // Runs after the loop above has finished, when the totals of all the images are known to
        // be within the limits.
        for (const Image& image : images_) {
            try {
                // The decoded pixels are thrown away. This proves that the image can be decoded;
                // the record keeps the PNG, which restore hands to the canvas later.
                gpu::decodePNG(image.png->data(), image.png->size());
            } catch (const gpu::Error& error) {
                damaged(image.what + " does not decode: " + error.what());
            }
            record.textures[image.digest] = std::make_shared<const DrawingTexture>(image.digest, image.png);
        }
        // An id the saving canvas did not have becomes the empty id, which nothing registers:
        // its brushes draw untextured and its stamps nothing, whatever the reading canvas holds.
        for (const std::string& id : gone) ids_[id] = kNoTexture;
        if (!gone.empty()) record.textures.try_emplace(kNoTexture, nullptr);
    }

    // The id the record knows a texture by, for one the file names.
    const std::string* find(const std::string& fileID) const {
        // Null means that the file does not list the id, which callers treat as damage. An id
        // listed without an image is found and leads to kNoTexture.
        auto found = ids_.find(fileID);
        return found == ids_.end() ? nullptr : &found->second;
    }

private:
    // `what` is the phrase that names the image in messages. It is kept because the decoding
    // happens after the file's own ids have been left behind.
    struct Image {
        std::string digest, what;
        std::shared_ptr<const std::vector<uint8_t>> png;
    };

    // The digest of the entry's image, read and counted once.
    std::string image(const std::string& id, const std::string& file) {
        const std::string what = "the image of the texture \"" + id + "\" (" + file + ")";
        // Comes before the subtraction below, which must not start from a total above the limit.
        if (bytes_ >= kMaxImagesBytes) damaged("its images are larger together than a drawing file allows");
        // An entry may use only what the others left: after 400 MiB of images the next one may
        // have 112 MiB, not 256.
        auto png = zip_.read(file, std::min(kMaxImageBytes, kMaxImagesBytes - bytes_));
        if (!png) damaged(what + " is missing");
        // Counted before the digest is compared, so a repeat of an image under another entry name
        // still uses up its share.
        bytes_ += png->size();
        std::string digest = contentTextureID(*png);
        // The same bytes under another name: the digest is enough, and no second copy is kept,
        // counted or decoded.
        if (!digests_.insert(digest).second) return digest;
        if (digests_.size() > kMaxImages) damaged("it holds more images than a drawing file allows");
        // A small PNG may claim a huge image: the claims are added up before anything is decoded.
        if (const auto pixels = declaredPixels(*png)) {
            // The sum cannot wrap: pixels_ is at most 2^29 here, and one claim is at most (2^32 -
            // 1)^2, which leaves more than 2^32 to spare.
            pixels_ += *pixels;
            if (pixels_ > kMaxDrawingPixels) damaged("its images hold more pixels together than a drawing file allows");
        }
        // Empties `png`, so its size, digest and header must have been read by now.
        images_.push_back({digest, what, std::make_shared<const std::vector<uint8_t>>(std::move(*png))});
        return digest;
    }

    const ZipReader& zip_;
    std::map<std::string, std::string> byFile_;  // entry name to digest
    std::map<std::string, std::string> ids_;     // the file's id to the record's
    std::vector<Image> images_;                  // distinct, in the order the file lists them
    std::set<std::string> digests_;              // theirs
    uint64_t bytes_ = 0, pixels_ = 0;
};

LayerID layerID(const json& value, const std::string& where) {
    // Accepts 1 to 4294967294. The test is made on the 64-bit value before the cast, so a number
    // that is too large cannot be narrowed into a valid one.
    if (!value.is_number_unsigned() || value.get<uint64_t>() < 1 || value.get<uint64_t>() > UINT32_MAX - 1)
        damaged(where + " is not a layer's number");
    return LayerID(value.get<uint64_t>());
}

double unitNumber(const json& value, const std::string& where) {
    const double number = finite(value, where);
    if (number < 0 || number > 1) damaged(where + " is not from 0 to 1");
    return number;
}

BlendMode blendFrom(const json& value, const std::string& where) {
    const std::string name = text(value, where);
    const auto mode = blendModeNamed(name);
    if (!mode) damaged(where + " is an unknown blend mode \"" + name + "\"");
    return *mode;
}

bool boolean(const json& value, const std::string& where) {
    if (!value.is_boolean()) damaged(where + " is not true or false");
    return value.get<bool>();
}

LayerBase baseFrom(const json& value, const std::string& where) {
    LayerBase base;
    // A new LayerBase is not taken to be empty. Only the layers the file lists may remain.
    base.layers.clear();
    const json& layers = member(value, "layers", where);
    if (!layers.is_array() || layers.empty()) damaged(where + ".layers is not a list of layers");
    if (layers.size() > kMostLayers) damaged("it holds more layers than a drawing allows");
    std::set<LayerID> ids;
    for (size_t i = 0; i < layers.size(); ++i) {
        const std::string at = where + ".layers[" + std::to_string(i) + "]";
        LayerProperties layer;
        layer.id = layerID(member(layers[i], "id", at), at + ".id");
        // Elements and operations name their layer by this number, so two layers with the same one
        // could not be told apart.
        if (!ids.insert(layer.id).second) damaged(at + " has the number of another layer");
        layer.name = text(member(layers[i], "name", at), at + ".name");
        layer.opacity = unitNumber(member(layers[i], "opacity", at), at + ".opacity");
        layer.visible = boolean(member(layers[i], "visible", at), at + ".visible");
        layer.blend = blendFrom(member(layers[i], "blend", at), at + ".blend");
        base.layers.push_back(std::move(layer));
    }
    base.nextID = layerID(member(value, "nextID", where), where + ".nextID");
    // The set is sorted and holds at least one number, so its last is the highest. With layers 1
    // and 4, nextID must be at least 5, or a new layer could take a number in use.
    if (base.nextID <= *ids.rbegin()) damaged(where + ".nextID is not above every layer's number");
    return base;
}

// Stands for a drawing element when the layers a record names are checked.
class Placeholder final : public CanvasElement {
public:
    explicit Placeholder(LayerID on) { layer = on; }
    void draw(RenderTarget*) override {}
};

// Serves both the check in placeholders and the restoring in Builder, so the operation that was
// checked is the one the canvas gets. Fields the kind does not use are copied with their defaults.
std::shared_ptr<LayerOp> layerOpOf(const DrawingElement& element) {
    auto op = std::make_shared<LayerOp>();
    op->kind = element.op;
    op->layer = element.layer;
    op->made = element.made;
    op->to = element.to;
    op->visible = element.visible;
    op->opacity = element.opacity;
    op->blend = element.blend;
    op->name = element.name;
    op->currentBefore = element.currentBefore;
    op->currentAfter = element.currentAfter;
    op->index = element.index;
    return op;
}

// Builds just enough for whyLayersDoNotFold: real layer operations, and for anything drawn an
// element that knows only its layer. Brushes, textures and dots are not needed for that check.
std::vector<std::shared_ptr<CanvasElement>> placeholders(const std::vector<DrawingElement>& elements) {
    std::vector<std::shared_ptr<CanvasElement>> out;
    out.reserve(elements.size());
    for (const DrawingElement& element : elements) {
        if (element.type == DrawingElement::Type::layerOp) {
            out.push_back(layerOpOf(element));
        } else if (element.type == DrawingElement::Type::layerSteps) {
            auto steps = std::make_shared<LayerSteps>();
            steps->steps = placeholders(element.members);
            out.push_back(steps);
        } else {
            out.push_back(std::make_shared<Placeholder>(element.layer));
        }
    }
    return out;
}

// Reads elements and checks every reference they make. One decoder has to read all the lists, as
// dots_ and linesUsed_ add up over the whole file. It refers to the textures and lines without
// owning them. With `layers` false, "layer" keys are ignored and the two layer types count as
// unknown.
class Decoder {
public:
    Decoder(const TextureReader& textures, size_t brushes, const std::vector<MLLine>& lines, bool layers)
        : textures_(textures), brushes_(brushes), lines_(lines), layers_(layers) {}

    // Only redo changes what is accepted, since a clear may stand there alone; drawing and current
    // are read alike.
    enum class Place { drawing, current, redo };

    std::vector<DrawingElement> list(const json& value, const std::string& where, Place place) {
        if (!value.is_array()) damaged(where + " is not a list");
        std::vector<DrawingElement> out;
        out.reserve(value.size());
        for (size_t i = 0; i < value.size(); ++i)
            out.push_back(element(value[i], where + "[" + std::to_string(i) + "]", place));
        return out;
    }

    DrawingElement element(const json& value, const std::string& where, Place place, bool inSteps = false) {
        DrawingElement out;
        const std::string type = text(member(value, "type", where), where + ".type");
        out.index = integer(member(value, "index", where), where + ".index");
        // contains has to come first, because operator[] on a const object must not be given a key
        // that is missing. Without the key the element keeps its default layer.
        if (layers_ && value.contains("layer")) out.layer = layerID(value["layer"], where + ".layer");
        if (layers_ && type == "layer") {
            out.type = DrawingElement::Type::layerOp;
            const std::string op = text(member(value, "op", where), where + ".op");
            const auto kind = LayerOp::kindNamed(op);
            if (!kind) damaged(where + " is an unknown layer operation \"" + op + "\"");
            out.op = *kind;
            out.currentBefore = layerID(member(value, "currentBefore", where), where + ".currentBefore");
            out.currentAfter = layerID(member(value, "currentAfter", where), where + ".currentAfter");
            // Mirrors the switch in Encoder::content: each kind must bring the one value it uses,
            // and any other value is left unread.
            switch (out.op) {
                case LayerOp::Kind::duplicate: out.made = layerID(member(value, "made", where), where + ".made"); break;
                case LayerOp::Kind::move: out.to = integer(member(value, "to", where), where + ".to"); break;
                case LayerOp::Kind::visibility: out.visible = boolean(member(value, "visible", where), where + ".visible"); break;
                case LayerOp::Kind::opacity: out.opacity = unitNumber(member(value, "opacity", where), where + ".opacity"); break;
                case LayerOp::Kind::blend: out.blend = blendFrom(member(value, "blend", where), where + ".blend"); break;
                case LayerOp::Kind::rename: out.name = text(member(value, "name", where), where + ".name"); break;
                default: break;
            }
        } else if (layers_ && type == "layers" && !inSteps) {
            // Steps hold operations and drawing elements, never other steps: nothing nests.
            out.type = DrawingElement::Type::layerSteps;
            out.currentBefore = layerID(member(value, "currentBefore", where), where + ".currentBefore");
            out.currentAfter = layerID(member(value, "currentAfter", where), where + ".currentAfter");
            const json& steps = member(value, "steps", where);
            if (!steps.is_array()) damaged(where + ".steps is not a list");
            for (size_t i = 0; i < steps.size(); ++i) {
                const std::string at = where + ".steps[" + std::to_string(i) + "]";
                const std::string kind = text(member(steps[i], "type", at), at + ".type");
                // Checked before the step is decoded, so a nested run of steps is refused without
                // going into it. inSteps is a second guard: with it set, "layers" falls through to
                // the unknown types.
                if (kind == "layers" || kind == "clear") damaged(where + " holds steps of a kind it cannot hold");
                out.members.push_back(element(steps[i], at, Place::drawing, true));
            }
        } else if (type == "strip") {
            out.type = DrawingElement::Type::strip;
            const json& brush = member(value, "brush", where);
            if (!brush.is_null()) {
                const int index = integer(brush, where + ".brush");
                // integer has refused negative numbers already, so this leaves 0 to the count less
                // one: with 3 brushes, 0, 1 and 2. Builder uses the index without checking it
                // again.
                if (size_t(index) >= brushes_) damaged(where + " names a brush that is not in the file");
                out.brush = size_t(index);
            }
            out.brushName = optionalText(value, "brushName", where);
            const json& color = member(value, "color", where);
            if (!color.is_array() || color.size() != 4) damaged(where + ".color is not four numbers");
            out.color = {float(finite(color[0], where + ".color")), float(finite(color[1], where + ".color")),
                         float(finite(color[2], where + ".color")), float(finite(color[3], where + ".color"))};
            const json& range = member(value, "lines", where);
            if (!range.is_array() || range.size() != 2) damaged(where + ".lines is not [first, count]");
            const size_t first = size_t(integer(range[0], where + ".lines")), count = size_t(integer(range[1], where + ".lines"));
            // Written with a subtraction so that no sum can overflow. With 100 lines in the file,
            // [90, 10] passes, while [90, 11] and [101, 0] do not.
            if (first > lines_.size() || count > lines_.size() - first) damaged(where + " names lines beyond lines.bin");
            // Each strip has lines of its own: ranges that overlap would copy lines.bin many times.
            linesUsed_ += count;
            if (linesUsed_ > lines_.size()) damaged(where + " names lines that another stroke has");
            uint64_t dots = 0;
            // Counted from the lines alone, while no dot has been made. A long line with a tiny
            // step takes 72 bytes in the file but can ask for a huge number of dots.
            for (size_t i = first; i < first + count; ++i) dots += dotCount(lines_[i]);
            if (dots > kMaxStripDots) damaged(where + " has more dots than a drawing file allows");
            dots_ += dots;
            if (dots_ > kMaxDrawingDots) damaged("the drawing has more dots than a drawing file allows");
            out.lines = std::make_shared<const std::vector<MLLine>>(lines_.begin() + long(first), lines_.begin() + long(first + count));
            out.rotation = rotationFrom(member(value, "rotation", where), where + ".rotation");
            const json& seed = member(value, "seed", where);
            // A seed may use all 64 bits, which is why integer with its limit of 2^30 is not used
            // here.
            if (!seed.is_number_unsigned() && !(seed.is_number_integer() && seed.get<int64_t>() >= 0))
                damaged(where + ".seed is not a whole number");
            out.seed = seed.get<uint64_t>();
        } else if (type == "chartlet") {
            out.type = DrawingElement::Type::chartlet;
            const std::string named = text(member(value, "texture", where), where + ".texture");
            const std::string* id = textures_.find(named);
            if (!id) damaged(where + " names the texture \"" + named + "\", which is not in the file");
            // From here on the stamp goes by the image's digest, not by the id in the file.
            out.textureID = *id;
            out.center = pairOf(member(value, "center", where), where + ".center");
            const CGPoint size = pairOf(member(value, "size", where), where + ".size");
            out.size = {size.x, size.y};
            const json& angle = member(value, "angle", where);
            if (!angle.is_null()) out.angle = finite(angle, where + ".angle");
        } else if (type == "group") {
            // A group holds stamps only: a member is known to be one before it is read, so groups
            // never nest.
            out.type = DrawingElement::Type::group;
            const json& members = member(value, "elements", where);
            if (!members.is_array()) damaged(where + ".elements is not a list");
            for (size_t i = 0; i < members.size(); ++i) {
                const std::string at = where + ".elements[" + std::to_string(i) + "]";
                if (text(member(members[i], "type", at), at + ".type") != "chartlet") damaged(where + " groups something other than stamps");
                out.members.push_back(element(members[i], at, Place::drawing));
                // Overrides a layer the member may name itself, so a group lies wholly on one
                // layer.
                out.members.back().layer = out.layer;
            }
        } else if (type == "clear") {
            if (place != Place::redo) damaged(where + " is an undone clear outside the redo list");
            out.type = DrawingElement::Type::clear;
        } else {
            damaged(where + " has an unknown type \"" + type + "\"");
        }
        return out;
    }

private:
    const TextureReader& textures_;
    size_t brushes_;
    const std::vector<MLLine>& lines_;
    bool layers_;
    uint64_t dots_ = 0, linesUsed_ = 0;
};

// The caller keeps the brushes in file order, since strips name them by position.
DrawingBrush brushFrom(const json& value, const std::string& where, const TextureReader& textures) {
    DrawingBrush brush;
    const std::string kind = text(member(value, "kind", where), where + ".kind");
    if (kind == "brush") brush.kind = DrawingBrush::Kind::brush;
    else if (kind == "eraser") brush.kind = DrawingBrush::Kind::eraser;
    else damaged(where + " has an unknown kind \"" + kind + "\"");
    brush.name = text(member(value, "name", where), where + ".name");
    if (auto named = optionalText(value, "texture", where)) {
        const std::string* id = textures.find(*named);
        if (!id) damaged(where + " names the texture \"" + *named + "\", which is not in the file");
        // A brush whose image was not there at saving is left without a texture id. A stamp
        // differs: it always has an id, so it keeps kNoTexture.
        if (*id != kNoTexture) brush.textureID = *id;
    }
    brush.opacity = number(value, "opacity", where);
    brush.pointSize = number(value, "pointSize", where);
    brush.pointStep = number(value, "pointStep", where);
    brush.forceSensitive = number(value, "forceSensitive", where);
    brush.forceOnTap = number(value, "forceOnTap", where);
    const json& scale = member(value, "scaleWithCanvas", where);
    if (!scale.is_boolean()) damaged(where + ".scaleWithCanvas is not true or false");
    brush.scaleWithCanvas = scale.get<bool>();
    const json& color = member(value, "color", where);
    if (!color.is_null()) {
        if (!color.is_array() || color.size() != 4) damaged(where + ".color is not four numbers");
        brush.color = std::array<double, 4>{finite(color[0], where), finite(color[1], where), finite(color[2], where),
                                            finite(color[3], where)};
    }
    brush.rotation = rotationFrom(member(value, "rotation", where), where + ".rotation");
    return brush;
}

// The order follows what refers to what: brushes look up textures, and elements look up textures,
// brushes and lines. The layers are checked last, when every list has been read.
DrawingRecord decodeWithinBounds(const std::vector<uint8_t>& bytes) {
    if (bytes.size() > kMaxFileBytes) damaged("it is larger than a drawing file allows");
    if (bytes.empty()) throw DrawingFileError("The drawing file is damaged or is not an Inkvale drawing (it is empty).");
    ZipReader zip(bytes);
    auto documentBytes = zip.read(kDocumentEntry, kMaxDocumentBytes);
    if (!documentBytes) throw DrawingFileError("This file is not an Inkvale drawing (it has no drawing.json).");
    const json document = parseDocument(*documentBytes);
    // Frees up to 64 MiB before the images are read; the parsed document does not refer to these
    // bytes.
    documentBytes.reset();
    // A missing format reads as null and so gets the same message as a wrong one.
    if (document.value("format", json()) != kFormat) throw DrawingFileError("This file is not an Inkvale drawing.");
    const json& version = member(document, "version", "drawing.json");
    if (!version.is_number_integer()) damaged("its version is not a whole number");
    const int64_t fileVersion = version.get<int64_t>();
    if (fileVersion < kOldestVersion || fileVersion > kVersion)
        throw DrawingFileError("The drawing file has version " + std::to_string(fileVersion) +
                               ", which this version of Inkvale cannot read (it reads versions " + readableVersions() + ").");

    DrawingRecord record;
    bool layered = false;
    record.contentScaleFactor = number(document, "contentScaleFactor", "drawing.json");
    if (fileVersion >= 2) {
        if (!(record.contentScaleFactor > 0 && record.contentScaleFactor <= kMaxContentScale))
            damaged("its contentScaleFactor is out of range");
        const json& sections = member(document, "sections", "drawing.json");
        if (!sections.is_array()) damaged("sections is not a list");
        std::set<std::string> named;
        for (size_t i = 0; i < sections.size(); ++i) {
            const std::string section = text(sections[i], "sections[" + std::to_string(i) + "]");
            if (!knownSections().count(section))
                throw DrawingFileError("The drawing file holds \"" + section +
                                       "\", which this version of Inkvale cannot read. A newer version of Inkvale can open it.");
            named.insert(section);
        }
        if (named.count(kPaperSection)) {
            const json& paper = member(document, kPaperSection, "drawing.json");
            if (!paper.is_array() || paper.size() != 2 || !paper[0].is_number_integer() || !paper[1].is_number_integer())
                damaged("its paper is not two whole numbers");
            // Compared in 64 bits before the cast to int, so a huge side cannot be cut down to one
            // in range.
            const int64_t width = paper[0].get<int64_t>(), height = paper[1].get<int64_t>();
            if (width < 1 || width > PaperSize::kMostSide || height < 1 || height > PaperSize::kMostSide)
                damaged("its paper is out of range (1 to " + std::to_string(PaperSize::kMostSide) + " pixels a side)");
            record.paper = PaperSize{int(width), int(height)};
        }
        layered = named.count(kLayersSection) > 0;
        if (layered) {
            const json& layers = member(document, kLayersSection, "drawing.json");
            record.base = baseFrom(member(layers, "base", "layers"), "layers.base");
            const json& bases = member(layers, "clearedBases", "layers");
            if (!bases.is_array()) damaged("layers.clearedBases is not a list");
            for (size_t i = 0; i < bases.size(); ++i)
                record.clearedBases.push_back(baseFrom(bases[i], "layers.clearedBases[" + std::to_string(i) + "]"));
            // Not looked up in the base, as the layer may be one that an operation among the
            // elements makes. restore picks another if it is not there after folding.
            record.currentLayer = layerID(member(layers, "current", "layers"), "layers.current");
        }
    }

    // Textures: every image is read, checked against its CRC and decoded before anything is used.
    TextureReader textures(zip);
    textures.read(member(document, "textures", "drawing.json"), record);

    const json& brushes = member(document, "brushes", "drawing.json");
    if (!brushes.is_array()) damaged("brushes is not a list");
    for (size_t i = 0; i < brushes.size(); ++i)
        record.brushes.push_back(brushFrom(brushes[i], "brushes[" + std::to_string(i) + "]", textures));

    auto linesBytes = zip.read(kLinesEntry, kMaxLinesBytes);
    if (!linesBytes) damaged("lines.bin is missing");
    if (linesBytes->size() % kLineRecordBytes != 0) damaged("lines.bin is cut short");
    const size_t lineCount = linesBytes->size() / kLineRecordBytes;
    // Catches a lines.bin cut exactly between two records, which the test above lets through: of 3
    // lines in 216 bytes, 144 bytes would still read as 2 whole lines.
    if (member(document, "lineCount", "drawing.json") != json(lineCount)) damaged("lines.bin does not hold the lines it should");
    std::vector<MLLine> lines;
    lines.reserve(lineCount);
    for (size_t i = 0; i < lineCount; ++i) lines.push_back(readLine(linesBytes->data() + i * kLineRecordBytes, i));
    // The lines are held in parsed form now, so the raw bytes, up to 512 MiB, are freed before the
    // elements are read.
    linesBytes.reset();

    Decoder decoder(textures, record.brushes.size(), lines, layered);
    const json& cleared = member(document, "clearedElements", "drawing.json");
    if (!cleared.is_array()) damaged("clearedElements is not a list");
    for (size_t i = 0; i < cleared.size(); ++i)
        record.clearedElements.push_back(
            decoder.list(cleared[i], "clearedElements[" + std::to_string(i) + "]", Decoder::Place::drawing));
    record.elements = decoder.list(member(document, "elements", "drawing.json"), "elements", Decoder::Place::drawing);
    const json& current = member(document, "currentElement", "drawing.json");
    if (!current.is_null()) record.currentElement = decoder.element(current, "currentElement", Decoder::Place::current);
    record.undoArray = decoder.list(member(document, "undoArray", "drawing.json"), "undoArray", Decoder::Place::redo);
    // Every list of elements must fold onto the layers it starts from. (The redo list is folded
    // leniently when redone: an operation that no longer fits is passed over.)
    if (layered && record.clearedBases.size() != record.clearedElements.size())
        damaged("its layers do not match its cleared drawings");
    // Needs the size check above, since clearedBases is indexed by the position of the cleared
    // drawing. A file without layers is checked against the default base.
    for (size_t i = 0; i < record.clearedElements.size(); ++i)
        if (auto why = whyLayersDoNotFold(layered ? record.clearedBases[i] : LayerBase{}, placeholders(record.clearedElements[i])))
            damaged("clearedElements[" + std::to_string(i) + "]: " + *why);
    if (auto why = whyLayersDoNotFold(record.base, placeholders(record.elements))) damaged("elements: " + *why);
    // Gives every cleared drawing a base, so the two lists have the same length whether or not the
    // file has layers.
    if (!layered) record.clearedBases.assign(record.clearedElements.size(), LayerBase{});
    return record;
}

}  // namespace

DrawingRecord decodeDrawing(const std::vector<uint8_t>& bytes) {
    // A container asked for more than it can ever hold throws length_error instead of bad_alloc,
    // so both become the same message. Other exceptions pass through as they are.
    try {
        return decodeWithinBounds(bytes);
    } catch (const std::bad_alloc&) {
        throw DrawingFileError(kOutOfMemory);
    } catch (const std::length_error&) {
        throw DrawingFileError(kOutOfMemory);
    }
}

// ---------------------------------------------------------------- restoring

namespace {

// Turns record elements into live ones for the canvas. The brushes must come in the order of the
// record, because a strip's index is used on this list as it stands. `built` may be empty.
class Builder {
public:
    // `built` hears of each element made.
    Builder(const std::shared_ptr<Canvas>& canvas, std::vector<std::shared_ptr<Brush>> brushes, std::function<void()> built)
        : canvas_(canvas), brushes_(std::move(brushes)), built_(std::move(built)) {}

    std::vector<CanvasData::Element> list(const std::vector<DrawingElement>& elements) {
        std::vector<CanvasData::Element> out;
        out.reserve(elements.size());
        for (const auto& element : elements) {
            out.push_back(this->element(element, false));
            // Called once for each entry of a list, not for the steps or members inside it, in
            // line with how restore counts toMake.
            if (built_) built_();
        }
        return out;
    }

    // A closed stroke's dots are made when a draw first needs them (undone and cleared strokes
    // may never be drawn); the open one's at once, since painting goes on from them.
    CanvasData::Element element(const DrawingElement& element, bool open) {
        CanvasData::Element out;
        switch (element.type) {
            case DrawingElement::Type::layerOp: out = layerOpOf(element); break;
            case DrawingElement::Type::layerSteps: {
                auto steps = std::make_shared<LayerSteps>();
                for (const auto& step : element.members) steps->steps.push_back(this->element(step, false));
                steps->currentBefore = element.currentBefore;
                steps->currentAfter = element.currentAfter;
                out = steps;
                break;
            }
            case DrawingElement::Type::strip: {
                // An element without a brush gets a null one and keeps its saved brush name and
                // colour.
                auto strip = std::make_shared<LineStrip>(std::vector<MLLine>{}, element.brush ? brushes_[*element.brush] : nullptr);
                strip->brushName = element.brushName;
                strip->color = element.color;
                if (element.lines) strip->lines = *element.lines;
                strip->randomSeed = element.seed;
                // Comes after the lines, colour and seed are set, since the open strip makes its
                // dots right here.
                if (open) strip->rebuildVertexBuffer(element.rotation);
                else strip->makeDotsLater(element.rotation);
                out = strip;
                break;
            }
            case DrawingElement::Type::chartlet: out = chartlet(element); break;
            case DrawingElement::Type::group: {
                auto group = std::make_shared<ElementGroup<Chartlet>>();
                for (const auto& member : element.members) group->elements.push_back(chartlet(member));
                // chartlet() leaves the layer alone, and the common lines at the end reach only
                // the group itself, so the members get theirs here.
                for (auto& member : group->elements) member->layer = element.layer;
                out = group;
                break;
            }
            case DrawingElement::Type::clear: out = std::make_shared<ClearAction>(); break;
        }
        // Set here for every type, so a new case above need not do it.
        out->index = element.index;
        out->layer = element.layer;
        return out;
    }

private:
    std::shared_ptr<Chartlet> chartlet(const DrawingElement& element) {
        // Made at the origin and then placed: the file holds content coordinates already.
        auto chartlet = std::make_shared<Chartlet>(element.textureID, CGPoint{}, CGSize{}, element.angle, canvas_);
        chartlet->center = element.center;
        chartlet->size = element.size;
        chartlet->index = element.index;
        return chartlet;
    }

    std::shared_ptr<Canvas> canvas_;
    std::vector<std::shared_ptr<Brush>> brushes_;
    std::function<void()> built_;
};

// Making the elements (their dots are made by the redraw) is a small share of an opening.
constexpr double kMakingShare = 0.05;

}  // namespace

namespace {

// Textures go first, as brushes and stamps name them; brushes follow, as strips need them; the
// elements come last. The canvas's data is replaced only when all of that is built, so a failure
// while making elements does not leave half a drawing in it.
void restore(const std::shared_ptr<Canvas>& canvas, const DrawingRecord& record, const RestoreProgress& progress,
             std::shared_ptr<gpu::Texture> picture) {
    for (const auto& [id, texture] : record.textures) {
        // The record knows this id but has no image for it, so nothing is registered.
        if (!texture) continue;
        try {
            canvas->makeTexture(texture->png(), id);
        } catch (const std::exception& error) {
            throw DrawingFileError("The texture \"" + id + "\" of the drawing could not be loaded: " + error.what());
        }
    }
    std::vector<std::shared_ptr<Brush>> brushes;
    for (const DrawingBrush& saved : record.brushes) {
        std::shared_ptr<Brush> brush =
            saved.kind == DrawingBrush::Kind::eraser
                ? std::shared_ptr<Brush>(Brush::make<Eraser>(saved.name, saved.textureID, canvas))
                : Brush::make<Brush>(saved.name, saved.textureID, canvas);
        brush->setOpacity(saved.opacity);
        brush->pointSize = saved.pointSize;
        brush->pointStep = saved.pointStep;
        brush->forceSensitive = saved.forceSensitive;
        brush->forceOnTap = saved.forceOnTap;
        brush->scaleWithCanvas = saved.scaleWithCanvas;
        const auto& c = saved.color;
        // The reverse of what the recorder does: no saved components means a colour that cannot
        // report any.
        brush->setColor(c ? platform::Color((*c)[0], (*c)[1], (*c)[2], (*c)[3]) : platform::Color::unreportable());
        brush->setRotation(saved.rotation);
        brush->fromDrawing = true;
        canvas->registerBrush(brush);
        // Added in the order of the record, one for each saved brush, so the saved indices fit.
        brushes.push_back(std::move(brush));
    }

    // Counts the top-level elements of all the lists. It serves the progress figure only.
    size_t toMake = record.elements.size() + record.undoArray.size() + (record.currentElement ? 1 : 0), made = 0;
    for (const auto& cleared : record.clearedElements) toMake += cleared.size();
    using Clock = std::chrono::steady_clock;
    auto lastReport = Clock::now();
    std::function<void()> built;
    if (progress) {
        progress(0);
        // Refers to local variables, so it must not be called after this function has returned;
        // the builder that holds it is local too.
        built = [&] {
            ++made;
            // Reports no more often than the interval allows, however many elements are made.
            if (Clock::now() - lastReport < std::chrono::milliseconds(Canvas::kRedrawProgressMs)) return;
            // With 500 of 1000 elements made this reports 0.025. The max keeps an empty drawing
            // from dividing by zero.
            progress(kMakingShare * double(made) / double(std::max<size_t>(1, toMake)));
            lastReport = Clock::now();
        };
    }
    Builder builder(canvas, std::move(brushes), built);
    auto data = std::make_shared<CanvasData>();
    for (const auto& cleared : record.clearedElements) data->clearedElements.push_back(builder.list(cleared));
    data->elements = builder.list(record.elements);
    if (record.currentElement) data->currentElement = builder.element(*record.currentElement, true);
    data->undoArray = builder.list(record.undoArray);
    data->base = record.base;
    data->clearedBases = record.clearedBases;
    // Makes the list as long as the cleared drawings: a record with too few bases gets default
    // ones, and spare ones are cut.
    data->clearedBases.resize(data->clearedElements.size());
    const LayerStack stack = foldLayers(*data);
    // Keeps the saved current layer if it is still there once all operations have been folded, and
    // otherwise takes the last layer of the stack. This relies on the fold leaving at least one
    // layer.
    data->currentLayer = stack.indexOf(record.currentLayer) >= 0 ? record.currentLayer : stack.layers.back().properties.id;
    // The redraw fills the share that making the elements left over: 50 of 100 drawn reports 0.05
    // + 0.95 * 0.5, which is 0.525.
    if (progress)
        canvas->setRedrawProgress([&](size_t drawn, size_t total) {
            progress(kMakingShare + (1 - kMakingShare) * double(drawn) / double(std::max<size_t>(1, total)));
        });
    try {
        if (picture) canvas->replaceData(std::move(data), std::move(picture));
        else canvas->replaceData(std::move(data), true);
    } catch (...) {
        // The callback refers to `progress`, which belongs to the caller, so it has to be taken
        // off the canvas on this path as well as on the normal one.
        canvas->setRedrawProgress({});
        throw;
    }
    if (progress) {
        canvas->setRedrawProgress({});
        // Sent only when the data has been replaced; after a failure the last figure stays below 1
        // or the exception tells the caller.
        progress(1);
    }
}

}  // namespace

void restoreDrawing(const std::shared_ptr<Canvas>& canvas, const DrawingRecord& record, const RestoreProgress& progress,
                    std::shared_ptr<gpu::Texture> picture) {
    // Translates running out of memory just as decodeDrawing does. The DrawingFileErrors that
    // restore throws itself go through unchanged.
    try {
        restore(canvas, record, progress, std::move(picture));
    } catch (const std::bad_alloc&) {
        throw DrawingFileError(kOutOfMemory);
    } catch (const std::length_error&) {
        throw DrawingFileError(kOutOfMemory);
    }
}

// ---------------------------------------------------------------- files

std::vector<uint8_t> readDrawingFile(const std::string& path) {
    try {
        // Hands over the same limit that decodeWithinBounds tests, so both steps agree on the
        // largest file.
        return platform::readFile(path, kMaxFileBytes);
    } catch (const platform::FileError& error) {
        throw DrawingFileError(std::string("The drawing file cannot be read: ") + error.what());
    } catch (const std::bad_alloc&) {
        throw DrawingFileError(kOutOfMemory);
    }
}

// Expects the finished bytes, as encodeDrawing returns them. A file error becomes a
// DrawingFileError, so callers have one type to handle for reading and saving.
void writeDrawingFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    try {
        platform::writeFileAtomically(path, bytes);
    } catch (const platform::FileError& error) {
        throw DrawingFileError(std::string("The drawing could not be saved: ") + error.what());
    }
}
