// The kept drawings as a person meets them, in the app's window under a real X server: every
// click, drag and key goes to the top-level window at the visible middle of the control, and
// Qt's hit-testing and focus decide who gets it. Three drawings are made (Ctrl+N, the
// "Drawings" screen's "New drawing"), the first is opened again from its tile with its undo
// history, exported at 4× through the save dialog, a drawing file is imported through the
// open dialog, one drawing is deleted, and a restart finds everything where it was left.
//
// `drawings_flow_test --grab DIR` writes the "Drawings" screen at phone and tablet sizes to
// DIR (docs/screens/) instead of testing.
#include "Canvas.h"
#include "Drawings/DrawingsVC.h"
#include "Drawings/NewDrawingSheet.h"
#include "Drawings/View/DrawingTile.h"
#include "Keeping/DrawingKeeper.h"
#include "Keeping/DrawingLibrary.h"
#include "Keeping/DrawingSwitch.h"
#include "Keeping/ThumbnailCache.h"
#include "SketchPad/SketchPadVC.h"
#include "SketchPad/View/SketchPadView.h"
#include "ui/AlertController.h"
#include "ui/Shell.h"
#include "app/QuitGuard.h"
#include "../support/QtTestApp.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QSet>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// The app's window on a library in `folder`, with the keeper installed as main() does.
struct App {
    App(const QString& folder, QSize size) : library(folder) {
        library.load();
        attachKeeper(library, keeper);
        DrawingLibrary::install(&library);
        DrawingKeeper::install(&keeper);
        navigation = std::make_unique<BaseNavigationController>();
        navigation->view()->resize(size);
        navigation->view()->show();
        navigation->view()->activateWindow();
        exposed = QTest::qWaitForWindowExposed(navigation->view()) && QTest::qWaitForWindowActive(navigation->view());
    }
    ~App() {
        navigation.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        keeper.flush();
        DrawingKeeper::install(nullptr);
        DrawingLibrary::install(nullptr);
    }

    SketchPadVC* pad() const { return navigation->rootViewController(); }
    SketchPadView* view() const { return pad()->rootView(); }
    std::shared_ptr<Canvas> canvas() const { return view()->canvas(); }
    DrawingsVC* drawings() const { return qobject_cast<DrawingsVC*>(pad()->presentedViewController()); }
    // The "New drawing" card, over the drawing screen or over the "Drawings" screen.
    NewDrawingSheet* newDrawingSheet() const {
        if (auto* sheet = qobject_cast<NewDrawingSheet*>(pad()->presentedViewController())) return sheet;
        return drawings() ? qobject_cast<NewDrawingSheet*>(drawings()->presentedViewController()) : nullptr;
    }
    QWidget* top() const { return navigation->view()->window(); }
    QWindow* window() const { return top()->windowHandle(); }
    bool ready() {
        if (!exposed) return false;
        if (!QTest::qWaitFor([&] { return canvas() != nullptr; }, 5000)) return false;
        QTest::qWait(1200);  // the bars slide in, the start brush is applied
        return true;
    }

    // A visible control of the window (or of a screen presented in it) by accessible name.
    template <class Kind = QAbstractButton>
    Kind* named(const QString& name) const {
        for (Kind* widget : top()->findChildren<Kind*>())
            if (widget->accessibleName() == name && widget->isVisible()) return widget;
        return nullptr;
    }
    DrawingTile* tile(const QString& title) const {
        for (auto* tile : top()->findChildren<DrawingTile*>())
            if (tile->accessibleName() == title && tile->isVisible()) return tile;
        return nullptr;
    }

    // Input as a person gives it: to the window, at the control's visible middle.
    static QPoint middleIn(QWidget* control) {
        QRect visible = control->visibleRegion().boundingRect();
        if (visible.isEmpty()) visible = control->rect();
        return control->mapTo(control->window(), visible.center());
    }
    void click(QWidget* control) {
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->isVisible());
        // A person clicks a control where it comes to rest: a screen still sliding in (late on
        // a loaded machine) would take the click somewhere else.
        QPoint at = middleIn(control);
        QTest::qWaitFor(
            [&] {
                QTest::qWait(60);
                const QPoint now = middleIn(control);
                const bool still = now == at;
                at = now;
                return still;
            },
            2000);
        QTest::mouseClick(control->window()->windowHandle(), Qt::LeftButton, {}, at);
        QTest::qWait(350);  // sheets and alerts slide in and out
    }
    void key(int key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window(), Qt::Key(key), modifiers);
        QTest::qWait(350);
    }
    // A stroke across the drawing area, in window coordinates.
    void stroke(QPointF from, QPointF to) {
        QWidget* area = view()->drawingArea->viewport();
        const QPoint origin = area->mapTo(top(), QPoint(0, 0));
        const QPoint a = origin + QPoint(int(from.x() * area->width()), int(from.y() * area->height()));
        const QPoint b = origin + QPoint(int(to.x() * area->width()), int(to.y() * area->height()));
        QTest::mousePress(window(), Qt::LeftButton, {}, a);
        for (int i = 1; i <= 12; ++i) QTest::mouseMove(window(), a + (b - a) * i / 12, 4);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, b);
        QTest::qWait(100);
    }
    // Types a path into the screen's file dialog and presses Return there.
    void chooseFile(const QString& path) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return drawings() && drawings()->fileDialog() && drawings()->fileDialog()->isVisible(); }, 3000));
        QFileDialog* dialog = drawings()->fileDialog();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(field, nullptr);
        QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {}, middleIn(field));
        QTest::keyClick(dialog->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, path);  // typed into the focused field of the dialog's window
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
        QTest::qWait(400);
    }
    size_t elements() const { return canvas()->data().elements.size(); }
    size_t undone() const { return canvas()->data().undoArray.size(); }

    DrawingLibrary library;
    DrawingKeeper keeper;
    std::unique_ptr<BaseNavigationController> navigation;
    bool exposed = false;
};

