# SPDX-License-Identifier: MIT
"""A pointer of Mutter's remote desktop interface, for check-wayland-mutter.sh.

Mutter ends a remote desktop session when the bus connection that made it goes, so one process
holds it for the whole test. It answers "ready" once the pointer is there, then reads commands
from standard input, one a line, and answers "done" to each once the window has had time to
get the events:
  move DX DY   moves the pointer by DX, DY pixels
  click        presses and releases the left button
"""
import sys
import time

import dbus

SERVICE = 'org.gnome.Mutter.RemoteDesktop'
LEFT_BUTTON = 272  # BTN_LEFT of linux/input-event-codes.h
# Headless Mutter 43 passes on a long relative move late or not at all, short ones at once.
STEP = 10

bus = dbus.SessionBus()
manager = dbus.Interface(bus.get_object(SERVICE, '/org/gnome/Mutter/RemoteDesktop'), SERVICE)
session = dbus.Interface(bus.get_object(SERVICE, manager.CreateSession()), SERVICE + '.Session')
session.Start()
# The pointer joins the seat a moment after the session starts; moves before that are lost.
time.sleep(1)
print('ready', flush=True)
for line in sys.stdin:
    words = line.split()
    if words and words[0] == 'move':
        dx, dy = int(words[1]), int(words[2])
        while dx or dy:
            step_x = max(-STEP, min(STEP, dx))
            step_y = max(-STEP, min(STEP, dy))
            session.NotifyPointerMotionRelative(float(step_x), float(step_y))
            time.sleep(0.02)
            dx -= step_x
            dy -= step_y
    elif words and words[0] == 'click':
        session.NotifyPointerButton(LEFT_BUTTON, True)
        time.sleep(0.05)
        session.NotifyPointerButton(LEFT_BUTTON, False)
    time.sleep(0.2)
    print('done', flush=True)
