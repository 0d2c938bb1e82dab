#!/usr/bin/python3
"""Writes the object data of a trail renderer with Python's struct module alone, apart from the engine's
writers.

usage: trail_renderer_fixture_writer.py ORDER     ORDER is "<" or ">"; prints one line per object: its
                                                  class ID, then its bytes in hex. References hold
                                                  instance IDs.

  96  a trail renderer: enabled, shadows cast on, not received, no lightmap, scale and offset (1, 1, 0, 0)
      twice, material 4321, no subsets, no batch root, no light probes, no reflection probes, no anchor,
      sorting layer 0, order -3; lifetime 2.5, widths 0.75 and 0.125, colours (1, 2, 3, 4),
      (10, 20, 30, 40), (255, 0, 128, 7), (9, 8, 7, 6), (200, 100, 50, 0), minimum distance 0.25,
      destroying its object
"""
import struct
import sys

ORDER = sys.argv[1] if len(sys.argv) > 1 else '<'

COLOURS = [(1, 2, 3, 4), (10, 20, 30, 40), (255, 0, 128, 7), (9, 8, 7, 6), (200, 100, 50, 0)]


class Out:
    def __init__(self):
        self.data = bytearray()

    def put(self, fmt, *values):
        self.data += struct.pack(ORDER + fmt, *values)

    def align(self):
        while len(self.data) % 4:
            self.data.append(0)

    def reference(self, instance_id):
        self.put('iq', instance_id, 0)


def trail_renderer():
    o = Out()
    o.reference(0)  # the game object
    o.put('B', 1)  # enabled
    o.align()
    o.put('B', 1)  # casts shadows
    o.put('B', 0)  # receives none
    o.align()
    o.put('2H', 0xFFFF, 0xFFFF)
    o.put('4f', 1.0, 1.0, 0.0, 0.0)
    o.put('4f', 1.0, 1.0, 0.0, 0.0)
    o.put('i', 1)
    o.reference(4321)
    o.put('i', 0)  # no subsets
    o.reference(0)  # static batch root
    o.put('B', 0)  # no light probes
    o.align()
    o.put('i', 0)  # reflection probes off
    o.reference(0)  # probe anchor
    o.align()
    o.put('i', 0)
    o.put('h', -3)
    o.align()
    o.put('3f', 2.5, 0.75, 0.125)
    for r, g, b, a in COLOURS:
        # One 32-bit word whose lowest byte is red: in memory r, g, b, a when little-endian.
        o.put('I', r | g << 8 | b << 16 | a << 24)
    o.put('f', 0.25)
    o.put('B', 1)  # destroys its object: nothing aligns after it
    return o.data


print(96, trail_renderer().hex())
