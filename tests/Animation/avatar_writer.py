#!/usr/bin/python3
"""Writes stored avatars (class 90), independently of the engine's writers, from the record layouts alone:
OffsetPtr targets inline (a null target is written as a default record), counts in front of arrays,
fixed-capacity arrays as their capacity and every element, 4-byte scalars, bools as one byte with padding
to 4 only where a record ends. Identifiers are zlib.crc32 of transform paths and names.

`python3 avatar_writer.py files OUTDIR` writes, in both byte orders (suffix -le and -be):
  avatars-*     format 15 without type trees:
                1 "walker"  a humanoid: five nodes, a human of three (its bone 0 on Hips, bone 1 on Spine)
                2 "crate"   generic, root motion bone 1 with its skeleton (a copy of the avatar's)
                3 "twice"   no skeleton; its table of strings stores key 7 twice ("first", then "second")
                4 "uneven"  a skeleton of three nodes but two identifiers
                5 "reversed" a skeleton whose node 1 names node 2 as its parent
                6 "synth"   the synthetic humanoid: 24 bones with joint axes and limits
  avatars-old-* format 15 with type trees of an older layout (avatar constant version 1: the skeleton
                and bind pose under their former names "m_Skeleton" and "m_SkeletonPose", no reverse
                human index, no root motion skeleton):
                1 "old" a ten-node chain, root motion bone 3, a human of nodes 0, 2 and 5
`python3 avatar_writer.py sample NAME` prints the little-endian stream of walker, crate or synth as hex;
`python3 avatar_writer.py constant NAME FILE` writes the little-endian avatar constant alone;
`python3 avatar_writer.py desc` prints synth as the data builder's lines.
`python3 avatar_writer.py seeds OUTDIR` writes the kinemo_constant fuzz target's skeleton seeds: a
skeleton with axes (selector 4), a pose (5), walker's constant (6), each in both byte orders, and the
skeleton with uneven counts.

walker, crate and synth are also what the data builder makes of Content/TestData/avatars.desc.
"""
import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'Files', 'SerializedFiles'))
import fixture_writer  # noqa: E402

AVATAR = 90
# An axes record: kind, signs (3), limit minimum and maximum (3, or 4 with their w), length, pre and post
# rotations.
DEFAULT_AXES = (3, (1.0, 1.0, 1.0), (1.0, 1.0, 1.0, 1.0), (-1.0, -1.0, -1.0, -1.0), 1.0, (0.0, 0.0, 0.0, 1.0),
                (0.0, 0.0, 0.0, 1.0))
IDENTITY = ((0.0, 0.0, 0.0, 0.0), (0.0, 0.0, 0.0, 1.0), (1.0, 1.0, 1.0, 1.0))
RAW_MASS = [12, 10, 10, 4, 4, 0.8, 0.8, 2.5, 24, 1, 4, 0.5, 0.5, 2, 2, 1.5, 1.5, 0.5, 0.5, 0.2, 0.2, 0, 0, 0]


def single_precision_sum(values):
    """The sum as the runtime adds in single precision, term by term (just under 82.5)."""
    total = 0.0
    for v in values:
        total = f32(total + f32(v))
    return total


def f32(v):
    return struct.unpack('f', struct.pack('f', v))[0]


MASS_SUM = single_precision_sum(RAW_MASS)


def crc(text):
    return zlib.crc32(text.encode()) & 0xFFFFFFFF


def name_of(path):
    return path.rsplit('/', 1)[-1]


def parent_path(path):
    return path.rsplit('/', 1)[0] if '/' in path else ''


class Layout:
    """The bytes the reader's chained allocator hands out, in the order it reads: each record aligned."""

    def __init__(self):
        self.cursor = 0

    def take(self, size, alignment, count=1):
        if count == 0:
            return
        self.cursor = (self.cursor + alignment - 1) // alignment * alignment + size * count


# A skeleton: (parents, ids, axes count). A pose: list of (t, q, s).
def skeleton_from_paths(paths):
    """Node 0 the root (empty path), then the paths, each under its longest listed prefix."""
    nodes = [''] + list(paths)
    parents = [-1] + [nodes.index(parent_path(p)) if parent_path(p) in nodes else 0 for p in paths]
    return parents, [crc(p) for p in nodes], 0


