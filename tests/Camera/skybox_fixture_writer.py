#!/usr/bin/python3
"""Writes the object data of a camera's skybox component with Python's struct module alone, apart from the
engine's writers.

usage: skybox_fixture_writer.py ORDER     ORDER is "<" or ">"; prints one line per object: its class ID,
                                          then its bytes in hex. References hold instance IDs.

  45  a skybox component: switched off, custom material 321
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


def skybox():
    o = Out()
    o.reference(0)  # the game object
    o.put('B', 0)  # disabled
    o.align()
    o.reference(321)  # the custom material
    return o.data


print(45, skybox().hex())
