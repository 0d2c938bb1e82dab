"""Keeps the engine's folders on their floors.

Runtime/README.md holds two tables. The floors table names, from the ground up, the folders that stand on
each floor: a name written from the repository's root (`Runtime/Camera/`), or a bare sub-folder (`GLES/`) of
the last such name in its row. The table of what stands outside the floors gives, for the managed runtime,
the tools and the tests, the lowest floor that may include them, or none.

A file stands on the floor of the deepest folder of the table that holds it. The check reads every source
file under Runtime/ and under the table's folders elsewhere (the platform layer, the host), resolves each
quoted include as the compiler does (the including file's folder, then the build's include roots) and
fails on:
  - a source file under Runtime/ that lies in no folder of the table, and a folder of the table that is
    not in the tree;
  - an include of a higher floor, with the file, the line, the include and both floors;
  - an include of a folder outside the floors from below the lowest floor that may include it;
  - an include of a file on no floor outside Runtime/, and one that names no file at all.
An include of a Runtime/ file that stands on no floor is not judged: that file is reported itself.

The same includes are then read with every top-level folder as one unit (each folder directly under Runtime/
and Platform/, Classes/ and the managed runtime), and the check fails on:
  - a folder directly under Runtime/ that no row of the table names, and a folder of the table standing on
    another floor than the top-level folder that holds it;
  - an include from one top-level folder of Runtime/ into one of a higher row;
  - every loop of the graph of top-level folders (a cycle of includes between them, printed as a path).

The failure lists every fault, then the climbing includes counted by folders. Run as a script
(`python3 test_include_ladder.py --faults [tree]`) it prints the same.
"""
import collections
import os
import re
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "Common"))
from include_ladder import quoted_includes, read, sources  # noqa: E402

TABLE_FILE = os.path.join("Runtime", "README.md")
FLOORS_HEADING = "## Floors"
OUTSIDE_HEADING = "## Outside the floors"
ENGINE = "Runtime/"
# The flex and bison sources include engine headers in their prologues.
SUFFIXES = (".h", ".cpp", ".inc", ".inl", ".l", ".y")
# The include roots the build gives engine code besides the including file's folder: the repository
# (Runtime/CMakeLists.txt) and the managed runtime's two (its own CMakeLists.txt).
INCLUDE_ROOTS = ("", "Libraries/libtravik", "Libraries/libtravik/include")
BACKTICKED_FOLDER = re.compile(r"`([^`]+/)`")
GENERATED_GRAMMAR_HEADER = ".tab.h"


def table_rows(text, heading):
    """The cells of each body row of the first table after the heading line; None without a table."""
    lines = text.splitlines()
    if heading not in lines:
        return None
    rows = []
    for line in lines[lines.index(heading) + 1:]:
        if line.startswith("|"):
            rows.append([cell.strip() for cell in line.strip().strip("|").split("|")])
        elif rows or line.startswith("#"):
            break
    # The header row and the row of dashes under it.
    return rows[2:] if len(rows) > 2 else None


def read_tables(root):
    """(floors, folders, outside, faults): the floor names from the ground up, {folder: floor index},
    {outside folder: lowest floor index or None} and what is wrong with the tables themselves."""
    text = read(os.path.join(root, TABLE_FILE))
    rows = table_rows(text, FLOORS_HEADING)
    if rows is None:
        return [], {}, {}, ['%s has no floors table under "%s"' % (TABLE_FILE, FLOORS_HEADING)]
    top_level = {name for name in os.listdir(root) if os.path.isdir(os.path.join(root, name))}
    floors, folders, faults = [], {}, []
    for row in rows:
        floors.append(row[0])
        written = None
        for name in BACKTICKED_FOLDER.findall(row[1] if len(row) > 1 else ""):
            if name.split("/", 1)[0] in top_level or written is None:
                written = name
            else:
                name = written + name
            if name in folders and folders[name] != len(floors) - 1:
                faults.append("%s stands on more than one floor of the floors table" % name)
            folders[name] = len(floors) - 1
    outside = {}
    for row in table_rows(text, OUTSIDE_HEADING) or []:
        lowest = row[1] if len(row) > 1 else ""
        for name in BACKTICKED_FOLDER.findall(row[0]):
            if lowest == "none":
                outside[name] = None
            elif lowest in floors:
                outside[name] = floors.index(lowest)
            else:
                faults.append('%s names "%s" as the lowest floor that may include %s, which is no floor of the '
                              "floors table" % (TABLE_FILE, lowest, name))
    return floors, folders, outside, faults


