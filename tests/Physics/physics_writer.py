# Writes serialized files of the 3D physics classes with Python's struct module alone, apart from the
# engine's writers (the file framing comes from the serialized-file fixture writer).
#
#   physics_writer.py OUTDIR   writes, each in both byte orders (suffix -le and -be):
#     physics-v2   format 15 without type trees: physics managers at local IDs 1 (every field set),
#                  2 (solver count 0, contact offset 0), 3 (solver count 250); rigid bodies at 4 (every
#                  field set) and 5 (mass 0); a box collider at 6, a sphere collider at 7 and a capsule
#                  collider at 8 (every field set); a physic material at 9 (every field set, bounciness 1.5);
#                  a character controller at 10 (every field set); a character joint at 11 (every
#                  field set); a mesh collider at 12 (convex, a trigger, no mesh); a cloth at 13 (every
#                  field set, two particle records, the capsule collider at 8 and a sphere pair of the
#                  sphere collider at 7 with itself)
#     physics-v1   format 15 with the stored trees of transfer version 1: a physics manager at 1 naming
#                  its bounce threshold "m_BounceTreshold" and its trigger policy "m_RaycastsHitTriggers"
#                  (false); rigid bodies at 2 ("m_FreezeRotation" true) and 3 (false); a box collider at 4
#                  in the first box layout, half sizes "m_Extents" (0.5, 1, 1.5); a physic material at 5
#                  naming its bounciness "bouncyness" (0.3); a character joint at 6 whose four limits are
#                  "SoftJointLimit_Orvex4" records (each with a spring and a damper) and no limit springs
#     physics-v2t  format 15 with the stored trees of transfer version 2: the objects of physics-v2
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'Files', 'SerializedFiles'))
import fixture_writer  # noqa: E402

PHYSICS_MANAGER = 55
RIGIDBODY = 54
BOX_COLLIDER = 65
SPHERE_COLLIDER = 135
CAPSULE_COLLIDER = 136
CHARACTER_CONTROLLER = 143
PHYSIC_MATERIAL = 134
CHARACTER_JOINT = 144
MESH_COLLIDER = 64
CLOTH = 183
UNCONSTRAINED = 3.4028234663852886e38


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


def collider_head(o, trigger, enabled):
    o.put('iq', 0, 0)           # no game object
    o.put('iq', 0, 0)           # no material
    o.byte(1 if trigger else 0)
    o.byte(1 if enabled else 0)
    o.align()


def box_collider(order, size=(1.0, 1.0, 1.0), center=(0.0, 0.0, 0.0), trigger=False, enabled=True, version=2):
    o = Out(order)
    collider_head(o, trigger, enabled)
    if version == 1:
        o.put('fff', *[v * 0.5 for v in size])
    else:
        o.put('fff', *size)
    o.put('fff', *center)
    return bytes(o.data)


def sphere_collider(order, radius=0.5, center=(0.0, 0.0, 0.0), trigger=False, enabled=True):
    o = Out(order)
    collider_head(o, trigger, enabled)
    o.put('f', radius)
    o.put('fff', *center)
    return bytes(o.data)


def capsule_collider(order, radius=0.5, height=1.0, direction=1, center=(0.0, 0.0, 0.0), trigger=False, enabled=True):
    o = Out(order)
    collider_head(o, trigger, enabled)
    o.put('ffi', radius, height, direction)
    o.put('fff', *center)
    return bytes(o.data)


def character_controller(order, height=2.0, radius=0.3, slope=45.0, step=0.3, skin=0.08, min_move=0.001,
                         center=(0.0, 0.0, 0.0), trigger=False, enabled=True):
    o = Out(order)
    collider_head(o, trigger, enabled)
    o.put('ffffff', height, radius, slope, step, skin, min_move)
    o.put('fff', *center)
    return bytes(o.data)


def mesh_collider(order, convex=False, mesh=(0, 0), trigger=False, enabled=True):
    o = Out(order)
    collider_head(o, trigger, enabled)
    o.byte(1 if convex else 0)
    o.align()
    o.put('iq', *mesh)
    return bytes(o.data)


