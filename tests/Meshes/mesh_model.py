# An independent model of the stored mesh: writes the fixtures the mesh tests read (the current layout
# at level 0 and two layouts of version 5, in both byte orders) and decodes the streams our writer makes
# at compression levels 1 to 3. Commands come one per line on stdin; every answer is one line.
#
#   write0             -> two hex lines: the fixture mesh at level 0, little- then big-endian
#   old A|B            -> two hex lines: an old-layout fixture, little- then big-endian
#   decode LEVEL HEX   -> "bounds True|False", then hex lines of the decoded geometry: indices (u16),
#                         positions, uv0, normals, tangents (float32), colours (bytes), weights (float32),
#                         bone indices (int32)
#   unbacked COUNT     -> two hex lines: a level-0 mesh with one bone influence and vertex data of COUNT
#                         vertices, no channel and no bytes, little- then big-endian
#   broken LEVEL       -> two hex lines: a compressed mesh whose positions are not whole (4 items) and
#                         whose second submesh starts at byte 12 of an index buffer it never gets
import math
import struct
import sys

import numpy as np

POSITIONS = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 2)]
NORMALS = [(0, 0, 1), (0, 0, 1), (0, 0, 1), (0.6, 0, 0.8)]
UVS = [(0, 0), (1, 0), (1, 1), (0, 1)]
COLORS = [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 128), (10, 20, 30, 40)]
TANGENTS = [(1, 0, 0, 1), (1, 0, 0, 1), (1, 0, 0, 1), (0, 1, 0, -1)]
SKIN = [((0.5, 0.5, 0, 0), (0, 1, 0, 0)), ((1, 0, 0, 0), (0, 0, 0, 0)),
        ((0.25, 0.25, 0.25, 0.25), (0, 1, 2, 3)), ((0.75, 0.25, 0, 0), (1, 0, 0, 0))]
INDICES = [0, 1, 2, 0, 2, 3, 0, 1, 3, 2]
# firstByte, indexCount, topology, firstVertex, vertexCount, centre, extent
SUBMESHES = [(0, 6, 0, 0, 4, (0.5, 0.5, 1), (0.5, 0.5, 1)), (12, 4, 1, 0, 4, (0.5, 0.5, 1), (0.5, 0.5, 1))]
BIND_POSE = [[1, 0, 0, 1], [0, 1, 0, 2], [0, 0, 1, 3], [0, 0, 0, 1]]  # rows
LEVEL_BITS = {1: (20, 8, 16, 8), 2: (16, 8, 10, 6), 3: (10, 6, 8, 4)}


class Out:
    def __init__(self, order):
        self.order = order
        self.b = bytearray()

    def put(self, fmt, *values):
        self.b.extend(struct.pack(self.order + fmt, *values))

    def raw(self, data):
        self.b.extend(data)

    def align(self):
        while len(self.b) % 4:
            self.b.append(0)

    def string(self, text):
        self.put('i', len(text))
        self.raw(text.encode())
        self.align()

    def box(self, centre, extent):
        self.put('3f', *centre)
        self.put('3f', *extent)


def empty_compressed(o, positions=None):
    for k, kind in enumerate('ffffiiifii'):
        items, data, bits = positions if k == 0 and positions else (0, b'', 0)
        if kind == 'f':
            o.put('I', items); o.put('f', 1 if items else 0); o.put('f', 0)
        else:
            o.put('I', items)
        o.put('i', len(data)); o.raw(data); o.align(); o.put('B', bits); o.align()
    o.put('I', 0)


def head(o, submeshes, old):
    o.string('Quad' if not old else 'Old')
    o.put('i', len(submeshes))
    for first, count, topology, first_vertex, vertex_count, centre, extent in submeshes:
        o.put('I', first); o.put('I', count); o.put('i', topology); o.put('I', first_vertex); o.put('I', vertex_count)
        o.box(centre, extent)
        if old:
            o.put('I', 1)  # isTriStrip
    o.put('i', 0); o.put('i', 0); o.put('i', 0); o.put('i', 0)  # blend shapes


def write0(order):
    o = Out(order)
    head(o, SUBMESHES, False)
    o.put('i', 1)
    for row in BIND_POSE:
        o.put('4f', *row)
    o.put('i', 1); o.put('I', 0xDEADBEEF)
    o.put('I', 0x1234)
    o.put('4B', 0, 1, 0, 1)
    o.put('i', len(INDICES) * 2)
    for index in INDICES:
        o.put('H', index)
    o.align()
    o.put('i', len(SKIN))
    for weights, bones in SKIN:
        o.put('4f', *weights); o.put('4i', *bones)
    # Vertex data, split for deformation: stream 0 position, normal, tangent (stride 40), stream 1
    # colour and uv (stride 12) at 160.
    o.put('I', 0x8F); o.put('I', 4)
    o.put('i', 8)
    channels = [(0, 0, 0, 3), (0, 12, 0, 3), (1, 0, 2, 4), (1, 4, 0, 2), (0, 0, 0, 0), (0, 0, 0, 0), (0, 0, 0, 0),
                (0, 24, 0, 4)]
    for channel in channels:
        o.put('4B', *channel)
    o.put('i', 208)
    for v in range(4):
        o.put('3f', *POSITIONS[v]); o.put('3f', *NORMALS[v]); o.put('4f', *TANGENTS[v])
    for v in range(4):
        o.raw(bytes(COLORS[v])); o.put('2f', *UVS[v])
    o.align()
    empty_compressed(o)
    o.box((0.5, 0.5, 1), (0.5, 0.5, 1))
    o.put('i', 0)
    o.put('i', 0); o.put('i', 0)
    return o.b.hex()


