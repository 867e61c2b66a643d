/*
 * Builds the panel where a text is typed, given a face, size, colour and alignment, and then
 * turned into an image. The controls write their settings straight into textView, and
 * btnAddTextTapped renders it and passes the image to the delegate. setup has to run before the
 * actions, because it creates the widgets they use. The picker takes its cells from
 * FontPickerSource, which passes a selection back to didSelectFont; the wheel and the arrow keys
 * come in through eventFilter and turnFontPicker. Text, face and size changes end in fitTextView,
 * whose signal tells the listener to ask heightForText for a new panel height.
 */
#include "TextSelectionView.h"

#include "TextStampFonts.h"

#include "colorslider/ColorSlider.h"
#include "core/Log.h"
#include "core/Screen.h"
#include "fader/LiveFaderView.h"
#include "picker/CollectionPickerView.h"
#include "services/RatingPrompt.h"
#include "ui/Fonts.h"
#include "ui/Images.h"
#include "ui/Palette.h"
#include "ui/Shell.h"

#include <QButtonGroup>
#include <QEvent>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace inkvale;

namespace {

const QColor kAccent = palette::accent();
const QColor kSystemGray4 = palette::systemGray4();
const QColor kSystemGray6 = palette::systemGray6();
const QColor kMutedGrey = palette::mutedGrey();

constexpr int kMargin = 14;
constexpr int kSpacing = 10;
constexpr int kPickerHeight = 44;  // and the face's name under it
constexpr int kFaderHeight = 30;
constexpr int kSizeLabelWidth = 48;
constexpr int kColorRowHeight = 36;
constexpr int kButtonSize = 40;
constexpr int kIconSize = 22;
constexpr int kTextViewCornerRadius = 4;

// The bundle's SVG icon tinted with the given colour.
QPixmap iconPixmap(const QString& name, const QColor& color, int points, qreal scale) {
    QPixmap pixmap = bundleImage(name, QSize(points, points), scale);
    // A painter cannot be opened on a null pixmap, so a missing image goes back to the caller as
    // it is.
    if (pixmap.isNull()) return pixmap;
    QPainter painter(&pixmap);
    // SourceIn keeps the alpha already in the pixmap and replaces its colour, so the fill below
    // shows only where the icon has ink.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(0, 0, points, points), color);
    return pixmap;
}

// Off is the unchecked look and On the checked one, so a checkable button swaps grey for accent by
// itself when its state changes.
QIcon alignmentIcon(const QString& name, qreal scale) {
    QIcon icon;
    icon.addPixmap(iconPixmap(name, kMutedGrey, kIconSize, scale), QIcon::Normal, QIcon::Off);
    icon.addPixmap(iconPixmap(name, kAccent, kIconSize, scale), QIcon::Normal, QIcon::On);
    return icon;
}

QString fontNameAt(int index) {
    const auto fonts = textStampFonts();
    // The sign is tested before the cast: -1 as size_t would be a huge number. Callers see an
    // empty name for an index outside the list.
    if (index < 0 || size_t(index) >= fonts.size()) return {};
    return QString::fromUtf8(fonts[size_t(index)].postScriptName);
}

}  // namespace

// The picker's data source and delegate: the listed faces, each cell a sample in its face.
class TextSelectionView::FontPickerSource final : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    // The view is held as a bare pointer, so the source must not be called once the view is gone;
    // the view's destructor detaches it from the picker for that reason.
    explicit FontPickerSource(TextSelectionView* view) : view_(view) {}

    int numberOfItemsInSection(CollectionView&, int section) override {
        // The faces make up a single section, and another section number gets no items.
        return section == 0 ? view_->numberOfFonts() : 0;
    }

    std::unique_ptr<CollectionViewCell> cellForItem(CollectionView&, int index) override {
        const QString name = fontNameAt(index);
        const double size = view_->padIdiom() ? kSampleSizePad : kSampleSizePhone;
        auto font = fontNamed(name, size);
        if (!font) {
            // A face that cannot be loaded still gets a cell, drawn in the default font, so the
            // picker's indexes stay in step with the font list.
            platform::log(("The font " + name + " is not in the bundle").toStdString());
            font = QFont();
        }
        // Done after the fallback, so that the default font gets the sample size as well.
        setFontPoints(*font, size);
        auto cell = std::make_unique<CollectionPickerViewCell>();
        cell->setAccessibleName(name);
        cell->setToolTip(name);
        cell->label()->setText(kSampleText);
        cell->setFont(*font);
        cell->setHighlightedFont(*font);
        // The label is sized to the sample as measured in this face, rounded up so that a fraction
        // of a pixel is not cut off: a width of 83.2 becomes 84. The normal and highlighted fonts
        // are the same, so one measurement serves both states.
        const QSizeF text = QFontMetricsF(*font).size(Qt::TextSingleLine, kSampleText);
        cell->label()->resize(int(std::ceil(text.width())), int(std::ceil(text.height())));
        return cell;
    }

    void didSelectItem(CollectionView&, int index) override { view_->didSelectFont(index); }
    void scrollViewDidScroll(ScrollView&) override {}

