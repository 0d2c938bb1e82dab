"""Tests of the metadata reader against small files built here byte by byte.

The records are laid out with explicit byte offsets (not with the reader's own
field tables), so a field the reader puts at the wrong offset shows up as a
wrong value here.
"""

import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest

import read_global_metadata as reader

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "read_global_metadata.py")

# Header offset of each section's {offset, size} pair.
LITERALS, LITERAL_DATA, STRINGS, EVENTS, PROPERTIES, METHODS = 8, 16, 24, 32, 40, 48
PARAM_DEFAULTS, FIELD_DEFAULTS, DEFAULT_DATA = 56, 64, 72
PARAMETERS, FIELDS, GENERIC_PARAMS, GENERIC_CONTAINERS = 88, 96, 104, 120
NESTED, INTERFACES, VTABLE, INTERFACE_OFFSETS, TYPES, RGCTX = 128, 136, 144, 152, 160, 168
IMAGES, ASSEMBLIES, USAGE_LISTS, USAGE_PAIRS, FIELD_REFS = 176, 184, 192, 200, 208
ATTR_RANGES, ATTR_TYPES = 224, 232
READ_PAIRS = [8, 16, 24, 32, 40, 48, 56, 64, 72, 88, 96, 104, 120, 128, 136,
              144, 152, 160, 168, 176, 184, 192, 200, 208, 224, 232]


def record(size, fields):
    """A record of `size` bytes from {offset: (struct code, value)}."""
    raw = bytearray(size)
    for offset, (code, value) in fields.items():
        struct.pack_into("<" + code, raw, offset, value)
    return bytes(raw)


def ints(*values):
    return struct.pack("<%di" % len(values), *values)


class Names:
    """Builds the string section and hands out string indexes."""

    def __init__(self):
        self.raw = bytearray(b"\0")

    def add(self, text):
        index = len(self.raw)
        self.raw += text.encode("utf-8") + b"\0"
        return index


def type_definition(name, namespace, bits, counts=(0,) * 8, extra=None):
    fields = {0: ("i", name), 4: ("i", namespace), 20: ("i", -1),
              24: ("i", -1), 40: ("i", -1), 112: ("I", bits)}
    for position, count in enumerate(counts):
        fields[96 + 2 * position] = ("H", count)
    fields.update(extra or {})
    return record(120, fields)


def layout(sections, pairs=None, unread=None):
    """The file: header, then the sections in header order, 4-aligned.

    `pairs` replaces the {offset, size} of some header pairs after layout;
    `unread` fills the pairs the runtime ignores.
    """
    body = bytearray(240)
    header = {}
    for at in READ_PAIRS:
        raw = sections.get(at, b"")
        while len(body) % 4:
            body += b"\xee"
        header[at] = (len(body), len(raw))
        body += raw
    header.update(unread or {})
    header.update(pairs or {})
    struct.pack_into("<II", body, 0, 0xFAB1E, 24)
    for at, (offset, size) in header.items():
        struct.pack_into("<II", body, at, offset, size)
    return bytes(body)


