#include "tests/platform/gl/xvfb_display.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <poll.h>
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
    const std::string xvfb = FindOnPath("Xvfb");
    if (xvfb.empty()) {
        *error = "Xvfb not installed";
        return false;
    }
    // The server picks a free display number itself and writes it down the pipe once it listens:
    // test programs started side by side can neither take the same number nor mistake another
    // program's server for their own.
    int fds[2];
    if (::pipe(fds) != 0) {
        *error = "no pipe for the display number";
        return false;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string writeFd = std::to_string(fds[1]);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(fds[0]);
        ::execl(xvfb.c_str(), "Xvfb", "-displayfd", writeFd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid_ < 0) {
        ::close(fds[0]);
        *error = "fork failed";
        return false;
    }
    // The number ends with a line break; wait at most ten seconds for it.
    std::string number;
    bool ended = false;
    for (int waited = 0; !ended && waited < 10000;) {
        pollfd in{fds[0], POLLIN, 0};
        const int ready = ::poll(&in, 1, 100);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) {
            waited += 100;
            continue;
        }
        char c = 0;
        if (::read(fds[0], &c, 1) != 1) break;  // the server closed the pipe: it did not start
        if (c == '\n') {
            ended = true;
        } else if (c >= '0' && c <= '9') {
            number += c;
        }
    }
    ::close(fds[0]);
    if (!ended || number.empty()) {
        *error = "Xvfb did not report a display";
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return false;
    }
    // Built a character at a time: GCC's -O3 warns falsely on a literal joined to a string here.
    display_.clear();
    display_.push_back(':');
    display_.append(number);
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
