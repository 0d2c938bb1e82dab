#!/usr/bin/python3
"""Streams the animation runtime's constant records as the engine's streamed writer lays them out,
written from the record layouts alone: counts in front of arrays, OffsetPtr targets inline, padding
only at the named alignment points. Writes each record in both byte orders into the given folder.

The values written here are what the C++ tests expect back; keep the two in step.
"""
import os
import struct
import sys
import zlib


class Stream:
    def __init__(self, order):
        self.order = order  # '<' or '>'
        self.data = bytearray()

    def u32(self, v):
        self.data += struct.pack(self.order + 'I', v)

    def i32(self, v):
        self.data += struct.pack(self.order + 'i', v)

    def f32(self, v):
        self.data += struct.pack(self.order + 'f', v)

    def boolean(self, v):
        self.data += b'\x01' if v else b'\x00'

    def align(self):
        while len(self.data) % 4:
            self.data += b'\x00'


# (m_ID, m_TypeID, m_Type, m_Index)
VALUE_CONSTANTS = [(0x11111111, 0, 1, 0), (0x22222222, 7, 3, 0), (0x33333333, 0, 4, 0),
                   (0x44444444, 0, 9, 1), (0x55555555, 0, 7, 0)]


def value_array_constant(s):
    s.u32(len(VALUE_CONSTANTS))
    for entry in VALUE_CONSTANTS:
        for field in entry:
            s.u32(field)


def value_array_constant_untyped(s):
    # An older layout: entries without their type.
    s.u32(3)
    for k in range(3):
        s.u32(0x100 + k)
        s.u32(0)
        s.u32(k)


BOOLS = [True, False, True, True, False]
INTS = [-3, 70000]
FLOATS = [0.25, -1.5, 3.0]
POSITIONS = [(1.0, 2.0, 3.0, 0.0)]
QUATERNIONS = [(0.0, 0.0, 0.0, 1.0), (0.5, 0.5, 0.5, 0.5)]
SCALES = []


def value_array(s):
    s.u32(len(BOOLS))
    for b in BOOLS:
        s.boolean(b)
    s.align()
    s.u32(len(INTS))
    for v in INTS:
        s.i32(v)
    s.u32(len(FLOATS))
    for v in FLOATS:
        s.f32(v)
    for vectors in (POSITIONS, QUATERNIONS, SCALES):
        s.u32(len(vectors))
        for v in vectors:
            for c in v:
                s.f32(c)


# Nodes: (blend type, event ID, event Y ID, children, thresholds, positions, magnitudes, neighbours,
#         direct IDs, normalized, clip ID, duration, cycle offset, mirror)
NODES = [
    (0, 0xAAAA0001, 0xFFFFFFFF, [1, 2], [0.0, 1.0], [], [], [], [], False, 0xFFFFFFFF, 0.0, 0.0, False),
    (3, 0xAAAA0002, 0xAAAA0003, [], [], [(1.0, 0.0), (0.0, -1.0)], [1.0, 1.0], [[1], [0]], [], False, 4, 1.25,
     0.5, True),
    (4, 0xFFFFFFFF, 0xFFFFFFFF, [], [], [], [], [], [0xBBBB0001, 0xBBBB0002, 0xBBBB0003], True, 7, 2.0, 0.0,
     False),
]


def blend_tree(s, nodes=None):
    nodes = NODES if nodes is None else nodes
    s.u32(len(nodes))
    for (kind, event, event_y, children, thresholds, positions, magnitudes, neighbours, direct, normalized,
         clip, duration, cycle, mirror) in nodes:
        s.u32(kind)
        s.u32(event)
        s.u32(event_y)
        s.u32(len(children))
        for c in children:
            s.u32(c)
        s.u32(len(thresholds))  # the 1D record
        for t in thresholds:
            s.f32(t)
        s.u32(len(positions))  # the 2D record: five counted arrays
        for x, y in positions:
            s.f32(x)
            s.f32(y)
        s.u32(len(magnitudes))
        for m in magnitudes:
            s.f32(m)
        s.u32(0)  # pair vectors
        s.u32(0)  # pair average magnitude inverses
        s.u32(len(neighbours))
        for n in neighbours:
            s.u32(len(n))
            for k in n:
                s.u32(k)
        s.u32(len(direct))  # the direct record
        for d in direct:
            s.u32(d)
        s.boolean(normalized)
        s.align()
        s.u32(clip)
        s.f32(duration)
        s.f32(cycle)
        s.boolean(mirror)
        s.align()


