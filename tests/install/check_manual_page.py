#!/usr/bin/env python3
"""Checks a generated manual page against the program it documents.

    check_manual_page.py PROGRAM PAGE WORD...

The page must format without a warning (as lintian checks it), hold the
sections a manual page needs, and say every option and every exit status
in the words `PROGRAM --help` prints. Each WORD must appear in the page too
(the environment variables it has to name).
"""
import os
import re
import subprocess
import sys


def squeezed(text):
    # groff's typographic dashes and quotes read as the plain ones.
    for fancy, plain in (("\u2010", "-"), ("\u2212", "-"), ("\u2019", "'"), ("\u2018", "'"),
                         ("\u201c", '"'), ("\u201d", '"')):
        text = text.replace(fancy, plain)
    return " ".join(text.split())


def help_blocks(help_text):
    """The option entries and the exit statuses of --help, each as one line."""
    options, statuses = [], []
    current = None
    in_exit = False
    for line in help_text.splitlines():
        if line == "Exit status:":
            in_exit = True
            current = None
            continue
        if not line.strip():
            current = None
            in_exit = False
            continue
        if in_exit and re.match(r"  \d", line):
            statuses.append(line)
            current = statuses
        elif not in_exit and re.match(r"  (-\w, |    )--\w", line):
            options.append(line)
            current = options
        elif current is not None and line.startswith("       "):
            current[-1] += " " + line
        else:
            current = None
    return [squeezed(o) for o in options], [squeezed(s) for s in statuses]


def main():
    program, page, words = sys.argv[1], sys.argv[2], sys.argv[3:]
    failures = []
    env = dict(os.environ, LC_ALL="C.UTF-8", MANROFFSEQ="", MANWIDTH="80")
    env.pop("QT_QPA_PLATFORM", None)

    lint = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page],
                          env=env, capture_output=True, text=True)
    if lint.returncode != 0 or lint.stderr.strip():
        failures.append("formatting warns: " + lint.stderr.strip())

    # Wide enough that no paragraph is broken or hyphenated.
    env["MANWIDTH"] = "2000"
    shown = subprocess.run(["man", "-l", page], env=env, capture_output=True, text=True).stdout
    text = squeezed(shown)
    for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "ENVIRONMENT",
                    "FILES", "EXAMPLES", "SEE ALSO"):
        if not re.search(r"^" + section + r"$", shown, re.M):
            failures.append("no section " + section)

    help_text = subprocess.run([program, "--help"], env=env, capture_output=True,
                               text=True).stdout
    options, statuses = help_blocks(help_text)
    if not options:
        failures.append("no option found in --help")
    for entry in options + statuses:
        if entry not in text:
            failures.append("the page lacks: " + entry)
    for word in words:
        if word not in text:
            failures.append("the page does not name " + word)

    for failure in failures:
        print("FAIL: " + failure)
    if not failures:
        print("%s: %d options and %d exit statuses as --help says them" %
              (os.path.basename(page), len(options), len(statuses)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
