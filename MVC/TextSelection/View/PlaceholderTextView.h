#pragma once
// A text view with a grey placeholder line that shows while the text is empty, and the
// whole-text styling the text stamp uses: one face (by PostScript name) and size, one
// colour and one alignment for all of the text.
#include <QColor>
#include <QImage>
#include <QMarginsF>
#include <QTextEdit>

#include <optional>

class QLabel;

enum class TextAlignment { left = 0, center = 1, right = 2 };

class PlaceholderTextView : public QTextEdit {
    Q_OBJECT
    Q_PROPERTY(QString placeholder READ placeholderProperty WRITE setPlaceholderProperty)
public:
    explicit PlaceholderTextView(QWidget* parent = nullptr);

    // The view tag of the placeholder label.
    int _TAG = 100;
    // Room around the text, as a platform text view keeps it: the line-fragment padding
    // left and right, the text-container inset above and below.
    static constexpr double kLineFragmentPadding = 5;
    static constexpr double kTextContainerInsetTop = 8;
    static constexpr double kTextContainerInsetBottom = 8;

    // The text of the child label tagged _TAG, or nothing.
    std::optional<QString> placeholder() const;
    // With a tagged label: it takes the text and the view's font and is sized to fit.
    // Without one, a present value makes the label (grey, hidden while there is text).
    void setPlaceholder(std::optional<QString> placeholder);
    QLabel* placeholderLabel() const;

    // The face by PostScript name; a name with no registered face gives the platform's
    // default font, at the same size. Sizes are in screen points.
    QString fontName() const { return fontName_; }
    double fontPointSize() const { return fontPointSize_; }
    void setFont(const QString& postScriptName, double points);
    QFont currentFont() const { return QTextEdit::font(); }

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);

    // The size that shows all of the text at the given width: that width, and the height
    // of the laid-out text plus the insets.
    QSizeF sizeThatFits(QSizeF size) const;
    // The text with its face, colour and alignment on a transparent image the size of the
    // fitted view at the current width, `scale` pixels per point. A null image when the
    // view has no width.
    QImage renderImage(double scale) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void textViewDidChange();
    void placePlaceholder();
    void applyStyle();
    QString placeholderProperty() const { return placeholder().value_or(QString()); }
    void setPlaceholderProperty(const QString& text) { setPlaceholder(text); }

    QString fontName_;
    double fontPointSize_ = 17;
    QColor color_ = Qt::black;
    TextAlignment alignment_ = TextAlignment::left;
};
