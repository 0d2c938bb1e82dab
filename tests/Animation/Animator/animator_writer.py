#!/usr/bin/python3
"""Writes stored Animators with Python's struct module, apart from the engine's writers.

`python3 animator_writer.py versions OUTDIR` writes OUTDIR/animator-v1-le, -v1-be, -v2-le, -v2-be,
-v2physics-le and -v2physics-be: serialized files of format 15 with type trees, holding at local ID 1 an
Animator stored in that older layout (no game object, no avatar, no controller).
  version 1         m_CullingMode 1, m_ApplyRootMotion 1, m_AnimatePhysics 1 (nothing else)
  version 2         m_CullingMode 2, m_UpdateMode 2, m_ApplyRootMotion 0, m_LinearVelocityBlending 1,
                    m_HasTransformHierarchy 0, m_AllowConstantClipSamplingOptimization 0; no m_AnimatePhysics
  version 2physics  as version 2 with m_UpdateMode 0 and m_AnimatePhysics 1 after the last field
`python3 animator_writer.py built` prints, in hexadecimal, the stored bytes of the Animator of
Content/TestData/animator.desc (local ID 3 of animator.assets).
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'Files', 'SerializedFiles'))
import fixture_writer  # noqa: E402

ANIMATOR = 95
Stream = fixture_writer.Stream
ALIGN = 0x4000
BOOL_FLAGS = 0x800000


def pptr_nodes(depth, type_name, name):
    return [(depth, type_name, name, 12, 0, 1, 0), (depth + 1, "int", "m_FileID", 4, 0, 1, 0),
            (depth + 1, "SInt64", "m_PathID", 8, 0, 1, 0)]


def behaviour_nodes(version):
    return ([(0, "Animator", "Base", -1, 0, version, 0x8000)] + pptr_nodes(1, "PPtr<GameObject>", "m_GameObject") +
            [(1, "UInt8", "m_Enabled", 1, 0, 1, ALIGN)])


# (name, kind, value) in stored order; kind: "pptr", "int", "bool", "bool-align".
def layout_nodes(fields):
    nodes = []
    for name, kind, _ in fields:
        if kind == "pptr":
            nodes += pptr_nodes(1, "PPtr<Avatar>" if name == "m_Avatar" else "PPtr<RuntimeAnimatorController>", name)
        elif kind in ("bool", "bool-align"):
            nodes.append((1, "bool", name, 1, 0, 1, BOOL_FLAGS | (ALIGN if kind == "bool-align" else 0)))
        else:
            nodes.append((1, kind, name, 4, 0, 1, 0))
    return nodes


def put_fields(s, fields):
    for _, kind, value in fields:
        if kind == "pptr":
            s.pptr(*value)
        elif kind == "bool":
            s.put("?", value)
        elif kind == "bool-align":
            s.put("?", value)
            s.align()
        else:
            s.put("i", value)


def put_behaviour(s, game_object=(0, 0)):
    s.pptr(*game_object)
    s.put("B", 1)
    s.align()


REFERENCES = [("m_Avatar", "pptr", (0, 0)), ("m_Controller", "pptr", (0, 0))]
VERSION_FIELDS = {
    "v1": (1, REFERENCES + [("m_CullingMode", "int", 1), ("m_ApplyRootMotion", "bool", True),
                            ("m_AnimatePhysics", "bool-align", True)]),
    "v2": (2, REFERENCES + [("m_CullingMode", "int", 2), ("m_UpdateMode", "int", 2),
                            ("m_ApplyRootMotion", "bool", False), ("m_LinearVelocityBlending", "bool-align", True),
                            ("m_HasTransformHierarchy", "bool", False),
                            ("m_AllowConstantClipSamplingOptimization", "bool-align", False)]),
    "v2physics": (2, REFERENCES + [("m_CullingMode", "int", 2), ("m_UpdateMode", "int", 0),
                                   ("m_ApplyRootMotion", "bool", False),
                                   ("m_LinearVelocityBlending", "bool-align", True),
                                   ("m_HasTransformHierarchy", "bool", False),
                                   ("m_AllowConstantClipSamplingOptimization", "bool", False),
                                   ("m_AnimatePhysics", "bool-align", True)]),
}


def old_animator(order, fields):
    s = Stream(order)
    put_behaviour(s)
    put_fields(s, fields)
    return bytes(s.data)


def write_versions(outdir):
    for name, (version, fields) in VERSION_FIELDS.items():
        tree = behaviour_nodes(version) + layout_nodes(fields)
        for order, suffix in (("<", "le"), (">", "be")):
            objects = [(1, ANIMATOR, old_animator(order, fields))]
            contents = fixture_writer.serialized_file(15, order, True, objects, [], tree_table={ANIMATOR: tree})
            with open(os.path.join(outdir, "animator-%s-%s" % (name, suffix)), "wb") as f:
                f.write(contents)


def built():
    """The version-3 layout of the described Animator: Reset values but for the described fields; the
    controller is the first external file's object 2."""
    s = Stream("<")
    put_behaviour(s, (0, 1))
    put_fields(s, [("m_Avatar", "pptr", (0, 0)), ("m_Controller", "pptr", (1, 2)), ("m_CullingMode", "int", 1),
                   ("m_UpdateMode", "int", 2), ("m_ApplyRootMotion", "bool", True),
                   ("m_LinearVelocityBlending", "bool-align", False), ("m_HasTransformHierarchy", "bool", True),
                   ("m_AllowConstantClipSamplingOptimization", "bool-align", False)])
    return bytes(s.data)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "versions":
        write_versions(sys.argv[2])
    elif len(sys.argv) == 2 and sys.argv[1] == "built":
        print(built().hex())
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
