#!/usr/bin/python3
"""Writes the serialized-file fixtures of the loading tests, independently of the engine's writer.

usage: fixture_writer.py OUTDIR FORMAT ENDIAN TREES [EXTERNAL]
       fixture_writer.py OUTDIR scripts
       fixture_writer.py OUTDIR textures ENDIAN TREES
  FORMAT  2..15; ENDIAN  le | be; TREES  0 | 1

Two files: OUTDIR/shared.assets, and OUTDIR/main.assets, which refers to the first by its path relative
to the data folder (OUTDIR), as a player's data does (or by EXTERNAL, stored as given).
  main.assets    1 GameObject "Root" (layer 3, tag 5, active), 2 PreloadData "gamma" (assets: main 1,
                 shared 7, shared 99 (absent); dependencies "alpha", "be"), 3 DelayedCallManager
  shared.assets  1 PreloadData "alpha" (empty), 7 PreloadData "beta" (assets: shared 1; dependency "z")
The "scripts" form writes files whose class IDs the reader brings up to date:
  scripts_ok.assets   format 10: 1 script behaviour whose stored reference (file 1, path 55) follows an
                      aligned one-byte field
  scripts_bad.assets  format 10: the same behaviour with a string before its script reference
  patched.assets      format 15: 1 an object of class 245, 2 a script behaviour whose script is path
                      12000 of "library/orvex default resources"
The "textures" form writes OUTDIR/textures.assets (format 15):
  1 Texture2D "mips" (RGBA32 8x8, 4 levels, byte i = i mod 251), 2 "etc2" (ETC2 RGB 8x8), 3 "astc"
  (ASTC 4x4 8x8), 4 "rgb565" (RGB565 4x2, pixel i = 0x0102 * (i + 1), stored in the file's byte order),
  5 RenderTexture "target" (128x64, 2 samples, 16-bit depth, format 2), 6 Sprite "ball" (rect 2 4 16 8
  of texture 1, a quad), 7 RectTransform (anchors 0.25 0.5 - 0.75 1, position 10 -5, size 30 20, pivot
  0 1). With TREES=1 the 2D textures are stored in the older layout that keeps "m_MipMap" instead of
  "m_MipCount", so they are read through their stored trees.
The "streamed" form (fixture_writer.py OUTDIR streamed ENDIAN) writes OUTDIR/streamed.assets, whose
non-readable RGBA32 textures keep their pixels in OUTDIR/streamed.resource (16 bytes of its own first):
  1 "far" (4x4 at offset 16, byte i = (7i + 3) mod 256), 2 "gone" (its resource file does not exist),
  3 "greedy" (the "far" bytes, claiming 4096), 4 "mips" (8x8, 4 levels at offset 80, byte i =
  (5i + 1) mod 256), 5 "cut" (its range runs 40 bytes past the file's end).
The "stored" form (fixture_writer.py OUTDIR stored ENDIAN PATH...) writes OUTDIR/stored.assets, whose
texture i keeps its 4x4 RGBA32 pixels at offset 16 of the i-th PATH, stored as given; write_stored says more.
The "converted" form (fixture_writer.py OUTDIR converted ENDIAN) writes OUTDIR/converted.assets with
textures that cannot be uploaded as they are stored, each twice: the odd local ID keeps its pixels in
OUTDIR/converted.resource, the even one after it holds the same pixels inline; write_converted says
which they are.
The "cubemaps" form (fixture_writer.py OUTDIR cubemaps ENDIAN) writes OUTDIR/cubemaps.assets and
OUTDIR/cubemaps.resource; write_cubemaps says what they hold.
With TREES=1 every type carries a stored tree that describes a shorter layout than the class's own (the
game object stores only its name, the preload table its name and assets), and the data follows it.
"""
import os
import struct
import sys

CLASS_GAME_OBJECT = 1
CLASS_DELAYED_CALL_MANAGER = 98
CLASS_PRELOAD_DATA = 150


