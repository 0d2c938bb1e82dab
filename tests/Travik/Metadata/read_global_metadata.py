#!/usr/bin/python3
"""Independent reader of the managed metadata file "global-metadata.dat".

Usage: read_global_metadata.py FILE
    Prints ONE JSON object to stdout. On a malformed file it prints one line,
    "read_global_metadata: <section>: <problem>", to stderr and exits with
    status 2 (also for an unreadable file or a wrong command line).

As a module: read(path) -> dict and parse(data: bytes) -> dict; both raise
MetadataError (attributes .section and .problem) for a malformed file.

This reader is written apart from the file's writer on purpose, so that the
two cannot share one wrong idea of the layout. All integers are little-endian;
index fields are signed 32-bit (-1 = none); tokens, attribute words and the
bit field are unsigned 32-bit; 16-bit fields are unsigned.

JSON contract (top-level keys, in file order; every record is an object whose
keys are listed; "xIndex" string indexes get a resolved "x" key next to them,
null when the index is -1):

  header            {"unread0", "unread4": the two leading 32-bit values,
                     then one {"offset", "size"} object per pair, keyed by the
                     section keys below, plus "unread80", "unread112",
                     "unread216" for the three pairs the runtime ignores}
  stringLiterals    [{length, dataIndex, value}]  value = UTF-8 text
  stringLiteralData hex string of the whole section
  strings           [{index, value}]  every NUL-terminated name in section
                     order, index = its byte offset; bytes after the last NUL
                     are not listed
  events            [{nameIndex, name, type, add, remove, raise,
                      customAttributeIndex, token}]
  properties        [{nameIndex, name, getter, setter, attributes,
                      customAttributeIndex, token}]
  methodDefinitions [{nameIndex, name, declaringType, returnType,
                      firstParameter, customAttributeIndex,
                      genericContainerIndex, methodPointerIndex, invokerIndex,
                      reverseCallbackWrapperIndex,
                      firstRuntimeGenericContextEntry,
                      runtimeGenericContextEntryCount, token, methodAttributes,
                      implementationAttributes, virtualTableSlot,
                      parameterCount}]
  parameterDefaultValues [{parameterIndex, type, dataIndex, data}]
  fieldDefaultValues     [{fieldIndex, type, dataIndex, data}]
                     data = hex of the bytes from dataIndex up to the next
                     data index used by any default-value entry of either
                     section, or to the end of defaultValueData; null when
                     dataIndex is -1. The file does not store the length of a
                     value (it follows from the value's type, which lives in
                     the generated type table), so this is an upper bound.
  defaultValueData  hex string of the whole section
  parameters        [{nameIndex, name, token, customAttributeIndex, type}]
  fields            [{nameIndex, name, type, customAttributeIndex, token}]
  genericParameters [{owner, nameIndex, name, unread8, unread10, number,
                      unread14}]
  genericContainers [{ownerIndex, typeArgumentCount, isMethod (bool),
                      firstGenericParameter}]
  nestedTypes       [type-definition index]
  interfaces        [type index]
  virtualTableMethods [{encodedMethodIndex, kind, index, isMethodSpec, isNone}]
                     kind = bits 29-31, index = bits 0-28, isMethodSpec =
                     kind 6, isNone = index 0 (the slot is empty)
  interfaceOffsets  [{interfaceType, offset}]
  typeDefinitions   [{nameIndex, name, namespaceIndex, namespace,
                      customAttributeIndex, byValueType, byReferenceType,
                      declaringType, parent, elementType,
                      firstRuntimeGenericContextEntry,
                      runtimeGenericContextEntryCount, genericContainerIndex,
                      delegateMarshalingWrapperIndex, unread48,
                      comWrapperFactoryIndex, interfaceGuidIndex,
                      typeAttributes, firstField, firstMethod, firstEvent,
                      firstProperty, firstNestedType, firstInterface,
                      firstVirtualTableMethod, firstInterfaceOffset,
                      methodCount, propertyCount, fieldCount, eventCount,
                      nestedTypeCount, virtualTableSlotCount, interfaceCount,
                      interfaceOffsetCount, bitField, valueType, enum,
                      hasFinalizer, hasStaticConstructor, blittable,
                      comImport (bools), packingCode (bits 6-9),
                      packing (1..128 for codes 1..8, else null), token}]
  runtimeGenericContextEntries [{kind, data}]
  images            [{nameIndex, name, assemblyIndex, firstTypeDefinition,
                      typeDefinitionCount, entryPointMethodIndex, token}]
  assemblies        [{imageIndex, unread4, unread8, unread12, nameIndex, name,
                      cultureIndex, culture, unread24, unread28, unread32,
                      unread36, flags, retargetable (bool), major, minor,
                      build, revision, publicKeyToken (16 hex digits, null
                      when its first byte is 0)}]
  metadataUsageLists [{firstPair, pairCount}]
  metadataUsagePairs [{destination, encodedSource, kind, index}]
                     kind = bits 29-31, index = bits 0-28
  fieldReferences   [{type, fieldNumber}]
  customAttributeTypeRanges [{first, count, types}]
                     types = the type indexes [first, first + count) of
                     customAttributeTypes; entry i belongs to custom-attribute
                     index i (index 0 means none, its entry is still listed)
  customAttributeTypes [type index]

Checked, each a malformed file: the header is shorter than 240 bytes; a read
section runs past the end of the file; a record section's size is not a
multiple of its record size; a string index is negative (other than -1),
outside the string section or has no NUL after it; a name or literal is not
valid UTF-8; a literal's bytes, a custom-attribute range or a default-value
data index falls outside the section it points into. Other indexes (types,
methods, fields...) are left unchecked: they point into tables of the
generated code or are only meaningful to the runtime's own lookups.
"""

