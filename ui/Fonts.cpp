#include "Fonts.h"

#include "core/Bundle.h"
#include "core/Log.h"

#include <QDir>
#include <QFontDatabase>
#include <QRawFont>

#include <map>

namespace inkvale {

namespace {

struct Face {
    QString family;
    QString style;
};

std::map<QString, Face>& faces() {  // PostScript name → registered family and style
    static std::map<QString, Face> all;
    return all;
}

}  // namespace

QStringList registerBundleFonts() {
    const QDir folder(QString::fromStdString(platform::Bundle::main().directory()) + "/fonts");
    for (const QFileInfo& file : folder.entryInfoList({"*.ttf", "*.otf"}, QDir::Files, QDir::Name)) {
        const QString name = file.completeBaseName();
        if (faces().count(name)) continue;
        const int id = QFontDatabase::addApplicationFont(file.absoluteFilePath());
        const QRawFont raw(file.absoluteFilePath(), 12);
        if (id < 0 || !raw.isValid() || QFontDatabase::applicationFontFamilies(id).isEmpty()) {
            platform::log(("Cannot load the font " + file.fileName()).toStdString());
            continue;
        }
        faces()[name] = {QFontDatabase::applicationFontFamilies(id).front(), raw.styleName()};
    }
    QStringList names;
    for (const auto& [name, face] : faces()) names << name;
    return names;
}

std::optional<QFont> fontNamed(const QString& postScriptName, double pointSize) {
    const auto found = faces().find(postScriptName);
    if (found == faces().end()) return std::nullopt;
    QFont font = QFontDatabase::font(found->second.family, found->second.style, int(pointSize));
    font.setPointSizeF(pointSize);
    return font;
}

}  // namespace inkvale