def deepest(path, folders):
    """The deepest of the folders that holds the path, or None."""
    held = [folder for folder in folders if path.startswith(folder)]
    return max(held, key=len) if held else None


def resolve(root, include, including_file):
    """The file an include names, relative to the repository's root, or None. The header the parser
    generator writes from a grammar into the build folder ("ShaderParser.tab.h") stands where the grammar
    beside the including file does."""
    bases = [os.path.dirname(including_file)] + [os.path.join(root, base) for base in INCLUDE_ROOTS]
    candidates = [os.path.normpath(os.path.join(base, include)) for base in bases]
    if include.endswith(GENERATED_GRAMMAR_HEADER) and "/" not in include:
        candidates.append(os.path.join(os.path.dirname(including_file),
                                       include[:-len(GENERATED_GRAMMAR_HEADER)] + ".y"))
    for candidate in candidates:
        if os.path.isfile(candidate) and os.path.commonpath([candidate, root]) == root:
            return os.path.relpath(candidate, root).replace(os.sep, "/")
    return None


def scanned(root, folders):
    """Every source file the check reads, relative to the repository's root: Runtime/ and the table's
    folders outside it."""
    areas = [ENGINE] + sorted(folder for folder in folders if not folder.startswith(ENGINE))
    areas = [area for area in areas if not any(area != other and area.startswith(other) for other in areas)]
    for area in areas:
        for path in sources(os.path.join(root, area), SUFFIXES):
            yield os.path.relpath(path, root).replace(os.sep, "/")


def edges(root):
    """Every quoted include of a file on a floor: (file, line, include text, the file's folder, the
    target's path or None)."""
    _, folders, _, _ = read_tables(root)
    found = []
    for relative in scanned(root, folders):
        source = deepest(relative, folders)
        if source is None:
            continue
        for line, include in quoted_includes(os.path.join(root, relative)):
            found.append((relative, line, include, source, resolve(root, include, os.path.join(root, relative))))
    return found


def violations(root, climbs=None):
    """What breaks the floors under `root`, one text a fault; empty when they hold. A given Counter gets
    one count per climbing include, keyed by (the including file's folder, the included file's)."""
    root = os.path.abspath(root)
    floors, folders, outside, faults = read_tables(root)
    # A table that places a folder twice or names an unknown floor cannot judge an include.
    if faults:
        return faults

    def named(folder):
        return "%s (%s)" % (folder, floors[folders[folder]])

    for folder in folders:
        if not os.path.isdir(os.path.join(root, folder)):
            faults.append("%s is in the floors table but not in the tree" % named(folder))
    for relative in scanned(root, folders):
        if deepest(relative, folders) is None:
            faults.append("%s lies in no folder of the floors table" % relative)
    for relative, line, include, source, target in edges(root):
        where = '%s:%d includes "%s"' % (relative, line, include)
        if target is None:
            faults.append("%s, which names no file" % where)
            continue
        lands = deepest(target, folders)
        if lands is not None:
            if folders[lands] > folders[source]:
                faults.append("%s: %s stands above %s" % (where, named(lands), named(source)))
                if climbs is not None:
                    climbs[(source, lands)] += 1
            continue
        beyond = deepest(target, outside)
        if beyond is not None:
            lowest = outside[beyond]
            if lowest is None:
                faults.append("%s: no floor may include %s" % (where, beyond))
            elif lowest > folders[source]:
                faults.append("%s: %s stands above %s; the %s is the lowest floor that may include it"
                              % (where, beyond, named(source), floors[lowest]))
        elif not target.startswith(ENGINE):
            faults.append("%s, which stands on no floor" % where)
    return faults


TOP_LEVEL_AREAS = ("Runtime/", "Platform/")
TOP_LEVEL_UNITS = ("Classes/", "Libraries/libtravik/")