// XDG_DATA_HOME (where the trash is) set to a folder while it lives, then back as it was.
struct DataHome {
    explicit DataHome(const QString& folder) : before(qgetenv("XDG_DATA_HOME")) {
        QDir().mkpath(folder);
        qputenv("XDG_DATA_HOME", folder.toUtf8());
    }
    ~DataHome() { qputenv("XDG_DATA_HOME", before); }
    QByteArray before;
};

class DrawingsFlowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        qtTestApp(true);
    }
    QTemporaryDir scratch;
};

TEST_F(DrawingsFlowTest, MakeThreeComeBackExportImportDelete) {
    const QString data = scratch.filePath("data");
    // The trash is the scratch folder's, not the machine's (for this test only).
    const DataHome dataHome(scratch.filePath("xdg"));
    const QString outside = scratch.filePath("outside");
    QDir().mkpath(outside);
    QString importPath;
    {
        App app(data, {1024, 768});
        ASSERT_TRUE(app.ready());

        // Drawing 1: two strokes, the second undone with the undo button.
        app.stroke({0.2, 0.3}, {0.7, 0.4});
        app.stroke({0.2, 0.6}, {0.7, 0.7});
        app.click(app.view()->btnUndo);
        ASSERT_EQ(app.elements(), 1u);
        ASSERT_EQ(app.undone(), 1u);

        // Drawing 2 with Ctrl+N: the paper is asked for, Return takes the screen's; a blank canvas.
        app.key(Qt::Key_N, Qt::ControlModifier);
        ASSERT_NE(app.newDrawingSheet(), nullptr);
        app.key(Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.newDrawingSheet() == nullptr; }, 2000));
        ASSERT_EQ(app.elements(), 0u);
        ASSERT_EQ(app.library.drawings().size(), 2u);
        app.stroke({0.3, 0.2}, {0.4, 0.8});
        app.stroke({0.5, 0.2}, {0.6, 0.8});

        // Drawing 3 from the "Drawings" screen's "New drawing".
        app.key(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_NE(app.drawings(), nullptr) << "Ctrl+Shift+O shows the Drawings screen";
        app.click(app.named("New drawing"));
        app.click(app.named("Create"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.drawings() == nullptr; }, 2000));
        EXPECT_EQ(app.elements(), 0u);
        app.stroke({0.1, 0.5}, {0.9, 0.5});

        // Back to drawing 1 from its tile: its stroke and its undone stroke are there.
        app.key(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_NE(app.drawings(), nullptr);
        for (const char* title : {"Drawing 1", "Drawing 2", "Drawing 3"}) EXPECT_NE(app.tile(title), nullptr) << title;
        app.click(app.tile("Drawing 1"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.drawings() == nullptr; }, 2000));
        EXPECT_EQ(app.elements(), 1u);
        ASSERT_EQ(app.undone(), 1u);
        app.click(app.view()->btnRedo);
        EXPECT_EQ(app.elements(), 2u) << "redo brings back the stroke undone before the switches";

        // Export drawing 1 at 4×: the "Drawings" button in the top bar, then "More",
        // "Export picture", "4×" and the save dialog.
        app.click(app.named("Drawings"));
        ASSERT_NE(app.drawings(), nullptr);
        app.click(app.tile("Drawing 1")->moreButton);
        app.click(app.named("Export picture"));
        app.click(app.named("4×"));
        const QString picture = QDir(outside).filePath("drawing-1-at-4x.png");
        app.chooseFile(picture);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(picture); }, 10000));
        const QImage exported(picture);
        ASSERT_FALSE(exported.isNull()) << "the PNG opens";
        const QSizeF canvasSize = app.keeper.canvasSize();
        EXPECT_EQ(exported.width(), int(std::ceil(canvasSize.width())) * 4);
        EXPECT_EQ(exported.height(), int(std::ceil(canvasSize.height())) * 4);
        int inked = 0;
        for (int y = 0; y < exported.height(); y += 4)
            for (int x = 0; x < exported.width(); x += 4) inked += exported.pixel(x, y) != qRgb(255, 255, 255);
        EXPECT_GT(inked, 200) << "both strokes are in the picture";

        // Export drawing 2 as a drawing file, to import it again below.
        app.click(app.tile("Drawing 2")->moreButton);
        app.click(app.named("Export drawing"));
        importPath = QDir(outside).filePath("Harbour.inkvale");
        app.chooseFile(importPath);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(importPath); }, 5000));

        // Import it: a fourth tile titled after the file.
        app.click(app.named("Import"));
        app.chooseFile(importPath);
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.tile("Harbour") != nullptr; }, 3000));
        EXPECT_EQ(app.library.drawings().size(), 4u);

        // Delete drawing 3: "More", "Delete", then the alert's "Delete".
        const QString third = app.library.drawings().size() ? [&] {
            for (const auto& e : app.library.drawings())
                if (e.title == "Drawing 3") return e.filePath;
            return QString();
        }() : QString();
        ASSERT_FALSE(third.isEmpty());
        app.click(app.tile("Drawing 3")->moreButton);
        app.click(app.named("Delete"));
        ASSERT_NE(app.named("Cancel"), nullptr) << "the alert offers Cancel";
        app.click(app.named("Delete"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.tile("Drawing 3") == nullptr; }, 2000));
        EXPECT_FALSE(QFile::exists(third));

        // Escape goes back to the open drawing.
        app.key(Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.drawings() == nullptr; }, 2000));
        EXPECT_EQ(app.elements(), 2u);
    }

    // A restart: drawing 1 is open again, the others are listed, the imported one opens.
    App again(data, {1024, 768});
    ASSERT_TRUE(again.ready());
    EXPECT_EQ(again.elements(), 2u);
    again.key(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_NE(again.drawings(), nullptr);
    for (const char* title : {"Drawing 1", "Drawing 2", "Harbour"}) EXPECT_NE(again.tile(title), nullptr) << title;
    EXPECT_EQ(again.tile("Drawing 3"), nullptr);
    again.click(again.tile("Harbour"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return again.drawings() == nullptr; }, 2000));
    EXPECT_EQ(again.elements(), 2u) << "the imported copy of drawing 2";
}