def xform_at(t):
    return ((t[0], t[1], t[2], 0.0), IDENTITY[1], IDENTITY[2])


class Writer:
    def __init__(self, order):
        self.s = fixture_writer.Stream(order)
        self.layout = Layout()

    def u32(self, v):
        self.s.put('I', v & 0xFFFFFFFF)

    def i32(self, v):
        self.s.put('i', v)

    def f32(self, v):
        self.s.put('f', v)

    def float4(self, v):
        self.s.put('4f', *v)

    def xform(self, x):
        for part in x:
            self.float4(part)

    def skeleton(self, skeleton):
        """(parents, ids, axes count) with every node's axes -1 and the axes at their defaults, or
        (parents, ids, axes records, axes index of each node)."""
        parents, ids, axes = skeleton[:3] if skeleton else ([], [], 0)
        axes_ids = skeleton[3] if skeleton and len(skeleton) > 3 else [-1] * len(parents)
        if isinstance(axes, int):
            axes = [DEFAULT_AXES] * axes
        self.layout.take(40, 8)
        self.u32(len(parents))
        self.layout.take(8, 4, len(parents))
        for p, a in zip(parents, axes_ids):
            self.i32(p)
            self.i32(a)
        self.u32(len(ids))
        # A reader keeps identifiers only when they are as many as the nodes.
        self.layout.take(4, 4, len(ids))
        for i in ids:
            self.u32(i)
        self.u32(len(axes))
        self.layout.take(96, 16, len(axes))
        for kind, sgn, lo, hi, length, pre, post in axes:
            self.float4(pre)
            self.float4(post)
            self.float4((*sgn, 1.0))
            self.float4((*lo, 0.0) if len(lo) == 3 else lo)
            self.float4((*hi, 0.0) if len(hi) == 3 else hi)
            self.f32(length)
            self.u32(kind)

    def pose(self, xforms):
        xforms = xforms or []
        self.layout.take(16, 8)
        self.u32(len(xforms))
        self.layout.take(48, 16, len(xforms))
        for x in xforms:
            self.xform(x)

    def ints(self, values, signed=True, size=4):
        self.u32(len(values))
        self.layout.take(size, 4, len(values))
        for v in values:
            self.i32(v) if signed else self.u32(v)

    def static(self, values, kind):
        self.u32(len(values))
        for v in values:
            self.s.put(kind, v)

    def hand(self, bones):
        self.layout.take(60, 4)
        self.static(bones, 'i')

    def human(self, h):
        h = h or {}
        self.layout.take(448, 16)
        self.xform(h.get('root', IDENTITY))
        self.skeleton(h.get('skeleton'))
        self.pose(h.get('pose'))
        self.hand(h.get('left', [-1] * 15))
        self.hand(h.get('right', [-1] * 15))
        handles = h.get('handles', [])
        self.u32(len(handles))
        self.layout.take(64, 16, len(handles))
        for x, parent, ident in handles:
            self.xform(x)
            self.u32(parent)
            self.u32(ident)
        colliders = h.get('colliders', [])
        self.u32(len(colliders))
        self.layout.take(80, 16, len(colliders))
        for x, kinds, limits in colliders:
            self.xform(x)
            self.s.put('4I', *kinds)
            self.s.put('4f', *limits)
        self.static(h.get('bones', [-1] * 24), 'i')
        self.static(h.get('mass', [f32(f32(m) / MASS_SUM) for m in RAW_MASS]), 'f')
        self.static(h.get('colliderIndex', [-1] * 24), 'i')
        self.s.put('8f', *h.get('floats', (1.0, 0.5, 0.5, 0.5, 0.5, 0.05, 0.05, 0.0)))
        self.s.put('3?', *h.get('flags', (False, False, False)))
        self.s.align()

    def constant(self, c):
        self.layout.take(176, 16)
        self.skeleton(c.get('skeleton'))
        self.pose(c.get('pose'))
        self.pose(c.get('default'))
        self.ints(c.get('names', []), signed=False)
        self.human(c.get('human'))
        self.ints(c.get('humanIndex', []))
        self.ints(c.get('reverseIndex', []))
        self.i32(c.get('rootMotionBone', -1))
        self.xform(c.get('rootMotionX', IDENTITY))
        self.skeleton(c.get('rootMotionSkeleton'))
        self.pose(c.get('rootMotionPose'))
        self.ints(c.get('rootMotionIndex', []))
        self.s.align()


