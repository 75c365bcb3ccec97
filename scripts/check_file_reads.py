#!/usr/bin/env python3
"""Checks that files are opened and read only through the platform layer.

usage: check_file_reads.py SRC_DIR
Every read of outside data goes through the one bounded open-and-read of
SRC_DIR/platform/ (platform::OpenFileForRead, platform::ReadWholeFile): it
refuses what is not a regular file before it can block and checks the size
before anything is allocated. A file of any other folder of SRC_DIR that opens
or reads a file another way (the C and C++ streams, the POSIX calls, a
library's own file opener) is reported, one line a use (file, line, the call),
and the check exits 1. Comments and string literals are not looked at.
"""
import os
import re
import sys

from source_text import strip

# The ways to a file's bytes that pass by the gate.
DIRECT_READS = [
    (r'\bstd::(?:basic_)?(?:i|o)?fstream\b|\b(?:i|o)?fstream\b', 'a file stream'),
    (r'\bstd::filebuf\b|\bbasic_filebuf\b', 'a file stream buffer'),
    (r'\b(?:fopen|fopen64|freopen|fdopen|tmpfile)\s*\(', 'the C file opener'),
    (r'\b(?:fread|fgets|fgetc|getc|fscanf)\s*\(', 'a C stream read'),
    (r'(?<![\w.>])(?:::\s*)?(?:open|open64|openat|creat)\s*\(', 'the POSIX open'),
    (r'(?<![\w.>])(?:::\s*)?(?:read|pread|pread64|readv|preadv|mmap|mmap64)\s*\(', 'a POSIX read'),
    (r'\b(?:ov_fopen|FT_New_Face|SDL_RWFromFile|SDL_LoadFile|IMG_Load)\s*\(', "a library's own file opener"),
]
PATTERNS = [(re.compile(p), what) for p, what in DIRECT_READS]


def main():
    src = sys.argv[1]
    gate = os.path.join(src, 'platform')
    bad, checked = [], 0
    for root, dirs, names in os.walk(src):
        dirs.sort()
        if os.path.abspath(root).startswith(os.path.abspath(gate)):
            continue
        for name in sorted(names):
            if not name.endswith(('.cpp', '.h')):
                continue
            path = os.path.join(root, name)
            checked += 1
            with open(path, encoding='utf-8', errors='replace') as f:
                text = strip(f.read())
            for number, line in enumerate(text.split('\n'), 1):
                for pattern, what in PATTERNS:
                    m = pattern.search(line)
                    if m:
                        bad.append((os.path.relpath(path, src), number, m.group(0).strip(), what))
    for path, number, call, what in bad:
        print(f'{path}:{number}: {call} reads a file by {what}, not through the platform layer\'s gate')
    if bad:
        sys.exit(1)
    print(f'file reads: {checked} files outside platform/, every read through the gate')


main()