import json
import struct
import sys

HEADER_SIZE = 240
TYPE_BITS = 29
INDEX_MASK = (1 << TYPE_BITS) - 1
METHOD_SPEC_KIND = 6
RETARGETABLE = 0x100


class MetadataError(Exception):
    def __init__(self, section, problem):
        super().__init__("%s: %s" % (section, problem))
        self.section = section
        self.problem = problem


def _names(words):
    return words.split()


# (header offset, key, record size, struct format, field names); record size
# None marks a byte section. The format's own size must equal the record size,
# which _check_table asserts once at import so a typo cannot shift fields.
SECTIONS = [
    (8, "stringLiterals", 8, "<Ii", _names("length dataIndex")),
    (16, "stringLiteralData", None, None, None),
    (24, "strings", None, None, None),
    (32, "events", 28, "<iiiiiiI",
     _names("nameIndex type add remove raise customAttributeIndex token")),
    (40, "properties", 24, "<iiiIiI",
     _names("nameIndex getter setter attributes customAttributeIndex token")),
    (48, "methodDefinitions", 56, "<11iIHHHH",
     _names("nameIndex declaringType returnType firstParameter "
            "customAttributeIndex genericContainerIndex methodPointerIndex "
            "invokerIndex reverseCallbackWrapperIndex "
            "firstRuntimeGenericContextEntry runtimeGenericContextEntryCount "
            "token methodAttributes implementationAttributes virtualTableSlot "
            "parameterCount")),
    (56, "parameterDefaultValues", 12, "<iii",
     _names("parameterIndex type dataIndex")),
    (64, "fieldDefaultValues", 12, "<iii", _names("fieldIndex type dataIndex")),
    (72, "defaultValueData", None, None, None),
    (88, "parameters", 16, "<iIii",
     _names("nameIndex token customAttributeIndex type")),
    (96, "fields", 16, "<iiiI",
     _names("nameIndex type customAttributeIndex token")),
    (104, "genericParameters", 16, "<iiHHHH",
     _names("owner nameIndex unread8 unread10 number unread14")),
    (120, "genericContainers", 16, "<iiii",
     _names("ownerIndex typeArgumentCount isMethod firstGenericParameter")),
    (128, "nestedTypes", 4, "<i", None),
    (136, "interfaces", 4, "<i", None),
    (144, "virtualTableMethods", 4, "<I", _names("encodedMethodIndex")),
    (152, "interfaceOffsets", 8, "<ii", _names("interfaceType offset")),
    (160, "typeDefinitions", 120, "<12iIiiI8i8HII",
     _names("nameIndex namespaceIndex customAttributeIndex byValueType "
            "byReferenceType declaringType parent elementType "
            "firstRuntimeGenericContextEntry runtimeGenericContextEntryCount "
            "genericContainerIndex delegateMarshalingWrapperIndex unread48 "
            "comWrapperFactoryIndex interfaceGuidIndex typeAttributes "
            "firstField firstMethod firstEvent firstProperty firstNestedType "
            "firstInterface firstVirtualTableMethod firstInterfaceOffset "
            "methodCount propertyCount fieldCount eventCount nestedTypeCount "
            "virtualTableSlotCount interfaceCount interfaceOffsetCount "
            "bitField token")),
    (168, "runtimeGenericContextEntries", 8, "<ii", _names("kind data")),
    (176, "images", 24, "<iiiiiI",
     _names("nameIndex assemblyIndex firstTypeDefinition typeDefinitionCount "
            "entryPointMethodIndex token")),
    (184, "assemblies", 68, "<iIIIiiIIIIIiiii8s",
     _names("imageIndex unread4 unread8 unread12 nameIndex cultureIndex "
            "unread24 unread28 unread32 unread36 flags major minor build "
            "revision publicKeyToken")),
    (192, "metadataUsageLists", 8, "<ii", _names("firstPair pairCount")),
    (200, "metadataUsagePairs", 8, "<iI", _names("destination encodedSource")),
    (208, "fieldReferences", 8, "<ii", _names("type fieldNumber")),
    (224, "customAttributeTypeRanges", 8, "<ii", _names("first count")),
    (232, "customAttributeTypes", 4, "<i", None),
]

