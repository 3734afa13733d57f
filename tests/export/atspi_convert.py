#!/usr/bin/python3
"""A whole conversion driven from outside over AT-SPI, as a screen reader or
UI automation would: the converter's Start button pressed by its name in the
interface language, the finish question answered by its Cancel button, and
the converter closed by its Close button. The job must have written its
output into the output folder, and the program must end.

Usage: atspi_convert.py PROBE LANGUAGE
Run inside a session bus (dbus-run-session) on an X display."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_tree import expect, find_app, find_named, press, probe_process  # noqa: E402

NAMES = {
    "en": {"start": "Start", "finish": "Finish", "cancel": "Cancel", "close": "Close"},
    "zh": {"start": "开始", "finish": "完成", "cancel": "取消", "close": "关闭"},
}


def main():
    probe, language = sys.argv[1], sys.argv[2]
    names = NAMES[language]
    with tempfile.TemporaryDirectory(prefix="kuvo-atspi-") as work, \
            probe_process([probe, work, language]) as (proc, lines):
        assert expect(lines, "ready", 60) is not None, "the converter never showed its clip"
        app = find_app(os.path.basename(probe))
        assert app is not None, "the probe never appeared on the accessibility bus"

        start = find_named(app, names["start"], "push button")
        assert start is not None, "no Start button"
        press(start)
        output = expect(lines, "finished ", 90)
        assert output is not None, "the job never finished"

        finish = find_named(app, names["finish"])
        assert finish is not None, "no finish question"
        cancel = find_named(finish, names["cancel"], "push button")
        assert cancel is not None, "the finish question has no Cancel button"
        press(cancel)

        close = find_named(app, names["close"], "push button")
        assert close is not None, "no Close button"
        press(close)
        assert proc.wait(timeout=30) == 0, "the program did not end after Close"

        assert os.path.dirname(output) == os.path.join(work, "out"), output
        assert os.path.getsize(output) > 0, output
        print("AT-SPI converted %s" % os.path.basename(output))
        return 0

if __name__ == "__main__":
    sys.exit(main())
