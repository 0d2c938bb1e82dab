#!/usr/bin/python3
"""Lists the paths stored in serialized files, read independently of the engine's reader.

usage: stored_paths_reader.py COMMON_STRINGS FILE_OR_FOLDER...
  COMMON_STRINGS  the common string list (Runtime/Foundation/Containers/CommonStrings.inc): the names
                  type trees refer to by offset
  A folder stands for every file in it that starts like a serialized file of format 9 or later.

For each file, one line per stored path: "<file>\t<kind>\t<path>", kind "external" (a file it refers to)
or "stream" (the file a StreamingInfo's or StreamedResource's bytes lie in; empty ones are skipped). Objects
are walked through their stored type trees, and each must end exactly at its stated size. Exit status 0
when every path is relative and stays inside its folder, 1 when any is absolute, starts with "~" or climbs
out with "..", 2 when a file cannot be read this way.
"""
import os
import re
import struct
import sys

ALIGN_FLAG = 0x4000
COMMON_BIT = 0x80000000
STREAM_TYPES = {"StreamingInfo": "path", "StreamedResource": "m_Source"}


class ReadError(Exception):
    pass


def common_strings(path):
    table = {}
    with open(path, encoding="utf-8") as f:
        for offset, text in re.findall(r'ORVEX_COMMON_STRING\((\d+),\s*"([^"]*)"\)', f.read()):
            table[int(offset)] = text
    if not table:
        raise ReadError("no common strings in " + path)
    return table


class Cursor:
    def __init__(self, data, at, order):
        self.data, self.at, self.order = data, at, order

    def take(self, count):
        if count < 0 or self.at + count > len(self.data):
            raise ReadError("read past the end at %d" % self.at)
        chunk = self.data[self.at:self.at + count]
        self.at += count
        return chunk

    def get(self, fmt):
        size = struct.calcsize(self.order + fmt)
        return struct.unpack(self.order + fmt, self.take(size))[0]

    def cstring(self):
        end = self.data.find(b"\0", self.at)
        if end < 0:
            raise ReadError("unterminated string at %d" % self.at)
        text = self.data[self.at:end].decode("utf-8", "replace")
        self.at = end + 1
        return text

    def align(self, base):
        self.at = base + (self.at - base + 3) // 4 * 4


class Node:
    def __init__(self, type_name, name, size, is_array, flags):
        self.type_name, self.name, self.size, self.is_array, self.flags = type_name, name, size, is_array, flags
        self.children = []


def read_tree(cursor, common):
    count = cursor.get("I")
    strings_size = cursor.get("I")
    records = [struct.unpack(cursor.order + "HBBiiiiI", cursor.take(24)) for _ in range(count)]
    strings = cursor.take(strings_size)

    def text(offset):
        if offset & COMMON_BIT:
            key = offset & ~COMMON_BIT
            if key not in common:
                raise ReadError("unknown common string offset %d" % key)
            return common[key]
        end = strings.find(b"\0", offset)
        if offset < 0 or end < 0:
            raise ReadError("bad tree string offset %d" % offset)
        return strings[offset:end].decode("utf-8", "replace")

    stack = []
    root = None
    for _version, depth, is_array, type_offset, name_offset, size, _index, flags in records:
        node = Node(text(type_offset & 0xFFFFFFFF), text(name_offset & 0xFFFFFFFF), size, is_array, flags)
        del stack[depth:]
        if depth == 0:
            root = node
        elif not stack:
            raise ReadError("a tree node without a parent")
        else:
            stack[-1].children.append(node)
        stack.append(node)
    return root


def walk(node, cursor, base, found, parent_type):
    """Reads one value of node at the cursor; strings under a stream record are collected."""
    if node.type_name == "string" and node.children and node.children[0].is_array:
        length = cursor.get("i")
        value = cursor.take(length).decode("utf-8", "replace")
        if node.children[0].flags & ALIGN_FLAG:
            cursor.align(base)
        if STREAM_TYPES.get(parent_type) == node.name and value:
            found.append(("stream", value))
    elif node.is_array:
        if len(node.children) != 2:
            raise ReadError("an array node without size and data")
        count = cursor.get("i")
        element = node.children[1]
        if not element.children and element.size > 0:
            cursor.take(count * element.size)
        else:
            for _ in range(count):
                walk(element, cursor, base, found, node.type_name)
    elif node.children:
        for child in node.children:
            walk(child, cursor, base, found, node.type_name)
    else:
        if node.size < 0:
            raise ReadError("a leaf of unknown size: " + node.name)
        cursor.take(node.size)
    if node.flags & ALIGN_FLAG:
        cursor.align(base)


def stored_paths(path, common):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 20:
        raise ReadError("shorter than a header")
    metadata_size, file_size, version, data_offset = struct.unpack(">IIII", data[:16])
    if version < 9 or file_size != len(data) or 20 + metadata_size > len(data) or data_offset > len(data):
        raise ReadError("not a serialized file of format 9 or later")
    order = ">" if data[16] else "<"
    meta = Cursor(data, 20, order)
    meta.cstring()
    meta.get("i")
    has_trees = meta.get("B") if version >= 13 else 1
    trees = {}
    for _ in range(meta.get("i")):
        class_id = meta.get("i")
        if version >= 13:
            if class_id < 0:
                meta.take(16)
            meta.take(16)
        if has_trees:
            trees[class_id] = read_tree(meta, common)
    if 7 <= version <= 13:
        meta.take(4)
    objects = []
    for _ in range(meta.get("i")):
        if version >= 14:
            meta.align(20)
            meta.get("q")
        else:
            meta.get("i")
        start, size, type_id = meta.get("I"), meta.get("I"), meta.get("i")
        meta.take(2 + 2 + (1 if version >= 15 else 0))
        objects.append((start, size, type_id))
    if version >= 11:
        for _ in range(meta.get("i")):
            meta.get("i")
            if version >= 14:
                meta.align(20)
                meta.get("q")
            else:
                meta.get("i")
    found = []
    for _ in range(meta.get("i")):
        meta.cstring()
        meta.take(16 + 4)
        found.append(("external", meta.cstring()))
    for start, size, type_id in objects:
        tree = trees.get(type_id)
        if tree is None:
            continue
        base = data_offset + start
        cursor = Cursor(data, base, order)
        walk(tree, cursor, base, found, "")
        if cursor.at != base + size:
            raise ReadError("an object of type %d ends at %d, not at its size %d" % (type_id, cursor.at - base, size))
    return found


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
    files = []
    for name in sorted(os.listdir(target)):
        full = os.path.join(target, name)
        if not os.path.isfile(full):
            continue
        with open(full, "rb") as f:
            head = f.read(20)
        if len(head) == 20 and 9 <= struct.unpack(">I", head[8:12])[0] <= 22 and \
                struct.unpack(">I", head[4:8])[0] == os.path.getsize(full):
            files.append(full)
    return files


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        common = common_strings(sys.argv[1])
        bad = False
        for target in sys.argv[2:]:
            for path in serialized_files(target):
                for kind, stored in stored_paths(path, common):
                    print("%s\t%s\t%s" % (path, kind, stored))
                    if leaves_folder(stored):
                        print("%s: %s path '%s' is not inside the data folder" % (path, kind, stored),
                              file=sys.stderr)
                        bad = True
        return 1 if bad else 0
    except (ReadError, OSError, struct.error) as error:
        print("error: %s" % error, file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main())