UNREAD_PAIRS = (80, 112, 216)

# Bit field of a type definition: flag name per bit.
TYPE_FLAGS = (("valueType", 0), ("enum", 1), ("hasFinalizer", 2),
              ("hasStaticConstructor", 3), ("blittable", 4), ("comImport", 5))
PACKING_SHIFT = 6
PACKING_MASK = 0xF


def _check_table():
    for _, key, size, fmt, names in SECTIONS:
        if size is None:
            continue
        assert struct.calcsize(fmt) == size, key
        if names is not None:
            assert len(names) == len(struct.unpack(fmt, bytes(size))), key


_check_table()


def packing_from_code(code):
    """Packing in bytes for a packing code, None for 'no packing'."""
    if 1 <= code <= 8:
        return 1 << (code - 1)
    return None


def split_encoded(value):
    """(kind, index) of an encoded method index or metadata-usage source."""
    return value >> TYPE_BITS, value & INDEX_MASK


class _Reader:
    def __init__(self, data):
        self.data = data
        self.header = {}
        self.raw = {}

    def read_header(self):
        data = self.data
        if len(data) < HEADER_SIZE:
            raise MetadataError(
                "header", "file is %d bytes, shorter than the %d-byte header"
                % (len(data), HEADER_SIZE))
        self.header["unread0"], self.header["unread4"] = struct.unpack_from(
            "<II", data, 0)
        pairs = {}
        for at in range(8, HEADER_SIZE, 8):
            pairs[at] = struct.unpack_from("<II", data, at)
        for at, key, _, _, _ in SECTIONS:
            offset, size = pairs[at]
            self.header[key] = {"offset": offset, "size": size}
            if offset + size > len(data):
                raise MetadataError(
                    key, "section at offset %d with size %d runs past the end "
                    "of the file (%d bytes)" % (offset, size, len(data)))
            self.raw[key] = data[offset:offset + size]
        for at in UNREAD_PAIRS:
            offset, size = pairs[at]
            # The runtime ignores these pairs, so they are not bounds-checked.
            self.header["unread%d" % at] = {"offset": offset, "size": size}

    def records(self, key, size, fmt, names):
        raw = self.raw[key]
        if len(raw) % size:
            raise MetadataError(
                key, "size %d is not a multiple of the record size %d"
                % (len(raw), size))
        rows = [struct.unpack_from(fmt, raw, at)
                for at in range(0, len(raw), size)]
        if names is None:
            return [row[0] for row in rows]
        return [dict(zip(names, row)) for row in rows]

    def name(self, key, entry, field, index):
        """Text of a string index, None for -1."""
        if index == -1:
            return None
        strings = self.raw["strings"]
        where = "entry %d %s %d" % (entry, field, index)
        if index < 0 or index >= len(strings):
            raise MetadataError(key, "%s outside strings (size %d)"
                                % (where, len(strings)))
        end = strings.find(b"\0", index)
        if end < 0:
            raise MetadataError(key, "%s has no NUL before the end of strings"
                                % where)
        return _utf8(strings[index:end], key, where)


def _utf8(raw, key, where):
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError as error:
        raise MetadataError(key, "%s is not valid UTF-8 (%s)" % (where, error))


def _resolve_names(reader, key, rows):
    for entry, row in enumerate(rows):
        for field in [f for f in row if f.endswith("Index") and
                      f[:-len("Index")] in ("name", "namespace", "culture")]:
            resolved = reader.name(key, entry, field, row[field])
            # Keep the resolved text directly after its index.
            items = list(row.items())
            at = [k for k, _ in items].index(field) + 1
            items.insert(at, (field[:-len("Index")], resolved))
            row.clear()
            row.update(items)


def _string_list(reader):
    strings = reader.raw["strings"]
    result = []
    start = 0
    while True:
        end = strings.find(b"\0", start)
        if end < 0:
            return result
        result.append({"index": start, "value": _utf8(
            strings[start:end], "strings", "name at %d" % start)})
        start = end + 1


