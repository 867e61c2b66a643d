#pragma once
// Screen controllers: a controller owns its root view, made (and set up) on first use,
// after which viewDidLoad runs. ViewController<RootView> reaches the root view by its type.
// A controller presents another modally (popover, page sheet, over its own view or over
// the whole window) and is told when its view appears and disappears.
#include "Presentation.h"
#include "View.h"

#include <QObject>
#include <QPointer>
#include <QSize>

#include <functional>
#include <memory>

namespace inkvale {

class PresentationHost;

class ViewControllerBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ViewControllerBase() override;

    // The root view, loaded on first use.
    QWidget* view();
    bool isViewLoaded() const { return view_ != nullptr; }

    // How this controller is shown when another presents it. Set before presenting.
    UIModalPresentationStyle modalPresentationStyle = UIModalPresentationStyle::fullScreen;
    // The size of the view when shown as a popover or a sheet, in points; empty = the
    // view's size hint (a sheet then takes the standard sheet size).
    QSize preferredContentSize;
    // Lays a presented popover or sheet out again at the preferred size set since.
    void preferredContentSizeDidChange();
    // The popover's anchor and delegate: non-null while the style is popover.
    UIPopoverPresentationController* popoverPresentationController();

    // Presents `controller` (takes ownership) from this controller's view's window, calling
    // its viewWillAppear/viewDidAppear; completion runs once it is on screen. A controller
    // that already presents another refuses (and deletes `controller`), as does one whose
    // view is not in a window.
    void present(ViewControllerBase* controller, bool animated, std::function<void()> completion = {});
    // Dismisses the controller this one presented, or this one if it was presented. The
    // dismissed controller and its view are deleted once the current event is done;
    // completion runs after that. Nothing presented: only the completion runs.
    void dismiss(bool animated, std::function<void()> completion = {});
    ViewControllerBase* presentedViewController() const { return presented_; }
    ViewControllerBase* presentingViewController() const { return presenting_; }

    virtual void viewWillAppear(bool animated);
    virtual void viewDidAppear(bool animated);
    virtual void viewWillDisappear(bool animated);
    virtual void viewDidDisappear(bool animated);

protected:
    virtual QWidget* loadView() = 0;
    virtual void viewDidLoad() {}
    // The user asked to close this presented controller: Escape, or a click outside a
    // popover that its delegate allowed. Dismisses, animated.
    virtual void dismissByUser();

private:
    friend class PresentationHost;
    QPointer<QWidget> view_;
    std::unique_ptr<UIPopoverPresentationController> popover_;
    QPointer<ViewControllerBase> presented_;
    QPointer<ViewControllerBase> presenting_;
    QPointer<PresentationHost> host_;  // the layer that shows this controller while presented
};

template <class RootView>
class ViewController : public ViewControllerBase {
public:
    using ViewControllerBase::ViewControllerBase;
    RootView* rootView() { return static_cast<RootView*>(view()); }

protected:
    QWidget* loadView() override { return View::create<RootView>(); }
};

}  // namespace inkvale
