// The bundle's fonts: the faces the screens ask for by name are shipped and registered.
#include "ui/Fonts.h"
#include "core/Bundle.h"
#include "../support/QtTestApp.h"

#include <QFile>
#include <QFontInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(BundleFonts, TheFacesTheScreensNameAreShippedWithTheirLicences) {
    qtTestApp(false);
    const QStringList registered = inkvale::registerBundleFonts();
    struct Row { const char* name; bool bold; };
    for (const Row row : {Row{"SourceSansPro-Bold", true}, Row{"SourceSansPro-Regular", false}}) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(registered.contains(row.name));
        EXPECT_TRUE(QFile::exists(QString(INKVALE_SOURCE_RESOURCES "/fonts/") + row.name + ".LICENSE.txt"));
        const auto font = inkvale::fontNamed(row.name, 17);
        ASSERT_TRUE(font.has_value());
        const QFontInfo shown(*font);
        EXPECT_EQ(shown.family(), "Source Sans Pro");
        EXPECT_EQ(shown.bold(), row.bold);
        EXPECT_DOUBLE_EQ(font->pointSizeF(), 17);
    }
}

TEST(BundleFonts, UnknownNamesAndUnreadableFilesGiveNothing) {
    qtTestApp(false);
    QTemporaryDir bundle;
    ASSERT_TRUE(QDir(bundle.path()).mkdir("fonts"));
    QFile broken(bundle.path() + "/fonts/Broken-Regular.ttf");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a font");
    broken.close();
    platform::Bundle::main().setDirectory(bundle.path().toStdString());
    const QStringList registered = inkvale::registerBundleFonts();
    platform::Bundle::main().setDirectory(INKVALE_SOURCE_RESOURCES);
    EXPECT_FALSE(registered.contains("Broken-Regular"));
    EXPECT_FALSE(inkvale::fontNamed("Broken-Regular", 12).has_value());
    EXPECT_FALSE(inkvale::fontNamed("NoSuchFont-Bold", 12).has_value());
}

}  // namespace
