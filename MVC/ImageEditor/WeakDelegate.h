#pragma once
// A delegate held weakly: the object behind the interface must be a QObject, and once it is
// destroyed the delegate reads as nothing. Read it on the GUI thread only.
#include "core/Log.h"

#include <QObject>
#include <QPointer>

#include <cstdlib>

namespace inkvale {

template <class Interface>
class WeakDelegate {
public:
    WeakDelegate() = default;
    WeakDelegate(Interface* delegate) { *this = delegate; }

    WeakDelegate& operator=(Interface* delegate) {
        object_ = dynamic_cast<QObject*>(delegate);
        if (delegate && !object_) {
            platform::log("Fatal error: a delegate must be a QObject so that it can be held weakly");
            std::abort();
        }
        delegate_ = delegate;
        return *this;
    }

    Interface* get() const { return object_ ? delegate_ : nullptr; }
    Interface* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    QObject* object() const { return object_.data(); }

private:
    QPointer<QObject> object_;
    Interface* delegate_ = nullptr;
};

}  // namespace inkvale
