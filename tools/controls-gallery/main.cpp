// controls-gallery: the general and colour controls in the configuration the app uses.
//
//   controls-gallery            open the window and try the controls
//   controls-gallery --grab F   lay the window out, save a picture of it to F and quit

#include "colorpicker/ColorPicker.h"
#include "colorslider/ColorSlider.h"
#include "fader/LiveFaderView.h"
#include "picker/CollectionPickerView.h"
#include "qt/ImageFile.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

using namespace inkvale;

namespace {

// Builds one window with a column of sample controls, each set up in code and paired with a label
// that shows its current state. Faders, colour slider and colour picker refresh their labels
// through valueChanged, while the font picker reports through a delegate that also supplies its
// cells. Work that needs the running event loop is queued on timers: first the initial font
// selection, then, with --grab, the picture that ends the program with an exit code.
const QColor kAccent = QColor::fromRgbF(253 / 255.f, 111 / 255.f, 113 / 255.f);
const QColor kSystemGray6 = QColor(242, 242, 247);

// The cast drops the fraction instead of rounding, so 0.999 shows as 99%.
QString percentText(double value) { return QString::number(int(value * 100)) + "%"; }

// Builds one row of title, fader and percentage. The parts are children of the row and the row is
// a child of the parent, so the caller frees nothing. The value should lie in the fader's range of
// 0.1 to 1.0, because the label's first text comes from this argument and not from the fader.
QWidget* faderRow(const QString& title, double value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    auto* name = new QLabel(title, row);
    name->setFixedWidth(70);
    auto* fader = new LiveFaderView(row);
    fader->setMinValue(0.1);
    fader->setMaxValue(1.0);
    fader->setValue(value);
    fader->setFaderEnabledBackgroundColor(kSystemGray6);
    fader->setFaderEnabledForegroundColor(kAccent);
    fader->setDirection(ControlDirection::horizontal);
    fader->setStyle(ControlStyle::fromBottom);
    fader->setCornerRadius(8);
    fader->setFixedHeight(36);
    auto* percent = new QLabel(percentText(value), row);
    percent->setFixedWidth(48);
    // The label is the connection's context object, so Qt drops the connection when the label is
    // destroyed and the captured pointer is not used after that.
    QObject::connect(fader, &Control::valueChanged, percent, [fader, percent] { percent->setText(percentText(fader->value())); });
    layout->addWidget(name);
    // Stretch 1 gives the fader all the width left between the two fixed-width labels, which keeps
    // the faders of different rows aligned.
    layout->addWidget(fader, 1);
    layout->addWidget(percent);
    return row;
}

// The font picker's items: a sample of "Draw Text" in each installed family.
class FontSamples : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    // Collects the families once, so an index means the same font for as long as the object lives.
    explicit FontSamples(QLabel* status) : status_(status)
    {
        for (const QString& family : QFontDatabase::families()) {
            const auto systems = QFontDatabase::writingSystems(family);
            // Keeps public families that can write Latin, as the sample text needs, and leaves out
            // symbol fonts, whose glyphs would not spell it.
            if (!QFontDatabase::isPrivateFamily(family) && systems.contains(QFontDatabase::Latin) &&
                !systems.contains(QFontDatabase::Symbol))
                families_.push_back(family);
            // At most one family is added per pass, so the size cannot jump over 48 and testing
            // for equality is enough.
            if (families_.size() == 48)
                break;
        }
    }
    int numberOfItemsInSection(CollectionView&, int) override { return int(families_.size()); }
    // Makes a new cell on every call and hands its ownership to the caller. The index must be
    // below the count reported above, since the vector access is unchecked.
    std::unique_ptr<CollectionViewCell> cellForItem(CollectionView&, int index) override
    {
        auto cell = std::make_unique<CollectionPickerViewCell>();
        QFont font(families_[size_t(index)], 20);
        // Replaces the 20 point size from the constructor with 20 pixels, so the text height does
        // not depend on the screen's DPI.
        font.setPixelSize(20);
        cell->setFont(font);
        // The same font is set for the highlighted state, so a selected sample keeps its own
        // typeface.
        cell->setHighlightedFont(font);
        cell->label()->setText("Draw Text");
        return cell;
    }
    void didSelectItem(CollectionView&, int index) override
    {
        status_->setText("Font: " + families_[size_t(index)]);
    }

private:
    // Not owned: the label belongs to the window and must outlive any selection callback.
    QLabel* status_;
    std::vector<QString> families_;
};

// The colour panel's container: the slider fills it, inset 12 sideways and 3 up and down.
class SliderContainer : public QWidget {
public:
    explicit SliderContainer(QWidget* parent) : QWidget(parent)
    {
        slider = new ColorSlider(Orientation::horizontal, DefaultPreviewView::Side::top, this);
    }
    ColorSlider* slider;

protected:
    // No layout manages the slider, so its geometry is set again on each resize. A container of
    // 420 by 36 gives a slider of 396 by 30.
    void resizeEvent(QResizeEvent*) override { slider->setGeometry(rect().adjusted(12, 3, -12, -3)); }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption grab("grab", "Save a picture of the window to <file> and quit.", "file");
    parser.addOption(grab);
    // Handles --help and unknown options by itself, ending the program before any window is built.
    parser.process(app);