def physic_material(order, name, dynamic=0.6, static=0.6, bounciness=0.0, friction_combine=0, bounce_combine=0):
    o = Out(order)
    raw = name.encode('utf-8')
    o.put('i', len(raw))
    o.data += raw
    o.align()
    o.put('fff', dynamic, static, bounciness)
    o.put('ii', friction_combine, bounce_combine)
    return bytes(o.data)


def character_joint(order, anchor=(0.0, 0.0, 0.0), axis=(1.0, 0.0, 0.0), auto=True, connected=(0.0, 0.0, 0.0),
                    swing_axis=(0.0, 1.0, 0.0), twist_spring=(0.0, 0.0), low=(-20.0, 0.0, 0.0), high=(70.0, 0.0, 0.0),
                    swing_spring=(0.0, 0.0), swing1=(40.0, 0.0, 0.0), swing2=(40.0, 0.0, 0.0), projection=False,
                    distance=0.1, angle=180.0, force=250.0, torque=40.0, collision=False, preprocessing=True,
                    version=2):
    """Version 1 takes low, high, swing1 and swing2 as (limit, bounciness, spring, damper)."""
    o = Out(order)
    o.put('iq', 0, 0)           # no game object
    o.put('iq', 0, 0)           # no connected body
    o.put('fff', *anchor)
    o.put('fff', *axis)
    o.byte(1 if auto else 0)
    o.align()
    o.put('fff', *connected)
    o.put('fff', *swing_axis)
    if version == 1:
        for record in (low, high, swing1, swing2):
            o.put('ffff', *record)
    else:
        o.put('ff', *twist_spring)
        o.put('fff', *low)
        o.put('fff', *high)
        o.put('ff', *swing_spring)
        o.put('fff', *swing1)
        o.put('fff', *swing2)
    o.byte(1 if projection else 0)
    o.align()
    o.put('ff', distance, angle)
    o.put('ff', force, torque)
    o.byte(1 if collision else 0)
    o.byte(1 if preprocessing else 0)
    return bytes(o.data)


def cloth(order, stretching=1.0, bending=0.0, tethers=True, gravity=True, damping=0.0, external=(0.0, 0.0, 0.0),
          random=(0.0, 0.0, 0.0), velocity_scale=0.5, acceleration_scale=1.0, friction=0.5, mass_scale=0.0,
          continuous=True, virtual=True, solver=120, sleep=0.1, coefficients=(), capsules=(), spheres=(), enabled=True):
    """coefficients: (maxDistance, collisionSphereDistance) pairs; capsules: (file, path) references; spheres:
    pairs of them."""
    o = Out(order)
    o.put('iq', 0, 0)           # no game object
    o.byte(1 if enabled else 0)
    o.align()
    o.put('ff', stretching, bending)
    o.byte(1 if tethers else 0)
    o.byte(1 if gravity else 0)
    o.align()
    o.put('f', damping)
    o.put('fff', *external)
    o.put('fff', *random)
    o.put('ffff', velocity_scale, acceleration_scale, friction, mass_scale)
    o.byte(1 if continuous else 0)
    o.byte(1 if virtual else 0)
    o.align()
    o.put('If', solver, sleep)
    o.put('i', len(coefficients))
    for record in coefficients:
        o.put('ff', *record)
    o.align()
    o.put('i', len(capsules))
    for ref in capsules:
        o.put('iq', *ref)
    o.put('i', len(spheres))
    for first, second in spheres:
        o.put('iq', *first)
        o.put('iq', *second)
    return bytes(o.data)


def pptr(depth, type_name, name, meta=0):
    return [(depth, type_name, name, 12, 0, 1, meta), (depth + 1, 'int', 'm_FileID', 4, 0, 1, 0),
            (depth + 1, 'SInt64', 'm_PathID', 8, 0, 1, 0)]


def vector3(name, meta):
    return [(1, 'Vector3f', name, 12, 0, 1, meta), (2, 'float', 'x', 4, 0, 1, 0), (2, 'float', 'y', 4, 0, 1, 0),
            (2, 'float', 'z', 4, 0, 1, 0)]