private:
    TextSelectionView* view_;
};

// The idiom is settled here for the view's whole life; setup, setPickerView and the sample cells
// read it from pad_ and do not ask the device again.
TextSelectionView::TextSelectionView(QWidget* parent, std::optional<bool> padIdiom)
    : View(parent), pad_(padIdiom.value_or(isPad())) {}

// Runs while the view is still whole. The picker made in setup is a child widget, deleted later by
// the QWidget destructor, and it must not reach this view through the source by then.
TextSelectionView::~TextSelectionView() {
    if (pickerView_) {
        pickerView_->setDataSource({});
        pickerView_->setDelegate({});
    }
}

// -- Setup -------------------------------------------------------------------------------

void TextSelectionView::setup() {
    setObjectName("TextSelectionView");
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    const bool pad = pad_;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(kSpacing);

    // The text being composed, with its rounded grey border.
    textView = new PlaceholderTextView(this);
    textView->setObjectName("textView");
    textView->setAccessibleName("Text");
    textView->setToolTip("The text to stamp");
    textView->setFrameShape(QFrame::NoFrame);
    // The border is drawn by the style sheet alone, as the frame is switched off above. Its 1 px
    // at the top and bottom is the 2 that heightForText adds.
    textView->setStyleSheet(QString("PlaceholderTextView { border: 1px solid %1; border-radius: %2px; background: white; }")
                                .arg(kSystemGray4.name())
                                .arg(kTextViewCornerRadius));
    textView->setPlaceholder(QString("Type your text"));
    textView->setMinimumHeight(kTextViewMinimumHeight);
    setFocusProxy(textView);  // the panel's keyboard goes to the text at once
    // This is the column's only stretching item, so spare height goes to the text while the other
    // rows keep theirs.
    column->addWidget(textView, 1);
    // Every line of the text stays in sight: the panel grows with it (as far as the window lets it).
    connect(textView, &QTextEdit::textChanged, this, &TextSelectionView::fitTextView);

    // The font picker, and the picked face's name under it. The wheel and Left and Right
    // (once the picker has the keyboard, by a click or Tab) turn it a face at a time.
    auto* picker = new CollectionPickerView(this);
    picker->setFixedHeight(kPickerHeight);
    picker->setFocusPolicy(Qt::StrongFocus);
    auto* pickerColumn = new QVBoxLayout;
    pickerColumn->setSpacing(0);  // the name belongs to the picker above it
    pickerColumn->addWidget(picker);
    lblFontName = new QLabel(this);
    lblFontName->setObjectName("lblFontName");
    lblFontName->setAlignment(Qt::AlignCenter);
    lblFontName->setTextFormat(Qt::PlainText);
    lblFontName->setToolTip("The face the text is set in");
    QFont nameFont = lblFontName->font();
    nameFont.setPixelSize(12);
    lblFontName->setFont(nameFont);
    QPalette nameColours = lblFontName->palette();
    nameColours.setColor(QPalette::WindowText, kMutedGrey);
    lblFontName->setPalette(nameColours);
    pickerColumn->addWidget(lblFontName);
    column->addLayout(pickerColumn);
    // textView and lblFontName exist by now, which matters because didSelectFont, where the
    // picker's selections arrive, writes to both.
    setPickerView(picker);
    // Both widgets are watched because the wheel can land on the picker or on the collection view
    // inside it. Keys and focus are handled for the picker alone.
    picker->installEventFilter(this);
    picker->collectionView()->installEventFilter(this);

    // The size fader and its percentage.
    auto* sizeRow = new QHBoxLayout;
    sizeRow->setSpacing(kSpacing);
    sliderSize = new LiveFaderView(this);
    sliderSize->setObjectName("sliderSize");
    sliderSize->setAccessibleName("Size");
    sliderSize->setToolTip("Text size");
    sliderSize->setFixedHeight(kFaderHeight);
    sliderSize->setValue(pad ? kStartSizePad : kStartSizePhone);
    sliderSize->setMinValue(kMinSize);
    sliderSize->setMaxValue(kMaxSize);
    sliderSize->setFaderEnabledBackgroundColor(kSystemGray6);
    sliderSize->setFaderEnabledForegroundColor(kAccent);
    sliderSize->setDirection(ControlDirection::horizontal);
    sliderSize->setStyle(ControlStyle::fromBottom);
    sliderSize->setCornerRadius(8);
    lblSize = new QLabel(this);
    lblSize->setObjectName("lblSize");
    lblSize->setAccessibleName("Size percentage");
    lblSize->setToolTip("Text size");
    lblSize->setFixedWidth(kSizeLabelWidth);
    lblSize->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sizeRow->addWidget(sliderSize, 1);
    sizeRow->addWidget(lblSize);
    column->addLayout(sizeRow);
    // Called by hand because the start value was set before the signal is connected: it fills in
    // the percentage and gives the text its first size.
    sliderSizeValueDidChange();
    connect(sliderSize, &Control::valueChanged, this, &TextSelectionView::sliderSizeValueDidChange);

    // The container the colour slider goes into.
    viewColor = new QWidget(this);
    viewColor->setObjectName("viewColor");
    viewColor->setFixedHeight(kColorRowHeight);
    // The slider inside is placed by hand and not by a layout, so the filter has to see this
    // container's resizes.
    viewColor->installEventFilter(this);
    column->addWidget(viewColor);
    // Until this has run colorSlider_ is null, and placeColorSlider and changedColor do nothing.
    runAfter(kColorSliderDelay, [this] { makeColorSlider(); }, this);

    // Alignment and the add button.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    // A button group is exclusive by default: checking one alignment unchecks the one before.
    auto* group = new QButtonGroup(this);
    const qreal scale = devicePixelRatioF();
    const struct {
        QToolButton** button;
        const char* objectName;
        const char* accessibleName;
        const char* icon;
        void (TextSelectionView::*action)();
    } alignments[] = {
        {&btnLeftAlign, "btnLeftAlign", "Align left", "align_left", &TextSelectionView::btnLeftAlignTapped},
        {&btnCenterAlign, "btnCenterAlign", "Align centre", "align_center", &TextSelectionView::btnCenterAlignTapped},
        {&btnRightAlign, "btnRightAlign", "Align right", "align_right", &TextSelectionView::btnRightAlignTapped},
    };
    // Each pass makes a button, wires it and stores it through the table's pointer to the member,
    // so the three btn…Align members are valid only after the loop. The actions hang on clicked,
    // which setChecked does not emit, so align can check a button without being called again.
    for (const auto& alignment : alignments) {
        auto* button = new QToolButton(this);
        button->setObjectName(alignment.objectName);
        button->setAccessibleName(alignment.accessibleName);
        button->setToolTip(alignment.accessibleName);
        button->setCheckable(true);
        // An alpha of 38 out of 255 gives the checked button a tint of about 15% of the accent
        // colour. HexArgb is needed to carry that alpha into the style sheet.
        button->setStyleSheet(QString("QToolButton { border: none; border-radius: 8px; background: transparent; }"
                                      " QToolButton:checked { background: %1; }")
                                  .arg(QColor(kAccent.red(), kAccent.green(), kAccent.blue(), 38).name(QColor::HexArgb)));
        button->setIcon(alignmentIcon(alignment.icon, scale));
        button->setIconSize(QSize(kIconSize, kIconSize));
        button->setFixedSize(kButtonSize, kButtonSize);
        button->setCursor(Qt::PointingHandCursor);
        group->addButton(button);
        buttons->addWidget(button);
        connect(button, &QToolButton::clicked, this, alignment.action);
        *alignment.button = button;
    }
    // Sets the button's look only: align does not run, so no action is counted for the review
    // prompt.
    btnLeftAlign->setChecked(true);
    buttons->addStretch(1);
    btnAddText = new QPushButton("Add", this);
    btnAddText->setObjectName("btnAddText");
    btnAddText->setAccessibleName("Add text");
    btnAddText->setToolTip("Stamp the text on the drawing");
    btnAddText->setCursor(Qt::PointingHandCursor);
    btnAddText->setFixedHeight(kButtonSize - 4);
    btnAddText->setMinimumWidth(96);
    // The button is 40 - 4 = 36 high and the radius is half of that, 18, which makes its ends full
    // half circles.
    btnAddText->setStyleSheet(QString("QPushButton { background: %1; color: white; border: none; border-radius: %2px;"
                                      " font-weight: 600; padding: 0 18px; }"
                                      " QPushButton:pressed { background: %3; }")
                                  .arg(kAccent.name())
                                  .arg((kButtonSize - 4) / 2)
                                  .arg(kAccent.darker(115).name()));
    connect(btnAddText, &QPushButton::clicked, this, &TextSelectionView::btnAddTextTapped);
    buttons->addWidget(btnAddText);
    column->addLayout(buttons);
}

