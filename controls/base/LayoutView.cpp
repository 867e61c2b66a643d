/*
 * Merges layout requests with two flags: `needsLayout_` means a pass is due, and `posted_` means
 * an event is already queued, so repeated requests post only one.
 */
#include "LayoutView.h"

#include <QCoreApplication>
#include <QEvent>

namespace inkvale {

LayoutView::LayoutView(QWidget* parent) : QWidget(parent) {}

void LayoutView::setNeedsLayout()
{
    needsLayout_ = true;
    if (!posted_) {
        posted_ = true;
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    }
    update();
}

void LayoutView::layoutIfNeeded()
{
    if (!needsLayout_)
        return;
    // Cleared first, so a setNeedsLayout() made inside layoutSubviews() stays pending instead of
    // being wiped.
    needsLayout_ = false;
    layoutSubviews();
}

bool LayoutView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::LayoutRequest:
        posted_ = false;
        layoutIfNeeded();
        break;
    case QEvent::Resize:
        setNeedsLayout();
        break;
    case QEvent::Paint:
        layoutIfNeeded();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

} // namespace inkvale