def top_level(path):
    """The top-level folder that holds the path, as a unit of the folder graph, or None."""
    for unit in TOP_LEVEL_UNITS:
        if path.startswith(unit):
            return unit
    for area in TOP_LEVEL_AREAS:
        if path.startswith(area) and "/" in path[len(area):]:
            return area + path[len(area):].split("/", 1)[0] + "/"
    return None


def loops(graph):
    """Every strongly connected set of more than one unit of {unit: {units it includes}}, each as a closed
    path through its units in the order of the graph's sorted names (Tarjan's algorithm)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(unit):
        index[unit] = low[unit] = len(index)
        stack.append(unit)
        on_stack.add(unit)
        for target in sorted(graph.get(unit, ())):
            if target not in index:
                visit(target)
                low[unit] = min(low[unit], low[target])
            elif target in on_stack:
                low[unit] = min(low[unit], index[target])
        if low[unit] == index[unit]:
            component = set()
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.add(member)
                if member == unit:
                    break
            if len(component) > 1:
                found.append(component)

    for unit in sorted(graph):
        if unit not in index:
            visit(unit)
    paths = []
    for component in found:
        # A closed walk from the least unit that passes every unit of the loop: each step the shortest way
        # to the nearest unit not yet passed, then the shortest way back.
        start = min(component)
        walk, passed = [start], {start}
        while passed != component:
            ways = [shortest(graph, component, walk[-1], unit) for unit in sorted(component - passed)]
            way = min(ways, key=len)
            walk += way[1:]
            passed.update(way)
        walk += shortest(graph, component, walk[-1], start)[1:]
        paths.append(walk)
    return sorted(paths)


def shortest(graph, component, source, target):
    """The shortest path of includes within the component from source to another unit of it, both ends
    included (breadth first, by name among equals)."""
    previous, frontier = {source: None}, [source]
    while target not in previous:
        step = []
        for unit in frontier:
            for following in sorted(graph.get(unit, ())):
                if following in component and following not in previous:
                    previous[following] = unit
                    step.append(following)
        frontier = step
    path = [target]
    while previous[path[-1]] is not None:
        path.append(previous[path[-1]])
    return path[::-1]


def folder_violations(root):
    """What breaks the floors when every top-level folder is one unit, one text a fault; empty when they
    hold."""
    root = os.path.abspath(root)
    floors, folders, _, faults = read_tables(root)
    if faults:
        return faults
    engine = os.path.join(root, ENGINE)
    row = {}
    for name in sorted(os.listdir(engine)):
        if not os.path.isdir(os.path.join(engine, name)):
            continue
        unit = ENGINE + name + "/"
        if unit not in folders:
            faults.append("%s is a folder of Runtime/ that no row of the floors table names" % unit)
        else:
            row[unit] = folders[unit]
    for folder, floor in sorted(folders.items()):
        unit = top_level(folder)
        if unit in row and unit != folder and row[unit] != floor:
            faults.append("%s (%s) stands on another floor than %s (%s)"
                          % (folder, floors[floor], unit, floors[row[unit]]))
    graph = collections.defaultdict(set)
    climbs = collections.Counter()
    for relative, _, _, _, target in edges(root):
        source_unit, target_unit = top_level(relative), top_level(target) if target else None
        if source_unit is None or target_unit is None or source_unit == target_unit:
            continue
        graph[source_unit].add(target_unit)
        if source_unit in row and target_unit in row and row[target_unit] > row[source_unit]:
            climbs[(source_unit, target_unit)] += 1
    for (source_unit, target_unit), count in sorted(climbs.items()):
        faults.append("%s (%s) includes %s (%s), a higher row: %d include%s"
                      % (source_unit, floors[row[source_unit]], target_unit, floors[row[target_unit]], count,
                         "" if count == 1 else "s"))
    for walk in loops(graph):
        faults.append("the top-level folders include each other in a loop: %s" % " -> ".join(walk))
    return faults


def report(root):
    """The faults, one a line, then the climbs counted by folders, most first: what a reader fixes."""
    climbs = collections.Counter()
    lines = violations(root, climbs) + folder_violations(root)
    if climbs:
        lines += ["", "climbing includes by folders:"]
        lines += ["%4d %s -> %s" % (count, source, target) for (source, target), count in climbs.most_common()]
    return "\n  ".join(lines)


def write_tree(root, files):
    for relative, text in files.items():
        os.makedirs(os.path.dirname(os.path.join(root, relative)), exist_ok=True)
        with open(os.path.join(root, relative), "w", encoding="utf-8") as f:
            f.write(text)


TABLES = """# Runtime

