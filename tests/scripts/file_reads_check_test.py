#!/usr/bin/env python3
"""Runs check_file_reads.py over planted trees: a direct read outside the
platform layer fails the check, the same read inside it or in a comment or a
string does not, and reading through the gate passes.

usage: check_file_reads_test.py
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, '..', '..', 'scripts', 'check_file_reads.py')

GATED = '''#include "platform/files.h"
// std::ifstream would block on a FIFO; "fopen(" in a string is no call.
const char* kWhy = "fopen(name) and open(path) are not used";
bool Load(const std::string& path, std::vector<uint8_t>* out) {
  return platform::ReadWholeFile(path, 4096, out) == platform::FileRead::kOk && file.Read(nullptr, 0) == 0;
}
'''
PLATFORM = '''int OpenIt(const char* p) { return ::open(p, O_RDONLY | O_NONBLOCK); }
FILE* f = fopen("x", "rb");
'''
PLANTED = {
    'std::ifstream in(path, std::ios::binary);': 'a file stream',
    'FILE* f = fopen(path, "rb");': 'the C file opener',
    'int fd = ::open(path, O_RDONLY);': 'the POSIX open',
    'ssize_t n = read(fd, buffer, size);': 'a POSIX read',
    'if (ov_fopen(path, &vf) != 0) return 0;': "a library's own file opener",
}


def tree(base, planted=None):
    for folder, name, text in [('platform', 'files.cpp', PLATFORM), ('base', 'loader.cpp', GATED)]:
        os.makedirs(os.path.join(base, folder), exist_ok=True)
        with open(os.path.join(base, folder, name), 'w') as f:
            f.write(text)
    if planted:
        os.makedirs(os.path.join(base, 'sound'), exist_ok=True)
        with open(os.path.join(base, 'sound', 'planted.cpp'), 'w') as f:
            f.write('void Planted() {\n  ' + planted + '\n}\n')


def run(base):
    r = subprocess.run([sys.executable, CHECK, base], capture_output=True, text=True)
    return r.returncode, r.stdout + r.stderr


failures = []
with tempfile.TemporaryDirectory() as clean:
    tree(clean)
    code, out = run(clean)
    if code != 0:
        failures.append('a tree that reads through the gate fails the check:\n' + out)
for line, what in PLANTED.items():
    with tempfile.TemporaryDirectory() as base:
        tree(base, line)
        code, out = run(base)
        expected = os.path.join('sound', 'planted.cpp') + ':2: '
        if code != 1 or expected not in out or what not in out or out.count('\n') != 1:
            failures.append(f'{line!r} planted: exit {code}, expected one line at {expected} naming {what}:\n{out}')
for f in failures:
    print(f)
if failures:
    sys.exit(1)
print(f'file reads check: {len(PLANTED)} planted direct reads caught, the gated tree passes')
