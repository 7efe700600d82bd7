#!/usr/bin/env python3
"""Fails when a test uses a Qt Test check macro.

The tests are GoogleTest programs. A Qt check (QCOMPARE, QVERIFY, QTRY_...)
inside a GoogleTest test only returns from the function when it fails: no
failure is recorded, and the test passes whatever happened. Wait with
EXPECT_TRUE(QTest::qWaitFor(...)) and check with EXPECT_/ASSERT_ instead.

Usage: qt_check_macros.py FOLDER...   (every .cpp and .h below them)
"""

import os
import re
import sys

MACRO = re.compile(
    r"\b(QCOMPARE\w*|QVERIFY\w*|QTRY_\w+|QFAIL|QEXPECT_FAIL|QSKIP|QFETCH\w*|QBENCHMARK\w*)\s*\(")


def scan(root):
    found = []
    for folder, _, files in os.walk(root):
        for name in sorted(files):
            if not name.endswith((".cpp", ".h", ".hpp", ".cc")):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = MACRO.search(line)
                    if m:
                        found.append(f"{path}:{number}: Qt check macro {m.group(1)}")
    return found


def main():
    found = []
    for root in sys.argv[1:]:
        found += scan(root)
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} Qt check macro(s): use gtest assertions "
              "(EXPECT_TRUE(QTest::qWaitFor(...)) to wait)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
