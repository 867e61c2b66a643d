/*
 * Maps a Qt mouse or touch event to a phase and a position, or to nothing when it carries no
 * usable input.
 */
#include "Pointer.h"

#include <QMouseEvent>
#include <QTouchEvent>

namespace inkvale {

std::optional<PointerSample> pointerSample(QEvent* event, bool synthesizedMouse)
{
    using Phase = PointerSample::Phase;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!synthesizedMouse && mouse->source() != Qt::MouseEventNotSynthesized)
            return std::nullopt;
        if (event->type() == QEvent::MouseMove) {
            // Move events report no single changed button, so the held buttons are tested instead;
            // hovering without the left button gives nothing.
            if (!(mouse->buttons() & Qt::LeftButton))
                return std::nullopt;
            return PointerSample{Phase::move, mouse->position()};
        }
        if (mouse->button() != Qt::LeftButton)
            return std::nullopt;
        const auto phase = event->type() == QEvent::MouseButtonPress ? Phase::press : Phase::release;
        return PointerSample{phase, mouse->position()};
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto* touch = static_cast<QTouchEvent*>(event);
        event->accept();
        // Handled before the point list is read, so a cancel gets through even with no points. Its
        // position is only a filler that callers must not use.
        if (event->type() == QEvent::TouchCancel)
            return PointerSample{Phase::cancel, QPointF()};
        if (touch->points().isEmpty())
            return std::nullopt;
        const QEventPoint& point = touch->points().first();
        // TouchUpdate keeps this phase. With two fingers down, lifting one arrives as an update
        // and is reported as a move of the first point.
        Phase phase = Phase::move;
        if (event->type() == QEvent::TouchBegin)
            phase = Phase::press;
        else if (event->type() == QEvent::TouchEnd)
            phase = Phase::release;
        return PointerSample{phase, point.position()};
    }
    default:
        return std::nullopt;
    }
}

} // namespace inkvale
