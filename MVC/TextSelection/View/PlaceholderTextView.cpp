/*
 * Shows plain text in one style, with a placeholder label laid over it, and renders that text to
 * an image. The style setters store their value and call applyStyle(), which pushes font, colour
 * and alignment to the widget and its document. The label is found by its tag each time, and is
 * hidden or shown as the text changes. Measuring and rendering both lay out a copy of the
 * document, using the same padding constants as the live view, so wrapping in the image follows
 * the view's width.
 */
#include "PlaceholderTextView.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>

#include <cmath>

namespace {

// The placeholder text's grey.
const QColor kSystemGray4 = inkvale::palette::systemGray4();

Qt::Alignment qtAlignment(TextAlignment alignment) {
    switch (alignment) {
    case TextAlignment::center: return Qt::AlignHCenter;
    case TextAlignment::right: return Qt::AlignRight;
    case TextAlignment::left: break;
    }
    return Qt::AlignLeft;
}

}  // namespace

PlaceholderTextView::PlaceholderTextView(QWidget* parent) : QTextEdit(parent) {
    // Plain text only: pasted formatting would otherwise override the document-wide font and
    // colour.
    setAcceptRichText(false);
    setTabChangesFocus(true);
    // Scrolls by wheel, keys and the caret, without bars, as a touch text view does.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The document's own margin is removed so that the viewport margins below are the only
    // padding; the placeholder and the rendered image use the same constants.
    document()->setDocumentMargin(0);
    setViewportMargins(int(kLineFragmentPadding), int(kTextContainerInsetTop), int(kLineFragmentPadding),
                       int(kTextContainerInsetBottom));
    // Has to come before applyStyle(), which reads the size; it replaces the member's initial 17.
    fontPointSize_ = inkvale::fontPoints(QApplication::font());
    applyStyle();
}

// -- Placeholder ---------------------------------------------------------------------

QLabel* PlaceholderTextView::placeholderLabel() const {
    for (QObject* child : children())
        if (auto* label = qobject_cast<QLabel*>(child); label && label->property("tag").toInt() == _TAG) return label;
    return nullptr;
}

std::optional<QString> PlaceholderTextView::placeholder() const {
    if (QLabel* label = placeholderLabel()) return label->text();
    return std::nullopt;
}

// An existing label is updated in place and keeps its visibility. Passing nothing then only
// empties its text, so placeholder() returns an empty string rather than nullopt.
void PlaceholderTextView::setPlaceholder(std::optional<QString> placeholder) {
    if (QLabel* label = placeholderLabel()) {
        label->setFont(currentFont());
        label->setText(placeholder.value_or(QString()));
        label->adjustSize();
        return;
    }
    if (!placeholder) return;
    auto* label = new QLabel(*placeholder, this);
    label->setObjectName("placeholder");
    // The tag must be set before placePlaceholder(), which finds the label through it.
    label->setProperty("tag", _TAG);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kSystemGray4);
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setVisible(toPlainText().isEmpty());
    placePlaceholder();
    // Reached only when the label is created, so the signal is connected once however often the
    // text is replaced.
    connect(this, &QTextEdit::textChanged, this, &PlaceholderTextView::textViewDidChange);
}

void PlaceholderTextView::textViewDidChange() {
    if (QLabel* label = placeholderLabel()) label->setHidden(!toPlainText().isEmpty());
}

void PlaceholderTextView::placePlaceholder() {
    QLabel* label = placeholderLabel();
    if (!label) return;
    label->setFont(currentFont());
    label->adjustSize();
    const QPoint origin = contentsRect().topLeft();
    // The label is a child of the view, not of the viewport, so the padding is added by hand: it
    // sits 5 right and 6 down from the contents corner. A contents width of 200 leaves it 190.
    label->setGeometry(origin.x() + int(kLineFragmentPadding), origin.y() + int(kTextContainerInsetTop) - 2,
                       contentsRect().width() - int(2 * kLineFragmentPadding), label->height());
}

void PlaceholderTextView::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    placePlaceholder();
}

// -- Style -----------------------------------------------------------------------------

void PlaceholderTextView::setFont(const QString& postScriptName, double points) {
    fontName_ = postScriptName;
    fontPointSize_ = points;
    applyStyle();
    // The label does not go through applyStyle(), so it takes the new font and height here.
    placePlaceholder();
}

void PlaceholderTextView::setColor(const QColor& color) {
    color_ = color;
    applyStyle();
}

void PlaceholderTextView::setTextAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    applyStyle();
}

void PlaceholderTextView::applyStyle() {
    // The fallback font comes with its own size, so the requested size is set again on the next
    // line.
    QFont font = inkvale::fontNamed(fontName_, fontPointSize_).value_or(QApplication::font());
    inkvale::setFontPoints(font, fontPointSize_);
    // Qualified because this class's two-argument setFont hides the base one.
    QTextEdit::setFont(font);
    document()->setDefaultFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, color_);
    setPalette(palette);
    // The current option is copied and only its alignment changed, which preserves the other text
    // options.
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(qtAlignment(alignment_));
    document()->setDefaultTextOption(option);
    viewport()->update();
}

// -- Fitting and rendering -------------------------------------------------------------

namespace {

// A copy of the view's text laid out at the given view width.
std::unique_ptr<QTextDocument> layoutCopy(const QTextDocument& source, double viewWidth) {
    // Works on a clone so that a trial width does not re-wrap the text being edited.
    std::unique_ptr<QTextDocument> copy(source.clone());
    copy->setDefaultFont(source.defaultFont());
    copy->setDefaultTextOption(source.defaultTextOption());
    copy->setDocumentMargin(0);
    // A view width of 200 wraps at 190. The floor of 0 matters because QTextDocument reads a width
    // of -1 as no wrapping.
    copy->setTextWidth(std::max(0.0, viewWidth - 2 * PlaceholderTextView::kLineFragmentPadding));
    return copy;
}

}  // namespace

QSizeF PlaceholderTextView::sizeThatFits(QSizeF size) const {
    const auto copy = layoutCopy(*document(), size.width());
    // Only the width of the argument counts; its height is ignored. A text height of 20.4 becomes
    // 21 + 8 + 8 = 37.
    const double height = std::ceil(copy->size().height()) + kTextContainerInsetTop + kTextContainerInsetBottom;
    return {size.width(), height};
}

QImage PlaceholderTextView::renderImage(double scale) const {
    const QSizeF size = sizeThatFits(QSizeF(width(), height()));
    // Rounded up so that a fractional scale does not cut off the last row or column; 200 × 37 at
    // scale 2 gives 400 × 74.
    const QSize pixels(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)));
    if (pixels.isEmpty() || scale <= 0) return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, the painter works in view points, so the offsets and the layout below
    // need no scaling.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    const auto copy = layoutCopy(*document(), size.width());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(kLineFragmentPadding, kTextContainerInsetTop);
    QAbstractTextDocumentLayout::PaintContext context;
    // The copy belongs to no widget and has no palette of its own, so the text colour is passed in
    // here.
    context.palette.setColor(QPalette::Text, color_);
    copy->documentLayout()->draw(&painter, context);
    return image;
}
