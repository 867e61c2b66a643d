/*
 * Draws the layers panel and turns clicks, drags and keys into signals; it changes no layer
 * itself. Data comes in through LayersView::showModel, which hands the rows to LayerList and sets
 * the fader, the picker and the buttons from one PanelModel. Wishes go out the other way: a
 * LayerRow reports to LayerList, which works out the row's index and passes it on. Controls that a
 * click would toggle are put back to the last state shown, so the panel displays a choice only
 * when the next model brings it. setup must run before showModel, as it builds the widgets that
 * showModel fills.
 */
#include "LayersView.h"

#include "fader/LiveFaderView.h"
#include "services/RatingPrompt.h"
#include "ui/Palette.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QFrame>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>

namespace layers {

using namespace inkvale;

namespace {

const QColor kInk{44, 44, 46};

// The icon "icons/<name>.svg" in `colour` at `side` points for the screen's scale.
QImage tintedIcon(const QString& name, int side, double scale, const QColor& colour) {
    using Key = std::tuple<QString, int, QRgb>;
    // Kept for the life of the program, with one entry for each mix of name, pixel size and
    // colour, so that repaints don't parse the SVG again.
    static std::map<Key, QImage> cache;
    // The key holds device pixels, not points: a side of 20 at scale 1.5 is rendered 30 pixels
    // wide, and moving to a screen of another scale gets its own sharp image.
    const int pixels = int(std::lround(side * scale));
    const Key key{name, pixels, colour.rgba()};
    if (auto found = cache.find(key); found != cache.end()) return found->second;
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is changed further and stored; an
        // image should not be copied while a painter is still active on it.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer(QStringLiteral(":/icons/%1.svg").arg(name)).render(&painter, QRectF(0, 0, pixels, pixels));
        // SourceIn keeps the alpha already drawn and replaces the colour, so the fill tints the
        // icon's shape, soft edges included, and leaves the transparent ground alone. The SVG's
        // own colours don't matter.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), colour);
    }
    // Marks the image as high resolution, so its logical size is again `side` points.
    image.setDevicePixelRatio(scale);
    return cache[key] = image;
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAccessibleName(text);
    QFont font = label->font();
    font.setPixelSize(13);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, palette::mutedGrey());
    label->setPalette(colours);
    return label;
}

// A light checkerboard: where a layer has nothing, the paper shows through.
void drawChecker(QPainter& painter, const QRectF& area) {
    // The clip is undone by the restore at the end; without the pair, whatever the caller paints
    // next would be cut to this area too.
    painter.save();
    painter.setClipRect(area);
    painter.fillRect(area, Qt::white);
    const double cell = 5;
    // Odd rows start one cell in and each row skips every second cell, which gives the pattern. In
    // an area 12 wide, row 0 fills the cells at 0 and 10, and the clip trims the second to 2.
    for (int row = 0; row * cell < area.height(); ++row)
        for (int column = row % 2; column * cell < area.width(); column += 2)
            painter.fillRect(QRectF(area.left() + column * cell, area.top() + row * cell, cell, cell), palette::systemGray6());
    painter.restore();
}

}  // namespace

// ---------------------------------------------------------------- icon buttons

