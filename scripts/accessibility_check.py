#!/usr/bin/python3
"""Reads the window and its exit question through AT-SPI, as a screen reader
does, and answers the question with No.

Checks that the message box offers its message (the dialog's description and
a text element), that the status pane, both progress bars and the preview
have accessible text, and prints what it read. Exit status 0 when all is there.
"""

import sys
import time

import pyatspi

APP = "Pelmark"


def walk(node, depth=0, limit=12):
    if node is None or depth > limit:
        return
    yield node
    for i in range(node.childCount):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1, limit)


def text_of(node):
    try:
        t = node.queryText()
        return t.getText(0, t.characterCount)
    except Exception:
        return None


def find_app(deadline):
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == APP:
                return app
        time.sleep(0.3)
    return None


def main():
    deadline = time.time() + 40
    app = find_app(deadline)
    if app is None:
        print("no application named %s on the accessibility bus" % APP)
        return 1
    failures = []

    # The exit question: a dialog whose description is its message.
    dialog = None
    while time.time() < deadline and dialog is None:
        for node in walk(app):
            if node.getRoleName() == "dialog" and "exit" in (node.description or ""):
                dialog = node
                break
        if dialog is None:
            time.sleep(0.3)
    if dialog is None:
        print("the exit question was not found")
        return 1
    print("exit question: name %r, description %r" % (dialog.name, dialog.description))
    texts = [n for n in walk(dialog) if n.getRoleName() in ("label", "static")]
    for n in texts:
        print("exit question text element: role %s, name %r, text %r"
              % (n.getRoleName(), n.name, text_of(n)))
    if dialog.description != "Do you really want to exit?":
        failures.append("dialog description")
    if not any(n.name == "Do you really want to exit?" and text_of(n) == n.name for n in texts):
        failures.append("message text element")
    buttons = [n for n in walk(dialog) if n.getRoleName() == "push button"]
    print("exit question buttons: %s" % ", ".join(b.name for b in buttons))

    # The main window's own texts.
    frame = None
    for node in walk(app, limit=1):
        if node.getRoleName() == "frame":
            frame = node
    wanted = {"status pane": None, "File progress:": None, "Total files progress:": None,
              "File preview": None}
    for node in walk(frame):
        role = node.getRoleName()
        if role == "status bar":
            for pane in walk(node, limit=3):
                if pane.getRoleName() in ("label", "static") and pane.name == "Pelmark":
                    wanted["status pane"] = pane
                    break
        if role == "progress bar" and node.name in wanted:
            wanted[node.name] = node
        if node.name == "File preview":
            wanted["File preview"] = node
    for key, node in wanted.items():
        if node is None:
            failures.append(key)
            print("%s: not found" % key)
        else:
            print("%s: role %s, name %r, description %r, text %r"
                  % (key, node.getRoleName(), node.name, node.description, text_of(node)))
            if key != "status pane" and not node.description:
                failures.append(key + " description")
            if key == "status pane" and text_of(node) != "Pelmark":
                failures.append("status pane text")

    # Answer No, as a screen-reader user would, through the button's action.
    no = [b for b in buttons if b.name == "No"]
    if no:
        action = no[0].queryAction()
        action.doAction(0)
        print("pressed No")
    else:
        failures.append("No button")

    if failures:
        print("missing: " + ", ".join(failures))
        return 1
    print("all read")
    return 0


if __name__ == "__main__":
    sys.exit(main())
