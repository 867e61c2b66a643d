// The bundle's fonts: the faces the screens ask for by name are shipped and registered,
// and a table entry that cannot be registered is reported.
#include "ui/Fonts.h"
#include "core/Bundle.h"
#include "../support/QtTestApp.h"

#include <QFile>
#include <QFontInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Registers bundle fonts and asks for them back by name, once with the shipped table and once with
// a table whose three entries fail in three different ways. registerBundleFonts carries on past a
// bad entry and returns the failures in table order, and fontNamed gives an empty optional for a
// name it cannot supply. Both tests use the shared Bundle::main(), so the second points it at a
// temporary directory for its registration call and back afterwards.
TEST(BundleFonts, TheFacesTheScreensNameAreShippedWithTheirLicences) {
    qtTestApp(false);
    const auto failures = inkvale::registerBundleFonts(inkvale::interfaceFonts());
    EXPECT_TRUE(failures.empty());
    struct Row { const char* name; bool bold; };
    for (const Row row : {Row{"SourceSansPro-Bold", true}, Row{"SourceSansPro-Regular", false}}) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(QFile::exists(QString(INKVALE_SOURCE_RESOURCES "/fonts/") + row.name + ".LICENSE.txt"));
        const auto font = inkvale::fontNamed(row.name, 17);
        ASSERT_TRUE(font.has_value());
        // QFont repeats what was requested, while QFontInfo tells what Qt resolved it to, so a
        // substituted face shows up here as another family or weight.
        const QFontInfo shown(*font);
        EXPECT_EQ(shown.family(), "Source Sans Pro");
        EXPECT_EQ(shown.bold(), row.bold);
        EXPECT_DOUBLE_EQ(font->pointSizeF(), 17);
    }
}

TEST(BundleFonts, MissingUnreadableAndMislabelledFacesAreReported) {
    qtTestApp(false);
    QTemporaryDir bundle;
    ASSERT_TRUE(QDir(bundle.path()).mkdir("fonts"));
    ASSERT_TRUE(QFile::copy(INKVALE_SOURCE_RESOURCES "/fonts/SourceSansPro-Regular.ttf",
                            bundle.path() + "/fonts/SourceSansPro-Regular.ttf"));
    QFile broken(bundle.path() + "/fonts/Broken-Regular.ttf");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a font");
    broken.close();

    platform::Bundle::main().setDirectory(bundle.path().toStdString());
    // The third entry points at a good font under a wrong name: the file loads, but its own
    // PostScript name differs from the entry's, and the reason must quote the name found.
    const inkvale::BundleFont table[] = {
        {"Missing-Regular", "Missing-Regular.ttf"},
        {"Broken-Regular", "Broken-Regular.ttf"},
        {"NotSourceSans", "SourceSansPro-Regular.ttf"},
    };
    const auto failures = inkvale::registerBundleFonts(table);
    platform::Bundle::main().setDirectory(INKVALE_SOURCE_RESOURCES);

    const struct { const char* name; const char* reason; } expected[] = {
        {"Missing-Regular", "missing"}, {"Broken-Regular", "does not load"}, {"NotSourceSans", "named SourceSansPro-Regular"}};
    ASSERT_EQ(failures.size(), std::size(expected));
    for (size_t i = 0; i < failures.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(failures[i].postScriptName, expected[i].name);
        EXPECT_TRUE(failures[i].reason.contains(expected[i].reason)) << failures[i].reason.toStdString();
        EXPECT_FALSE(inkvale::fontNamed(expected[i].name, 12).has_value());
    }
    EXPECT_FALSE(inkvale::fontNamed("NoSuchFont-Bold", 12).has_value());
    // The length is passed because the data starts with a zero byte, where a plain C string would
    // end.
    EXPECT_TRUE(inkvale::postScriptNamesOf(QByteArray("\0\0\0\x05\0\x06", 6)).isEmpty()) << "a truncated name table";
}

}  // namespace
