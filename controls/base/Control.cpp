/*
 * Turns one control event into two signals, the general actionSent first and then the event's own,
 * and passes Qt's enabled changes on to a virtual hook.
 */
#include "Control.h"

#include <QEvent>

#include <cstdio>
#include <cstdlib>

namespace inkvale {

Control::Control(QWidget* parent) : LayoutView(parent) {}

void Control::setHighlighted(bool highlighted) { highlighted_ = highlighted; }

void Control::sendActions(Event event)
{
    emit actionSent(event);
    switch (event) {
    case Event::touchDown: emit touchDown(); break;
    case Event::touchUpInside: emit touchUpInside(); break;
    case Event::touchUpOutside: emit touchUpOutside(); break;
    case Event::touchCancel: emit touchCancel(); break;
    case Event::valueChanged: emit valueChanged(); break;
    }
}

void Control::changeEvent(QEvent* event)
{
    // The base class finishes its own handling before the subclass hook runs.
    LayoutView::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        enabledStateChanged();
}

void stopUnsupportedCreation(const char* message)
{
    std::fprintf(stderr, "%s\n", message);
    // Flushed by hand because abort() need not flush open streams.
    std::fflush(stderr);
    std::abort();
}

} // namespace inkvale
