#!/usr/bin/python3
"""Writes the object data of a shader variant collection with Python's struct module alone, apart from the
engine's writers.

usage: shader_variant_collection_fixture_writer.py ORDER     ORDER is "<" or ">"; prints one line per
                                                             object: its class ID, then its bytes in hex.
                                                             References hold instance IDs; with ORDER
                                                             followed by "file" ("<file") they hold file
                                                             0 and the ID as local ID, as a built file
                                                             stores references into itself.

  200  a collection named "Warm": shader 41 with (FOG_LINEAR SHADOWS_SCREEN, pass type 4) and (no keywords,
       pass type 1); shader 77 with (ALPHA, pass type 11)
"""
import struct
import sys

ARGUMENT = sys.argv[1] if len(sys.argv) > 1 else '<'
ORDER = ARGUMENT[0]
IN_FILE = ARGUMENT[1:] == 'file'

SHADERS = [(41, [('FOG_LINEAR SHADOWS_SCREEN', 4), ('', 1)]), (77, [('ALPHA', 11)])]


class Out:
    def __init__(self):
        self.data = bytearray()

    def put(self, fmt, *values):
        self.data += struct.pack(ORDER + fmt, *values)

    def align(self):
        while len(self.data) % 4:
            self.data.append(0)

    def string(self, text):
        raw = text.encode()
        self.put('i', len(raw))
        self.data += raw
        self.align()

    def reference(self, instance_id):
        if IN_FILE:
            self.put('iq', 0, instance_id)
        else:
            self.put('iq', instance_id, 0)


def collection():
    o = Out()
    o.string('Warm')
    o.put('i', len(SHADERS))
    for shader, variants in SHADERS:
        o.reference(shader)
        o.put('i', len(variants))
        for keywords, pass_type in variants:
            o.string(keywords)
            o.put('i', pass_type)
    return o.data


print(200, collection().hex())