def avatar_constant_bytes(order, c):
    w = Writer(order)
    w.constant(c)
    return bytes(w.s.data), w.layout.cursor


def avatar(order, name, c, strings, size=None):
    s = fixture_writer.Stream(order)
    s.string(name)
    blob, layout = avatar_constant_bytes(order, c)
    s.put('I', layout if size is None else size)
    s.data += blob
    s.put('i', len(strings))
    for key, text in strings:
        s.put('I', key)
        s.string(text)
    return bytes(s.data)


# The humanoid: five nodes, each one unit above or beside its parent; a human of Hips and Spine.
WALKER_NODES = [('Hips', (0.0, 1.0, 0.0)), ('Hips/Spine', (0.0, 0.5, 0.0)), ('Hips/Spine/Head', (0.0, 0.5, 0.0)),
                ('Hips/LeftLeg', (-0.2, 0.0, 0.0))]
CRATE_NODES = [('Lid', (0.0, 1.0, 0.0)), ('Lid/Handle', (0.5, 0.0, 0.0))]


def built(nodes, human_paths, root_motion_bone, axes=None):
    """What the data builder makes of node, human and axes lines (axes: path to record, in line order)."""
    paths = [p for p, _ in nodes]
    skeleton = skeleton_from_paths(paths)
    pose = [IDENTITY] + [xform_at(t) for _, t in nodes]
    c = dict(skeleton=skeleton, pose=pose, default=pose, names=[crc(name_of(p)) for p in [''] + paths],
             rootMotionBone=root_motion_bone)
    if human_paths:
        hs = skeleton_from_paths(human_paths)
        if axes:
            order = [p for p, _ in axes]
            hs = (hs[0], hs[1], [a for _, a in axes],
                  [order.index(p) if p in order else -1 for p in [''] + list(human_paths)])
        all_paths = [''] + paths
        human_pose = [IDENTITY] + [pose[all_paths.index(p)] for p in human_paths]
        bones = [i + 1 for i in range(len(human_paths))] + [-1] * (24 - len(human_paths))
        c['human'] = dict(skeleton=hs, pose=human_pose, bones=bones)
        index = [all_paths.index(p) for p in [''] + human_paths]
        c['humanIndex'] = index
        reverse = [-1] * len(all_paths)
        for i, k in enumerate(index):
            reverse[k] = i
        c['reverseIndex'] = reverse
    elif root_motion_bone != -1:
        c['rootMotionSkeleton'] = skeleton
        c['rootMotionIndex'] = list(range(len(skeleton[0])))
    strings = sorted((crc(p), p) for p in paths)
    return c, strings


