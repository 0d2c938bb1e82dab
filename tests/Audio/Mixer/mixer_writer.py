#!/usr/bin/python3
"""Writes an audio mixer's compiled constant block, written apart from the engine's reader.

The block is a 152-byte header whose tables are reached through signed 64-bit offsets counted from the
offset field itself; tables follow the header, each on an 8-byte boundary.

usage: mixer_writer.py SCENARIO OUT.bin [DAMAGE]
DAMAGE names one field to break (see DAMAGES), for the reader's refusal tests.
"""
import struct
import sys

NONE = 0xFFFFFFFF
DUCK, RECEIVE, SEND, FADER = -5, -4, -3, -2


def group(name, parent, volume, pitch, mute=0, solo=0, bypass=0, ident=None):
    return dict(name=name, parent=parent, volume=volume, pitch=pitch, mute=mute, solo=solo, bypass=bypass,
                ident=ident)


def effect(kind, group_index, target=NONE, wet=NONE, dry=NONE, bypass=0, params=()):
    return dict(type=kind, group=group_index, target=target, wet=wet, dry=dry, bypass=bypass, params=list(params))


def snapshot(values, default=0, overrides=()):
    return dict(values=list(values), default=default, overrides=list(overrides))


# The scenarios the tests build. Parameter values are decibels for volumes and send levels.
def routing():
    # p0 master volume, p1 pitch, p2 voice, p3 music, p4 bus, p5 voice->duck send, p6 voice->bus send,
    # p7..p13 the duck's seven parameters.
    duck0 = [-30.0, 4.0, 0.01, 0.05, 2.0, 6.0, 1.0]
    duck1 = [-24.0, 1.0, 0.02, 0.1, -1.0, 0.0, 0.5]
    s0 = [0.0, 1.0, -6.0, -3.0, 0.0, 0.0, -6.0] + duck0
    s1 = [-2.0, 1.0, -12.0, -3.0, -1.0, -80.0, -3.0] + duck1
    return dict(
        groups=[group("Master", -1, 0, 1), group("Voice", 0, 2, 1), group("Music", 0, 3, 1), group("Bus", 0, 4, 1)],
        effects=[effect(SEND, 1, target=1, wet=5), effect(DUCK, 2, params=range(7, 14)), effect(RECEIVE, 3),
                 effect(SEND, 1, target=2, wet=6)],
        send_buffers=2,
        snapshots=[snapshot(s0), snapshot(s1, default=0, overrides=[(2, 1)])],
        names=[], exposed=[3])


def transitions():
    # One parameter per transition type 0..6 (6 is no type), two of the -80 dB edge, one of -6 dB.
    count = 10
    s0 = [0.0, -20.0, 10.0, -40.0, 5.0, -10.0, 3.0, -3.0, -70.0, 0.0]
    s1 = [-20.0, 0.0, -30.0, -4.0, -15.0, 12.0, -9.0, -3.0, -90.0, -6.0]
    groups = [group("Master", -1, 9, 9)] + [group("G%d" % i, 0, i, 9) for i in range(count - 1)]
    return dict(groups=groups, effects=[], send_buffers=0,
                snapshots=[snapshot(s0), snapshot(s1, default=0, overrides=[(i, i) for i in range(1, 7)])],
                names=[], exposed=[])


def solo():
    # Master > A > A1, Master > B; B soloed.
    return dict(
        groups=[group("Master", -1, 0, 1), group("A", 0, 0, 1), group("A1", 1, 0, 1), group("B", 0, 0, 1, solo=1),
                group("B1", 3, 0, 1, mute=1)],
        effects=[effect(1000, 2, params=[0]), effect(7, 3, wet=2), effect(1001, 1), effect(SEND, 3, target=NONE),
                 effect(SEND, 1, target=1)],
        send_buffers=0,
        snapshots=[snapshot([0.0, 1.0, 0.0])], names=["Test Gain", "Nowhere"], exposed=[0])


def source():
    # Master at 0 dB > Voice at -6 dB, both at pitch 1 (p2); what a source plays into.
    return dict(groups=[group("Master", -1, 0, 2), group("Voice", 0, 1, 2)], effects=[], send_buffers=0,
                snapshots=[snapshot([0.0, -6.0, 1.0])], names=[], exposed=[])


SCENARIOS = dict(routing=routing, transitions=transitions, solo=solo, source=source)


def ident_of(index, g):
    return g["ident"] or (0x1000 + index, 0x2000 + index, 0x3000 + index, 0x4000 + index)


class Block:
    def __init__(self):
        self.data = bytearray(152)

    def table(self, field, payload):
        while len(self.data) % 8:
            self.data.append(0)
        at = len(self.data)
        self.data += payload
        struct.pack_into("<q", self.data, field, at - field)
        return at

    def pack(self, fmt, at, *values):
        struct.pack_into(fmt, self.data, at, *values)


