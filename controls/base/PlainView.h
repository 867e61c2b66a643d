#pragma once
// A view that paints a background colour with an optional rounded border, like a
// plain layer-backed view. Input passes through it.

#include <QColor>
#include <QWidget>

#include <optional>

namespace inkvale {

class PlainView : public QWidget {
public:
    explicit PlainView(QWidget* parent = nullptr);

    std::optional<QColor> backgroundColor() const { return background_; }
    void setBackgroundColor(std::optional<QColor> color);
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width);
    QColor borderColor() const { return borderColor_; }
    void setBorderColor(const QColor& color);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> background_;
    double borderWidth_ = 0;
    QColor borderColor_ = Qt::black;
    double cornerRadius_ = 0;
};

} // namespace inkvale
