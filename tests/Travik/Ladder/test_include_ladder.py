"""Keeps libtravik's folders a ladder.

Libraries/libtravik/README.md names the runtime's folders from the ground up. A file may include its own
folder and the folders below it, never one above: the check reads every quoted include under
Libraries/libtravik, places its target in a folder and fails on each include that climbs. A quoted
include that names no file of the runtime fails too, since the runtime includes no engine code. Angle
brackets name the system's and the packages' headers (<gc/gc.h> is the collector's, not gc/).
"""
import os
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "Common"))
from include_ladder import (climb_fault, floor_faults, floors_from_readme, folder_of, folders,  # noqa: E402
                            quoted_includes, read, sources)

RUNTIME = os.path.join("Libraries", "libtravik")
ORDER_FILE = os.path.join(RUNTIME, "README.md")
# The line of the runtime's README that states the order; the backticked folders after it, in order,
# are the floors.
ORDER_LINE = "libtravik's folders, from the ground up:"


def resolve(include, including_file, runtime_dir):
    """The runtime file an include names, or None. The include roots are the runtime's folder (for
    "vm/Class.h") and include/ (for the records' bare names), then the including file's own folder."""
    for base in (runtime_dir, os.path.join(runtime_dir, "include"), os.path.dirname(including_file)):
        candidate = os.path.normpath(os.path.join(base, include))
        if os.path.isfile(candidate) and os.path.commonpath([candidate, runtime_dir]) == runtime_dir:
            return candidate
    return None


def includes(runtime_dir):
    """Every quoted include: (file relative to the runtime, line, include text, target folder or None)."""
    found = []
    for path in sources(runtime_dir):
        relative = os.path.relpath(path, runtime_dir).replace(os.sep, "/")
        for line, include in quoted_includes(path):
            target = resolve(include, path, runtime_dir)
            found.append((relative, line, include, folder_of(target, runtime_dir) if target else None))
    return found


def violations(root):
    """What breaks the ladder under `root`, one text a fault; empty when it holds."""
    runtime_dir = os.path.join(root, RUNTIME)
    floors = floors_from_readme(read(os.path.join(root, ORDER_FILE)), ORDER_LINE)
    if not floors:
        return ['%s has no line "%s" naming the folders in backticks' % (ORDER_FILE, ORDER_LINE)]
    faults = floor_faults(floors, folders(runtime_dir))
    if faults:
        return faults
    for relative, line, include, target in includes(runtime_dir):
        source = relative.split("/", 1)[0]
        if target is None:
            faults.append('%s:%d includes "%s", which is no file of the runtime' % (relative, line, include))
        else:
            fault = climb_fault(relative, line, include, source, target, floors)
            if fault:
                faults.append(fault)
    return faults


class IncludeLadderTest(unittest.TestCase):
    def test_no_include_climbs_the_ladder(self):
        faults = violations(ROOT)
        self.assertEqual(faults, [], "libtravik's includes against its floor order:\n  " + "\n  ".join(faults))

    def test_the_scan_reads_the_runtime(self):
        # A scan that found nothing would pass any tree: the real tree has includes across every pair of
        # neighbouring floors that the code uses.
        seen = {(relative.split("/", 1)[0], target) for relative, _, _, target in includes(os.path.join(ROOT, RUNTIME))}
        for edge in (("vm", "gc"), ("gc", "os"), ("os", "utils"), ("icalls", "vm"), ("vm", "include")):
            self.assertIn(edge, seen)

    def test_a_climbing_an_unknown_and_a_commented_include(self):
        with tempfile.TemporaryDirectory() as root:
            runtime = os.path.join(root, RUNTIME)
            files = {
                "include/Records.h": "#pragma once\n",
                "low/Low.cpp": '#include "Records.h"\n// #include "high/High.h"\n/* #include "high/High.h" */\n'
                               '#include <high/High.h>\n',
                "low/Up.cpp": '#include "low/Low.h"\n\n#include "high/High.h"\n',
                "low/Low.h": "#pragma once\n",
                "high/High.h": '#pragma once\n#include "low/Low.h"\n#include "Engine/Thing.h"\n',
            }
            for relative, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(runtime, relative)), exist_ok=True)
                with open(os.path.join(runtime, relative), "w", encoding="utf-8") as f:
                    f.write(text)
            readme = os.path.join(root, ORDER_FILE)
            with open(readme, "w", encoding="utf-8") as f:
                f.write("Some text.\n%s `include/`, `low/`, `high/`. More text.\n" % ORDER_LINE)
            self.assertEqual(violations(root), [
                'high/High.h:3 includes "Engine/Thing.h", which is no file of the runtime',
                'low/Up.cpp:3 includes "high/High.h": high/ stands above low/',
            ])
            # A folder the order leaves out is reported before any include is judged.
            with open(readme, "w", encoding="utf-8") as f:
                f.write("%s `include/`, `low/`.\n" % ORDER_LINE)
            self.assertEqual(violations(root), ["high/ is on no floor of the README's order"])
            with open(readme, "w", encoding="utf-8") as f:
                f.write("No order here.\n")
            self.assertEqual(len(violations(root)), 1)


if __name__ == "__main__":
    unittest.main()