def collider_tree(class_name, version, fields):
    return ([(0, class_name, 'Base', -1, 0, version, 0x8000)] + pptr(1, 'PPtr<GameObject>', 'm_GameObject')
            + pptr(1, 'PPtr<PhysicMaterial>', 'm_Material', 0x800)
            + [(1, 'bool', 'm_IsTrigger', 1, 0, 1, 0x800), (1, 'bool', 'm_Enabled', 1, 0, 1, 0x4101)] + fields)


def box_tree(version):
    first = vector3('m_Extents', 0x200800) if version == 1 else vector3('m_Size', 0x200800)
    return collider_tree('BoxCollider', version, first + vector3('m_Center', 0x200000))


def sphere_tree():
    return collider_tree('SphereCollider', 2, [(1, 'float', 'm_Radius', 4, 0, 1, 0x800)] + vector3('m_Center', 0x200000))


def capsule_tree():
    return collider_tree('CapsuleCollider', 1, [(1, 'float', 'm_Radius', 4, 0, 1, 0x800), (1, 'float', 'm_Height', 4, 0, 1, 0x800),
                                                (1, 'int', 'm_Direction', 4, 0, 1, 0)] + vector3('m_Center', 0x200000))


def mesh_collider_tree():
    return collider_tree('MeshCollider', 2, [(1, 'bool', 'm_Convex', 1, 0, 1, 0x4000)] + pptr(1, 'PPtr<Mesh>', 'm_Mesh'))


def character_controller_tree():
    return collider_tree('CharacterController', 2,
                         [(1, 'float', 'm_Height', 4, 0, 1, 0x800), (1, 'float', 'm_Radius', 4, 0, 1, 0x800),
                          (1, 'float', 'm_SlopeLimit', 4, 0, 1, 0x800), (1, 'float', 'm_StepOffset', 4, 0, 1, 0x800),
                          (1, 'float', 'm_SkinWidth', 4, 0, 1, 0x800), (1, 'float', 'm_MinMoveDistance', 4, 0, 1, 0)]
                         + vector3('m_Center', 0x200000))


def material_tree(bounciness_name):
    return [(0, 'PhysicMaterial', 'Base', -1, 0, 1, 0x8000),
            (1, 'string', 'm_Name', -1, 0, 1, 0x8000), (2, 'Array', 'Array', -1, 1, 1, 0x4001),
            (3, 'int', 'size', 4, 0, 1, 1), (3, 'char', 'data', 1, 0, 1, 1),
            (1, 'float', 'dynamicFriction', 4, 0, 1, 0x800), (1, 'float', 'staticFriction', 4, 0, 1, 0x800),
            (1, 'float', bounciness_name, 4, 0, 1, 0x800), (1, 'int', 'frictionCombine', 4, 0, 1, 0),
            (1, 'int', 'bounceCombine', 4, 0, 1, 0)]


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


def joint_tree(version):
    def record(name, type_name, members):
        return ([(1, type_name, name, 4 * len(members), 0, 1, 0)]
                + [(2, 'float', member, 4, 0, 1, 0x800) for member in members])
    limit = ['limit', 'bounciness', 'contactDistance']
    if version == 1:
        old = ['limit', 'bounciness', 'spring', 'damper']
        limits = (record('m_LowTwistLimit', 'SoftJointLimit_Orvex4', old) + record('m_HighTwistLimit', 'SoftJointLimit_Orvex4', old)
                  + record('m_Swing1Limit', 'SoftJointLimit_Orvex4', old) + record('m_Swing2Limit', 'SoftJointLimit_Orvex4', old))
    else:
        limits = (record('m_TwistLimitSpring', 'SoftJointLimitSpring', ['spring', 'damper'])
                  + record('m_LowTwistLimit', 'SoftJointLimit', limit) + record('m_HighTwistLimit', 'SoftJointLimit', limit)
                  + record('m_SwingLimitSpring', 'SoftJointLimitSpring', ['spring', 'damper'])
                  + record('m_Swing1Limit', 'SoftJointLimit', limit) + record('m_Swing2Limit', 'SoftJointLimit', limit))
    return ([(0, 'CharacterJoint', 'Base', -1, 0, version, 0x8000)] + pptr(1, 'PPtr<GameObject>', 'm_GameObject')
            + pptr(1, 'PPtr<Rigidbody>', 'm_ConnectedBody', 0x800) + vector3('m_Anchor', 0x800) + vector3('m_Axis', 0x800)
            + [(1, 'bool', 'm_AutoConfigureConnectedAnchor', 1, 0, 1, 0x4800)] + vector3('m_ConnectedAnchor', 0x800)
            + vector3('m_SwingAxis', 0x200000) + limits
            + [(1, 'bool', 'm_EnableProjection', 1, 0, 1, 0x4000), (1, 'float', 'm_ProjectionDistance', 4, 0, 1, 0),
               (1, 'float', 'm_ProjectionAngle', 4, 0, 1, 0), (1, 'float', 'm_BreakForce', 4, 0, 1, 0),
               (1, 'float', 'm_BreakTorque', 4, 0, 1, 0), (1, 'bool', 'm_EnableCollision', 1, 0, 1, 0),
               (1, 'bool', 'm_EnablePreprocessing', 1, 0, 1, 0)])


