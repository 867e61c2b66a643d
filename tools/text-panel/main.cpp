// The text stamp panel alone in a window: type, pick a face, size, colour and alignment,
// and "Add" shows the rendered image beside the panel.
//
//   text-panel [--pad]                 a phone-sized (or tablet-sized) panel to try
//   text-panel --grab DIR              writes the grabs of docs/screens/ into DIR
#include "TextSelection/View/TextSelectionView.h"
#include "TextSelection/View/TextStampFonts.h"

#include "colorslider/ColorSlider.h"
#include "core/Bundle.h"
#include "core/Screen.h"
#include "fader/LiveFaderView.h"
#include "picker/CollectionPickerView.h"
#include "ui/Fonts.h"
#include "ui/Shell.h"
#include "ui/Window.h"
#include "TextSelection/TextSelectionController.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QTextStream>

#include <cmath>

using namespace inkvale;

namespace {

int indexOfFont(const QString& name) {
    const auto fonts = textStampFonts();
    for (size_t i = 0; i < fonts.size(); ++i)
        if (name == fonts[i].postScriptName) return int(i);
    return 0;
}

void settle(int milliseconds = 300) { QTest::qWait(milliseconds); }

// The panel in a window of the popover's or sheet's size, styled as asked.
struct Scene {
    QString face;
    QString text;
    QColor colour;
    TextAlignment alignment;
    double size;
};

QImage grabPanel(bool pad, QSize size, const Scene& scene) {
    QWidget window;
    window.setWindowTitle("Text");
    window.resize(size);
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = View::create<TextSelectionView>(nullptr, pad);
    layout->addWidget(view);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    settle();
    view->pickerView()->selectItem(indexOfFont(scene.face), false);
    view->sliderSize->setValue(scene.size);
    view->sliderSizeValueDidChange();
    view->colorSlider()->setColor(scene.colour);
    if (scene.alignment == TextAlignment::center) view->btnCenterAlignTapped();
    if (scene.alignment == TextAlignment::right) view->btnRightAlignTapped();
    view->textView->setPlainText(scene.text);
    view->textView->setFocus();
    settle();
    return window.grab().toImage();
}

// Every face's picker sample, in the picker's order, on one sheet.
QImage sampleSheet() {
    const auto fonts = textStampFonts();
    const int columns = 4, cellWidth = 260, cellHeight = 64;
    const int rows = int(std::ceil(fonts.size() / double(columns)));
    QImage sheet(QSize(columns * cellWidth, rows * cellHeight), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (size_t i = 0; i < fonts.size(); ++i) {
        const QRect cell(int(i % columns) * cellWidth, int(i / columns) * cellHeight, cellWidth, cellHeight);
        painter.setPen(QColor(229, 229, 234));
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        QFont caption;
        setFontPoints(caption, 10);
        painter.setFont(caption);
        painter.setPen(QColor(142, 142, 147));
        painter.drawText(cell.adjusted(8, 4, -8, 0), Qt::AlignLeft | Qt::AlignTop,
                         QString("%1  %2").arg(i + 1).arg(fonts[i].postScriptName));
        QFont sample = fontNamed(fonts[i].postScriptName, 24).value_or(QFont());
        setFontPoints(sample, 24);
        painter.setFont(sample);
        painter.setPen(Qt::black);
        painter.drawText(cell.adjusted(8, 18, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, TextSelectionView::kSampleText);
    }
    return sheet;
}

class Backdrop final : public ViewController<View> {
protected:
    QWidget* loadView() override {
        auto* view = View::create<View>();
        view->setStyleSheet("background: #f2f2f7;");
        return view;
    }
};

// The panel presented over a window of a phone's or a tablet's size, with text typed.
QImage grabPresented(bool pad, QSize windowSize, const Scene& scene) {
    overrideIsPad(pad);
    Window window;
    window.resize(windowSize);
    auto* root = new Backdrop;
    window.setRootViewController(root);
    window.makeKeyAndVisible();
    (void)QTest::qWaitForWindowExposed(&window);
    auto* panel = new TextSelectionController;
    if (!pad) {
        panel->popoverPresentationController()->sourceView = root->view();
        panel->popoverPresentationController()->sourceRect = QRect(windowSize.width() / 2 - 22, windowSize.height() - 70, 44, 44);
    }
    root->present(panel, false);
    settle();
    TextSelectionView* view = panel->rootView();
    view->pickerView()->selectItem(indexOfFont(scene.face), false);
    view->colorSlider()->setColor(scene.colour);
    view->textView->setPlainText(scene.text);
    settle();
    return window.grab().toImage();
}

int writeGrabs(const QString& folder) {
    QDir().mkpath(folder);
    const struct {
        const char* file;
        bool pad;
        QSize size;
        Scene scene;
    } grabs[] = {
        {"text-panel-phone-garamond.png", false, {359, 422},
         {"EBGaramond12-Regular", "Happy birthday,\nGrandma!", QColor(200, 40, 60), TextAlignment::center, 0.36}},
        {"text-panel-phone-lobster.png", false, {359, 422},
         {"LobsterTwo-BoldItalic", "Sunday sketches", QColor(30, 110, 220), TextAlignment::left, 0.4}},
        {"text-panel-tablet-mono.png", true, {300, 300},
         {"AnonymousPro", "x = 42", QColor(20, 150, 90), TextAlignment::right, 0.4}},
    };
    for (const auto& grab : grabs) {
        const QImage image = grabPanel(grab.pad, grab.size, grab.scene);
        if (!image.save(folder + "/" + grab.file)) return 1;
    }
    const Scene presented{"KaushanScript-Regular", "Hello!", QColor(120, 60, 200), TextAlignment::left, 0.4};
    if (!grabPresented(false, {390, 844}, presented).save(folder + "/text-panel-popover-phone.png")) return 1;
    if (!grabPresented(true, {1024, 768}, presented).save(folder + "/text-panel-sheet-tablet.png")) return 1;
    return sampleSheet().save(folder + "/text-panel-faces.png") ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::Bundle::main().setDirectory(INKVALE_SOURCE_RESOURCES);
    platform::Screen::main().setNativeScale(app.devicePixelRatio());
    registerBundleFonts(textStampFonts());
    const QStringList arguments = app.arguments();
    if (const int at = int(arguments.indexOf("--grab")); at >= 0 && at + 1 < arguments.size())
        return writeGrabs(arguments[at + 1]);

    const bool pad = arguments.contains("--pad");
    struct ShowImage final : TextSelectionDelegate {
        QLabel* target = nullptr;
        void didAddTextWithImage(const QImage& image) override {
            target->setPixmap(QPixmap::fromImage(image));
            target->adjustSize();
        }
    } show;
    QWidget window;
    window.setWindowTitle("Inkvale text stamp");
    auto* layout = new QHBoxLayout(&window);
    auto* view = View::create<TextSelectionView>(nullptr, pad);
    view->setFixedSize(pad ? QSize(300, 300) : QSize(359, 422));
    layout->addWidget(view);
    show.target = new QLabel("The stamped image appears here");
    show.target->setStyleSheet("background: #e5e5ea;");
    layout->addWidget(show.target);
    view->delegate = &show;
    window.show();
    return app.exec();
}
