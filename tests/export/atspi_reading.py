#!/usr/bin/python3
"""What a screen reader reads and sets beyond the controls' names, over
AT-SPI, with the converter and a main window open on one clip: the times
the labels show, the trim range's two ends as sliders with values and
actions, the quality list called by its name, the view-mode, Direction and
Record buttons' checked state, and the main window as a frame.

Usage: atspi_reading.py PROBE LANGUAGE
Run inside a session bus (dbus-run-session) on an X display."""
import os
import re
import sys
import tempfile
import time

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_tree import expect, find_app, find_named, probe_process, walk  # noqa: E402

NAMES = {
    "en": {"product": "Kuvo Player", "current": "Current time", "total": "Total time",
           "start": "Start time", "end": "End time", "range": "Time Range",
           "lower": "Start of the range", "upper": "End of the range", "quality": "Video Quality:",
           "medium": "Medium", "direction": "Direction", "record": "Record",
           "modes": ["Sphere", "Tile", "Planet", "Halfball", "Indome", "Layer"]},
    "zh": {"product": "Kuvo Player", "current": "当前时间", "total": "总时长",
           "start": "开始时间", "end": "结束时间", "range": "时间范围",
           "lower": "范围起点", "upper": "范围终点", "quality": "视频质量:",
           "medium": "中", "direction": "方向", "record": "录屏",
           "modes": ["球面", "平铺", "小行星", "半球", "穹顶", "展开"]},
}
CLOCK = re.compile(r"^\d\d:\d\d:\d\d$")
TENTHS = re.compile(r"^\d\d:\d\d:\d\d\.\d$")


def shown(node):
    """What a label shows, read through its text interface."""
    text = node.queryText()
    return text.getText(0, text.characterCount)


def states(node):
    """The node's states as the program says them now, not as the bus
    client cached them."""
    node.clear_cache()
    return node.getState()


def checked(node):
    return states(node).contains(pyatspi.STATE_CHECKED)


def wait_until(condition, timeout=10):
    end = time.time() + timeout
    while time.time() < end:
        if condition():
            return True
        time.sleep(0.1)
    return condition()


def main():
    probe, language = sys.argv[1], sys.argv[2]
    n = NAMES[language]
    with tempfile.TemporaryDirectory(prefix="kuvo-atspi-") as work, \
            probe_process([probe, work, language, "main"]) as (proc, lines):
        assert expect(lines, "ready", 90) is not None, "the windows never showed the clip"
        app = find_app(os.path.basename(probe))
        assert app is not None, "the probe never appeared on the accessibility bus"

        main_window = find_named(app, n["product"], "frame")
        assert main_window is not None, "the main window is not a frame: %r" % [
            (c.name, c.getRoleName()) for c in app]

        # Times: the label's name says which, its text what it shows.
        for key, pattern in (("current", CLOCK), ("total", CLOCK), ("start", TENTHS), ("end", TENTHS)):
            label = find_named(app, n[key], "label")
            assert label is not None, "no label %r" % n[key]
            assert pattern.match(shown(label)), (n[key], shown(label))
        end_label = find_named(app, n["end"], "label")
        assert shown(end_label) != "00:00:00.0", "the clip's end is not shown"

        # The range: a group of two sliders, one per end.
        group = find_named(app, n["range"])
        assert group is not None and group.childCount == 2, "the range has no ends"
        lower = find_named(group, n["lower"], "slider")
        upper = find_named(group, n["upper"], "slider")
        assert lower is not None and upper is not None, [c.name for c in group]
        assert (lower.queryValue().currentValue, upper.queryValue().currentValue) == (0, 100)
        assert upper.queryValue().maximumValue == 100
        before = shown(end_label)
        actions = upper.queryAction()
        names = [actions.getName(i) for i in range(actions.nActions)]
        assert "Decrease" in names, names
        actions.doAction(names.index("Decrease"))
        assert wait_until(lambda: upper.queryValue().currentValue == 99), upper.queryValue().currentValue
        assert wait_until(lambda: shown(end_label) != before), "the end time did not follow"
        lower.queryValue().currentValue = 40
        assert wait_until(lambda: lower.queryValue().currentValue == 40), lower.queryValue().currentValue
        start_label = find_named(app, n["start"], "label")
        assert wait_until(lambda: shown(start_label) != "00:00:00.0"), "the start time did not follow"
        # The ends never cross: the lower one stops short of the upper.
        lower.queryValue().currentValue = 100
        assert wait_until(lambda: lower.queryValue().currentValue == 98), lower.queryValue().currentValue

        # The quality list is called by its name; the choice is its value.
        quality = find_named(app, n["quality"], "combo box")
        assert quality is not None, "no list named %r: %r" % (
            n["quality"], [x.name for x in walk(app) if x.getRoleName() == "combo box"])

        # Buttons that show a state: one view mode chosen; Direction and
        # Record not (yet) on.
        modes = [find_named(app, m, timeout=5) for m in n["modes"]]
        assert all(m is not None for m in modes), n["modes"]
        assert sum(checked(m) for m in modes) == 1, [(m.name, states(m).getStates()) for m in modes]
        for key in ("direction", "record"):
            button = find_named(app, n[key], timeout=5)
            assert button is not None, n[key]
            # A button with a state (Qt's bridge says so by the role).
            assert button.getRoleName() in ("check box", "toggle button"), (n[key], button.getRoleName())
            assert not checked(button), n[key]
        direction = find_named(app, n["direction"], timeout=5)
        direction.queryAction().doAction(0)
        assert wait_until(lambda: checked(direction)), "Direction pressed does not read as on"

        proc.kill()
        print("AT-SPI read times, the range's ends, the quality list, checked buttons and the frame")
        return 0


if __name__ == "__main__":
    sys.exit(main())
