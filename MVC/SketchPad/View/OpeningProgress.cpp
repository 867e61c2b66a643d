/*
 * Lays a card with a message and a progress bar over the parent widget, painting directly because
 * the work it reports on holds the GUI thread. Calls to report() drive it: zero starts the clock,
 * values between update the bar and bring the card up once the delay has passed, and one stops the
 * clock and hides it. showNow() skips the delay. Later calls find the card, label and bar by the
 * object names set in the constructor, so the names in both places must agree.
 */
#include "OpeningProgress.h"

#include "ui/Palette.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace sketchpad {

namespace {

// The white card with a fine grey edge that holds the words and the bar.
class Card final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The outline is centred on the path, so half a pixel of inset keeps it whole: on a card
        // 280 wide the path runs from 0.5 to 279.5 and the line covers 0 to 280.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        painter.fillPath(shape, Qt::white);
        painter.setPen(QPen(inkvale::palette::systemGray4(), 1));
        painter.drawPath(shape);
    }
};

}  // namespace

OpeningProgress::OpeningProgress(QWidget* parent) : QWidget(parent) {
    setObjectName("openingProgress");
    setAccessibleName("Opening your drawing");
    setToolTip("Inkvale is opening the drawing you kept");
    setFocusPolicy(Qt::NoFocus);
    auto* card = new Card(this);
    card->setObjectName("openingProgressCard");
    card->setFixedSize(kWidth, kHeight);
    auto* label = new QLabel("Opening your drawing…", card);
    label->setObjectName("openingProgressLabel");
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setStyleSheet("color: rgb(60, 60, 67);");
    auto* bar = new QProgressBar(card);
    bar->setObjectName("openingProgressBar");
    bar->setAccessibleName("Opening your drawing");
    bar->setToolTip("How much of the drawing is open");
    // The bar counts thousandths, which report() fills in: 0.4567 becomes 456.
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    const QColor accent = inkvale::palette::accent(), groove = inkvale::palette::systemGray6();
    bar->setStyleSheet(QString("QProgressBar { border: none; border-radius: 3px; background: %1; }"
                               "QProgressBar::chunk { border-radius: 3px; background: %2; }")
                           .arg(groove.name(), accent.name()));
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(24, 18, 24, 22);
    inside->setSpacing(14);
    inside->addWidget(label);
    inside->addWidget(bar);
    auto* layout = new QGridLayout(this);
    layout->addWidget(card, 0, 0, Qt::AlignCenter);
    // A child not hidden explicitly would appear together with its parent.
    hide();
}

// Fits the overlay to the parent as it is at this moment; without a parent the geometry stays as
// it was.
void OpeningProgress::place() {
    if (!parentWidget()) return;
    // The whole screen: the drawing is not there to see or touch until it is open.
    setGeometry(parentWidget()->rect());
    // Uses the width just set above, so this has to follow setGeometry(). A screen 300 wide gives
    // a card of 268, one 1000 wide gives the full 280, and the card never gets narrower than 120.
    if (auto* card = findChild<QWidget*>("openingProgressCard"))
        card->setFixedWidth(std::min(kWidth, std::max(120, width() - 32)));
    // Siblings created after the overlay would otherwise lie on top of it.
    raise();
}

void OpeningProgress::showNow() {
    place();
    show();
    repaint();
}

void OpeningProgress::report(double fraction) {
    fraction_ = std::clamp(fraction, 0.0, 1.0);
    // Another zero starts the delay afresh and hides a card that is up, even one brought up by
    // showNow().
    if (fraction <= 0) {
        clock_.start();
        hide();
        return;
    }
    if (fraction >= 1) {
        // With the clock invalid, a late report such as 0.5 cannot bring the card back until a new
        // zero has started it.
        clock_.invalidate();
        hide();
        return;
    }
    // Set even while hidden, so the bar is already right when the card first appears.
    findChild<QProgressBar*>("openingProgressBar")->setValue(int(fraction_ * 1000));
    if (!isVisible()) {
        // The delay is tested only when a report arrives: at 499 ms nothing shows, and the first
        // report from 500 ms on brings the card up. A card already visible skips this test.
        if (!clock_.isValid() || clock_.elapsed() < kShowAfterMs) return;
        place();
        show();
    }
    // The opening holds the GUI thread: paint now, not when the event loop next runs.
    repaint();
}

// The bar shares the new accessible name but keeps its own tooltip.
void OpeningProgress::setMessage(const QString& text, const QString& accessibleName, const QString& toolTip) {
    findChild<QLabel*>("openingProgressLabel")->setText(text);
    setAccessibleName(accessibleName);
    setToolTip(toolTip);
    findChild<QProgressBar*>("openingProgressBar")->setAccessibleName(accessibleName);
}

void OpeningProgress::setBusy(bool busy) {
    // Qt draws a bar whose minimum and maximum are both zero as running without a measure. Leaving
    // that state restores the thousandths report() counts in.
    findChild<QProgressBar*>("openingProgressBar")->setRange(0, busy ? 0 : 1000);
}

// The parent widget paints before its children, so this fill lies under the card. A change of
// covers_ shows at the next paint.
void OpeningProgress::paintEvent(QPaintEvent*) {
    // Paper, until the drawing is shown; for other work, a faint shade over the screen.
    QPainter(this).fillRect(rect(), covers_ ? QColor(Qt::white) : QColor(0, 0, 0, 40));
}

}  // namespace sketchpad
