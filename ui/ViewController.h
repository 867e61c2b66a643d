#pragma once
// Screen controllers: a controller owns its root view, made (and set up) on first use,
// after which viewDidLoad runs. ViewController<RootView> reaches the root view by its type.
#include "View.h"

#include <QObject>
#include <QPointer>

namespace inkvale {

class ViewControllerBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ViewControllerBase() override;

    // The root view, loaded on first use.
    QWidget* view();
    bool isViewLoaded() const { return view_ != nullptr; }

protected:
    virtual QWidget* loadView() = 0;
    virtual void viewDidLoad() {}

private:
    QPointer<QWidget> view_;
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
