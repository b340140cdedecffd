#!/usr/bin/env python3
"""scripts/check-includes on small trees: what it reports and what it lets pass."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-includes")

LAYERS = """\
# lowest first
low
mid/a mid/b
top
free: tests
"""


def run(files, *options):
    """(exit status, output lines) of the check over a tree made of files."""
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "scripts"))
        with open(os.path.join(root, "scripts", "layers.txt"), "w") as table:
            table.write(LAYERS)
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as source:
                source.write(text)
        done = subprocess.run([sys.executable, SCRIPT, "--root", root, *options],
                              capture_output=True, text=True)
        return done.returncode, done.stdout.splitlines()


class CheckIncludesTest(unittest.TestCase):
    def test_downward_includes_pass(self):
        status, lines = run({
            "low/x.h": "",
            "low/x.cpp": '#include "low/x.h"\n#include <vector>\n#include "missing.h"\n',
            "mid/a/y.h": '#include "low/x.h"\n',
            "top/z.cpp": '#include "mid/a/y.h"\n#include "mid/b/w.h"\n',
            "mid/b/w.h": '#include "x.h"\n',  # not beside it: resolves to nothing
            "tests/t.cpp": '#include "top/z.cpp"\n#include "low/x.h"\n',
        })
        self.assertEqual((status, lines), (0, []))

    def test_each_fault_is_one_line(self):
        cases = {
            "upward": ({"low/x.h": '\n#include "top/z.h"\n', "top/z.h": ""},
                       ["low/x.h:2: includes top/z.h, which is above it"]),
            "into tests": ({"low/x.h": '#include "tests/t.h"\n', "tests/t.h": ""},
                           ["low/x.h:1: includes tests/t.h, which is above it"]),
            "peer": ({"mid/a/y.h": '#include "mid/b/w.h"\n', "mid/b/w.h": ""},
                     ["mid/a/y.h:1: includes mid/b/w.h, which is beside it"]),
            "unlisted": ({"other/q.h": "", "low/x.h": '#include "other/q.h"\n'},
                         []),  # a folder the table does not name is not scanned
            "unlisted layer": ({"mid/c/q.h": ""},
                               ["mid/c/q.h: in no folder of the layers table"]),
            "cycle": ({"low/x.h": '#include "low/y.h"\n', "low/y.h": '#include "x.h"\n'},
                      ["low/x.h:1: includes low/y.h, which includes it back (low/x.h -> low/y.h -> low/x.h)",
                       "low/y.h:1: includes low/x.h, which includes it back (low/y.h -> low/x.h -> low/y.h)"]),
            "cycle in tests": ({"tests/a.h": '#include "tests/b.h"\n', "tests/b.h": '#include "tests/a.h"\n'},
                               ["tests/a.h:1: includes tests/b.h, which includes it back (tests/a.h -> tests/b.h -> tests/a.h)",
                                "tests/b.h:1: includes tests/a.h, which includes it back (tests/b.h -> tests/a.h -> tests/b.h)"]),
        }
        for name, (files, expected) in cases.items():
            with self.subTest(name):
                status, lines = run(files)
                self.assertEqual(lines, expected)
                self.assertEqual(status, 1 if expected else 0)

    def test_report_counts_modules_and_the_longest_chain(self):
        status, lines = run({
            "low/x.h": "", "low/x.cpp": '#include "low/x.h"\n', "low/lone.h": "",
            "mid/a/y.h": '#include "low/x.h"\n',
            "top/z.cpp": '#include "mid/a/y.h"\n#include "low/lone.h"\n',
        }, "--report")
        self.assertEqual(status, 0)
        chain = lines[1:lines.index("longest module chain (levels) of the code: 3")]
        self.assertEqual(lines[0], "longest include chain (files) of the code: 3")
        self.assertEqual(chain, ["  top/z.cpp", "  mid/a/y.h", "  low/x.h"])
        table = lines[lines.index(next(l for l in lines if l.startswith("folder"))) + 1:]
        rows = {row.split()[0]: row.split()[1:] for row in table if row and not row.startswith("chain")}
        self.assertEqual(rows["low"], ["3", "2", "1", "2", "1"])  # files modules lines chain levels
        self.assertEqual(rows["mid/a"], ["1", "1", "1", "1", "1"])


if __name__ == "__main__":
    unittest.main()
