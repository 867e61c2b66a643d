#pragma once
// The base of every screen's root view, and a label with padding.
#include <QLabel>
#include <QMargins>
#include <QWidget>

namespace inkvale {

class View : public QWidget {
    Q_OBJECT
public:
    explicit View(QWidget* parent = nullptr) : QWidget(parent) {}

    // Makes a root view and runs its setup step once, as loading it from a layout would.
    template <class Kind, class... Arguments>
    static Kind* create(Arguments&&... arguments) {
        auto* view = new Kind(std::forward<Arguments>(arguments)...);
        view->setup();
        return view;
    }

    // The setup step: a white background. Screens replace it with their own.
    virtual void setup();
};

// A label whose text keeps `padding` from its edges.
class UIPaddedLabel : public QLabel {
    Q_OBJECT
public:
    explicit UIPaddedLabel(QWidget* parent = nullptr) : QLabel(parent) {}

    QMargins padding;  // top, left, bottom, right; all 0 at creation

    void setPadding(QMargins margins) { padding = margins; updateGeometry(); update(); }
    // The text's own size plus the padding.
    QSize intrinsicContentSize() const;
    // Where the text is drawn: the rectangle shrunk by the padding.
    QRect textRect(QRect rect) const;
    QSize sizeHint() const override { return intrinsicContentSize(); }
    QSize minimumSizeHint() const override { return intrinsicContentSize(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace inkvale
