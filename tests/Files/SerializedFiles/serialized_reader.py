#!/usr/bin/python3
"""Reads serialized files of format 9 and later that carry type trees, written apart from the engine's reader.

    import serialized_reader
    f = serialized_reader.read_file(path)
    for obj in f.objects: obj.path_id, obj.class_id, obj.fields   # fields: name -> value, as the tree says

Values: numbers for the plain types, str for "string", bytes for "TypelessData" and for arrays of UInt8,
lists for other arrays, dicts for records (and "pair"/"map" elements). Run as a script it prints the
object table: path ID, class ID and, when the object has one, its m_Name.
"""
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
COMMON_BUFFER = b"".join(s.encode() + b"\0" for s in COMMON_STRINGS)
assert len(COMMON_STRINGS) == 100 and len(COMMON_BUFFER) == 1043

ALIGN_FLAG = 0x4000
PLAIN = {
    "bool": "?", "char": "B", "UInt8": "B", "SInt8": "b", "SInt16": "h", "short": "h", "UInt16": "H",
    "unsigned short": "H", "int": "i", "SInt32": "i", "unsigned int": "I", "UInt32": "I", "float": "f",
    "double": "d", "SInt64": "q", "long long": "q", "UInt64": "Q", "unsigned long long": "Q", "FileSize": "Q",
}


class Node:
    def __init__(self, type_name, name, size, is_array, flags):
        self.type_name, self.name, self.size, self.is_array, self.flags = type_name, name, size, is_array, flags
        self.children = []


class Object:
    def __init__(self, path_id, class_id, fields):
        self.path_id, self.class_id, self.fields = path_id, class_id, fields


class File:
    def __init__(self):
        self.version = 0
        self.objects = []
        self.externals = []

    def by_path_id(self):
        return {o.path_id: o for o in self.objects}


def _cstring(data, at):
    end = data.index(b"\0", at)
    return data[at:end].decode(), end + 1


def _tree(data, at, order):
    count, string_size = struct.unpack_from(order + "II", data, at)
    at += 8
    records = [struct.unpack_from(order + "HBBiiiiI", data, at + 24 * i) for i in range(count)]
    at += 24 * count
    strings = data[at:at + string_size]
    at += string_size

    def text(offset):
        offset &= 0xFFFFFFFF
        buffer, start = (COMMON_BUFFER, offset & 0x7FFFFFFF) if offset & 0x80000000 else (strings, offset)
        return buffer[start:buffer.index(b"\0", start)].decode()

    stack = []
    root = None
    for _version, depth, is_array, type_offset, name_offset, size, _index, flags in records:
        node = Node(text(type_offset), text(name_offset), size, is_array, flags)
        del stack[depth:]
        if stack:
            stack[-1].children.append(node)
        else:
            root = node
        stack.append(node)
    return root, at


class _Reader:
    def __init__(self, data, order):
        self.data, self.order, self.at, self.start = data, order, 0, 0

    def unpack(self, fmt):
        values = struct.unpack_from(self.order + fmt, self.data, self.at)
        self.at += struct.calcsize(fmt)
        return values[0]

    def align(self):
        self.at = self.start + (self.at - self.start + 3) // 4 * 4

    def value(self, node):
        if node.type_name in PLAIN and not node.children:
            result = self.unpack(PLAIN[node.type_name])
        elif node.is_array:
            result = self.array(node)
        elif node.type_name == "string":
            result = self.array(node.children[0]).decode("utf-8", "surrogateescape")
        elif len(node.children) == 1 and node.children[0].is_array:
            # vector, map, set and their kin hold one array.
            result = self.array(node.children[0])
        else:
            result = {child.name: self.value(child) for child in node.children}
        if node.flags & ALIGN_FLAG:
            self.align()
        return result

    def array(self, node):
        count = self.unpack("i")
        if count < 0 or count > len(self.data):
            raise ValueError("array %s claims %d elements" % (node.name, count))
        element = node.children[1]
        if element.type_name in ("UInt8", "char") and not element.children:
            result = bytes(self.data[self.at:self.at + count])
            if len(result) != count:
                raise ValueError("array %s runs past the object" % node.name)
            self.at += count
        else:
            result = [self.value(element) for _ in range(count)]
        if node.flags & ALIGN_FLAG:
            self.align()
        return result


def read_file(path):
    with open(path, "rb") as f:
        data = f.read()
    result = File()
    metadata_size, file_size, version, data_offset = struct.unpack_from(">IIII", data, 0)
    if version < 9 or file_size != len(data):
        raise ValueError("%s: format %d, %d bytes of %d: not a file this reader takes" % (path, version, len(data), file_size))
    result.version = version
    order = ">" if data[16] else "<"
    at = 20
    _engine_version, at = _cstring(data, at)
    at += 4  # target platform
    has_trees = True
    if version >= 13:
        has_trees = data[at] != 0
        at += 1
    if not has_trees:
        raise ValueError("%s: no type trees" % path)
    type_count = struct.unpack_from(order + "i", data, at)[0]
    at += 4
    trees = {}
    for _ in range(type_count):
        class_id = struct.unpack_from(order + "i", data, at)[0]
        at += 4
        if version >= 13:
            at += 32 if class_id < 0 else 16
        trees[class_id], at = _tree(data, at, order)
    if 7 <= version <= 13:
        at += 4
    object_count = struct.unpack_from(order + "i", data, at)[0]
    at += 4
    table = []
    for _ in range(object_count):
        if version >= 14:
            at = (at + 3) // 4 * 4
            path_id = struct.unpack_from(order + "q", data, at)[0]
            at += 8
        else:
            path_id = struct.unpack_from(order + "i", data, at)[0]
            at += 4
        start, size, type_id, class_id = struct.unpack_from(order + "IIiH", data, at)
        at += 14
        if version >= 11:
            at += 2
        if version >= 15:
            at += 1
        table.append((path_id, start, size, type_id, class_id))
    if version >= 11:
        script_count = struct.unpack_from(order + "i", data, at)[0]
        at += 4
        for _ in range(script_count):
            at += 4
            if version >= 14:
                at = (at + 3) // 4 * 4 + 8
            else:
                at += 4
    external_count = struct.unpack_from(order + "i", data, at)[0]
    at += 4
    for _ in range(external_count):
        at += 1 + 16 + 4
        external, at = _cstring(data, at)
        result.externals.append(external)
    for path_id, start, size, type_id, class_id in table:
        begin = data_offset + start
        reader = _Reader(data[:begin + size], order)
        reader.at = reader.start = begin
        fields = reader.value(trees[type_id])
        if reader.at != begin + size:
            raise ValueError("%s: object %d reads %d of its %d bytes" % (path, path_id, reader.at - begin, size))
        result.objects.append(Object(path_id, class_id, fields))
    return result


def main():
    for path in sys.argv[1:]:
        for obj in read_file(path).objects:
            name = obj.fields.get("m_Name") if isinstance(obj.fields, dict) else None
            print(obj.path_id, obj.class_id, "" if name is None else name)


if __name__ == "__main__":
    main()
