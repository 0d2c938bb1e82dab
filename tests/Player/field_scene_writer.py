#!/usr/bin/python3
"""Writes the script fields scene's level and shared assets with Python's struct module alone, apart from
the engine's writers, for the scripted player to load beside the baked global managers.

usage: field_scene_writer.py OUTDIR le | be | matching | longer | events | seeds | mutual

  sharedassets0.assets  1 preload table "preload", 2 script "Keeper" (Squad, FieldScripts.dll)
  level0                20 game object "Keeper" with transform 21 and behaviour 22 (script
                        sharedassets0.assets 2), then 30 game object "Defender" with transform 31
The behaviour's fields are those of Content/FieldData/fields.desc. "le" and "be" store no type trees and
the fields in the class's order, in that byte order; "matching" (little-endian) stores type trees, and the
behaviour's lists its fields in another order, renames none, adds a field "retired" the class does not
have and leaves out "untouched", so the data is read through its stored tree. "longer" is "le" with 4 bytes after the behaviour's fields
that no field of the class reads. In every form the behaviour's
"rival" names the defender, stored after the behaviour, and "partner" the keeper's transform, stored before.

"events" (little-endian, type trees) writes instead a level of one game object "Stand" (20, transform 21)
with the crowd's behaviour 22 (script sharedassets0.assets 3) and the announcer's 23 (script 4), whose
float event "changed" stores the listeners of Content/FieldData/fields.desc's stand under the names older
data used ("m_PersistentListeners", "m_Listeners", "instance", "methodName", "mode", "arguments",
"objectArgument", "objectArgumentAssemblyTypeName", "intArgument", "floatArgument", "stringArgument",
"enabled"). Both behaviours share one stored layout: the crowd's event is empty, and the crowd's class has no
such field, so the matching reader skips it. The object arguments name the stand's game object and
transform.

"mutual" (little-endian, type trees) writes instead a level of two game objects whose kits (script
sharedassets0.assets 4, Squad.Kit) name each other: "Home" (20, transform 21, kit 22, whose "coach" names
the away kit stored after it, "helper" nothing, "captains" the away transform, nothing and the home
transform, "last" 1), then "Away" (30, transform 31, kit 32 whose "coach" names the home kit stored before
it and "helper" behaviour 33, stored after it, whose script the shared assets do not have, so it never
gets an instance; "captains" is empty, "last" 2). Both kits share one stored layout of those four fields;
the matching reader leaves the kit's other fields as the class makes them.

"seeds" writes the announcer's data as fuzz seeds into OUTDIR's streamed/, matching/ and script_fields/
folders (fuzz/corpus): the whole behaviour for the streamed reader's MonoBehaviour, the same under the
stored tree of the former names for the matching reader, and the event's script-field bytes alone for the
script-field target's announcer, through its streamed and its matching reader.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'Files', 'SerializedFiles'))
import fixture_writer  # noqa: E402

CLASS_GAME_OBJECT = 1
CLASS_TRANSFORM = 4
CLASS_MONO_BEHAVIOUR = 114
CLASS_MONO_SCRIPT = 115
CLASS_PRELOAD_DATA = 150

# Each field: (name, node list builder, writer). Strings pad to 4, as do a bool's byte and its array.
def int_field(name, value):
    return name, [(0, 'int', name, 4, 0, 1, 0x800)], lambda s: s.put('i', value)


def float_field(name, value):
    return name, [(0, 'float', name, 4, 0, 1, 0x800)], lambda s: s.put('f', value)


def bool_field(name, value):
    def write(s):
        s.put('B', value)
        s.align()
    # A script's bool is stored as a byte, marked as a bool by its meta flag 0x100.
    return name, [(0, 'UInt8', name, 1, 0, 1, 0x4900)], write


def string_nodes(depth, name, flags):
    return [(depth, 'string', name, -1, 0, 1, flags | 0x8000), (depth + 1, 'Array', 'Array', -1, 1, 1, 0x4001 | (flags & 0x800)),
            (depth + 2, 'int', 'size', 4, 0, 1, 1 | (flags & 0x800)), (depth + 2, 'char', 'data', 1, 0, 1, 1 | (flags & 0x800))]


def string_field(name, value):
    return name, string_nodes(0, name, 0x800), lambda s: s.string(value)


def vector3_field(name, value):
    nodes = [(0, 'Vector3f', name, 12, 0, 1, 0x200800)] + [(1, 'float', axis, 4, 0, 1, 0x200800) for axis in 'xyz']
    return name, nodes, lambda s: s.put('fff', *value)


def int_array_field(name, values):
    nodes = [(0, 'vector', name, -1, 0, 1, 0x800), (1, 'Array', 'Array', -1, 1, 1, 0x800),
             (2, 'int', 'size', 4, 0, 1, 0x800), (2, 'int', 'data', 4, 0, 1, 0x800)]

    def write(s):
        s.put('i', len(values))
        for value in values:
            s.put('i', value)
    return name, nodes, write


def string_list_field(name, values):
    nodes = [(0, 'vector', name, -1, 0, 1, 0x8800), (1, 'Array', 'Array', -1, 1, 1, 0x8800),
             (2, 'int', 'size', 4, 0, 1, 0x800)] + string_nodes(2, 'data', 0x800)

    def write(s):
        s.put('i', len(values))
        for value in values:
            s.string(value)
    return name, nodes, write


def reference_field(name, class_name, path_id):
    nodes = [(0, 'PPtr<$%s>' % class_name, name, 12, 0, 1, 0x800), (1, 'int', 'm_FileID', 4, 0, 1, 0x801),
             (1, 'SInt64', 'm_PathID', 8, 0, 1, 0x801)]
    return name, nodes, lambda s: s.pptr(0, path_id)


FIELDS = [
    int_field('shirt', -17),
    float_field('reach', 2.375),
    bool_field('ready', 1),
    string_field('nickname', 'Safe Hands'),
    vector3_field('stance', (0.5, -1.25, 3.0)),
    int_array_field('saves', [4, 0, -2147483648, 2147483647]),
    string_list_field('chants', ['one more', 'two']),
    reference_field('partner', 'Transform', 21),
    reference_field('rival', 'GameObject', 30),
    reference_field('spare', 'Transform', 0),
    int_field('untouched', 0),
]
# The stored layout of the "matching" form: another order, an extra field, one field left out.
MATCHING_FIELDS = [FIELDS[i] for i in (6, 0, 9, 4, 1, 7, 3, 5, 2, 8)] + [int_field('retired', 99)]

PPTR_NODES = lambda depth, name, flags: [(depth, 'PPtr<Object>', name, 12, 0, 1, flags),
                                         (depth + 1, 'int', 'm_FileID', 4, 0, 1, flags | 1),
                                         (depth + 1, 'SInt64', 'm_PathID', 8, 0, 1, flags | 1)]


def behaviour(order, fields):
    s = fixture_writer.Stream(order)
    s.pptr(0, 20)      # game object
    s.put('B', 1)      # enabled
    s.align()
    s.pptr(1, 2)       # script: sharedassets0.assets 2
    s.string('')       # name
    for _, _, write in fields:
        write(s)
    nodes = [(0, 'MonoBehaviour', 'Base', -1, 0, 1, 0x8000)] + PPTR_NODES(1, 'm_GameObject', 0x10040) + [
        (1, 'UInt8', 'm_Enabled', 1, 0, 1, 0x4101)] + PPTR_NODES(1, 'm_Script', 0) + string_nodes(1, 'm_Name', 0x4001)
    for _, field_nodes, _ in fields:
        nodes += [(depth + 1, t, n, size, arr, v, flags) for depth, t, n, size, arr, v, flags in field_nodes]
    return bytes(s.data), nodes


def game_object(order, name, components):
    s = fixture_writer.Stream(order)
    s.put('i', len(components))
    for class_id, path_id in components:
        s.put('i', class_id)
        s.pptr(0, path_id)
    s.put('I', 0)      # layer
    s.string(name)
    s.put('H', 0)      # tag
    s.put('B', 1)      # active
    return bytes(s.data)


GAME_OBJECT_NODES = [(0, 'GameObject', 'Base', -1, 0, 4, 0x8000), (1, 'vector', 'm_Component', -1, 0, 1, 0x40),
                     (2, 'Array', 'Array', -1, 1, 1, 0x40), (3, 'int', 'size', 4, 0, 1, 0x40),
                     (3, 'pair', 'data', -1, 0, 1, 0x40), (4, 'int', 'first', 4, 0, 1, 0x40)] + \
    PPTR_NODES(4, 'second', 0x40) + [(1, 'unsigned int', 'm_Layer', 4, 0, 1, 0)] + \
    string_nodes(1, 'm_Name', 0) + [(1, 'UInt16', 'm_Tag', 2, 0, 1, 0), (1, 'bool', 'm_IsActive', 1, 0, 1, 0)]


def transform(order, game_object_id):
    s = fixture_writer.Stream(order)
    s.pptr(0, game_object_id)
    s.put('ffff', 0.0, 0.0, 0.0, 1.0)
    s.put('fff', 0.0, 0.0, 0.0)
    s.put('fff', 1.0, 1.0, 1.0)
    s.put('i', 0)      # children
    s.pptr(0, 0)       # father
    return bytes(s.data)


def floats(depth, type_name, name, axes):
    return [(depth, type_name, name, 4 * len(axes), 0, 1, 0)] + [(depth + 1, 'float', a, 4, 0, 1, 0) for a in axes]


TRANSFORM_NODES = [(0, 'Transform', 'Base', -1, 0, 1, 0x8000)] + PPTR_NODES(1, 'm_GameObject', 0x10040) + \
    floats(1, 'Quaternionf', 'm_LocalRotation', 'xyzw') + floats(1, 'Vector3f', 'm_LocalPosition', 'xyz') + \
    floats(1, 'Vector3f', 'm_LocalScale', 'xyz') + [(1, 'vector', 'm_Children', -1, 0, 1, 0),
                                                     (2, 'Array', 'Array', -1, 1, 1, 0), (3, 'int', 'size', 4, 0, 1, 0)] + \
    PPTR_NODES(3, 'data', 0) + PPTR_NODES(1, 'm_Father', 0)


def mono_script(order, name, namespace, assembly):
    s = fixture_writer.Stream(order)
    s.string(name)
    s.put('i', 0)      # execution order
    s.data += bytes(16)
    s.string(name)
    s.string(namespace)
    s.string(assembly)
    s.put('B', 0)
    return bytes(s.data)


def preload_data(order, name):
    s = fixture_writer.Stream(order)
    s.string(name)
    s.put('i', 0)
    s.put('i', 0)
    return bytes(s.data)


# The stand's listeners: (target path ID, method, mode, object argument path ID, its type name, int, float,
# string, bool, call state).
LISTENERS = [
    (22, 'Cheer', 0, 0, '', 0, 0.0, '', 0, 2),
    (22, 'Clap', 1, 0, '', 0, 0.0, '', 0, 2),
    (22, 'Wave', 2, 20, '', 0, 0.0, '', 0, 2),
    (22, 'Point', 2, 21, 'OrvexEngine.Transform', 0, 0.0, '', 0, 1),
    (22, 'Count', 3, 0, '', 11, 0.0, '', 0, 2),
    (22, 'Cheer', 4, 0, '', 0, 0.25, '', 0, 2),
    (22, 'Chant', 5, 0, '', 0, 0.0, 'encore', 0, 2),
    (22, 'Stand', 6, 0, '', 0, 0.0, '', 1, 2),
    (22, 'Clap', 1, 0, '', 0, 0.0, '', 0, 0),
    (22, 'Cheer', 7, 0, '', 0, 0.0, '', 0, 2),
]
EVENT_TYPE_NAME = 'Squad.ValueEvent, FieldScripts, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null'


def event_nodes():
    """The event's stored layout under its former names, from depth 0."""
    def pptr(depth, name):
        return [(depth, 'PPtr<$Object>', name, 12, 0, 1, 0x800), (depth + 1, 'int', 'm_FileID', 4, 0, 1, 0x801),
                (depth + 1, 'SInt64', 'm_PathID', 8, 0, 1, 0x801)]
    call = [(3, 'Generic Mono', 'data', -1, 0, 1, 0x8800)] + pptr(4, 'instance') + string_nodes(4, 'methodName', 0x800) + [
        (4, 'int', 'mode', 4, 0, 1, 0x800), (4, 'ArgumentCache', 'arguments', -1, 0, 1, 0x8800)] + pptr(5, 'objectArgument') + \
        string_nodes(5, 'objectArgumentAssemblyTypeName', 0x800) + [(5, 'int', 'intArgument', 4, 0, 1, 0x800),
                                                                 (5, 'float', 'floatArgument', 4, 0, 1, 0x800)] + \
        string_nodes(5, 'stringArgument', 0x800) + [(5, 'UInt8', 'm_BoolArgument', 1, 0, 1, 0x4900),
                                                    (4, 'int', 'enabled', 4, 0, 1, 0x800)]
    return [(0, 'ValueEvent', 'changed', -1, 0, 1, 0x8800), (1, 'PersistentCallGroup', 'm_PersistentListeners', -1, 0, 1, 0x8800),
            (2, 'PersistentCall', 'm_Listeners', -1, 0, 1, 0x8800), (3, 'Array', 'Array', -1, 1, 1, 0x8800),
            (4, 'int', 'size', 4, 0, 1, 0x800)] + [(d + 1, t, n, size, a, v, f) for d, t, n, size, a, v, f in call] + \
        string_nodes(1, 'm_TypeName', 0x800)


