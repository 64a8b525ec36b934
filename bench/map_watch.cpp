// SPDX-License-Identifier: MIT
// Starts a program on the X display and reports the time from its start to the map of its main
// window and to the first frame drawn into it, with its peak resident memory (VmHWM) at each.
//
//   bench_map_watch [--title TITLE] [--timeout-ms N] [--stderr FILE] -- PROGRAM [ARGUMENT...]
//
// Prints one line "startup_us=N vmhwm_kib=N frame_us=N frame_vmhwm_kib=N" and exits 0. Any
// failure (no display, the program not starting, ending early, or no window mapped and drawn in
// time) exits 1 with a message on stderr.
//
// The watcher listens on the root window before it starts the program, so no map can be missed.
// The window that counts is a top-level, not override-redirect window whose _NET_WM_PID is the
// program's process id, or that has no _NET_WM_PID at all (any new top-level); with --title, its
// _NET_WM_NAME or WM_NAME must also be TITLE. Each new top-level gets a DAMAGE object when it is
// created, and the first damage after the map is the first frame. Both points are measured
// because a toolkit may load fonts before the map or only when it first paints. At each point the
// program is stopped while its VmHWM is read; the stopped time is not counted. Then it is ended
// with SIGTERM (SIGKILL if it has not gone within two seconds) and reaped. Times come from
// CLOCK_MONOTONIC.
#include "WatchCommon.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using WatchCommon::EndProgram;
using WatchCommon::IgnoreXError;
using WatchCommon::NowMicroseconds;
using WatchCommon::PeakWhileStopped;
using WatchCommon::StartProgram;

volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int /*signal*/)
{
    interrupted = 1;
}

struct Property {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    std::vector<unsigned char> bytes;
};

std::optional<Property> ReadProperty(Display *display, Window window, Atom name)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long bytesAfter = 0;
    unsigned char *data = nullptr;
    const int status = XGetWindowProperty(display, window, name, 0, 1024, False, AnyPropertyType,
                                          &type, &format, &items, &bytesAfter, &data);
    if (status != Success || data == nullptr) {
        return std::nullopt;
    }
    // Xlib hands 32-bit items back as longs.
    const std::size_t itemSize = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
    Property property{type, format, items,
                      std::vector<unsigned char>(data, data + items * itemSize)};
    XFree(data);
    return property;
}

struct Atoms {
    Atom netWmPid;
    Atom netWmName;
    Atom wmName;
    Atom cardinal;
};

std::optional<long> WindowPid(Display *display, const Atoms &atoms, Window window)
{
    const auto property = ReadProperty(display, window, atoms.netWmPid);
    if (!property || property->type != atoms.cardinal || property->format != 32 ||
        property->items < 1) {
        return std::nullopt;
    }
    long pid = 0;
    std::memcpy(&pid, property->bytes.data(), sizeof pid);
    return pid;
}

std::string WindowTitle(Display *display, const Atoms &atoms, Window window)
{
    for (const Atom name : {atoms.netWmName, atoms.wmName}) {
        const auto property = ReadProperty(display, window, name);
        if (property && property->format == 8 && property->items > 0) {
            return {property->bytes.begin(), property->bytes.end()};
        }
    }
    return {};
}

bool IsProgramWindow(Display *display, const Atoms &atoms, const XMapEvent &map, pid_t pid,
                     const std::optional<std::string> &title)
{
    if (map.override_redirect) {
        return false; // menus, tool tips, drag icons
    }
    const auto windowPid = WindowPid(display, atoms, map.window);
    if (windowPid && *windowPid != static_cast<long>(pid)) {
        return false;
    }
    return !title || WindowTitle(display, atoms, map.window) == *title;
}

int Fail(const std::string &message)
{
    std::cerr << "bench_map_watch: " << message << '\n';
    return 1;
}

