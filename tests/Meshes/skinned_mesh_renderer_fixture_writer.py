#!/usr/bin/python3
"""Writes the object data of a skinned mesh renderer with Python's struct module alone, apart from the
engine's writers.

usage: skinned_mesh_renderer_fixture_writer.py ORDER     ORDER is "<" or ">"; prints one line per object:
                                                         its class ID, then its bytes in hex. References
                                                         hold instance IDs.

  137  a skinned mesh renderer: enabled, shadows cast and received, no lightmap, scale and offset
       (1, 1, 0, 0) twice, materials 4321 and 4322, no subsets, no batch root, light probes, no
       reflection probes, no anchor, sorting layer 0, order -3; two bones per vertex, updated when
       offscreen, mesh 77, bones 11, 12 and 13, blend-shape weights 0.5 and 25, root bone 12, bounds
       centre (1, 2, 3) extent (4, 5, 6), bounds not dirty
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


def skinned_mesh_renderer():
    o = Out()
    o.reference(0)  # the game object
    o.put('B', 1)  # enabled
    o.align()
    o.put('B', 1)  # casts shadows
    o.put('B', 1)  # receives them
    o.align()
    o.put('2H', 0xFFFF, 0xFFFF)
    o.put('4f', 1.0, 1.0, 0.0, 0.0)
    o.put('4f', 1.0, 1.0, 0.0, 0.0)
    o.put('i', 2)
    o.reference(4321)
    o.reference(4322)
    o.put('i', 0)  # no subsets
    o.reference(0)  # static batch root
    o.put('B', 1)  # light probes
    o.align()
    o.put('i', 0)  # reflection probes off
    o.reference(0)  # probe anchor
    o.align()
    o.put('i', 0)
    o.put('h', -3)
    o.align()
    o.put('i', 2)  # bones per vertex
    o.put('B', 1)  # updated when offscreen
    o.align()
    o.reference(77)  # the mesh
    o.put('i', 3)
    for bone in (11, 12, 13):
        o.reference(bone)
    o.align()
    o.put('i', 2)
    o.put('2f', 0.5, 25.0)
    o.reference(12)  # root bone
    o.put('6f', 1.0, 2.0, 3.0, 4.0, 5.0, 6.0)
    o.put('B', 0)  # bounds not dirty
    o.align()
    return o.data


print(137, skinned_mesh_renderer().hex())