def event_field(listeners):
    def write(s):
        s.put('i', len(listeners))
        for target, method, mode, argument, type_name, integer, number, text, flag, state in listeners:
            s.pptr(0, target)
            s.string(method)
            s.put('i', mode)
            s.pptr(0, argument)
            s.string(type_name)
            s.put('i', integer)
            s.put('f', number)
            s.string(text)
            s.put('B', flag)
            s.align()
            s.put('i', state)
        s.string(EVENT_TYPE_NAME)
    return 'changed', event_nodes(), write


def stand_behaviour(script_path_id, listeners):
    s = fixture_writer.Stream('<')
    s.pptr(0, 20)      # game object
    s.put('B', 1)      # enabled
    s.align()
    s.pptr(1, script_path_id)
    s.string('')       # name
    _, nodes, write = event_field(listeners)
    write(s)
    root = [(0, 'MonoBehaviour', 'Base', -1, 0, 1, 0x8000)] + PPTR_NODES(1, 'm_GameObject', 0x10040) + [
        (1, 'UInt8', 'm_Enabled', 1, 0, 1, 0x4101)] + PPTR_NODES(1, 'm_Script', 0) + string_nodes(1, 'm_Name', 0x4001)
    return bytes(s.data), root + [(d + 1, t, n, size, a, v, f) for d, t, n, size, a, v, f in nodes]


