// panel-gallery: the brush picker, the size and opacity picker, the colour panel, the shape
// panel and the alerts, presented from a stand-in drawing screen.
//
//   panel-gallery [--phone]     open a tablet-sized (or phone-sized) window and try them
//   panel-gallery --grab DIR    save a picture of every panel at phone and tablet sizes
//                               into DIR (panel-<name>-<phone|tablet>.png) and quit

#include "BrushSelectionVC.h"
#include "ColorSelectionVC.h"
#include "ShapeSelectorController.h"
#include "SizeOpactiySelectorVC.h"
#include "core/Bundle.h"
#include "core/Log.h"
#include "ui/AlertController.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/Shell.h"
#include "ui/Window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

#include <cstdio>

using namespace inkvale;

namespace {

// Prints what the panels report, as the drawing screen would apply it.
class Reporter : public QObject,
                 public BrushSelectionDelegate,
                 public ColorSelectionDelegate,
                 public ShapeSelectionDelegate {
public:
    // Null until the first brush pick. makePanel passes it to the brush picker as it stands, so a
    // first opening starts without a chosen brush.
    std::shared_ptr<BrushSelectedModel> choice;
    // Size and opacity are handed to both the brush panel and the size panel when they are made,
    // so a change reported by one shows in the next one opened.
    double size = 5;
    double opacity = 1;

    // The name is read through brush and its brushDetail, so both must be non-null here.
    void didSelectWithBrush(std::shared_ptr<BrushSelectedModel> brush) override {
        choice = brush;
        platform::log("brush: " + brush->brushDetail->name);
    }
    // Stored without a log line, unlike the brush, colour and shape reports.
    void didSelectWithSize(double value) override { size = value; }
    void didSelectWithOpacity(double value) override { opacity = value; }
    void didSelectWithColor(const QColor& color) override { platform::log("colour: " + color.name().toStdString()); }
    void didSelect(VectorDrawView::DrawMode mode) override { platform::log("shape mode: " + std::to_string(int(mode))); }
};

// A plain drawing surface with a bar of panel buttons along the bottom.
class StandInView : public View {
public:
    using View::View;
    // Null until setup() has run. The screen's viewDidLoad adds its buttons here, so setup() has
    // to come first.
    QHBoxLayout* bar = nullptr;
    void setup() override {
        View::setup();
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        // The stretch takes all the spare height and so pushes the strip to the bottom edge.
        column->addStretch(1);
        auto* strip = new QWidget(this);
        // The height of 64 less the bar's top and bottom margins of 8 leaves 48, enough for the
        // buttons' minimum height of 44.
        strip->setFixedHeight(64);
        strip->setStyleSheet(QString("background: %1;").arg(palette::systemGray6().name()));
        bar = new QHBoxLayout(strip);
        bar->setContentsMargins(12, 8, 12, 8);
        column->addWidget(strip);
    }

protected:
    void paintEvent(QPaintEvent*) override {  // a few strokes so the dimming shows
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), Qt::white);
        painter.setPen(QPen(QColor(70, 90, 160), 6, Qt::SolidLine, Qt::RoundCap));
        // Points are fractions of the view's size, so the strokes fit any window: at 390 wide the
        // curve starts at x = 58.5, at 1024 wide at 153.6.
        const double w = width(), h = height();
        QPainterPath path(QPointF(w * 0.15, h * 0.3));
        path.cubicTo(w * 0.35, h * 0.1, w * 0.55, h * 0.5, w * 0.85, h * 0.25);
        painter.drawPath(path);
        painter.setPen(QPen(palette::accent(), 10, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(w * 0.2, h * 0.6), QPointF(w * 0.7, h * 0.5));
    }
};

// Ties the bar buttons to the panels. The reporter is held by value and panels get its address as
// their delegate, so the screen must outlive every panel it presents.
class StandInScreen : public ViewController<StandInView> {
public:
    Reporter reporter;
    // Filled in viewDidLoad and keyed by button text. presentPanel looks names up with at(), which
    // throws for a name that has no button.
    std::map<QString, QToolButton*> buttons;