    // Declared after the application object, so it is destroyed first, as Qt requires of widgets.
    // It takes its child widgets with it.
    QWidget window;
    window.setWindowTitle("Inkvale controls");
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::white);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    column->addWidget(new QLabel("<b>Faders</b> (horizontal, from bottom)", &window));
    column->addWidget(faderRow("Size", 0.3, &window));
    column->addWidget(faderRow("Opacity", 1.0, &window));

    column->addSpacing(16);
    column->addWidget(new QLabel("<b>Colour slider</b> (bubble above)", &window));
    auto* colorContainer = new SliderContainer(&window);
    colorContainer->setFixedHeight(36);
    column->addWidget(colorContainer);
    ColorSlider* colorSlider = colorContainer->slider;
    auto* colorLabel = new QLabel(&window);
    column->addWidget(colorLabel);
    // Reads the slider at the time of the call, so the same lambda serves both the signal and the
    // first fill of the label.
    auto showColor = [colorSlider, colorLabel] {
        const HSBColor c = colorSlider->internalColor();
        colorLabel->setText(QString("hue %1  saturation %2  brightness %3  %4")
                                .arg(c.hue, 0, 'f', 3)
                                .arg(c.saturation, 0, 'f', 3)
                                .arg(c.brightness, 0, 'f', 3)
                                .arg(colorSlider->color().name()));
    };
    QObject::connect(colorSlider, &Control::valueChanged, colorLabel, showColor);
    colorSlider->setColor(QColor::fromRgbF(0, 0.6f, 1));
    // Called directly so that the label has text from the start, whether or not setColor emits
    // valueChanged.
    showColor();

    column->addSpacing(16);
    column->addWidget(new QLabel("<b>Font picker</b> (cylinder, fading edges)", &window));
    auto* fontStatus = new QLabel(&window);
    // One object acts as both data source and delegate, so the index that made a cell also finds
    // its family name on selection. This shared pointer keeps it alive until main returns.
    auto samples = std::make_shared<FontSamples>(fontStatus);
    auto* picker = new CollectionPickerView(&window);
    picker->cellSize = 140;
    picker->cellSpacing = 15;
    picker->setFixedHeight(70);
    picker->setDataSource(samples);
    picker->setDelegate(samples);
    column->addWidget(picker);
    column->addWidget(fontStatus);

    column->addSpacing(16);
    column->addWidget(new QLabel("<b>Colour picker</b> (starts at Display P3 yellow, sRGB space)", &window));
    auto* colorPicker = new ColorPicker(&window);
    colorPicker->setColor(displayP3Color(1, 1, 0), ColorMapSpace::sRGB);
    colorPicker->setFixedSize(400, 300);
    column->addWidget(colorPicker, 0, Qt::AlignHCenter);
    auto* pickedLabel = new QLabel(&window);
    auto showPicked = [colorPicker, pickedLabel] {
        const HSVColor c = colorPicker->hsvColor();
        pickedLabel->setText(QString("hue %1  saturation %2  brightness %3")
                                 .arg(c.hue, 0, 'f', 3)
                                 .arg(c.saturation, 0, 'f', 3)
                                 .arg(c.brightness, 0, 'f', 2));
    };
    QObject::connect(colorPicker, &Control::valueChanged, pickedLabel, showPicked);
    showPicked();
    column->addWidget(pickedLabel);
    // Takes up spare height at the bottom, so the controls stay packed at the top when the window
    // grows.
    column->addStretch(1);

    window.resize(460, 800);
    window.show();
    // A zero timer fires only once the event loop runs, which puts the selection after show().
    // Index 2 is the third sample.
    QTimer::singleShot(0, &window, [picker] { picker->selectItem(2, false); });

    if (parser.isSet(grab)) {
        const QString file = parser.value(grab);
        // The delay lets the selection above run and the window settle before the picture is
        // taken. The window is captured by reference because it outlives exec(), but the file name
        // is copied because it is local to this block.
        QTimer::singleShot(600, &window, [&window, file] {
            if (QString error; !platform::saveImageFile(window.grab().toImage(), file, "PNG", &error)) {
                std::fprintf(stderr, "controls-gallery: cannot write %s: %s\n", qPrintable(file), qPrintable(error));
                QApplication::exit(1);
                // exit() only asks the event loop to stop and then returns, so without this line
                // the call below would replace the failure code with 0.
                return;
            }
            QApplication::exit(0);
        });
    }
    // Returns the code given to QApplication::exit, so a failed grab makes the process return 1.
    return app.exec();
}