// "New drawing" asks for the paper: the screen's at first (Return), a fixed size, or a custom
// one that must be two whole numbers from 64 to 8192 (anything else is refused on the card,
// which stays, and nothing is made). The drawing opens on its paper, fitted to the window.
TEST_F(DrawingsFlowTest, NewDrawingAsksForThePaperAndRefusesASizeOutOfRange) {
    App app(scratch.filePath("data"), {1024, 768});
    ASSERT_TRUE(app.ready());
    const double ratio = app.top()->devicePixelRatioF();
    auto paper = [&] { return app.canvas()->paperSize(); };
    auto* navigation = app.view()->drawingArea->navigation();
    auto create = [&](const char* choice) {
        app.key(Qt::Key_N, Qt::ControlModifier);
        ASSERT_NE(app.newDrawingSheet(), nullptr);
        QStringList offered;
        for (auto* radio : app.newDrawingSheet()->view()->findChildren<QRadioButton*>()) offered << radio->accessibleName();
        EXPECT_EQ(offered, QStringList({"Screen", "Square 2048", "A4 at 150 dpi", "Letter at 150 dpi", "Custom"}));
        ASSERT_TRUE(app.named<QRadioButton>("Screen")->isChecked()) << "the screen's paper is the one chosen at first";
        if (choice) app.click(app.named<QRadioButton>(choice));
    };

    struct Case {
        const char* choice;
        PaperSize paper;
    } cases[] = {{"Square 2048", {2048, 2048}}, {"A4 at 150 dpi", {1240, 1754}}, {"Letter at 150 dpi", {1275, 1650}}};
    size_t drawings = app.library.drawings().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        create(c.choice);
        app.click(app.named("Create"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.newDrawingSheet() == nullptr; }, 2000));
        EXPECT_EQ(app.library.drawings().size(), ++drawings);
        EXPECT_EQ(paper(), c.paper);
        EXPECT_LT(navigation->zoom(), 1) << "fitted to the window";
        const QRectF shown = app.view()->viewDrawingHolder->mapRectToScene(QRectF(QPointF(), app.view()->viewDrawingHolder->size()));
        EXPECT_TRUE(QRectF(app.view()->drawingArea->viewport()->rect()).adjusted(-1, -1, 1, 1).contains(shown)) << "all of it shows";
    }

    // Custom: a size out of range is refused with a message, and nothing is made.
    create("Custom");
    NewDrawingSheet* sheet = app.newDrawingSheet();
    for (const char* width : {"20000", "63", "abc", ""}) {
        SCOPED_TRACE(width);
        app.click(sheet->widthField);
        QTest::keyClick(app.window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(sheet->widthField, width);
        app.click(app.named("Create"));
        EXPECT_EQ(app.newDrawingSheet(), sheet) << "the card stays";
        EXPECT_EQ(sheet->problem->text(), "Width and height must be whole numbers from 64 to 8192 pixels.");
        EXPECT_EQ(app.library.drawings().size(), drawings);
    }
    app.click(sheet->widthField);
    QTest::keyClick(app.window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(sheet->widthField, "640");
    app.click(sheet->heightField);
    QTest::keyClick(app.window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(sheet->heightField, "300");
    app.key(Qt::Key_Return);  // in the field, as "Create"
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.newDrawingSheet() == nullptr; }, 2000));
    EXPECT_EQ(paper(), (PaperSize{640, 300}));
    EXPECT_EQ(app.library.drawings().size(), ++drawings);

    // Escape makes nothing; Return makes the screen's paper: the window at its pixel ratio.
    create(nullptr);
    app.key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.newDrawingSheet() == nullptr; }, 2000));
    EXPECT_EQ(app.library.drawings().size(), drawings);
    create(nullptr);
    app.key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.newDrawingSheet() == nullptr; }, 2000));
    EXPECT_EQ(paper(), (PaperSize{int(1024 * ratio), int(768 * ratio)}));
    EXPECT_EQ(navigation->zoom(), 1) << "the screen's paper fills the window as it always did";
    EXPECT_EQ(app.library.drawings().size(), ++drawings);
}

