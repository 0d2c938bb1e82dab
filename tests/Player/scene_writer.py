#!/usr/bin/python3
"""Writes a scene data folder with Python's struct module alone, apart from the engine's writers.

usage: scene_writer.py OUTDIR
       scene_writer.py OUTDIR panel

  globalgamemanagers    format 15, little-endian, no type trees: 11 build settings (scenes
                        "Assets/Levels/Intro.scene", "Assets/Levels/Arena.scene"), 13 the resource manager
                        ("props/cone" -> resources.assets 1 and 2 in that order, "Props/Upper" -> 3,
                        "props/flag" -> 2; 1 needs 4 and 2, 2 needs 1)
  resources.assets      1 preload table "Cone", 2 "ConeShadow", 3 "Upper", 4 script "Runner"
  sharedassets0.assets  1 preload table "preload" naming 2, 2 preload table "Ball"
  level0                1 scene settings, 2 render settings, 10 game object "Goal" with transform 11,
                        12 game object "Keeper" with transform 13, 14 game object "Gloves" with
                        transform 15, a child of 13, 20 a time manager (a global manager: skipped)

The "panel" form writes OUTDIR/panel.assets alone (same format): 1 game object "Panel" with rectangle
transform 2 (anchors 0.25 0.5 - 0.75 1, position 10 -5, size 30 20, pivot 0 1), whose children are 3 and
40 (no such object); 3 the rectangle transform of 4, game object "Label"; 5 game object "Frame" with
transform 6, whose only child is 41 (no such object).
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'Files', 'SerializedFiles'))
import fixture_writer  # noqa: E402

ORDER = '<'
CLASS_GAME_OBJECT = 1
CLASS_TRANSFORM = 4
CLASS_TIME_MANAGER = 5
CLASS_SCENE_SETTINGS = 29
CLASS_RENDER_SETTINGS = 104
CLASS_MONO_SCRIPT = 115
CLASS_BUILD_SETTINGS = 141
CLASS_RESOURCE_MANAGER = 147
CLASS_PRELOAD_DATA = 150
CLASS_RECT_TRANSFORM = 224


def stream():
    return fixture_writer.Stream(ORDER)


def game_object(name, components):
    s = stream()
    s.put('i', len(components))
    for class_id, path_id in components:
        s.put('i', class_id)
        s.pptr(0, path_id)
    s.put('I', 0)  # layer
    s.string(name)
    s.put('H', 0)  # tag
    s.put('B', 1)  # active
    return bytes(s.data)


def transform(game_object_id, position, children, father):
    s = stream()
    s.pptr(0, game_object_id)
    s.put('ffff', 0.0, 0.0, 0.0, 1.0)
    s.put('fff', *position)
    s.put('fff', 1.0, 1.0, 1.0)
    s.put('i', len(children))
    for child in children:
        s.pptr(0, child)
    s.pptr(0, father)
    return bytes(s.data)


def rect_transform(game_object_id, children, father):
    return transform(game_object_id, (1.0, 2.0, 3.0), children, father) + struct.pack(
        ORDER + '10f', 0.25, 0.5, 0.75, 1.0, 10.0, -5.0, 30.0, 20.0, 0.0, 1.0)


def render_settings():
    # The reset values: fog off, grey fog, exponential squared, the three ambient colours, skybox
    # ambient, no references, halo 0.5, flares 1 and 3, reflection 128 with one bounce, a zero probe.
    s = stream()
    s.put('B', 0)
    s.align()
    s.put('ffff', 0.5, 0.5, 0.5, 1.0)
    s.put('i', 3)
    s.put('fff', 0.01, 0.0, 300.0)
    s.put('ffff', 0.212, 0.227, 0.259, 1.0)
    s.put('ffff', 0.114, 0.125, 0.133, 1.0)
    s.put('ffff', 0.047, 0.043, 0.035, 1.0)
    s.put('f', 1.0)
    s.put('i', 0)
    s.pptr(0, 0)  # skybox material
    s.put('fff', 0.5, 1.0, 3.0)
    s.pptr(0, 0)  # halo texture
    s.pptr(0, 0)  # spot cookie
    s.put('iii', 0, 128, 1)
    s.put('f', 1.0)
    s.pptr(0, 0)  # custom reflection
    s.put('27f', *([0.0] * 27))
    s.pptr(0, 0)  # generated reflection
    s.pptr(0, 0)  # sun
    return bytes(s.data)


def preload_data(name, assets):
    s = stream()
    s.string(name)
    s.put('i', len(assets))
    for file_id, path_id in assets:
        s.pptr(file_id, path_id)
    s.put('i', 0)
    return bytes(s.data)


def mono_script(name):
    # The script asset's fields after its name: the execution order, the properties hash, the class
    # name, namespace and assembly name, and the editor-script flag.
    s = stream()
    s.string(name)
    s.put('i', 0)
    s.data += bytes(16)
    s.string(name)
    s.string('')
    s.string('Assembly-CSharp.dll')
    s.put('B', 0)
    return bytes(s.data)


def build_settings(scenes):
    s = stream()
    s.put('i', len(scenes))
    for scene in scenes:
        s.string(scene)
    s.put('i', 0)  # preloaded plug-ins
    for flag in (True, False, True, False, False, True, False):
        s.put('B', 1 if flag else 0)
    s.align()
    s.string('5.3.5z7')
    s.string('')
    s.put('i', 0)  # class hashes
    s.put('i', 0)  # script hashes
    s.put('i', 0)  # graphics interfaces
    return bytes(s.data)


def resource_manager(container, dependencies):
    s = stream()
    # The pairs in key order: bytes compared, the shorter key first.
    ordered = sorted(enumerate(container), key=lambda entry: (entry[1][0].encode(), entry[0]))
    s.put('i', len(ordered))
    for _, (path, file_id, path_id) in ordered:
        s.string(path)
        s.pptr(file_id, path_id)
    s.put('i', len(dependencies))
    for (file_id, path_id), needs in dependencies:
        s.pptr(file_id, path_id)
        s.put('i', len(needs))
        for need_file, need_path in needs:
            s.pptr(need_file, need_path)
    return bytes(s.data)


def write(outdir, name, objects, externals):
    with open(os.path.join(outdir, name), 'wb') as f:
        f.write(fixture_writer.serialized_file(15, ORDER, False, sorted(objects), externals))


def write_panel(outdir):
    write(outdir, 'panel.assets', [
        (1, CLASS_GAME_OBJECT, game_object('Panel', [(CLASS_RECT_TRANSFORM, 2)])),
        (2, CLASS_RECT_TRANSFORM, rect_transform(1, [3, 40], 0)),
        (3, CLASS_RECT_TRANSFORM, rect_transform(4, [], 2)),
        (4, CLASS_GAME_OBJECT, game_object('Label', [(CLASS_RECT_TRANSFORM, 3)])),
        (5, CLASS_GAME_OBJECT, game_object('Frame', [(CLASS_TRANSFORM, 6)])),
        (6, CLASS_TRANSFORM, transform(5, (0.0, 0.0, 0.0), [41], 0)),
    ], [])


def main():
    outdir = sys.argv[1]
    if sys.argv[2:] == ['panel']:
        write_panel(outdir)
        return
    resources = 'resources.assets'  # relative to the data folder, as a player's data names its files
    # File index 1 is resources.assets, the only external of globalgamemanagers.
    write(outdir, 'globalgamemanagers', [
        (11, CLASS_BUILD_SETTINGS, build_settings(['Assets/Levels/Intro.scene', 'Assets/Levels/Arena.scene'])),
        (13, CLASS_RESOURCE_MANAGER, resource_manager(
            [('props/cone', 1, 1), ('props/flag', 1, 2), ('Props/Upper', 1, 3), ('props/cone', 1, 2)],
            [((1, 1), [(1, 4), (1, 2)]), ((1, 2), [(1, 1)])])),
    ], [resources])
    write(outdir, 'resources.assets', [
        (1, CLASS_PRELOAD_DATA, preload_data('Cone', [])),
        (2, CLASS_PRELOAD_DATA, preload_data('ConeShadow', [])),
        (3, CLASS_PRELOAD_DATA, preload_data('Upper', [])),
        (4, CLASS_MONO_SCRIPT, mono_script('Runner')),
    ], [])
    write(outdir, 'sharedassets0.assets', [
        (1, CLASS_PRELOAD_DATA, preload_data('preload', [(0, 2)])),
        (2, CLASS_PRELOAD_DATA, preload_data('Ball', [])),
    ], [])
    write(outdir, 'level0', [
        (1, CLASS_SCENE_SETTINGS, b''),
        (2, CLASS_RENDER_SETTINGS, render_settings()),
        (10, CLASS_GAME_OBJECT, game_object('Goal', [(CLASS_TRANSFORM, 11)])),
        (11, CLASS_TRANSFORM, transform(10, (0.0, 0.0, 40.0), [], 0)),
        (12, CLASS_GAME_OBJECT, game_object('Keeper', [(CLASS_TRANSFORM, 13)])),
        (13, CLASS_TRANSFORM, transform(12, (0.0, 0.0, 38.0), [15], 0)),
        (14, CLASS_GAME_OBJECT, game_object('Gloves', [(CLASS_TRANSFORM, 15)])),
        (15, CLASS_TRANSFORM, transform(14, (0.5, 1.0, 0.0), [], 13)),
        (20, CLASS_TIME_MANAGER, struct.pack(ORDER + 'fff', 0.02, 0.25, 1.0)),
    ], [])


if __name__ == '__main__':
    main()