int Usage()
{
    std::cerr << "usage: bench_map_watch [--title TITLE] [--timeout-ms N] [--stderr FILE] -- "
                 "PROGRAM [ARGUMENT...]\n";
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    const auto options = WatchCommon::ParseOptions(argc, argv, true);
    if (!options) {
        return Usage();
    }

    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);

    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return Fail("cannot open the X display (is DISPLAY set?)");
    }
    XSetErrorHandler(IgnoreXError);
    int damageEventBase = 0;
    int damageErrorBase = 0;
    if (XDamageQueryExtension(display, &damageEventBase, &damageErrorBase) == False) {
        XCloseDisplay(display);
        return Fail("the X server has no DAMAGE extension");
    }
    const int connection = XConnectionNumber(display);
    fcntl(connection, F_SETFD, FD_CLOEXEC);
    const Window root = XDefaultRootWindow(display);
    const Atoms atoms{
        XInternAtom(display, "_NET_WM_PID", False), XInternAtom(display, "_NET_WM_NAME", False),
        XInternAtom(display, "WM_NAME", False), XInternAtom(display, "CARDINAL", False)};
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False); // the selection is in force before the program starts

    pid_t pid = 0;
    const std::int64_t started = NowMicroseconds();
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

    std::vector<std::pair<Window, Damage>> damages; // one per new top-level, made at its creation
    const auto watchDamage = [&](Window window) {
        for (const auto &[watched, damage] : damages) {
            if (watched == window) {
                return;
            }
        }
        damages.emplace_back(window, XDamageCreate(display, window, XDamageReportNonEmpty));
        XFlush(display);
    };

    Window mainWindow = 0;
    std::int64_t mappedUs = 0;
    long long mappedPeak = 0;
    std::int64_t stoppedUs = 0; // time the program spent stopped for the readings

    const std::int64_t deadline = started + options->timeoutMs * 1'000;
    while (interrupted == 0) {
        while (XPending(display) > 0) {
            XEvent event{};
            XNextEvent(display, &event);
            const std::int64_t now = NowMicroseconds();
            if (event.type == CreateNotify) {
                if (event.xcreatewindow.parent == root && !event.xcreatewindow.override_redirect) {
                    watchDamage(event.xcreatewindow.window);
                }
            } else if (event.type == MapNotify) {
                if (mainWindow != 0 || event.xmap.event != root ||
                    !IsProgramWindow(display, atoms, event.xmap, pid, options->title)) {
                    continue;
                }
                mainWindow = event.xmap.window;
                mappedUs = now - started;
                watchDamage(mainWindow); // in case its creation went unseen
                const auto peak = PeakWhileStopped(pid);
                if (!peak) {
                    return stop("the program ended at its map, or its VmHWM cannot be read");
                }
                mappedPeak = *peak;
                stoppedUs += NowMicroseconds() - now;
            } else if (event.type == damageEventBase + XDamageNotify && mainWindow != 0) {
                XDamageNotifyEvent damage{};
                std::memcpy(&damage, &event, sizeof damage);
                if (damage.drawable != mainWindow) {
                    continue;
                }
                const std::int64_t frameUs = now - started - stoppedUs;
                const auto peak = PeakWhileStopped(pid);
                if (!peak) {
                    return stop("the program ended at its first frame, or its VmHWM cannot be "
                                "read");
                }
                EndProgram(pid);
                XCloseDisplay(display);
                std::printf("startup_us=%lld vmhwm_kib=%lld frame_us=%lld frame_vmhwm_kib=%lld\n",
                            static_cast<long long>(mappedUs), mappedPeak,
                            static_cast<long long>(frameUs), *peak);
                return 0;
            }
        }

        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            XCloseDisplay(display);
            return Fail(mainWindow == 0 ? "the program ended before it mapped a window"
                                        : "the program ended before it drew its window");
        }
        const std::int64_t left = deadline - NowMicroseconds();
        if (left <= 0) {
            return stop(
                std::string(mainWindow == 0 ? "no window was mapped" : "the window was not drawn") +
                " within " + std::to_string(options->timeoutMs) + " ms");
        }
        pollfd wait{connection, POLLIN, 0};
        poll(&wait, 1, static_cast<int>(std::min<std::int64_t>(left / 1'000 + 1, 50)));
    }
    return stop("interrupted");
}