def _literals(reader, rows):
    data = reader.raw["stringLiteralData"]
    for entry, row in enumerate(rows):
        start, length = row["dataIndex"], row["length"]
        if start < 0 or start + length > len(data):
            raise MetadataError(
                "stringLiterals", "entry %d bytes [%d, %d) outside "
                "stringLiteralData (size %d)"
                % (entry, start, start + length, len(data)))
        row["value"] = _utf8(data[start:start + length], "stringLiterals",
                             "entry %d" % entry)


def _default_values(reader, sections):
    data = reader.raw["defaultValueData"]
    for key, rows in sections:
        for entry, row in enumerate(rows):
            index = row["dataIndex"]
            if index != -1 and not 0 <= index <= len(data):
                raise MetadataError(
                    key, "entry %d dataIndex %d outside defaultValueData "
                    "(size %d)" % (entry, index, len(data)))
    starts = sorted({row["dataIndex"] for _, rows in sections for row in rows
                     if row["dataIndex"] != -1} | {len(data)})
    ends = dict(zip(starts, starts[1:]))
    for _, rows in sections:
        for row in rows:
            index = row["dataIndex"]
            row["data"] = None if index == -1 else \
                data[index:ends.get(index, len(data))].hex()


def _type_definition(row):
    bits = row["bitField"]
    items = list(row.items())
    at = [k for k, _ in items].index("bitField") + 1
    code = (bits >> PACKING_SHIFT) & PACKING_MASK
    decoded = [(name, bool(bits >> bit & 1)) for name, bit in TYPE_FLAGS]
    decoded += [("packingCode", code), ("packing", packing_from_code(code))]
    items[at:at] = decoded
    row.clear()
    row.update(items)


def _attribute_ranges(rows, types):
    for entry, row in enumerate(rows):
        first, count = row["first"], row["count"]
        if first < 0 or count < 0 or first + count > len(types):
            raise MetadataError(
                "customAttributeTypeRanges", "entry %d range [%d, %d) outside "
                "customAttributeTypes (%d entries)"
                % (entry, first, first + count, len(types)))
        row["types"] = types[first:first + count]


def parse(data):
    """Decode the bytes of a metadata file into the dict described above."""
    reader = _Reader(bytes(data))
    reader.read_header()
    result = {"header": reader.header}
    for _, key, size, fmt, names in SECTIONS:
        if size is None:
            continue
        result[key] = reader.records(key, size, fmt, names)
        if names is not None and any(n.endswith("Index") for n in names):
            _resolve_names(reader, key, result[key])

    _literals(reader, result["stringLiterals"])
    _default_values(reader, [("parameterDefaultValues",
                              result["parameterDefaultValues"]),
                             ("fieldDefaultValues",
                              result["fieldDefaultValues"])])
    for row in result["genericContainers"]:
        row["isMethod"] = row["isMethod"] != 0
    for row in result["virtualTableMethods"]:
        kind, index = split_encoded(row["encodedMethodIndex"])
        row.update(kind=kind, index=index, isMethodSpec=kind == METHOD_SPEC_KIND,
                   isNone=index == 0)
    for row in result["typeDefinitions"]:
        _type_definition(row)
    for row in result["assemblies"]:
        items = list(row.items())
        at = [k for k, _ in items].index("flags") + 1
        items.insert(at, ("retargetable", bool(row["flags"] & RETARGETABLE)))
        row.clear()
        row.update(items)
        token = row["publicKeyToken"]
        row["publicKeyToken"] = token.hex() if token[0] else None
    for row in result["metadataUsagePairs"]:
        row["kind"], row["index"] = split_encoded(row["encodedSource"])
    _attribute_ranges(result["customAttributeTypeRanges"],
                      result["customAttributeTypes"])

    # Byte sections go in file order between the record sections.
    ordered = {"header": result["header"]}
    for _, key, size, _, _ in SECTIONS:
        if key == "strings":
            ordered[key] = _string_list(reader)
        elif size is None:
            ordered[key] = reader.raw[key].hex()
        else:
            ordered[key] = result[key]
    return ordered


def read(path):
    """Decode the metadata file at path; raises MetadataError or OSError."""
    with open(path, "rb") as handle:
        return parse(handle.read())


def main(argv):
    if len(argv) != 2:
        print("usage: read_global_metadata.py FILE", file=sys.stderr)
        return 2
    try:
        result = read(argv[1])
    except MetadataError as error:
        print("read_global_metadata: %s" % error, file=sys.stderr)
        return 2
    except OSError as error:
        print("read_global_metadata: %s: cannot read (%s)"
              % (argv[1], error.strerror or error), file=sys.stderr)
        return 2
    json.dump(result, sys.stdout, indent=1)
    sys.stdout.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
