/*
 * Lays out a caption, a fader and a percentage label for size and opacity, each with a round
 * preview, and on request a stabiliser without one. A fader's valueChanged signal runs its
 * handler, which updates the preview and label first and then tells the delegate. The size preview
 * is scaled from a full width that a delayed step in the constructor measures, so its later sizes
 * depend on that step. SizeOpacityOutlets copies the section's widget pointers for views that
 * embed it.
 */
#include "SizeOpacitySection.h"

#include "ui/Palette.h"
#include "ui/Shell.h"

#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>

#include <charconv>
#include <cmath>

using namespace inkvale;

// Cuts off rather than rounds: 0.999 gives 99%, so 100% appears only at the full value.
QString percentageText(double value) { return QString::number(static_cast<long long>(std::trunc(value * 100))) + "%"; }

std::string decimalText(double value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc() ? end : buffer);
    // std::to_chars writes the shortest text that reads back as the same number, so 2 comes out as
    // "2" and becomes "2.0". Text with a point or an exponent stays as it is, and so do infinity
    // and NaN.
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// Mouse events pass through to whatever lies beneath, so a preview never takes a press.
RoundView::RoundView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

void RoundView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(std::clamp(alpha, 0.0, 1.0));
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(shape, backgroundColor);
}

namespace {

// Connects no signals; callers do that once the fader has its starting values.
LiveFaderView* makeFader(const QString& name, QWidget* parent) {
    auto* fader = new LiveFaderView(parent);
    fader->setObjectName("slider" + name);
    fader->setAccessibleName(name);
    fader->setToolTip(name);
    fader->setValue(0);
    fader->setMinValue(SizeOpacitySection::kMinValue);
    fader->setMaxValue(SizeOpacitySection::kMaxValue);
    fader->setFaderEnabledBackgroundColor(palette::systemGray6());
    fader->setFaderEnabledForegroundColor(palette::accent());
    fader->setDirection(ControlDirection::horizontal);
    fader->setStyle(ControlStyle::fromBottom);
    fader->setCornerRadius(SizeOpacitySection::kFaderCornerRadius);
    fader->setFixedHeight(32);
    fader->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return fader;
}

QLabel* makeLabel(const QString& objectName, const QString& description, int pixelSize, QColor colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setAccessibleName(description);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
    return label;
}

}  // namespace

SizeOpacitySection::SizeOpacitySection(QWidget* parent) : QWidget(parent) {
    setObjectName("sizeOpacitySection");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 10, 16, 12);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);

    grid_ = grid;

    // The size preview sits in a square slot; its width follows the size fader.
    sizeSlot_ = new QWidget(this);
    // The fixed slot keeps its room in the grid, so the faders don't shift when the preview inside
    // it shrinks.
    sizeSlot_->setFixedSize(kPreviewSide, kPreviewSide);
    viewSizeDisplayer = new RoundView(sizeSlot_);
    viewSizeDisplayer->setObjectName("viewSizeDisplayer");
    viewSizeDisplayer->setGeometry(sizeSlot_->rect());
    viewOpacityDisplayer = new RoundView(this);
    viewOpacityDisplayer->setObjectName("viewOpacityDisplayer");
    viewOpacityDisplayer->setFixedSize(kPreviewSide, kPreviewSide);
    // addRow also fills in the fader and label pointers, so it has to come before the connects and
    // the reads of value() below. Each call takes two grid rows, the caption's and the fader's,
    // hence 0 and 2.
    addRow(0, "Size", sliderSize, lblSize, sizeSlot_);
    addRow(2, "Opacity", sliderOpacity, lblOpacity, viewOpacityDisplayer);
    stretchRow_ = 4;
    grid->setColumnStretch(1, 1);
    // The empty row under the last fader takes up spare height and keeps the rows above together
    // at the top.
    grid->setRowStretch(stretchRow_, 1);

    connect(sliderSize, &Control::valueChanged, this, &SizeOpacitySection::sliderSizeValueDidChange);
    connect(sliderOpacity, &Control::valueChanged, this, &SizeOpacitySection::sliderOpacityValueDidChange);
    viewSizeDisplayer->backgroundColor = palette::systemGray3();
    viewOpacityDisplayer->backgroundColor = palette::systemGray3();

    // Once laid out, measure the preview's full width, size it to the fader and round both.
    runAfter(kMeasureDelay, [this] {
        originalWidthViewSizeDisplayer = viewSizeDisplayer->width();
        constraintViewSizeDisplayerWidth = -(originalWidthViewSizeDisplayer * (1 - sliderSize->value()));
        layoutSizePreview();
        // The rounding waits for a later pass of the event loop, after the new geometry is set.
        // With this object as context, the queued call is dropped if the section is destroyed
        // first.
        QMetaObject::invokeMethod(this, [this] {
            for (RoundView* preview : {viewSizeDisplayer, viewOpacityDisplayer}) {
                preview->cornerRadius = preview->width() / 2.0;
                preview->refresh();
            }
        }, Qt::QueuedConnection);
    }, this);

    // Sets the starting texts and opacity directly, not through the handlers, so the delegate
    // hears nothing during construction.
    lblSize->setText(percentageText(sliderSize->value()));
    viewOpacityDisplayer->alpha = sliderOpacity->value();
    lblOpacity->setText(percentageText(sliderOpacity->value()));
}