def cloth_tree():
    def scalar(type_name, name, size, meta=0):
        return (1, type_name, name, size, 0, 1, meta)

    def array(name, meta, data):
        return [(1, 'vector', name, -1, 0, 1, meta), (2, 'Array', 'Array', -1, 1, 1, meta & ~0x4000),
                (3, 'int', 'size', 4, 0, 1, 0)] + data
    return ([(0, 'Cloth', 'Base', -1, 0, 1, 0x8000)] + pptr(1, 'PPtr<GameObject>', 'm_GameObject')
            + [scalar('UInt8', 'm_Enabled', 1, 0x4101), scalar('float', 'm_StretchingStiffness', 4),
               scalar('float', 'm_BendingStiffness', 4), scalar('bool', 'm_UseTethers', 1),
               scalar('bool', 'm_UseGravity', 1, 0x4000), scalar('float', 'm_Damping', 4)]
            + vector3('m_ExternalAcceleration', 0) + vector3('m_RandomAcceleration', 0)
            + [scalar('float', 'm_WorldVelocityScale', 4), scalar('float', 'm_WorldAccelerationScale', 4),
               scalar('float', 'm_Friction', 4), scalar('float', 'm_CollisionMassScale', 4),
               scalar('bool', 'm_UseContinuousCollision', 1), scalar('bool', 'm_UseVirtualParticles', 1, 0x4000),
               scalar('unsigned int', 'm_SolverFrequency', 4), scalar('float', 'm_SleepThreshold', 4)]
            + array('m_Coefficients', 0x4000, [(3, 'ClothConstrainCoefficients', 'data', 8, 0, 1, 0),
                                               (4, 'float', 'maxDistance', 4, 0, 1, 0),
                                               (4, 'float', 'collisionSphereDistance', 4, 0, 1, 0)])
            + array('m_CapsuleColliders', 0, pptr(3, 'PPtr<CapsuleCollider>', 'data'))
            + array('m_SphereColliders', 0, [(3, 'pair', 'data', 24, 0, 1, 0)]
                    + pptr(4, 'PPtr<SphereCollider>', 'first') + pptr(4, 'PPtr<SphereCollider>', 'second')))


