/*
 * Keeps the recent colours as names, in the settings and, between a change and its write, in
 * memory. remember changes the list in memory and sees that flush runs later; flush writes it and
 * clears the memory copy, so that reads go back to the settings. A list in memory therefore means
 * that a write is still due.
 */
#include "RecentColours.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStringList>
#include <QTimer>

#include <optional>

namespace recentcolours {

QString name(const QColor& colour) { return colour.toRgb().name(QColor::HexRgb).toUpper(); }

namespace {

// The list as remembered but not written yet.
std::optional<QStringList>& unwritten() {
    static std::optional<QStringList> names;
    return names;
}

QStringList keptNames() {
    if (unwritten()) return *unwritten();
    QStringList names;
    for (const QString& kept : QSettings().value(kSettingsKey).toStringList()) {
        const QColor colour = QColor::fromString(kept);
        // Names are compared in normal form, so "#ff0000" and "#FF0000" count as one colour and
        // the newer place is kept.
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
    // Read before the assignment below, which would make it true every time. Later changes join
    // the pending write without restarting its timer.
    const bool scheduled = unwritten().has_value();
    unwritten() = names;
    if (scheduled) return;
    if (auto* app = QCoreApplication::instance()) {
        static bool hooked = false;
        if (!hooked) QObject::connect(app, &QCoreApplication::aboutToQuit, app, &flush);
        hooked = true;
        QTimer::singleShot(kWriteDelayMilliseconds, app, &flush);
    } else {
        // Without an application object there is no timer to rely on, so the list is written at
        // once.
        flush();
    }
}

void flush() {
    if (!unwritten()) return;
    QSettings().setValue(kSettingsKey, *unwritten());
    unwritten().reset();
}

}  // namespace recentcolours
