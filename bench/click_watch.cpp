// SPDX-License-Identifier: MIT
// Starts a program on the X display and measures, as a user feels it, how long a mouse click
// takes to show: from an XTest click at a point of its main window to the first X damage that
// touches a given rectangle of that window, over many clicks.
//
//   bench_click_watch --click X,Y --target X,Y,W,H [--clicks N] [--warmup N] [--stderr FILE]
//                     [--samples FILE] -- PROGRAM [ARGUMENT...]
//
// X, Y, W and H are pixels of the main window. Prints "clicks=N median_us=X p99_us=Y" and exits
// 0; with --samples it also appends each click's latency in microseconds to FILE, one a line, so
// that rounds of clicks on two programs taken in turn can be summed up together. Any failure (no
// display, no XTest or DAMAGE extension, the program ending, no window, a click that never shows
// within two seconds) exits 1 with a message on stderr.
//
// The main window is the first top-level, not override-redirect window the program maps (its
// _NET_WM_PID, where set, is the program's). Its damage is reported rectangle by rectangle, so
// the rectangle the program puts on the screen is known. Before the clicks start, the pointer is
// moved onto the click point and the window is left until it has been quiet for a while, so that
// start-up painting and the hover highlight are not counted; each click likewise waits for the
// window to be quiet before it is sent. Times come from CLOCK_MONOTONIC.
#include "ClickLatencies.h"
#include "CommandOptions.h"
#include "WatchCommon.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace {

using WatchCommon::EndProgram;
using WatchCommon::IgnoreXError;
using WatchCommon::NowMicroseconds;
using WatchCommon::StartProgram;

constexpr std::int64_t kClickTimeoutUs = 2'000'000;
constexpr std::int64_t kSettleUs = 300'000; // quiet before the clicks start
constexpr std::int64_t kBetweenUs = 20'000; // quiet before each click
constexpr std::int64_t kStartTimeoutUs = 20'000'000;

int Fail(const std::string &message)
{
    std::cerr << "bench_click_watch: " << message << '\n';
    return 1;
}

int Usage()
{
    std::cerr << "usage: bench_click_watch --click X,Y --target X,Y,W,H [--clicks N] [--warmup N] "
                 "[--stderr FILE] [--samples FILE] -- PROGRAM [ARGUMENT...]\n";
    return 2;
}

// "A,B,..." of exactly `count` whole numbers.
std::optional<std::vector<int>> ParseNumbers(std::string_view text, std::size_t count)
{
    std::vector<int> numbers;
    const char *at = text.data();
    const char *end = text.data() + text.size();
    while (numbers.size() < count) {
        int value = 0;
        const auto result = std::from_chars(at, end, value);
        if (result.ec != std::errc{}) {
            return std::nullopt;
        }
        numbers.push_back(value);
        at = result.ptr;
        if (numbers.size() < count) {
            if (at == end || *at != ',') {
                return std::nullopt;
            }
            ++at;
        }
    }
    if (at != end) {
        return std::nullopt;
    }
    return numbers;
}

struct Options {
    int clickX = 0;
    int clickY = 0;
    XRectangle target{};
    int clicks = 1000;
    int warmup = 20;
    std::string stderrPath = "/dev/null";
    std::string samplesPath; // empty: none written
    std::vector<char *> command;
};

