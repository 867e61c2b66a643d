/*
 * Turns a layered image into an OpenRaster zip archive and back. Writing checks the image, encodes
 * its layers as PNGs, describes them in stack.xml and adds a merged image and a thumbnail before
 * the archive is closed. Reading goes from declared sizes to the XML, then to the PNG headers and
 * last to the pixels, so that each limit is tested before the costly step it guards. The XML
 * reader drives a handler that flattens nested groups into one list of layers, top first. Errors
 * of the PNG coder and of file access are turned into OpenRasterError where they are caught.
 */
#include "OpenRaster.h"

#include "ZipContainer.h"
#include "core/Files.h"
#include "gpu/Gpu.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

// Contents: limits and messages · text · XML writing · XML reading · thumbnail · encoding ·
// decoding · files. The format and its bounds are described in docs/OPENRASTER.md.

namespace {

// ---------------------------------------------------------------- limits and messages

constexpr std::string_view kMimetype = "image/openraster";
constexpr const char* kStackEntry = "stack.xml";
constexpr const char* kMimetypeEntry = "mimetype";

// What a file may claim before anything is allocated for it. A zip entry of a few KB can
// unpack into gigabytes, and many layers can name one PNG, so these hold for the whole file.
constexpr uint64_t kMaxFileBytes = 1ull << 30;
constexpr uint64_t kMaxEntries = 4096;                // a layer's PNG and a few more each
constexpr uint64_t kMaxUnpackedBytes = 1ull << 30;    // every entry, as the directory declares them
// The mimetype itself takes 16 bytes; the rest is room for the trailing line breaks and spaces
// that decodeWithinBounds strips before comparing.
constexpr uint64_t kMaxMimetypeBytes = 256;
constexpr uint64_t kMaxStackBytes = 4ull << 20;
constexpr size_t kMaxXmlDepth = 32;                   // nested elements in stack.xml
constexpr uint64_t kMaxPngBytes = 256ull << 20;       // one layer's PNG entry
constexpr uint64_t kMaxPngsBytes = 512ull << 20;      // every PNG entry read, together
constexpr uint64_t kMaxPixels = 512ull << 20;         // every layer's pixels, together (2 GiB decoded)
// 16,777,216. It is tested on each x and y attribute and again on a layer's summed offset, which
// keeps the rounded result within an int.
constexpr double kMaxOffset = 1 << 24;                // a layer's or group's x and y, in pixels
constexpr int kThumbnailSide = 256;

// Shared by readOpenRaster and decodeOpenRaster, since memory can run out while the file is read
// as well as while it is decoded.
constexpr const char* kOutOfMemory = "The OpenRaster image cannot be opened: there is not enough memory for it.";

// The detail is a clause without its full stop, which is added here. Because this never returns,
// callers can test a value with it and use that value on the next line.
[[noreturn]] void damaged(const std::string& detail) { throw OpenRasterError("The OpenRaster image is damaged: " + detail + "."); }

[[noreturn]] void tooLarge(const std::string& detail) {
    throw OpenRasterError("The OpenRaster image is too large to open: " + detail + ".");
}

// For input of another kind rather than a broken one: no bytes at all, a different mimetype, no
// stack.xml, or a root element other than <image>.
[[noreturn]] void notOpenRaster(const std::string& why) {
    throw OpenRasterError("This file is not an OpenRaster image (" + why + ").");
}

[[noreturn]] void cannotWrite(const std::string& why) {
    throw OpenRasterError("The OpenRaster image could not be written: " + why + ".");
}

// Whole mebibytes are given in MiB and anything else in exact bytes: 1ull << 30 reads "1024 MiB",
// 256 reads "256 bytes", and one and a half mebibytes read "1572864 bytes".
std::string sizeText(uint64_t bytes) {
    return bytes >= (1u << 20) && bytes % (1u << 20) == 0 ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes) + " bytes";
}

// 1000 as "1,000".
std::string grouped(uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when a multiple of three digits is left, except at the
        // start: 4096 gets one at i = 1 with three left, while 512 has three left at i = 0 and
        // gets none.
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Given to both ZipReader and ZipWriter, so that container errors surface as OpenRasterError in
// this format's words. The functions are passed by position and must stay in the order ZipWording
// expects. The object is static because a reference to it is returned.
const ZipWording& openRasterWording() {
    static const ZipWording wording{
        [](const std::string& why) { cannotWrite(why); },
        [](const std::string& why) { throw OpenRasterError("The file is damaged or is not an OpenRaster image (" + why + ")."); },
        [](const std::string& detail) { damaged(detail); },
        [](const std::string& name, uint64_t limit) { tooLarge(name + " would unpack to more than " + sizeText(limit)); },
    };
    return wording;
}

// ---------------------------------------------------------------- text

// The length of the well-formed UTF-8 sequence at `at` that encodes a character XML allows,
// or 0.
size_t xmlCharacterAt(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return uint8_t(text[i]); };
    // Read without a bounds check: `at` must be less than the text's size. The loops that call
    // this stop at the end of the text.
    const uint8_t lead = byte(at);
    if (lead < 0x80) return lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r' ? 1 : 0;
    size_t length;
    uint32_t point;
    // The lead byte's high bits give the length and its low bits the first part of the code point.
    // A continuation byte (0x80 to 0xBF) or one from 0xF8 up matches no pattern and yields 0.
    if ((lead & 0xE0) == 0xC0) length = 2, point = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0) length = 3, point = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0) length = 4, point = lead & 0x07;
    else return 0;
    if (text.size() - at < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        point = point << 6 | (byte(at + i) & 0x3F);
    }
    // The smallest code point each length may hold, indexed by length; a smaller one is an
    // overlong form. The bytes C0 AF decode to 0x2F, below the 0x80 that two bytes need, so they
    // are refused. Surrogates, U+FFFE and U+FFFF are refused too, as XML does not allow them.
    static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kLeast[length] || point > 0x10FFFF || (point >= 0xD800 && point < 0xE000) || point == 0xFFFE || point == 0xFFFF)
        return 0;
    return length;
}

