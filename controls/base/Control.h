#pragma once
// Base of the controls: the enabled/highlighted states and the control events that
// listeners connect to (one signal per event, plus actionSent for every event in order).

#include "LayoutView.h"

namespace inkvale {

class Control : public LayoutView {
    Q_OBJECT
public:
    // Raw values are the event bits the app's listeners know them by.
    enum class Event : unsigned {
        touchDown = 1,
        touchUpInside = 64,
        touchUpOutside = 128,
        touchCancel = 256,
        valueChanged = 4096,
    };
    Q_ENUM(Event)

    explicit Control(QWidget* parent = nullptr);

    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);

signals:
    void actionSent(inkvale::Control::Event event);
    void touchDown();
    void touchUpInside();
    void touchUpOutside();
    void touchCancel();
    void valueChanged();

protected:
    void sendActions(Event event);
    // Called after the enabled state changed (QWidget::setEnabled or a parent's).
    virtual void enabledStateChanged() {}
    void changeEvent(QEvent* event) override;

private:
    bool highlighted_ = false;
};

// Stops the program for a way of creating a control that is not supported.
[[noreturn]] void stopUnsupportedCreation(const char* message);

} // namespace inkvale