def build(scene, damage=None):
    b = Block()
    groups, effects, snaps = scene["groups"], scene["effects"], scene["snapshots"]
    b.pack("<I", 0, len(groups))
    b.table(8, b"".join(struct.pack("<iIIBBBx", g["parent"], g["volume"], g["pitch"], g["mute"], g["solo"], g["bypass"])
                        for g in groups))
    b.table(16, b"".join(struct.pack("<4I", *ident_of(i, g)) for i, g in enumerate(groups)))
    b.pack("<I", 24, len(effects))
    effect_table = b.table(32, bytes(40 * len(effects)))
    for i, e in enumerate(effects):
        at = effect_table + 40 * i
        b.pack("<iIIIIB3xI", at, e["type"], e["group"], e["target"], e["wet"], e["dry"], e["bypass"], len(e["params"]))
        b.table(at + 32, struct.pack("<%dI" % len(e["params"]), *e["params"]))
    b.pack("<I", 48, scene["send_buffers"])
    b.pack("<I", 56, len(snaps))
    snap_table = b.table(64, bytes(40 * len(snaps)))
    for i, s in enumerate(snaps):
        at = snap_table + 40 * i
        b.pack("<IIqii", at, 0xDEAD, len(s["values"]), 0, s["default"], len(s["overrides"]))
        b.table(at + 8, struct.pack("<%df" % len(s["values"]), *s["values"]))
        b.table(at + 24, struct.pack("<%di" % len(s["overrides"]), *[t for _, t in s["overrides"]]))
        b.table(at + 32, struct.pack("<%dI" % len(s["overrides"]), *[p for p, _ in s["overrides"]]))
    b.table(88, b"".join(g["name"].encode() + b"\0" for g in groups))
    b.table(120, b"".join(n.encode() + b"\0" for n in scene["names"]))
    b.pack("<I", 128, len(scene["exposed"]))
    b.table(144, struct.pack("<%dI" % len(scene["exposed"]), *scene["exposed"]))
    if damage:
        DAMAGES[damage](b, scene)
    return bytes(b.data)


def relative(b, field, delta):
    offset, = struct.unpack_from("<q", b.data, field)
    b.pack("<q", field, offset + delta)


def effect_at(b, i):
    offset, = struct.unpack_from("<q", b.data, 32)
    return 32 + offset + 40 * i


def target_of(b, field):
    offset, = struct.unpack_from("<q", b.data, field)
    return field + offset


def unended_names(b, s):
    # The last bytes of the block, with no end: every name runs past it.
    b.pack("<q", 88, len(b.data) - 88)
    b.data += b"ABCD"


def snapshot_at(b, i):
    offset, = struct.unpack_from("<q", b.data, 64)
    return 64 + offset + 40 * i


# Each breaks one thing the reader must refuse: a count past the block, an offset out of it, an index
# naming nothing, a name without its end, a loop in the group tree.
DAMAGES = {
    "groups-count": lambda b, s: b.pack("<I", 0, 0x10000000),
    "groups-offset": lambda b, s: b.pack("<q", 8, 1 << 40),
    "groups-negative": lambda b, s: b.pack("<q", 8, -1000),
    "effects-count": lambda b, s: b.pack("<I", 24, 0x7FFFFFFF),
    "effects-offset": lambda b, s: relative(b, 32, len(b.data)),
    "snapshots-count": lambda b, s: b.pack("<I", 56, 0x20000000),
    "no-snapshot": lambda b, s: b.pack("<I", 56, 0),
    "snapshot-values": lambda b, s: b.pack("<I", snapshot_at(b, 0) + 4, 0x40000000),
    "snapshot-values-offset": lambda b, s: relative(b, snapshot_at(b, 0) + 8, len(b.data)),
    "override-count": lambda b, s: b.pack("<i", snapshot_at(b, 1) + 20, 1 << 20),
    "override-negative": lambda b, s: b.pack("<i", snapshot_at(b, 1) + 20, -1),
    "override-index": lambda b, s: b.pack("<I", target_of(b, snapshot_at(b, 1) + 32), 999),
    "volume-index": lambda b, s: b.pack("<I", target_of(b, 8) + 16 + 4, 999),
    "parent-loop": lambda b, s: b.pack("<i", target_of(b, 8) + 16, 1),
    "parent-out": lambda b, s: b.pack("<i", target_of(b, 8) + 16, 77),
    "effect-group": lambda b, s: b.pack("<I", effect_at(b, 0) + 4, 99),
    "send-target": lambda b, s: b.pack("<I", effect_at(b, 0) + 8, 99),
    "wet-index": lambda b, s: b.pack("<I", effect_at(b, 0) + 12, 999),
    "effect-params": lambda b, s: b.pack("<I", effect_at(b, 1) + 24, 0x10000000),
    "effect-param-index": lambda b, s: b.pack("<I", target_of(b, effect_at(b, 1) + 32), 999),
    "effect-type-zero": lambda b, s: b.pack("<i", effect_at(b, 2), 0),
    "plugin-name-missing": lambda b, s: b.pack("<i", effect_at(b, 2), 1005),
    "send-buffers": lambda b, s: b.pack("<I", 48, 0),
    "group-name-unended": unended_names,
    "exposed-count": lambda b, s: b.pack("<I", 128, 0x3FFFFFFF),
    "exposed-index": lambda b, s: b.pack("<I", len(b.data) - 4, 999),
    "cut-header": lambda b, s: b.data.__delitem__(slice(100, None)),
}


def main():
    scene = SCENARIOS[sys.argv[1]]()
    damage = sys.argv[3] if len(sys.argv) > 3 else None
    with open(sys.argv[2], "wb") as out:
        out.write(build(scene, damage))


if __name__ == "__main__":
    main()
