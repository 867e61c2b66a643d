/*
 * Deletes the view only when it has no parent; view_ is set before viewDidLoad, which may
 * therefore call view().
 */
#include "ViewController.h"

namespace inkvale {

ViewControllerBase::~ViewControllerBase() {
    if (view_ && !view_->parent()) delete view_;
}

QWidget* ViewControllerBase::view() {
    if (!view_) {
        view_ = loadView();
        viewDidLoad();
    }
    return view_;
}

}  // namespace inkvale
