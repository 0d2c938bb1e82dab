#!/usr/bin/python3
"""Writes the stored bytes of the 2D physics classes, independently of the engine's writers.

Each function returns the object's stream in the given struct byte order ('<' or '>'): the fields in
stored order, booleans as one byte, padding to 4 where the layout aligns, references as a 32-bit file
ID and a 64-bit path ID. `python3 physics2d_writer.py CLASS` prints the little- and big-endian streams
of the sample object of CLASS (settings, material, rigidbody) as two lines of hex.

`python3 physics2d_writer.py files OUTDIR` writes OUTDIR/physics2d-le and OUTDIR/physics2d-be, serialized
files of format 15 without type trees (the framing comes from the serialized-file fixture writer): the
sample settings at local ID 1, their default material pointing at the sample material at 2, and the
sample rigid body, on no game object, at 3.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'Files', 'SerializedFiles'))
import fixture_writer  # noqa: E402

PHYSICS2D_SETTINGS = 19
RIGIDBODY2D = 50
PHYSICS_MATERIAL2D = 62


# The stored layout's primitives are the serialized-file writer's own.
Stream = fixture_writer.Stream

# The sample settings: every value away from its default, layer 3 not colliding with layer 5.
SAMPLE_SETTINGS = dict(
    gravity=(1.5, -4.0), material=(41, 0), iterations=(6, 2),
    floats=(2.0, 0.3, 10.0, 50.0, 180.0, 0.02, 0.25, 0.5, 1.25, 0.05, 3.0),
    flags=(False, True, True),
    matrix=[0xFFFFFFFF] * 3 + [0xFFFFFFDF] + [0xFFFFFFFF] + [0xFFFFFFF7] + [0xFFFFFFFF] * 26)


def settings(order, gravity, material, iterations, floats, flags, matrix):
    s = Stream(order)
    s.put("2f", *gravity)
    s.pptr(*material)  # a file-local reference streams as (instance ID, 0)
    s.put("2i", *iterations)
    assert len(floats) == 11
    s.put("11f", *floats)
    s.put("3?", *flags)
    s.align()
    s.put("i", len(matrix))
    s.put("%dI" % len(matrix), *matrix)
    return bytes(s.data)


SAMPLE_MATERIAL = dict(name="ice", friction=0.05, bounciness=0.75)


def material(order, name, friction, bounciness):
    s = Stream(order)
    s.string(name)
    s.put("2f", friction, bounciness)
    return bytes(s.data)


# The sample body: auto mass, kinematic, extrapolating, never sleeping, continuous, X and rotation frozen.
SAMPLE_RIGIDBODY = dict(game_object=(0, 0), auto_mass=True, floats=(2.5, 0.25, 0.5, -3.0), kinematic=True,
                        interpolate=2, sleeping=0, detection=1, constraints=5)


def rigidbody(order, game_object, auto_mass, floats, kinematic, interpolate, sleeping, detection, constraints):
    s = Stream(order)
    s.pptr(*game_object)
    s.put("?", auto_mass)
    s.align()
    s.put("4f", *floats)
    s.put("?3B", kinematic, interpolate, sleeping, detection)
    s.align()
    s.put("i", constraints)
    return bytes(s.data)


def sample(kind, order):
    if kind == "settings":
        return settings(order, **SAMPLE_SETTINGS)
    if kind == "material":
        return material(order, **SAMPLE_MATERIAL)
    if kind == "rigidbody":
        return rigidbody(order, **SAMPLE_RIGIDBODY)
    raise SystemExit("unknown class " + kind)


def write_files(outdir):
    for order, suffix in (("<", "le"), (">", "be")):
        in_file = dict(SAMPLE_SETTINGS, material=(0, 2))
        objects = [(1, PHYSICS2D_SETTINGS, settings(order, **in_file)),
                   (2, PHYSICS_MATERIAL2D, material(order, **SAMPLE_MATERIAL)),
                   (3, RIGIDBODY2D, rigidbody(order, **SAMPLE_RIGIDBODY))]
        with open(os.path.join(outdir, "physics2d-" + suffix), "wb") as f:
            f.write(fixture_writer.serialized_file(15, order, False, objects, []))


if __name__ == "__main__":
    if sys.argv[1] == "files":
        write_files(sys.argv[2])
    else:
        for order in "<>":
            print(sample(sys.argv[1], order).hex())
