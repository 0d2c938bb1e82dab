#!/usr/bin/python3
"""Writes the object data of the flare components with Python's struct module alone, apart from the
engine's writers.

usage: lens_flare_fixture_writer.py ORDER     ORDER is "<" or ">"; prints one line per object: its class
                                              ID, then its bytes in hex. References hold instance IDs.

  123  a lens flare: enabled, flare 77, colour (0.25, 0.5, 0.75, 1), brightness 2.5, fade speed 6,
       ignoring layers 1, 2 and 9, directional
  124  a flare layer: switched off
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


def lens_flare():
    o = Out()
    o.reference(0)  # the game object
    o.put('B', 1)  # enabled
    o.align()
    o.reference(77)  # the flare asset
    o.put('4f', 0.25, 0.5, 0.75, 1.0)  # colour
    o.put('f', 2.5)  # brightness
    o.put('f', 6.0)  # fade speed
    o.put('I', (1 << 1) | (1 << 2) | (1 << 9))  # ignored layers
    o.put('B', 1)  # directional, nothing after it
    return o.data


def flare_layer():
    o = Out()
    o.reference(0)
    o.put('B', 0)
    o.align()
    return o.data


print(123, lens_flare().hex())
print(124, flare_layer().hex())