class Stream:
    # Format 3 trees carry no meta flags, so nothing in them says to pad: data of that format is unpadded.
    pad_strings = True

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
        if Stream.pad_strings:
            self.align()

    def pptr(self, file_id, path_id):
        self.put("iq", file_id, path_id)


def game_object(order, trees, name):
    s = Stream(order)
    if not trees:
        s.put("i", 0)       # no components
        s.put("I", 3)       # layer
    s.string(name)
    if not trees:
        s.put("H", 5)       # tag
        s.put("B", 1)       # active
    return bytes(s.data)


def preload_data(order, trees, name, assets, dependencies):
    s = Stream(order)
    s.string(name)
    s.put("i", len(assets))
    for file_id, path_id in assets:
        s.pptr(file_id, path_id)
    if not trees:
        s.put("i", len(dependencies))
        for dependency in dependencies:
            s.string(dependency)
    return bytes(s.data)


# Stored trees as (depth, type, name, byte size, is array, version, meta flags) in pre-order.
STRING_NODES = lambda depth, name, flags: [
    (depth, "string", name, -1, 0, 1, flags),
    (depth + 1, "Array", "Array", -1, 1, 1, 0x4001),
    (depth + 2, "int", "size", 4, 0, 1, 1),
    (depth + 2, "char", "data", 1, 0, 1, 1),
]
TREES = {
    CLASS_GAME_OBJECT: [(0, "GameObject", "Base", -1, 0, 1, 0x8000)] + STRING_NODES(1, "m_Name", 0xC000),
    CLASS_PRELOAD_DATA: [(0, "PreloadData", "Base", -1, 0, 1, 0x8000)] + STRING_NODES(1, "m_Name", 0xC001) + [
        (1, "vector", "m_Assets", -1, 0, 1, 0),
        (2, "Array", "Array", -1, 1, 1, 0),
        (3, "int", "size", 4, 0, 1, 0),
        (3, "PPtr<Object>", "data", 12, 0, 1, 0),
        (4, "int", "m_FileID", 4, 0, 1, 0),
        (4, "SInt64", "m_PathID", 8, 0, 1, 0),
    ],
    CLASS_DELAYED_CALL_MANAGER: [(0, "DelayedCallManager", "Base", -1, 0, 1, 0)],
}


def tree_blob(nodes, order):
    strings = bytearray()
    offsets = {}

    def offset(text):
        if text not in offsets:
            offsets[text] = len(strings)
            strings.extend(text.encode() + b"\0")
        return offsets[text]

    out = bytearray()
    records = bytearray()
    for index, (depth, type_name, name, size, is_array, version, flags) in enumerate(nodes):
        records += struct.pack(order + "HBBiiiiI", version, depth, is_array, offset(type_name), offset(name), size,
                               index, flags)
    out += struct.pack(order + "II", len(nodes), len(strings))
    return bytes(out + records + strings)


def tree_old(nodes, order, version):
    """The recursive form: type, name, then the fixed fields, then the children."""
    out = bytearray()

    def emit(i):
        depth, type_name, name, size, is_array, node_version, flags = nodes[i]
        children = []
        j = i + 1
        while j < len(nodes) and nodes[j][0] > depth:
            if nodes[j][0] == depth + 1:
                children.append(j)
            j += 1
        out.extend(type_name.encode() + b"\0" + name.encode() + b"\0")
        if version == 3:
            out.extend(struct.pack(order + "iIII", size, is_array, node_version, len(children)))
        else:
            fields = [size, i, is_array, node_version, flags, len(children)]
            if version == 2:
                fields.insert(1, 0)
            out.extend(struct.pack(order + "i" + "I" * (len(fields) - 1), *fields))
        for child in children:
            emit(child)

    emit(0)
    return bytes(out)