# The synthetic humanoid: all 24 bones of the body plan in its order (parents before children), and joint
# axes on all but the hips: twist-swing joints for legs, spine, neck, head and the eyes and jaw, swing-twist
# for shoulders and arms, the half-tangent kind for toes and hands; tilted joint frames and a few negative
# signs, limits of their own per bone. Lengths reach the child (the feet's carries the goal back to the ankle).
SYNTH_BONES = [
    ('Hips', (0.0, 1.0, 0.0)),
    ('Hips/LeftUpperLeg', (-0.1, -0.05, 0.0)),
    ('Hips/RightUpperLeg', (0.1, -0.05, 0.0)),
    ('Hips/LeftUpperLeg/LeftLowerLeg', (0.0, -0.45, 0.01)),
    ('Hips/RightUpperLeg/RightLowerLeg', (0.0, -0.45, 0.01)),
    ('Hips/LeftUpperLeg/LeftLowerLeg/LeftFoot', (0.0, -0.45, -0.01)),
    ('Hips/RightUpperLeg/RightLowerLeg/RightFoot', (0.0, -0.45, -0.01)),
    ('Hips/Spine', (0.0, 0.1, 0.0)),
    ('Hips/Spine/Chest', (0.0, 0.2, 0.01)),
    ('Hips/Spine/Chest/Neck', (0.0, 0.25, 0.0)),
    ('Hips/Spine/Chest/Neck/Head', (0.0, 0.1, 0.01)),
    ('Hips/Spine/Chest/LeftShoulder', (-0.05, 0.2, 0.0)),
    ('Hips/Spine/Chest/RightShoulder', (0.05, 0.2, 0.0)),
    ('Hips/Spine/Chest/LeftShoulder/LeftUpperArm', (-0.12, 0.0, 0.0)),
    ('Hips/Spine/Chest/RightShoulder/RightUpperArm', (0.12, 0.0, 0.0)),
    ('Hips/Spine/Chest/LeftShoulder/LeftUpperArm/LeftLowerArm', (-0.28, 0.0, -0.01)),
    ('Hips/Spine/Chest/RightShoulder/RightUpperArm/RightLowerArm', (0.28, 0.0, -0.01)),
    ('Hips/Spine/Chest/LeftShoulder/LeftUpperArm/LeftLowerArm/LeftHand', (-0.25, 0.0, 0.0)),
    ('Hips/Spine/Chest/RightShoulder/RightUpperArm/RightLowerArm/RightHand', (0.25, 0.0, 0.0)),
    ('Hips/LeftUpperLeg/LeftLowerLeg/LeftFoot/LeftToes', (0.0, -0.05, 0.12)),
    ('Hips/RightUpperLeg/RightLowerLeg/RightFoot/RightToes', (0.0, -0.05, 0.12)),
    ('Hips/Spine/Chest/Neck/Head/LeftEye', (-0.03, 0.08, 0.08)),
    ('Hips/Spine/Chest/Neck/Head/RightEye', (0.03, 0.08, 0.08)),
    ('Hips/Spine/Chest/Neck/Head/Jaw', (0.0, 0.02, 0.05)),
]


def bone_frame(direction, roll):
    """The unit rotation taking +x onto direction, after a roll of roll radians about x."""
    n = sum(v * v for v in direction) ** 0.5
    d = [v / n for v in direction]
    # Shortest arc from (1, 0, 0) to d: vector part x cross d, scalar 1 + x . d.
    arc = (0.0, -d[2], d[1], 1.0 + d[0])
    if arc[3] < 1e-6:  # straight back along -x: a half turn about z
        arc = (0.0, 0.0, 1.0, 0.0)
    a = sum(v * v for v in arc) ** 0.5
    arc = [v / a for v in arc]
    r = (math.sin(roll / 2), 0.0, 0.0, math.cos(roll / 2))
    ax, ay, az, aw = arc
    bx, by, bz, bw = r
    q = (aw * bx + ax * bw + ay * bz - az * by, aw * by + ay * bw + az * bx - ax * bz,
         aw * bz + az * bw + ax * by - ay * bx, aw * bw - ax * bx - ay * by - az * bz)
    return tuple(f32(v) for v in q)


def synth_axes():
    """(path, record) for bones 1 .. 23, in bone order."""
    out = []
    for bone, (path, _) in enumerate(SYNTH_BONES):
        if bone == 0:
            continue
        name = name_of(path)
        kind = 2 if ('Arm' in name or 'Shoulder' in name) else (0 if name.endswith(('Toes', 'Hand')) else 1)
        k = bone * 0.01
        lo = (f32(-0.6 - k), f32(-0.4 - 2 * k), f32(-0.8 - k))
        hi = (f32(0.5 + 2 * k), f32(0.45 + k), f32(0.9 - k))
        sgn = (-1.0 if bone % 3 == 0 else 1.0, -1.0 if bone % 4 == 1 else 1.0, -1.0 if bone % 5 == 2 else 1.0)
        # The joint frame's x axis runs along the bone (to its first child, or on from its parent for an
        # end bone), rolled about it a little; the frame at rest tilted a little, each bone another way.
        tilt = (0.05 * ((bone % 3) - 1), 0.04 * ((bone % 5) - 2), 0.03 * ((bone % 2) * 2 - 1))
        norm = (1 + sum(t * t for t in tilt)) ** 0.5
        pre = tuple(f32(v / norm) for v in (*tilt, 1.0))
        children = [t for p, t in SYNTH_BONES if parent_path(p) == path]
        along = children[0] if children else dict(SYNTH_BONES)[path]
        length = f32(sum(v * v for v in along) ** 0.5) if children else f32(0.1)
        post = bone_frame(along, 0.02 * ((bone % 4) - 1.5))
        out.append((path, (kind, sgn, lo, hi, length, pre, post)))
    return out


