// The drawing kept across a hard kill, as a person meets it: in a child process the drawing
// screen is painted with real mouse drags, a picture is stamped, one step is undone with the
// undo button; two seconds after the last change the child is killed with SIGKILL. A new
// drawing screen on the same data folder shows the drawing texel for texel, and its redo
// button brings the undone step back.
#include "Canvas.h"
#include "Keeping/DrawingKeeper.h"
#include "RenderTarget.h"
#include "SketchPad/SketchPadVC.h"
#include "SketchPad/View/SketchPadView.h"
#include "../support/QtTestApp.h"

#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

constexpr QSize kWindow{390, 844};

// The drawing screen as the app shows it, with the keeper on `folder` installed.
struct Screen {
    explicit Screen(const QString& folder) : keeper(folder) {
        DrawingKeeper::install(&keeper);
        navigation = std::make_unique<BaseNavigationController>();
        navigation->view()->resize(kWindow);
        navigation->view()->show();
    }
    ~Screen() { DrawingKeeper::install(nullptr); }

    SketchPadView* view() { return navigation->rootViewController()->rootView(); }
    std::shared_ptr<Canvas> canvas() { return view()->canvas(); }
    bool ready() {
        if (!QTest::qWaitFor([&] { return canvas() != nullptr; }, 5000)) return false;
        QTest::qWait(1200);  // the bars slide in, the start brush is applied
        return true;
    }
    QByteArray texels() {
        const auto bytes = canvas()->screenTarget()->texture()->getBytes();
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }
    void drag(QPoint from, QPoint to, int steps = 12) {
        QWidget* target = view()->drawingArea->viewport();
        QTest::mousePress(target, Qt::LeftButton, {}, from);
        for (int i = 1; i <= steps; ++i) {
            const QPointF at = from + QPointF(to - from) * i / steps;
            QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &move);
        }
        QTest::mouseRelease(target, Qt::LeftButton, {}, to);
    }

    // A person's input goes to the window, at the control's place in it.
    QWindow* window() { return navigation->view()->window()->windowHandle(); }
    QPoint inWindow(QWidget* widget, QPoint at) { return widget->mapTo(widget->window(), at); }
    void dragInWindow(QPoint from, QPoint to, int steps = 12) {
        QWidget* area = view()->drawingArea->viewport();
        QTest::mousePress(window(), Qt::LeftButton, {}, inWindow(area, from));
        for (int i = 1; i <= steps; ++i) QTest::mouseMove(window(), inWindow(area, from + (to - from) * i / steps));
        QTest::mouseRelease(window(), Qt::LeftButton, {}, inWindow(area, to));
    }
    void click(QWidget* button) {
        QTest::mouseClick(window(), Qt::LeftButton, {}, inWindow(button, button->rect().center()));
        QTest::qWait(100);
    }

    DrawingKeeper keeper;
    std::unique_ptr<BaseNavigationController> navigation;
};

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The child: paints, stamps, undoes once, leaves the texels behind and waits to be killed.
int paintAndWait(const QString& folder) {
    qtTestApp(true);
    Screen screen(folder);
    if (!screen.ready()) return 2;
    screen.drag({80, 300}, {300, 360});
    QFile picture(QString(INKVALE_TEST_FIXTURES) + "/../../engine/fixtures/square.png");
    if (!picture.open(QIODevice::ReadOnly)) return 3;
    const QByteArray png = picture.readAll();
    // What the picture placement hands the canvas: its PNG as a texture, then the stamp.
    const auto texture = screen.canvas()->makeTexture(std::vector<uint8_t>(png.begin(), png.end()), std::nullopt);
    screen.canvas()->placeChartlet({200, 250}, {120, 90}, texture->id, 0.3, false);
    screen.drag({100, 500}, {280, 420});
    QTest::qWait(100);
    // The reference is the drawing replayed, as undo, redo and every layout draw it: a
    // stroke turning its dots at random is drawn live with angles of its own.
    screen.canvas()->redraw();
    writeFile(folder + "/before-undo.texels", screen.texels());
    QTest::mouseClick(screen.view()->btnUndo, Qt::LeftButton);
    QTest::qWait(100);
    writeFile(folder + "/after-undo.texels", screen.texels());
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return QApplication::exec();
}

