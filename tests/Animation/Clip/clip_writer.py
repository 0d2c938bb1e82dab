#!/usr/bin/python3
"""Writes the stored bytes of animation clips, independently of the engine's writers and codecs.

The clip streams its fields in stored order: booleans as one byte, padding to 4 where the layout
aligns, strings as a length and their bytes padded, references as a 32-bit file ID and a 64-bit path ID,
the compiled clip's offset records inline and its arrays as a count and their elements. Rotation curves
of a compressed clip are packed here from the packing rules alone (times in hundredths, quaternions in
32 bits, slopes in 6 bits, least significant bit first).

`python3 clip_writer.py files OUTDIR` writes, in both byte orders (suffix -le, -be):
  clips-*        format 15 without type trees: 1 the plain sample clip, 2 the compressed sample clip;
  old-clips-*    format 15 with small type trees of older versions: 1 version 4 with an Animator curve on
                 "MotionQ.w", 2 version 6 with the same curve, 3 version 5 without "m_AnimationType",
                 4 version 5 with "m_AnimationType" 2.
`python3 clip_writer.py CLIP ORDER` prints the stream of the sample CLIP (plain, compressed, builder: the clip
Content/TestData/clips.desc describes) as hex.
"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'Files', 'SerializedFiles'))
import fixture_writer  # noqa: E402

ANIMATION_CLIP = 74
ANIMATOR = 95
Stream = fixture_writer.Stream


# -- the packed rotation curves ---------------------------------------------------------------------

class Bits:
    def __init__(self):
        self.value = 0
        self.count = 0

    def write(self, value, bits):
        self.value |= (value & ((1 << bits) - 1)) << self.count
        self.count += bits

    def bytes(self):
        return self.value.to_bytes((self.count + 7) // 8, 'little') if self.count else b''


def f32(v):
    return struct.unpack('f', struct.pack('f', v))[0]


def pack_ints(values):
    bits = max(values).bit_length() if values else 0
    out = Bits()
    for v in values:
        out.write(v, bits)
    return len(values), out.bytes(), bits


def pack_floats(values, bits):
    start = min(values) if values else 0.0
    largest = max(values) if values else 0.0
    rng = f32(largest - start)
    size = 0 if largest == start else bits
    out = Bits()
    if size:
        r = f32(1.0 / rng) if rng > 0 else 0.0
        scale = (1 << size) - 1
        for v in values:
            unit = min(max(f32(f32(v - start) * r), 0.0), 1.0)
            out.write(int(f32(scale * unit) + 0.5), size)
    return len(values), rng, start, out.bytes(), size


def pack_quats(quats):
    out = Bits()
    for q in quats:
        a = [abs(c) for c in q]
        largest = 0 if a[0] >= a[1] else 1
        if a[2] > a[largest]:
            largest = 2
        if a[3] > a[largest]:
            largest = 3
        out.write(largest + (4 if q[largest] < 0 else 0), 3)
        for i in range(4):
            if i == largest:
                continue
            bits = 9 if i == (largest + 1) % 4 else 10
            scale = (1 << bits) - 1
            out.write(int(scale * min(max((q[i] + 1) * 0.5, 0.0), 1.0)), bits)
    return len(quats), out.bytes()


def compressed_curve(s, curve):
    path, keys, pre, post = curve
    s.string(path)
    base = min([0.0] + [k[0] for k in keys])
    steps = [int(f32(f32(k[0] - base) * 100)) for k in keys]
    count, data, bits = pack_ints([b - a for a, b in zip([0] + steps, steps)])
    s.put('I', count)
    s.put('i', len(data))
    s.data += data
    s.align()
    s.put('B', bits)
    s.align()
    count, data = pack_quats([k[1] for k in keys])
    s.put('I', count)
    s.put('i', len(data))
    s.data += data
    s.align()
    same = all(k[2] == k[3] for k in keys)
    slopes = [c for k in keys for c in k[2]] + ([] if same else [c for k in keys for c in k[3]])
    count, rng, start, data, bits = pack_floats(slopes, 6)
    s.put('Iff', count, rng, start)
    s.put('i', len(data))
    s.data += data
    s.align()
    s.put('B', bits)
    s.align()
    s.put('ii', pre, post)


# -- the clip record --------------------------------------------------------------------------------

def curve_keys(s, keys, width):
    s.put('i', len(keys))
    for key in keys:
        s.put('f', key[0])
        for part in key[1:]:
            s.put('%df' % width, *part) if width > 1 else s.put('f', part)
    s.put('iii', 2, 2, 4)  # pre- and post-infinity, rotation order


def target(s, attribute, path, class_id):
    s.string(attribute)
    s.string(path)
    s.put('i', class_id)
    s.pptr(0, 0)


def xform(s, t=(0, 0, 0, 0), q=(0, 0, 0, 1), sc=(1, 1, 1, 1)):
    s.put('12f', *t, *q, *sc)


def hand(s, base):
    xform(s, t=(base, 0, 0, 0))
    s.put('i', 20)
    s.put('20f', *[base + 0.01 * i for i in range(20)])
    s.put('4f', 0.5, 0.25, 0.125, base)


def human_pose(s):
    xform(s, t=(1, 2, 3, 0), q=(0, 0.6, 0, 0.8))
    s.put('4f', 0.5, 1.5, 2.5, 0)    # look-at position
    s.put('4f', 1, 0.5, 0.25, 0)     # look-at weights
    s.put('i', 4)
    for g in range(4):
        xform(s, t=(g, -g, 0.5 * g, 0))
        s.put('2f', 0.1 * g, 0.2 * g)
        s.put('4f', g, g, g, 0)
        s.put('f', 0.75)
    hand(s, 0.3)
    hand(s, -0.3)
    s.put('i', 52)
    s.put('52f', *[0.02 * m - 0.5 for m in range(52)])
    s.put('i', 7)
    s.put('28f', *[0.1 * k for k in range(28)])


# Streamed curve 0 and 1, a frame past every sampled time at the end.
STREAM = [(0.0, [(0, (0.0, 0.0, 1.0, 0.5)), (1, (0.0, 1.0, 0.0, -1.0))]),
          (0.5, [(0, (0.0, 0.0, -1.0, 1.0))]),
          (1e9, [])]
DENSE = dict(frames=3, curves=2, rate=30.0, begin=0.0, samples=[0.0, 1.0, 0.5, 2.0, 1.0, 4.0])
CONSTANTS = [7.0, -2.5]
# (ID, type name hash, type, index): a position triple, then one Animator float.
POSITION_X = zlib.crc32(b'PositionX')
VALUES = [(0xA1, POSITION_X, 6, 0), (0xA1, POSITION_X + 1, 6, 1), (0xA1, POSITION_X + 2, 6, 2), (0x5EED, 0, 1, 0)]


def muscle_clip(s):
    human_pose(s)
    xform(s, t=(0.5, 0, 0, 0))
    xform(s, t=(0, 0.1, 0, 0))
    xform(s, t=(0, 0, 0.2, 0))
    s.put('4f', 1.0, 0.0, 2.0, 0.0)  # average speed
    # The curves, inline behind their offset.
    words = []
    for time, keys in STREAM:
        words.append(struct.unpack('I', struct.pack('f', time))[0])
        words.append(len(keys))
        for curve, co in keys:
            words.append(curve)
            words.extend(struct.unpack('I', struct.pack('f', c))[0] for c in co)
    s.put('i', len(words))
    s.put('%dI' % len(words), *words)
    s.put('I', 2)
    s.put('iIff', DENSE['frames'], DENSE['curves'], DENSE['rate'], DENSE['begin'])
    s.put('i', len(DENSE['samples']))
    s.put('%df' % len(DENSE['samples']), *DENSE['samples'])
    s.put('i', len(CONSTANTS))
    s.put('%df' % len(CONSTANTS), *CONSTANTS)
    s.put('i', len(VALUES))
    for value in VALUES:
        s.put('4I', *value)
    s.put('6f', 0.0, 1.5, 0.25, 0.0, 0.125, 0.75)  # start, stop, orientation offset, level, cycle, angular
    index = [-1] * 155
    index[7], index[42], index[94] = 2, 3, 4
    s.put('i', 155)
    s.put('155i', *index)
    s.put('i', 2)
    s.put('4f', 0.0, 1.0, 2.0, 3.0)
    s.put('i', 3)
    s.put('3f', 0.5, 0.25, 0.125)
    s.put('10?', False, True, False, False, False, True, False, True, False, True)
    s.align()


def clip(order, name, compressed, rotation_keys, events, legacy=False):
    s = Stream(order)
    s.string(name)
    s.put('???', legacy, compressed, True)
    s.align()
    rotation = [('Hips/Spine', rotation_keys, 2, 2)]
    if compressed:
        s.put('i', 0)
        s.put('i', len(rotation))
        for curve in rotation:
            compressed_curve(s, curve)
    else:
        s.put('i', len(rotation))
        for path, keys, pre, post in rotation:
            curve_keys(s, [(k[0], k[1], k[2], k[3]) for k in keys], 4)
            s.string(path)
        s.put('i', 0)
    for kind in ('euler', 'position', 'scale'):
        s.put('i', 1)
        curve_keys(s, [(0.0, (1, 2, 3), (0, 0, 0), (0, 0, 0)), (1.0, (4, 5, 6), (3, 3, 3), (3, 3, 3))], 3)
        s.string('Hips/' + kind)
    s.put('i', 2)
    curve_keys(s, [(0.0, 0.0, 0.0, 0.0), (1.0, 1.0, 1.0, 1.0)], 1)
    target(s, 'RootT.x', '', ANIMATOR)
    curve_keys(s, [(0.25, -1.0, 0.0, 0.0)], 1)
    target(s, 'm_Intensity', 'Lamp', 108)
    s.put('i', 1)
    s.put('i', 2)
    s.put('f', 0.0)
    s.pptr(0, 0)
    s.put('f', 0.5)
    s.pptr(0, 0)
    target(s, 'm_Sprite', 'Body', 212)
    s.put('fi', 30.0, 2)  # sample rate, wrap mode
    s.put('6f', 0.5, 1.0, 0.0, 2.0, 2.0, 0.5)
    s.put('I', 4096)
    muscle_clip(s)
    s.put('i', 2)
    for path, attribute, class_id, custom, pptr in ((0x1234, 1, 4, 0, 0), (0, 0xBEEF, 95, 3, 1)):
        s.put('II', path, attribute)
        s.pptr(0, 0)
        s.put('HBB', class_id, custom, pptr)
    s.put('i', 1)
    s.pptr(0, 0)
    s.put('i', len(events))
    for time, function, data, f, i, options in events:
        s.put('f', time)
        s.string(function)
        s.string(data)
        s.pptr(0, 0)
        s.put('fii', f, i, options)
    return bytes(s.data)


ROTATION_KEYS = [(0.0, (0.0, 0.0, 0.0, 1.0), (0.0, 0.0, 0.0, 0.0), (0.0, 0.0, 0.0, 0.0)),
                 (0.5, (0.0, 0.6, 0.0, 0.8), (0.0, 0.0, 0.0, 0.0), (0.0, 0.0, 0.0, 0.0)),
                 (1.0, (0.0, 0.0, 0.6, -0.8), (0.0, 0.0, 0.0, 0.0), (0.0, 0.0, 0.0, 0.0))]
EVENTS = [(0.25, 'Step', 'left', 1.5, 3, 0), (0.75, 'Step', 'right', -1.5, -3, 1)]


def default_pose(s):
    xform(s)
    s.put('8f', *[0.0] * 8)
    s.put('i', 4)
    for g in range(4):
        xform(s)
        s.put('2f', 0, 0)
        s.put('4f', 0, 0, 0, 0)
        s.put('f', 0)
    for side in range(2):
        xform(s)
        s.put('i', 20)
        s.put('20f', *[0.0] * 20)
        s.put('4f', 0, 0, 0, 0)
    s.put('i', 52)
    s.put('52f', *[0.0] * 52)
    s.put('i', 7)
    s.put('28f', *[0.0] * 28)


def builder_clip(order):
    """The clip Content/TestData/clips.desc describes, as the data builder's file must hold it."""
    s = Stream(order)
    s.string('builder walk')
    s.put('???', False, False, True)
    s.align()
    s.put('i', 1)
    curve_keys(s, [(k[0], k[1], (0, 0, 0, 0), (0, 0, 0, 0)) for k in ROTATION_KEYS], 4)
    s.string('Hips/Spine')
    s.put('i', 0)  # packed rotation curves
    for kind in ('euler', 'position', 'scale'):
        s.put('i', 0)
    s.put('i', 1)
    curve_keys(s, [(0.0, 0.0, 0.0, 0.0), (1.0, 1.0, 1.0, 1.0)], 1)
    target(s, 'RootT.x', '', ANIMATOR)
    s.put('i', 0)
    s.put('fi', 24.0, 2)
    s.put('6f', 0, 1, 0, 0.5, 1, 0.5)
    s.put('I', 1024)
    default_pose(s)
    for k in range(3):
        xform(s)
    s.put('4f', 0, 0, 0, 0)
    words = []
    for time, keys in STREAM:
        words.append(struct.unpack('I', struct.pack('f', time))[0])
        words.append(len(keys))
        for curve, co in keys:
            words.append(curve)
            words.extend(struct.unpack('I', struct.pack('f', x))[0] for x in co)
    s.put('i', len(words))
    s.put('%dI' % len(words), *words)
    s.put('I', 2)
    s.put('iIff', DENSE['frames'], DENSE['curves'], DENSE['rate'], DENSE['begin'])
    s.put('i', len(DENSE['samples']))
    s.put('%df' % len(DENSE['samples']), *DENSE['samples'])
    s.put('i', len(CONSTANTS))
    s.put('%df' % len(CONSTANTS), *CONSTANTS)
    s.put('i', 0)  # no values
    s.put('6f', 0.0, 1.5, 0, 0, 0, 0)
    s.put('i', 155)
    s.put('155i', *[-1] * 155)
    s.put('ii', 0, 0)
    s.put('10?', False, True, False, False, False, False, False, True, False, False)
    s.align()
    # One binding: a rotation (2) of the transform (class 4) at Hips/Spine, then no object mapping.
    s.put('i', 1)
    s.put('II', zlib.crc32(b'Hips/Spine'), 2)
    s.pptr(0, 0)
    s.put('HBB', 4, 0, 0)
    s.put('i', 0)
    s.put('i', 1)
    s.put('f', 0.25)
    s.string('Step')
    s.string('left')
    s.pptr(0, 0)
    s.put('fii', 1.5, 3, 0)
    return bytes(s.data)