void TextSelectionView::setPickerView(CollectionPickerView* picker) {
    // A picker that is being replaced is detached first, so that it no longer asks this view for
    // cells or reports selections to it. Passing the same picker again skips this and just
    // configures it once more.
    if (pickerView_ && pickerView_ != picker) {
        pickerView_->setDataSource({});
        pickerView_->setDelegate({});
    }
    pickerView_ = picker;
    if (!picker) return;
    const bool pad = pad_;
    picker->setObjectName("pickerView");
    picker->setAccessibleName("Font");
    picker->setToolTip("Font: turn with the wheel, or Left and Right");
    picker->cellSpacing = pad ? kCellSpacingPad : kCellSpacingPhone;
    picker->cellSize = pad ? kCellSizePad : kCellSizePhone;
    // The source is made once and shared by any later picker, since it holds nothing but the
    // pointer to this view.
    if (!pickerSource_) pickerSource_ = std::make_shared<FontPickerSource>(this);
    picker->setDelegate(pickerSource_);
    picker->setDataSource(pickerSource_);
}

void TextSelectionView::makeColorSlider() {
    // A second call leaves the existing slider, and the colour chosen on it, alone.
    if (colorSlider_) return;
    auto* slider = new ColorSlider(Orientation::horizontal, DefaultPreviewView::Side::top, viewColor);
    slider->setObjectName("colorSlider");
    slider->setAccessibleName("Colour");
    slider->setToolTip("Text colour");
    // Stored before placeColorSlider is called, which returns at once while this pointer is null.
    colorSlider_ = slider;
    placeColorSlider();
    // Set before the signal is connected, so taking over the text's colour does not run
    // changedColor.
    slider->setColor(textView->color());  // it starts on the text's colour
    // A child added to a parent that is already on screen stays hidden until it is shown
    // explicitly.
    slider->show();
    connect(slider, &Control::valueChanged, this, &TextSelectionView::changedColor);
}

