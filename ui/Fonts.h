#pragma once
// The fonts shipped in the bundle's "fonts" folder, found by their PostScript names.
// Each face is one file named after its PostScript name ("SourceSansPro-Bold.ttf"),
// with its licence beside it.
#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

// Registers every .ttf and .otf file of the main bundle's "fonts" folder with
// QFontDatabase (once per file; later calls add only new files). Returns the PostScript
// names of all faces registered so far. A file Qt cannot read is skipped with a log line.
QStringList registerBundleFonts();

// The registered face with this PostScript name at `pointSize`; nothing when no such face
// was registered.
std::optional<QFont> fontNamed(const QString& postScriptName, double pointSize);

}  // namespace inkvale
