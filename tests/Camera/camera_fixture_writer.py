#!/usr/bin/python3
"""Writes the object data of a camera and of a renderer with Python's struct module alone, apart from
the engine's writers.

usage: camera_fixture_writer.py ORDER     ORDER is "<" or ">"; prints one line per object: its class
                                          ID, then its bytes in hex. References hold instance IDs.

  20  a camera: clear flags 2, background (0.1, 0.2, 0.3, 0.4), viewport (0.1, 0.2, 0.5, 0.6), near
      0.001, far 0.005, field of view 45, perspective, size 3.5, depth -1, culling mask 0x00FF00FF,
      rendering path 7, no target texture, display 0, eye 1, HDR on, occlusion culling off,
      convergence 8.5, separation 0.03, mirrored
  25  a renderer: enabled, two-sided shadows, not receiving, lightmap 3, no dynamic lightmap, scale and
      offset (0.5, 0.25, 0.1, 0.2) and (1, 1, 0, 0), materials 1234 and 5678, subsets 1 and 0, no batch
      root, light probes on, reflection probes 2, no anchor, sorting layer 0, order -5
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


def camera():
    o = Out()
    o.reference(0)  # the game object
    o.put('B', 1)  # enabled
    o.align()
    o.put('I', 2)
    o.put('4f', 0.1, 0.2, 0.3, 0.4)
    o.put('4f', 0.1, 0.2, 0.5, 0.6)
    o.put('3f', 0.001, 0.005, 45.0)
    o.put('B', 0)
    o.align()
    o.put('2f', 3.5, -1.0)
    o.put('I', 0x00FF00FF)
    o.put('i', 7)
    o.reference(0)  # target texture
    o.put('2i', 0, 1)
    o.put('2B', 1, 0)
    o.align()
    o.put('2f', 8.5, 0.03)
    o.put('B', 1)
    return o.data


def renderer():
    o = Out()
    o.reference(0)
    o.put('B', 1)
    o.align()
    o.put('B', 2)
    o.put('B', 0)
    o.align()
    o.put('2H', 3, 0xFFFF)
    o.put('4f', 0.5, 0.25, 0.1, 0.2)
    o.put('4f', 1.0, 1.0, 0.0, 0.0)
    o.put('i', 2)
    o.reference(1234)
    o.reference(5678)
    o.put('i', 2)
    o.put('2I', 1, 0)
    o.reference(0)  # static batch root
    o.put('B', 1)
    o.align()
    o.put('i', 2)
    o.reference(0)  # probe anchor
    o.align()
    o.put('i', 0)
    o.put('h', -5)
    o.align()
    return o.data


print(20, camera().hex())
print(25, renderer().hex())