CLASS_MONO_BEHAVIOUR = 114
SCRIPT_REFERENCE = [
    (1, "PPtr<MonoScript>", "m_Script", 8, 0, 1, 0),
    (2, "int", "m_FileID", 4, 0, 1, 0),
    (2, "int", "m_PathID", 4, 0, 1, 0),
]
SCRIPT_TREES = {
    "ok": [(0, "MonoBehaviour", "Base", -1, 0, 1, 0), (1, "UInt8", "m_Enabled", 1, 0, 1, 0x4000)] + SCRIPT_REFERENCE,
    "bad": [(0, "MonoBehaviour", "Base", -1, 0, 1, 0)] + STRING_NODES(1, "m_Name", 0x4000) + SCRIPT_REFERENCE,
}


def serialized_file(version, order, trees, objects, externals, script_types=(), tree_table=None, type_hashes=None):
    """objects: (path ID, class ID, data bytes[, script type index]) in ascending path ID order.
    type_hashes (format 13 and later): type ID -> (script identity or None, 16-byte hash); negative IDs
    are script types, listed even when no object uses them. Unlisted types store a zero hash."""
    TREES_USED = tree_table or TREES
    type_hashes = type_hashes or {}
    meta = Stream(order)
    if version >= 7:
        meta.data += b"5.3.5z7\0"
    if version >= 8:
        meta.put("i", 9)
    classes = sorted({entry[1] for entry in objects})
    if version >= 13:
        listed = sorted(set(classes) | set(type_hashes))
        meta.put("B", 1 if trees else 0)
        meta.put("i", len(listed))
        for class_id in listed:
            meta.put("i", class_id)
            script_id, type_hash = type_hashes.get(class_id, (None, bytes(16)))
            if class_id < 0:
                meta.data += script_id
            meta.data += type_hash
            if trees:
                meta.data += tree_blob(TREES_USED[class_id], order)
    else:
        listed = classes if trees else []
        meta.put("i", len(listed))
        for class_id in listed:
            meta.put("i", class_id)
            if version in (10, 12):
                meta.data += tree_blob(TREES_USED[class_id], order)
            else:
                meta.data += tree_old(TREES_USED[class_id], order, version)
    if 7 <= version <= 13:
        meta.data += bytes(4)

    new_placement = version >= 9
    data = bytearray()
    data_start = 0 if new_placement else 32  # old files count from the file start
    placed = []
    for entry in objects:
        path_id, class_id, blob = entry[:3]
        script_index = entry[3] if len(entry) > 3 else -1
        while len(data) % 8:
            data.append(0)
        placed.append((path_id, class_id, data_start + len(data), len(blob), script_index))
        data += blob

    meta.put("i", len(placed))
    for path_id, class_id, start, size, script_index in placed:
        if version >= 14:
            meta.align()
            meta.put("q", path_id)
        else:
            meta.put("i", path_id)
        meta.put("IIiH", start, size, class_id, class_id)
        if version >= 11:
            meta.put("h", script_index)
        else:
            meta.data += bytes(2)
        if version >= 15:
            meta.put("B", 0)
    if version >= 11:
        meta.put("i", len(script_types))
        for file_id, path_id in script_types:
            meta.put("i", file_id)
            if version >= 14:
                meta.align()
                meta.put("q", path_id)
            else:
                meta.put("i", path_id)
    meta.put("i", len(externals))
    for path in externals:
        if version >= 6:
            meta.data += b"\0"
        if version >= 5:
            meta.put("IIII", 0, 0, 0, 0)
            meta.put("i", 0)
        meta.data += path.encode() + b"\0"
    if version >= 5:
        meta.data += b"\0"

    endian_byte = 1 if order == ">" else 0
    if new_placement:
        metadata = bytes(meta.data)
        data_offset = 20 + len(metadata)
        data_offset = (data_offset + 15) // 16 * 16
        body = metadata + bytes(data_offset - 20 - len(metadata)) + bytes(data)
        header = struct.pack(">IIII", len(metadata), 20 + len(body), version, data_offset)
        return header + bytes([endian_byte, 0, 0, 0]) + body
    block = bytes([endian_byte]) + bytes(meta.data)
    body = bytes(12) + bytes(data)  # header (20) + 12 padding = data from offset 32
    file_size = 20 + len(body) + len(block)
    header = struct.pack(">IIII", len(block), file_size, version, 0)
    return header + bytes(4) + body + block


