"""The symbol-map build step: which nm lines become records, and the bytes it writes, read back with
struct."""
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "Tools", "symbolmap"))
import make_symbol_map  # noqa: E402

NM_OUTPUT = """\
0000000000001000 0000000000000040 T first
0000000000001000 0000000000000020 t first_alias_shorter
0000000000001010 0000000000000008 t inside_first
0000000000001040 0000000000000000 T no_size
0000000000001050 0000000000000030 W weak_one
0000000000002000 0000000000000010 D data_object
0000000000001100 0000000000000100 t last
                 U undefined_symbol
"""


class RecordsTest(unittest.TestCase):
    def test_text_symbols_with_a_size_ascending_without_nesting(self):
        self.assertEqual(make_symbol_map.records(NM_OUTPUT), [(0x1000, 0x40), (0x1050, 0x30), (0x1100, 0x100)])

    def test_the_file_is_a_count_and_packed_records(self):
        data = make_symbol_map.encode(make_symbol_map.records(NM_OUTPUT))
        (count,) = struct.unpack_from("<i", data)
        self.assertEqual(count, 3)
        self.assertEqual(len(data), 4 + 12 * count)
        self.assertEqual(struct.unpack_from("<QI", data, 4 + 12), (0x1050, 0x30))

    def test_starts_and_ends_both_ascend(self):
        kept = make_symbol_map.records(NM_OUTPUT)
        self.assertEqual([s for s, _ in kept], sorted(s for s, _ in kept))
        ends = [s + n for s, n in kept]
        self.assertEqual(ends, sorted(ends))


if __name__ == "__main__":
    unittest.main()