def write_events(outdir):
    crowd, nodes = stand_behaviour(3, [])
    announcer, _ = stand_behaviour(4, LISTENERS)
    level = fixture_writer.serialized_file(15, '<', True, [
        (20, CLASS_GAME_OBJECT, game_object('<', 'Stand', [(CLASS_TRANSFORM, 21), (CLASS_MONO_BEHAVIOUR, 22),
                                                            (CLASS_MONO_BEHAVIOUR, 23)])),
        (21, CLASS_TRANSFORM, transform('<', 20)),
        (22, CLASS_MONO_BEHAVIOUR, crowd),
        (23, CLASS_MONO_BEHAVIOUR, announcer),
    ], ['sharedassets0.assets'], tree_table={CLASS_GAME_OBJECT: GAME_OBJECT_NODES, CLASS_TRANSFORM: TRANSFORM_NODES,
                                              CLASS_MONO_BEHAVIOUR: nodes})
    shared = fixture_writer.serialized_file(15, '<', False, [
        (1, CLASS_PRELOAD_DATA, preload_data('<', 'preload')),
        (2, CLASS_MONO_SCRIPT, mono_script('<', 'Keeper', 'Squad', 'FieldScripts.dll')),
        (3, CLASS_MONO_SCRIPT, mono_script('<', 'Crowd', 'Squad', 'FieldScripts.dll')),
        (4, CLASS_MONO_SCRIPT, mono_script('<', 'Announcer', 'Squad', 'FieldScripts.dll')),
    ], [])
    with open(os.path.join(outdir, 'level0'), 'wb') as f:
        f.write(level)
    with open(os.path.join(outdir, 'sharedassets0.assets'), 'wb') as f:
        f.write(shared)


