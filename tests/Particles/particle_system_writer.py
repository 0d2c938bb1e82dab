#!/usr/bin/python3
"""Writes stored particle systems with Python's struct module, apart from the engine's writers.

`python3 particle_system_writer.py stream ORDER` prints, in hexadecimal, the version-2 stored bytes of the
SAMPLE system below in byte order ORDER ("<" or ">"): the component part (no game object), the main
settings, and the seventeen modules with every field given a value of its own.
`python3 particle_system_writer.py files OUTDIR` writes OUTDIR/ps-v2-le, -v2-be, -v1-le and -v1-be:
serialized files of format 15 with type trees holding at local ID 1 a ParticleSystem: the SAMPLE system in
the version-2 layout, and an older system in the version-1 layout:
  version 1  lengthInSec 0 (loads as 0.1), "startDelay" the float 2.5, no "scalingMode"; an InitialModule
             of version 1 with "inheritVelocity" 0.5 after "rotation3D"; a ShapeModule of version 1 of type 4
             (a cone) with randomDirection 0; an EmissionModule of version 1 without "cntmax" fields and
             "cnt0" 12; a CollisionModule of version 1 with the plain floats "dampen" 0.25, "bounce" 0.3
             and "energyLossOnCollision" 0.125; none of the other modules.
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'Files', 'SerializedFiles'))
import fixture_writer  # noqa: E402

PARTICLE_SYSTEM = 198
ALIGN = 0x4000
ANY_CHILD_ALIGNED = 0x8000
SIZES = {"bool": 1, "UInt8": 1, "SInt16": 2, "UInt16": 2, "int": 4, "unsigned int": 4, "float": 4, "SInt64": 8}
FORMATS = {"bool": "?", "UInt8": "B", "SInt16": "h", "UInt16": "H", "int": "i", "unsigned int": "I", "float": "f"}


# A field is (kind, ...):
#   ("plain", type, name, value, align)     ("pptr", type name, name, (file ID, path ID))
#   ("curve", name, keys)                    ("node", type, name, version, fields, align)
def plain(type_name, name, value, align=False):
    return ("plain", type_name, name, value, align)


def node(type_name, name, fields, version=1, align=False):
    return ("node", type_name, name, version, fields, align)


def pptr(type_name, name, value=(0, 0)):
    return ("pptr", type_name, name, value)


def curve(name, keys):
    return ("curve", name, keys)


def color(name, packed):
    return node("ColorRGBA", name, [plain("unsigned int", "rgba", packed)], version=2)


def minmax_curve(name, scalar, max_keys, min_keys, mode):
    return node("MinMaxCurve", name, [plain("float", "scalar", scalar), curve("maxCurve", max_keys),
                                      curve("minCurve", min_keys), plain("SInt16", "minMaxState", mode, True)])


def gradient(name, keys, color_times, alpha_times, color_count, alpha_count):
    fields = [color("key%d" % i, keys[i]) for i in range(8)]
    fields += [plain("UInt16", "ctime%d" % i, color_times[i]) for i in range(8)]
    fields += [plain("UInt16", "atime%d" % i, alpha_times[i]) for i in range(8)]
    fields += [plain("UInt8", "m_NumColorKeys", color_count), plain("UInt8", "m_NumAlphaKeys", alpha_count, True)]
    return node("GradientNEW", name, fields)


def minmax_gradient(name, g_max, g_min, min_color, max_color, mode):
    return node("MinMaxGradient", name, [gradient("maxGradient", *g_max), gradient("minGradient", *g_min),
                                         color("minColor", min_color), color("maxColor", max_color),
                                         plain("SInt16", "minMaxState", mode, True)])


def vec2(name, x, y):
    return node("Vector2f", name, [plain("float", "x", x), plain("float", "y", y)])


def module(name, enabled, fields, version=1):
    return node(name, name, [plain("bool", "enabled", enabled, True)] + fields, version)


def emit(field, depth, s, nodes):
    kind = field[0]
    if kind == "plain":
        _, type_name, name, value, align = field
        nodes.append((depth, type_name, name, SIZES[type_name], 0, 1, ALIGN if align else 0))
        s.put(FORMATS[type_name], value)
        if align:
            s.align()
    elif kind == "pptr":
        _, type_name, name, value = field
        nodes += [(depth, type_name, name, 12, 0, 1, 0), (depth + 1, "int", "m_FileID", 4, 0, 1, 0),
                  (depth + 1, "SInt64", "m_PathID", 8, 0, 1, 0)]
        s.pptr(*value)
    elif kind == "curve":
        _, name, keys = field
        nodes += [(depth, "AnimationCurve", name, -1, 0, 2, 0), (depth + 1, "vector", "m_Curve", -1, 0, 1, 0),
                  (depth + 2, "Array", "Array", -1, 1, 1, 0), (depth + 3, "int", "size", 4, 0, 1, 0),
                  (depth + 3, "Keyframe", "data", 16, 0, 1, 0), (depth + 4, "float", "time", 4, 0, 1, 0),
                  (depth + 4, "float", "value", 4, 0, 1, 0), (depth + 4, "float", "inSlope", 4, 0, 1, 0),
                  (depth + 4, "float", "outSlope", 4, 0, 1, 0), (depth + 1, "int", "m_PreInfinity", 4, 0, 1, 0),
                  (depth + 1, "int", "m_PostInfinity", 4, 0, 1, 0), (depth + 1, "int", "m_RotationOrder", 4, 0, 1, 0)]
        s.put("i", len(keys))
        for key in keys:
            s.put("4f", *key)
        s.put("3i", 2, 2, 4)
    else:
        _, type_name, name, version, fields, align = field
        index = len(nodes)
        nodes.append(None)
        aligned = False
        for child in fields:
            before = len(nodes)
            emit(child, depth + 1, s, nodes)
            aligned = aligned or any(n[6] & (ALIGN | ANY_CHILD_ALIGNED) for n in nodes[before:])
        nodes[index] = (depth, type_name, name, -1, 0, version, (ALIGN if align else 0) | (ANY_CHILD_ALIGNED if aligned else 0))
        if align:
            s.align()


FLAT = lambda v: [(0.0, v, 0.0, 0.0), (1.0, v, 0.0, 0.0)]
WHITE_GRADIENT = ([0xFFFFFFFF, 0xFFFFFFFF] + [0] * 6, [0, 65535] + [0] * 6, [0, 65535] + [0] * 6, 2, 2)
TINT_GRADIENT = ([0xFF0000FF, 0x8000FF00, 0x40FF0000] + [0] * 5, [0, 30000, 65535] + [0] * 5,
                 [0, 20000, 65535] + [0] * 5, 3, 3)


def sample_modules():
    """The seventeen modules of the SAMPLE system, in stored order, each field a value of its own."""
    c = minmax_curve
    return [
        module("InitialModule", True, [
            c("startLifetime", 1.0, FLAT(0.5), FLAT(0.25), 3), c("startSpeed", 3.0, FLAT(1.0), FLAT(0.0), 0),
            minmax_gradient("startColor", TINT_GRADIENT, WHITE_GRADIENT, 0x11223344, 0x55667788, 2),
            c("startSize", 0.75, FLAT(1.0), FLAT(0.0), 0), c("startRotationX", 0.1, FLAT(1.0), FLAT(0.0), 0),
            c("startRotationY", 0.2, FLAT(1.0), FLAT(0.0), 0),
            c("startRotation", 1.0, [(0.0, 0.0, 1.0, 1.0), (0.4, 2.0, 0.0, 0.0), (1.0, 1.0, -1.0, -1.0)], FLAT(0.0), 1),
            plain("float", "randomizeRotationDirection", 0.25), plain("float", "gravityModifier", 0.5),
            plain("int", "maxNumParticles", 333), plain("bool", "rotation3D", True, True)], version=2),
        module("ShapeModule", True, [
            plain("int", "type", 8), plain("float", "radius", 2.5), plain("float", "angle", 40.0),
            plain("float", "length", 3.0), plain("float", "boxX", 1.5), plain("float", "boxY", 2.5),
            plain("float", "boxZ", 3.5), plain("float", "arc", 180.0), plain("int", "placementMode", 1),
            pptr("PPtr<Mesh>", "m_Mesh"), pptr("PPtr<MeshRenderer>", "m_MeshRenderer"),
            pptr("PPtr<SkinnedMeshRenderer>", "m_SkinnedMeshRenderer"), plain("int", "m_MeshMaterialIndex", 0),
            plain("float", "m_MeshNormalOffset", 0.125), plain("bool", "m_UseMeshMaterialIndex", True),
            plain("bool", "m_UseMeshColors", False), plain("bool", "randomDirection", True, True)], version=2),
        module("EmissionModule", True, [
            plain("int", "m_Type", 0), c("rate", 25.0, FLAT(1.0), FLAT(0.0), 0)] +
            [plain("UInt16", "cnt%d" % i, 5 + i) for i in range(4)] +
            [plain("UInt16", "cntmax%d" % i, 8 + i) for i in range(4)] +
            [plain("float", "time%d" % i, 0.5 * i) for i in range(4)] +
            [plain("UInt8", "m_BurstCount", 3, True)], version=2),
        module("SizeModule", True, [c("curve", 1.0, [(0.0, 0.5, 0.0, 1.0), (1.0, 1.5, 1.0, 0.0)], FLAT(0.0), 1)]),
        module("RotationModule", False, [c("x", 0.5, FLAT(1.0), FLAT(0.0), 0), c("y", 0.6, FLAT(1.0), FLAT(0.0), 0),
                                         c("curve", 0.7, FLAT(1.0), FLAT(0.0), 0), plain("bool", "separateAxes", True, True)]),
        module("ColorModule", True, [minmax_gradient("gradient", TINT_GRADIENT, WHITE_GRADIENT, 0xFFFFFFFF, 0xFF00FF00, 1)]),
        module("UVModule", False, [c("frameOverTime", 0.5, FLAT(1.0), FLAT(0.0), 0), plain("int", "tilesX", 4),
                                   plain("int", "tilesY", 2), plain("int", "animationType", 1), plain("int", "rowIndex", 1),
                                   plain("float", "cycles", 2.0), plain("bool", "randomRow", False, True)]),
        module("VelocityModule", True, [c("x", 1.0, FLAT(1.0), FLAT(0.0), 0), c("y", 2.0, FLAT(1.0), FLAT(0.0), 0),
                                        c("z", 3.0, FLAT(1.0), FLAT(0.0), 0), plain("bool", "inWorldSpace", True, True)]),
        module("InheritVelocityModule", False, [plain("int", "m_Mode", 1), c("m_Curve", 0.8, FLAT(1.0), FLAT(0.0), 0)]),
        module("ForceModule", True, [c("x", 0.1, FLAT(1.0), FLAT(0.0), 0), c("y", -9.0, FLAT(1.0), FLAT(0.0), 0),
                                     c("z", 0.3, FLAT(1.0), FLAT(0.0), 0), plain("bool", "inWorldSpace", False),
                                     plain("bool", "randomizePerFrame", True, True)]),
        module("ExternalForcesModule", True, [plain("float", "multiplier", 2.5)]),
        module("ClampVelocityModule", True, [c("x", 1.0, FLAT(1.0), FLAT(0.0), 0), c("y", 2.0, FLAT(1.0), FLAT(0.0), 0),
                                             c("z", 3.0, FLAT(1.0), FLAT(0.0), 0), c("magnitude", 4.0, FLAT(1.0), FLAT(0.0), 0),
                                             plain("bool", "separateAxis", True), plain("bool", "inWorldSpace", False, True),
                                             plain("float", "dampen", 0.5)]),
        module("SizeBySpeedModule", False, [c("curve", 1.0, FLAT(1.0), FLAT(0.0), 0), vec2("range", 1.0, 4.0)]),
        module("RotationBySpeedModule", False, [c("x", 1.0, FLAT(1.0), FLAT(0.0), 0), c("y", 1.0, FLAT(1.0), FLAT(0.0), 0),
                                                c("curve", 1.0, FLAT(1.0), FLAT(0.0), 0), plain("bool", "separateAxes", False, True),
                                                vec2("range", 2.0, 3.0)]),
        module("ColorBySpeedModule", False, [minmax_gradient("gradient", WHITE_GRADIENT, WHITE_GRADIENT, 0xFFFFFFFF, 0xFFFFFFFF, 0),
                                             vec2("range", 0.5, 6.0)]),
        module("CollisionModule", False, [
            plain("int", "type", 1), plain("int", "collisionMode", 0)] +
            [pptr("PPtr<Transform>", "plane%d" % i) for i in range(6)] +
            [c("m_Dampen", 0.2, FLAT(1.0), FLAT(0.0), 0), c("m_Bounce", 1.5, FLAT(1.0), FLAT(0.0), 0),
             c("m_EnergyLossOnCollision", 0.1, FLAT(1.0), FLAT(0.0), 0), plain("float", "minKillSpeed", 0.5),
             plain("float", "radiusScale", 2.0), node("BitField", "collidesWith", [plain("unsigned int", "m_Bits", 0x00FF00FF)], 2),
             plain("int", "maxCollisionShapes", 64), plain("int", "quality", 1), plain("float", "voxelSize", 0.75),
             plain("bool", "collisionMessages", True), plain("bool", "collidesWithDynamic", False),
             plain("bool", "interiorCollisions", True, True)], version=2),
        module("SubModule", False, [pptr("PPtr<ParticleSystem>", n) for n in (
            "subEmitterBirth", "subEmitterBirth1", "subEmitterCollision", "subEmitterCollision1", "subEmitterDeath",
            "subEmitterDeath1")]),
    ]


def sample_fields():
    return [pptr("PPtr<GameObject>", "m_GameObject"), plain("float", "lengthInSec", 3.5),
            minmax_curve("startDelay", 0.75, FLAT(1.0), FLAT(0.0), 0), plain("float", "speed", 1.25),
            plain("unsigned int", "randomSeed", 987654321), plain("bool", "looping", False), plain("bool", "prewarm", True),
            plain("bool", "playOnAwake", False), plain("bool", "moveWithTransform", False), plain("int", "scalingMode", 0)
            ] + sample_modules()


def old_fields():
    c = minmax_curve
    initial = module("InitialModule", True, [
        c("startLifetime", 2.0, FLAT(1.0), FLAT(0.0), 0), c("startSpeed", 4.0, FLAT(1.0), FLAT(0.0), 0),
        minmax_gradient("startColor", WHITE_GRADIENT, WHITE_GRADIENT, 0xFFFFFFFF, 0xFF8040C0, 0),
        c("startSize", 1.0, FLAT(1.0), FLAT(0.0), 0), c("startRotationX", 0.0, FLAT(1.0), FLAT(0.0), 0),
        c("startRotationY", 0.0, FLAT(1.0), FLAT(0.0), 0), c("startRotation", 0.0, FLAT(1.0), FLAT(0.0), 0),
        plain("float", "randomizeRotationDirection", 0.0), plain("float", "gravityModifier", 0.0),
        plain("int", "maxNumParticles", 500), plain("bool", "rotation3D", False, True),
        plain("float", "inheritVelocity", 0.5)], version=1)
    shape = module("ShapeModule", True, [
        plain("int", "type", 4), plain("float", "radius", 1.0), plain("float", "angle", 25.0), plain("float", "length", 5.0),
        plain("float", "boxX", 1.0), plain("float", "boxY", 1.0), plain("float", "boxZ", 1.0), plain("float", "arc", 360.0),
        plain("bool", "randomDirection", False, True)], version=1)
    emission = module("EmissionModule", True, [
        plain("int", "m_Type", 0), c("rate", 10.0, FLAT(1.0), FLAT(0.0), 0)] +
        [plain("UInt16", "cnt%d" % i, 12 if i == 0 else 30) for i in range(4)] +
        [plain("float", "time%d" % i, 0.0) for i in range(4)] + [plain("UInt8", "m_BurstCount", 1, True)], version=1)
    collision = module("CollisionModule", True, [
        plain("int", "type", 0), plain("float", "dampen", 0.25), plain("float", "bounce", 0.3),
        plain("float", "energyLossOnCollision", 0.125), plain("float", "minKillSpeed", 0.0)], version=1)
    return [pptr("PPtr<GameObject>", "m_GameObject"), plain("float", "lengthInSec", 0.0), plain("float", "startDelay", 2.5),
            plain("float", "speed", -2.0), plain("unsigned int", "randomSeed", 7), plain("bool", "looping", True),
            plain("bool", "prewarm", False), plain("bool", "playOnAwake", False), plain("bool", "moveWithTransform", True),
            initial, shape, emission, collision]


def system(order, fields, version):
    s = fixture_writer.Stream(order)
    nodes = []
    emit(node("ParticleSystem", "Base", fields, version), 0, s, nodes)
    return bytes(s.data), nodes


def write_files(outdir):
    for version, fields in ((2, sample_fields()), (1, old_fields())):
        for order, suffix in (("<", "le"), (">", "be")):
            data, tree = system(order, fields, version)
            contents = fixture_writer.serialized_file(15, order, True, [(1, PARTICLE_SYSTEM, data)], [],
                                                      tree_table={PARTICLE_SYSTEM: tree})
            with open(os.path.join(outdir, "ps-v%d-%s" % (version, suffix)), "wb") as f:
                f.write(contents)


if __name__ == "__main__":
    if sys.argv[1] == "stream":
        print(system(sys.argv[2], sample_fields(), 2)[0].hex())
    else:
        write_files(sys.argv[2])
