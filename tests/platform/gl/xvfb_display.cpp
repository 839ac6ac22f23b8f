#include "tests/platform/gl/xvfb_display.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {
namespace {

std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::filesystem::path candidate = std::filesystem::path(dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

}  // namespace

bool XvfbDisplay::Installed() { return !FindOnPath("Xvfb").empty(); }

bool XvfbDisplay::Start(int width, int height, std::string* error) {
    // Test programs run side by side may pick the same free number; the loser tries the next.
    int from = 90 + int(::getpid() % 200);
    for (int attempt = 0; attempt < 8; ++attempt) {
        int used = -1;
        if (StartOn(from, width, height, error, used)) return true;
        if (used < 0) return false;
        from = used + 1;
    }
    return false;
}

bool XvfbDisplay::StartOn(int from, int width, int height, std::string* error, int& number) {
    const std::string xvfb = FindOnPath("Xvfb");
    if (xvfb.empty()) {
        *error = "Xvfb not installed";
        return false;
    }
    // A display number nobody holds: neither its lock file nor its socket exists.
    number = -1;
    for (int n = from; n < 900; ++n) {
        if (!std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") &&
            !std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) {
            number = n;
            break;
        }
    }
    if (number < 0) {
        *error = "no free display number";
        return false;
    }
    const int chosen = number;
    number = -1;  // failures before the server runs are not worth another number
    display_ = ":";
    display_ += std::to_string(chosen);  // appended: GCC's -O3 warns falsely on ":" + string
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    pid_ = ::fork();
    if (pid_ == 0) {
        ::execl(xvfb.c_str(), "Xvfb", display_.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid_ < 0) {
        *error = "fork failed";
        return false;
    }
    number = chosen;
    // Wait for the server's socket (at most ten seconds); a server that exits early failed.
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(chosen);
    for (int i = 0; i < 200; ++i) {
        if (std::filesystem::exists(socket)) break;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            *error = "Xvfb exited at start";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!std::filesystem::exists(socket)) {
        *error = "Xvfb did not open its socket";
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return false;
    }
    ::setenv("DISPLAY", display_.c_str(), 1);
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    return true;
}

XvfbDisplay::~XvfbDisplay() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

}  // namespace testing_support

// Under the leak checker, Mesa's software GL and the D-Bus connection SDL opens keep allocations
// past the unloading of their modules, which leaves no frames to suppress them by. The GL tests
// therefore run without the leak check; the text, sprite and mixer tests keep it.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }
