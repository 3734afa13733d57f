"""What the AT-SPI tests share: finding a program on the accessibility bus
and walking its tree of accessible objects, as a screen reader does."""
import time

import pyatspi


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
