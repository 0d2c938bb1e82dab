#!/usr/bin/python3
"""Lists the paths stored in serialized files, read independently of the engine's reader.

usage: stored_paths_reader.py COMMON_STRINGS FILE_OR_FOLDER...
  COMMON_STRINGS  the engine's common string list (Runtime/Foundation/Containers/CommonStrings.inc): it
                  must be the list serialized_reader.py reads type trees with
  A folder stands for every file in it that starts like a serialized file of format 9 or later.

For each file, one line per stored path: "<file>\t<kind>\t<path>", kind "external" (a file it refers to)
or "stream" (the file a StreamingInfo's or StreamedResource's bytes lie in; empty ones are skipped). The
files are read by serialized_reader.py, which walks every object through its stored type tree and makes
each end exactly at its stated size (a file without trees gives only its external references). Exit status 0 when every path is relative and stays inside its
folder, 1 when any is absolute, starts with "~" or climbs out with "..", 2 when a file cannot be read this
way.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import serialized_reader  # noqa: E402

# record type -> the field naming the file its bytes lie in
STREAM_TYPES = {"StreamingInfo": "path", "StreamedResource": "m_Source"}


def check_common_strings(path):
    with open(path, encoding="utf-8") as f:
        listed = {int(offset): text
                  for offset, text in re.findall(r'ORVEX_COMMON_STRING\((\d+),\s*"([^"]*)"\)', f.read())}
    if listed != serialized_reader.COMMON_OFFSETS:
        raise serialized_reader.ReadError("the common strings in %s are not the ones the reader knows" % path)


def stored_paths(path):
    streams = []

    def visit(record, field, value):
        if field.type_name == "string" and STREAM_TYPES.get(record.type_name) == field.name and value:
            streams.append(("stream", value))

    externals = serialized_reader.read_file(path, visit, trees_required=False).externals
    return [("external", external) for external in externals] + streams


def leaves_folder(path):
    if path == "" or path.startswith("/") or path.startswith("~") or "\\" in path:
        return True
    depth = 0
    for part in path.split("/"):
        if part == "..":
            depth -= 1
            if depth < 0:
                return True
        elif part not in ("", "."):
            depth += 1
    return False


def serialized_files(target):
    if not os.path.isdir(target):
        return [target]
    return [full for full in (os.path.join(target, name) for name in sorted(os.listdir(target)))
            if os.path.isfile(full) and serialized_reader.looks_serialized(full)]


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    # Stored text that is not UTF-8 is printed escaped rather than stopping the listing.
    sys.stdout.reconfigure(errors="backslashreplace")
    sys.stderr.reconfigure(errors="backslashreplace")
    try:
        check_common_strings(sys.argv[1])
        bad = False
        for target in sys.argv[2:]:
            for path in serialized_files(target):
                for kind, stored in stored_paths(path):
                    print("%s\t%s\t%s" % (path, kind, stored))
                    if leaves_folder(stored):
                        print("%s: %s path '%s' is not inside the data folder" % (path, kind, stored),
                              file=sys.stderr)
                        bad = True
        return 1 if bad else 0
    except (serialized_reader.ReadError, OSError) as error:
        print("error: %s" % error, file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main())
