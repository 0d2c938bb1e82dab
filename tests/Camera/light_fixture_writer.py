#!/usr/bin/python3
"""Writes the object data of a light and of render settings with Python's struct module alone, apart
from the engine's writers.

usage: light_fixture_writer.py ORDER     ORDER is "<" or ">"; prints one line per object: its class
                                         ID, then its bytes in hex. References hold instance IDs.

  108  a light: spot, colour (1, 0.5, 0.25, 1), intensity 0.5, range 5, spot angle 40, cookie size
       7, shadows (type 2, resolution 1, strength 0.75, bias 0.5, normal bias 0.25, near plane 0.01),
       cookie 4321, halo on, not baked, flare 0, render mode 1, culling mask 0x00000021,
       lightmapping 3, bounce 1.5
  104  render settings: fog on, colour (0.1, 0.2, 0.3, 1), mode 1, density 0.02, start 20, end 10,
       sky (1, 0, 0, 1), equator (0, 1, 0, 1), ground (0, 0, 1, 1), intensity 0.25, mode 3, skybox
       0, halo 0.75, flare 0.5 and 2, halo texture 0, spot cookie 0, reflection mode 1, resolution 1,
       bounces 9, reflection intensity 0.25, custom reflection 0, probe sh[i] = i / 10, generated
       reflection 0, sun 0
  157  lightmap settings: one realtime renderer (instance 77, scale-offset (0.5, 0.5, 0.25, 0), system
       0, hash bytes 1..16) in one system (renderers 0 and 1, atlas 0, offsets 2 and 3, hashes
       bytes 16..31 and 32..47), one probe set (hash bytes 48..63), one atlas (size 256, hash bytes
       64..79, first system 0), one terrain chunk (0, 2, 3), probes 555, two lightmaps (901, 902)
       and (903, 0), mode 2, GI settings 0.5, 2, 1.5, 0.75, environment 1, baked on, realtime off,
       CPU usage 50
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


def light():
    o = Out()
    o.reference(0)  # the game object
    o.put('B', 1)  # enabled
    o.align()
    o.put('i', 0)
    o.put('4f', 1.0, 0.5, 0.25, 1.0)
    o.put('4f', 0.5, 5.0, 40.0, 7.0)
    o.put('2i4f', 2, 1, 0.75, 0.5, 0.25, 0.01)
    o.reference(4321)
    o.put('2B', 1, 0)
    o.align()
    o.reference(0)  # flare
    o.put('i', 1)
    o.put('I', 0x21)
    o.put('i', 3)
    o.put('f', 1.5)
    return o.data


def render_settings():
    o = Out()
    o.put('B', 1)
    o.align()
    o.put('4f', 0.1, 0.2, 0.3, 1.0)
    o.put('i', 1)
    o.put('3f', 0.02, 20.0, 10.0)
    o.put('4f', 1.0, 0.0, 0.0, 1.0)
    o.put('4f', 0.0, 1.0, 0.0, 1.0)
    o.put('4f', 0.0, 0.0, 1.0, 1.0)
    o.put('f', 0.25)
    o.put('i', 3)
    o.align()
    o.reference(0)  # skybox
    o.put('3f', 0.75, 0.5, 2.0)
    o.reference(0)  # halo texture
    o.reference(0)  # spot cookie
    o.put('3i', 1, 1, 9)
    o.put('f', 0.25)
    o.reference(0)  # custom reflection
    o.put('27f', *[i / 10.0 for i in range(27)])
    o.reference(0)  # generated reflection
    o.reference(0)  # sun
    return o.data


def hash_bytes(first):
    return bytes(range(first, first + 16))


def lightmap_settings():
    o = Out()
    o.put('i', 1)  # realtime renderers
    o.reference(77)
    o.put('4f', 0.5, 0.5, 0.25, 0.0)
    o.put('i', 0)
    o.data += hash_bytes(1)
    o.put('i', 1)  # systems
    o.put('2I3i', 0, 1, 0, 2, 3)
    o.data += hash_bytes(16) + hash_bytes(32)
    o.put('i', 1)  # probe sets
    o.data += hash_bytes(48)
    o.put('i', 1)  # atlases
    o.put('i', 256)
    o.data += hash_bytes(64)
    o.put('i', 0)
    o.put('i', 1)  # terrain chunks
    o.put('3i', 0, 2, 3)
    o.reference(555)
    o.put('i', 2)  # lightmaps
    o.reference(901)
    o.reference(902)
    o.reference(903)
    o.reference(0)
    o.put('i', 2)
    o.align()
    o.put('4f', 0.5, 2.0, 1.5, 0.75)
    o.put('I', 1)
    o.put('2B', 1, 0)
    o.align()
    o.put('i', 50)
    return o.data


print(108, light().hex())
print(104, render_settings().hex())
print(157, lightmap_settings().hex())
