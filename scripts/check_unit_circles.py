#!/usr/bin/env python3
"""Finds the largest include circle among the units of every folder of src/.

usage: check_unit_circles.py SRC_DIR
A unit is name.h + name.cpp; unit A reaches unit B of its folder when A's
header or source includes "folder/B.h". Prints each folder whose largest
circle has more than four units, with the circle's members, and exits 1 when
there is any.
"""
import os
import re
import sys

src = sys.argv[1]
ceiling = 4


def largest_circle(folder):
    root = os.path.join(src, folder)
    units = {}
    for name in os.listdir(root):
        base, ext = os.path.splitext(name)
        if ext in ('.h', '.cpp'):
            units.setdefault(base, []).append(os.path.join(root, name))
    include = re.compile(r'#\s*include\s+"' + re.escape(folder) + r'/(\w+)\.h"')
    edges = {u: set() for u in units}
    for unit, files in units.items():
        for file in files:
            for m in include.finditer(open(file, errors='replace').read()):
                if m.group(1) in units and m.group(1) != unit:
                    edges[unit].add(m.group(1))
    # Tarjan's strongly connected components, without recursion.
    index, low, on_stack, stack, found, counter = {}, {}, set(), [], [], 0
    for start in units:
        if start in index:
            continue
        work = [(start, iter(sorted(edges[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            v, children = work[-1]
            w = next(children, None)
            if w is not None:
                if w not in index:
                    index[w] = low[w] = counter
                    counter += 1
                    stack.append(w)
                    on_stack.add(w)
                    work.append((w, iter(sorted(edges[w]))))
                elif w in on_stack:
                    low[v] = min(low[v], index[w])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[v])
            if low[v] == index[v]:
                component = []
                while True:
                    w = stack.pop()
                    on_stack.discard(w)
                    component.append(w)
                    if w == v:
                        break
                found.append(component)
    return max(found, key=len) if found else []


bad = 0
for folder in sorted(os.listdir(src)):
    if not os.path.isdir(os.path.join(src, folder)):
        continue
    circle = largest_circle(folder)
    if len(circle) > ceiling:
        print(f'src/{folder}: include circle of {len(circle)} units (at most {ceiling}): {" ".join(sorted(circle))}')
        bad += 1
print(f'{bad} folders with too large an include circle' if bad else f'unit circles: none larger than {ceiling} units')
sys.exit(1 if bad else 0)
