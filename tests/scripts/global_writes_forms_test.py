#!/usr/bin/env python3
"""The ownership check run over a small tree of two folders: folder a owns the
globals, folder b writes or reads them in each form a programmer might use.
Each row says whether the check must report the write."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'check_global_writes.py')

OWNER_HEADER = """#pragma once
struct Rec { int x; int y; };
extern int g_Count;
extern int g_Table[4];
extern Rec g_Rec;
"""
OWNER_SOURCE = """int g_Count = 0;
int g_Table[4];
Rec g_Rec;
"""

FORMS = [
    # (statement in folder b, reported)
    ('g_Count = 1;', True),
    ('g_Table[2] += 3;', True),
    ('g_Rec.x = 4;', True),
    ('++g_Count;', True),
    ('g_Count--;', True),
    ('--g_Rec.x;', True),
    ('std::swap(g_Count, y);', True),
    ('std::swap(y, g_Count);', True),
    ('y = std::exchange(g_Count, 0);', True),
    ('Fill(&g_Count);', True),
    ('Fill(0, &g_Rec.y);', True),
    ('int& r = g_Count;', True),
    ('int &r = g_Count;', True),
    ('auto&& r = g_Rec;', True),
    ('Rec& r{g_Rec};', True),
    ('auto& [a, b] = g_Rec;', True),
    ('int* p = &g_Table[1];', True),
    ('auto* p = &g_Rec;', True),
    ('std::memset(&g_Rec, 0, sizeof(g_Rec));', True),
    ('std::ranges::fill(g_Table, 0);', True),
    ('for (int& v : g_Table) v = 0;', True),
    ('for (auto& [a, b] : g_Table) a = 0;', True),
    # reads
    ('y = g_Count;', False),
    ('y = g_Count == 2;', False),
    ('y = y & g_Count;', False),
    ('Read(g_Count);', False),
    ('const int& c = g_Count;', False),
    ('const Rec* p = &g_Rec;', False),
    ('Show(static_cast<const void*>(nullptr)), y = g_Table[0];', False),
    ('for (const int& v : g_Table) y += v;', False),
    ('auto [a, b] = g_Rec;', False),
    ('y = g_Count; // g_Count = 2;', False),
]


def run_check(statement):
    with tempfile.TemporaryDirectory() as root:
        for folder in ('a', 'b'):
            os.makedirs(os.path.join(root, folder))
        with open(os.path.join(root, 'a', 'a.h'), 'w') as f:
            f.write(OWNER_HEADER)
        with open(os.path.join(root, 'a', 'a.cpp'), 'w') as f:
            f.write(OWNER_SOURCE)
        with open(os.path.join(root, 'b', 'b.cpp'), 'w') as f:
            f.write('#include "a/a.h"\nvoid F() {\n  int y = 0;\n  ' + statement + '\n}\n')
        return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)


class GlobalWriteForms(unittest.TestCase):
    def test_each_form(self):
        for statement, reported in FORMS:
            with self.subTest(statement=statement):
                result = run_check(statement)
                if reported:
                    self.assertEqual(result.returncode, 1, result.stdout)
                    self.assertIn('b.cpp:4: writes g_', result.stdout)
                else:
                    self.assertEqual(result.returncode, 0, result.stdout)

    def test_the_owner_writes_freely(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, 'a'))
            with open(os.path.join(root, 'a', 'a.h'), 'w') as f:
                f.write(OWNER_HEADER)
            with open(os.path.join(root, 'a', 'a.cpp'), 'w') as f:
                f.write(OWNER_SOURCE + 'void Reset() { std::swap(g_Count, g_Table[0]); Fill(&g_Rec); }\n')
            result = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stdout)


if __name__ == '__main__':
    unittest.main()