def synth_desc():
    """The data builder's lines for the synthetic humanoid."""
    lines = ['  name synth']
    lines += ['  node %s %r %r %r' % (p, *t) for p, t in SYNTH_BONES]
    lines.append('  human ' + ' '.join(p for p, _ in SYNTH_BONES))
    for path, (kind, sgn, lo, hi, length, pre, post) in synth_axes():
        numbers = (*sgn, *lo, *hi, length, *pre, *post)
        lines.append('  axes %s %d %s' % (path, kind, ' '.join(repr(v) for v in numbers)))
    return '\n'.join(lines)


def sample(name):
    if name == 'walker':
        return built(WALKER_NODES, ['Hips', 'Hips/Spine'], -1)
    if name == 'crate':
        return built(CRATE_NODES, [], 1)
    if name == 'synth':
        return built(SYNTH_BONES, [p for p, _ in SYNTH_BONES], -1, synth_axes())
    raise SystemExit('unknown sample ' + name)


def others():
    uneven = dict(skeleton=([-1, 0, 1], [1, 2], 0))
    reversed_parents = dict(skeleton=([-1, 2, 0], [1, 2, 3], 0))
    return [('twice', {}, [(7, 'first'), (7, 'second'), (9, 'nine')]), ('uneven', uneven, []),
            ('reversed', reversed_parents, [])]


# Type trees of the older layout: (depth, type, name, byte size, is array, version, flags).
ALIGN = 0x4000


def leaf(depth, type_name, name, size=4, flags=0):
    return [(depth, type_name, name, size, 0, 1, flags)]


def float4_nodes(depth, name):
    return [(depth, 'float4', name, 16, 0, 1, 0)] + sum((leaf(depth + 1, 'float', c) for c in 'xyzw'), [])


def xform_nodes(depth, name):
    return [(depth, 'xform', name, 48, 0, 1, 0)] + sum((float4_nodes(depth + 1, c) for c in 'tqs'), [])


def vector_nodes(depth, name, element, kind='vector', flags=0):
    return [(depth, kind, name, -1, 0, 1, flags), (depth + 1, 'Array', 'Array', -1, 1, 1, 0)] + \
        leaf(depth + 2, 'int', 'size') + element(depth + 2)


def skeleton_nodes(depth, name):
    node = lambda d: [(d, 'Node', 'data', 8, 0, 1, 0)] + leaf(d + 1, 'int', 'm_ParentId') + leaf(d + 1, 'int', 'm_AxesId')

    def axes(d):
        return ([(d, 'Axes', 'data', 88, 0, 1, 0)] + float4_nodes(d + 1, 'm_PreQ') + float4_nodes(d + 1, 'm_PostQ') +
                float4_nodes(d + 1, 'm_Sgn') + [(d + 1, 'Limit', 'm_Limit', 32, 0, 1, 0)] +
                float4_nodes(d + 2, 'm_Min') + float4_nodes(d + 2, 'm_Max') + leaf(d + 1, 'float', 'm_Length') +
                leaf(d + 1, 'unsigned int', 'm_Type'))
    return ([(depth, 'OffsetPtr', name, -1, 0, 1, 0), (depth + 1, 'Skeleton', 'data', -1, 0, 1, 0)] +
            vector_nodes(depth + 2, 'm_Node', node) +
            vector_nodes(depth + 2, 'm_ID', lambda d: leaf(d, 'unsigned int', 'data')) +
            vector_nodes(depth + 2, 'm_AxesArray', axes))