// Does not check the point: the caller must pass one that is valid, as reference() does. For
// example 0xE9 takes the two-byte branch and becomes C3 A9.
void appendUtf8(std::string& out, uint32_t point) {
    if (point < 0x80) {
        out += char(point);
    } else if (point < 0x800) {
        out += char(0xC0 | point >> 6);
        out += char(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += char(0xE0 | point >> 12);
        out += char(0x80 | (point >> 6 & 0x3F));
        out += char(0x80 | (point & 0x3F));
    } else {
        out += char(0xF0 | point >> 18);
        out += char(0x80 | (point >> 12 & 0x3F));
        out += char(0x80 | (point >> 6 & 0x3F));
        out += char(0x80 | (point & 0x3F));
    }
}

// A name from a file, fit for a one-line message: control characters become spaces, and a
// long one is cut (at a character's start) with an ellipsis.
std::string quoted(std::string_view name) {
    constexpr size_t kMost = 48;  // bytes
    std::string out = "\"";
    for (size_t i = 0; i < name.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character. Cutting only where one starts keeps it
        // whole: a three-byte character beginning at byte 46 is copied to byte 48, and the cut
        // falls at byte 49.
        const bool starts = (uint8_t(name[i]) & 0xC0) != 0x80;
        if (starts && i >= kMost) {
            out += "…";
            break;
        }
        // Bytes from 0x80 up pass unchanged, so multi-byte characters survive.
        out += uint8_t(name[i]) < 0x20 || name[i] == 0x7F ? ' ' : name[i];
    }
    return out + "\"";
}

// "layer 3" or "layer 3 ("Ink")", counting from the top.
std::string layerLabel(size_t number, const std::string* name) {
    // The number is shown as given, so callers pass it counted from 1. A null or empty name leaves
    // the number alone.
    return "layer " + std::to_string(number) + (name && !name->empty() ? " (" + quoted(*name) + ")" : "");
}

// ---------------------------------------------------------------- XML writing

// An attribute's value: the markup characters as references, tabs and line breaks as
// numeric references (a reader turns literal ones into spaces), and anything XML cannot
// hold (other control characters, bytes that are not UTF-8) as U+FFFD.
std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t length = xmlCharacterAt(text, i);
        // One byte is replaced and skipped at a time, so reading picks up again at the next
        // well-formed character. Two stray bytes give two replacement characters.
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        switch (text[i]) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            case '\t': out += "&#9;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            // Looking at the first byte alone is enough for the switch: a multi-byte character
            // starts at 0x80 or above, matches no case, and is copied whole here.
            default: out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

// The shortest text that reads back as the same double.
std::string numberText(double value) {
    char buffer[64];
    // std::to_chars ignores the locale, so the decimal separator is a point on every system: 0.5
    // gives "0.5" and 1 gives "1". A double's shortest form fits well within 64 characters, hence
    // no test of the result.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// sources[i] is the archive path of layers[i], so it needs at least as many items. The layers are
// written in their own order, top first, into a single stack without groups; an image without
// layers gives an empty stack.
std::string stackXml(const OpenRasterImage& image, const std::vector<std::string>& sources) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += "<image version=\"0.0.3\" w=\"" + std::to_string(image.width) + "\" h=\"" + std::to_string(image.height) + "\">\n";
    xml += " <stack>\n";
    for (size_t i = 0; i < image.layers.size(); ++i) {
        const OpenRasterLayer& layer = image.layers[i];
        xml += "  <layer name=\"" + escaped(layer.name) + "\" opacity=\"" + numberText(layer.opacity) + "\" visibility=\"" +
               (layer.visible ? "visible" : "hidden") + "\" composite-op=\"" + escaped(layer.compositeOp) + "\" x=\"" +
               std::to_string(layer.x) + "\" y=\"" + std::to_string(layer.y) + "\" src=\"" + escaped(sources[i]) + "\"/>\n";
    }
    xml += " </stack>\n</image>\n";
    return xml;
}

// ---------------------------------------------------------------- XML reading

struct XmlAttribute {
    std::string name, value;
};

// What the reader tells as it goes: an element opens (with its attributes) or closes.
class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    // The attributes live only for the duration of the call, so a handler must copy what it keeps.
    // Each open is followed by its close in nesting order, also for a self-closing element, unless
    // an exception ends the reading.
    virtual void open(const std::string& name, const std::vector<XmlAttribute>& attributes) = 0;
    virtual void close() = 0;
};

// A small XML reader for stack.xml: elements, attributes, comments, processing instructions,
// CDATA and text (ignored). It expands only XML's five predefined entities and numeric
// character references, and refuses every declaration (<!DOCTYPE, <!ENTITY, …), so nothing a
// file says can make a value grow. Nesting is bounded; a whole document is read in one pass.
class XmlReader {
public:
    // The text is viewed, not copied: its bytes and the handler must stay alive until read()
    // returns.
    XmlReader(std::string_view text, XmlHandler& handler) : text_(text), handler_(handler) {}