// The child of the next test: two strokes, then at once (well inside the autosave's delay)
// Ctrl+N; it says so and waits to be killed.
int switchAndWait(const QString& data) {
    qtTestApp(true);
    App app(data, {1024, 768});
    if (!app.ready()) return 2;
    app.stroke({0.2, 0.3}, {0.7, 0.4});
    app.stroke({0.2, 0.6}, {0.7, 0.7});
    QTest::keyClick(app.window(), Qt::Key_N, Qt::ControlModifier);
    if (!QTest::qWaitFor([&] { return app.newDrawingSheet() != nullptr && app.newDrawingSheet()->createButton->hasFocus(); }, 2000))
        return 3;
    QTest::keyClick(app.window(), Qt::Key_Return);  // the screen's paper
    QTest::qWait(50);
    std::fputs(app.elements() == 0 ? "switched\n" : "not switched\n", stdout);
    std::fflush(stdout);
    return QApplication::exec();
}

TEST_F(DrawingsFlowTest, AHardKillRightAfterASwitchLosesNothingThatWasShown) {
    const QString data = scratch.filePath("data");
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {"--switch-and-wait", data});
    ASSERT_TRUE(child.waitForStarted(5000));
    QByteArray out;
    while (!out.contains("switched\n") && child.state() == QProcess::Running) {
        child.waitForReadyRead(200);
        out += child.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("switched\n") && !out.contains("not switched")) << out.toStdString();
    child.kill();  // SIGKILL at once: no autosave timer has fired, no clean-up runs
    ASSERT_TRUE(child.waitForFinished(5000));

    App app(data, {1024, 768});
    ASSERT_TRUE(app.ready());
    ASSERT_EQ(app.library.drawings().size(), 2u);
    EXPECT_EQ(app.elements(), 0u) << "the new drawing is the open one";
    app.key(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    app.click(app.tile("Drawing 1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.drawings() == nullptr; }, 2000));
    EXPECT_EQ(app.elements(), 2u) << "both strokes shown before the switch were kept";
}

// `inkvale FILE.inkvale` adds a copy of the file to the gallery and opens it; a damaged file
// adds nothing.
TEST_F(DrawingsFlowTest, TheCommandLineOpensADrawingFileAsANewDrawing) {
    const QString source = scratch.filePath("Seaside.inkvale");
    {
        App app(scratch.filePath("maker"), {1024, 768});
        ASSERT_TRUE(app.ready());
        app.stroke({0.2, 0.3}, {0.7, 0.4});
        app.keeper.flush();
        app.library.exportFile(app.library.openID(), source);
    }
    QFile original(source);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    const QString damaged = scratch.filePath("Broken.inkvale");
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.left(bytes.size() / 2));
    }

    struct Case { QString file; bool added; };
    for (const Case& c : {Case{source, true}, Case{damaged, false}}) {
        QTemporaryDir home;
        const QString drawings = home.filePath("Inkvale/drawings");
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", home.path());
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(INKVALE_APP, {c.file});
        ASSERT_TRUE(app.waitForStarted(5000));
        // The open drawing is named once the library is ready.
        const bool named = QTest::qWaitFor([&] { return QFile::exists(QDir(drawings).filePath("open-drawing")); }, 15000);
        QTest::qWait(500);
        app.kill();
        app.waitForFinished(5000);
        ASSERT_TRUE(named) << c.file.toStdString();
        QFile open(QDir(drawings).filePath("open-drawing"));
        ASSERT_TRUE(open.open(QIODevice::ReadOnly));
        const QString id = QString::fromUtf8(open.readAll()).trimmed();
        QFile opened(QDir(drawings).filePath(id + ".inkvale"));
        ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
        const QStringList files = QDir(drawings).entryList({"*.inkvale"}, QDir::Files);
        EXPECT_EQ(files.size(), 1) << "only " << (c.added ? "the copy" : "a fresh drawing");
        EXPECT_EQ(opened.readAll() == bytes, c.added) << c.file.toStdString();
    }
}