    void presentPanel(const QString& name) {
        QToolButton* anchor = buttons.at(name);
        ViewControllerBase* panel = makePanel(name);
        // The style is asked of the panel, not derived from its name, so a new kind of popover
        // only needs its style set in makePanel.
        if (panel->modalPresentationStyle == UIModalPresentationStyle::popover) {
            auto* popover = panel->popoverPresentationController();
            popover->sourceView = view();
            // The button's parent is the strip, so its own position is relative to that. mapTo
            // turns its top left corner into view coordinates, without which the popover would
            // point near the top of the view.
            popover->sourceRect = QRect(anchor->mapTo(view(), QPoint()), anchor->size());
            // The buttons sit at the bottom edge, so the panel goes above its button with the
            // arrow pointing down at it.
            popover->permittedArrowDirections = UIPopoverArrowDirection::down;
        }
        present(panel, true);
    }

protected:
    void viewDidLoad() override {
        // Each name serves as button text, map key and makePanel argument. A name added here
        // without a branch in makePanel would open the menu.
        for (const char* name : {"Brush", "Size", "Colour", "Shape", "Alert", "Menu"}) {
            auto* button = new QToolButton(rootView());
            button->setText(name);
            button->setObjectName(name);
            button->setAccessibleName(name);
            button->setToolTip(QString("Show the %1 panel").arg(name));
            button->setMinimumSize(56, 44);
            rootView()->bar->addWidget(button);
            buttons[name] = button;
            // The lambda copies only the pointer, which is fine because string literals last as
            // long as the program. With the root view as context, the connection ends when that
            // view is destroyed.
            QObject::connect(button, &QToolButton::clicked, rootView(), [this, name] { presentPanel(name); });
        }
        rootView()->bar->addStretch(1);
    }

private:
    // Makes a new panel on each call and fills it from the reporter's current values. The style
    // has to be set before returning, since presentPanel reads it to decide on the anchor.
    ViewControllerBase* makePanel(const QString& name) {
        if (name == "Brush") {
            auto* panel = new BrushSelectionVC;
            panel->modalPresentationStyle = UIModalPresentationStyle::popover;
            panel->brushSelectionModel = reporter.choice;
            panel->currentSize = reporter.size;
            panel->currentOpacity = reporter.opacity;
            panel->delegate = &reporter;
            return panel;
        }
        if (name == "Size") {
            auto* panel = new SizeOpactiySelectorVC;
            panel->modalPresentationStyle = UIModalPresentationStyle::popover;
            panel->currentSize = reporter.size;
            panel->currentOpacity = reporter.opacity;
            panel->delegate = &reporter;
            return panel;
        }
        if (name == "Colour") {
            auto* panel = new ColorSelectionVC;
            panel->modalPresentationStyle = UIModalPresentationStyle::popover;
            panel->delegate = &reporter;
            return panel;
        }
        if (name == "Shape") {
            auto* panel = new ShapeSelectorController;
            panel->modalPresentationStyle = UIModalPresentationStyle::popover;
            panel->delegate = &reporter;
            return panel;
        }
        if (name == "Alert") {
            auto* alert = UIAlertController::make("Inkvale App", "Your Drawing has been saved to your photos.",
                                                  UIAlertControllerStyle::alert);
            alert->addAction({"OK", UIAlertActionStyle::defaultStyle, {}});
            return alert;
        }
        // Reached for "Menu" and for any name not matched above, so the result is never null.
        auto* menu = UIAlertController::make("Clear Drawing", "", UIAlertControllerStyle::actionSheet);
        menu->addAction({"Save & Clear", UIAlertActionStyle::defaultStyle, [] { platform::log("Save & Clear"); }});
        menu->addAction({"Clear All", UIAlertActionStyle::defaultStyle, [] { platform::log("Clear All"); }});
        menu->addAction({"Cancel", UIAlertActionStyle::cancel, {}});
        return menu;
    }
};

