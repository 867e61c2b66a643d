#pragma once
// The size and opacity section shared by the brush picker and the size and opacity picker:
// two faders (0.1 … 1.0), their percentage labels, a size preview circle whose width
// follows the size and an opacity preview whose alpha is the opacity. Moving a fader
// reports at once: the size as value × 100 points, the opacity as the value.
#include "SizeOpacitySelectionDelegate.h"
#include "fader/LiveFaderView.h"
#include "ui/WeakDelegate.h"

#include <QLabel>
#include <QWidget>

#include <string>

// The integer part of value × 100 followed by "%" (0.555 → "55%").
QString percentageText(double value);
// A size as the console shows it: the shortest decimal that reads back as the same
// number, with ".0" on whole numbers (5 → "5.0", 37.5 → "37.5").
std::string decimalText(double value);

// A filled rounded rectangle (a circle when the radius is half its side) drawn at `alpha`.
class RoundView : public QWidget {
    Q_OBJECT
public:
    explicit RoundView(QWidget* parent = nullptr);
    QColor backgroundColor;
    double cornerRadius = 0;
    double alpha = 1;
    void refresh() { update(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

class SizeOpacitySection : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinValue = 0.1;
    static constexpr double kMaxValue = 1.0;
    static constexpr double kFaderCornerRadius = 8;
    static constexpr int kPreviewSide = 36;
    static constexpr double kMeasureDelay = 0.01;  // seconds after setup

    explicit SizeOpacitySection(QWidget* parent = nullptr);

    // Outlets.
    inkvale::LiveFaderView* sliderSize = nullptr;
    QLabel* lblSize = nullptr;
    RoundView* viewSizeDisplayer = nullptr;
    double constraintViewSizeDisplayerWidth = 0;  // added to the preview's full width
    QLabel* lblOpacity = nullptr;
    inkvale::LiveFaderView* sliderOpacity = nullptr;
    RoundView* viewOpacityDisplayer = nullptr;

    double originalWidthViewSizeDisplayer = 0;
    inkvale::WeakDelegate<SizeOpacitySelectionDelegate> delegate;

    // The "Stabiliser" row (0 … 1), below opacity: only the size and opacity picker has it.
    void addStabiliser();
    inkvale::LiveFaderView* sliderStabiliser = nullptr;
    QLabel* lblStabiliser = nullptr;

    // The fader actions (also run by the controllers after setting a value from code).
    void sliderSizeValueDidChange();
    void sliderOpacityValueDidChange();
    void sliderStabiliserValueDidChange();

private:
    void addRow(int row, const QString& name, inkvale::LiveFaderView*& fader, QLabel*& label, QWidget* preview);
    class QGridLayout* grid_ = nullptr;
    int stretchRow_ = 4;
    void layoutSizePreview();
    QWidget* sizeSlot_ = nullptr;
};

// The section's outlets as the screen that holds a section shows them (the brush picker and
// the size and opacity picker).
struct SizeOpacityOutlets {
    SizeOpacitySection* section = nullptr;
    inkvale::LiveFaderView* sliderSize = nullptr;
    QLabel* lblSize = nullptr;
    RoundView* viewSizeDisplayer = nullptr;
    QLabel* lblOpacity = nullptr;
    inkvale::LiveFaderView* sliderOpacity = nullptr;
    RoundView* viewOpacityDisplayer = nullptr;

    // `made` becomes the screen's section; its outlets become the screen's.
    void takeSection(SizeOpacitySection* made);
};