def write_damaged(order, level, vertex_count, skin, positions=None):
    """A mesh of no geometry but what it is given: bone influences, a vertex count with no channel and no
    bytes, and at a compression level above 0 the positions' packed vector (items, data, bit size)."""
    o = Out(order)
    head(o, SUBMESHES, False)
    o.put('i', 0); o.put('i', 0); o.put('I', 0)  # bind poses, bone hashes, root bone
    o.put('4B', level, 1, 0, 0)
    o.put('i', 0)  # index bytes
    o.put('i', len(skin))
    for weights, bones in skin:
        o.put('4f', *weights); o.put('4i', *bones)
    o.put('I', 0); o.put('I', vertex_count); o.put('i', 8); o.raw(bytes(32)); o.put('i', 0)
    empty_compressed(o, positions)
    o.box((0, 0, 0), (0, 0, 0))
    o.put('i', 0)
    o.put('i', 0); o.put('i', 0)
    return o.b.hex()


def write_old(order, fixture):
    o = Out(order)
    head(o, [(0, 3, 0, 0, 3, (0, 0, 0), (0, 0, 0))], True)
    o.put('i', 0); o.put('i', 0); o.put('I', 0)
    o.put('4B', 0, 1, 0, 0)
    o.put('i', 6)
    for index in (0, 1, 2):
        o.put('H', index)
    o.align()
    o.put('i', 0)
    vertices = [(1, 2, 3), (4, 5, 6), (7, 8, 9)]
    uv = [(0.5, 0.25)] * 5 if fixture == 'B' else []
    normals = [(0, 1, 0), (1, 0, 0)] if fixture == 'B' else []
    colors = [(1, 2, 3, 4), (5, 6, 7, 8), (9, 10, 11, 12)] if fixture == 'A' else []
    o.put('i', len(vertices))
    for v in vertices:
        o.put('3f', *v)
    o.put('i', len(uv))
    for v in uv:
        o.put('2f', *v)
    o.put('i', 0)  # m_UV1
    o.put('i', 0)  # m_Tangents
    o.put('i', len(normals))
    for v in normals:
        o.put('3f', *v)
    o.put('i', len(colors))
    for c in colors:
        o.put('I', c[0] | c[1] << 8 | c[2] << 16 | c[3] << 24)
    empty_compressed(o)
    o.box((0, 0, 0), (0, 0, 0))
    o.put('i', 0)
    o.put('i', 0); o.put('i', 0)
    return o.b.hex()


class In:
    def __init__(self, data):
        self.d = data
        self.p = 0

    def get(self, fmt):
        values = struct.unpack_from('<' + fmt, self.d, self.p)
        self.p += struct.calcsize('<' + fmt)
        return values if len(values) > 1 else values[0]

    def align(self):
        self.p = (self.p + 3) & ~3

    def take(self, n):
        data = self.d[self.p:self.p + n]
        self.p += n
        return data


def bits_of(data, bit, count):
    value = 0
    for k in range(count):
        byte = (bit + k) >> 3
        if byte < len(data) and data[byte] >> ((bit + k) & 7) & 1:
            value |= 1 << k
    return value


def read_float_vector(i):
    n = i.get('I'); rng = i.get('f'); start = i.get('f')
    data = i.take(i.get('i')); i.align()
    b = i.get('B'); i.align()
    if b == 0:
        return [start] * n
    top = (1 << b) - 1
    return [float(np.float32(start + bits_of(data, k * b, b) * rng / top)) for k in range(n)]


def read_int_vector(i):
    n = i.get('I')
    data = i.take(i.get('i')); i.align()
    b = i.get('B'); i.align()
    return [bits_of(data, k * b, b) if b else 0 for k in range(n)]


