#!/usr/bin/env python3
"""Checks every #include "folder/..." under src/ against the layer table, and
the includes inside a folder against its tier table.

usage: check_layers.py LAYERS_FILE SRC_DIR [FOLDER=TIERS_FILE ...]
Prints one line per include that points to a higher layer (file, line, the two
layers) and exits 1 when there is any; a folder missing from the table is an
error too. A tiers file orders the units (name.h + name.cpp) of one folder in
tiers, as lines "tier: unit unit ..." from the bottom up; a unit may include
the headers of its own tier and of the tiers before it; a unit of the folder
missing from its table, or a name in the table without a file, is an error."""
import os
import re
import sys

layers_file, src = sys.argv[1], sys.argv[2]
order = [l.strip() for l in open(layers_file) if l.strip() and not l.startswith('#')]
rank = {name: i for i, name in enumerate(order)}
include = re.compile(r'^\s*#\s*include\s+"([^"/]+)/([^"]+)"')


def read_tiers(path):
    """unit -> tier number, in the order the tiers first appear."""
    tiers, units = [], {}
    for line in open(path):
        line = line.split('#', 1)[0].strip()
        if not line:
            continue
        tier, _, names = line.partition(':')
        tier = tier.strip()
        if tier not in tiers:
            tiers.append(tier)
        for name in names.split():
            units[name] = tiers.index(tier)
    return tiers, units


tier_tables = {}
for pair in sys.argv[3:]:
    folder, _, path = pair.partition('=')
    tier_tables[folder] = (path,) + read_tiers(path)

bad = 0
for folder in sorted(os.listdir(src)):
    path = os.path.join(src, folder)
    if not os.path.isdir(path):
        continue
    if folder not in rank:
        print(f'{path}: folder is not in {layers_file}')
        bad += 1
        continue
    tiers_path, tiers, unit_tier = tier_tables.get(folder, (None, [], {}))
    for root, _, files in os.walk(path):
        for name in sorted(files):
            if not name.endswith(('.h', '.cpp', '.c')):
                continue
            file = os.path.join(root, name)
            unit = os.path.splitext(name)[0]
            if tiers_path and unit not in unit_tier:
                print(f'{file}: unit {unit} is not in {tiers_path}')
                bad += 1
            with open(file, errors='replace') as f:
                for number, line in enumerate(f, 1):
                    m = include.match(line)
                    if not m or m.group(1) not in rank:
                        continue
                    target = m.group(1)
                    if rank[target] > rank[folder]:
                        print(f'{file}:{number}: {folder} (layer {rank[folder]}) includes {target} (layer {rank[target]})')
                        bad += 1
                    elif target == folder and unit in unit_tier:
                        other = os.path.splitext(m.group(2))[0]
                        if other in unit_tier and unit_tier[other] > unit_tier[unit]:
                            print(f'{file}:{number}: {unit} ({tiers[unit_tier[unit]]}) includes {other} '
                                  f'({tiers[unit_tier[other]]})')
                            bad += 1
for folder, (tiers_path, _, unit_tier) in sorted(tier_tables.items()):
    present = {os.path.splitext(n)[0] for n in os.listdir(os.path.join(src, folder))}
    for unit in sorted(set(unit_tier) - present):
        print(f'{tiers_path}: unit {unit} has no file in {os.path.join(src, folder)}')
        bad += 1
print(f'{bad} faults in the layer and tier tables' if bad else 'layers: every include points down')
sys.exit(1 if bad else 0)