def reference_array_field(name, class_name, path_ids):
    nodes = [(0, 'vector', name, -1, 0, 1, 0x800), (1, 'Array', 'Array', -1, 1, 1, 0x800),
             (2, 'int', 'size', 4, 0, 1, 0x800), (2, 'PPtr<$%s>' % class_name, 'data', 12, 0, 1, 0x800),
             (3, 'int', 'm_FileID', 4, 0, 1, 0x801), (3, 'SInt64', 'm_PathID', 8, 0, 1, 0x801)]

    def write(s):
        s.put('i', len(path_ids))
        for path_id in path_ids:
            s.pptr(0, path_id)
    return name, nodes, write


def kit_behaviour(game_object_id, script_path_id, fields):
    s = fixture_writer.Stream('<')
    s.pptr(0, game_object_id)
    s.put('B', 1)      # enabled
    s.align()
    s.pptr(1, script_path_id)
    s.string('')       # name
    for _, _, write in fields:
        write(s)
    nodes = [(0, 'MonoBehaviour', 'Base', -1, 0, 1, 0x8000)] + PPTR_NODES(1, 'm_GameObject', 0x10040) + [
        (1, 'UInt8', 'm_Enabled', 1, 0, 1, 0x4101)] + PPTR_NODES(1, 'm_Script', 0) + string_nodes(1, 'm_Name', 0x4001)
    for _, field_nodes, _ in fields:
        nodes += [(depth + 1, t, n, size, arr, v, flags) for depth, t, n, size, arr, v, flags in field_nodes]
    return bytes(s.data), nodes