void TextSelectionView::placeColorSlider() {
    if (!colorSlider_) return;
    // With a container 300 wide and 36 high, the insets of 12 and 3 on each side leave the slider
    // 276 by 30.
    colorSlider_->setGeometry(
        viewColor->rect().adjusted(int(kColorSliderInsetX), int(kColorSliderInsetY), -int(kColorSliderInsetX),
                                   -int(kColorSliderInsetY)));
}

bool TextSelectionView::eventFilter(QObject* watched, QEvent* event) {
    // The slider keeps its inset frame when the panel is laid out again (a new size).
    if (watched == viewColor && event->type() == QEvent::Resize) placeColorSlider();
    const bool picker = pickerView_ && (watched == pickerView_ || watched == pickerView_->collectionView());
    if (picker && event->type() == QEvent::Wheel) {
        // A notch (120) a face; down or right is the next one. A touchpad's small steps add up.
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint angle = wheel->angleDelta();
        // The larger axis counts, and the vertical one wins a tie. Turning down gives a negative
        // y, so its sign is flipped to make it a step forward.
        wheelAngle_ += std::abs(angle.y()) >= std::abs(angle.x()) ? -angle.y() : angle.x();
        // Division truncates towards zero, so both directions behave alike. Two events of 80 add
        // up to 160, which is one step with 40 kept for the next event; -160 gives -1 and keeps
        // -40.
        const int steps = wheelAngle_ / 120;
        wheelAngle_ -= steps * 120;
        if (steps != 0) turnFontPicker(steps);
        // The event is consumed even when no whole step came of it or the picker is at its end, so
        // the wheel does not also scroll the picker or something around it.
        event->accept();
        return true;
    }
    if (watched == pickerView_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) {
            turnFontPicker(key->key() == Qt::Key_Right ? 1 : -1);
            return true;
        }
    }
    // Qt moves the focus before it sends these events, so hasFocus in showFontName already gives
    // the new state. The event then goes on to the picker as usual.
    if (watched == pickerView_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) showFontName();
    return View::eventFilter(watched, event);
}

void TextSelectionView::turnFontPicker(int steps) {
    // An empty list has to leave here: std::clamp is undefined when its upper bound, then -1, lies
    // below the lower one.
    if (!pickerView_ || numberOfFonts() == 0) return;
    // The ends stop the turn and do not wrap round: with 48 faces, 3 steps from index 46 give 47,
    // and one step back from 0 stays at 0.
    const int index = std::clamp(pickerView_->selectedIndex() + steps, 0, numberOfFonts() - 1);
    if (index != pickerView_->selectedIndex()) pickerView_->selectItem(index, true);
}

