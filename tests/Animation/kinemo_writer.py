#!/usr/bin/python3
"""Streams the animation runtime's constant records as the engine's streamed writer lays them out,
written from the record layouts alone: counts in front of arrays, OffsetPtr targets inline, padding
only at the named alignment points. Writes each record in both byte orders into the given folder.

The values written here are what the C++ tests expect back; keep the two in step.
"""
import os
import struct
import sys


class Stream:
    def __init__(self, order):
        self.order = order  # '<' or '>'
        self.data = bytearray()

    def u32(self, v):
        self.data += struct.pack(self.order + 'I', v)

    def i32(self, v):
        self.data += struct.pack(self.order + 'i', v)

    def f32(self, v):
        self.data += struct.pack(self.order + 'f', v)

    def boolean(self, v):
        self.data += b'\x01' if v else b'\x00'

    def align(self):
        while len(self.data) % 4:
            self.data += b'\x00'


# (m_ID, m_TypeID, m_Type, m_Index)
VALUE_CONSTANTS = [(0x11111111, 0, 1, 0), (0x22222222, 7, 3, 0), (0x33333333, 0, 4, 0),
                   (0x44444444, 0, 9, 1), (0x55555555, 0, 7, 0)]


def value_array_constant(s):
    s.u32(len(VALUE_CONSTANTS))
    for entry in VALUE_CONSTANTS:
        for field in entry:
            s.u32(field)


def value_array_constant_untyped(s):
    # An older layout: entries without their type.
    s.u32(3)
    for k in range(3):
        s.u32(0x100 + k)
        s.u32(0)
        s.u32(k)


BOOLS = [True, False, True, True, False]
INTS = [-3, 70000]
FLOATS = [0.25, -1.5, 3.0]
POSITIONS = [(1.0, 2.0, 3.0, 0.0)]
QUATERNIONS = [(0.0, 0.0, 0.0, 1.0), (0.5, 0.5, 0.5, 0.5)]
SCALES = []


def value_array(s):
    s.u32(len(BOOLS))
    for b in BOOLS:
        s.boolean(b)
    s.align()
    s.u32(len(INTS))
    for v in INTS:
        s.i32(v)
    s.u32(len(FLOATS))
    for v in FLOATS:
        s.f32(v)
    for vectors in (POSITIONS, QUATERNIONS, SCALES):
        s.u32(len(vectors))
        for v in vectors:
            for c in v:
                s.f32(c)


# Nodes: (blend type, event ID, event Y ID, children, thresholds, positions, magnitudes, neighbours,
#         direct IDs, normalized, clip ID, duration, cycle offset, mirror)
NODES = [
    (0, 0xAAAA0001, 0xFFFFFFFF, [1, 2], [0.0, 1.0], [], [], [], [], False, 0xFFFFFFFF, 0.0, 0.0, False),
    (3, 0xAAAA0002, 0xAAAA0003, [], [], [(1.0, 0.0), (0.0, -1.0)], [1.0, 1.0], [[1], [0]], [], False, 4, 1.25,
     0.5, True),
    (4, 0xFFFFFFFF, 0xFFFFFFFF, [], [], [], [], [], [0xBBBB0001, 0xBBBB0002, 0xBBBB0003], True, 7, 2.0, 0.0,
     False),
]


def blend_tree(s):
    s.u32(len(NODES))
    for (kind, event, event_y, children, thresholds, positions, magnitudes, neighbours, direct, normalized,
         clip, duration, cycle, mirror) in NODES:
        s.u32(kind)
        s.u32(event)
        s.u32(event_y)
        s.u32(len(children))
        for c in children:
            s.u32(c)
        s.u32(len(thresholds))  # the 1D record
        for t in thresholds:
            s.f32(t)
        s.u32(len(positions))  # the 2D record: five counted arrays
        for x, y in positions:
            s.f32(x)
            s.f32(y)
        s.u32(len(magnitudes))
        for m in magnitudes:
            s.f32(m)
        s.u32(0)  # pair vectors
        s.u32(0)  # pair average magnitude inverses
        s.u32(len(neighbours))
        for n in neighbours:
            s.u32(len(n))
            for k in n:
                s.u32(k)
        s.u32(len(direct))  # the direct record
        for d in direct:
            s.u32(d)
        s.boolean(normalized)
        s.align()
        s.u32(clip)
        s.f32(duration)
        s.f32(cycle)
        s.boolean(mirror)
        s.align()


def blend_tree_version_1(s):
    # One 1D node of the older layout: the thresholds stored in the node, after its own fields.
    s.u32(1)
    s.u32(0)            # blend type
    s.u32(0xAAAA0009)   # event ID
    s.u32(0xFFFFFFFF)   # event Y ID
    s.u32(3)
    for c in (1, 2, 3):
        s.u32(c)
    s.u32(0xFFFFFFFF)   # clip ID
    s.f32(0.0)
    s.f32(0.0)
    s.boolean(False)
    s.align()
    s.u32(3)
    for t in (0.0, 0.5, 1.0):
        s.f32(t)


RECORDS = {'value-constant': value_array_constant, 'value-constant-untyped': value_array_constant_untyped, 'value-array': value_array, 'blend-tree': blend_tree,
           'blend-tree-v1': blend_tree_version_1}


def main():
    folder = sys.argv[1]
    for name, write in RECORDS.items():
        for suffix, order in (('le', '<'), ('be', '>')):
            s = Stream(order)
            write(s)
            with open(os.path.join(folder, f'{name}-{suffix}.bin'), 'wb') as f:
                f.write(s.data)


if __name__ == '__main__':
    main()