## Floors

| floor | folders |
|---|---|
| low | `Runtime/Low/`: `Deep/` |
| core | `Runtime/Core/` without its bindings |
| high | `Runtime/High/`, `Runtime/Core/Bindings/` |
| top | `Runtime/Top/`, `Classes/`, `Platform/Host/` |

## Outside the floors

| folder | the lowest floor that may include it |
|---|---|
| `Libraries/libtravik/` (its records in `include/`) | core |
| `Tools/`, `tests/` | none |
"""


class FloorsIncludeLadderTest(unittest.TestCase):
    def test_no_include_climbs_the_floors(self):
        self.assertEqual(violations(ROOT), [], "the engine's files and includes against the floors of %s:\n  %s"
                         % (TABLE_FILE, report(ROOT)))

    def test_no_top_level_folder_includes_a_higher_row_or_loops(self):
        self.assertEqual(folder_violations(ROOT), [], "the top-level folders' includes against the rows of %s:\n  %s"
                         % (TABLE_FILE, report(ROOT)))


class FloorsScanTest(unittest.TestCase):
    def test_the_scan_reads_real_edges(self):
        # A scan that found nothing would pass any tree: the real tree has includes across these floors,
        # the managed runtime's records among them, reached through the build's include root.
        _, folders, outside, faults = read_tables(ROOT)
        self.assertEqual(faults, [])
        seen = {(source, deepest(target, folders) or deepest(target, outside))
                for _, _, _, source, target in edges(ROOT) if target}
        for edge in (("Runtime/Objects/", "Runtime/Serialize/"), ("Runtime/Files/SerializedFiles/", "Runtime/Objects/"),
                     ("Runtime/Textures/", "Runtime/GfxDevice/"), ("Runtime/RenderPipeline/", "Runtime/Camera/"),
                     ("Runtime/Camera/", "Runtime/Meshes/"), ("Classes/", "Platform/Host/"),
                     ("Runtime/Mono/", "Libraries/libtravik/")):
            self.assertIn(edge, seen)

    def test_each_fault_of_a_small_tree(self):
        files = {
            TABLE_FILE: TABLES,
            "Runtime/Low/Low.h": '#pragma once\n// #include "Runtime/High/High.h"\n'
                                 '/* #include "Runtime/High/High.h" */\n#include <Runtime/High/High.h>\n'
                                 '#include "Runtime/Low/Deep/Deep.h"\n',
            "Runtime/Low/Up.cpp": '#include "Runtime/Low/Low.h"\n\n#include "Runtime/Core/Core.h"\n',
            "Runtime/Low/Deep/Deep.h": '#pragma once\n#include "Records.h"\n',
            "Runtime/Low/Parser.y": '%{\n#include "Runtime/High/High.h"\n%}\n',
            "Runtime/Low/Scanner.l": '%{\n#include "Parser.tab.h"\n#include "Lexer.tab.h"\n%}\n',
            "Runtime/Core/Core.h": '#pragma once\n#include "Records.h"\n#include "Runtime/Low/Low.h"\n'
                                   '#include "Runtime/Core/Bindings/Natives.h"\n#include "Missing.h"\n',
            "Runtime/Core/Bindings/Natives.h": '#pragma once\n#include "Runtime/Core/Core.h"\n'
                                               '#include "Runtime/Top/Top.h"\n',
            "Runtime/High/High.h": '#pragma once\n#include "Runtime/Loose/Loose.h"\n#include "Tools/tool/Tool.h"\n'
                                   '#include "tests/Common/Helper.h"\n#include "Managed/Generated.h"\n',
            "Runtime/Top/Top.h": '#pragma once\n#include "Classes/App.h"\n',
            "Runtime/Loose/Loose.h": '#pragma once\n#include "Runtime/Top/Top.h"\n',
            "Runtime/Stray.cpp": '#include "Runtime/Top/Top.h"\n',
            "Classes/App.h": '#pragma once\n#include "Platform/Host/Host.h"\n#include "Runtime/Top/Top.h"\n'
                             '#include "Tools/tool/Tool.h"\n',
            "Platform/Host/Host.h": '#pragma once\n#include "Local.h"\n',
            "Platform/Host/Local.h": "#pragma once\n",
            "Platform/Other/Other.h": '#include "Tools/tool/Tool.h"\n',
            "Libraries/libtravik/include/Records.h": "#pragma once\n",
            "Tools/tool/Tool.h": "#pragma once\n",
            "tests/Common/Helper.h": "#pragma once\n",
            "Managed/Generated.h": "#pragma once\n",
        }
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, files)
            self.assertEqual(violations(root), [
                "Runtime/Stray.cpp lies in no folder of the floors table",
                "Runtime/Loose/Loose.h lies in no folder of the floors table",
                'Runtime/Core/Core.h:4 includes "Runtime/Core/Bindings/Natives.h": Runtime/Core/Bindings/ (high) '
                "stands above Runtime/Core/ (core)",
                'Runtime/Core/Core.h:5 includes "Missing.h", which names no file',
                'Runtime/Core/Bindings/Natives.h:3 includes "Runtime/Top/Top.h": Runtime/Top/ (top) stands above '
                "Runtime/Core/Bindings/ (high)",
                'Runtime/High/High.h:3 includes "Tools/tool/Tool.h": no floor may include Tools/',
                'Runtime/High/High.h:4 includes "tests/Common/Helper.h": no floor may include tests/',
                'Runtime/High/High.h:5 includes "Managed/Generated.h", which stands on no floor',
                'Runtime/Low/Parser.y:2 includes "Runtime/High/High.h": Runtime/High/ (high) stands above '
                "Runtime/Low/ (low)",
                'Runtime/Low/Scanner.l:3 includes "Lexer.tab.h", which names no file',
                'Runtime/Low/Up.cpp:3 includes "Runtime/Core/Core.h": Runtime/Core/ (core) stands above '
                "Runtime/Low/ (low)",
                'Runtime/Low/Deep/Deep.h:2 includes "Records.h": Libraries/libtravik/ stands above Runtime/Low/Deep/ '
                "(low); the core is the lowest floor that may include it",
                'Classes/App.h:4 includes "Tools/tool/Tool.h": no floor may include Tools/',
            ])
            # The report's tally names the folders of each climb.
            climbs = collections.Counter()
            violations(root, climbs)
            self.assertEqual(climbs, {("Runtime/Core/", "Runtime/Core/Bindings/"): 1,
                                      ("Runtime/Core/Bindings/", "Runtime/Top/"): 1,
                                      ("Runtime/Low/", "Runtime/High/"): 1, ("Runtime/Low/", "Runtime/Core/"): 1})

    def test_top_level_faults_of_a_small_tree(self):
        # Every top-level folder as one unit: a sub-folder on a floor of its own, a folder no row names, an
        # include of a higher row (counted once per pair), and loops within one row and outside Runtime/.
        tables = """## Floors

