#include "RecentColours.h"

#include <QSettings>
#include <QStringList>

namespace recentcolours {

QString name(const QColor& colour) { return colour.toRgb().name(QColor::HexRgb).toUpper(); }

namespace {

QStringList keptNames() {
    QStringList names;
    for (const QString& kept : QSettings().value(kSettingsKey).toStringList()) {
        const QColor colour = QColor::fromString(kept);
        if (!colour.isValid() || names.contains(name(colour))) continue;
        names.append(name(colour));
        if (names.size() == kLimit) break;
    }
    return names;
}

}  // namespace

std::vector<QColor> colours() {
    std::vector<QColor> result;
    for (const QString& kept : keptNames()) result.push_back(QColor::fromString(kept));
    return result;
}

void remember(const QColor& colour) {
    if (!colour.isValid()) return;
    QStringList names = keptNames();
    names.removeAll(name(colour));
    names.prepend(name(colour));
    while (names.size() > kLimit) names.removeLast();
    QSettings().setValue(kSettingsKey, names);
}

}  // namespace recentcolours
