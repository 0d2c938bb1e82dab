"""The Python reader of serialized files against the independent fixture writer.

What the writer stores reads back field by field in every format whose trees the reader takes, in both
byte orders; damaged files are refused with ReadError rather than read wrongly; the stored-paths check
lists what the reader finds and tells a file it cannot read (exit 2) from a path that leaves (exit 1).
"""
import os
import struct
import subprocess
import sys
import tempfile
import unittest

import fixture_writer as fw
import serialized_reader as sr

HERE = os.path.dirname(os.path.abspath(__file__))
STORED_PATHS = os.path.join(HERE, "stored_paths_reader.py")
COMMON_STRINGS = os.path.join(HERE, "..", "..", "..", "Runtime", "Foundation", "Containers", "CommonStrings.inc")

ASSETS = [(0, 1), (1, 7)]
EXPECTED = {
    1: (fw.CLASS_GAME_OBJECT, {"m_Name": "Root"}),
    2: (fw.CLASS_PRELOAD_DATA, {"m_Name": "gamma",
                                "m_Assets": [{"m_FileID": 0, "m_PathID": 1}, {"m_FileID": 1, "m_PathID": 7}]}),
    3: (fw.CLASS_DELAYED_CALL_MANAGER, {}),
}


def blobs(order):
    return {
        1: fw.game_object(order, True, "Root"),
        2: fw.preload_data(order, True, "gamma", ASSETS, []),
        3: b"",
    }


def written(version=15, order="<", trees=True, objects=None, externals=("shared.assets",)):
    if objects is None:
        objects = [(path_id, EXPECTED[path_id][0], blob) for path_id, blob in sorted(blobs(order).items())]
    return fw.serialized_file(version, order, trees, objects, list(externals))


# The first node record of the first stored tree of written() in format 15: after the header (20), the
# engine version (8), the target platform (4), the tree flag (1), the type count (4), the class ID (4), its
# hash (16) and the tree's node count and string size (8).
FIRST_NODE = 65


def patched(data, at, fmt, value):
    data = bytearray(data)
    struct.pack_into(fmt, data, at, value)
    return bytes(data)


class ReaderTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def put(self, name, data):
        path = os.path.join(self.folder.name, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_reads_back_what_the_writer_stored(self):
        for version in (10, 12, 13, 14, 15):
            for order in "<>":
                with self.subTest(version=version, order=order):
                    data = written(version, order)
                    f = sr.read_file(self.put("main.assets", data))
                    self.assertEqual((f.version, f.order, f.externals), (version, order, ["shared.assets"]))
                    self.assertEqual({o.path_id: (o.class_id, o.fields) for o in f.objects}, EXPECTED)
                    for obj in f.objects:
                        self.assertEqual(data[obj.start:obj.start + obj.size], blobs(order)[obj.path_id])

    def test_a_file_without_trees_gives_its_tables_only_when_asked(self):
        path = self.put("main.assets", written(trees=False))
        with self.assertRaisesRegex(sr.ReadError, "no type trees"):
            sr.read_file(path)
        f = sr.read_file(path, trees_required=False)
        self.assertEqual(f.externals, ["shared.assets"])
        self.assertEqual([(o.path_id, o.fields) for o in f.objects], [(1, None), (2, None), (3, None)])

    def test_visits_each_field_with_its_record(self):
        seen = []
        sr.read_file(self.put("main.assets", written()),
                     lambda record, field, value: seen.append((record.type_name, field.name, value)))
        self.assertEqual(seen, [
            ("GameObject", "m_Name", "Root"),
            ("PreloadData", "m_Name", "gamma"),
            ("PPtr<Object>", "m_FileID", 0), ("PPtr<Object>", "m_PathID", 1),
            ("PPtr<Object>", "m_FileID", 1), ("PPtr<Object>", "m_PathID", 7),
            ("PreloadData", "m_Assets", EXPECTED[2][1]["m_Assets"]),
        ])

    def test_refuses_damaged_files(self):
        good = written()
        name_size = len(fw.game_object("<", True, "Root"))
        cases = [
            ("cut short", good[:-1], "not a file this reader takes"),
            ("a newer format", patched(good, 8, ">I", 16), "not a file this reader takes"),
            ("trees in the recursive form", written(version=11), "recursive form"),
            ("a common string named from its middle", patched(good, FIRST_NODE + 4, "<I", 0x80000001),
             "common string offset 1"),
            ("a node deeper than its parent allows", patched(good, FIRST_NODE + 24 + 2, "<B", 2),
             "without a parent"),
            ("a second root", patched(good, FIRST_NODE + 24 + 2, "<B", 0), "without a parent"),
            ("an object longer than its tree",
             written(objects=[(1, fw.CLASS_GAME_OBJECT, fw.game_object("<", True, "Root") + bytes(4))]),
             "object 1 reads %d of its %d bytes" % (name_size, name_size + 4)),
            ("a string running past its object",
             written(objects=[(1, fw.CLASS_GAME_OBJECT, struct.pack("<i", 64) + b"Root")]), "object 1: "),
            ("an array claiming a negative count",
             written(objects=[(2, fw.CLASS_PRELOAD_DATA, struct.pack("<ii", 0, -1))]),
             "claims -1 elements"),
        ]
        for what, data, message in cases:
            with self.subTest(what):
                with self.assertRaisesRegex(sr.ReadError, message):
                    sr.read_file(self.put("damaged.assets", data))

    def run_stored_paths(self, common=COMMON_STRINGS):
        run = subprocess.run([sys.executable, "-B", STORED_PATHS, common, self.folder.name],
                             capture_output=True, text=True, timeout=60)
        return run.returncode, run.stdout, run.stderr

    def test_stored_paths_lists_externals_and_streams_and_refuses_what_it_cannot_read(self):
        main = self.put("main.assets", written())
        fw.write_stored(self.folder.name, ">", ["inside.resource", "sub/../also.resource"])
        stored = os.path.join(self.folder.name, "stored.assets")
        self.put("notes.txt", b"not a serialized file")
        code, out, err = self.run_stored_paths()
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out, "%s\texternal\tshared.assets\n%s\tstream\tinside.resource\n"
                              "%s\tstream\tsub/../also.resource\n" % (main, stored, stored))

        self.put("main.assets", written(version=11))
        code, out, err = self.run_stored_paths()
        self.assertEqual(code, 2, out + err)
        self.assertIn("recursive form", err)

    def test_stored_paths_refuses_a_common_string_list_unlike_the_readers(self):
        self.put("main.assets", written())
        with open(COMMON_STRINGS, encoding="utf-8") as f:
            listed = f.read()
        self.assertIn('"AABB"', listed)
        other = self.put("CommonStrings.inc", listed.replace('"AABB"', '"AABC"').encode())
        code, out, err = self.run_stored_paths(other)
        self.assertEqual(code, 2, out + err)
        self.assertIn("not the ones the reader knows", err)


if __name__ == "__main__":
    unittest.main()
