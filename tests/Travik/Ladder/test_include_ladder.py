"""Keeps libtravik's folders a ladder.

The README's layout section names the runtime's folders from the ground up. A file may include its own
folder and the folders below it, never one above: the check reads every quoted include under
Libraries/libtravik, places its target in a folder and fails on each include that climbs. A quoted
include that names no file of the runtime fails too, since the runtime includes no engine code. Angle
brackets name the system's and the packages' headers (<gc/gc.h> is the collector's, not gc/).
"""
import os
import re
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
RUNTIME = os.path.join("Libraries", "libtravik")
# The README line that states the order; the backticked folders after it, in order, are the floors.
ORDER_LINE = "libtravik's folders, from the ground up:"
SOURCE_SUFFIXES = (".h", ".cpp", ".inc")

QUOTED_INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def strip_comments(text):
    # An include inside a comment is no include; line numbers are kept for the report.
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def floors_from_readme(readme_text):
    """The folders the README names, from the ground up; empty when the line is missing."""
    for line in readme_text.splitlines():
        if ORDER_LINE in line:
            after = line.split(ORDER_LINE, 1)[1].split(".", 1)[0]
            return [name.rstrip("/") for name in re.findall(r"`([^`]+/)`", after)]
    return []


def runtime_folders(runtime_dir):
    return sorted(name for name in os.listdir(runtime_dir) if os.path.isdir(os.path.join(runtime_dir, name)))


def sources(runtime_dir):
    for base, dirs, files in os.walk(runtime_dir):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(base, name)


def folder_of(path, runtime_dir):
    return os.path.relpath(path, runtime_dir).replace(os.sep, "/").split("/", 1)[0]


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
        text = strip_comments(read(path))
        relative = os.path.relpath(path, runtime_dir).replace(os.sep, "/")
        for match in QUOTED_INCLUDE.finditer(text):
            line = text.count("\n", 0, match.start()) + 1
            target = resolve(match.group(1), path, runtime_dir)
            found.append((relative, line, match.group(1), folder_of(target, runtime_dir) if target else None))
    return found


def violations(root):
    """What breaks the ladder under `root`, one text a fault; empty when it holds."""
    runtime_dir = os.path.join(root, RUNTIME)
    floors = floors_from_readme(read(os.path.join(root, "README.md")))
    if not floors:
        return ['README.md has no line "%s" naming the folders in backticks' % ORDER_LINE]
    faults = []
    folders = runtime_folders(runtime_dir)
    for folder in folders:
        if folder not in floors:
            faults.append("%s/ is on no floor of the README's order" % folder)
    for folder in floors:
        if floors.count(folder) > 1:
            faults.append("%s/ stands on more than one floor of the README's order" % folder)
        if folder not in folders:
            faults.append("%s/ is in the README's order but not in %s" % (folder, RUNTIME))
    if faults:
        return faults
    floor = {folder: index for index, folder in enumerate(floors)}
    for relative, line, include, target in includes(runtime_dir):
        source = relative.split("/", 1)[0]
        if target is None:
            faults.append('%s:%d includes "%s", which is no file of the runtime' % (relative, line, include))
        elif source in floor and floor[target] > floor[source]:
            faults.append('%s:%d includes "%s": %s/ stands above %s/' % (relative, line, include, target, source))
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
            readme = os.path.join(root, "README.md")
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
