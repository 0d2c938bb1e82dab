"""What the include-ladder checks share.

A library whose folders form a ladder names them in its README from the ground up, on one line that
starts its order with a fixed phrase. A file may include its own folder and the folders below it, never
one above. Each check reads every quoted include of its library, places the target in a folder and
reports each include that climbs, and each folder that stands on no floor or on more than one.
"""
import os
import re

SOURCE_SUFFIXES = (".h", ".cpp", ".inc")

QUOTED_INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def strip_comments(text):
    # An include inside a comment is no include; line numbers are kept for the report.
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def floors_from_readme(readme_text, order_line):
    """The folders the README names after order_line, in backticks and from the ground up, up to the end
    of that sentence; empty when the line is missing."""
    for line in readme_text.splitlines():
        if order_line in line:
            after = line.split(order_line, 1)[1].split(".", 1)[0]
            return [name.rstrip("/") for name in re.findall(r"`([^`]+/)`", after)]
    return []


def folders(library_dir):
    return sorted(name for name in os.listdir(library_dir) if os.path.isdir(os.path.join(library_dir, name)))


def sources(library_dir, suffixes=SOURCE_SUFFIXES):
    for base, dirs, files in os.walk(library_dir):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(suffixes):
                yield os.path.join(base, name)


def folder_of(path, library_dir):
    return os.path.relpath(path, library_dir).replace(os.sep, "/").split("/", 1)[0]


def quoted_includes(path):
    """(line, include text) of every quoted include of the file outside comments."""
    text = strip_comments(read(path))
    return [(text.count("\n", 0, m.start()) + 1, m.group(1)) for m in QUOTED_INCLUDE.finditer(text)]


def floor_faults(floors, present):
    """What is wrong with the order itself: a folder on no floor or on two, a floor naming no folder."""
    faults = []
    for folder in present:
        if folder not in floors:
            faults.append("%s/ is on no floor of the README's order" % folder)
    for folder in sorted(set(floors), key=floors.index):
        if floors.count(folder) > 1:
            faults.append("%s/ stands on more than one floor of the README's order" % folder)
        if folder not in present:
            faults.append("%s/ is in the README's order but not in the library" % folder)
    return faults


def climb_fault(relative, line, include, source, target, floors):
    """The text for an include from folder source to folder target, or None when it does not climb."""
    floor = {folder: index for index, folder in enumerate(floors)}
    if source in floor and target in floor and floor[target] > floor[source]:
        return '%s:%d includes "%s": %s/ stands above %s/' % (relative, line, include, target, source)
    return None