def fixture():
    """A small consistent file: (sections dict, string indexes)."""
    names = Names()
    s = {}
    s["MyObject"] = names.add("MyObject")
    s["Object"] = s["MyObject"] + 2          # into the middle of a name
    for text in ("System", "Packed", "Color", "Finalized", "Run", "Add",
                 "value", "x", "T", "Value", "Changed", "mscorlib.dll",
                 "mscorlib", "Game.dll", "Game", "en"):
        s[text] = names.add(text)

    sections = {STRINGS: bytes(names.raw)}
    literal_data = b"abc" + "h\u00e9llo".encode("utf-8")
    sections[LITERAL_DATA] = literal_data
    sections[LITERALS] = ints(3, 0) + ints(0, 3) + ints(6, 3) + \
        ints(0, len(literal_data))

    sections[TYPES] = b"".join([
        type_definition(s["Object"], s["System"], 0,
                        counts=(1, 2, 3, 4, 5, 6, 7, 8),
                        extra={8: ("i", 1), 12: ("i", 100), 16: ("i", 101),
                           28: ("i", 102), 32: ("i", 9), 36: ("i", 10),
                           44: ("i", 11), 48: ("I", 0xDEADBEEF),
                           52: ("i", 12), 56: ("i", 13),
                           60: ("I", 0x00100001), 64: ("i", 14), 68: ("i", 15),
                           72: ("i", 16), 76: ("i", 17), 80: ("i", 18),
                           84: ("i", 19), 88: ("i", 20), 92: ("i", 21),
                           116: ("I", 0x02000001)}),
        type_definition(s["Packed"], s["System"], 0x01 | 0x10 | (1 << 6)),
        type_definition(s["Color"], -1, 0x01 | 0x02 | (8 << 6)),
        type_definition(s["Finalized"], -1, 0x04 | 0x08 | 0x20 | (9 << 6)),
    ])
    sections[METHODS] = record(56, {
        0: ("i", s["Run"]), 4: ("i", 0), 8: ("i", 7), 12: ("i", 0),
        16: ("i", 1), 20: ("i", -1), 24: ("i", 3), 28: ("i", 4), 32: ("i", -1),
        36: ("i", -1), 40: ("i", 0), 44: ("I", 0x06000001),
        48: ("H", 0x0086), 50: ("H", 0x0001), 52: ("H", 0xFFFF), 54: ("H", 1)})
    sections[METHODS] += record(56, {0: ("i", s["Add"]), 20: ("i", 1)})
    sections[PARAMETERS] = record(16, {0: ("i", s["x"]), 4: ("I", 0x08000001),
                                       8: ("i", 2), 12: ("i", 9)})
    sections[FIELDS] = record(16, {0: ("i", s["value"]), 4: ("i", 5),
                                   8: ("i", 0), 12: ("I", 0x04000001)})
    sections[PROPERTIES] = record(24, {0: ("i", s["Value"]), 4: ("i", 0),
                                       8: ("i", -1), 12: ("I", 0x200),
                                       16: ("i", 0), 20: ("I", 0x17000001)})
    sections[EVENTS] = ints(s["Changed"], 30, 1, 2, -1, 0, 0x14000001)

    sections[DEFAULT_DATA] = b"\x2a\x00\x00\x00\x07\x00"
    sections[FIELD_DEFAULTS] = ints(0, 5, 0)
    sections[PARAM_DEFAULTS] = ints(0, 9, 4) + ints(1, 9, -1)

    sections[GENERIC_CONTAINERS] = ints(3, 1, 0, 0) + ints(1, 1, 1, 1)
    sections[GENERIC_PARAMS] = b"".join(
        record(16, {0: ("i", owner), 4: ("i", s["T"]), 8: ("H", 0x1111),
                    10: ("H", 0x2222), 12: ("H", number), 14: ("H", 0x3333)})
        for owner, number in ((0, 0), (1, 0)))
    sections[NESTED] = ints(2)
    sections[INTERFACES] = ints(11, 12)
    sections[VTABLE] = struct.pack("<4I", 0xC0000000, 0, 5, 0xC0000003)
    sections[INTERFACE_OFFSETS] = ints(11, 4)
    sections[RGCTX] = ints(1, 7) + ints(3, 2)

    sections[IMAGES] = ints(s["mscorlib.dll"], 0, 0, 4, -1, 1) + \
        ints(s["Game.dll"], 1, 4, 0, 1, 2)
    token = bytes.fromhex("b77a5c561934e089")
    sections[ASSEMBLIES] = b"".join([
        record(68, {0: ("i", 0), 4: ("I", 1), 8: ("I", 2), 12: ("I", 3),
                    16: ("i", s["mscorlib"]), 20: ("i", -1), 24: ("I", 4),
                    36: ("I", 7), 40: ("I", 0x101), 44: ("i", 2),
                    48: ("i", 0), 52: ("i", 5), 56: ("i", 0), 60: ("8s", token)}),
        record(68, {0: ("i", 1), 16: ("i", s["Game"]), 20: ("i", s["en"]),
                    44: ("i", 1), 48: ("i", 2), 52: ("i", 3), 56: ("i", 4),
                    60: ("8s", b"\0" + token[1:])}),
    ])
    sections[USAGE_LISTS] = ints(0, 3)
    sections[USAGE_PAIRS] = struct.pack(
        "<iIiIiI", 0, (1 << 29) | 4, 1, 0xC0000002, 2, (5 << 29) | 1)
    sections[FIELD_REFS] = ints(0, 1)
    sections[ATTR_RANGES] = ints(0, 0) + ints(0, 2) + ints(2, 1)
    sections[ATTR_TYPES] = ints(20, 21, 22)
    return sections, s


