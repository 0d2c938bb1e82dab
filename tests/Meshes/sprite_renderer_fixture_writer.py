#!/usr/bin/python3
"""Writes the object data of a sprite renderer with Python's struct module alone, apart from the engine's
writers.

usage: sprite_renderer_fixture_writer.py ORDER     ORDER is "<" or ">"; prints one line per object: its
                                                   class ID, then its bytes in hex. References hold
                                                   instance IDs.

  212  a sprite renderer: enabled, no shadows cast or received, no lightmap, scale and offset (1, 1, 0, 0)
       twice, material 4321, no subsets, no batch root, no light probes, no reflection probes, no anchor,
       sorting layer 0, order 7; sprite 99, colour (0.25, 0.5, 0.75, 0.125), mirrored in y only
"""
import struct
import sys

ORDER = sys.argv[1] if len(sys.argv) > 1 else '<'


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


def sprite_renderer():
    o = Out()
    o.reference(0)  # the game object
    o.put('B', 1)  # enabled
    o.align()
    o.put('B', 0)  # casts no shadows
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
    o.put('h', 7)
    o.align()
    o.reference(99)  # the sprite
    o.put('4f', 0.25, 0.5, 0.75, 0.125)
    o.align()
    o.put('2B', 0, 1)  # flip x, flip y: nothing aligns after them
    return o.data


print(212, sprite_renderer().hex())
