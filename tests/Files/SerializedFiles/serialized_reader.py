#!/usr/bin/python3
"""Reads serialized files of format 9 and later that carry type trees, written apart from the engine's reader.

    import serialized_reader
    f = serialized_reader.read_file(path)
    for obj in f.objects: obj.path_id, obj.class_id, obj.fields   # fields: name -> value, as the tree says
    f.externals                                                   # the paths of the files it refers to

Values: numbers for the plain types, str for "string", bytes for "TypelessData", for arrays of UInt8 and
for leaves of other types, lists for other arrays, dicts for records (and "pair"/"map" elements).
read_file(path, visit) also calls visit(record node, field node, value) for every field of every record as
it is read, so that a caller can tell which record type a value sits in. Every object must end exactly at
its stated size; a file this reader cannot take whole raises ReadError, as does a file without type trees
unless trees_required=False: then its tables are read and its objects' fields are None. Run as a script it
prints the object table: path ID, class ID and, when the object has one, its m_Name.
"""
import os
import struct
import sys

# The fixed common string buffer of type trees: a string offset with bit 31 set is an offset into it.
COMMON_STRINGS = [
    "AABB", "AnimationClip", "AnimationCurve", "AnimationState", "Array", "Base", "BitField", "bitset", "bool",
    "char", "ColorRGBA", "Component", "data", "deque", "double", "dynamic_array", "FastPropertyName", "first",
    "float", "Font", "GameObject", "Generic Mono", "GradientNEW", "GUID", "GUIStyle", "int", "list", "long long",
    "map", "Matrix4x4f", "MdFour", "MonoBehaviour", "MonoScript", "m_ByteSize", "m_Curve",
    "m_EditorClassIdentifier", "m_EditorHideFlags", "m_Enabled", "m_ExtensionPtr", "m_GameObject", "m_Index",
    "m_IsArray", "m_IsStatic", "m_MetaFlag", "m_Name", "m_ObjectHideFlags", "m_PrefabInternal",
    "m_PrefabParentObject", "m_Script", "m_StaticEditorFlags", "m_Type", "m_Version", "Object", "pair",
    "PPtr<Component>", "PPtr<GameObject>", "PPtr<Material>", "PPtr<MonoBehaviour>", "PPtr<MonoScript>",
    "PPtr<Object>", "PPtr<Prefab>", "PPtr<Sprite>", "PPtr<TextAsset>", "PPtr<Texture>", "PPtr<Texture2D>",
    "PPtr<Transform>", "Prefab", "Quaternionf", "Rectf", "RectInt", "RectOffset", "second", "set", "short", "size",
    "SInt16", "SInt32", "SInt64", "SInt8", "staticvector", "string", "TextAsset", "TextMesh", "Texture",
    "Texture2D", "Transform", "TypelessData", "UInt16", "UInt32", "UInt64", "UInt8", "unsigned int",
    "unsigned long long", "unsigned short", "vector", "Vector2f", "Vector3f", "Vector4f",
    "m_ScriptingClassIdentifier", "",
]
# offset in the buffer -> string; only a string's first byte may be named.
COMMON_OFFSETS = {}
_offset = 0
for _text in COMMON_STRINGS:
    COMMON_OFFSETS[_offset] = _text
    _offset += len(_text.encode()) + 1
assert len(COMMON_OFFSETS) == 100 and _offset == 1043
COMMON_BIT = 0x80000000

ALIGN_FLAG = 0x4000
PLAIN = {
    "bool": "?", "char": "B", "UInt8": "B", "SInt8": "b", "SInt16": "h", "short": "h", "UInt16": "H",
    "unsigned short": "H", "int": "i", "SInt32": "i", "unsigned int": "I", "UInt32": "I", "float": "f",
    "double": "d", "SInt64": "q", "long long": "q", "UInt64": "Q", "unsigned long long": "Q", "FileSize": "Q",
}
# The newest layout of the header and the tables that this reader knows.
NEWEST_FORMAT = 15


class ReadError(ValueError):
    pass


class Node:
    def __init__(self, type_name, name, size, is_array, flags):
        self.type_name, self.name, self.size, self.is_array, self.flags = type_name, name, size, is_array, flags
        self.children = []


class Object:
    def __init__(self, path_id, class_id, type_id, start, size, fields):
        # start: the offset of the object's first byte in the file.
        self.path_id, self.class_id, self.type_id, self.start, self.size = path_id, class_id, type_id, start, size
        self.fields = fields