CLASS_TEXTURE2D = 28
CLASS_RENDER_TEXTURE = 84
CLASS_SPRITE = 213
CLASS_RECT_TRANSFORM = 224


def texture2d(order, trees, name, width, height, fmt, levels, pixels, image_size, stream=(0, 0, ""), readable=1,
              images=1, dimension=2, wrap=1, lightmap=0):
    s = Stream(order)
    s.string(name)
    s.put("iiii", width, height, image_size, fmt)
    if trees:
        s.put("B", 1 if levels > 1 else 0)
        s.put("BB", readable, 1)      # readable, read allowed
    else:
        s.put("i", levels)
        s.put("BB", readable, 1)
    s.align()
    s.put("ii", images, dimension)
    s.put("iifi", 0, 1, 0.0, wrap)  # filter point, aniso, bias, wrap
    s.put("ii", lightmap, 0)   # lightmap format, colour space
    s.put("i", len(pixels))
    s.data += pixels
    s.align()
    s.put("II", stream[0], stream[1])
    s.string(stream[2])
    return bytes(s.data)


TEXTURE2D_V1_TREE = [(0, "Texture2D", "Base", -1, 0, 1, 0x8000)] + STRING_NODES(1, "m_Name", 0xC000) + [
    (1, "int", "m_Width", 4, 0, 1, 0x10),
    (1, "int", "m_Height", 4, 0, 1, 0x10),
    (1, "int", "m_CompleteImageSize", 4, 0, 1, 0x10),
    (1, "int", "m_TextureFormat", 4, 0, 1, 0x1),
    (1, "bool", "m_MipMap", 1, 0, 1, 0x10),
    (1, "bool", "m_IsReadable", 1, 0, 1, 0),
    (1, "bool", "m_ReadAllowed", 1, 0, 1, 0x4010),
    (1, "int", "m_ImageCount", 4, 0, 1, 0x10),
    (1, "int", "m_TextureDimension", 4, 0, 1, 0x1),
    (1, "GLTextureSettings", "m_TextureSettings", 16, 0, 1, 0),
    (2, "int", "m_FilterMode", 4, 0, 1, 0),
    (2, "int", "m_Aniso", 4, 0, 1, 0),
    (2, "float", "m_MipBias", 4, 0, 1, 0),
    (2, "int", "m_WrapMode", 4, 0, 1, 0),
    (1, "int", "m_LightmapFormat", 4, 0, 1, 0),
    (1, "int", "m_ColorSpace", 4, 0, 1, 0),
    (1, "TypelessData", "image data", -1, 1, 1, 0x4001),
    (2, "int", "size", 4, 0, 1, 0x1),
    (2, "UInt8", "data", 1, 0, 1, 0x1),
    (1, "StreamingInfo", "m_StreamData", -1, 0, 1, 0x8000),
    (2, "unsigned int", "offset", 4, 0, 1, 0),
    (2, "unsigned int", "size", 4, 0, 1, 0),
] + STRING_NODES(2, "path", 0xC000)


def render_texture(order):
    s = Stream(order)
    s.string("target")
    s.put("iiiii", 128, 64, 2, 1, 2)   # width, height, anti-aliasing, depth format, colour format
    s.put("BBB", 0, 1, 0)              # mip map, generate mips, sRGB
    s.align()
    s.put("iifi", 1, 1, 0.0, 1)
    return bytes(s.data)


def sprite(order):
    s = Stream(order)
    s.string("ball")
    s.put("ffff", 2, 4, 16, 8)      # rect
    s.put("ff", 0, 0)               # offset
    s.put("ffff", 1, 1, 1, 1)       # border
    s.put("f", 100.0)
    s.put("I", 0)
    s.put("B", 0)
    s.align()
    s.pptr(0, 1)                    # texture: this file's object 1
    s.pptr(0, 0)
    quad = [(-0.08, 0.04), (0.08, 0.04), (-0.08, -0.04), (0.08, -0.04)]
    s.put("i", len(quad))
    for x, y in quad:
        s.put("fff", x, y, 0.0)
    indices = [0, 1, 2, 2, 1, 3]
    s.put("i", len(indices))
    for index in indices:
        s.put("H", index)
    s.align()
    s.put("ffff", 2, 4, 16, 8)      # texture rect
    s.put("ff", 0, 0)
    s.put("I", 0)
    s.put("ffff", 100.0, 10.0, 100.0, 8.0)
    s.align()
    return bytes(s.data)