def write_mutual(outdir):
    def kit_fields(coach, helper, captains, last):
        return [reference_field('coach', 'MonoBehaviour', coach), reference_field('helper', 'MonoBehaviour', helper),
                reference_array_field('captains', 'Transform', captains), int_field('last', last)]
    home, nodes = kit_behaviour(20, 4, kit_fields(32, 0, [31, 0, 21], 1))
    away, _ = kit_behaviour(30, 4, kit_fields(22, 33, [], 2))
    # The script it names is not in the shared assets, so its fields are not read.
    scriptless, _ = kit_behaviour(30, 9, kit_fields(0, 0, [], 0))
    level = fixture_writer.serialized_file(15, '<', True, [
        (20, CLASS_GAME_OBJECT, game_object('<', 'Home', [(CLASS_TRANSFORM, 21), (CLASS_MONO_BEHAVIOUR, 22)])),
        (21, CLASS_TRANSFORM, transform('<', 20)),
        (22, CLASS_MONO_BEHAVIOUR, home),
        (30, CLASS_GAME_OBJECT, game_object('<', 'Away', [(CLASS_TRANSFORM, 31), (CLASS_MONO_BEHAVIOUR, 32),
                                                           (CLASS_MONO_BEHAVIOUR, 33)])),
        (31, CLASS_TRANSFORM, transform('<', 30)),
        (32, CLASS_MONO_BEHAVIOUR, away),
        (33, CLASS_MONO_BEHAVIOUR, scriptless),
    ], ['sharedassets0.assets'], tree_table={CLASS_GAME_OBJECT: GAME_OBJECT_NODES, CLASS_TRANSFORM: TRANSFORM_NODES,
                                              CLASS_MONO_BEHAVIOUR: nodes})
    shared = fixture_writer.serialized_file(15, '<', False, [
        (1, CLASS_PRELOAD_DATA, preload_data('<', 'preload')),
        (4, CLASS_MONO_SCRIPT, mono_script('<', 'Kit', 'Squad', 'FieldScripts.dll')),
    ], [])
    with open(os.path.join(outdir, 'level0'), 'wb') as f:
        f.write(level)
    with open(os.path.join(outdir, 'sharedassets0.assets'), 'wb') as f:
        f.write(shared)