def pose_nodes(depth, name):
    return ([(depth, 'OffsetPtr', name, -1, 0, 1, 0), (depth + 1, 'SkeletonPose', 'data', -1, 0, 1, 0)] +
            vector_nodes(depth + 2, 'm_X', lambda d: xform_nodes(d, 'data')))


def human_nodes(depth):
    static = lambda d, name, kind: vector_nodes(d, name, lambda e: leaf(e, kind, 'data'), 'staticvector')
    hand = lambda d, name: ([(d, 'OffsetPtr', name, -1, 0, 1, 0), (d + 1, 'Hand', 'data', -1, 0, 1, 0)] +
                            static(d + 2, 'm_HandBoneIndex', 'int'))
    handle = lambda d: ([(d, 'Handle', 'data', 56, 0, 1, 0)] + xform_nodes(d + 1, 'm_X') +
                        leaf(d + 1, 'unsigned int', 'm_ParentHumanIndex') + leaf(d + 1, 'unsigned int', 'm_ID'))
    collider = lambda d: ([(d, 'Collider', 'data', 80, 0, 1, 0)] + xform_nodes(d + 1, 'm_X') +
                          sum((leaf(d + 1, 'unsigned int', n) for n in
                               ('m_Type', 'm_XMotionType', 'm_YMotionType', 'm_ZMotionType')), []) +
                          sum((leaf(d + 1, 'float', n) for n in
                               ('m_MinLimitX', 'm_MaxLimitX', 'm_MaxLimitY', 'm_MaxLimitZ')), []))
    d = depth + 2
    return ([(depth, 'OffsetPtr', 'm_Human', -1, 0, 1, 0), (depth + 1, 'Human', 'data', -1, 0, 1, 0)] +
            xform_nodes(d, 'm_RootX') + skeleton_nodes(d, 'm_Skeleton') + pose_nodes(d, 'm_SkeletonPose') +
            hand(d, 'm_LeftHand') + hand(d, 'm_RightHand') + vector_nodes(d, 'm_Handles', handle) +
            vector_nodes(d, 'm_ColliderArray', collider) + static(d, 'm_HumanBoneIndex', 'int') +
            static(d, 'm_HumanBoneMass', 'float') + static(d, 'm_ColliderIndex', 'int') +
            sum((leaf(d, 'float', n) for n in ('m_Scale', 'm_ArmTwist', 'm_ForeArmTwist', 'm_UpperLegTwist',
                                               'm_LegTwist', 'm_ArmStretch', 'm_LegStretch', 'm_FeetSpacing')), []) +
            leaf(d, 'bool', 'm_HasLeftHand', 1) + leaf(d, 'bool', 'm_HasRightHand', 1) +
            leaf(d, 'bool', 'm_HasTDoF', 1, ALIGN))


def old_avatar_tree():
    """Version 1 of the constant: former names, no reverse index and no root motion skeleton."""
    d = 2
    ints = lambda name, kind: vector_nodes(d, name, lambda e: leaf(e, kind, 'data'))
    constant = ([(1, 'AvatarConstant', 'm_Avatar', -1, 0, 1, 0)] + skeleton_nodes(d, 'm_Skeleton') +
                pose_nodes(d, 'm_SkeletonPose') + pose_nodes(d, 'm_DefaultPose') +
                ints('m_SkeletonNameIDArray', 'unsigned int') + human_nodes(d) +
                ints('m_HumanSkeletonIndexArray', 'int') + leaf(d, 'int', 'm_RootMotionBoneIndex') +
                xform_nodes(d, 'm_RootMotionBoneX'))
    # The last field ends aligned: the constant's own end is marked.
    constant[0] = (1, 'AvatarConstant', 'm_Avatar', -1, 0, 1, ALIGN)
    strings = fixture_writer.STRING_NODES
    table = ([(1, 'map', 'm_TOS', -1, 0, 1, 0), (2, 'Array', 'Array', -1, 1, 1, 0)] + leaf(3, 'int', 'size') +
             [(3, 'pair', 'data', -1, 0, 1, 0)] + leaf(4, 'unsigned int', 'first') + strings(4, 'second', ALIGN))
    return ([(0, 'Avatar', 'Base', -1, 0, 1, 0)] + strings(1, 'm_Name', ALIGN) +
            leaf(1, 'unsigned int', 'm_AvatarSize') + constant + table)