class File:
    def __init__(self):
        self.version = 0
        self.order = "<"
        self.has_trees = False
        self.trees = {}
        self.objects = []
        self.externals = []

    def by_path_id(self):
        return {o.path_id: o for o in self.objects}


def _decode(raw):
    # Stored text is bytes: text that is not UTF-8 survives as it is instead of failing the read.
    return raw.decode("utf-8", "surrogateescape")


class _Cursor:
    """Reads from data[at:end]; a read past end raises ReadError."""

    def __init__(self, data, at, end, order):
        self.data, self.at, self.end, self.order = data, at, end, order

    def take(self, count, what):
        if count < 0 or self.at + count > self.end:
            raise ReadError("%s runs past the end at %d" % (what, self.at))
        chunk = self.data[self.at:self.at + count]
        self.at += count
        return chunk

    def unpack(self, fmt, what):
        values = struct.unpack(self.order + fmt, self.take(struct.calcsize(self.order + fmt), what))
        return values[0] if len(values) == 1 else values

    def cstring(self, what):
        end = self.data.find(b"\0", self.at, self.end)
        if end < 0:
            raise ReadError("%s at %d is not terminated" % (what, self.at))
        text = _decode(self.data[self.at:end])
        self.at = end + 1
        return text

    def align(self, base):
        self.at = base + (self.at - base + 3) // 4 * 4


def _tree(cursor):
    count, string_size = cursor.unpack("II", "a type tree")
    records = [cursor.unpack("HBBiiiiI", "a type tree's nodes") for _ in range(count)]
    strings = cursor.take(string_size, "a type tree's strings")

    def text(offset):
        offset &= 0xFFFFFFFF
        if offset & COMMON_BIT:
            if offset & ~COMMON_BIT not in COMMON_OFFSETS:
                raise ReadError("unknown common string offset %d" % (offset & ~COMMON_BIT))
            return COMMON_OFFSETS[offset & ~COMMON_BIT]
        end = strings.find(b"\0", offset)
        if end < 0:
            raise ReadError("bad tree string offset %d" % offset)
        return _decode(strings[offset:end])

    stack = []
    root = None
    for _version, depth, is_array, type_offset, name_offset, size, _index, flags in records:
        node = Node(text(type_offset), text(name_offset), size, is_array, flags)
        if depth > len(stack) or (depth == 0) != (root is None):
            raise ReadError("a tree node without a parent")
        del stack[depth:]
        if stack:
            stack[-1].children.append(node)
        else:
            root = node
        stack.append(node)
    if root is None:
        raise ReadError("a type tree without nodes")
    return root


class _Values:
    """Reads one object's value by its tree; alignment counts from the object's first byte."""

    def __init__(self, cursor, visit):
        self.cursor, self.base, self.visit = cursor, cursor.at, visit

    def value(self, node):
        cursor = self.cursor
        if node.type_name in PLAIN and not node.children:
            fmt = PLAIN[node.type_name]
            if node.size != struct.calcsize(fmt):
                raise ReadError("a %s leaf %s of %d bytes" % (node.type_name, node.name, node.size))
            result = cursor.unpack(fmt, node.name)
        elif node.is_array:
            result = self.array(node)
        elif node.type_name == "string" and node.children and node.children[0].is_array:
            result = _decode(self.value(node.children[0]))
        elif len(node.children) == 1 and node.children[0].is_array:
            # vector, map, set and their kin hold one array.
            result = self.value(node.children[0])
        elif node.children:
            result = {}
            for child in node.children:
                result[child.name] = self.value(child)
                if self.visit:
                    self.visit(node, child, result[child.name])
        elif node.size < 0:
            # A record without fields, such as a class that stores nothing.
            result = {}
        else:
            result = bytes(cursor.take(node.size, node.name))
        if node.flags & ALIGN_FLAG:
            cursor.align(self.base)
        return result

    def array(self, node):
        if len(node.children) != 2:
            raise ReadError("an array node without size and data: " + node.name)
        cursor = self.cursor
        count = cursor.unpack("i", node.name)
        if count < 0 or count > len(cursor.data):
            raise ReadError("array %s claims %d elements" % (node.name, count))
        element = node.children[1]
        if element.type_name in ("UInt8", "char") and not element.children and element.size == 1:
            result = bytes(cursor.take(count, node.name))
        else:
            result = [self.value(element) for _ in range(count)]
        if node.flags & ALIGN_FLAG:
            cursor.align(self.base)
        return result


