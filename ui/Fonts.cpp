/*
 * Registers bundled font files with Qt and hands out fonts by PostScript name. registerBundleFonts
 * checks each file against the names in its own name table before adding it, then records the
 * family and style in a map shared by the whole process. fontNamed reads only that map, so
 * registration has to come first. The size helpers at the end work on any QFont.
 */
#include "Fonts.h"

#include "core/Bundle.h"
#include "core/Log.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QRawFont>
#include <QScreen>

#include <map>

namespace inkvale {

namespace {

// What Qt needs to find the face again, since its font database goes by family and style, not by
// PostScript name.
struct RegisteredFace {
    QString family;
    QString style;
};

std::map<QString, RegisteredFace>& registeredFaces() {
    static std::map<QString, RegisteredFace> faces;
    return faces;
}

// Reads a big-endian number; the caller makes sure that at + 1 is inside the array. The casts stop
// a byte above 127 from counting as negative: 0x01 0xF4 gives 500.
uint16_t readU16(const QByteArray& bytes, qsizetype at) {
    return uint16_t((uint8_t(bytes[at]) << 8) | uint8_t(bytes[at + 1]));
}

// Always above zero, as fontPoints and setFontPoints multiply and divide by it; 96 stands in when
// there is no screen.
double logicalDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96;
    return dpi > 0 ? dpi : 96;
}

}  // namespace

std::span<const BundleFont> interfaceFonts() {
    static constexpr BundleFont kInterfaceFonts[] = {
        {"SourceSansPro-Regular", "SourceSansPro-Regular.ttf"},
        {"SourceSansPro-Bold", "SourceSansPro-Bold.ttf"},
    };
    return kInterfaceFonts;
}

QStringList postScriptNamesOf(const QByteArray& table) {
    // The OpenType name table: format, count, string offset, then 12-byte records of
    // platform, encoding, language, name id, length and offset. Name id 6 is the
    // PostScript name: UTF-16BE for Windows (3) and Unicode (0) records, bytes for Mac (1).
    // Some files give the Mac and Windows records different names.
    constexpr uint16_t kPostScriptNameId = 6;
    QStringList names;
    if (table.size() < 6) return names;
    const int count = readU16(table, 2);
    const int strings = readU16(table, 4);
    for (int i = 0; i < count; ++i) {
        const qsizetype record = 6 + qsizetype(i) * 12;
        // Records follow one another, so once one is cut short the later ones are too. Record 2
        // starts at 30 and needs 42 bytes.
        if (record + 12 > table.size()) break;
        const uint16_t platformId = readU16(table, record);
        if (readU16(table, record + 6) != kPostScriptNameId) continue;
        const int length = readU16(table, record + 8);
        const qsizetype start = qsizetype(strings) + readU16(table, record + 10);
        // A string reaching past the table spoils only its own record; the others are still read.
        if (start + length > table.size()) continue;
        const QByteArray raw = table.mid(start, length);
        QString name;
        if (platformId == 1) {
            name = QString::fromLatin1(raw);
        } else {
            // Stops before an odd byte left at the end, which is no full UTF-16 unit.
            for (qsizetype at = 0; at + 1 < raw.size(); at += 2) name.append(QChar(readU16(raw, at)));
        }
        if (!name.isEmpty() && !names.contains(name)) names.append(name);
    }
    return names;
}

std::vector<BundleFontFailure> registerBundleFonts(std::span<const BundleFont> table) {
    std::vector<BundleFontFailure> failures;
    const auto fail = [&](const QString& name, const QString& reason) {
        platform::log(QString("Font %1 not registered: %2").arg(name, reason).toStdString());
        failures.push_back({name, reason});
    };
    const QString folder = QString::fromStdString(platform::Bundle::main().directory()) + "/fonts/";
    for (const BundleFont& entry : table) {
        const QString name = QString::fromUtf8(entry.postScriptName);
        // Only successes are recorded, so a face that failed is tried again by a later call.
        if (registeredFaces().contains(name)) continue;
        const QString path = folder + QString::fromUtf8(entry.file);
        if (!QFileInfo(path).isFile()) {
            fail(name, "the file " + path + " is missing");
            continue;
        }
        // Loaded outside the font database, to read the name table and style; a file with the
        // wrong name is turned away before it is added there.
        const QRawFont raw(path, 12);
        if (!raw.isValid()) {
            fail(name, "the file " + path + " does not load");
            continue;
        }
        const QStringList found = postScriptNamesOf(raw.fontTable("name"));
        if (!found.contains(name)) {
            fail(name, "the face in " + path + " is named " + (found.isEmpty() ? QString("nothing") : found.join(", ")));
            continue;
        }
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (id < 0 || families.isEmpty()) {
            fail(name, "the font database refused " + path);
            continue;
        }
        registeredFaces()[name] = {families.first(), raw.styleName()};
    }
    return failures;
}

std::optional<QFont> fontNamed(const QString& postScriptName, double pointSize) {
    const auto face = registeredFaces().find(postScriptName);
    if (face == registeredFaces().end()) return std::nullopt;
    QFont font(face->second.family);
    // The database's own font carries the style's weight and slant. If it does not list the style,
    // the plain family font is kept.
    if (QFontDatabase::styles(face->second.family).contains(face->second.style))
        font = QFontDatabase::font(face->second.family, face->second.style, 12);
    font.setFamilies({face->second.family});
    // Replaces the 12 used for the lookup above.
    font.setPointSizeF(pointSize);
    return font;
}

// Qt's points are 1/72 inch, so the size is scaled by the DPI: 16 becomes 12 at 96 DPI and 9.6 at
// 120, both 16 pixels high.
void setFontPoints(QFont& font, double points) { font.setPointSizeF(points * 72.0 / logicalDpi()); }

double fontPoints(const QFont& font) {
    // A font sized in pixels reports a point size of -1, and its pixel size is already the answer.
    if (font.pointSizeF() > 0) return font.pointSizeF() * logicalDpi() / 72.0;
    return font.pixelSize();
}

}  // namespace inkvale
