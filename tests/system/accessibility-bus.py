# SPDX-License-Identifier: MIT
# The window as a screen reader sees it on the AT-SPI bus, driven through pyatspi: run by
# check-accessibility.sh inside its private D-Bus session, with the program already started.
#   accessibility-bus.py whole SCRATCH ADDRESS   the tree, the field, Generate, Copy, the link, Exit
#   accessibility-bus.py appears                 waits for the window to appear, then Exit
# Fails with a line on standard error for every check that does not hold, going on where it can.
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
import pyatspi  # noqa: E402

TIMEOUT = 10.0


problems = []


def problem(message):
    """A check that does not hold; the others still run."""
    print("accessibility-bus: " + message, file=sys.stderr)
    problems.append(message)


def fail(message):
    """A check that does not hold, after which the rest cannot run."""
    problem(message)
    sys.exit(1)


def pump(seconds):
    """Lets pyatspi deliver the events that arrived."""
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        time.sleep(0.01)


def wait_for(what, found):
    end = time.monotonic() + TIMEOUT
    while time.monotonic() < end:
        value = found()
        if value:
            return value
        pump(0.05)
    fail("timed out waiting for " + what)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == "Quorvane":
            return app
    return None


def descendants(accessible):
    for child in accessible:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def find(root, role, name=None):
    for accessible in descendants(root):
        if accessible.getRoleName() == role and (name is None or accessible.name == name):
            return accessible
    return None


def press(accessible):
    action = accessible.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        problem("%s %r has no Press action (%s)" % (accessible.getRoleName(), accessible.name, names))
        return
    action.doAction(names.index("Press"))


def states(accessible):
    return set(accessible.getState().getStates())


def text_of(accessible):
    return accessible.queryText().getText(0, -1)


def clipboard():
    return subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True,
                          text=True, timeout=5, check=False).stdout


def check_whole(scratch, address):
    app = wait_for("the window on the bus", application)

    # Every control by role and name, as a screen reader reads the window.
    wait_for("the window's controls", lambda: find(app, "push button", "Exit"))
    controls = {}
    for role, name in [("text", "Password:"), ("spin button", "Password Size:"),
                       ("check box", "Include Numbers"), ("check box", "Include Symbols"),
                       ("check box", "Uppercase Only"), ("push button", "Generate"),
                       ("push button", "Copy"), ("push button", "Exit"), ("link", address)]:
        controls[name] = find(app, role, name)
        if controls[name] is None:
            problem("no %s %r in the window" % (role, name))
    for name in ("Password:", "Password Size:", "Generate", "Copy", "Exit"):
        if controls[name] is None:
            fail("the rest needs %r" % name)

    # The length through the Value interface, as an assistive tool reads and sets it.
    length = controls["Password Size:"].queryValue()
    if (length.minimumValue, length.maximumValue, length.currentValue) != (6, 60, 12):
        problem("the length field's value is %s in %s..%s, not 12 in 6..60"
                % (length.currentValue, length.minimumValue, length.maximumValue))
    length.currentValue = 20

    # Generate: a notification tells the new password's strength, never the password.
    announced = []
    pyatspi.Registry.registerEventListener(
        lambda event: announced.append((event.source.getRoleName(), event.source.name)),
        "object:state-changed:showing")
    press(controls["Generate"])
    field = controls["Password:"]
    password = wait_for("a password in the field", lambda: text_of(field))
    if len(password) != 20:
        problem("Generate after the length was set to 20 gave %d characters" % len(password))
    pump(0.5)
    notes = [message for role, message in announced if role == "notification"]
    if len(notes) != 1 or not notes[0].startswith("New password generated. Strength: "):
        problem("Generate announced %s, not one notification of its strength" % announced)
    elif password in notes[0]:
        problem("the announcement speaks the password")

    # The field: read-only text to read, focusable, with no way to write into it.
    interfaces = pyatspi.listInterfaces(field)
    if "Text" not in interfaces or "EditableText" in interfaces:
        problem("the password field offers %s" % interfaces)
    field_states = states(field)
    if pyatspi.STATE_READ_ONLY not in field_states or pyatspi.STATE_FOCUSABLE not in field_states \
            or pyatspi.STATE_EDITABLE in field_states:
        problem("the password field's states are %s" % sorted(map(str, field_states)))
    if field.queryText().caretOffset != 0:
        problem("the caret is not at the start of a new password")
    # Writes as any program on the bus may send them, past the interfaces it offers.
    for write in (lambda: Atspi.EditableText.set_text_contents(field, "TAMPERED"),
                  lambda: Atspi.EditableText.insert_text(field, 0, "TAMPERED", 8),
                  lambda: Atspi.EditableText.delete_text(field, 0, 5)):
        try:
            write()
        except GLib.Error:
            pass
    pump(0.2)
    if text_of(field) != password:
        problem("a write through the bus changed the password to %r" % text_of(field))

    # Copy copies what Generate made; its box is answered through the bus too.
    press(controls["Copy"])
    box = wait_for("the Copy box", lambda: find(app, "alert") or find(app, "dialog"))
    copied = clipboard()
    if copied != password:
        problem("Copy put %r on the clipboard, not the generated password" % copied)
    press(wait_for("the box's OK button", lambda: find(box, "push button", "OK")))

    # The link opens the address through its action.
    link = controls[address]
    if link is not None:
        check_link(link, scratch, address)

    press(controls["Exit"])
    if problems:
        sys.exit(1)


def check_link(link, scratch, address):
    if "Text" not in pyatspi.listInterfaces(link) or text_of(link) != address:
        problem("the link's text is not its address")
    if pyatspi.STATE_FOCUSABLE in states(link):
        problem("the link is in the Tab order")
    press(link)
    opened_file = scratch + "/opened"

    def opened():
        try:
            with open(opened_file, encoding="utf-8") as stream:
                return stream.read().strip()
        except FileNotFoundError:
            return ""
    if wait_for("the link to open", opened) != address:
        problem("the link opened %r" % opened())


def check_appears():
    app = wait_for("the window on the bus after the status turned on", application)
    press(wait_for("the Exit button", lambda: find(app, "push button", "Exit")))


def main():
    if sys.argv[1] == "whole":
        check_whole(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "appears":
        check_appears()
    elif sys.argv[1] == "absent":
        pump(0.5)
        if application() is not None:
            fail("the window is on the bus while no assistive tool is on")
    else:
        fail("unknown check " + sys.argv[1])


main()