def looks_serialized(path):
    """Whether a file starts like a serialized file of format 9 or later and is as long as it says."""
    with open(path, "rb") as f:
        head = f.read(20)
    return len(head) == 20 and 9 <= struct.unpack(">I", head[8:12])[0] <= 22 and \
        struct.unpack(">I", head[4:8])[0] == os.path.getsize(path)


def _read(data, visit, trees_required):
    result = File()
    if len(data) < 20:
        raise ReadError("shorter than a header")
    metadata_size, file_size, version, data_offset = struct.unpack_from(">IIII", data, 0)
    if not 9 <= version <= NEWEST_FORMAT or file_size != len(data) or 20 + metadata_size > len(data) or \
            data_offset > len(data):
        raise ReadError("format %d, %d bytes of %d: not a file this reader takes" % (version, len(data), file_size))
    result.version = version
    result.order = order = ">" if data[16] else "<"
    meta = _Cursor(data, 20, 20 + metadata_size, order)
    meta.cstring("the engine version")
    meta.unpack("i", "the target platform")
    if version >= 13:
        has_trees = meta.unpack("B", "the type list") != 0
    type_count = meta.unpack("i", "the type list")
    if version < 13:
        has_trees = type_count > 0
    if not has_trees and trees_required:
        raise ReadError("no type trees")
    result.has_trees = has_trees
    if has_trees and version in (9, 11):
        raise ReadError("format %d stores its trees in the recursive form, which is not read here" % version)
    for _ in range(type_count):
        class_id = meta.unpack("i", "the type list")
        if version >= 13:
            meta.take(32 if class_id < 0 else 16, "a type's hashes")
        if has_trees:
            result.trees[class_id] = _tree(meta)
    if 7 <= version <= 13:
        meta.take(4, "the metadata before the object table")
    table = []
    for _ in range(meta.unpack("i", "the object table")):
        if version >= 14:
            meta.align(0)
            path_id = meta.unpack("q", "the object table")
        else:
            path_id = meta.unpack("i", "the object table")
        start, size, type_id, class_id = meta.unpack("IIiH", "the object table")
        # The script type index (padding before format 11), then the stripped flag.
        meta.take(2 + (1 if version >= 15 else 0), "the object table")
        table.append((path_id, start, size, type_id, class_id))
    if version >= 11:
        for _ in range(meta.unpack("i", "the script types")):
            meta.unpack("i", "the script types")
            if version >= 14:
                meta.align(0)
                meta.unpack("q", "the script types")
            else:
                meta.unpack("i", "the script types")
    for _ in range(meta.unpack("i", "the external references")):
        meta.cstring("an external reference")
        meta.take(16 + 4, "an external reference")
        result.externals.append(meta.cstring("an external reference"))
    for path_id, start, size, type_id, class_id in table:
        begin = data_offset + start
        if begin + size > len(data):
            raise ReadError("object %d lies past the end of the file" % path_id)
        if not has_trees:
            result.objects.append(Object(path_id, class_id, type_id, begin, size, None))
            continue
        tree = result.trees.get(type_id)
        if tree is None:
            raise ReadError("object %d is of type %d, which has no stored tree" % (path_id, type_id))
        cursor = _Cursor(data, begin, begin + size, order)
        try:
            fields = _Values(cursor, visit).value(tree)
        except ReadError as error:
            raise ReadError("object %d: %s" % (path_id, error)) from None
        if cursor.at != begin + size:
            raise ReadError("object %d reads %d of its %d bytes" % (path_id, cursor.at - begin, size))
        result.objects.append(Object(path_id, class_id, type_id, begin, size, fields))
    return result


def read_file(path, visit=None, trees_required=True):
    with open(path, "rb") as f:
        data = f.read()
    try:
        return _read(data, visit, trees_required)
    except ReadError as error:
        raise ReadError("%s: %s" % (path, error)) from None


def main():
    for path in sys.argv[1:]:
        for obj in read_file(path).objects:
            name = obj.fields.get("m_Name") if isinstance(obj.fields, dict) else None
            print(obj.path_id, obj.class_id, "" if name is None else name)


if __name__ == "__main__":
    main()