| floor | folders |
|---|---|
| low | `Runtime/Low/` |
| core | `Runtime/Core/`, `Runtime/Peer/` |
| high | `Runtime/High/`, `Runtime/Core/Bindings/` |
| top | `Classes/`, `Platform/Host/` |

## Outside the floors

| folder | the lowest floor that may include it |
|---|---|
"""
        files = {
            TABLE_FILE: tables,
            "Runtime/Low/Low.h": "#pragma once\n",
            "Runtime/Core/Core.h": '#pragma once\n#include "Runtime/Low/Low.h"\n#include "Runtime/Peer/Peer.h"\n',
            "Runtime/Core/Bindings/Natives.h": '#pragma once\n#include "Runtime/High/High.h"\n',
            "Runtime/Core/Bindings/More.h": '#pragma once\n#include "Runtime/High/High.h"\n',
            "Runtime/Peer/Peer.h": '#pragma once\n#include "Runtime/Core/Core.h"\n',
            "Runtime/High/High.h": '#pragma once\n#include "Runtime/Core/Core.h"\n',
            "Runtime/Stray/Stray.h": "#pragma once\n",
            "Classes/App.h": '#pragma once\n#include "Platform/Host/Host.h"\n',
            "Platform/Host/Host.h": '#pragma once\n#include "Classes/App.h"\n',
        }
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, files)
            self.assertEqual(folder_violations(root), [
                "Runtime/Stray/ is a folder of Runtime/ that no row of the floors table names",
                "Runtime/Core/Bindings/ (high) stands on another floor than Runtime/Core/ (core)",
                "Runtime/Core/ (core) includes Runtime/High/ (high), a higher row: 2 includes",
                "the top-level folders include each other in a loop: Classes/ -> Platform/Host/ -> Classes/",
                "the top-level folders include each other in a loop: Runtime/Core/ -> Runtime/High/ -> Runtime/Core/ "
                "-> Runtime/Peer/ -> Runtime/Core/",
            ])
        # A tree whose top-level folders hold their rows has no fault.
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {name: text for name, text in files.items()
                              if not name.startswith(("Runtime/Core/Bindings/", "Runtime/Stray/", "Platform/"))
                              and name != "Runtime/Peer/Peer.h"})
            write_tree(root, {TABLE_FILE: tables.replace(", `Runtime/Core/Bindings/`", "").replace(", `Platform/Host/`", ""),
                              "Classes/App.h": "#pragma once\n", "Runtime/Peer/Peer.h": "#pragma once\n"})
            self.assertEqual(folder_violations(root), [])

    def test_faults_of_the_tables(self):
        cases = (
            # A folder the table names but the tree lacks, as a row's sub-folder and in a row.
            ("| low | `Runtime/Low/`: `Gone/` |\n| high | `Runtime/High/`, `Runtime/Missing/` |\n", "",
             ["Runtime/Low/Gone/ (low) is in the floors table but not in the tree",
              "Runtime/Missing/ (high) is in the floors table but not in the tree",
              'Runtime/Low/Up.h:2 includes "Runtime/High/High.h": Runtime/High/ (high) stands above '
              "Runtime/Low/ (low)"]),
            # A table that cannot place every folder judges no include.
            ("| low | `Runtime/Low/` |\n| high | `Runtime/High/`, `Runtime/Low/` |\n", "",
             ["Runtime/Low/ stands on more than one floor of the floors table"]),
            ("| low | `Runtime/Low/` |\n| high | `Runtime/High/` |\n", "| `Tools/` | middle |\n",
             ['Runtime/README.md names "middle" as the lowest floor that may include Tools/, which is no floor of '
              "the floors table"]),
        )
        for floors, outside, expected in cases:
            with self.subTest(floors=floors, outside=outside), tempfile.TemporaryDirectory() as root:
                write_tree(root, {
                    TABLE_FILE: "%s\n\n| floor | folders |\n|---|---|\n%s\n%s\n\n| folder | lowest |\n|---|---|\n%s"
                                % (FLOORS_HEADING, floors, OUTSIDE_HEADING, outside),
                    "Runtime/Low/Low.h": "#pragma once\n",
                    "Runtime/High/High.h": '#pragma once\n#include "Runtime/Low/Low.h"\n',
                    "Runtime/Low/Up.h": '#pragma once\n#include "Runtime/High/High.h"\n',
                })
                self.assertEqual(violations(root), expected)
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {TABLE_FILE: "# Runtime\n\nNo table here.\n", "Runtime/Low/Low.h": "#pragma once\n"})
            self.assertEqual(violations(root), ['Runtime/README.md has no floors table under "## Floors"'])


if __name__ == "__main__":
    if sys.argv[1:2] == ["--faults"]:
        print(report(sys.argv[2] if len(sys.argv) > 2 else ROOT).replace("\n  ", "\n"))
    else:
        unittest.main()