std::optional<Options> ParseOptions(int argc, char **argv)
{
    Options options;
    bool click = false;
    bool target = false;
    const auto take = [&](std::string_view name, std::string_view value) {
        if (name == "click") {
            const auto numbers = ParseNumbers(value, 2);
            if (!numbers) {
                return false;
            }
            options.clickX = (*numbers)[0];
            options.clickY = (*numbers)[1];
            click = true;
            return true;
        }
        if (name == "target") {
            const auto numbers = ParseNumbers(value, 4);
            if (!numbers || (*numbers)[2] <= 0 || (*numbers)[3] <= 0) {
                return false;
            }
            options.target = {static_cast<short>((*numbers)[0]), static_cast<short>((*numbers)[1]),
                              static_cast<unsigned short>((*numbers)[2]),
                              static_cast<unsigned short>((*numbers)[3])};
            target = true;
            return true;
        }
        if (name == "clicks") {
            return CommandOptions::ParseWhole(value, 1, options.clicks);
        }
        if (name == "warmup") {
            return CommandOptions::ParseWhole(value, 0, options.warmup);
        }
        (name == "stderr" ? options.stderrPath : options.samplesPath) = std::string(value);
        return true;
    };
    auto command = CommandOptions::Parse(
        argc, argv, {"click", "target", "clicks", "warmup", "stderr", "samples"}, take);
    if (!command || !click || !target) {
        return std::nullopt;
    }
    options.command = std::move(*command);
    return options;
}

std::optional<long> WindowPid(Display *display, Atom netWmPid, Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, netWmPid, 0, 1, False,
                           XInternAtom(display, "CARDINAL", False), &type, &format, &items, &after,
                           &data) != Success ||
        data == nullptr) {
        return std::nullopt;
    }
    std::optional<long> pid;
    if (format == 32 && items == 1) {
        long value = 0;
        std::memcpy(&value, data, sizeof value);
        pid = value;
    }
    XFree(data);
    return pid;
}