def rect_transform(order):
    s = Stream(order)
    s.pptr(0, 0)                          # no game object
    s.put("ffff", 0, 0, 0, 1)             # rotation
    s.put("fff", 1, 2, 3)                 # position
    s.put("fff", 1, 1, 1)                 # scale
    s.put("i", 0)                         # children
    s.pptr(0, 0)                          # father
    s.put("ffffffffff", 0.25, 0.5, 0.75, 1, 10, -5, 30, 20, 0, 1)
    return bytes(s.data)


def write_textures(outdir, order, trees):
    mips = bytes(i % 251 for i in range(4 * (64 + 16 + 4 + 1)))
    etc2 = bytes((i * 37 + 11) % 256 for i in range(32))
    astc = bytes((i * 53 + 7) % 256 for i in range(64))
    rgb565 = b"".join(struct.pack(order + "H", 0x0102 * (i + 1)) for i in range(8))
    objects = [
        (1, CLASS_TEXTURE2D, texture2d(order, trees, "mips", 8, 8, 4, 4, mips, len(mips))),
        (2, CLASS_TEXTURE2D, texture2d(order, trees, "etc2", 8, 8, 45, 1, etc2, 32)),
        (3, CLASS_TEXTURE2D, texture2d(order, trees, "astc", 8, 8, 54, 1, astc, 64)),
        (4, CLASS_TEXTURE2D, texture2d(order, trees, "rgb565", 4, 2, 7, 1, rgb565, 16)),
        (5, CLASS_RENDER_TEXTURE, render_texture(order)),
        (6, CLASS_SPRITE, sprite(order)),
        (7, CLASS_RECT_TRANSFORM, rect_transform(order)),
    ]
    if trees:
        # Only the textures carry a tree; the other classes' data has their current layout.
        contents = serialized_file(15, order, True, objects[:4], [], tree_table={CLASS_TEXTURE2D: TEXTURE2D_V1_TREE})
        write(os.path.join(outdir, "textures.assets"), contents)
        write(os.path.join(outdir, "textures_current.assets"), serialized_file(15, order, False, objects[4:], []))
        return
    write(os.path.join(outdir, "textures.assets"), serialized_file(15, order, False, objects, []))


def streamed_pixels():
    far = bytes((i * 7 + 3) % 256 for i in range(64))
    mips = bytes((i * 5 + 1) % 256 for i in range(4 * (64 + 16 + 4 + 1)))
    return far, mips


def write_streamed(outdir, order):
    far, mips = streamed_pixels()
    head = bytes(range(16))  # the resource's own bytes before the first texture
    write(os.path.join(outdir, "streamed.resource"), head + far + mips)
    objects = [
        (1, CLASS_TEXTURE2D, texture2d(order, False, "far", 4, 4, 4, 1, b"", 64, (16, 64, "streamed.resource"), 0)),
        (2, CLASS_TEXTURE2D, texture2d(order, False, "gone", 2, 2, 4, 1, b"", 16, (0, 16, "missing.resource"), 0)),
        # Claims more bytes than its one 4x4 image holds: only the image's 64 are read.
        (3, CLASS_TEXTURE2D, texture2d(order, False, "greedy", 4, 4, 4, 1, b"", 64, (16, 4096, "streamed.resource"), 0)),
        (4, CLASS_TEXTURE2D, texture2d(order, False, "mips", 8, 8, 4, 4, b"", len(mips),
                                       (80, len(mips), "streamed.resource"), 0)),
        # The file ends 40 bytes into this one's pixels: the read fails.
        (5, CLASS_TEXTURE2D, texture2d(order, False, "cut", 4, 4, 4, 1, b"", 64, (80 + len(mips) - 24, 64, "streamed.resource"), 0)),
    ]
    write(os.path.join(outdir, "streamed.assets"), serialized_file(15, order, False, objects, []))