def sample(kind, order):
    if kind == 'builder':
        return builder_clip(order)
    if kind == 'plain':
        return clip(order, 'walk', False, ROTATION_KEYS, EVENTS)
    if kind == 'compressed':
        return clip(order, 'walk packed', True, ROTATION_KEYS, EVENTS)
    raise SystemExit('unknown clip ' + kind)


# -- older clips, with small type trees --------------------------------------------------------------

def node_list(version, with_type):
    s = fixture_writer.STRING_NODES
    keyframe = [(4, 'Keyframe', 'data', 16, 0, 1, 0)] + [(5, 'float', n, 4, 0, 1, 0)
                                                          for n in ('time', 'value', 'inSlope', 'outSlope')]
    nodes = [(0, 'AnimationClip', 'Base', -1, 0, version, 0)] + s(1, 'm_Name', 0xC000) + [
        (1, 'bool', 'm_Legacy', 1, 0, 1, 0x4000),
        (1, 'vector', 'm_FloatCurves', -1, 0, 1, 0x1),
        (2, 'Array', 'Array', -1, 1, 1, 0x1),
        (3, 'int', 'size', 4, 0, 1, 0x1),
        (3, 'FloatCurve', 'data', -1, 0, 1, 0),
        (4, 'AnimationCurve', 'curve', -1, 0, 2, 0),
        (5, 'vector', 'm_Curve', -1, 0, 1, 0x1),
        (6, 'Array', 'Array', -1, 1, 1, 0x1),
        (7, 'int', 'size', 4, 0, 1, 0x1),
    ] + [(d + 3, t, n, b, a, v, f) for d, t, n, b, a, v, f in keyframe] + [
        (5, 'int', 'm_PreInfinity', 4, 0, 1, 0),
        (5, 'int', 'm_PostInfinity', 4, 0, 1, 0),
        (5, 'int', 'm_RotationOrder', 4, 0, 1, 0),
    ] + s(4, 'attribute', 0x4000) + s(4, 'path', 0x4000) + [
        (4, 'int', 'classID', 4, 0, 1, 0),
        (4, 'PPtr<MonoScript>', 'script', 12, 0, 1, 0),
        (5, 'int', 'm_FileID', 4, 0, 1, 0),
        (5, 'SInt64', 'm_PathID', 8, 0, 1, 0),
    ]
    if with_type:
        nodes.append((1, 'int', 'm_AnimationType', 4, 0, 1, 0))
    return nodes