def decode(level, data):
    i = In(data)
    i.take(i.get('i')); i.align()
    i.take(44 * i.get('i'))
    for size in (40, 12):
        assert i.get('i') == 0
    assert i.get('i') == 0 and i.get('i') == 0
    i.take(64 * i.get('i'))
    i.take(4 * i.get('i'))
    i.get('I'); i.take(4)
    assert i.get('i') == 0  # index buffer travels compressed
    i.align()
    assert i.get('i') == 0  # bone influences too
    mask, count, channels = i.get('I'), i.get('I'), i.get('i')
    assert (mask, count, channels) == (0, 0, 8)
    i.take(32)
    assert i.get('i') == 0
    i.align()
    vertices = read_float_vector(i); uv = read_float_vector(i)
    normals = read_float_vector(i); tangents = read_float_vector(i)
    weights = read_int_vector(i); normal_signs = read_int_vector(i); tangent_signs = read_int_vector(i)
    colors = read_float_vector(i); bones = read_int_vector(i); triangles = read_int_vector(i)
    uv_info = i.get('I')
    n = len(vertices) // 3
    pos = np.array(vertices, dtype=np.float32).reshape(n, 3)
    assert uv_info == 0x5  # one set of 2
    uv0 = np.array(uv[:2 * n], dtype=np.float32).reshape(n, 2)

    def unit(xy, signs, stride):
        out = []
        for v in range(n):
            x, y = np.float32(xy[2 * v]), np.float32(xy[2 * v + 1])
            t = np.float32(1) - x * x - y * y
            if t >= 0:
                z = np.sqrt(t)
            else:
                z = np.float32(0); length = np.sqrt(x * x + y * y); x, y = x / length, y / length
            if signs[stride * v] == 0:
                z = -z
            out.append([x, y, z] + ([1.0 if signs[stride * v + 1] else -1.0] if stride == 2 else []))
        return np.array(out, dtype=np.float32)

    nrm = unit(normals, normal_signs, 1)
    tan = unit(tangents, tangent_signs, 2)
    cols = np.array([int(np.float32(min(max(c, 0.0), 1.0)) * np.float32(255) + np.float32(0.5)) for c in colors],
                    dtype=np.uint8)
    skin_w = np.zeros((n, 4), dtype=np.float32); skin_b = np.zeros((n, 4), dtype=np.int32)
    v = total = slot = bone = 0
    for w in weights:
        if v >= n:
            break
        skin_w[v, slot] = w / 31.0; skin_b[v, slot] = bones[bone]; bone += 1; total += w
        if total >= 31:
            v += 1; total = slot = 0
        elif slot + 1 == 3:
            skin_w[v, 3] = (31 - total) / 31.0; skin_b[v, 3] = bones[bone]; bone += 1
            v += 1; total = slot = 0
        else:
            slot += 1
    pb, nb, ub, cb = LEVEL_BITS[level]
    step = lambda values, bits: (np.max(values) - np.min(values)) / ((1 << bits) - 1)
    checks = {}
    checks['indices'] = triangles == INDICES
    checks['positions'] = bool(np.all(np.abs(pos - np.array(POSITIONS, dtype=np.float32)) <=
                                      step(np.array(POSITIONS), pb) * 0.5 + 1e-6))
    uv_bits = max(1, ub + math.ceil(math.log2(1.0)))
    checks['uv'] = bool(np.all(np.abs(uv0 - np.array(UVS, dtype=np.float32)) <= 0.5 / ((1 << uv_bits) - 1) + 1e-6))
    checks['normals'] = bool(np.all(np.abs(nrm - np.array(NORMALS, dtype=np.float32)) <= 8.0 / ((1 << nb) - 1)))
    checks['tangents'] = bool(np.all(np.abs(tan - np.array(TANGENTS, dtype=np.float32)) <= 8.0 / ((1 << nb) - 1)))
    want_cols = np.array(COLORS, dtype=np.float32).reshape(-1) / 255
    checks['colors'] = bool(np.all(np.abs(cols.astype(np.float32) / 255 - want_cols) <= 0.5 / ((1 << cb) - 1) + 1.0 / 255))
    want_w = np.array([w for w, _ in SKIN], dtype=np.float32)
    # Truncated shares leave their losses to the last one: up to one share per earlier weight.
    checks['weights'] = bool(np.all(np.abs(skin_w - want_w) <= 3.0 / 31 + 1e-6)) and bool(np.allclose(skin_w.sum(axis=1), 1))
    failed = [name for name, passed in checks.items() if not passed]
    print('bounds', not failed, *failed)
    print(struct.pack('<%dH' % len(triangles), *triangles).hex())
    for array in (pos, uv0, nrm, tan):
        print(array.astype('<f4').tobytes().hex())
    print(cols.tobytes().hex())
    print(skin_w.astype('<f4').tobytes().hex())
    print(skin_b.astype('<i4').tobytes().hex())


for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    if words[0] == 'write0':
        print(write0('<')); print(write0('>'))
    elif words[0] == 'old':
        print(write_old('<', words[1])); print(write_old('>', words[1]))
    elif words[0] == 'unbacked':
        for order in '<>':
            print(write_damaged(order, 0, int(words[1]), [((1, 0, 0, 0), (0, 0, 0, 0))]))
    elif words[0] == 'broken':
        # 4 items of 8 bits, which no whole number of positions makes.
        for order in '<>':
            print(write_damaged(order, int(words[1]), 0, [], (4, bytes(4), 8)))
    elif words[0] == 'decode':
        decode(int(words[1]), bytes.fromhex(words[2]))