TEST(KeepingEndToEnd, TheDrawingSurvivesAHardKillWithItsHistory) {
    qtTestApp(true);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {"--paint-and-wait", folder.path()});
    ASSERT_TRUE(child.waitForStarted(5000));
    QByteArray out;
    while (!out.contains("ready\n") && child.state() == QProcess::Running) {
        child.waitForReadyRead(200);
        out += child.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("ready\n")) << "the child exited with " << child.exitCode();
    QTest::qWait(2000);  // two seconds after the last change
    child.kill();        // SIGKILL: no clean-up runs
    ASSERT_TRUE(child.waitForFinished(5000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    const QByteArray beforeUndo = readAll(folder.path() + "/before-undo.texels");
    const QByteArray afterUndo = readAll(folder.path() + "/after-undo.texels");
    ASSERT_FALSE(afterUndo.isEmpty());
    ASSERT_NE(beforeUndo, afterUndo) << "the undo took something back";

    Screen screen(folder.path());
    QSignalSpy problems(&screen.keeper, &DrawingKeeper::problem);
    ASSERT_TRUE(screen.ready());
    EXPECT_EQ(problems.count(), 0);
    EXPECT_EQ(screen.canvas()->data().elements.size(), 2u) << "a stroke and the stamp";
    EXPECT_TRUE(screen.texels() == afterUndo) << "the drawing is back, texel for texel";
    QTest::mouseClick(screen.view()->btnRedo, Qt::LeftButton);
    QTest::qWait(100);
    EXPECT_EQ(screen.canvas()->data().elements.size(), 3u);
    EXPECT_TRUE(screen.texels() == beforeUndo) << "redo brings back the undone stroke";
}

// A kept drawing opens from the picture of the screen kept when the app quit: the same
// texels as a redraw of it, strokes go on on top of it at once, and the undo and redo buttons
// step through the history behind it.
TEST(KeepingEndToEnd, ADrawingOpensFromThePictureOfItsScreenKeptAtQuitting) {
    qtTestApp(true);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QByteArray shown, afterUndo;
    {
        Screen screen(folder.path());
        ASSERT_TRUE(screen.ready());
        screen.dragInWindow({80, 300}, {300, 360});
        screen.dragInWindow({100, 500}, {280, 420});
        screen.dragInWindow({200, 200}, {220, 600});
        QTest::qWait(100);
        ASSERT_EQ(screen.canvas()->data().elements.size(), 3u);
        screen.click(screen.view()->btnUndo);
        afterUndo = screen.texels();
        screen.click(screen.view()->btnRedo);
        ASSERT_EQ(screen.canvas()->data().elements.size(), 3u);
        ASSERT_EQ(screen.keeper.quit(), QString());  // what quitting the app does
        shown = screen.texels();
        ASSERT_NE(shown, afterUndo);
    }
    {
        // The reference: the same record redrawn, without the picture.
        QFile::rename(folder.path() + "/drawing.screen", folder.path() + "/kept.screen");
        Screen screen(folder.path());
        ASSERT_TRUE(screen.ready());
        EXPECT_FALSE(screen.keeper.openedFromPicture());
        EXPECT_TRUE(screen.texels() == shown) << "what the screen showed is what a redraw shows";
        QFile::rename(folder.path() + "/kept.screen", folder.path() + "/drawing.screen");
    }
    Screen screen(folder.path());
    ASSERT_TRUE(screen.ready());
    EXPECT_TRUE(screen.keeper.openedFromPicture());
    EXPECT_TRUE(screen.texels() == shown) << "the drawing shows as it was";
    screen.click(screen.view()->btnUndo);
    EXPECT_EQ(screen.canvas()->data().elements.size(), 2u);
    EXPECT_TRUE(screen.texels() == afterUndo) << "undo takes back a stroke the picture shows";
    screen.click(screen.view()->btnRedo);
    EXPECT_TRUE(screen.texels() == shown);
    screen.dragInWindow({60, 700}, {330, 650});
    QTest::qWait(100);
    EXPECT_EQ(screen.canvas()->data().elements.size(), 4u);
    EXPECT_FALSE(screen.texels() == shown) << "a stroke goes on on top";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--paint-and-wait") == 0) {
        return paintAndWait(QString::fromLocal8Bit(argv[2]));
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
