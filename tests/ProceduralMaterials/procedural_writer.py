#!/usr/bin/env python3
"""Streams of the procedural material and texture classes, written from their documented layouts apart
from the engine: prints the little-endian stream, then the big-endian one, as two lines of hex.

  procedural_writer.py texture | texture-built | material | archive-built
"""
import json
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "ProceduralTextureKit"))


class Stream:
    def __init__(self, order):
        self.order = order
        self.data = bytearray()

    def put(self, fmt, *values):
        self.data += struct.pack(self.order + fmt, *values)

    def align(self):
        while len(self.data) % 4:
            self.data.append(0)

    def string(self, text):
        raw = text.encode()
        self.put("i", len(raw))
        self.data += raw
        self.align()

    def pptr(self, file_id, path_id):
        self.put("iq", file_id, path_id)

    def uid(self, value):
        # Two 32-bit halves, low first, each in the stream's order.
        self.put("II", value & 0xFFFFFFFF, value >> 32)


def texture(order):
    s = Stream(order)
    s.string("Bricks_diffuse")
    s.pptr(0, 0)                       # m_SubstanceMaterial
    s.uid((110 << 32) | 7)             # m_SubstanceTextureUID: package 110, linked 7
    s.put("i", 1)                      # Type
    s.put("i", 2)                      # AlphaSource
    s.uid((111 << 32) | 9)             # m_AlphaSourceUID
    s.put("BB", 0, 1)                  # AlphaSourceIsGrayscale, m_AlphaSourceIsInverted
    s.align()
    s.put("i", 5)                      # m_Mipmaps
    s.put("i", 7)                      # Format: out of range, read as 0
    s.put("iifi", 2, 4, -0.5, 1)       # m_TextureSettings
    baked = bytes([10, 20, 30, 255, 40, 50, 60, 128, 70, 80, 90, 64, 100, 110, 120, 0])
    s.put("i", len(baked))
    s.data += baked
    s.align()
    s.put("iiii", 2, 2, 1, 4)          # m_BakedParameters: 2 x 2, one level, RGBA32
    s.put("i", 4)                      # m_LightmapFormat
    s.put("i", 1)                      # m_ColorSpace
    return bytes(s.data)


def texture_built(order):
    """What the data builder makes of Content/TestData/procedural.desc's texture."""
    s = Stream(order)
    s.string("Bricks_diffuse")
    s.pptr(0, 0)
    s.uid((110 << 32) | 7)
    s.put("ii", 1, 2)
    s.uid((111 << 32) | 9)
    s.put("BB", 0, 1)
    s.align()
    s.put("ii", 5, 1)                  # m_Mipmaps, Format
    s.put("iifi", 1, 1, 0.0, 0)        # the reset sampler settings
    s.put("i", 16)
    s.data += bytes([10, 20, 30, 255] * 4)
    s.align()
    s.put("iiii", 2, 2, 1, 4)
    s.put("ii", 4, 1)
    return bytes(s.data)


def material_part(s, name, version_two=False):
    s.string(name)
    s.pptr(0, 0)          # m_Shader
    s.string("")          # m_ShaderKeywords
    s.align()
    s.put("I", 5)         # m_LightmapFlags
    s.put("i", -1)        # m_CustomRenderQueue
    s.put("i", 0)         # stringTagMap
    s.put("iii", 0, 0, 0)  # m_SavedProperties: texture, float and colour maps


def substance_input(s, name, label, itype, scalars, internal_type, index, identifier, minimum, maximum, flags,
                    altered, enums):
    s.string(name)
    s.string(label)
    s.string("group")
    s.string("")
    s.put("i", itype)
    s.put("ffff", *scalars)
    s.pptr(0, 0)
    s.put("iII", internal_type, index, identifier)
    s.put("i", 1)
    s.string("X")
    s.put("fff", minimum, maximum, 0.5)
    s.put("I", flags)
    s.put("i", len(altered))
    for a in sorted(altered):
        s.put("I", a)
    s.put("i", len(enums))
    for value, text in enums:
        s.put("i", value)
        s.string(text)


def material(order):
    s = Stream(order)
    material_part(s, "Bricks")
    s.put("ii", 256, 128)          # m_Width, m_Height
    s.put("B", 0)                  # m_GenerateMipmaps
    s.align()
    s.put("i", 2)                  # m_Textures
    s.pptr(0, 0)
    s.pptr(0, 0)
    s.put("I", 0x20000 | 0x1 | 0x1000 | 0x20)  # m_Flags
    s.put("i", 4)                  # m_LoadingBehavior
    s.pptr(0, 0)                   # m_SubstancePackage
    s.put("i", 3)                  # m_Inputs
    substance_input(s, "tint", "Tint", 1, (0.8, 0.3, 0.2, 1.0), 3, 2, 103, 0.0, 1.0, 0x4 | 0x10, [110], [])
    substance_input(s, "$outputsize", "Size", 1, (6, 6, 0, 0), 8, 0, 101, 0.0, 11.0, 0x2, [110, 111, 112], [])
    substance_input(s, "style", "Style", 7, (1, 0, 0, 0), 4, 3, 202, -3.4028235e38, 3.4028235e38, 0x1, [],
                    [(0, "plain"), (1, "noisy")])
    s.string("")                   # m_PrototypeName: the material's name stands in
    s.put("i", 100)                # m_AnimationUpdateRate
    s.data += bytes(range(1, 17))  # m_Hash: bytes in order, never swapped
    return bytes(s.data)


def archive_built(order):
    """What the data builder makes of Content/TestData/procedural_package.desc's package: its name, then the
    package's bytes (the kit's format, written by the graph model from the same description)."""
    import ptk_model
    with open(os.path.join(HERE, "..", "ProceduralTextureKit", "three_materials.json")) as f:
        package = ptk_model.write_package(json.load(f))
    s = Stream(order)
    s.string("Package")
    s.put("i", len(package))           # m_PackageData
    s.data += package
    s.align()
    return bytes(s.data)


def main():
    kind = sys.argv[1]
    writer = {"texture": texture, "texture-built": texture_built, "material": material,
              "archive-built": archive_built}[kind]
    print(writer("<").hex())
    print(writer(">").hex())


if __name__ == "__main__":
    main()