OLD_CHAIN = 10
OLD_HUMAN = [0, 2, 5]


def old_avatar(order):
    """The ten-node chain in version 1: the fields in the older order, nothing of what came later."""
    paths = ['/'.join('n%d' % k for k in range(1, i + 1)) for i in range(OLD_CHAIN)]
    parents = [-1] + list(range(OLD_CHAIN - 1))
    skeleton = (parents, [crc(p) for p in paths], 0)
    pose = [xform_at((0.0, float(i), 0.0)) for i in range(OLD_CHAIN)]
    human_skeleton = ([-1, 0, 1], [crc(paths[i]) for i in OLD_HUMAN], 0)
    w = Writer(order)
    w.skeleton(skeleton)
    w.pose(pose)
    w.pose(pose)
    w.ints([crc(name_of(p)) for p in paths], signed=False)
    w.human(dict(skeleton=human_skeleton, pose=[pose[i] for i in OLD_HUMAN], bones=[0, 1, 2] + [-1] * 21))
    w.ints(OLD_HUMAN)
    w.i32(3)
    w.xform(xform_at((0.0, 3.0, 0.0)))
    s = fixture_writer.Stream(order)
    s.string('old')
    s.put('I', 0)  # a size of 0 reserves nothing
    s.data += w.s.data
    s.align()
    s.put('i', 1)
    s.put('I', crc(paths[3]))
    s.string(paths[3])
    return bytes(s.data)


def write_files(outdir):
    for order, suffix in (('<', 'le'), ('>', 'be')):
        objects = []
        for local_id, name in ((1, 'walker'), (2, 'crate')):
            c, strings = sample(name)
            objects.append((local_id, AVATAR, avatar(order, name, c, strings)))
        for local_id, (name, c, strings) in enumerate(others(), start=3):
            objects.append((local_id, AVATAR, avatar(order, name, c, strings)))
        c, strings = sample('synth')
        objects.append((6, AVATAR, avatar(order, 'synth', c, strings)))
        with open(os.path.join(outdir, 'avatars-' + suffix), 'wb') as f:
            f.write(fixture_writer.serialized_file(15, order, False, objects, []))
        with open(os.path.join(outdir, 'avatars-old-' + suffix), 'wb') as f:
            f.write(fixture_writer.serialized_file(15, order, True, [(1, AVATAR, old_avatar(order))], [],
                                                   tree_table={AVATAR: old_avatar_tree()}))


def write_seeds(outdir):
    records = {
        'skeleton': (4, lambda w: w.skeleton(([-1, 0, 1, 1], [0, 5, 6, 7], 2))),
        'skeleton-uneven': (4, lambda w: w.skeleton(([-1, 0, 1], [0, 5], 0))),
        'pose': (5, lambda w: w.pose([xform_at((1.0, 2.0, 3.0)), IDENTITY])),
        'avatar-constant': (6, lambda w: w.constant(sample('walker')[0])),
    }
    for name, (selector, write) in records.items():
        for order, suffix, options in (('<', 'le', 0), ('>', 'be', 1), ('<', 'le-matching', 4)):
            w = Writer(order)
            write(w)
            with open(os.path.join(outdir, name + '-' + suffix), 'wb') as f:
                f.write(bytes([selector, options]) + bytes(w.s.data))


if __name__ == '__main__':
    if sys.argv[1] == 'files':
        write_files(sys.argv[2])
    elif sys.argv[1] == 'seeds':
        write_seeds(sys.argv[2])
    elif sys.argv[1] == 'constant':
        with open(sys.argv[3], 'wb') as f:
            f.write(avatar_constant_bytes('<', sample(sys.argv[2])[0])[0])
    elif sys.argv[1] == 'desc':
        print(synth_desc())
    elif sys.argv[1] == 'sample':
        c, strings = sample(sys.argv[2])
        print(avatar('<', sys.argv[2], c, strings).hex())