# The fuzz targets' first byte for a MonoBehaviour (fuzz/SerializedClasses.h) and for the script-field
# target's announcer (bit 2; bits 0-1 the reader).
FUZZ_MONO_BEHAVIOUR = 15
FUZZ_ANNOUNCER = 4


def write_seeds(outdir):
    data, nodes = stand_behaviour(4, LISTENERS)
    tree = fixture_writer.tree_blob(nodes, '<')
    _, _, write = event_field(LISTENERS)
    fields = fixture_writer.Stream('<')
    write(fields)
    seeds = {
        ('streamed', 'events-python'): bytes([FUZZ_MONO_BEHAVIOUR, 0]) + data,
        ('matching', 'events-python-former-names'): bytes([FUZZ_MONO_BEHAVIOUR, 0]) + struct.pack('<I', len(tree)) + tree + data,
        ('script_fields', 'events-python-streamed'): bytes([FUZZ_ANNOUNCER | 0]) + bytes(fields.data),
        ('script_fields', 'events-python-matching'): bytes([FUZZ_ANNOUNCER | 2]) + bytes(fields.data),
    }
    for (target, name), seed in seeds.items():
        os.makedirs(os.path.join(outdir, target), exist_ok=True)
        with open(os.path.join(outdir, target, name), 'wb') as f:
            f.write(seed)


def main():
    outdir, form = sys.argv[1], sys.argv[2]
    if form == 'events':
        write_events(outdir)
        return
    if form == 'seeds':
        write_seeds(outdir)
        return
    if form == 'mutual':
        write_mutual(outdir)
        return
    order = '>' if form == 'be' else '<'
    trees = form == 'matching'
    data, nodes = behaviour(order, MATCHING_FIELDS if trees else FIELDS)
    if form == 'longer':
        data += struct.pack('<i', 7)
    level = fixture_writer.serialized_file(15, order, trees, [
        (20, CLASS_GAME_OBJECT, game_object(order, 'Keeper', [(CLASS_TRANSFORM, 21), (CLASS_MONO_BEHAVIOUR, 22)])),
        (21, CLASS_TRANSFORM, transform(order, 20)),
        (22, CLASS_MONO_BEHAVIOUR, data),
        (30, CLASS_GAME_OBJECT, game_object(order, 'Defender', [(CLASS_TRANSFORM, 31)])),
        (31, CLASS_TRANSFORM, transform(order, 30)),
    ], ['sharedassets0.assets'], tree_table={CLASS_GAME_OBJECT: GAME_OBJECT_NODES, CLASS_TRANSFORM: TRANSFORM_NODES,
                                              CLASS_MONO_BEHAVIOUR: nodes})
    shared = fixture_writer.serialized_file(15, order, False, [
        (1, CLASS_PRELOAD_DATA, preload_data(order, 'preload')),
        (2, CLASS_MONO_SCRIPT, mono_script(order, 'Keeper', 'Squad', 'FieldScripts.dll')),
    ], [])
    with open(os.path.join(outdir, 'level0'), 'wb') as f:
        f.write(level)
    with open(os.path.join(outdir, 'sharedassets0.assets'), 'wb') as f:
        f.write(shared)


if __name__ == '__main__':
    main()
