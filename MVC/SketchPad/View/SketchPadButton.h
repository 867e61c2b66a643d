#pragma once
// A button of the drawing screen: an SVG icon drawn crisp at the screen's scale, a tag that
// says which one it is, a selected state, and the touch-down-repeat event (a second press
// within the platform's double-click interval).
#include <QAbstractButton>
#include <QColor>

namespace sketchpad {

// The colour of icons at rest (the accent marks a selected toggle).
inline const QColor kIconInk{44, 44, 46};

class SketchPadButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Style {
        bar,    // a bare icon in a bar
        round,  // a white disc with a soft shadow, floating over the drawing
        handle  // the drawer's grab handle
    };
    // `icon` and `selectedIcon` name SVGs of the icon set ("pencil" → :/icons/pencil.svg);
    // the selected icon defaults to the plain one.
    SketchPadButton(const QString& outlet, int tag, const QString& icon, Style style, QWidget* parent = nullptr,
                    const QString& selectedIcon = {});

    int tag() const { return tag_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    // The tool in use: a bar button shows a soft accent disc behind an accent icon (as does a
    // selected bar button, such as the armed eyedropper).
    bool isMarked() const { return marked_; }
    void setMarked(bool marked);

    QSize sizeHint() const override;
    // The icon as drawn (device pixels of the given scale), tinted; for tests and grabs too.
    static QImage iconImage(const QString& name, int side, double scale, const QColor& colour);

signals:
    // A press that repeats the previous one within the double-click interval (tapCount 2).
    void touchDownRepeat(int tapCount);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString icon_, selectedIcon_;
    Style style_;
    int tag_;
    bool selected_ = false;
    bool marked_ = false;
};

}  // namespace sketchpad