def version2_objects(order):
    return [(1, PHYSICS_MANAGER, physics_manager(order, (1.0, -2.0, 3.0), 1.5, 0.25, 0.02, 12, False, True,
                                                 (0xFFFFFFFB, 0xFFFFFFFF, 0x0000FFFF, 0x80000000))),
            (2, PHYSICS_MANAGER, physics_manager(order, solver=0, offset=0.0)),
            (3, PHYSICS_MANAGER, physics_manager(order, solver=250)),
            (4, RIGIDBODY, rigidbody(order, 2.5, 0.5, 0.25, False, True, 2, 0x26, 1)),
            (5, RIGIDBODY, rigidbody(order, mass=0.0)),
            (6, BOX_COLLIDER, box_collider(order, (1.0, 2.0, 3.0), (0.5, -1.0, 2.0), trigger=True)),
            (7, SPHERE_COLLIDER, sphere_collider(order, 1.25, (0.0, 1.0, 0.0), enabled=False)),
            (8, CAPSULE_COLLIDER, capsule_collider(order, 0.3, 2.5, 2, (1.0, 0.0, 0.0), trigger=True)),
            (9, PHYSIC_MATERIAL, physic_material(order, 'Rubber', 0.25, 0.75, 1.5, 2, 3)),
            (10, CHARACTER_CONTROLLER, character_controller(order, 1.8, 0.4, 50.0, 0.25, 0.05, 0.002, (0.0, 0.9, 0.0))),
            (11, CHARACTER_JOINT, character_joint(order, (0.0, 0.5, 0.0), (0.0, 0.0, 1.0), False, (1.0, 2.0, 3.0),
                                                  (1.0, 0.0, 0.0), (5.0, 0.5), (-30.0, 0.25, 2.0), (60.0, 0.0, 0.0),
                                                  (8.0, 1.0), (35.0, 0.0, 0.0), (0.0, 0.5, 3.0), True, 0.2, 15.0,
                                                  250.0, 40.0, True, False)),
            (12, MESH_COLLIDER, mesh_collider(order, convex=True, trigger=True)),
            (13, CLOTH, cloth(order, 0.75, 0.5, False, True, 0.2, (1.0, 0.0, -2.0), (0.5, 0.5, 0.0), 0.25, 0.75, 0.3,
                              0.1, False, True, 240, 0.2, ((0.0, 0.1), (0.3, UNCONSTRAINED)), ((0, 8),),
                              (((0, 7), (0, 7)),)))]


def version1_objects(order):
    return [(1, PHYSICS_MANAGER, physics_manager(order, bounce=3.5, queries=False)),
            (2, RIGIDBODY, rigidbody(order, mass=4.0, version=1, freeze=True)),
            (3, RIGIDBODY, rigidbody(order, mass=4.0, version=1, freeze=False)),
            (4, BOX_COLLIDER, box_collider(order, (1.0, 2.0, 3.0), (0.0, 0.0, 1.0), version=1)),
            (5, PHYSIC_MATERIAL, physic_material(order, 'Old', bounciness=0.3)),
            (6, CHARACTER_JOINT, character_joint(order, low=(-45.0, 0.1, 5.0, 1.0), high=(50.0, 0.2, 8.0, 0.5),
                                                 swing1=(30.0, 0.0, 2.0, 3.0), swing2=(20.0, 0.0, 4.0, 1.0), version=1))]


def main(outdir):
    for order, suffix in (('<', 'le'), ('>', 'be')):
        def write(name, objects, trees):
            with open(os.path.join(outdir, '%s-%s' % (name, suffix)), 'wb') as f:
                f.write(fixture_writer.serialized_file(15, order, trees is not None, objects, [], tree_table=trees))
        write('physics-v2', version2_objects(order), None)
        write('physics-v1', version1_objects(order), {PHYSICS_MANAGER: manager_tree(1), RIGIDBODY: rigidbody_tree(1),
                                                      BOX_COLLIDER: box_tree(1), PHYSIC_MATERIAL: material_tree('bouncyness'),
                                                      CHARACTER_JOINT: joint_tree(1)})
        write('physics-v2t', version2_objects(order), {PHYSICS_MANAGER: manager_tree(2), RIGIDBODY: rigidbody_tree(2),
                                                       BOX_COLLIDER: box_tree(2), SPHERE_COLLIDER: sphere_tree(),
                                                       CAPSULE_COLLIDER: capsule_tree(),
                                                       CHARACTER_CONTROLLER: character_controller_tree(),
                                                       PHYSIC_MATERIAL: material_tree('bounciness'),
                                                       CHARACTER_JOINT: joint_tree(2), MESH_COLLIDER: mesh_collider_tree(),
                                                       CLOTH: cloth_tree()})


if __name__ == '__main__':
    main(sys.argv[1])
