#pragma once
// Fonts shipped in the bundle's "fonts" folder, found by their PostScript names. Each
// purpose keeps one table of its faces (the interface faces here, the text stamp faces
// with the text panel); every table goes through the same registration at start. Each
// font file has its licence beside it.
#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <vector>

namespace inkvale {

// One face: its PostScript name and its file inside the bundle's fonts/ folder.
struct BundleFont {
    const char* postScriptName;
    const char* file;
};

struct BundleFontFailure {
    QString postScriptName;
    QString reason;
};

// The faces the screens' own text uses (Source Sans Pro).
std::span<const BundleFont> interfaceFonts();

// Registers the table's faces with QFontDatabase (a face registered before is skipped).
// Returns the faces that could not be registered and why: the file is missing, it does
// not load, or the face in it has another PostScript name. Each failure is also logged.
// Needs the application object.
std::vector<BundleFontFailure> registerBundleFonts(std::span<const BundleFont> table);

// The registered face with this PostScript name at Qt's `pointSize`; nothing when no such
// face was registered.
std::optional<QFont> fontNamed(const QString& postScriptName, double pointSize);

// The PostScript names stored in a font file's name table (most files have one).
QStringList postScriptNamesOf(const QByteArray& nameTable);

// Sizes in screen points (device-independent pixels), the unit the screens are laid out
// in, whatever the display's logical DPI.
void setFontPoints(QFont& font, double points);
double fontPoints(const QFont& font);

}  // namespace inkvale
