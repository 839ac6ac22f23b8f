#pragma once
// A private X server for tests that look at real pixels: Xvfb on a display number it picks itself,
// with Mesa's software GL and no sound device. Tests call Start() and skip when Xvfb is not
// installed.

#include <string>

namespace testing_support {

class XvfbDisplay {
public:
    XvfbDisplay() = default;
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    static bool Installed();
    // Starts the server and points DISPLAY at it. False (with `error` set) when it did not come up.
    bool Start(int width, int height, std::string* error);
    const std::string& display() const { return display_; }

private:
    int pid_ = -1;
    std::string display_;
};

}  // namespace testing_support