    // To be called once for each reader, since the position is not reset. The whole text is
    // checked as UTF-8 before parsing, so the later steps can copy bytes without looking at them
    // again.
    void read() {
        // Skips a byte order mark, which would otherwise count as text outside the root element
        // and be refused.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;
        for (size_t i = at_; i < text_.size();) {
            const size_t length = xmlCharacterAt(text_, i);
            if (length == 0) damaged("stack.xml is not UTF-8 text (byte " + std::to_string(i + 1) + ")");
            i += length;
        }
        bool rootSeen = false;
        while (at_ < text_.size()) {
            if (text_[at_] != '<') {
                // Without another '<' the search gives npos, which min turns into the end of the
                // text. White space is allowed outside the root; text inside an element is passed
                // over unread.
                const size_t next = std::min(text_.find('<', at_), text_.size());
                if (open_.empty() && text_.substr(at_, next - at_).find_first_not_of(" \t\r\n") != std::string_view::npos)
                    malformed("text outside the <image> element");
                at_ = next;
            } else if (startsWith("<?")) {
                // This also takes the <?xml …?> line. Its encoding is not looked at: the text has
                // already been required to be UTF-8.
                skipPast("?>", "a processing instruction");
            } else if (startsWith("<!--")) {
                // Comments and CDATA must be tested before the plain "<!" below, which they also
                // start with and which ends the reading with an error.
                skipPast("-->", "a comment");
            } else if (startsWith("<![CDATA[")) {
                if (open_.empty()) malformed("CDATA outside the <image> element");
                skipPast("]]>", "a CDATA section");
            } else if (startsWith("<!")) {
                throw OpenRasterError(
                    "The OpenRaster image cannot be opened: its stack.xml declares a document type or entities "
                    "(<!DOCTYPE or <!ENTITY), which an OpenRaster image may not.");
            } else if (startsWith("</")) {
                at_ += 2;
                const std::string name = readName();
                skipSpace();
                expect('>');
                if (open_.empty()) malformed("</" + name + "> closes nothing open");
                if (open_.back() != name) malformed("</" + name + "> where </" + open_.back() + "> is expected");
                open_.pop_back();
                handler_.close();
            } else {
                // An empty open_ means either before or after the root, and rootSeen tells the two
                // apart. In "<image/><image/>" the second element finds open_ empty and rootSeen
                // set.
                if (open_.empty() && rootSeen) malformed("a second top-level element");
                rootSeen = true;
                readElement();
            }
        }
        if (!open_.empty()) malformed("it ends inside <" + open_.back() + ">");
        if (!rootSeen) malformed("it holds no element");
    }

private:
    [[noreturn]] void malformed(const std::string& what) const {
        // Counts the line breaks before the current position, so callers report a fault before
        // moving past it. The text is scanned only when an error is raised.
        const size_t line = size_t(std::count(text_.begin(), text_.begin() + std::min(at_, text_.size()), '\n')) + 1;
        damaged("stack.xml is not well-formed XML (line " + std::to_string(line) + ": " + what + ")");
    }

    // Near the end the compared piece is shorter than the prefix and simply differs. The position
    // must not exceed the text's size, or substr throws.
    bool startsWith(std::string_view prefix) const { return text_.substr(at_, prefix.size()) == prefix; }

    void skipPast(std::string_view end, const char* what) {
        const size_t found = text_.find(end, at_);
        // Reported while the position is still at the opening mark, so the message names the line
        // where the unclosed part begins.
        if (found == std::string_view::npos) malformed(std::string(what) + " is not closed");
        at_ = found + end.size();
    }

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    void skipSpace() {
        while (at_ < text_.size() && isSpace(text_[at_])) ++at_;
    }

    void expect(char c) {
        if (at_ >= text_.size()) malformed("it is cut short");
        if (text_[at_] != c) malformed(std::string("'") + c + "' expected");
        ++at_;
    }

    std::string readName() {
        // A name runs to white space or a markup character. A colon does not end it, so a
        // namespace prefix stays part of the name and "x:layer" is not "layer" to the handler.
        const size_t from = at_;
        while (at_ < text_.size() && !isSpace(text_[at_]) && std::string_view("/>=<\"'&").find(text_[at_]) == std::string_view::npos) ++at_;
        if (at_ == from) malformed(at_ < text_.size() ? "a name expected" : "it is cut short");
        return std::string(text_.substr(from, at_ - from));
    }

    void readElement() {
        ++at_;  // '<'
        const std::string name = readName();
        std::vector<XmlAttribute> attributes;
        for (;;) {
            // If skipping white space moves nothing and the tag has not ended, two attributes
            // touch, as in a="1"b="2", and that is refused. The test for the end comes first, so
            // a="1"/> needs no space.
            const size_t before = at_;
            skipSpace();
            if (at_ >= text_.size()) malformed("it is cut short");
            if (startsWith("/>") || text_[at_] == '>') break;
            if (at_ == before) malformed("a space expected between attributes of <" + name + ">");
            XmlAttribute attribute;
            attribute.name = readName();
            skipSpace();
            expect('=');
            skipSpace();
            attribute.value = readValue();
            for (const XmlAttribute& other : attributes)
                if (other.name == attribute.name) malformed("<" + name + "> has two \"" + attribute.name + "\" attributes");
            attributes.push_back(std::move(attribute));
        }
        const bool empty = text_[at_] == '/';
        at_ += empty ? 2 : 1;
        // Tested before the element is added, so at most 32 are open at once, the root included.
        // This also bounds StackReader's frames, which grow by one for each element opened.
        if (open_.size() >= kMaxXmlDepth) damaged("stack.xml is nested deeper than " + std::to_string(kMaxXmlDepth) + " levels");
        open_.push_back(name);
        handler_.open(name, attributes);
        if (empty) {
            open_.pop_back();
            handler_.close();
        }
    }