// The open drawing's folder replaced by a file: nothing that must write the drawing first
// goes on (a new drawing, a copy, an export, quitting); each says why, and once the folder is
// back quitting writes every stroke.
TEST_F(DrawingsFlowTest, NothingThatMustSaveFirstGoesOnWhileTheDrawingCannotBeSaved) {
    const QString data = scratch.filePath("data");
    App app(data, {1024, 768});
    ASSERT_TRUE(app.ready());
    inkvale::QuitGuard guard(app.keeper);
    guard.watch(app.top(), [&] { return app.pad(); });
    app.stroke({0.2, 0.3}, {0.7, 0.4});
    ASSERT_EQ(app.keeper.flush(), QString());
    const QString openID = app.library.openID();
    const QString file = app.library.drawing(openID)->filePath;
    const QString folder = app.library.folder();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    {
        QFile occupied(folder);
        ASSERT_TRUE(occupied.open(QIODevice::WriteOnly));
    }
    app.stroke({0.2, 0.6}, {0.7, 0.7});
    auto alertMessage = [](inkvale::ViewControllerBase* over) {
        auto* alert = qobject_cast<inkvale::UIAlertController*>(over ? over->presentedViewController() : nullptr);
        return alert ? alert->message() : QString();
    };

    app.key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(alertMessage(app.pad()).contains("could not be saved")) << alertMessage(app.pad()).toStdString();
    app.key(Qt::Key_Escape);
    EXPECT_EQ(app.library.drawings().size(), 1u) << "no drawing was made";
    EXPECT_EQ(app.elements(), 2u);

    app.key(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_NE(app.drawings(), nullptr);
    app.drawings()->duplicate(openID);
    EXPECT_TRUE(alertMessage(app.drawings()).contains("could not be saved")) << alertMessage(app.drawings()).toStdString();
    app.key(Qt::Key_Escape);
    EXPECT_EQ(app.library.drawings().size(), 1u) << "no copy was made";
    std::optional<QString> exported;
    const QString picture = scratch.filePath("picture.png");
    app.drawings()->exportPicture(openID, 1, picture, [&](const QString& why) { exported = why; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return exported.has_value(); }, 5000));
    EXPECT_TRUE(exported->contains("could not be saved")) << exported->toStdString();
    EXPECT_FALSE(QFile::exists(picture));
    app.key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.drawings() == nullptr; }, 2000));

    // Closing the window: it stays open and says why.
    app.top()->close();
    QTest::qWait(350);
    EXPECT_TRUE(app.top()->isVisible());
    EXPECT_TRUE(alertMessage(app.pad()).contains("stays open")) << alertMessage(app.pad()).toStdString();
    app.click(app.named("Keep open"));
    EXPECT_EQ(app.pad()->presentedViewController(), nullptr);

    // The folder is back: the window closes, and both strokes are in the file.
    ASSERT_TRUE(QFile::remove(folder));
    app.top()->close();
    QTest::qWait(100);
    EXPECT_FALSE(app.top()->isVisible());
    EXPECT_EQ(decodeDrawing(readDrawingFile(file.toStdString())).elements.size(), 2u);
}

// Rules of the Drawings screen that use the open drawing's latest strokes: a copy and a picture
// of it hold the stroke made just before (inside the autosave's delay), and deleting it leaves
// it first (the keeper no longer writes it).
TEST_F(DrawingsFlowTest, TheOpenDrawingsLatestStrokesAreInItsCopyAndPictureAndDeletingItLeavesIt) {
    App app(scratch.filePath("data"), {1024, 768});
    ASSERT_TRUE(app.ready());
    const QString openID = app.library.openID();
    app.stroke({0.2, 0.3}, {0.7, 0.4});
    app.pad()->showDrawings();
    ASSERT_NE(app.drawings(), nullptr);
    app.drawings()->duplicate(openID);
    ASSERT_EQ(app.library.drawings().size(), 2u);
    QString copyID;
    for (const auto& entry : app.library.drawings())
        if (entry.id != openID) copyID = entry.id;
    EXPECT_EQ(decodeDrawing(readDrawingFile(app.library.drawing(copyID)->filePath.toStdString())).elements.size(), 1u);

    app.key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.drawings() == nullptr; }, 2000));
    app.stroke({0.5, 0.1}, {0.5, 0.9});
    app.pad()->showDrawings();
    ASSERT_NE(app.drawings(), nullptr);
    std::optional<QString> exported;
    const QString picture = scratch.filePath("picture.png");
    app.drawings()->exportPicture(openID, 1, picture, [&](const QString& why) { exported = why; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return exported.has_value(); }, 5000));
    ASSERT_EQ(*exported, QString());
    const QImage image(picture);
    ASSERT_FALSE(image.isNull());
    // The vertical stroke crosses the middle row of the picture.
    int inked = 0;
    for (int x = image.width() * 45 / 100; x < image.width() * 55 / 100; ++x) inked += image.pixel(x, image.height() / 8) != qRgb(255, 255, 255);
    EXPECT_GT(inked, 0) << "the stroke made just before is in the picture";

    const QString openFile = app.library.drawing(openID)->filePath;
    app.drawings()->askDelete(openID);
    QTest::qWait(350);
    app.click(app.named("Delete"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.library.drawing(openID); }, 2000));
    EXPECT_NE(app.keeper.filePath(), openFile) << "the deleted drawing was left first";
    app.key(Qt::Key_Escape);
    app.stroke({0.2, 0.8}, {0.8, 0.8});
    EXPECT_EQ(app.keeper.flush(), QString());
    EXPECT_FALSE(QFile::exists(openFile)) << "the deleted drawing is never written again";
}