def write_stored(outdir, order, paths):
    """Texture i (1, 2, ...; named "t<i>", non-readable RGBA32 4x4) keeps its pixels at offset 16 of the
    i-th path, which is stored as given; every type carries its tree."""
    objects = [(i + 1, CLASS_TEXTURE2D, texture2d(order, True, "t%d" % (i + 1), 4, 4, 4, 1, b"", 64, (16, 64, path), 0))
               for i, path in enumerate(paths)]
    write(os.path.join(outdir, "stored.assets"),
          serialized_file(15, order, True, objects, [], tree_table={CLASS_TEXTURE2D: TEXTURE2D_V1_TREE}))


def write_converted(outdir, order):
    """Non-readable textures in pairs (streamed, inline) of the same name and pixels, byte i of each
    texture's pixels being (11i + 5k) mod 256 for the k-th pair:
      1, 2 "etc" (ETC2 RGB 6x6, 3 levels: not a whole number of blocks)
      3, 4 "npot" (RGBA32 6x5, 3 levels: not a power of two, for a device with restricted support)
      5, 6 "lightmap" (ETC2 RGB 6x6, one level, lightmap format 6)
      7, 8 "dxt" (DXT1 6x6, one level: a format without a decoder)"""
    textures = [("etc", 6, 6, 45, 3, 48, 0), ("npot", 6, 5, 4, 3, 148, 0), ("lightmap", 6, 6, 45, 1, 32, 6),
                ("dxt", 6, 6, 10, 1, 32, 0)]
    resource = bytearray(range(8))
    objects = []
    for k, (name, width, height, fmt, levels, size, lightmap) in enumerate(textures):
        pixels = bytes((11 * i + 5 * k) % 256 for i in range(size))
        stream = (len(resource), size, "converted.resource")
        resource += pixels
        objects.append((2 * k + 1, CLASS_TEXTURE2D, texture2d(order, False, name, width, height, fmt, levels, b"", size,
                                                              stream, 0, lightmap=lightmap)))
        objects.append((2 * k + 2, CLASS_TEXTURE2D, texture2d(order, False, name, width, height, fmt, levels, pixels, size,
                                                              readable=0, lightmap=lightmap)))
    write(os.path.join(outdir, "converted.resource"), bytes(resource))
    write(os.path.join(outdir, "converted.assets"), serialized_file(15, order, False, objects, []))


CLASS_CUBEMAP = 89