// The fader and label are references to the member pointers, which this method sets. Column 0
// holds the preview, 1 the caption and fader, 2 the percentage; a null preview leaves column 0
// empty.
void SizeOpacitySection::addRow(int row, const QString& name, LiveFaderView*& fader, QLabel*& label, QWidget* preview) {
    QLabel* caption = makeLabel("caption" + name, name, 13, palette::mutedGrey(), this);
    caption->setText(name);
    grid_->addWidget(caption, row, 1);
    fader = makeFader(name, this);
    label = makeLabel("lbl" + name, name + " percentage", 15, Qt::black, this);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(44);
    if (preview) grid_->addWidget(preview, row + 1, 0, Qt::AlignCenter);
    grid_->addWidget(fader, row + 1, 1);
    grid_->addWidget(label, row + 1, 2);
}

void SizeOpacitySection::addStabiliser() {
    // A second call does nothing; otherwise it would add another row and replace the pointers to
    // the first.
    if (sliderStabiliser) return;
    // The stretch row becomes the caption's row: the stabiliser takes rows 4 and 5, and the
    // stretch moves to 6.
    grid_->setRowStretch(stretchRow_, 0);
    addRow(stretchRow_, "Stabiliser", sliderStabiliser, lblStabiliser, nullptr);
    stretchRow_ += 2;
    grid_->setRowStretch(stretchRow_, 1);
    // Lowers the minimum set by makeFader so that 0 can be chosen. This comes before the connect
    // below, so adding the row reports nothing.
    sliderStabiliser->setMinValue(0);
    sliderStabiliser->setValue(0);
    sliderStabiliser->setToolTip("Stabiliser: steadies a shaky hand (0 % draws exactly under the pen)");
    lblStabiliser->setText(percentageText(sliderStabiliser->value()));
    connect(sliderStabiliser, &Control::valueChanged, this, &SizeOpacitySection::sliderStabiliserValueDidChange);
}

void SizeOpacitySection::sliderStabiliserValueDidChange() {
    if (!sliderStabiliser) return;
    const double v = sliderStabiliser->value();
    lblStabiliser->setText(percentageText(v));
    if (delegate) delegate->didSelectWithStabiliser(v);
}

void SizeOpacitySection::layoutSizePreview() {
    // The constraint is zero or negative and is added to the slot's width: with a slot and
    // measured width of 40 and a fader at 0.25 it is -30, leaving a side of 10. The lower bound of
    // 0 prevents a negative size.
    const int side = std::max(0, int(std::lround(sizeSlot_->width() + constraintViewSizeDisplayerWidth)));
    QRect frame(0, 0, side, side);
    frame.moveCenter(sizeSlot_->rect().center());
    viewSizeDisplayer->setGeometry(frame);
}

void SizeOpacitySection::sliderSizeValueDidChange() {
    const double v = sliderSize->value();
    // Worked out from the measured full width, not the current one, so repeated moves don't shrink
    // the preview further each time.
    constraintViewSizeDisplayerWidth = -(originalWidthViewSizeDisplayer * (1 - v));
    layoutSizePreview();
    // Read after layoutSizePreview has changed the width; half of it keeps the preview a circle.
    viewSizeDisplayer->cornerRadius = viewSizeDisplayer->width() / 2.0;
    viewSizeDisplayer->refresh();
    lblSize->setText(percentageText(v));
    // Size is reported in points, so 0.25 is sent as 25, while opacity and stabiliser go out as
    // the fader's own value.
    if (delegate) delegate->didSelectWithSize(v * 100);
}

void SizeOpacitySection::sliderOpacityValueDidChange() {
    const double v = sliderOpacity->value();
    viewOpacityDisplayer->alpha = v;
    viewOpacityDisplayer->refresh();
    lblOpacity->setText(percentageText(v));
    if (delegate) delegate->didSelectWithOpacity(v);
}

// Copies pointers only, and the widgets stay with the section. The stabiliser's fader and label
// are not copied, so they are reached through section.
void SizeOpacityOutlets::takeSection(SizeOpacitySection* made) {
    section = made;
    sliderSize = made->sliderSize;
    lblSize = made->lblSize;
    viewSizeDisplayer = made->viewSizeDisplayer;
    lblOpacity = made->lblOpacity;
    sliderOpacity = made->sliderOpacity;
    viewOpacityDisplayer = made->viewOpacityDisplayer;
}
