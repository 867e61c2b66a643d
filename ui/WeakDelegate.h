#pragma once
// A delegate reference that does not own: when the delegate is a QObject it reads as
// empty once that object is destroyed; any other delegate must outlive the reference or be
// cleared.
#include <QObject>
#include <QPointer>

namespace inkvale {

template <class Delegate>
class WeakDelegate {
public:
    WeakDelegate() = default;
    WeakDelegate(Delegate* delegate) { *this = delegate; }  // NOLINT: assigned like a pointer
    WeakDelegate& operator=(Delegate* delegate) {
        pointer_ = delegate;
        object_ = delegate ? dynamic_cast<QObject*>(delegate) : nullptr;
        tracked_ = object_ != nullptr;
        return *this;
    }

    Delegate* get() const { return tracked_ && !object_ ? nullptr : pointer_; }
    Delegate* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    Delegate* pointer_ = nullptr;
    QPointer<QObject> object_;
    bool tracked_ = false;
};

}  // namespace inkvale
