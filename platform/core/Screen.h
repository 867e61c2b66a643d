#pragma once
// The main screen's pixel density. The app sets it from the display's device pixel
// ratio; headless tools set it from the canvas's content scale factor.

namespace platform {

class Screen {
public:
    static Screen& main();
    double nativeScale() const { return nativeScale_; }
    void setNativeScale(double scale) { nativeScale_ = scale > 0 ? scale : 1; }

private:
    double nativeScale_ = 1;
};

}  // namespace platform
