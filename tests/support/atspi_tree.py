"""What the AT-SPI tests share: starting a probe program with its
accessibility on, reading the lines it prints, finding it on the
accessibility bus and walking its tree of accessible objects, as a screen
reader does."""
import contextlib
import os
import queue
import subprocess
import threading
import time

import pyatspi


@contextlib.contextmanager
def probe_process(args):
    """Runs `args` with Qt's accessibility on; yields the process and a
    queue of the lines it prints. The process is killed if still running
    at the end."""
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    proc = subprocess.Popen(args, env=env, stdout=subprocess.PIPE, text=True)
    lines = queue.Queue()
    threading.Thread(target=lambda: [lines.put(line.strip()) for line in proc.stdout], daemon=True).start()
    try:
        yield proc, lines
    finally:
        if proc.poll() is None:
            proc.kill()
        proc.wait()


def expect(lines, prefix, timeout):
    """The rest of the probe's next line that starts with `prefix`, passing
    over the engine's own diagnostics; None when none came in time."""
    end = time.time() + timeout
    while time.time() < end:
        try:
            line = lines.get(timeout=max(0.1, end - time.time()))
        except queue.Empty:
            return None
        if line.startswith(prefix):
            return line[len(prefix):]
    return None


def find_app(name, timeout=30):
    end = time.time() + timeout
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    return None


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def find_named(app, name, role=None, timeout=30):
    """The first object named `name` (and of role `role`, a role name such
    as "push button") that shows up within `timeout` seconds, or None."""
    end = time.time() + timeout
    while time.time() < end:
        for node in walk(app):
            if node.name == name and (role is None or node.getRoleName() == role):
                return node
        time.sleep(0.2)
    return None


def press(node):
    action = node.queryAction()
    assert action.nActions > 0, node.name
    action.doAction(0)