    std::string readValue() {
        if (at_ >= text_.size()) malformed("it is cut short");
        // The value ends at the same kind of quote that began it, so the other kind may appear
        // inside.
        const char quote = text_[at_];
        if (quote != '"' && quote != '\'') malformed("an attribute value must be quoted");
        ++at_;
        std::string value;
        for (;;) {
            if (at_ >= text_.size()) malformed("an attribute value is not closed");
            const char c = text_[at_];
            if (c == quote) {
                ++at_;
                return value;
            }
            if (c == '<') malformed("'<' inside an attribute value");
            // A reference's character is added as it is, without the change to a space made below.
            // A line break that escaped() wrote as &#10; thus comes back as a line break, while a
            // literal one becomes a space.
            if (c == '&') {
                value += reference();
                continue;
            }
            // Line breaks and tabs in a value read as spaces; a CR LF pair as one.
            if (c == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n') ++at_;
            // After a CR LF pair c still holds the CR, while the position is on the LF, so the
            // pair adds one space and is passed as a whole.
            value += isSpace(c) ? ' ' : c;
            ++at_;
        }
    }

    // A reference at '&': one of the five predefined entities or a character reference.
    std::string reference() {
        const size_t end = text_.find(';', at_);
        // The distance counts the '&' but not the ';'. The longest code point, &#x10FFFF;, needs
        // 9, so 12 leaves room for a few leading zeros while a stray '&' far from any ';' is
        // refused.
        if (end == std::string_view::npos || end - at_ > 12) malformed("'&' that starts no reference");
        const std::string_view name = text_.substr(at_ + 1, end - at_ - 1);
        at_ = end + 1;
        static const std::pair<std::string_view, const char*> kPredefined[] = {
            {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"quot", "\""}, {"apos", "'"}};
        for (const auto& [entity, text] : kPredefined)
            if (name == entity) return text;
        if (name.size() >= 2 && name[0] == '#') {
            // XML takes a lower-case x only. With "&#X41;" the X is left among the digits, is read
            // as decimal and fails.
            const bool hex = name[1] == 'x';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            uint32_t point = 0;
            // "&#65;" and "&#x41;" both give A. The result's end must be the end of the digits,
            // which refuses "&#65a;"; a number too large for 32 bits fails through the error code,
            // and "&#0;" through the ranges below.
            const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), point, hex ? 16 : 10);
            const bool allowed = point == 0x9 || point == 0xA || point == 0xD || (point >= 0x20 && point <= 0xD7FF) ||
                                 (point >= 0xE000 && point <= 0xFFFD) || (point >= 0x10000 && point <= 0x10FFFF);
            if (digits.empty() || result.ec != std::errc() || result.ptr != digits.data() + digits.size() || !allowed)
                malformed("&" + std::string(name) + "; is not a character XML allows");
            std::string out;
            appendUtf8(out, point);
            return out;
        }
        malformed("&" + std::string(name) + "; names an entity that is not defined");
    }

    std::string_view text_;
    XmlHandler& handler_;
    size_t at_ = 0;
    // The names of the open elements, outermost first. The last one is what the next closing tag
    // must match.
    std::vector<std::string> open_;
};

// ---------------------------------------------------------------- the stack

// A layer as stack.xml gives it, its group's opacity, visibility and offset applied.
struct StackLayer {
    // Its pixels stay empty until decodeWithinBounds decodes the PNG.
    OpenRasterLayer layer;
    // As the file gives it; plainEntryName has yet to accept it.
    std::string src;
};

// Reads <image> and its stacks. A nested <stack> (a group) is flattened in order: its
// opacity multiplies its layers', a hidden one hides them, its x and y move them. Other
// elements, and layers inside them, are not part of the image and are passed over.
class StackReader : public XmlHandler {
public:
    int width = 0, height = 0;
    std::vector<StackLayer> layers;  // top first
    size_t layerCount = 0;           // every <layer> in a stack, also past the limit

    void open(const std::string& name, const std::vector<XmlAttribute>& attributes) override {
        // A frame starts as Kind::other. An element that matches no branch below keeps that kind,
        // and since neither stacks nor layers are accepted under it, all it contains is passed
        // over.
        Frame frame;
        const Frame* parent = frames_.empty() ? nullptr : &frames_.back();
        if (!parent) {
            if (name != "image") notOpenRaster("its stack.xml describes <" + name + ">, not an <image>");
            frame.kind = Kind::image;
            width = side(attributes, "w");
            height = side(attributes, "h");
        } else if (name == "stack" && (parent->kind == Kind::image || parent->kind == Kind::stack)) {
            frame = group(*parent, attributes, "a group" + (find(attributes, "name") ? " " + quoted(*find(attributes, "name")) : ""));
            // Must follow the call, because group() returns a frame of Kind::other, under which
            // the group's own layers would be ignored.
            frame.kind = Kind::stack;
        } else if (name == "layer" && (parent->kind == Kind::image || parent->kind == Kind::stack)) {
            frame.kind = Kind::other;
            // Layers past the limit are counted but neither parsed nor stored. The list stays
            // bounded, and decodeWithinBounds can still report the full number.
            if (++layerCount <= kOpenRasterMaxLayers) layers.push_back(layer(*parent, attributes));
        }
        // Pushed last, because parent points into frames_ and growth may move its items. Ignored
        // elements get a frame too, so that the single pop in close() always removes the right
        // one.
        frames_.push_back(frame);
    }

