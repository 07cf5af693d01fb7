#!/usr/bin/env python3
"""The include check catches what the layering forbids: each bad include of the table below is
added to one file of a scratch copy of the product's folders, and the check must fail on it,
naming the file and the header; the copy as it is must pass."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
CHECK = os.path.join(ROOT, ".ci", "check-includes")
FOLDERS = ["platform", "catalogue", "ui", "app", "authoring", "catcheck", "catmake"]

# (the file that gets the line, the line, what the check's message must say)
BAD_INCLUDES = [
    ("ui/menu.cpp", '#include "platform/terminal/tty.h"', "ui/menu.cpp includes platform/terminal/tty.h"),
    ("ui/viewer.cpp", '#include "platform/test_seams.h"', "includes platform/test_seams.h"),
    ("ui/menu.cpp", '#include "platform/console_image.h"', "includes platform/console_image.h"),
    ("app/walk.cpp", '#include "platform/terminal/present.h"', "includes platform/terminal/present.h"),
    ("catalogue/topic.cpp", '#include "ui/frame.h"', "catalogue/topic.cpp includes ui/frame.h"),
    ("catcheck/catcheck.cpp", '#include "app/walk.h"', "catcheck/catcheck.cpp includes app/walk.h"),
    ("catmake/catmake.cpp", '#include "catcheck/catcheck.h"', "includes catcheck/catcheck.h"),
    ("catcheck/catcheck.cpp", '#include "catmake/catmake.h"', "includes catmake/catmake.h"),
    ("catcheck/catcheck.cpp", '#include "platform/screen.h"', "includes platform/screen.h"),
    ("catmake/catmake.cpp", '#include "ui/frame.h"', "includes ui/frame.h"),
    ("platform/terminal/present.cpp", '#include "platform/screen.h"', "includes platform/screen.h"),
    ("ui/frame.cpp", "#include <termios.h>", "ui/frame.cpp includes <termios.h>"),
    ("platform/screen.cpp", "#include <poll.h>", "platform/screen.cpp includes <poll.h>"),
    ("catalogue/menu_list.cpp", '#include "catalogue/topic.h"', "an include cycle"),
]


class IncludeCheck(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="catbrowse-includes.")
        for folder in FOLDERS:
            if os.path.isdir(os.path.join(ROOT, folder)):
                shutil.copytree(os.path.join(ROOT, folder), os.path.join(self.scratch, folder),
                                ignore=shutil.ignore_patterns("*.txt", "*.md"))

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def run_check(self):
        return subprocess.run([sys.executable, CHECK, self.scratch], capture_output=True,
                              text=True, check=False)

    def test_the_tree_as_it_is_passes(self):
        result = self.run_check()
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_every_bad_include_fails(self):
        for path, line, message in BAD_INCLUDES:
            with self.subTest(path=path, line=line):
                target = os.path.join(self.scratch, path)
                with open(target, encoding="utf-8") as f:
                    original = f.read()
                with open(target, "w", encoding="utf-8") as f:
                    f.write(original + line + "\n")
                try:
                    result = self.run_check()
                finally:
                    with open(target, "w", encoding="utf-8") as f:
                        f.write(original)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(message, result.stdout)


if __name__ == "__main__":
    unittest.main()
