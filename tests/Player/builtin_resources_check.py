#!/usr/bin/python3
"""Checks the built-in resource files of baked data folders, read apart from the engine.

usage: builtin_resources_check.py SHADER_FOLDER DATA_FOLDER...

Every data folder must hold "orvex default resources" and "Resources/orvex_builtin_extra". The first holds
the error shader, the default spot cookie and the six names the resource table answers before it is filled,
each under its local ID, with its class; the second the three of those the table has no row for, under the
same local IDs. Each shader stores the text of its file in SHADER_FOLDER, and "Soft.psd" is a 32x32 Alpha8
texture whose alpha falls linearly from 1 at the centre to 0 at the inscribed circle (numpy's model below).
It also holds the deferred lighting shader and the light volumes "icosphere.fbx", "icosahedron.fbx" and
"pyramid.fbx" (meshes, by name and class). The first also holds the GUI's default skin, "GameSkin/GameSkin.guiskin", a behaviour without game object
whose script is the engine assembly's "OrvexEngine.GUISkin" in the same file.
Prints one line per folder checked; exits 1 with the faults found.
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Files", "SerializedFiles"))
import serialized_reader  # noqa: E402

SHADER, TEXTURE2D, MESH, BEHAVIOUR, SCRIPT = 48, 28, 43, 114, 115
ALPHA8 = 1

# local ID -> (name, class ID, source text for shaders)
DEFAULT = {
    17: ("Internal-ErrorShader.shader", SHADER, "Internal-ErrorShader.shader"),
    105: ("Internal-Halo.shader", SHADER, "Internal-Halo.shader"),
    9000: ("Internal-GUITextureClip.shader", SHADER, "Internal-GUITextureClip.shader"),
    9001: ("Internal-GUITextureClipText.shader", SHADER, "Internal-GUITextureClipText.shader"),
    9002: ("Internal-GUITexture.shader", SHADER, "Internal-GUITexture.shader"),
    9003: ("Internal-GUITextureBlit.shader", SHADER, "Internal-GUITextureBlit.shader"),
    10001: ("Soft.psd", TEXTURE2D, None),
    10800: ("UI/UI-Default.shader", SHADER, "UI-Default.shader"),
    10801: ("UI/UI-DefaultFont.shader", SHADER, "UI-DefaultFont.shader"),
    10802: ("Normal-Diffuse.shader", SHADER, "Normal-Diffuse.shader"),
    10900: ("Internal-DeferredShading.shader", SHADER, "Internal-DeferredShading.shader"),
    10211: ("icosphere.fbx", MESH, None),
    10212: ("icosahedron.fbx", MESH, None),
    10213: ("pyramid.fbx", MESH, None),
}
SKIN = (11000, "GameSkin/GameSkin.guiskin")
SKIN_SCRIPT = (12001, "GUISkin", {"m_ClassName": "GUISkin", "m_Namespace": "OrvexEngine", "m_AssemblyName": "OrvexEngine.dll"})
EXTRA = {local_id: DEFAULT[local_id] for local_id in (10800, 10801, 10802)}
ESSENTIAL = {"Internal-Halo.shader", "Internal-GUITexture.shader", "Soft.psd", "UI/UI-Default.shader",
             "UI/UI-DefaultFont.shader", "Normal-Diffuse.shader"}
assert ESSENTIAL <= {name for name, _, _ in DEFAULT.values()}


def soft_alpha(width, height):
    """Alpha 1 at the centre falling linearly with the distance to 0 at the inscribed circle, sampled at the
    pixel centres, as bytes rounded to nearest."""
    y, x = np.mgrid[0:height, 0:width].astype(np.float64)
    radius = min(width, height) / 2.0
    distance = np.hypot((x + 0.5 - width / 2.0) / radius, (y + 0.5 - height / 2.0) / radius)
    return np.floor(np.clip(1.0 - distance, 0.0, 1.0) * 255.0 + 0.5).astype(np.uint8)


def check_texture(where, fields, faults):
    width, height = fields["m_Width"], fields["m_Height"]
    if (width, height, fields["m_TextureFormat"], fields["m_MipCount"]) != (32, 32, ALPHA8, 1):
        faults.append("%s: %dx%d of format %d with %d levels, not 32x32 Alpha8 with 1" %
                      (where, width, height, fields["m_TextureFormat"], fields["m_MipCount"]))
        return
    pixels = np.frombuffer(fields["image data"], np.uint8)
    if pixels.size != width * height or fields["m_CompleteImageSize"] != width * height:
        faults.append("%s: %d bytes of pixels for %dx%d" % (where, pixels.size, width, height))
        return
    expected = soft_alpha(width, height)
    wrong = np.argwhere(pixels.reshape(height, width) != expected)
    if wrong.size:
        y, x = wrong[0]
        faults.append("%s: %d pixels differ from the fall-off, first (%d, %d): %d, not %d" %
                      (where, len(wrong), x, y, pixels.reshape(height, width)[y, x], expected[y, x]))


def check_skin(path, objects, faults):
    skin, script = objects.get(SKIN[0]), objects.get(SKIN_SCRIPT[0])
    if skin is None or skin.class_id != BEHAVIOUR or skin.fields.get("m_Name") != SKIN[1]:
        faults.append("%s: %d is not the behaviour %r" % (path, SKIN[0], SKIN[1]))
        return
    if skin.fields["m_GameObject"] != {"m_FileID": 0, "m_PathID": 0} or \
            skin.fields["m_Script"] != {"m_FileID": 0, "m_PathID": SKIN_SCRIPT[0]}:
        faults.append("%s: %d has game object %r and script %r" % (path, SKIN[0], skin.fields["m_GameObject"],
                                                                  skin.fields["m_Script"]))
    if script is None or script.class_id != SCRIPT or script.fields.get("m_Name") != SKIN_SCRIPT[1] or \
            any(script.fields.get(key) != value for key, value in SKIN_SCRIPT[2].items()):
        faults.append("%s: %d is not the skin's script %r" % (path, SKIN_SCRIPT[0], SKIN_SCRIPT[2]))


def check_file(path, wanted, shader_folder, faults, skin=False):
    if not os.path.isfile(path):
        faults.append("%s: missing" % path)
        return
    objects = serialized_reader.read_file(path).by_path_id()
    if skin:
        check_skin(path, objects, faults)
    for local_id, (name, class_id, source) in sorted(wanted.items()):
        where = "%s: %d" % (path, local_id)
        obj = objects.get(local_id)
        if obj is None:
            faults.append("%s: no object (%s)" % (where, name))
            continue
        if obj.class_id != class_id or obj.fields.get("m_Name") != name:
            faults.append("%s: class %d named %r, not class %d named %r" %
                          (where, obj.class_id, obj.fields.get("m_Name"), class_id, name))
            continue
        if class_id == TEXTURE2D:
            check_texture(where, obj.fields, faults)
        elif class_id == MESH:
            continue
        else:
            with open(os.path.join(shader_folder, source), encoding="utf-8") as f:
                if obj.fields["m_Script"] != f.read():
                    faults.append("%s: the stored text is not %s's" % (where, source))


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    shader_folder = sys.argv[1]
    faults = []
    for folder in sys.argv[2:]:
        before = len(faults)
        check_file(os.path.join(folder, "orvex default resources"), DEFAULT, shader_folder, faults, skin=True)
        check_file(os.path.join(folder, "Resources", "orvex_builtin_extra"), EXTRA, shader_folder, faults)
        print("%s: %s" % (folder, "ok" if len(faults) == before else "FAULTS"))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