class GoodFile(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        sections, cls.s = fixture()
        cls.sections = sections
        cls.meta = reader.parse(layout(sections, unread={80: (0xFFFFFF, 99)}))

    def test_names_resolve_next_to_their_indexes(self):
        m = self.meta
        cases = [
            (m["typeDefinitions"][0], "name", "Object"),
            (m["typeDefinitions"][0], "namespace", "System"),
            (m["typeDefinitions"][2], "namespace", None),
            (m["methodDefinitions"][1], "name", "Add"),
            (m["fields"][0], "name", "value"),
            (m["parameters"][0], "name", "x"),
            (m["properties"][0], "name", "Value"),
            (m["events"][0], "name", "Changed"),
            (m["genericParameters"][1], "name", "T"),
            (m["images"][0], "name", "mscorlib.dll"),
            (m["assemblies"][0], "name", "mscorlib"),
            (m["assemblies"][0], "culture", None),
            (m["assemblies"][1], "culture", "en"),
        ]
        for row, key, expected in cases:
            with self.subTest(key=key, expected=expected):
                self.assertEqual(row[key], expected)
                keys = list(row)
                self.assertEqual(keys.index(key), keys.index(key + "Index") + 1)

    def test_string_list_has_every_name_with_its_offset(self):
        strings = self.meta["strings"]
        self.assertEqual(strings[0], {"index": 0, "value": ""})
        self.assertIn({"index": self.s["MyObject"], "value": "MyObject"}, strings)
        self.assertNotIn(self.s["Object"], [e["index"] for e in strings])

    def test_string_literals(self):
        cases = [("abc", 3, 0), ("", 0, 3), ("h\u00e9llo", 6, 3), ("", 0, 9)]
        literals = self.meta["stringLiterals"]
        self.assertEqual(len(literals), len(cases))
        for row, (value, length, data_index) in zip(literals, cases):
            with self.subTest(value=value, dataIndex=data_index):
                self.assertEqual(row, {"length": length, "dataIndex": data_index,
                                       "value": value})

    def test_type_definition_flags_and_packing(self):
        flags = ("valueType", "enum", "hasFinalizer", "hasStaticConstructor",
                 "blittable", "comImport")
        cases = [
            (0, set(), 0, None),
            (1, {"valueType", "blittable"}, 1, 1),
            (2, {"valueType", "enum"}, 8, 128),
            (3, {"hasFinalizer", "hasStaticConstructor", "comImport"}, 9, None),
        ]
        for index, set_flags, code, packing in cases:
            row = self.meta["typeDefinitions"][index]
            with self.subTest(type=row["name"]):
                self.assertEqual({f for f in flags if row[f]}, set_flags)
                self.assertEqual((row["packingCode"], row["packing"]),
                                 (code, packing))

    def test_packing_codes(self):
        for code, packing in [(0, None), (1, 1), (2, 2), (3, 4), (4, 8),
                              (5, 16), (6, 32), (7, 64), (8, 128), (9, None),
                              (15, None)]:
            with self.subTest(code=code):
                self.assertEqual(reader.packing_from_code(code), packing)

    def test_type_definition_fields_sit_at_their_offsets(self):
        row = self.meta["typeDefinitions"][0]
        expected = {
            "customAttributeIndex": 1, "byValueType": 100,
            "byReferenceType": 101, "declaringType": -1, "parent": -1,
            "elementType": 102, "firstRuntimeGenericContextEntry": 9,
            "runtimeGenericContextEntryCount": 10, "genericContainerIndex": -1,
            "delegateMarshalingWrapperIndex": 11, "unread48": 0xDEADBEEF,
            "comWrapperFactoryIndex": 12, "interfaceGuidIndex": 13,
            "typeAttributes": 0x00100001, "firstField": 14, "firstMethod": 15,
            "firstEvent": 16, "firstProperty": 17, "firstNestedType": 18,
            "firstInterface": 19, "firstVirtualTableMethod": 20,
            "firstInterfaceOffset": 21, "methodCount": 1, "propertyCount": 2,
            "fieldCount": 3, "eventCount": 4, "nestedTypeCount": 5,
            "virtualTableSlotCount": 6, "interfaceCount": 7,
            "interfaceOffsetCount": 8, "bitField": 0, "token": 0x02000001,
        }
        self.assertEqual({k: row[k] for k in expected}, expected)

    def test_other_records_field_by_field(self):
        m = self.meta
        cases = [
            ("methodDefinitions", 0, {
                "declaringType": 0, "returnType": 7, "firstParameter": 0,
                "customAttributeIndex": 1, "genericContainerIndex": -1,
                "methodPointerIndex": 3, "invokerIndex": 4,
                "reverseCallbackWrapperIndex": -1,
                "firstRuntimeGenericContextEntry": -1,
                "runtimeGenericContextEntryCount": 0, "token": 0x06000001,
                "methodAttributes": 0x86, "implementationAttributes": 1,
                "virtualTableSlot": 0xFFFF, "parameterCount": 1}),
            ("parameters", 0, {"token": 0x08000001, "customAttributeIndex": 2,
                               "type": 9}),
            ("fields", 0, {"type": 5, "customAttributeIndex": 0,
                           "token": 0x04000001}),
            ("properties", 0, {"getter": 0, "setter": -1, "attributes": 0x200,
                               "customAttributeIndex": 0, "token": 0x17000001}),
            ("events", 0, {"type": 30, "add": 1, "remove": 2, "raise": -1,
                           "customAttributeIndex": 0, "token": 0x14000001}),
            ("genericContainers", 1, {"ownerIndex": 1, "typeArgumentCount": 1,
                                      "isMethod": True,
                                      "firstGenericParameter": 1}),
            ("genericContainers", 0, {"ownerIndex": 3, "isMethod": False}),
            ("genericParameters", 0, {"owner": 0, "unread8": 0x1111,
                                      "unread10": 0x2222, "number": 0,
                                      "unread14": 0x3333}),
            ("interfaceOffsets", 0, {"interfaceType": 11, "offset": 4}),
            ("runtimeGenericContextEntries", 1, {"kind": 3, "data": 2}),
            ("images", 1, {"assemblyIndex": 1, "firstTypeDefinition": 4,
                           "typeDefinitionCount": 0,
                           "entryPointMethodIndex": 1, "token": 2}),
            ("assemblies", 0, {"imageIndex": 0, "unread4": 1, "unread8": 2,
                               "unread12": 3, "unread24": 4, "unread36": 7,
                               "flags": 0x101, "retargetable": True,
                               "major": 2, "minor": 0, "build": 5,
                               "revision": 0,
                               "publicKeyToken": "b77a5c561934e089"}),
            ("assemblies", 1, {"retargetable": False, "major": 1, "minor": 2,
                               "build": 3, "revision": 4,
                               "publicKeyToken": None}),
            ("metadataUsageLists", 0, {"firstPair": 0, "pairCount": 3}),
            ("fieldReferences", 0, {"type": 0, "fieldNumber": 1}),
        ]
        for key, index, expected in cases:
            with self.subTest(section=key, entry=index):
                row = m[key][index]
                self.assertEqual({k: row[k] for k in expected}, expected)

    def test_index_lists(self):
        self.assertEqual(self.meta["nestedTypes"], [2])
        self.assertEqual(self.meta["interfaces"], [11, 12])
        self.assertEqual(self.meta["customAttributeTypes"], [20, 21, 22])

    def test_encoded_method_indexes(self):
        cases = [(0xC0000000, 6, 0, True, True), (0, 0, 0, False, True),
                 (5, 0, 5, False, False), (0xC0000003, 6, 3, True, False)]
        for row, (encoded, kind, index, method_spec, none) in zip(
                self.meta["virtualTableMethods"], cases):
            with self.subTest(encoded=hex(encoded)):
                self.assertEqual(row, {"encodedMethodIndex": encoded,
                                       "kind": kind, "index": index,
                                       "isMethodSpec": method_spec, "isNone": none})

    def test_metadata_usage_sources(self):
        got = [(p["destination"], p["kind"], p["index"])
               for p in self.meta["metadataUsagePairs"]]
        self.assertEqual(got, [(0, 1, 4), (1, 6, 2), (2, 5, 1)])

    def test_default_values_keep_raw_bytes(self):
        field = self.meta["fieldDefaultValues"]
        params = self.meta["parameterDefaultValues"]
        self.assertEqual(field, [{"fieldIndex": 0, "type": 5, "dataIndex": 0,
                                  "data": "2a000000"}])
        self.assertEqual([(p["parameterIndex"], p["dataIndex"], p["data"])
                          for p in params], [(0, 4, "0700"), (1, -1, None)])
        self.assertEqual(self.meta["defaultValueData"], "2a0000000700")

    def test_custom_attribute_ranges_resolve_to_type_lists(self):
        self.assertEqual([(r["first"], r["count"], r["types"])
                          for r in self.meta["customAttributeTypeRanges"]],
                         [(0, 0, []), (0, 2, [20, 21]), (2, 1, [22])])

    def test_header_pairs(self):
        header = self.meta["header"]
        self.assertEqual((header["unread0"], header["unread4"]), (0xFAB1E, 24))
        self.assertEqual(header["unread80"], {"offset": 0xFFFFFF, "size": 99})
        self.assertEqual(header["typeDefinitions"]["size"], 4 * 120)


class EmptyFile(unittest.TestCase):
    def test_empty_sections_yield_no_entries(self):
        files = {
            "all pairs zero": bytes(240),
            "sections at the end": layout({}),
            "only names": layout({STRINGS: b"\0a\0"}),
        }
        for label, data in files.items():
            with self.subTest(label):
                meta = reader.parse(data)
                for key in ("typeDefinitions", "methodDefinitions", "images",
                            "assemblies", "stringLiterals", "fields",
                            "customAttributeTypeRanges", "virtualTableMethods"):
                    self.assertEqual(meta[key], [], key)
                self.assertEqual(meta["defaultValueData"], "")


def malformed_cases():
    """(label, file bytes, section named, words in the problem)."""
    sections, s = fixture()
    good = layout(sections)

    def changed(key, raw):
        copy = dict(sections)
        copy[key] = raw
        return layout(copy)

    strings = sections[STRINGS]
    unterminated = dict(sections)
    unterminated[STRINGS] = strings + b"Tail"
    unterminated[IMAGES] = ints(len(strings) + 1, 0, 0, 4, -1, 1)
    offset, size = struct.unpack_from("<II", good, TYPES)
    return [
        ("short header", good[:239], "header", "shorter"),
        ("types past the end", layout(sections, pairs={TYPES: (offset, size + 120 * len(good))}),
         "typeDefinitions", "past the end"),
        ("names past the end", layout(sections, pairs={STRINGS: (len(good), 1)}),
         "strings", "past the end"),
        ("method size", changed(METHODS, sections[METHODS][:-1]),
         "methodDefinitions", "multiple"),
        ("vtable size", changed(VTABLE, sections[VTABLE] + b"\0\0"),
         "virtualTableMethods", "multiple"),
        ("name index at the end", changed(FIELDS, ints(len(strings), 5, 0, 0)),
         "fields", "outside strings"),
        ("negative name index", changed(PARAMETERS, ints(-2, 0, 0, 0)),
         "parameters", "outside strings"),
        ("culture index far out", changed(
            ASSEMBLIES, record(68, {20: ("i", 1 << 20)})),
         "assemblies", "outside strings"),
        ("name without NUL", layout(unterminated), "images", "NUL"),
        ("literal past its data", changed(LITERALS, ints(4, 8)),
         "stringLiterals", "outside"),
        ("literal not UTF-8", changed(LITERAL_DATA, b"\xff\xfeabc" + b"\0" * 6),
         "stringLiterals", "UTF-8"),
        ("attribute range too long", changed(ATTR_RANGES, ints(2, 2)),
         "customAttributeTypeRanges", "outside"),
        ("default data index past the data", changed(FIELD_DEFAULTS, ints(0, 5, 7)),
         "fieldDefaultValues", "outside"),
    ]


class MalformedFile(unittest.TestCase):
    def test_parse_names_the_section_and_problem(self):
        for label, data, section, words in malformed_cases():
            with self.subTest(label):
                with self.assertRaises(reader.MetadataError) as caught:
                    reader.parse(data)
                self.assertEqual(caught.exception.section, section)
                self.assertIn(words, caught.exception.problem)

    def test_command_line_exits_2_with_one_line(self):
        with tempfile.TemporaryDirectory() as folder:
            for label, data, section, words in malformed_cases():
                with self.subTest(label):
                    path = os.path.join(folder, "global-metadata.dat")
                    with open(path, "wb") as handle:
                        handle.write(data)
                    run = run_reader(path)
                    self.assertEqual(run.returncode, 2)
                    self.assertEqual(run.stdout, "")
                    self.assertNotIn("Traceback", run.stderr)
                    lines = run.stderr.splitlines()
                    self.assertEqual(len(lines), 1, run.stderr)
                    self.assertIn(section + ": ", lines[0])
                    self.assertIn(words, lines[0])

    def test_missing_file_exits_2(self):
        run = run_reader(os.path.join(HERE, "no-such-global-metadata.dat"))
        self.assertEqual(run.returncode, 2)
        self.assertNotIn("Traceback", run.stderr)
        self.assertEqual(len(run.stderr.splitlines()), 1)


def run_reader(path):
    return subprocess.run([sys.executable, SCRIPT, path], capture_output=True,
                          text=True, timeout=60)


class CommandLine(unittest.TestCase):
    def test_prints_one_json_object_with_every_section(self):
        sections, _ = fixture()
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "global-metadata.dat")
            with open(path, "wb") as handle:
                handle.write(layout(sections))
            run = run_reader(path)
            self.assertEqual(run.returncode, 0, run.stderr)
            printed = json.loads(run.stdout)
            self.assertEqual(printed, reader.read(path))
        self.assertEqual(list(printed), [
            "header", "stringLiterals", "stringLiteralData", "strings",
            "events", "properties", "methodDefinitions",
            "parameterDefaultValues", "fieldDefaultValues", "defaultValueData",
            "parameters", "fields", "genericParameters", "genericContainers",
            "nestedTypes", "interfaces", "virtualTableMethods",
            "interfaceOffsets", "typeDefinitions",
            "runtimeGenericContextEntries", "images", "assemblies",
            "metadataUsageLists", "metadataUsagePairs", "fieldReferences",
            "customAttributeTypeRanges", "customAttributeTypes"])
        self.assertEqual(printed["typeDefinitions"][0]["name"], "Object")


if __name__ == "__main__":
    unittest.main()
