// SPDX-License-Identifier: MIT
#include "CommandLine.h"
#include "ParentConsole.h"

#include "UserText.h"

#include <array>
#include <cstdio>
#include <vector>

#ifndef QUORVANE_VERSION
#error "QUORVANE_VERSION must be defined by the build from the project version"
#endif

namespace CommandLine {

namespace {

// The same quoting as quorvane-cli's messages: an argument reads alike in both.
using UserText::Quoted;

constexpr std::string_view kProgramName = "quorvane";

struct TQtOption {
    std::string_view Name; // with one dash, as Qt spells it
    bool TakesValue;
    bool ValueMayBeJoined; // -name=value, which Qt reads for these alone
};

// The options that Qt 6's application object and its platform plugins take out of the
// arguments (QGuiApplication, QApplication, and the X11 plugin's own); the help text lists the
// same ones.
constexpr std::array kQtOptions = {
    TQtOption{"-platform", true, false},
    TQtOption{"-platformpluginpath", true, false},
    TQtOption{"-platformtheme", true, false},
    TQtOption{"-plugin", true, false},
    TQtOption{"-qwindowgeometry", true, false},
    TQtOption{"-qwindowtitle", true, false},
    TQtOption{"-qwindowicon", true, false},
    TQtOption{"-reverse", false, false},
    TQtOption{"-session", true, false},
    TQtOption{"-style", true, true},
    TQtOption{"-stylesheet", true, true},
    TQtOption{"-widgetcount", false, false},
    TQtOption{"-display", true, false},
    TQtOption{"-geometry", true, false},
    TQtOption{"-title", true, false},
    TQtOption{"-icon", true, false},
    TQtOption{"-name", true, false},
    TQtOption{"-visual", true, false},
    TQtOption{"-nograb", false, false},
    TQtOption{"-dograb", false, false},
};

TCheckedArguments Failure(const std::string &message)
{
    return {TAction::Fail, std::string(kProgramName) + ": " + message};
}

} // namespace

TCheckedArguments CheckArguments(std::span<const std::string_view> arguments, TOperands operands)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "-h" || argument == "--help") {
            return {TAction::ShowHelp, {}};
        }
        if (argument == "--version") {
            return {TAction::ShowVersion, {}};
        }
        if (argument.size() < 2 || argument[0] != '-') {
            if (operands == TOperands::Ignored) {
                continue;
            }
            return Failure("unexpected argument " + Quoted(argument) + " (see --help)");
        }
        // Qt reads "--platform" as "-platform".
        const std::string_view spelled = argument.starts_with("--") ? argument.substr(1) : argument;
        const auto equals = spelled.find('=');
        const std::string_view name = spelled.substr(0, equals);
        const TQtOption *found = nullptr;
        for (const auto &option : kQtOptions) {
            if (option.Name == name) {
                found = &option;
            }
        }
        if (found == nullptr || (equals != std::string_view::npos && !found->ValueMayBeJoined)) {
            return Failure("unknown option " + Quoted(argument) + " (see --help)");
        }
        if (found->TakesValue && equals == std::string_view::npos) {
            // Qt leaves an option without its value in the arguments; it would do nothing.
            if (i + 1 == arguments.size()) {
                return Failure("option " + Quoted(argument) + " needs a value (see --help)");
            }
            ++i;
        }
    }
    return {TAction::Run, {}};
}

std::string HelpText()
{
    return R"(Usage: quorvane [OPTION]...
Open the Quorvane window, which makes random passwords of 6 to 60 characters,
each character drawn uniformly from the operating system's cryptographic random
source. Nothing is kept between runs and the network is never used. For
passwords on standard output, see quorvane-cli.

  -h, --help                  print this help and exit
      --version               print the version and exit

Qt's options, which every Qt program takes (also with two dashes):
  -platform NAME[:OPTIONS]    the window system plugin: xcb, wayland, offscreen...
  -platformpluginpath PATH    where to look for platform plugins
  -platformtheme NAME         the platform theme plugin
  -plugin NAME                load an input plugin, such as evdevtouch
  -qwindowgeometry GEOMETRY   the window's place, as WIDTHxHEIGHT+X+Y
  -qwindowtitle TITLE         the window's title
  -qwindowicon FILE           the window's icon
  -reverse                    lay the window out from right to left
  -session ID                 restore a session (the session manager passes it)
  -style NAME                 the widget style, also -style=NAME
  -stylesheet FILE            a Qt style sheet, also -stylesheet=FILE
  -widgetcount                at the end, print how many widgets were left
On X11 (the xcb plugin):
  -display DISPLAY            the X server to connect to, instead of $DISPLAY
  -geometry GEOMETRY          the same as -qwindowgeometry
  -title TITLE                the same as -qwindowtitle
  -icon FILE                  the same as -qwindowicon
  -name NAME                  the instance part of the window's WM_CLASS
  -visual ID                  the X visual to draw with
  -nograb                     never grab the mouse or the keyboard
  -dograb                     grab them even under a debugger

Exit status: 0 when the window was closed, 1 when no window could be opened,
2 for a bad option (then no window is opened). On Windows a file passed to the
program is not read, and with no console to answer on the window opens.
)";
}

std::string VersionText()
{
    return std::string(kProgramName) + " " + QUORVANE_VERSION + "\n";
}

std::optional<int> HandleBeforeStart(int argc, const char *const *argv)
{
    std::vector<std::string_view> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    const TCheckedArguments checked = CheckArguments(arguments);
    if (checked.Action == TAction::Run || !ConsoleReached()) {
        return std::nullopt;
    }
    switch (checked.Action) {
    case TAction::Run:
        return std::nullopt;
    case TAction::ShowHelp:
    case TAction::ShowVersion: {
        const std::string text = checked.Action == TAction::ShowHelp ? HelpText() : VersionText();
        const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
        return std::fflush(stdout) == 0 && written ? kExitSuccess : 1;
    }
    case TAction::Fail:
        static_cast<void>(std::fprintf(stderr, "%s\n", checked.Error.c_str()));
        return kExitUsage;
    }
    return kExitUsage;
}

} // namespace CommandLine
