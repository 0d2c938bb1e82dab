# Writes serialized files of the 3D physics classes with Python's struct module alone, apart from the
# engine's writers (the file framing comes from the serialized-file fixture writer).
#
#   physics_writer.py OUTDIR   writes, each in both byte orders (suffix -le and -be):
#     physics-v2   format 15 without type trees: physics managers at local IDs 1 (every field set),
#                  2 (solver count 0, contact offset 0), 3 (solver count 250); rigid bodies at 4 (every
#                  field set) and 5 (mass 0)
#     physics-v1   format 15 with the stored trees of transfer version 1: a physics manager at 1 naming
#                  its bounce threshold "m_BounceTreshold" and its trigger policy "m_RaycastsHitTriggers"
#                  (false); rigid bodies at 2 ("m_FreezeRotation" true) and 3 (false)
#     physics-v2t  format 15 with the stored trees of transfer version 2: the objects of physics-v2
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'Files', 'SerializedFiles'))
import fixture_writer  # noqa: E402

PHYSICS_MANAGER = 55
RIGIDBODY = 54


class Out:
    def __init__(self, order):
        self.order = order
        self.data = bytearray()

    def put(self, fmt, *values):
        self.data += struct.pack(self.order + fmt, *values)

    def byte(self, value):
        self.data.append(value)

    def align(self):
        while len(self.data) % 4:
            self.data.append(0)


def physics_manager(order, gravity=(0.0, -9.81, 0.0), bounce=2.0, sleep=0.005, offset=0.01, solver=6,
                    queries=True, adaptive=False, matrix=(0xFFFFFFFF,) * 32):
    o = Out(order)
    o.put('fff', *gravity)
    o.put('iq', 0, 0)           # no default material
    o.put('f', bounce)
    o.put('f', sleep)
    o.put('f', offset)
    o.put('i', solver)
    o.byte(1 if queries else 0)
    o.byte(1 if adaptive else 0)
    o.align()
    o.put('i', len(matrix))
    for row in matrix:
        o.put('I', row)
    return bytes(o.data)


def rigidbody(order, mass=1.0, drag=0.0, angular=0.05, gravity=True, kinematic=False, interpolate=0,
              constraints=0, detection=0, version=2, freeze=False):
    o = Out(order)
    o.put('iq', 0, 0)           # no game object
    o.put('fff', mass, drag, angular)
    o.byte(1 if gravity else 0)
    o.byte(1 if kinematic else 0)
    o.byte(interpolate)
    o.align()
    if version == 1:
        o.byte(1 if freeze else 0)
        o.align()
    else:
        o.put('i', constraints)
    o.put('i', detection)
    return bytes(o.data)


def pptr(depth, type_name, name):
    return [(depth, type_name, name, 12, 0, 1, 0), (depth + 1, 'int', 'm_FileID', 4, 0, 1, 0),
            (depth + 1, 'SInt64', 'm_PathID', 8, 0, 1, 0)]


def manager_tree(version):
    bounce = 'm_BounceTreshold' if version == 1 else 'm_BounceThreshold'
    queries = 'm_RaycastsHitTriggers' if version == 1 else 'm_QueriesHitTriggers'
    return ([(0, 'PhysicsManager', 'Base', -1, 0, version, 0x8000),
             (1, 'Vector3f', 'm_Gravity', 12, 0, 1, 0x800),
             (2, 'float', 'x', 4, 0, 1, 0), (2, 'float', 'y', 4, 0, 1, 0), (2, 'float', 'z', 4, 0, 1, 0)]
            + pptr(1, 'PPtr<PhysicMaterial>', 'm_DefaultMaterial')
            + [(1, 'float', bounce, 4, 0, 1, 0x800), (1, 'float', 'm_SleepThreshold', 4, 0, 1, 0),
               (1, 'float', 'm_DefaultContactOffset', 4, 0, 1, 0), (1, 'int', 'm_SolverIterationCount', 4, 0, 1, 0),
               (1, 'bool', queries, 1, 0, 1, 0), (1, 'bool', 'm_EnableAdaptiveForce', 1, 0, 1, 0x4000),
               (1, 'vector', 'm_LayerCollisionMatrix', -1, 0, 1, 1), (2, 'Array', 'Array', -1, 1, 1, 1),
               (3, 'int', 'size', 4, 0, 1, 1), (3, 'unsigned int', 'data', 4, 0, 1, 1)])


def rigidbody_tree(version):
    last = (1, 'bool', 'm_FreezeRotation', 1, 0, 1, 0x4000) if version == 1 else (1, 'int', 'm_Constraints', 4, 0, 1, 0x400001)
    return ([(0, 'Rigidbody', 'Base', -1, 0, version, 0x8000)] + pptr(1, 'PPtr<GameObject>', 'm_GameObject')
            + [(1, 'float', 'm_Mass', 4, 0, 1, 0x800), (1, 'float', 'm_Drag', 4, 0, 1, 0x800),
               (1, 'float', 'm_AngularDrag', 4, 0, 1, 0x800), (1, 'bool', 'm_UseGravity', 1, 0, 1, 0x800),
               (1, 'bool', 'm_IsKinematic', 1, 0, 1, 0), (1, 'UInt8', 'm_Interpolate', 1, 0, 1, 0x4000),
               last, (1, 'int', 'm_CollisionDetection', 4, 0, 1, 0)])


def version2_objects(order):
    return [(1, PHYSICS_MANAGER, physics_manager(order, (1.0, -2.0, 3.0), 1.5, 0.25, 0.02, 12, False, True,
                                                 (0xFFFFFFFB, 0xFFFFFFFF, 0x0000FFFF, 0x80000000))),
            (2, PHYSICS_MANAGER, physics_manager(order, solver=0, offset=0.0)),
            (3, PHYSICS_MANAGER, physics_manager(order, solver=250)),
            (4, RIGIDBODY, rigidbody(order, 2.5, 0.5, 0.25, False, True, 2, 0x26, 1)),
            (5, RIGIDBODY, rigidbody(order, mass=0.0))]


def version1_objects(order):
    return [(1, PHYSICS_MANAGER, physics_manager(order, bounce=3.5, queries=False)),
            (2, RIGIDBODY, rigidbody(order, mass=4.0, version=1, freeze=True)),
            (3, RIGIDBODY, rigidbody(order, mass=4.0, version=1, freeze=False))]


def main(outdir):
    for order, suffix in (('<', 'le'), ('>', 'be')):
        def write(name, objects, trees):
            with open(os.path.join(outdir, '%s-%s' % (name, suffix)), 'wb') as f:
                f.write(fixture_writer.serialized_file(15, order, trees is not None, objects, [], tree_table=trees))
        write('physics-v2', version2_objects(order), None)
        write('physics-v1', version1_objects(order), {PHYSICS_MANAGER: manager_tree(1), RIGIDBODY: rigidbody_tree(1)})
        write('physics-v2t', version2_objects(order), {PHYSICS_MANAGER: manager_tree(2), RIGIDBODY: rigidbody_tree(2)})


if __name__ == '__main__':
    main(sys.argv[1])
