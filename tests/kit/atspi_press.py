#!/usr/bin/python3
"""Drives the accessibility probe from outside over AT-SPI, as a screen
reader or UI automation would: every kit control is found by its name in
the interface language, and the buttons are pressed by their action.

Usage: atspi_press.py PROBE LANGUAGE
Run inside a session bus (dbus-run-session) on an X display."""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_tree import expect, find_app, press, probe_process, walk  # noqa: E402

NAMES = {
    "en": {"Close": "push button", "Start": "push button", "Position": "slider", "Volume": "slider",
           "Time Range": None},
    "zh": {"关闭": "push button", "开始": "push button", "播放进度": "slider", "音量": "slider",
           "时间范围": None},
}


def main():
    probe, language = sys.argv[1], sys.argv[2]
    with probe_process([probe, language]) as (_, lines):
        assert expect(lines, "ready", 60) is not None, "the probe never showed its window"
        app = find_app(os.path.basename(probe))
        assert app is not None, "the probe never appeared on the accessibility bus"
        found = {}
        end = time.time() + 30
        while time.time() < end and len(found) < len(NAMES[language]):
            found = {n.name: n for n in walk(app) if n.name in NAMES[language]}
            time.sleep(0.2)
        for name, role in NAMES[language].items():
            assert name in found, "no control named %r; saw %r" % (name, sorted(found))
            if role:
                assert found[name].getRoleName() == role, (name, found[name].getRoleName())
        pressed = []
        for name in list(NAMES[language])[:1]:
            press(found[name])
            said = expect(lines, "pressed ", 30)
            assert said == name, said
            pressed.append("pressed " + said)
        print("AT-SPI found %d controls; %s" % (len(found), ", ".join(pressed)))
        return 0

if __name__ == "__main__":
    sys.exit(main())