def cube_faces(side, levels):
    """Six RGBA32 faces in store order (+x, -x, +y, -y, +z, -z), each with its levels: level l of face f
    has texel (x, y) = (40f + 20 + l, 16 + 64x/side', 16 + 64y/side', 255 - 10l) with side' = side >> l."""
    data = bytearray()
    for face in range(6):
        for level in range(levels):
            n = max(side >> level, 1)
            for y in range(n):
                for x in range(n):
                    data += bytes((40 * face + 20 + level, 16 + 64 * x // n, 16 + 64 * y // n, 255 - 10 * level))
    return bytes(data)


def cubemap(order, name, side, levels, pixels, sources, stream=(0, 0, ""), readable=1):
    face_size = len(cube_faces(side, levels)) // 6
    s = Stream(order)
    s.data += texture2d(order, False, name, side, side, 4, levels, pixels, face_size, stream, readable,
                        images=6, dimension=4, wrap=0)
    s.put("i", len(sources))
    for file_id, path_id in sources:
        s.pptr(file_id, path_id)
    s.align()
    return bytes(s.data)


def write_cubemaps(outdir, order):
    """OUTDIR/cubemaps.assets (format 15) with cube maps stored with wrap mode 0 (repeat):
      1 "faces" (4x4, one level, cube_faces(4, 1), six null sources)
      2 "three" (the same faces, three sources: this file's object 1 and two null ones)
      3 "mips" (8x8, 4 levels, cube_faces(8, 4))
      4 "streamed" (non-readable, 4x4: its cube_faces(4, 1) in OUTDIR/cubemaps.resource at offset 8)"""
    faces = cube_faces(4, 1)
    write(os.path.join(outdir, "cubemaps.resource"), bytes(range(8)) + faces)
    objects = [
        (1, CLASS_CUBEMAP, cubemap(order, "faces", 4, 1, faces, [(0, 0)] * 6)),
        (2, CLASS_CUBEMAP, cubemap(order, "three", 4, 1, faces, [(0, 1), (0, 0), (0, 0)])),
        (3, CLASS_CUBEMAP, cubemap(order, "mips", 8, 4, cube_faces(8, 4), [(0, 0)] * 6)),
        (4, CLASS_CUBEMAP, cubemap(order, "streamed", 4, 1, b"", [(0, 0)] * 6, (8, len(faces), "cubemaps.resource"), 0)),
    ]
    write(os.path.join(outdir, "cubemaps.assets"), serialized_file(15, order, False, objects, []))


def write(path, contents):
    with open(path, "wb") as f:
        f.write(contents)


def write_scripts(outdir):
    order = "<"
    behaviour = struct.pack("<B3xii", 1, 1, 55)
    for kind in ("ok", "bad"):
        data = behaviour if kind == "ok" else struct.pack("<i4s", 4, b"name") + struct.pack("<ii", 1, 55)
        write(os.path.join(outdir, "scripts_%s.assets" % kind),
              serialized_file(10, order, True, [(1, CLASS_MONO_BEHAVIOUR, data)], ["other.assets"],
                              tree_table={CLASS_MONO_BEHAVIOUR: SCRIPT_TREES[kind]}))
    write(os.path.join(outdir, "patched.assets"),
          serialized_file(15, order, False, [(1, 245, b""), (2, CLASS_MONO_BEHAVIOUR, b"", 0)],
                          ["library/orvex default resources"], script_types=[(1, 12000)]))


def main():
    if sys.argv[2] == "scripts":
        write_scripts(sys.argv[1])
        return
    if sys.argv[2] == "streamed":
        write_streamed(sys.argv[1], ">" if sys.argv[3] == "be" else "<")
        return
    if sys.argv[2] == "stored":
        write_stored(sys.argv[1], ">" if sys.argv[3] == "be" else "<", sys.argv[4:])
        return
    if sys.argv[2] == "converted":
        write_converted(sys.argv[1], ">" if sys.argv[3] == "be" else "<")
        return
    if sys.argv[2] == "cubemaps":
        write_cubemaps(sys.argv[1], ">" if sys.argv[3] == "be" else "<")
        return
    if sys.argv[2] == "textures":
        write_textures(sys.argv[1], ">" if sys.argv[3] == "be" else "<", sys.argv[4] == "1")
        return
    outdir, version, endian, trees = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4] == "1"
    order = ">" if endian == "be" else "<"
    Stream.pad_strings = not (trees and version == 3)
    main_file = serialized_file(version, order, trees, [
        (1, CLASS_GAME_OBJECT, game_object(order, trees, "Root")),
        (2, CLASS_PRELOAD_DATA, preload_data(order, trees, "gamma", [(0, 1), (1, 7), (1, 99)], ["alpha", "be"])),
        (3, CLASS_DELAYED_CALL_MANAGER, b""),
    ], [sys.argv[5] if len(sys.argv) > 5 else "shared.assets"])
    shared_file = serialized_file(version, order, trees, [
        (1, CLASS_PRELOAD_DATA, preload_data(order, trees, "alpha", [], [])),
        (7, CLASS_PRELOAD_DATA, preload_data(order, trees, "beta", [(0, 1)], ["z"])),
    ], [])
    with open(os.path.join(outdir, "main.assets"), "wb") as f:
        f.write(main_file)
    with open(os.path.join(outdir, "shared.assets"), "wb") as f:
        f.write(shared_file)


if __name__ == "__main__":
    main()
