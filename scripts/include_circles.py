#!/usr/bin/env python3
"""Fails when the sources include each other in a circle.

A header and its source file count as one unit (src/recovery/entry_scanner.h
and .cpp are the unit recovery/entry_scanner). Unit A depends on unit B when
either file of A includes a header of B with #include "...". Every group of
units that reach each other through such includes (a strongly connected
component of more than one unit) is a circle.

Circles that were there before this check are listed in ALLOWED, each as
the exact set of its units. An entry is removed as its circle is broken: the
list only ever shrinks. The check fails on a circle not in the list, and on
an entry whose circle is no longer there (or has changed), so the list
always says exactly what is left.
"""

import os
import re
import sys

# Remove an entry as soon as its circle is broken; never add one.
ALLOWED = []

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def units(src):
    found = {}
    for folder, _, files in os.walk(src):
        for name in files:
            stem, ext = os.path.splitext(name)
            if ext not in ('.h', '.cpp'):
                continue
            path = os.path.join(folder, name)
            unit = os.path.relpath(os.path.join(folder, stem), src).replace(os.sep, '/')
            found.setdefault(unit, []).append(path)
    return found


def edges(src, found):
    graph = {unit: set() for unit in found}
    for unit, paths in found.items():
        for path in paths:
            with open(path, encoding='utf-8', errors='replace') as f:
                text = f.read()
            for included in INCLUDE.findall(text):
                # Includes are written from src/, or beside the including file.
                candidates = [included,
                              os.path.relpath(os.path.join(os.path.dirname(path), included), src)]
                for candidate in candidates:
                    target = os.path.splitext(candidate.replace(os.sep, '/'))[0]
                    if target in graph and target != unit:
                        graph[unit].add(target)
                        break
    return graph


def circles(graph):
    """Tarjan's strongly connected components, without recursion."""
    index, low, on_stack, stack, result = {}, {}, set(), [], []
    counter = 0
    for root in sorted(graph):
        if root in index:
            continue
        work = [(root, iter(sorted(graph[root])))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph[child]))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    result.append(frozenset(component))
    return result


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), '..', 'src')
    found = circles(edges(src, units(src)))
    allowed = [frozenset(entry) for entry in ALLOWED]
    failed = False
    for circle in found:
        if circle not in allowed:
            failed = True
            print('include circle: ' + ' <-> '.join(sorted(circle)))
    for entry in allowed:
        if entry not in found:
            failed = True
            print('allowed circle no longer there (remove or update its entry): ' +
                  ' <-> '.join(sorted(entry)))
    if failed:
        return 1
    print('%d units, no include circle beyond the %d allowed' % (len(units(src)), len(allowed)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