    void close() override { frames_.pop_back(); }

private:
    enum class Kind { image, stack, other };
    // Values accumulated from the root down to this element. The offsets are doubles so that
    // fractions add up before the layer rounds them.
    struct Frame {
        Kind kind = Kind::other;
        double opacity = 1;
        bool visible = true;
        double x = 0, y = 0;
    };

    // Null means the attribute is absent; an empty one gives a pointer to an empty string. The
    // pointer is into the attributes and lasts no longer than they do.
    static const std::string* find(const std::vector<XmlAttribute>& attributes, std::string_view name) {
        for (const XmlAttribute& attribute : attributes)
            if (attribute.name == name) return &attribute.value;
        return nullptr;
    }

    // A number as an attribute gives it (spaces around it allowed); none when absent.
    static std::optional<double> number(const std::vector<XmlAttribute>& attributes, std::string_view name,
                                        const std::string& what) {
        const std::string* text = find(attributes, name);
        if (!text) return std::nullopt;
        // In a blank value both searches give npos, which leaves begin no smaller than end. It is
        // then refused as not a number, rather than taken as absent.
        const size_t first = text->find_first_not_of(' '), last = text->find_last_not_of(' ');
        double value = NAN;
        const char* begin = text->data() + (first == std::string::npos ? text->size() : first);
        const char* end = text->data() + (last == std::string::npos ? 0 : last + 1);
        // std::from_chars does not accept a leading plus. Looking at *begin is valid for an empty
        // text too, since a string's data ends in a null character.
        if (*begin == '+') ++begin;
        // The parse must use the whole text, so "0.5px" is refused. "inf" and "nan" do parse, and
        // the finite test below rejects them.
        const auto result = begin < end ? std::from_chars(begin, end, value) : std::from_chars_result{begin, std::errc::invalid_argument};
        if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value))
            damaged(what + " has " + std::string(name) + "=" + quoted(*text) + ", which is not a number");
        return value;
    }

    static int side(const std::vector<XmlAttribute>& attributes, const char* name) {
        const auto value = number(attributes, name, "the <image>");
        if (!value) damaged("its <image> has no size (" + std::string(name) + ")");
        // "800.0" is accepted and "800.5" is not. The range is tested before the conversion below,
        // which is undefined for a double that does not fit an int.
        if (*value != std::floor(*value) || *value < 1 || *value > kOpenRasterMaxSide)
            damaged("its canvas is " + numberText(*value) + " pixels " + (name[0] == 'w' ? "wide" : "high") +
                    ", out of range (1 to " + std::to_string(kOpenRasterMaxSide) + ")");
        return int(*value);
    }

    static double offset(const std::vector<XmlAttribute>& attributes, const char* name, const std::string& what) {
        const double value = number(attributes, name, what).value_or(0);
        if (std::abs(value) > kMaxOffset) damaged(what + " lies too far away (" + name + "=" + numberText(value) + ")");
        return value;
    }

    // What a stack or layer passes on: its opacity, visibility and offset with its parent's.
    static Frame group(const Frame& parent, const std::vector<XmlAttribute>& attributes, const std::string& what) {
        Frame frame;
        // An absent opacity counts as 1 and one out of range is clamped rather than refused. A
        // layer at 0.5 in a group at 0.5 ends at 0.25.
        frame.opacity = parent.opacity * std::clamp(number(attributes, "opacity", what).value_or(1), 0.0, 1.0);
        const std::string* visibility = find(attributes, "visibility");
        // Only the exact word "hidden" hides; other values count as visible. Under a hidden parent
        // nothing can become visible again.
        frame.visible = parent.visible && !(visibility && *visibility == "hidden");
        frame.x = parent.x + offset(attributes, "x", what);
        frame.y = parent.y + offset(attributes, "y", what);
        return frame;
    }

    StackLayer layer(const Frame& parent, const std::vector<XmlAttribute>& attributes) {
        const std::string* name = find(attributes, "name");
        // open() has already counted this layer, so layerCount is its number from 1.
        const std::string what = layerLabel(layerCount, name);
        const Frame frame = group(parent, attributes, what);
        StackLayer out;
        if (name) out.layer.name = *name;
        out.layer.opacity = frame.opacity;
        out.layer.visible = frame.visible;
        // Without the attribute, the default of OpenRasterLayer stands. The text is kept as it is,
        // without checking that the operator is known.
        if (const std::string* op = find(attributes, "composite-op")) out.layer.compositeOp = *op;
        // Each offset alone may be within bounds while their sum is not: a group at 10,000,000
        // holding a layer at 10,000,000 passes the limit of 16,777,216.
        if (std::abs(frame.x) > kMaxOffset || std::abs(frame.y) > kMaxOffset) damaged(what + " lies too far away");
        // Rounded once, from the sum: a group at 0.4 with a layer at 0.4 gives 0.8 and so 1, where
        // rounding each first would give 0.
        out.layer.x = int(std::lround(frame.x));
        out.layer.y = int(std::lround(frame.y));
        const std::string* src = find(attributes, "src");
        if (!src || src->empty()) damaged(what + " names no image (src)");
        out.src = *src;
        return out;
    }

    std::vector<Frame> frames_;
};

