#pragma once
// A widget whose geometry-dependent state is recomputed in one deferred layout
// pass: property changes call setNeedsLayout(), and layoutSubviews() runs once
// before the next paint (or at once through layoutIfNeeded()).

#include <QWidget>

namespace inkvale {

class LayoutView : public QWidget {
public:
    explicit LayoutView(QWidget* parent = nullptr);

    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    // Runs the pending layout pass now, if one is pending.
    void layoutIfNeeded();

protected:
    virtual void layoutSubviews() {}
    bool event(QEvent* event) override;

private:
    bool needsLayout_ = true;
    bool posted_ = false;
};

} // namespace inkvale