def old_clip(order, name, attribute, animation_type):
    s = Stream(order)
    s.string(name)
    s.put('?', False)
    s.align()
    s.put('i', 1)
    s.put('i', 1)
    s.put('4f', 0.0, 1.0, 0.0, 0.0)
    s.put('iii', 2, 2, 4)
    target(s, attribute, '', ANIMATOR)
    if animation_type is not None:
        s.put('i', animation_type)
    return bytes(s.data)


OLD_CLIPS = [(4, 'motion v4', 'MotionQ.w', 2), (6, 'motion v6', 'MotionQ.w', None), (5, 'untyped v5', 'RootT.y', None),
             (5, 'typed v5', 'RootT.y', 2)]


def write_files(outdir):
    for order, suffix in (('<', 'le'), ('>', 'be')):
        objects = [(1, ANIMATION_CLIP, sample('plain', order)), (2, ANIMATION_CLIP, sample('compressed', order))]
        with open(os.path.join(outdir, 'clips-' + suffix), 'wb') as f:
            f.write(fixture_writer.serialized_file(15, order, False, objects, []))
        # One class, one tree per file: each old clip goes into a file of its own.
        for k, (version, name, attribute, animation_type) in enumerate(OLD_CLIPS):
            tree = {ANIMATION_CLIP: node_list(version, animation_type is not None)}
            objects = [(1, ANIMATION_CLIP, old_clip(order, name, attribute, animation_type))]
            with open(os.path.join(outdir, 'old-clip-%d-%s' % (k, suffix)), 'wb') as f:
                f.write(fixture_writer.serialized_file(15, order, True, objects, [], tree_table=tree))


if __name__ == '__main__':
    if sys.argv[1] == 'files':
        write_files(sys.argv[2])
    else:
        print(sample(sys.argv[1], '<' if sys.argv[2] == 'le' else '>').hex())