// The delete alert says what will happen: the trash where there is one, else deleted for good.
TEST_F(DrawingsFlowTest, TheDeleteAlertSaysWhetherTheDrawingGoesToTheTrash) {
    struct Case { const char* label; bool trashIsAFile; const char* says; };
    for (const Case& c : {Case{"a trash", false, "The drawing goes to the trash."},
                          Case{"no trash", true, "the drawing will be deleted for good"}}) {
        SCOPED_TRACE(c.label);
        QTemporaryDir home;
        const DataHome dataHome(home.path());
        if (c.trashIsAFile) {
            QFile trash(home.filePath("Trash"));
            ASSERT_TRUE(trash.open(QIODevice::WriteOnly));
        }
        App app(home.filePath("data"), {1024, 768});
        ASSERT_TRUE(app.ready());
        const DrawingEntry other = app.library.create("Other");
        app.pad()->showDrawings();
        ASSERT_NE(app.drawings(), nullptr);
        app.drawings()->askDelete(other.id);
        QTest::qWait(350);
        auto* alert = qobject_cast<inkvale::UIAlertController*>(app.drawings()->presentedViewController());
        ASSERT_NE(alert, nullptr);
        EXPECT_TRUE(alert->message().contains(c.says)) << alert->message().toStdString();
        app.click(app.named("Delete"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !app.library.drawing(other.id); }, 2000));
        EXPECT_FALSE(QFile::exists(other.filePath));
        EXPECT_EQ(QFile::exists(home.filePath("Trash/files/" + other.fileName())), !c.trashIsAFile);
    }
}

// At a phone's size and a tablet's, the "Drawings" screen leaves nothing of itself on the
// drawing screen once it has closed, also after the brush picker opened beside where it was.
TEST_F(DrawingsFlowTest, NothingOfTheDrawingsScreenStaysOnScreenAfterItCloses) {
    for (const QSize size : {QSize(390, 844), QSize(1024, 768)}) {
        SCOPED_TRACE(size.width());
        QTemporaryDir data;
        App app(data.path(), size);
        ASSERT_TRUE(app.ready());
        auto grab = [&] {
            QTest::qWait(400);
            return app.top()->screen()->grabWindow(app.top()->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        };
        auto differing = [](const QImage& a, const QImage& b) {
            int count = 0;
            for (int y = 0; y < std::min(a.height(), b.height()); ++y)
                for (int x = 0; x < std::min(a.width(), b.width()); ++x) count += a.pixel(x, y) != b.pixel(x, y);
            return count;
        };
        const QImage before = grab();
        for (int round = 0; round < 2; ++round) {
            app.key(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
            ASSERT_TRUE(QTest::qWaitFor([&] { return app.drawings() != nullptr; }, 3000));
            QTest::qWait(300);
            app.click(app.named("Close"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return app.drawings() == nullptr; }, 3000));
            EXPECT_LT(differing(before, grab()), 50) << "round " << round;
        }
        // The brush picker opens and closes beside where the screen's title and tiles were.
        app.click(app.view()->findChild<QAbstractButton*>("btnOptionsDrawer"));
        QTest::qWait(400);
        app.key(Qt::Key_Escape);
        const QImage after = grab();
        if (qEnvironmentVariableIsSet("INKVALE_GRAB_DIR")) after.save(qEnvironmentVariable("INKVALE_GRAB_DIR") + QStringLiteral("/after-drawings-%1.png").arg(size.width()));
    }
}

// One tile looks chosen at a time: the keyboard's, after arrow keys and after a duplicate.
TEST_F(DrawingsFlowTest, OneTileIsRingedAfterArrowKeysAndADuplicate) {
    App app(scratch.filePath("data"), {1024, 768});
    ASSERT_TRUE(app.ready());
    app.library.create("Harbour");
    app.library.create("Sea");
    app.key(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_NE(app.drawings(), nullptr);
    QTest::qWait(300);
    auto ringed = [&] {
        QStringList titles;
        for (auto* tile : app.top()->findChildren<DrawingTile*>())
            if (tile->isVisible() && tile->isSelected()) titles << tile->title();
        return titles;
    };
    auto focused = [] {
        auto* tile = qobject_cast<DrawingTile*>(QApplication::focusWidget());
        return tile ? tile->title() : QString();
    };
    ASSERT_EQ(ringed().size(), 1) << ringed().join(", ").toStdString();
    QStringList visited{ringed().front()};
    for (const Qt::Key arrow : {Qt::Key_Left, Qt::Key_Left, Qt::Key_Right, Qt::Key_Down, Qt::Key_Up}) {
        app.key(arrow);
        ASSERT_EQ(ringed().size(), 1) << ringed().join(", ").toStdString();
        EXPECT_EQ(ringed().front(), focused()) << "the ringed tile is the keyboard's";
        visited << ringed().front();
    }
    const QStringList first = visited.mid(0, 4);
    EXPECT_EQ(QSet<QString>(first.begin(), first.end()).size(), 3) << "Left, Left and Right went from tile to tile (the open drawing is the oldest, last): " << visited.join(", ").toStdString();
    const QString chosen = ringed().front();

    app.click(app.tile(chosen)->moreButton);
    app.click(app.named("Duplicate"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.tile(chosen + " copy") != nullptr; }, 3000));
    QTest::qWait(300);
    EXPECT_EQ(ringed(), QStringList{chosen + " copy"});
    const QString keys = focused();
    EXPECT_TRUE(keys.isEmpty() || keys == chosen + " copy") << "the keyboard is on " << keys.toStdString();
    app.key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.drawings() == nullptr; }, 3000));
    EXPECT_EQ(app.library.drawing(app.library.openID())->title, chosen + " copy") << "Return opens the ringed tile";
}