def blend_tree_version_1(s):
    # One 1D node of the older layout: the thresholds stored in the node, after its own fields.
    s.u32(1)
    s.u32(0)            # blend type
    s.u32(0xAAAA0009)   # event ID
    s.u32(0xFFFFFFFF)   # event Y ID
    s.u32(3)
    for c in (1, 2, 3):
        s.u32(c)
    s.u32(0xFFFFFFFF)   # clip ID
    s.f32(0.0)
    s.f32(0.0)
    s.boolean(False)
    s.align()
    s.u32(3)
    for t in (0.0, 0.5, 1.0):
        s.f32(t)


PARAMETERS = [('Speed', 1), ('DirX', 1), ('DirY', 1), ('Jump', 9), ('Grounded', 4), ('Count', 3), ('Kick', 9)]
# Per type, the next index of its storage class: bools and triggers share one.
STORAGE = {1: 'f', 3: 'i', 4: 'b', 9: 'b'}
PARAMETER_DEFAULTS = {'b': [False, True, False], 'i': [5], 'f': [0.5, 0.0, -0.25]}


def crc(name):
    return zlib.crc32(name.encode()) & 0xFFFFFFFF


def parameter_entries():
    counters = {'f': 0, 'i': 0, 'b': 0}
    entries = []
    for name, kind in PARAMETERS:
        cls = STORAGE[kind]
        entries.append((crc(name), 0, kind, counters[cls]))
        counters[cls] += 1
    return entries


# (state machine index, motion set index, body mask words, mask elements, binding, blending, weight, IK, synced)
LAYERS = [(0, 0, (0x11, 0x22, 0x33), [(crc('Hips'), 1.0), (crc('Hips/Spine'), 0.5)], 7, 0, 1.0, True, False),
          (0, 1, (0, 0, 0), [], 0, 1, 0.5, False, True)]

SPEED_TREE = [
    (0, crc('Speed'), 0xFFFFFFFF, [1, 2], [0.0, 1.0], [], [], [], [], False, 0xFFFFFFFF, 0.0, 0.0, False),
    (0, 0xFFFFFFFF, 0xFFFFFFFF, [], [], [], [], [], [], False, 0, 1.0, 0.0, False),
    (0, 0xFFFFFFFF, 0xFFFFFFFF, [], [], [], [], [], [], False, 1, 0.5, 0.25, True),
]
DIRECTION_TREE = [
    (1, crc('DirX'), crc('DirY'), [1, 2, 3], [], [(0.0, 0.0), (1.0, 0.0), (0.0, 1.0)], [0.0, 1.0, 1.0], [],
     [], False, 0xFFFFFFFF, 0.0, 0.0, False),
    (0, 0xFFFFFFFF, 0xFFFFFFFF, [], [], [], [], [], [], False, 2, 1.0, 0.0, False),
    (0, 0xFFFFFFFF, 0xFFFFFFFF, [], [], [], [], [], [], False, 3, 1.0, 0.0, False),
    (0, 0xFFFFFFFF, 0xFFFFFFFF, [], [], [], [], [], [], False, 4, 1.0, 0.0, False),
]

# (conditions [(mode, event, threshold, exit time)], destination, full path, ID, user ID, duration, offset,
#  exit time, has exit time, fixed duration, interruption, ordered, to self)
TRANSITIONS = [([(1, crc('Jump'), 0.0, 0.0), (3, crc('Speed'), 0.5, 0.0)], 1, crc('Base/Run'), 0x77, 0x88,
                0.25, 0.1, 0.75, True, True, 3, False, True)]
ANY_TRANSITIONS = [([], 0, crc('Base/Idle'), 0x99, 0, 0.0, 0.0, 0.9, False, False, 0, True, False)]