// A src must name an entry inside the archive by a plain relative path: "data/1.png".
bool plainEntryName(std::string_view src) {
    if (src.empty() || src.front() == '/' || src.find('\\') != std::string_view::npos) return false;
    if (src.size() >= 2 && src[1] == ':') return false;  // a drive letter
    for (size_t from = 0;;) {
        const size_t slash = src.find('/', from);
        const std::string_view part = src.substr(from, slash == std::string_view::npos ? std::string_view::npos : slash - from);
        // Tests each piece between slashes, so "../1.png", "data//1.png" and "data/" are all
        // refused, the last for its empty final piece.
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) return true;
        from = slash + 1;
    }
}

// The size a PNG's header claims; none when the bytes do not start as a PNG.
std::optional<std::pair<uint32_t, uint32_t>> pngSize(const std::vector<uint8_t>& png) {
    static const uint8_t header[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // The 16 bytes compared are followed by the width at 16 and the height at 20, four bytes each,
    // hence the 24. These are only the header's claims; the data itself is not looked at here.
    if (png.size() < 24 || !std::equal(std::begin(header), std::end(header), png.begin())) return std::nullopt;
    // The most significant byte comes first: 00 00 03 20 is 800. The casts come before the shifts
    // because a byte would widen to a signed int, which a high bit shifted by 24 overflows.
    auto big = [&](size_t at) { return uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3]; };
    return std::pair{big(16), big(20)};
}

// ---------------------------------------------------------------- thumbnail

// The image scaled down to at most kThumbnailSide on its longer side, its aspect kept: each
// thumbnail pixel is the average of the pixels it covers, weighted by their alpha.
OpenRasterPixels thumbnail(const OpenRasterPixels& merged) {
    const int longer = std::max(merged.width, merged.height);
    // A small image is returned as it is, never enlarged. The function relies on the buffer
    // matching the width and height, which encodeOpenRaster checks beforehand.
    if (longer <= kThumbnailSide) return merged;
    OpenRasterPixels out;
    // The lower bound of 1 keeps very narrow images from vanishing: 4000 × 5 scales to a height of
    // 0.32, which rounds to 0 and becomes 1.
    out.width = std::max(1, int(std::lround(double(merged.width) * kThumbnailSide / longer)));
    out.height = std::max(1, int(std::lround(double(merged.height) * kThumbnailSide / longer)));
    out.rgba.resize(size_t(out.width) * out.height * 4);
    for (int ty = 0; ty < out.height; ++ty) {
        // Each row's end is the next row's start, so every source row is used exactly once: 1000
        // rows into 256 gives 0 to 3, then 3 to 7. As the output is not larger than the source, no
        // range is empty and count below is at least 1.
        const int y0 = int(int64_t(ty) * merged.height / out.height), y1 = int(int64_t(ty + 1) * merged.height / out.height);
        for (int tx = 0; tx < out.width; ++tx) {
            const int x0 = int(int64_t(tx) * merged.width / out.width), x1 = int(int64_t(tx + 1) * merged.width / out.width);
            uint64_t sum[4] = {};
            for (int y = y0; y < y1; ++y) {
                const uint8_t* p = merged.rgba.data() + (size_t(y) * merged.width + x0) * 4;
                for (int x = x0; x < x1; ++x, p += 4) {
                    // Weighting by alpha keeps the colour of transparent pixels out. An opaque red
                    // pixel beside a transparent black one averages to full red at alpha 128, not
                    // to a dark red.
                    for (int c = 0; c < 3; ++c) sum[c] += uint64_t(p[c]) * p[3];
                    sum[3] += p[3];
                }
            }
            const uint64_t count = uint64_t(y1 - y0) * uint64_t(x1 - x0);
            uint8_t* q = out.rgba.data() + (size_t(ty) * out.width + tx) * 4;
            q[3] = uint8_t((sum[3] + count / 2) / count);
            // Adding half the divisor rounds to the nearest value. A block that is wholly
            // transparent has no weight to divide by and becomes zero.
            for (int c = 0; c < 3; ++c) q[c] = sum[3] ? uint8_t((sum[c] + sum[3] / 2) / sum[3]) : 0;
        }
    }
    return out;
}

// `what` names the image in the error message, for example "the thumbnail". An allocation failure
// is not caught here and goes on to the caller.
std::vector<uint8_t> png(const OpenRasterPixels& pixels, const std::string& what) {
    try {
        return gpu::encodePNG(gpu::DecodedImage{pixels.width, pixels.height, pixels.rgba});
    } catch (const gpu::Error& error) {
        cannotWrite(what + " cannot be encoded (" + error.what() + ")");
    }
}

// The signs are tested first, since a negative side would turn into a huge size_t. Zero sides are
// accepted with an empty buffer, so a layer without pixels passes; a 3 × 2 image needs 24 bytes.
bool wellSized(const OpenRasterPixels& pixels) {
    return pixels.width >= 0 && pixels.height >= 0 && pixels.width <= kOpenRasterMaxSide && pixels.height <= kOpenRasterMaxSide &&
           pixels.rgba.size() == size_t(pixels.width) * size_t(pixels.height) * 4;
}

// ---------------------------------------------------------------- decoding