QString TextSelectionView::fontDisplayName(int index) {
    const QString name = fontNameAt(index);
    // The size has no influence on the result, as only the family name is read. A face that cannot
    // be loaded is shown under its PostScript name.
    const auto font = fontNamed(name, 12);
    return font && !font->families().isEmpty() ? font->families().front() : name;
}

void TextSelectionView::showFontName() {
    const QString shown = pickerView_ ? fontDisplayName(pickerView_->selectedIndex()) : QString();
    // With the keyboard on the picker, the name shows in the accent colour between the arrows
    // that turn it.
    const bool keys = pickerView_ && pickerView_->hasFocus();
    lblFontName->setText(keys ? QStringLiteral("\u2039  %1  \u203A").arg(shown) : shown);
    lblFontName->setAccessibleName(QStringLiteral("Font: %1").arg(shown));
    QPalette colours = lblFontName->palette();
    colours.setColor(QPalette::WindowText, keys ? kAccent : kMutedGrey);
    lblFontName->setPalette(colours);
    if (pickerView_) pickerView_->setAccessibleDescription(shown);
}

void TextSelectionView::fitTextView() {
    const int needed = int(std::ceil(textView->sizeThatFits(QSizeF(textView->width(), 0)).height()));
    // Typing within a line leaves the height as it was, and no signal is sent then, which spares
    // the listener a new layout for each key.
    if (needed == textHeight_) return;
    textHeight_ = needed;
    emit textHeightChanged();
}

int TextSelectionView::heightForText() const {
    QLayout* column = layout();
    // Before setup there is no layout and no text view to measure, so the present height is the
    // answer.
    if (!column) return height();
    // The column's minimum height includes the margins, the spacing and the text view's own
    // minimum. Taking that minimum off leaves what the other rows need.
    const int others = column->minimumSize().height() - textView->minimumHeight();
    const int text = int(std::ceil(textView->sizeThatFits(QSizeF(textView->width(), 0)).height())) + 2;  // its border
    // A text that needs 70 counts as 72 with its border and replaces the minimum of 44; a single
    // short line stays at 44.
    return others + std::max(textView->minimumHeight(), text);
}

// -- Actions ---------------------------------------------------------------------------

void TextSelectionView::sliderSizeValueDidChange() {
    const double value = sliderSize->value();
    // The label drops the fraction while the font keeps it: 0.456 reads 45% and sets the text at
    // 45.6 points.
    lblSize->setText(QString::number(int(std::trunc(value * 100))) + "%");
    textView->setFont(textView->fontName(), value * kPointsPerSize);
    fitTextView();
}

void TextSelectionView::changedColor() {
    if (colorSlider_) textView->setColor(colorSlider_->internalColor().toColor());
}

void TextSelectionView::align(TextAlignment alignment) {
    // Each tap on an alignment button counts, even on the one already checked.
    countActionForReviewPrompt();
    textView->setTextAlignment(alignment);
    QToolButton* button = alignment == TextAlignment::left     ? btnLeftAlign
                          : alignment == TextAlignment::center ? btnCenterAlign
                                                               : btnRightAlign;
    button->setChecked(true);
}

void TextSelectionView::btnLeftAlignTapped() { align(TextAlignment::left); }
void TextSelectionView::btnCenterAlignTapped() { align(TextAlignment::center); }
void TextSelectionView::btnRightAlignTapped() { align(TextAlignment::right); }

void TextSelectionView::btnAddTextTapped() {
    countActionForReviewPrompt();
    // Rendered at the screen's native scale, so the stamp has the screen's full pixel density.
    const QImage image = textView->renderImage(platform::Screen::main().nativeScale());
    // When nothing could be rendered the delegate is not told, though the tap has been counted.
    // The image is a local passed by reference, so a delegate that keeps it has to take its own
    // copy, which QImage makes cheap.
    if (image.isNull()) return;
    if (delegate) delegate->didAddTextWithImage(image);
}

// -- Font picker -----------------------------------------------------------------------

int TextSelectionView::numberOfFonts() const { return int(textStampFonts().size()); }

void TextSelectionView::didSelectFont(int index) {
    const QString name = fontNameAt(index);
    // An index outside the list gives an empty name, and the text then keeps its face.
    if (name.isEmpty()) return;
    platform::log(("Selected item: " + name).toStdString());
    textView->setFont(name, textView->fontPointSize());
    // The name is looked up by the picker's own selectedIndex and not by the index given here, so
    // the picker's selection has to be up to date by now.
    showFontName();
    fitTextView();  // another face may wrap the text into more lines
}