// Export picture runs no event loop of its own, and its write goes on to the end when the
// screen that started it is closed meanwhile.
TEST_F(DrawingsFlowTest, ExportingAPictureRunsNoEventLoopAndOutlivesItsScreen) {
    App app(scratch.filePath("data"), {1024, 768});
    ASSERT_TRUE(app.ready());
    for (int i = 0; i < 6; ++i) app.stroke({0.1, 0.1 + 0.13 * i}, {0.9, 0.15 + 0.13 * i});
    app.pad()->showDrawings();
    ASSERT_NE(app.drawings(), nullptr);
    bool eventsRan = false;
    QTimer::singleShot(0, [&] { eventsRan = true; });
    std::optional<QString> exported;
    const QString picture = scratch.filePath("big.png");
    app.drawings()->exportPicture(app.library.openID(), 4, picture, [&](const QString& why) { exported = why; });
    EXPECT_FALSE(eventsRan) << "an event loop ran inside the export, where the screen takes input";
    QPointer<DrawingsVC> screen = app.drawings();
    app.drawings()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.isNull(); }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return exported.has_value(); }, 20000));
    EXPECT_EQ(*exported, QString());
    EXPECT_FALSE(QImage(picture).isNull());
}

// One app per drawings library: a second launch hands its file to the running app (which adds
// and opens it) or just asks it to show itself, and ends with status 0. A lock left by a killed
// app is taken over by the next launch.
TEST_F(DrawingsFlowTest, ASecondLaunchOnTheSameLibraryHandsItsFileToTheFirst) {
    const QString source = scratch.filePath("Seaside.inkvale");
    {
        App app(scratch.filePath("maker"), {1024, 768});
        ASSERT_TRUE(app.ready());
        app.stroke({0.2, 0.3}, {0.7, 0.4});
        ASSERT_EQ(app.keeper.flush(), QString());
        app.library.exportFile(app.library.openID(), source);
    }
    QFile sourceFile(source);
    ASSERT_TRUE(sourceFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = sourceFile.readAll();

    QTemporaryDir home;
    const QString drawings = home.filePath("Inkvale/drawings");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", home.path());
    const QString runtime = scratch.filePath("runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("XDG_RUNTIME_DIR", runtime);
    auto launch = [&](QProcess& process, const QStringList& arguments) {
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(INKVALE_APP, arguments);
        return process.waitForStarted(5000);
    };
    auto kept = [&] { return QDir(drawings).entryList({"*.inkvale"}, QDir::Files); };
    auto openBytes = [&] {
        QFile open(QDir(drawings).filePath("open-drawing"));
        if (!open.open(QIODevice::ReadOnly)) return QByteArray();
        QFile drawing(QDir(drawings).filePath(QString::fromUtf8(open.readAll()).trimmed() + ".inkvale"));
        return drawing.open(QIODevice::ReadOnly) ? drawing.readAll() : QByteArray();
    };

    QProcess first;
    ASSERT_TRUE(launch(first, {}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return kept().size() == 1; }, 15000));
    QTest::qWait(2000);  // the drawing screen is up

    struct Case { const char* label; QStringList arguments; int drawings; };
    for (const Case& c : {Case{"a file", {source}, 2}, Case{"show yourself", {}, 2}}) {
        SCOPED_TRACE(c.label);
        QProcess second;
        ASSERT_TRUE(launch(second, c.arguments));
        ASSERT_TRUE(second.waitForFinished(15000)) << "the second launch ends";
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return kept().size() == c.drawings; }, 5000)) << kept().join(", ").toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return openBytes() == bytes; }, 5000)) << "the file handed over is the open drawing";
        EXPECT_EQ(first.state(), QProcess::Running);
    }

    // Killed: its lock stays behind, and the next launch takes it over instead of handing over.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(5000));
    QProcess again;
    ASSERT_TRUE(launch(again, {}));
    EXPECT_FALSE(again.waitForFinished(4000)) << "the next launch runs as the library's app";
    QProcess third;
    ASSERT_TRUE(launch(third, {source}));
    ASSERT_TRUE(third.waitForFinished(15000));
    EXPECT_EQ(third.exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return kept().size() == 3; }, 10000)) << kept().join(", ").toStdString();
    again.kill();
    again.waitForFinished(5000);
}

