#!/usr/bin/python3
"""Writes the object data of a particle system renderer with Python's struct module alone, apart from the
engine's writers.

usage: particle_renderer_writer.py ORDER [NAME=VALUE ...]
                                   ORDER is "<" or ">"; prints "199 <hex>". References hold instance IDs.
                                   NAME=VALUE replaces one of the settings below (renderMode, sortMode,
                                   minSize, maxSize, normalDirection, ...), as a number.

The renderer: enabled, shadows off, received, no lightmap, scale and offset (1, 1, 0, 0) twice, material
4321, no subsets, no batch root, no light probes, no reflection probes, no anchor, sorting layer 0, order 5;
stretched (1), sorted by distance (1), sizes 0.125 and 0.75, camera velocity scale 0.5, velocity scale 1.5,
length scale 3, sorting fudge -2, normal direction 0.25, local alignment (2), pivot (0.5, -1, 2), meshes
7, none, none and 9.
"""
import struct
import sys

ORDER = sys.argv[1] if len(sys.argv) > 1 else '<'

SETTINGS = {
    'renderMode': 1, 'sortMode': 1, 'minSize': 0.125, 'maxSize': 0.75, 'cameraVelocityScale': 0.5,
    'velocityScale': 1.5, 'lengthScale': 3.0, 'sortingFudge': -2.0, 'normalDirection': 0.25,
    'renderAlignment': 2,
}
for argument in sys.argv[2:]:
    name, value = argument.split('=')
    SETTINGS[name] = float(value)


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


def renderer():
    o = Out()
    o.reference(0)  # the game object
    o.put('B', 1)  # enabled
    o.align()
    o.put('B', 0)  # casts no shadows
    o.put('B', 1)  # receives them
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
    o.put('h', 5)
    o.align()
    s = SETTINGS
    # The two 16-bit fields fill one word, so the floats follow with no alignment step.
    o.put('2H', int(s['renderMode']), int(s['sortMode']))
    o.put('7f', s['minSize'], s['maxSize'], s['cameraVelocityScale'], s['velocityScale'], s['lengthScale'],
          s['sortingFudge'], s['normalDirection'])
    o.put('i', int(s['renderAlignment']))
    o.put('3f', 0.5, -1.0, 2.0)
    for mesh in (7, 0, 0, 9):
        o.reference(mesh)
    return o.data


print(199, renderer().hex())
