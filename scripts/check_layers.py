#!/usr/bin/env python3
"""Checks every #include "folder/..." under src/ against the layer table.

usage: check_layers.py LAYERS_FILE SRC_DIR
Prints one line per include that points to a higher layer (file, line, the two
layers) and exits 1 when there is any; a folder missing from the table is an
error too."""
import os
import re
import sys

layers_file, src = sys.argv[1], sys.argv[2]
order = [l.strip() for l in open(layers_file) if l.strip() and not l.startswith('#')]
rank = {name: i for i, name in enumerate(order)}
include = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]+"')
bad = 0
for folder in sorted(os.listdir(src)):
    path = os.path.join(src, folder)
    if not os.path.isdir(path):
        continue
    if folder not in rank:
        print(f'{path}: folder is not in {layers_file}')
        bad += 1
        continue
    for root, _, files in os.walk(path):
        for name in sorted(files):
            if not name.endswith(('.h', '.cpp', '.c')):
                continue
            file = os.path.join(root, name)
            with open(file, errors='replace') as f:
                for number, line in enumerate(f, 1):
                    m = include.match(line)
                    if not m or m.group(1) not in rank:
                        continue
                    target = m.group(1)
                    if rank[target] > rank[folder]:
                        print(f'{file}:{number}: {folder} (layer {rank[folder]}) includes {target} (layer {rank[target]})')
                        bad += 1
print(f'{bad} upward includes' if bad else 'layers: every include points down')
sys.exit(1 if bad else 0)
