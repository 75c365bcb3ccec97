#!/usr/bin/env python3
"""Checks that each global of src/ is written only by the folder that owns it.

usage: check_global_writes.py SRC_DIR [SHARED_FILE]
A global is a name g_... that a header under SRC_DIR declares extern; its owner
is the folder whose source defines it. A file of another folder writes it when
it assigns it (=, a compound assignment, ++ or --), through an index or a
member too, or binds it to a non-const reference or pointer, or fills it with
memset, memcpy, std::fill and the like, or walks it with a non-const
reference in a range for. Hook tables (names ending in Hook, Hooks or
Handlers) are filled by the folders above by design and are not checked.
Handing its address (&g_X) to anything but a function that the owner's headers
declare counts as a write, and so does std::swap or std::exchange; an array
handed on by its bare name is not seen. Prints one
line per write (file, line, the global, its owner) and exits 1 when there is
any. Tests are outside SRC_DIR and may write any global. SHARED_FILE names,
one a line ("g_Name folder..."), the globals that their owner hands to other
folders to write.
"""
import os
import re
import sys

from source_text import strip

src = sys.argv[1]
shared = {}  # name -> the other folders that may write it
if len(sys.argv) > 2:
    for line in open(sys.argv[2]):
        fields = line.split('#', 1)[0].split()
        if len(fields) >= 2:
            shared.setdefault(fields[0], set()).update(fields[1:])

ASSIGN = r'(?:=(?!=)|\+=|-=|\*=|/=|%=|&=|\|=|\^=|<<=|>>=|\+\+|--)'
# What may stand between the name and the operator: indices, members.
ACCESS = r'(?:\s*(?:\[[^\]\n]*\]|\.\s*\w+|->\s*\w+))*'
FILLERS = r'(?:memset|memcpy|memmove|strcpy|strncpy|strcat|snprintf|sprintf|std::fill|std::fill_n|std::ranges::fill|std::copy|std::memset|std::memcpy|std::snprintf)'
HOOK_NAME = re.compile(r'(?:Hook|Hooks|Handlers)$')


def sources():
    """(folder, path, stripped text) of every source and header under src."""
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith(('.h', '.cpp', '.c')):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src)
            folder = rel.split(os.sep)[0] if os.sep in rel else '(program)'
            with open(path, encoding='utf-8', errors='replace') as f:
                yield folder, path, strip(f.read())


files = list(sources())
# What each folder's headers declare as functions: the owner's own function
# may be handed its global's address to fill.
declared_calls = {}  # folder -> names called like functions in its headers
for folder, path, text in files:
    if path.endswith('.h'):
        declared_calls.setdefault(folder, set()).update(re.findall(r'\b([A-Za-z_]\w*)\s*\(', text))


def callee(text, at):
    """The name of the call whose argument list holds position at, or ''."""
    depth = 0
    for i in range(at - 1, -1, -1):
        c = text[i]
        if c in ');}':
            if c == ')':
                depth += 1
            elif depth == 0:
                return ''
        elif c == '(':
            if depth == 0:
                m = re.search(r'([A-Za-z_]\w*)\s*$', text[:i])
                return m.group(1) if m else ''
            depth -= 1
    return ''

extern_decl = re.compile(r'^\s*extern\s+[^;()]*?\b(g_\w+)\b|^\s*extern\s+[^;]*\(\s*\*\s*(g_\w+)\s*\)', re.M)
declared = {}  # name -> folder of the header
for folder, path, text in files:
    if path.endswith('.h'):
        for m in extern_decl.finditer(text):
            declared.setdefault(m.group(1) or m.group(2), folder)

# A definition: at the start of a line, a type, the name, then = { [ ; or (*name)(...).
owner = dict(declared)
for folder, path, text in files:
    if not path.endswith(('.cpp', '.c')):
        continue
    for name in declared:
        if re.search(r'^(?!\s|extern\b|return\b)[^;=(){}\n]*[\w>*&\s]\b' + name + r'\b\s*(?:[=\[{;]|\)\s*\()', text, re.M):
            owner[name] = folder

checked = {n: o for n, o in owner.items() if not HOOK_NAME.search(n)}
if not checked:
    print(f'{src}: no globals found')
    sys.exit(1)
unknown = sorted(n for n in shared if n not in checked)
if unknown:
    for n in unknown:
        print(f'{sys.argv[2]}: {n} is no global of {src}')
    sys.exit(1)
names = '|'.join(sorted(checked, key=len, reverse=True))
G = r'(?<![\w.>:])(' + names + r')\b'
REFERENCE = re.compile(r'[\w:<>]+\s*&&?\s*(?:\w+|\[[\w\s,]*\])\s*(?:=\s*|\{\s*)' + G + ACCESS + r'\s*[;,)}]')
POINTER = re.compile(r'[\w:<>]+\s*\*\s*\w+\s*=\s*&\s*' + G + ACCESS + r'\s*[;,)]')
# The address handed on: to a call, a member, a table row or a return.
ADDRESS = re.compile(r'(?:[(,{?:]|(?<![=!<>])=|\breturn)\s*&\s*' + G)
patterns = [
    re.compile(G + ACCESS + r'\s*' + ASSIGN),                                  # g_X[i].y += 1
    re.compile(r'(?:\+\+|--)\s*' + G),                                          # ++g_X
    REFERENCE,                                                                  # T& r = g_X; auto& [a] = g_X;
    POINTER,                                                                    # T* p = &g_X;
    ADDRESS,                                                                    # Fill(&g_X)
    re.compile(r'\b' + FILLERS + r'\s*\(\s*&?\s*(?:std::begin\s*\(\s*)?' + G),    # memset(g_X, ...)
    re.compile(r'\bstd::(?:swap|exchange|iter_swap)\s*\(\s*' + G),              # std::exchange(g_X, 0)
    re.compile(r'\bstd::(?:swap|iter_swap)\s*\([^;]*?,\s*' + G),                # std::swap(y, g_X)
    re.compile(r'\bfor\s*\(\s*(?!const\b)[\w:<>]+\s*&&?\s*(?:\w+|\[[\w\s,]*\])\s*:\s*' + G),  # for (T& v : g_X)
]

bad = []
for folder, path, text in files:
    for pattern in patterns:
        for m in pattern.finditer(text):
            name = m.group(1)
            if checked.get(name, folder) == folder or folder in shared.get(name, ()):
                continue
            if pattern is ADDRESS and callee(text, m.start(1)) in declared_calls.get(checked[name], ()):
                continue
            line = text.count('\n', 0, m.start()) + 1
            # A const pointer or reference reads only.
            head = text[text.rfind('\n', 0, m.start()) + 1:m.start()]
            if pattern in (REFERENCE, POINTER, ADDRESS) and re.search(r'\bconst\b', head):
                continue
            bad.append((path, line, name, checked[name]))

for path, line, name, who in sorted(set(bad)):
    print(f'{path}:{line}: writes {name}, a global of {who}')
if bad:
    print(f'{len(set(bad))} writes to another folder\'s globals')
    sys.exit(1)
print(f'global writes: {len(checked)} globals, each written only by its folder')