IconButton::IconButton(const QString& icon, const QString& name, const QString& tip, QWidget* parent)
    : QAbstractButton(parent), icon_(icon) {
    // The one name serves both as object name and as what a screen reader says. A layer row passes
    // it empty and sets both itself, since the spoken name there depends on the layer.
    setObjectName(name);
    setAccessibleName(name);
    setToolTip(tip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(kSide, kSide);
    // Drawn faint when disabled by paintEvent: the app's fade rule leaves it alone.
    setProperty("ownDisabledLook", true);
}

void IconButton::setIcon(const QString& icon) {
    // Rows set their eye icon on every refresh, so an unchanged icon returns early and costs no
    // repaint.
    if (icon == icon_) return;
    icon_ = icon;
    update();
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The disc shows a press or the keyboard focus; a press wins and is the darker of the two.
    if (isDown() || hasFocus()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? palette::systemGray4() : palette::systemGray6());
        painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
    // Disabled is tested first, so a button that is both disabled and checked is drawn faint, not
    // in the accent colour.
    const QColor colour = !isEnabled() ? palette::systemGray3() : isChecked() ? palette::accent() : kInk;
    const QImage image = tintedIcon(icon_, kIconSide, devicePixelRatioF(), colour);
    painter.drawImage(QRectF((width() - kIconSide) / 2.0, (height() - kIconSide) / 2.0, kIconSide, kIconSide), image);
}

// ---------------------------------------------------------------- a layer's row

LayerRow::LayerRow(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // A click on a checkable button flips it before `clicked` goes out. The toggled handler below
    // flips it straight back to current_, and its own setChecked ends the chain because setting
    // the value a button already has emits nothing. `clicked` still follows, so the wish gets
    // through while the look stays.
    setCheckable(true);
    setAutoExclusive(false);
    eye_ = new IconButton(QStringLiteral("eye"), QString(), QString(), this);
    eye_->setObjectName(QStringLiteral("layerEye"));
    connect(eye_, &QAbstractButton::clicked, this, &LayerRow::eyeClicked);
    // The row is checked while its layer is current; a click asks for that, the panel sets it.
    connect(this, &QAbstractButton::toggled, this, [this](bool) { setChecked(current_); });
}

// Fills the row from the model. Rows are reused for other layers, so everything that depends on
// the layer or on being current has to be set again here.
void LayerRow::showRow(const RowModel& row, bool current, QSizeF paper) {
    row_ = row;
    // An empty size would make pictureRect divide by zero, so 4 by 3 stands in for it.
    paper_ = paper.isEmpty() ? QSizeF(4, 3) : paper;
    current_ = current;
    setText(row.name);
    setAccessibleName(row.name);
    setAccessibleDescription(current ? QStringLiteral("Current layer") : QString());
    setToolTip(current ? QStringLiteral("%1 (current layer): drag to reorder").arg(row.name)
                       : QStringLiteral("Make “%1” the current layer; drag to reorder").arg(row.name));
    {
        // With signals blocked, a state set from the model raises no toggled signal, so it can't
        // be taken for something the person did.
        const QSignalBlocker quiet(this);
        setChecked(current);
    }
    const QString eyeName = (row.visible ? QStringLiteral("Hide ") : QStringLiteral("Show ")) + row.name;
    eye_->setAccessibleName(eyeName);
    eye_->setToolTip(eyeName);
    eye_->setIcon(row.visible ? QStringLiteral("eye") : QStringLiteral("eye_off"));
    update();
}

// The frame's height is fixed and its width follows the paper, held between 28 and 66: a very tall
// paper still gets a visible frame and a very wide one leaves room for the name.
QRect LayerRow::pictureRect() const {
    const double aspect = paper_.width() / paper_.height();
    const int h = kPictureHeight;
    const int w = std::clamp(int(std::lround(h * aspect)), 28, 66);
    return {12, (height() - h) / 2, w, h};
}

void LayerRow::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    // The eye is placed by hand at the right edge, and paintEvent takes its x as the limit for the
    // name, so moving it here also moves where the name is cut.
    eye_->move(width() - eye_->width() - 8, (height() - eye_->height()) / 2);
}

void LayerRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(4, 2, -4, -2);
    // Current wins over pressed, and both over focus, so at most one card is drawn. The current
    // row alone gets an outline with its fill.
    if (current_ || isDown()) {
        QColor fill = palette::accent();
        fill.setAlpha(current_ ? 38 : 20);
        painter.setPen(current_ ? QPen(palette::accent(), 1.5) : Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(card, 10, 10);
    } else if (hasFocus()) {
        painter.setPen(QPen(palette::systemGray3(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(card, 10, 10);
    }
    // A hidden layer's picture and name are drawn at 45 percent, while the frame's outline and the
    // eye keep their full strength, so the way to show it again stays clear.
    const double faded = row_.visible ? 1 : 0.45;

    // The picture, fitted into a frame of the paper's proportions over a checkerboard.
    const QRectF frame = pictureRect();
    painter.setOpacity(faded);
    drawChecker(painter, frame);
    if (!row_.picture.isNull()) {
        // The picture is scaled to fit whole and then centred. A 200 by 100 picture in a 40 by 30
        // frame becomes 40 by 20, with 5 of checkerboard above and below.
        const QSizeF fitted = QSizeF(row_.picture.size()).scaled(frame.size(), Qt::KeepAspectRatio);
        const QRectF place(frame.center().x() - fitted.width() / 2, frame.center().y() - fitted.height() / 2, fitted.width(),
                           fitted.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(place, row_.picture);
    }
    painter.setOpacity(1);
    // Opacity goes back to 1 first, or the outline of a hidden layer would fade as well. The
    // half-unit inset below puts the centre of the 1-wide pen in the middle of a pixel and keeps
    // the line inside the frame.
    painter.setPen(QPen(palette::systemGray3(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);

    // The name, cut short with an ellipsis when it is long.
    QFont font = this->font();
    font.setPixelSize(15);
    font.setWeight(current_ ? QFont::DemiBold : QFont::Normal);
    painter.setFont(font);
    const int left = int(frame.right()) + 12;
    const int right = eye_->x() - 6;
    QColor ink = current_ ? QColor(kInk) : QColor(kInk);
    ink.setAlphaF(float(faded));
    painter.setPen(ink);
    // The room for the name runs from the frame to the eye. In a very narrow row it would be
    // negative, so it is held at 0 here and in the drawing rectangle.
    const QString name = QFontMetrics(font).elidedText(row_.name, Qt::ElideRight, std::max(0, right - left));
    painter.drawText(QRect(left, 0, std::max(0, right - left), height()), Qt::AlignVCenter | Qt::AlignLeft, name);
}

void LayerRow::mousePressEvent(QMouseEvent* event) {
    // Only the left button sets press_, and mouseMoveEvent needs it to start a drag, so other
    // buttons can't begin one.
    if (event->button() == Qt::LeftButton) press_ = event->position().toPoint();
    dragging_ = false;
    QAbstractButton::mousePressEvent(event);
}

void LayerRow::mouseMoveEvent(QMouseEvent* event) {
    if (press_ && (event->buttons() & Qt::LeftButton)) {
        // The pointer must travel the platform's drag distance first, so a slightly shaky click
        // remains a click. Once dragging_ is set the distance is not tested again, and coming back
        // to the start doesn't cancel the drag.
        if (!dragging_ && (event->position().toPoint() - *press_).manhattanLength() >= QApplication::startDragDistance()) {
            dragging_ = true;
            setDown(false);  // a drag is no click
            raise();
            // Sends where in the row the press was, not where the pointer is now, so that the list
            // can keep the same spot of the row under the pointer.
            emit dragBegan(*press_);
        }
        if (dragging_) {
            // Global coordinates, because the list moves this very row during the drag and a
            // position within it would shift along with it.
            emit dragMoved(event->globalPosition().toPoint());
            return;
        }
    }
    QAbstractButton::mouseMoveEvent(event);
}

void LayerRow::mouseReleaseEvent(QMouseEvent* event) {
    press_.reset();
    // The release that ends a drag is not passed to the base class, so it ends as a move and not
    // as a click on the row.
    if (dragging_) {
        dragging_ = false;
        emit dragEnded(true);
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void LayerRow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Return and Enter make a full click, so they take the same path through rowClicked as the
        // mouse.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// ---------------------------------------------------------------- the list

LayerList::LayerList(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("layerList")); }

QSize LayerList::sizeHint() const { return {240, int(rows_.size()) * LayerRow::kHeight}; }

// Matches the number of rows to the model by adding or deleting at the end, then refills them all.
// Widgets are kept across refreshes, so focus stays at the same position in the list, not with the
// same layer.
void LayerList::showModel(const PanelModel& model) {
    if (dragging_) return;  // the rows stay as the drag left them until it ends
    while (rows_.size() > model.rows.size()) {
        // The row is a child widget, but deleting it here at once also takes it off the screen;
        // the pointer is dropped right after, so rows_ holds live rows only.
        delete rows_.back();
        rows_.pop_back();
    }
    while (rows_.size() < model.rows.size()) {
        auto* row = new LayerRow(this);
        row->setObjectName(QStringLiteral("layerRow"));
        rows_.push_back(row);
        // The handlers hold the row itself and look up its index when they fire, so no stored
        // number has to be kept in step with the list.
        connect(row, &QAbstractButton::clicked, this, [this, row] {
            const auto at = std::find(rows_.begin(), rows_.end(), row);
            if (at != rows_.end()) emit rowClicked(int(at - rows_.begin()));
        });
        connect(row, &LayerRow::eyeClicked, this, [this, row] {
            const auto at = std::find(rows_.begin(), rows_.end(), row);
            if (at != rows_.end()) emit eyeClicked(int(at - rows_.begin()));
        });
        connect(row, &LayerRow::dragBegan, this, [this, row](QPoint press) {
            const auto at = std::find(rows_.begin(), rows_.end(), row);
            if (at == rows_.end()) return;
            // Source and target start out equal, so a drag that ends where it began emits no move.
            dragged_ = target_ = int(at - rows_.begin());
            dragging_ = true;
            grabOffset_ = press.y();
            dragTop_ = row->y();
        });
        connect(row, &LayerRow::dragMoved, this, [this](QPoint global) {
            if (!dragging_) return;
            // The top of the last slot: with 4 rows, 3 row heights. Holding the dragged row
            // between 0 and this keeps it within the list however far the pointer goes.
            const int lowest = std::max(0, int(rows_.size() - 1) * LayerRow::kHeight);
            dragTop_ = std::clamp(mapFromGlobal(global).y() - grabOffset_, 0, lowest);
            // Rounds to the nearest slot, so the gap jumps once the row is more than halfway over:
            // a top at 1.4 row heights targets slot 1, at 1.6 slot 2.
            target_ = std::clamp(int(std::lround(double(dragTop_) / LayerRow::kHeight)), 0, int(rows_.size()) - 1);
            layoutRows();
        });
        connect(row, &LayerRow::dragEnded, this, [this](bool) {
            if (!dragging_) return;
            dragging_ = false;
            // The indices are copied before they are reset, and the drag is over before rowMoved
            // goes out. That order matters: a listener that answers with showModel would otherwise
            // be turned away by the dragging_ test. rows_ itself is not reordered; a new order
            // arrives as new content for the same widgets.
            const int from = dragged_, to = target_;
            dragged_ = target_ = -1;
            layoutRows();
            if (from != to) emit rowMoved(from, to);
        });
        row->show();
    }
    for (size_t i = 0; i < rows_.size(); ++i) rows_[i]->showRow(model.rows[i], int(i) == model.current, model.paper);
    // Tab goes down the list in order.
    for (size_t i = 1; i < rows_.size(); ++i) setTabOrder(rows_[i - 1]->eye(), rows_[i]);
    updateGeometry();
    // The scroll area resizes this widget to its viewport; the minimum height keeps the rows at
    // full height and makes a long list scroll instead.
    setMinimumHeight(int(rows_.size()) * LayerRow::kHeight);
    layoutRows();
}

void LayerList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutRows();
}

// Places each row in its slot, leaving a gap at target_ during a drag. With 4 rows, row 0 dragged
// to target 2: row 0 sits at dragTop_, rows 1 and 2 take slots 0 and 1, slot 2 is skipped, and row
// 3 takes slot 3.
void LayerList::layoutRows() {
    int slot = 0;
    for (int i = 0; i < int(rows_.size()); ++i) {
        LayerRow* row = rows_[size_t(i)];
        if (dragging_ && i == dragged_) {
            row->setGeometry(0, dragTop_, width(), LayerRow::kHeight);
            continue;
        }
        if (dragging_ && slot == target_) ++slot;  // room for the dragged row
        row->setGeometry(0, slot * LayerRow::kHeight, width(), LayerRow::kHeight);
        ++slot;
    }
    // The dragged row must lie on top, as it overlaps its neighbours between slots.
    if (dragging_ && dragged_ >= 0) rows_[size_t(dragged_)]->raise();
}

// ---------------------------------------------------------------- blend modes

namespace {

// One segment of the blend mode picker: its name, on white when chosen.
class SegmentButton final : public QAbstractButton {
public:
    SegmentButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
        setText(text);
        setAccessibleName(text);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(30);
    }
    // Measured in the 13 pixel font that paintEvent uses, not the widget's own; the two have to
    // change together, or the hint no longer fits the text.
    QSize sizeHint() const override {
        QFont font = this->font();
        font.setPixelSize(13);
        return {QFontMetrics(font).horizontalAdvance(text()) + 16, 30};
    }
    // Smaller than most names need, so four segments can squeeze into a narrow panel; paintEvent
    // then shortens the name with an ellipsis.
    QSize minimumSizeHint() const override { return {40, 30}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            painter.setPen(QPen(QColor(0, 0, 0, 18), 1));
            painter.setBrush(Qt::white);
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        } else if (isDown() || hasFocus()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette::systemGray4());
            painter.drawRoundedRect(QRectF(rect()), 7, 7);
        }
        QFont font = this->font();
        font.setPixelSize(13);
        font.setWeight(isChecked() ? QFont::DemiBold : QFont::Normal);
        painter.setFont(font);
        painter.setPen(isChecked() ? palette::accent() : kInk);
        painter.drawText(rect(), Qt::AlignCenter, QFontMetrics(font).elidedText(text(), Qt::ElideRight, width() - 4));
    }
};

}  // namespace

// The order is the meaning: a name's index is the mode number that setMode takes and modeChosen
// sends, so Overlay is 3. Moving an entry changes what each number selects.
const QStringList& BlendModePicker::names() {
    static const QStringList list{QStringLiteral("Normal"), QStringLiteral("Multiply"), QStringLiteral("Screen"),
                                  QStringLiteral("Overlay")};
    return list;
}

BlendModePicker::BlendModePicker(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("blendModePicker"));
    setAccessibleName(QStringLiteral("Blend mode"));
    setToolTip(QStringLiteral("Blend mode: how the layer's colours mix with the layers below"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    // Read by the same index as names(), so it needs one tip per mode in the same order.
    const QStringList tips{QStringLiteral("Normal: the layer covers what is below"),
                           QStringLiteral("Multiply: darkens, as inks laid over each other"),
                           QStringLiteral("Screen: lightens, as lights shone together"),
                           QStringLiteral("Overlay: more contrast, keeping the lights and shadows below")};
    for (int mode = 0; mode < int(names().size()); ++mode) {
        auto* button = new SegmentButton(names()[mode], this);
        button->setObjectName(QStringLiteral("blend") + names()[mode]);
        button->setToolTip(tips[mode]);
        button->setAccessibleDescription(QStringLiteral("Blend mode"));
        row->addWidget(button);
        buttons_.push_back(button);
        connect(button, &QAbstractButton::clicked, this, [this, mode] {
            // The click has already toggled the button, so the shown mode is restored before the
            // wish goes out. With Normal shown, a click on Screen checks button 2, this sets 0
            // again, and modeChosen(2) follows.
            setMode(mode_);  // the panel marks the mode once the layer has it
            emit modeChosen(mode);
        });
    }
    // Comes after the loop because setMode clamps against the number of buttons and needs at least
    // one.
    setMode(0);
}

void BlendModePicker::setMode(int mode) {
    // A mode outside the list falls to the nearest end: -1 shows Normal and 7 shows Overlay.
    // Exactly one segment is checked afterwards; the buttons are not in an exclusive group, so
    // this loop alone keeps that rule.
    mode_ = std::clamp(mode, 0, int(buttons_.size()) - 1);
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const QSignalBlocker quiet(buttons_[i]);
        buttons_[i]->setChecked(int(i) == mode_);
    }
}

// ---------------------------------------------------------------- the panel

namespace {

class Track final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette::systemGray6());
        painter.drawRoundedRect(QRectF(rect()), 9, 9);
    }
};

QFrame* hairline(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    // The line is just the widget's background in the separator colour, which Qt paints only with
    // this switched on.
    line->setAutoFillBackground(true);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, palette::separator());
    line->setPalette(colours);
    return line;
}

}  // namespace