// Keeps the event loop running instead of sleeping, so timers, animations and repaints go on
// meanwhile. The 10 ms limit on each pass keeps the overshoot small.
void wait(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Presents each panel in turn and saves the window's picture.
bool grabAll(const QString& folder) {
    // If the folder cannot be made, the first save below fails and ends the run with its message.
    QDir().mkpath(folder);
    struct Size { const char* name; QSize size; bool pad; };
    for (const Size& idiom : {Size{"phone", {390, 844}, false}, Size{"tablet", {1024, 768}, true}}) {
        // Set before the window, screen and panels are made, so all of them are built for the same
        // idiom.
        overrideIsPad(idiom.pad);
        Window window;
        window.resize(idiom.size);
        window.makeKeyAndVisible();
        auto* screen = new StandInScreen;
        window.setRootViewController(screen);
        // Popover anchors come from the buttons' geometry, so the bar needs its layout before the
        // first panel opens.
        wait(200);
        // The brush picker after a pick from the splash tab, as it reopens.
        screen->reporter.choice = std::make_shared<BrushSelectedModel>(BrushCategories::splash,
                                                                       brushCatalog().at(BrushCategories::splash).at(2));
        screen->reporter.size = 37;
        screen->reporter.opacity = 0.8;
        struct Shot { const char* panel; const char* file; };
        // The colour panel appears twice under different file names, because the second shot goes
        // one step further into it.
        for (const Shot shot : {Shot{"Brush", "brush"}, Shot{"Size", "size-opacity"}, Shot{"Colour", "colour"},
                                Shot{"Colour", "colour-picker"}, Shot{"Shape", "shape"}, Shot{"Alert", "alert"},
                                Shot{"Menu", "menu"}}) {
            screen->presentPanel(shot.panel);
            // presentPanel animates, and a picture taken too early would catch the panel part of
            // the way in.
            wait(400);
            // The cast relies on makePanel returning a ColorSelectionVC for "Colour". Clicking the
            // first cell changes what the panel shows, so it gets its own wait.
            if (QString(shot.file) == "colour-picker") {
                auto* colours = static_cast<ColorSelectionVC*>(screen->presentedViewController());
                colours->rootView()->collectionViewColors->cellForItem(0)->click();
                wait(400);
            }
            // For example DIR/panel-size-opacity-phone.png.
            const QString path = QString("%1/panel-%2-%3.png").arg(folder, shot.file, idiom.name);
            // The first failed save stops the whole run. Pictures already written stay in the
            // folder.
            if (!window.grab().save(path)) {
                std::fprintf(stderr, "panel-gallery: cannot write %s\n", qPrintable(path));
                return false;
            }
            // Each panel is gone before the next is presented, so no picture shows two of them.
            screen->dismiss(false);
            wait(100);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("panel-gallery");
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption grab("grab", "Save pictures of every panel into DIR and quit.", "DIR");
    QCommandLineOption phone("phone", "A phone-sized window (390 × 844) instead of a tablet-sized one.");
    parser.addOptions({grab, phone});
    // process() itself prints the help or an error for an unknown option and exits, so the code
    // below sees only a valid command line.
    parser.process(app);

    auto& bundle = platform::Bundle::main();
    // Falls back to the resource folder fixed at build time when the bundle does not find the
    // library. This comes before the fonts are registered, so the directory is settled by then.
    if (!bundle.pathForResource("default", "metallib")) bundle.setDirectory(INKVALE_SOURCE_RESOURCES);
    registerBundleFonts(interfaceFonts());
    installButtonAlphaRule(app);

    // Grabbing covers both sizes itself, so --phone has no effect together with --grab. The exit
    // code is 1 when a picture could not be written.
    if (parser.isSet(grab)) return grabAll(parser.value(grab)) ? 0 : 1;

    // As in grabAll, the idiom is chosen before the window and its screen exist.
    overrideIsPad(!parser.isSet(phone));
    Window window;
    window.setWindowTitle("Inkvale panels");
    window.resize(parser.isSet(phone) ? QSize(390, 844) : QSize(1024, 768));
    window.makeKeyAndVisible();
    window.setRootViewController(new StandInScreen);
    return app.exec();
}
