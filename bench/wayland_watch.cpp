// SPDX-License-Identifier: MIT
// Starts a program as a Wayland client and reports the time from its start to the first frame of
// its main window, its peak resident memory (VmHWM) then, and which graphics drivers it has
// mapped by then.
//
//   bench_wayland_watch [--timeout-ms N] [--stderr FILE] -- PROGRAM [ARGUMENT...]
//
// Prints one line "frame_us=N frame_vmhwm_kib=N drivers=NAME,NAME" (drivers=none where no mapped
// file's name holds "dri" or "LLVM": no Mesa driver, no LLVM) and exits 0. Any failure (the
// program not starting, ending early, or drawing nothing in time) exits 1 with a message on
// stderr.
//
// A compositor does not tell other clients about a window, so the program tells: it is started
// with WAYLAND_DEBUG=client, and libwayland writes each request it sends to standard error as it
// sends it. The first frame is the first commit of a surface that has been given an xdg_surface
// role (a window, not a cursor) after a buffer has been attached to it; it is taken when its line
// is read, as the X watcher takes an X DAMAGE event when it arrives. The program is then stopped
// while its VmHWM and its mappings are read, and ended with SIGTERM (SIGKILL if it has not gone
// within two seconds). Whatever else the program writes to standard error goes to FILE. Times
// come from CLOCK_MONOTONIC.
#include "ProcessWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using WatchCommon::EndProgram;
using WatchCommon::NowMicroseconds;
using WatchCommon::PeakResidentKib;
using WatchCommon::StartProgram;
using WatchCommon::WhileStopped;

int Fail(const std::string &message)
{
    std::cerr << "bench_wayland_watch: " << message << '\n';
    return 1;
}

int Usage()
{
    std::cerr << "usage: bench_wayland_watch [--timeout-ms N] [--stderr FILE] -- PROGRAM "
                 "[ARGUMENT...]\n";
    return 2;
}

// The object id after `prefix` in `text` ("wl_surface@" in "wl_surface@7.commit()": 7), or 0.
unsigned ObjectId(std::string_view text, std::string_view prefix)
{
    const auto at = text.find(prefix);
    if (at == std::string_view::npos) {
        return 0;
    }
    return static_cast<unsigned>(std::strtoul(text.data() + at + prefix.size(), nullptr, 10));
}

// Follows the requests the program sends, as libwayland writes them:
//   -> xdg_wm_base@3.get_xdg_surface(new id xdg_surface@13, wl_surface@7)
//   -> wl_surface@7.attach(wl_buffer@19, 0, 0)
//   -> wl_surface@7.commit()
class TRequests {
public:
    // Takes one line; true when it is the first frame of a window.
    bool Take(std::string_view line)
    {
        const auto arrow = line.find(" -> ");
        if (arrow == std::string_view::npos) {
            return false;
        }
        const std::string_view request = line.substr(arrow + 4);
        if (request.find(".get_xdg_surface(") != std::string_view::npos) {
            windows_.insert(ObjectId(request.substr(request.find('(')), "wl_surface@"));
        } else if (request.rfind("wl_surface@", 0) == 0) {
            const unsigned surface = ObjectId(request, "wl_surface@");
            if (!windows_.contains(surface)) {
                return false;
            }
            if (request.find(".attach(") != std::string_view::npos) {
                if (request.find(".attach(nil") == std::string_view::npos) {
                    attached_.insert(surface);
                } else {
                    attached_.erase(surface);
                }
            } else if (request.find(".commit()") != std::string_view::npos) {
                return attached_.contains(surface);
            }
        }
        return false;
    }

private:
    std::set<unsigned> windows_;
    std::set<unsigned> attached_;
};

// The names of the mapped files of the program whose names hold "dri" (Mesa's DRI drivers) or
// "LLVM" (the shader compiler they load), joined by commas, or "none".
std::string GraphicsDrivers(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> names;
    std::string line;
    while (std::getline(maps, line)) {
        const auto slash = line.rfind('/');
        if (slash == std::string::npos) {
            continue;
        }
        std::string name = line.substr(slash + 1);
        if (name.find("dri") != std::string::npos || name.find("LLVM") != std::string::npos) {
            names.insert(std::move(name));
        }
    }
    std::string joined;
    for (const std::string &name : names) {
        joined += (joined.empty() ? "" : ",") + name;
    }
    return joined.empty() ? "none" : joined;
}

} // namespace

int main(int argc, char *argv[])
{
    const auto options = WatchCommon::ParseOptions(argc, argv, false);
    if (!options) {
        return Usage();
    }
    std::ofstream programErrors(options->stderrPath, std::ios::app);
    if (!programErrors) {
        return Fail("cannot open " + options->stderrPath);
    }

    std::array<int, 2> pipeEnds{-1, -1};
    if (pipe2(pipeEnds.data(), O_CLOEXEC) != 0) {
        return Fail(std::string("pipe2: ") + std::strerror(errno));
    }
    setenv("WAYLAND_DEBUG", "client", 1);
    pid_t pid = 0;
    const std::int64_t started = NowMicroseconds();
    const int spawnError = StartProgram(options->command, pipeEnds[1], pid);
    close(pipeEnds[1]);
    if (spawnError != 0) {
        close(pipeEnds[0]);
        return Fail(std::string("cannot start ") + options->command.front() + ": " +
                    std::strerror(spawnError));
    }
    const auto stop = [&](const std::string &message) {
        EndProgram(pid);
        close(pipeEnds[0]);
        return Fail(message);
    };

    TRequests requests;
    std::string pending; // read but not yet a whole line
    const std::int64_t deadline = started + options->timeoutMs * 1'000;
    for (;;) {
        const std::int64_t left = deadline - NowMicroseconds();
        if (left <= 0) {
            return stop("no frame was drawn within " + std::to_string(options->timeoutMs) + " ms");
        }
        pollfd wait{pipeEnds[0], POLLIN, 0};
        if (poll(&wait, 1, static_cast<int>(left / 1'000 + 1)) < 0 && errno != EINTR) {
            return stop(std::string("poll: ") + std::strerror(errno));
        }
        std::array<char, 4096> buffer{};
        const ssize_t got = read(pipeEnds[0], buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return stop(std::string("read: ") + std::strerror(errno));
        }
        if (got == 0) {
            return stop("the program ended before it drew its window");
        }
        const std::int64_t now = NowMicroseconds();
        pending.append(buffer.data(), static_cast<std::size_t>(got));
        std::size_t begin = 0;
        for (std::size_t end = pending.find('\n'); end != std::string::npos;
             begin = end + 1, end = pending.find('\n', begin)) {
            const std::string_view line(pending.data() + begin, end - begin);
            // libwayland's lines ("[1047854.407]  -> wl_surface@7.commit()") are ours to read,
            // the rest the program's own.
            if (line.rfind('[', 0) != 0 || line.find("] ") == std::string_view::npos ||
                line.find('@') == std::string_view::npos) {
                programErrors << line << '\n';
            }
            if (!requests.Take(line)) {
                continue;
            }
            long long peak = -1;
            std::string drivers;
            const bool read = WhileStopped(pid, [&] {
                peak = PeakResidentKib(pid).value_or(-1);
                drivers = GraphicsDrivers(pid);
            });
            if (!read || peak < 0) {
                return stop("the program ended at its first frame, or its VmHWM cannot be read");
            }
            EndProgram(pid);
            close(pipeEnds[0]);
            std::printf("frame_us=%lld frame_vmhwm_kib=%lld drivers=%s\n",
                        static_cast<long long>(now - started), peak, drivers.c_str());
            return 0;
        }
        pending.erase(0, begin);
    }
}