OpenRasterImage decodeWithinBounds(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) notOpenRaster("it is empty");
    // Tested here as well as in readOpenRaster, because decodeOpenRaster can be given bytes that
    // did not come through it.
    if (bytes.size() > kMaxFileBytes) tooLarge("it is larger than " + sizeText(kMaxFileBytes));
    // libzip keeps a record of every entry it lists: the count is checked before it lists them.
    if (const auto entries = declaredEntryCount(bytes); entries && *entries > kMaxEntries)
        tooLarge("it holds " + grouped(*entries) + " files, more than the " + grouped(kMaxEntries) + " Inkvale opens");
    ZipReader zip(bytes, openRasterWording());
    // This total is what the directory declares. Each read below passes a limit of its own as
    // well.
    if (zip.declaredSize() > kMaxUnpackedBytes)
        tooLarge("its files would unpack to more than " + sizeText(kMaxUnpackedBytes) + " together");

    // A missing mimetype entry is accepted, and stack.xml then decides. One that is present must
    // match, apart from line breaks and spaces at its end.
    if (const auto mimetype = zip.read(kMimetypeEntry, kMaxMimetypeBytes)) {
        std::string_view text(reinterpret_cast<const char*>(mimetype->data()), mimetype->size());
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
        if (text != kMimetype) notOpenRaster("its mimetype is " + quoted(text) + ", not \"image/openraster\"");
    }
    auto stackBytes = zip.read(kStackEntry, kMaxStackBytes);
    if (!stackBytes) notOpenRaster("it has no stack.xml");
    StackReader stack;
    XmlReader(std::string_view(reinterpret_cast<const char*>(stackBytes->data()), stackBytes->size()), stack).read();
    // Frees the XML, up to 4 MiB, before the images are read. StackReader has copied its strings,
    // and the reader that viewed the text is already gone.
    stackBytes.reset();
    // Waits until the whole XML is read, so that the message gives the true count, and comes
    // before any layer's image is read.
    if (stack.layerCount > kOpenRasterMaxLayers)
        tooLarge("it has " + grouped(stack.layerCount) + " layers, more than the " + grouped(kOpenRasterMaxLayers) +
                 " Inkvale opens (merge some in the program that made it)");

    // Every layer's PNG is read and its header's size checked, each and together, before
    // any is decoded. Layers naming one PNG share its bytes but each counts its pixels.
    std::map<std::string, std::vector<uint8_t>> pngs;
    // pngBytes grows once for each distinct entry, pixels once for each layer, because layers that
    // share a PNG still get decoded pixels of their own.
    uint64_t pngBytes = 0, pixels = 0;
    for (size_t i = 0; i < stack.layers.size(); ++i) {
        const StackLayer& layer = stack.layers[i];
        const std::string what = layerLabel(i + 1, &layer.layer.name);
        if (!plainEntryName(layer.src))
            damaged(what + " names its image as " + quoted(layer.src) + ", which is not a file inside the archive");
        auto found = pngs.find(layer.src);
        if (found == pngs.end()) {
            if (pngBytes >= kMaxPngsBytes) tooLarge("its layers' images are larger than " + sizeText(kMaxPngsBytes) + " together");
            // The limit is the smaller of one PNG's share and what is left of the total: after 400
            // MiB, the next may take 112 MiB rather than 256. The test above has made sure that
            // something is left.
            auto png = zip.read(layer.src, std::min(kMaxPngBytes, kMaxPngsBytes - pngBytes));
            if (!png) damaged(what + " names " + quoted(layer.src) + ", which the file does not hold");
            pngBytes += png->size();
            found = pngs.emplace(layer.src, std::move(*png)).first;
        }
        const auto size = pngSize(found->second);
        if (!size) damaged(what + "'s image " + quoted(layer.src) + " is not a PNG");
        const auto [width, height] = *size;
        // Compared as unsigned numbers: a header can claim more than an int holds, which a
        // conversion to int would not preserve.
        if (width == 0 || height == 0 || width > uint32_t(kOpenRasterMaxSide) || height > uint32_t(kOpenRasterMaxSide))
            tooLarge(what + " is " + std::to_string(width) + " × " + std::to_string(height) + " pixels; a layer may be 1 to " +
                     std::to_string(kOpenRasterMaxSide) + " pixels a side");
        // Widened before multiplying, so that the product does not wrap at 32 bits. The running
        // total is tested after each layer, which keeps it far from overflowing.
        pixels += uint64_t(width) * height;
        if (pixels > kMaxPixels)
            tooLarge("its layers hold more than " + grouped(kMaxPixels) + " pixels together");
    }

    OpenRasterImage image;
    image.width = stack.width;
    image.height = stack.height;
    image.layers.reserve(stack.layers.size());
    for (size_t i = 0; i < stack.layers.size(); ++i) {
        StackLayer& layer = stack.layers[i];
        const std::vector<uint8_t>& png = pngs.at(layer.src);
        try {
            gpu::DecodedImage decoded = gpu::decodePNG(png.data(), png.size());
            // The layer takes the size that the decoder reports, not the one its header claimed.
            layer.layer.pixels = OpenRasterPixels{decoded.width, decoded.height, std::move(decoded.rgba)};
        } catch (const gpu::Error& error) {
            damaged(layerLabel(i + 1, &layer.layer.name) + "'s image " + quoted(layer.src) +
                    " does not decode (" + error.what() + ")");
        }
        // Moved out last, since the error message above still needs the layer's name.
        image.layers.push_back(std::move(layer.layer));
    }
    return image;
}

}  // namespace

