#!/usr/bin/env python3
"""Checks the per-folder engine libraries against the layer table, symbol by symbol.

usage: check_layer_symbols.py NM LAYERS_FILE FOLDER=LIBRARY...
Every symbol that a folder's library uses and does not define itself must be
defined by the library of the same or a lower folder, or by none of them (it
then comes from a system library). Prints one line per use of a symbol that
only a higher folder defines (folder, object file, the defining folder, the
symbol) and exits 1 when there is any. This finds what the include check
cannot: a function declared in a lower header but defined higher up.
"""
import subprocess
import sys

nm, layers_file, pairs = sys.argv[1], sys.argv[2], sys.argv[3:]
order = [l.strip() for l in open(layers_file) if l.strip() and not l.startswith('#')]
rank = {name: i for i, name in enumerate(order)}
libraries = dict(pair.split('=', 1) for pair in pairs)
missing = [name for name in order if name not in libraries]
unknown = [name for name in libraries if name not in rank]
if missing or unknown:
    for name in missing:
        print(f'{layers_file}: folder {name} has no library to check')
    for name in unknown:
        print(f'{name}: library of a folder that is not in {layers_file}')
    sys.exit(1)


def symbols(library):
    """(object, name, type) of every global symbol of a static library."""
    out = subprocess.run([nm, '-P', '-A', '-g', library], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        # "lib.a[object.o]: name type [value size]"
        where, _, rest = line.partition(': ')
        fields = rest.split()
        if len(fields) < 2:
            continue
        obj = where[where.find('[') + 1:-1] if where.endswith(']') else where
        yield obj, fields[0], fields[1]


# Undefined: U, and w/v for weak references that nothing defines here.
undefined_types = set('Uwv')
defined_in = {}  # symbol -> lowest rank of a folder that defines it
uses = []  # (folder, object, symbol)
for folder, library in libraries.items():
    for obj, name, kind in symbols(library):
        if kind in undefined_types:
            uses.append((folder, obj, name))
        else:
            defined_in[name] = min(defined_in.get(name, len(order)), rank[folder])

bad = []
for folder, obj, name in uses:
    lowest = defined_in.get(name)
    if lowest is not None and lowest > rank[folder]:
        bad.append((folder, obj, order[lowest], name))

if bad:
    names = subprocess.run(['c++filt'], input='\n'.join(b[3] for b in bad), capture_output=True, text=True)
    readable = names.stdout.splitlines() if names.returncode == 0 else [b[3] for b in bad]
    for (folder, obj, owner, _), shown in sorted(zip(bad, readable)):
        print(f'{folder} ({obj}) uses {shown}, defined in {owner}')
    print(f'{len(bad)} upward uses of symbols')
    sys.exit(1)
print(f'layer symbols: {len(uses)} uses, none reaches a higher folder')