# (transitions, motion set tree indices, trees, name, path, full path, tag, speed param, mirror param,
#  cycle param, speed, cycle offset, IK on feet, write defaults, loop, mirror)
STATES = [
    (TRANSITIONS, [0, -1], [SPEED_TREE], crc('Idle'), crc('Base.Idle'), crc('Base/Idle'), crc('Ground'),
     crc('Speed'), 0, 0, 1.5, 0.125, True, False, True, False),
    ([], [-1, 0], [DIRECTION_TREE], crc('Run'), crc('Base.Run'), crc('Base/Run'), 0, 0, crc('Grounded'), 0,
     1.0, 0.0, False, True, False, True),
]


def condition(s, c):
    mode, event, threshold, exit_time = c
    s.u32(mode)
    s.u32(event)
    s.f32(threshold)
    s.f32(exit_time)


def transition(s, t):
    (conditions, destination, full_path, ident, user, duration, offset, exit_time, has_exit, fixed,
     interruption, ordered, to_self) = t
    s.u32(len(conditions))
    for c in conditions:
        condition(s, c)
    for v in (destination, full_path, ident, user):
        s.u32(v)
    for v in (duration, offset, exit_time):
        s.f32(v)
    s.boolean(has_exit)
    s.boolean(fixed)
    s.align()
    s.i32(interruption)
    s.boolean(ordered)
    s.boolean(to_self)
    s.align()


def state(s, st, version=3, leaf_infos=None):
    (transitions, indices, trees, name, path, full_path, tag, speed_param, mirror_param, cycle_param, speed,
     cycle, ik, write_defaults, loop, mirror) = st
    s.u32(len(transitions))
    for t in transitions:
        transition(s, t)
    s.u32(len(indices))
    for i in indices:
        s.i32(i)
    s.u32(len(trees))
    for tree in trees:
        blend_tree(s, tree)
    for v in (name, path, full_path, tag, speed_param, mirror_param, cycle_param):
        s.u32(v)
    s.f32(speed)
    s.f32(cycle)
    for b in (ik, write_defaults, loop, mirror):
        s.boolean(b)
    s.align()
    if version <= 2:
        s.u32(len(leaf_infos))
        for ids, offset in leaf_infos:
            s.u32(len(ids))
            for i in ids:
                s.u32(i)
            s.u32(offset)


def layer(s, l):
    machine, motion_set, words, elements, binding, blending, weight, ik, synced = l
    s.u32(machine)
    s.u32(motion_set)
    for w in words:
        s.u32(w)
    s.u32(len(elements))
    for path, w in elements:
        s.u32(path)
        s.f32(w)
    s.u32(binding)
    s.i32(blending)
    s.f32(weight)
    s.boolean(ik)
    s.boolean(synced)
    s.align()


def default_values(s):
    bools, ints, floats = PARAMETER_DEFAULTS['b'], PARAMETER_DEFAULTS['i'], PARAMETER_DEFAULTS['f']
    s.u32(len(bools))
    for b in bools:
        s.boolean(b)
    s.align()
    s.u32(len(ints))
    for v in ints:
        s.i32(v)
    s.u32(len(floats))
    for v in floats:
        s.f32(v)
    for _ in range(3):
        s.u32(0)


def controller(s):
    s.u32(len(LAYERS))
    for l in LAYERS:
        layer(s, l)
    s.u32(1)  # one state machine
    s.u32(len(STATES))
    for st in STATES:
        state(s, st)
    s.u32(len(ANY_TRANSITIONS))
    for t in ANY_TRANSITIONS:
        transition(s, t)
    s.u32(2)  # the entry and the exit selector
    s.u32(1)
    s.u32(1)  # entry: to state 1 when Grounded
    s.u32(1)
    condition(s, (1, crc('Grounded'), 0.0, 0.0))
    s.u32(crc('Base/Entry'))
    s.boolean(True)
    s.align()
    s.u32(0)
    s.u32(crc('Base/Exit'))
    s.boolean(False)
    s.align()
    s.u32(1)  # default state
    s.u32(2)  # motion sets: the base layer's and the synchronised layer's
    entries = parameter_entries()
    s.u32(len(entries))
    for e in entries:
        for field in e:
            s.u32(field)
    default_values(s)