// ---------------------------------------------------------------- encoding

std::vector<uint8_t> encodeOpenRaster(const OpenRasterImage& image, const OpenRasterPixels& merged) {
    if (image.width < 1 || image.height < 1 || image.width > kOpenRasterMaxSide || image.height > kOpenRasterMaxSide)
        cannotWrite("the canvas is " + std::to_string(image.width) + " × " + std::to_string(image.height) +
                    " pixels, out of range (1 to " + std::to_string(kOpenRasterMaxSide) + " a side)");
    // Also checks the buffer's length, which thumbnail() depends on when it indexes the pixels by
    // width and height.
    if (merged.width != image.width || merged.height != image.height || !wellSized(merged))
        cannotWrite("the merged image is not the canvas's size");
    // sources[i], pngs[i] and image.layers[i] belong together, so each pass of the loop adds one
    // item to both lists.
    std::vector<std::string> sources;
    std::vector<std::vector<uint8_t>> pngs;  // the writer reads them when it closes
    for (size_t i = 0; i < image.layers.size(); ++i) {
        const OpenRasterLayer& layer = image.layers[i];
        const std::string what = layerLabel(i + 1, &layer.name);
        if (!wellSized(layer.pixels)) cannotWrite(what + "'s pixels do not match its size");
        // Written as a negated range so that NaN, for which both comparisons are false, is refused
        // as well.
        if (!(layer.opacity >= 0 && layer.opacity <= 1)) cannotWrite(what + "'s opacity is not between 0 and 1");
        // Converted to double before std::abs, because the smallest int has no positive
        // counterpart.
        if (std::abs(double(layer.x)) > kMaxOffset || std::abs(double(layer.y)) > kMaxOffset) cannotWrite(what + " lies too far away");
        // File names count from 0 while messages count from 1, so layer 3 is data/2.png. A layer
        // without pixels is stored below as one transparent pixel, because a PNG cannot have a
        // zero side; it reads back as 1 × 1.
        sources.push_back("data/" + std::to_string(i) + ".png");
        if (layer.pixels.width == 0 || layer.pixels.height == 0)
            pngs.push_back(png(OpenRasterPixels{1, 1, {0, 0, 0, 0}}, what));
        else
            pngs.push_back(png(layer.pixels, what));
    }
    const std::string xml = stackXml(image, sources);
    const std::vector<uint8_t> xmlBytes(xml.begin(), xml.end()), mimetype(kMimetype.begin(), kMimetype.end());
    // Both serve programs that show the image without composing its layers. decodeWithinBounds
    // builds its result from the layers in stack.xml instead.
    const std::vector<uint8_t> mergedPng = png(merged, "the merged image"), thumbnailPng = png(thumbnail(merged), "the thumbnail");

    // The mimetype first and stored, so that the file's type shows at a fixed place in its
    // first bytes; PNGs are compressed already.
    ZipWriter zip(openRasterWording());
    zip.add(kMimetypeEntry, mimetype, false);
    // The last argument asks for compression, which pays for the XML text alone.
    zip.add(kStackEntry, xmlBytes, true);
    for (size_t i = 0; i < pngs.size(); ++i) zip.add(sources[i], pngs[i], false);
    zip.add("mergedimage.png", mergedPng, false);
    zip.add("Thumbnails/thumbnail.png", thumbnailPng, false);
    // The added data is read at this point, so xmlBytes, mimetype and the PNG buffers must all
    // live until here.
    return zip.close();
}

OpenRasterImage decodeOpenRaster(const std::vector<uint8_t>& bytes) {
    try {
        return decodeWithinBounds(bytes);
    } catch (const std::bad_alloc&) {
        // Either exception can come from a container that cannot grow: bad_alloc when memory is
        // refused, length_error when the size asked for exceeds what it can hold. An
        // OpenRasterError passes through unchanged.
        throw OpenRasterError(kOutOfMemory);
    } catch (const std::length_error&) {
        throw OpenRasterError(kOutOfMemory);
    }
}

// ---------------------------------------------------------------- files

void writeOpenRaster(const std::string& path, const OpenRasterImage& image, const OpenRasterPixels& merged) {
    std::vector<uint8_t> bytes;
    try {
        // The whole archive is built in memory before the path is touched, so an image that is
        // refused leaves an existing file as it was.
        bytes = encodeOpenRaster(image, merged);
    } catch (const std::bad_alloc&) {
        // Has a text of its own, since kOutOfMemory speaks of opening.
        throw OpenRasterError("The OpenRaster image could not be written: there is not enough memory for it.");
    }
    try {
        platform::writeFileAtomically(path, bytes);
    } catch (const platform::FileError& error) {
        throw OpenRasterError(std::string("The OpenRaster image could not be saved: ") + error.what());
    }
}

OpenRasterImage readOpenRaster(const std::string& path) {
    std::vector<uint8_t> bytes;
    try {
        // The limit is passed along so that an oversized file can be refused while reading. A file
        // at exactly the limit also passes the size test in decodeWithinBounds.
        bytes = platform::readFile(path, kMaxFileBytes);
    } catch (const platform::FileError& error) {
        throw OpenRasterError(std::string("The OpenRaster image cannot be read: ") + error.what());
    } catch (const std::bad_alloc&) {
        throw OpenRasterError(kOutOfMemory);
    }
    // Outside the try block because decodeOpenRaster translates its own memory failures.
    return decodeOpenRaster(bytes);
}
