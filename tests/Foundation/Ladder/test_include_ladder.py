"""Keeps the foundation's folders a ladder.

Runtime/Foundation/README.md names the foundation's folders from the ground up. A file may include its own folder
and the folders below it, never one above: the check reads every quoted include under Runtime/Foundation
(written from the repository's root, as the engine writes them), places its target in a folder and fails
on each include that climbs. A quoted include of any other file fails too, since the foundation includes
nothing above it, and so does one that names no file at all.
"""
import os
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "Common"))
from include_ladder import (climb_fault, floor_faults, floors_from_readme, folder_of, folders,  # noqa: E402
                            quoted_includes, read, sources)

FOUNDATION = os.path.join("Runtime", "Foundation")
ORDER_FILE = os.path.join(FOUNDATION, "README.md")
# The line of the foundation's README that states the order; the backticked folders after it, in order,
# are the floors.
ORDER_LINE = "The foundation's folders, from the ground up:"


def includes(root):
    """Every quoted include: (file relative to the foundation, line, include text, target folder or a
    fault text for a target outside the foundation)."""
    foundation_dir = os.path.join(root, FOUNDATION)
    found = []
    for path in sources(foundation_dir):
        relative = os.path.relpath(path, foundation_dir).replace(os.sep, "/")
        for line, include in quoted_includes(path):
            candidate = os.path.normpath(os.path.join(root, include))
            if not os.path.isfile(candidate):
                target = (None, "which names no file")
            elif os.path.commonpath([candidate, foundation_dir]) != foundation_dir:
                target = (None, "which is no file of the foundation")
            else:
                target = (folder_of(candidate, foundation_dir), None)
            found.append((relative, line, include, target))
    return found


def violations(root):
    """What breaks the ladder under `root`, one text a fault; empty when it holds."""
    floors = floors_from_readme(read(os.path.join(root, ORDER_FILE)), ORDER_LINE)
    if not floors:
        return ['%s has no line "%s" naming the folders in backticks' % (ORDER_FILE, ORDER_LINE)]
    faults = floor_faults(floors, folders(os.path.join(root, FOUNDATION)))
    if faults:
        return faults
    for relative, line, include, (target, outside) in includes(root):
        if outside:
            faults.append('%s:%d includes "%s", %s' % (relative, line, include, outside))
            continue
        fault = climb_fault(relative, line, include, relative.split("/", 1)[0], target, floors)
        if fault:
            faults.append(fault)
    return faults


class FoundationIncludeLadderTest(unittest.TestCase):
    def test_no_include_climbs_the_ladder(self):
        faults = violations(ROOT)
        self.assertEqual(faults, [], "the foundation's includes against its floor order:\n  " + "\n  ".join(faults))

    def test_the_scan_reads_the_foundation(self):
        # A scan that found nothing would pass any tree: the real tree has includes across these floors.
        seen = {(relative.split("/", 1)[0], target) for relative, _, _, (target, _) in includes(ROOT)}
        for edge in (("Threads", "Base"), ("Memory", "Threads"), ("Concurrency", "Memory"), ("Containers", "Memory"),
                     ("Logging", "Containers"), ("Files", "Utilities"), ("Jobs", "Concurrency"), ("Geometry", "Math")):
            self.assertIn(edge, seen)

    def test_a_climbing_an_outside_a_missing_and_a_commented_include(self):
        with tempfile.TemporaryDirectory() as root:
            files = {
                "Runtime/Foundation/Low/Low.h": '#pragma once\n// #include "Runtime/Foundation/High/High.h"\n'
                                                '/* #include "Runtime/Foundation/High/High.h" */\n#include <High/High.h>\n',
                "Runtime/Foundation/Low/Up.cpp": '#include "Runtime/Foundation/Low/Low.h"\n\n'
                                                 '#include "Runtime/Foundation/High/High.h"\n',
                "Runtime/Foundation/High/High.h": '#pragma once\n#include "Runtime/Foundation/Low/Low.h"\n'
                                                  '#include "Runtime/Objects/Object.h"\n#include "Missing.h"\n',
                "Runtime/Objects/Object.h": "#pragma once\n",
            }
            for relative, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, relative)), exist_ok=True)
                with open(os.path.join(root, relative), "w", encoding="utf-8") as f:
                    f.write(text)
            readme = os.path.join(root, ORDER_FILE)
            with open(readme, "w", encoding="utf-8") as f:
                f.write("Some text.\n%s `Low/`, `High/`. More text.\n" % ORDER_LINE)
            self.assertEqual(violations(root), [
                'High/High.h:3 includes "Runtime/Objects/Object.h", which is no file of the foundation',
                'High/High.h:4 includes "Missing.h", which names no file',
                'Low/Up.cpp:3 includes "Runtime/Foundation/High/High.h": High/ stands above Low/',
            ])
            # A folder the order leaves out is reported before any include is judged.
            with open(readme, "w", encoding="utf-8") as f:
                f.write("%s `Low/`.\n" % ORDER_LINE)
            self.assertEqual(violations(root), ["High/ is on no floor of the README's order"])
            with open(readme, "w", encoding="utf-8") as f:
                f.write("%s `Low/`, `High/`, `Low/`.\n" % ORDER_LINE)
            self.assertEqual(violations(root), ["Low/ stands on more than one floor of the README's order"])
            with open(readme, "w", encoding="utf-8") as f:
                f.write("No order here.\n")
            self.assertEqual(len(violations(root)), 1)


if __name__ == "__main__":
    unittest.main()