def controller_empty(s):
    s.u32(0)
    s.u32(0)
    s.u32(0)  # values
    for _ in range(6):  # default values
        s.u32(0)


LEAF_TREE = [
    (4, 0xFFFFFFFF, 0xFFFFFFFF, [1, 2, 3], [], [], [], [], [1, 2, 3], False, 0xFFFFFFFF, 0.0, 0.0, False),
    (0, 0xFFFFFFFF, 0xFFFFFFFF, [], [], [], [], [], [], False, 0xA1, 1.0, 0.0, False),
    (0, 0xFFFFFFFF, 0xFFFFFFFF, [], [], [], [], [], [], False, 0xB2, 1.0, 0.0, False),
    (0, 0xFFFFFFFF, 0xFFFFFFFF, [], [], [], [], [], [], False, 0xC3, 1.0, 0.0, False),
]
OLD_STATE = ([], [0], [LEAF_TREE], crc('Old'), crc('Base.Old'), crc('Base/Old'), 0, 0, 0, 0, 1.0, 0.25, True,
             True, False, False)


def state_version_2(s):
    # Leaves 0xA1 and 0xB2 are listed; 0xC3 is not and keeps its value.
    state(s, OLD_STATE, 2, [((0xB2, 0xA1), 4)])


def state_version_1(s):
    state(s, OLD_STATE, 1, [])


def string(s, text):
    data = text.encode()
    s.u32(len(data))
    s.data += data
    s.align()


# The asset around a controller constant: its name, the size of the constant, the constant, the names
# behind hashes (a key met twice: the first wins), the clips, the behaviour ranges and indices, the
# behaviours. References carry the instance ID in the file-ID slot and path ID 0.
NAMES = [(crc('Speed'), 'Speed'), (crc('Base/Idle'), 'Base/Idle'), (crc('Speed'), 'Later'), (crc('Idle'), 'Idle')]
CLIPS = [101, 102, 103, 104, 105]
RANGES = [((crc('Base/Idle'), 0), (0, 2)), ((crc('Base/Run'), 1), (2, 1))]
BEHAVIOUR_INDICES = [1, 0, 1]
BEHAVIOURS = [201, 202]


def animator_controller(s, clips=None):
    clips = CLIPS if clips is None else clips
    string(s, 'Locomotion')
    s.u32(2048)
    controller(s)
    s.u32(len(NAMES))
    for key, text in NAMES:
        s.u32(key)
        string(s, text)
    s.u32(len(clips))
    for c in clips:
        s.i32(c)
        s.data += struct.pack(s.order + 'q', 0)
    s.u32(len(RANGES))
    for (state, layer), (start, count) in RANGES:
        s.u32(state)
        s.i32(layer)
        s.u32(start)
        s.u32(count)
    s.u32(len(BEHAVIOUR_INDICES))
    for i in BEHAVIOUR_INDICES:
        s.u32(i)
    s.u32(len(BEHAVIOURS))
    for b in BEHAVIOURS:
        s.i32(b)
        s.data += struct.pack(s.order + 'q', 0)
    s.align()


def animator_controller_two_clips(s):
    # Its trees' leaves name clips 0 to 4 of a list of two.
    animator_controller(s, CLIPS[:2])


RECORDS = {'animator-controller': animator_controller, 'animator-controller-two-clips': animator_controller_two_clips, 'controller': controller, 'controller-empty': controller_empty, 'state-v2': state_version_2,
           'state-v1': state_version_1, 'value-constant': value_array_constant, 'value-constant-untyped': value_array_constant_untyped, 'value-array': value_array, 'blend-tree': blend_tree,
           'blend-tree-v1': blend_tree_version_1}


def main():
    folder = sys.argv[1]
    for name, write in RECORDS.items():
        for suffix, order in (('le', '<'), ('be', '>')):
            s = Stream(order)
            write(s)
            with open(os.path.join(folder, f'{name}-{suffix}.bin'), 'wb') as f:
                f.write(s.data)


if __name__ == '__main__':
    main()