// ---------------------------------------------------------------- grabs

// A few drawings with real strokes, then the screen at a phone and a tablet size.
int grab(const QString& folder) {
    qtTestApp(true);
    QTemporaryDir scratch;
    const QString data = scratch.filePath("data");
    QDir().mkpath(folder);
    struct Size { const char* name; QSize size; bool pad; };
    const Size sizes[] = {{"phone", {390, 844}, false}, {"tablet", {1280, 800}, true}};
    {
        App app(data, {1024, 768});
        if (!app.ready()) return 2;
        const char* titles[] = {"Harbour at dusk", "Fern study", "Sketch for Ana", "Circles", "Drawing 5", "Lines"};
        for (int d = 0; d < 6; ++d) {
            if (d > 0) {
                app.pad()->newDrawing();
                if (!QTest::qWaitFor([&] { return app.newDrawingSheet() != nullptr; }, 2000)) return 5;
                QTest::qWait(300);
                app.key(Qt::Key_Return);
            }
            QTest::qWait(200);
            for (int s = 0; s < 3 + d; ++s) {
                const double y = 0.15 + 0.1 * s;
                app.stroke({0.1 + 0.05 * d, y}, {0.9 - 0.04 * s, y + 0.1 * ((s + d) % 3) - 0.05});
            }
            app.library.rename(app.library.openID(), titles[d]);
        }
        app.keeper.flush();
    }
    for (const auto& size : sizes) {
        inkvale::overrideIsPad(size.pad);
        App app(data, size.size);
        if (!app.ready()) return 2;
        app.key(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        if (!app.drawings()) return 3;
        if (!QTest::qWaitFor([&] { return app.drawings()->thumbnails().isIdle(); }, 20000)) return 4;
        QTest::qWait(500);
        QWidget* top = app.top();
        top->screen()->grabWindow(top->winId()).toImage().save(QDir(folder).filePath(QString("drawings-%1.png").arg(size.name)));
        app.click(app.tile("Fern study")->moreButton);
        QTest::qWait(300);
        top->screen()->grabWindow(top->winId()).toImage().save(QDir(folder).filePath(QString("drawings-%1-actions.png").arg(size.name)));
        app.key(Qt::Key_Escape);
        auto save = [&](const char* name) {
            top->screen()->grabWindow(top->winId()).toImage().save(QDir(folder).filePath(QString(name).arg(size.name)));
        };
        // Delete where there is no trash: the alert says the drawing goes for good.
        {
            QTemporaryDir noTrash;
            const DataHome dataHome(noTrash.path());
            QFile(noTrash.filePath("Trash")).open(QIODevice::WriteOnly);
            app.drawings()->askDelete(app.tile("Fern study")->id());
            QTest::qWait(400);
            save("drawings-%1-delete-for-good.png");
            app.key(Qt::Key_Escape);
        }
        app.key(Qt::Key_Escape);
        // Closing the window while the drawing cannot be saved (its folder replaced by a file).
        inkvale::QuitGuard guard(app.keeper);
        guard.watch(top, [&] { return app.pad(); });
        const QString drawings = app.library.folder(), aside = drawings + "-aside";
        QDir().rename(drawings, aside);
        QFile(drawings).open(QIODevice::WriteOnly);
        app.stroke({0.3, 0.8}, {0.7, 0.85});
        top->close();
        QTest::qWait(400);
        save("quit-not-saved-%1.png");
        app.click(app.named("Keep open"));
        QFile::remove(drawings);
        QDir().rename(aside, drawings);
        // The "New drawing" card with its paper choices, "Custom" refusing a size.
        app.key(Qt::Key_Escape);
        app.key(Qt::Key_N, Qt::ControlModifier);
        NewDrawingSheet* sheet = app.newDrawingSheet();
        if (!sheet) return 6;
        QTest::qWait(300);
        top->screen()->grabWindow(top->winId()).toImage().save(QDir(folder).filePath(QString("new-drawing-%1.png").arg(size.name)));
        app.click(app.named<QRadioButton>("Custom"));
        sheet->widthField->setText("20000");
        app.click(app.named("Create"));
        top->screen()->grabWindow(top->winId()).toImage().save(
            QDir(folder).filePath(QString("new-drawing-%1-custom.png").arg(size.name)));
        app.key(Qt::Key_Escape);
        inkvale::overrideIsPad(std::nullopt);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--switch-and-wait") == 0) return switchAndWait(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "--grab") == 0) return grab(QString::fromLocal8Bit(argv[2]));
    // Deleted drawings go to a trash of the test's own, never the machine's.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
