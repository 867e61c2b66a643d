#pragma once
// Settings in a folder of the test's own while it lives, so nothing of a person's is read or
// changed and no test sees what an earlier one kept.
#include "ColorSelection/RecentColours.h"

#include <QSettings>
#include <QTemporaryDir>

class OwnSettings {
public:
    OwnSettings() {
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder_.path());
        QSettings().clear();
    }
    ~OwnSettings() { recentcolours::flush(); }  // written here, not into the next test's settings

private:
    QTemporaryDir folder_;
};
