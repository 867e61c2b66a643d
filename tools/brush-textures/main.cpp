// Writes every brush texture as OUT_DIR/NAME.png, and with --sheet a contact sheet of all.
#include "BrushTextures.h"
#include "qt/ImageFile.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>

// Turns the recipe list into PNG files, one per name, and optionally into a single sheet. The same
// list of names drives both the loop and the sheet, so the two match in content and order. Bad
// arguments return 2 before anything is created; a failed directory or write returns 1 at once,
// leaving the files already written in place.
int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--sheet") == 0)) {
        std::fprintf(stderr, "brush-textures: usage: brush-textures OUT_DIR [--sheet SHEET.png]\n");
        return 2;
    }
    // Must come before the QGuiApplication is constructed, since Qt picks its platform plugin
    // there.
    qputenv("QT_QPA_PLATFORM", "offscreen");  // fonts for the sheet, no display needed
    QGuiApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "brush-textures: cannot make %s\n", argv[1]);
        return 1;
    }
    const auto names = brushtextures::textureNames();
    for (const auto& name : names) {
        // The name doubles as the file name, so "chalk_0" becomes chalk_0.png inside OUT_DIR.
        const QString path = out.filePath(QString::fromStdString(name) + ".png");
        if (QString error; !platform::saveImageFile(brushtextures::makeTexture(name), path, "PNG", &error)) {
            std::fprintf(stderr, "brush-textures: cannot write %s: %s\n", qPrintable(path), qPrintable(error));
            return 1;
        }
    }
    std::printf("%zu textures in %s\n", names.size(), argv[1]);
    if (argc == 4) {
        if (QString error;
            !platform::saveImageFile(brushtextures::makeContactSheet(names), QString::fromLocal8Bit(argv[3]), "PNG", &error)) {
            std::fprintf(stderr, "brush-textures: cannot write %s: %s\n", argv[3], qPrintable(error));
            return 1;
        }
        std::printf("contact sheet %s\n", argv[3]);
    }
    return 0;
}