void LayersView::setup() {
    View::setup();
    setObjectName(QStringLiteral("LayersView"));
    setAccessibleName(QStringLiteral("Layers"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 10);
    column->setSpacing(8);

    lblTitle = new QLabel(QStringLiteral("Layers"), this);
    lblTitle->setObjectName(QStringLiteral("lblLayersTitle"));
    lblTitle->setAccessibleName(lblTitle->text());
    QFont title = lblTitle->font();
    title.setPixelSize(17);
    title.setWeight(QFont::DemiBold);
    lblTitle->setFont(title);
    lblTitle->setContentsMargins(4, 0, 0, 0);
    column->addWidget(lblTitle);

    scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("layerScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    list = new LayerList(scroll);
    // The scroll area takes ownership of the list.
    scroll->setWidget(list);
    // The list alone has a stretch factor, so extra height in the panel goes to it and the
    // controls below keep their size.
    column->addWidget(scroll, 1);
    column->addWidget(hairline(this));

    // Opacity: a caption with the percentage at its right, the fader under them.
    auto* opacityHead = new QHBoxLayout;
    opacityHead->setContentsMargins(4, 0, 2, 0);
    opacityHead->addWidget(caption(QStringLiteral("Opacity"), this));
    opacityHead->addStretch(1);
    lblOpacity = new QLabel(QStringLiteral("100%"), this);
    lblOpacity->setObjectName(QStringLiteral("lblLayerOpacity"));
    lblOpacity->setAccessibleName(QStringLiteral("Layer opacity percentage"));
    lblOpacity->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont percent = lblOpacity->font();
    percent.setPixelSize(13);
    percent.setWeight(QFont::DemiBold);
    lblOpacity->setFont(percent);
    opacityHead->addWidget(lblOpacity);
    column->addLayout(opacityHead);
    sliderOpacity = new LiveFaderView(this);
    sliderOpacity->setObjectName(QStringLiteral("sliderLayerOpacity"));
    sliderOpacity->setAccessibleName(QStringLiteral("Layer opacity"));
    sliderOpacity->setToolTip(QStringLiteral("Layer opacity (Left and Right keys step it)"));
    sliderOpacity->setMinValue(0);
    sliderOpacity->setMaxValue(1);
    sliderOpacity->setValue(1);
    sliderOpacity->setFaderEnabledBackgroundColor(palette::systemGray6());
    sliderOpacity->setFaderEnabledForegroundColor(palette::accent());
    sliderOpacity->setDirection(ControlDirection::horizontal);
    sliderOpacity->setStyle(ControlStyle::fromBottom);
    sliderOpacity->setCornerRadius(8);
    sliderOpacity->setFixedHeight(kFaderHeight);
    sliderOpacity->setFocusPolicy(Qt::StrongFocus);
    sliderOpacity->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The panel has to see the fader's presses and keys before the fader does; eventFilter handles
    // them.
    sliderOpacity->installEventFilter(this);
    column->addWidget(sliderOpacity);
    connect(sliderOpacity, &Control::valueChanged, this, [this] {
        // While showModel runs, a value it puts in the fader is not a change by the person.
        // Passing it on would turn each refresh into a new opacity change.
        if (showing_) return;
        const double value = std::clamp(sliderOpacity->value(), 0.0, 1.0);
        lblOpacity->setText(QString::number(int(std::lround(value * 100))) + QStringLiteral("%"));
        emit opacityChanged(value);
    });

    // Blend mode: a caption, the segments on a grey track under it.
    auto* blendCaption = caption(QStringLiteral("Blend mode"), this);
    blendCaption->setContentsMargins(4, 4, 0, 0);
    column->addWidget(blendCaption);
    auto* track = new Track(this);
    auto* trackRow = new QHBoxLayout(track);
    trackRow->setContentsMargins(0, 0, 0, 0);
    blendPicker = new BlendModePicker(track);
    trackRow->addWidget(blendPicker);
    column->addWidget(track);

    column->addWidget(hairline(this));
    // The layer buttons in one row, spread evenly.
    auto* tools = new QHBoxLayout;
    tools->setSpacing(0);
    btnAdd = new IconButton(QStringLiteral("plus"), QStringLiteral("Add layer"), QStringLiteral("Add layer (Ctrl+Shift+N)"), this);
    btnDuplicate = new IconButton(QStringLiteral("layer_duplicate"), QStringLiteral("Duplicate layer"), QStringLiteral("Duplicate layer"), this);
    btnMergeDown = new IconButton(QStringLiteral("layer_merge"), QStringLiteral("Merge down"),
                                  QStringLiteral("Merge down: into the layer below"), this);
    btnClear = new IconButton(QStringLiteral("layer_clear"), QStringLiteral("Clear layer"),
                              QStringLiteral("Clear layer: empty the current layer"), this);
    btnRename = new IconButton(QStringLiteral("rename"), QStringLiteral("Rename layer"), QStringLiteral("Rename layer"), this);
    btnMoveUp = new IconButton(QStringLiteral("chevron_up"), QStringLiteral("Move layer up"), QStringLiteral("Move layer up"), this);
    btnMoveDown = new IconButton(QStringLiteral("chevron_down"), QStringLiteral("Move layer down"), QStringLiteral("Move layer down"), this);
    btnDelete = new IconButton(QStringLiteral("clear"), QStringLiteral("Delete layer"), QStringLiteral("Delete layer"), this);
    // Equal stretches before, between and after the buttons share out the spare width, so the row
    // stays even at any panel width.
    tools->addStretch(1);
    for (IconButton* button : {btnAdd, btnDuplicate, btnMergeDown, btnClear, btnRename, btnMoveUp, btnMoveDown, btnDelete}) {
        tools->addWidget(button);
        tools->addStretch(1);
    }
    column->addLayout(tools);
}

int LayersView::preferredHeight(int rows) {
    // Title, list, two hairlines, opacity (caption and fader), blend mode (caption and
    // picker) and the buttons, with the spacing between them.
    const int shown = std::clamp(rows, 1, kMostRowsShown);
    const int caption = 18, spacing = 8;
    // Repeats by hand the margins, spacing and heights from setup, so a change there must be made
    // here too. The 34 is a 30 high segment with margins of 2 above and below; the 4 is the blend
    // caption's top margin. Without the rows, the fader and the buttons the sum is 186.
    return 12 + 24 + spacing + shown * LayerRow::kHeight + spacing + 1 + spacing + caption + spacing + kFaderHeight + spacing +
           caption + 4 + spacing + 34 + spacing + 1 + spacing + IconButton::kSide + 10;
}

void LayersView::showModel(const PanelModel& model) {
    model_ = model;
    // Set for as long as the controls are being filled, and cleared before the scrolling at the
    // end.
    showing_ = true;
    list->showModel(model);
    // The fader stays under the finger while it moves.
    const GestureState pan = sliderOpacity->gestureTracker().panState();
    // Only the fader is left alone during a drag; the percentage and the other controls still
    // follow the model.
    if (pan != GestureState::began && pan != GestureState::changed) sliderOpacity->setValue(model.opacity);
    lblOpacity->setText(QString::number(int(std::lround(model.opacity * 100))) + QStringLiteral("%"));
    blendPicker->setMode(model.blend);
    const int count = int(model.rows.size());
    const int current = model.current;
    btnAdd->setEnabled(model.canAdd);
    // A disabled button says why in its tooltip, and the normal text has to be put back here once
    // the button works again.
    btnAdd->setToolTip(model.canAdd ? QStringLiteral("Add layer (Ctrl+Shift+N)") : model.whyNoAdd);
    btnAdd->setAccessibleDescription(model.canAdd ? QString() : model.whyNoAdd);
    // A copy takes up a layer just as a new one does, so the same limit and the same reason apply.
    btnDuplicate->setEnabled(model.canAdd);
    btnDuplicate->setToolTip(model.canAdd ? QStringLiteral("Duplicate layer") : model.whyNoAdd);
    btnDelete->setEnabled(count > 1);
    btnDelete->setToolTip(count > 1 ? QStringLiteral("Delete layer") : QStringLiteral("Delete layer: a drawing keeps at least one layer"));
    // Row 0 is the top layer, so the last row has nothing below it. With 3 rows and current 2,
    // merging and moving down are off while moving up is on.
    const bool bottom = current == count - 1;
    btnMergeDown->setEnabled(!bottom);
    btnMergeDown->setToolTip(bottom ? QStringLiteral("Merge down: there is no layer below") : QStringLiteral("Merge down: into the layer below"));
    btnMoveUp->setEnabled(current > 0);
    btnMoveDown->setEnabled(!bottom);
    showing_ = false;
    // The index is checked because a model may have no valid current row. With margins of 0 the
    // list scrolls just far enough to show the row.
    if (current >= 0 && current < count) scroll->ensureWidgetVisible(list->rows()[size_t(current)], 0, 0);
}

bool LayersView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == sliderOpacity) {
        // Only reported, not consumed: the press goes on to the fader, which starts its drag as
        // usual. The signal marks where a new change begins.
        if (event->type() == QEvent::MouseButtonPress) emit opacityPressed();
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            double step = 0;
            if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Down) step = -0.05;
            if (key->key() == Qt::Key_Right || key->key() == Qt::Key_Up) step = 0.05;
            // A step of a full range in either direction ends exactly at 0 or 1 after the clamp,
            // whatever the value was.
            if (key->key() == Qt::Key_Home) step = -1;
            if (key->key() == Qt::Key_End) step = 1;
            if (step != 0) {
                // Snaps to multiples of 5 percent: from 0.52, Right gives 0.57, times 20 is 11.4,
                // rounded to 11, so 0.55. This also stops small floating point errors from adding
                // up over many steps.
                const double value = std::clamp(std::round((sliderOpacity->value() + step) * 20) / 20, 0.0, 1.0);
                sliderOpacity->setValue(value);
                lblOpacity->setText(QString::number(int(std::lround(value * 100))) + QStringLiteral("%"));
                // Key presses send opacityPressed as a mouse press does, so a listener can treat
                // each step as a change of its own and not as part of the drag before it.
                emit opacityPressed();
                emit opacityChanged(value);
                // The key is used up here, so the fader doesn't also act on it; keys without a
                // step go on as usual.
                return true;
            }
        }
    }
    return View::eventFilter(watched, event);
}

}  // namespace layers