bool Intersects(const XRectangle &a, const XRectangle &b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

class TWatcher {
public:
    TWatcher(Display *display, int damageEventBase, pid_t pid)
        : display_(display), damageEventBase_(damageEventBase), pid_(pid),
          netWmPid_(XInternAtom(display, "_NET_WM_PID", False)),
          connection_(XConnectionNumber(display))
    {}

    Window window() const { return window_; }

    // Handles the events that arrive until `until` (or the first damage touching `target`,
    // when given); returns the time of that damage, or nothing.
    std::optional<std::int64_t> Pump(std::int64_t until, const XRectangle *target)
    {
        while (true) {
            while (XPending(display_) > 0) {
                XEvent event{};
                XNextEvent(display_, &event);
                const std::int64_t now = NowMicroseconds();
                if (event.type == CreateNotify && window_ == 0 &&
                    !event.xcreatewindow.override_redirect) {
                    Watch(event.xcreatewindow.window);
                } else if (event.type == MapNotify && window_ == 0 &&
                           !event.xmap.override_redirect) {
                    const auto windowPid = WindowPid(display_, netWmPid_, event.xmap.window);
                    if (!windowPid || *windowPid == static_cast<long>(pid_)) {
                        window_ = event.xmap.window;
                        Watch(window_);
                    }
                } else if (event.type == damageEventBase_ + XDamageNotify) {
                    XDamageNotifyEvent damage{};
                    std::memcpy(&damage, &event, sizeof damage);
                    if (damage.drawable != window_ || window_ == 0) {
                        continue;
                    }
                    lastDamageUs_ = now;
                    if (target != nullptr && Intersects(damage.area, *target)) {
                        return now;
                    }
                }
            }
            const std::int64_t left = until - NowMicroseconds();
            if (left <= 0) {
                return std::nullopt;
            }
            pollfd wait{connection_, POLLIN, 0};
            poll(&wait, 1, static_cast<int>(std::min<std::int64_t>(left / 1'000 + 1, 20)));
        }
    }

    // Waits until the window has had no damage for `quietUs`; false at `deadline`.
    bool WaitQuiet(std::int64_t quietUs, std::int64_t deadline)
    {
        lastDamageUs_ = NowMicroseconds();
        while (NowMicroseconds() < deadline) {
            static_cast<void>(Pump(std::min(deadline, lastDamageUs_ + quietUs), nullptr));
            if (NowMicroseconds() - lastDamageUs_ >= quietUs) {
                return true;
            }
        }
        return false;
    }

private:
    void Watch(Window window)
    {
        if (std::find(watched_.begin(), watched_.end(), window) == watched_.end()) {
            watched_.push_back(window);
            XDamageCreate(display_, window, XDamageReportRawRectangles);
            XFlush(display_);
        }
    }

    Display *display_;
    int damageEventBase_;
    pid_t pid_;
    Atom netWmPid_;
    int connection_;
    Window window_ = 0;
    std::int64_t lastDamageUs_ = 0;
    std::vector<Window> watched_;
};

} // namespace

int main(int argc, char *argv[])
{
    const auto options = ParseOptions(argc, argv);
    if (!options) {
        return Usage();
    }
    static_cast<void>(signal(SIGPIPE, SIG_IGN));

    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return Fail("cannot open the X display (is DISPLAY set?)");
    }
    XSetErrorHandler(IgnoreXError);
    int damageEventBase = 0;
    int damageErrorBase = 0;
    int testEventBase = 0;
    int testErrorBase = 0;
    int testMajor = 0;
    int testMinor = 0;
    if (XDamageQueryExtension(display, &damageEventBase, &damageErrorBase) == False ||
        XTestQueryExtension(display, &testEventBase, &testErrorBase, &testMajor, &testMinor) ==
            False) {
        XCloseDisplay(display);
        return Fail("the X server lacks the DAMAGE or the XTEST extension");
    }
    fcntl(XConnectionNumber(display), F_SETFD, FD_CLOEXEC);
    const Window root = XDefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    pid_t pid = 0;
    const int spawnError = StartProgram(options->command, options->stderrPath, pid);
    if (spawnError != 0) {
        XCloseDisplay(display);
        return Fail(std::string("cannot start ") + options->command.front() + ": " +
                    std::strerror(spawnError));
    }
    const auto stop = [&](const std::string &message) {
        EndProgram(pid);
        XCloseDisplay(display);
        return Fail(message);
    };
    const auto alive = [&] {
        int status = 0;
        return waitpid(pid, &status, WNOHANG) == 0;
    };

    TWatcher watcher(display, damageEventBase, pid);
    const std::int64_t startDeadline = NowMicroseconds() + kStartTimeoutUs;
    while (watcher.window() == 0 && NowMicroseconds() < startDeadline && alive()) {
        static_cast<void>(watcher.Pump(NowMicroseconds() + 50'000, nullptr));
    }
    if (watcher.window() == 0) {
        return stop("no window was mapped");
    }

    // The pointer rests on the click point, and start-up and hover painting are over.
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, watcher.window(), root, options->clickX, options->clickY, &rootX,
                          &rootY, &child);
    XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
    XFlush(display);
    if (!watcher.WaitQuiet(kSettleUs, startDeadline) || !alive()) {
        return stop("the window did not settle after its start");
    }

    std::vector<double> latencies;
    latencies.reserve(static_cast<std::size_t>(options->clicks));
    for (int i = 0; i < options->warmup + options->clicks; ++i) {
        const std::int64_t sent = NowMicroseconds();
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XFlush(display);
        const auto shown = watcher.Pump(sent + kClickTimeoutUs, &options->target);
        if (!shown) {
            return stop("a click did not reach the screen within two seconds");
        }
        if (i >= options->warmup) {
            latencies.push_back(static_cast<double>(*shown - sent));
        }
        if (!watcher.WaitQuiet(kBetweenUs, NowMicroseconds() + kClickTimeoutUs)) {
            return stop("the window kept drawing after a click");
        }
    }
    EndProgram(pid);
    XCloseDisplay(display);

    if (!options->samplesPath.empty()) {
        std::ofstream samples(options->samplesPath, std::ios::app);
        for (const double latency : latencies) {
            samples << latency << '\n';
        }
        if (!samples.flush()) {
            return Fail("cannot write " + options->samplesPath);
        }
    }
    PrintClickLatencies(std::move(latencies));
    return 0;
}
