#!/usr/bin/python3
"""Writes stored audio sources with Python's struct module, apart from the engine's writers.

`python3 audio_source_writer.py versions OUTDIR` writes OUTDIR/source-v1-le, -v1-be, -v2-le, -v2-be,
-v3-le and -v3-be: serialized files of format 15 with type trees, holding at local ID 1 an AudioSource
stored in that older layout and at local ID 2 an AudioClip that was a 2D clip in old data (its tree holds
only "m_Name", "m_PreloadAudioData" and "m_Legacy3D"); the source's clip is that clip.
  version 1  the clip, m_PlayOnAwake 1, m_Volume 1, m_Pitch 1.25, m_MinVolume 0, m_MaxVolume 1,
             m_RolloffFactor 1, Loop 1 (nothing else)
  version 2  m_Volume 0.5, MinDistance 2, MaxDistance 50, rolloffMode 2, a rolloff curve with one key at
             (25, 0.75, 0.5, -1), a blend curve of one key (0, 1) and a spread curve with one key at
             (10, 0.25, 0, 0), Priority 64
  version 3  as version 2 but Priority 7 and a rolloff key at (0.5, 0.75, 0.5, -1), with a reverb zone mix
             curve of one key (0, 0.8); no "Spatialize", "DopplerLevel" or "Pan2D"
`python3 audio_source_writer.py clip OUTDIR TONE FRAMES` writes OUTDIR/audiosource_clip.assets (format 15,
no trees): at local ID 1 an AudioClip of FRAMES 16-bit mono frames at 48 kHz whose resource is the WAVE
file TONE, whole, loaded on demand.
`python3 audio_source_writer.py built` prints, in hexadecimal, the stored bytes of the source of
Content/TestData/audiosource.desc (local ID 6 of audiosource.assets).
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'Files', 'SerializedFiles'))
import fixture_writer  # noqa: E402

AUDIO_SOURCE = 82
AUDIO_CLIP = 83
Stream = fixture_writer.Stream
ALIGN = 0x4000


def pptr_nodes(depth, type_name, name):
    return [(depth, type_name, name, 12, 0, 1, 0), (depth + 1, "int", "m_FileID", 4, 0, 1, 0),
            (depth + 1, "SInt64", "m_PathID", 8, 0, 1, 0)]


def curve_nodes(depth, name):
    return [
        (depth, "AnimationCurve", name, -1, 0, 2, 0),
        (depth + 1, "vector", "m_Curve", -1, 0, 1, 0),
        (depth + 2, "Array", "Array", -1, 1, 1, 0),
        (depth + 3, "int", "size", 4, 0, 1, 0),
        (depth + 3, "Keyframe", "data", 16, 0, 1, 0),
        (depth + 4, "float", "time", 4, 0, 1, 0),
        (depth + 4, "float", "value", 4, 0, 1, 0),
        (depth + 4, "float", "inSlope", 4, 0, 1, 0),
        (depth + 4, "float", "outSlope", 4, 0, 1, 0),
        (depth + 1, "int", "m_PreInfinity", 4, 0, 1, 0),
        (depth + 1, "int", "m_PostInfinity", 4, 0, 1, 0),
        (depth + 1, "int", "m_RotationOrder", 4, 0, 1, 0),
    ]


def behaviour_nodes(version):
    return ([(0, "AudioSource", "Base", -1, 0, version, 0x8000)] + pptr_nodes(1, "PPtr<GameObject>", "m_GameObject") +
            [(1, "UInt8", "m_Enabled", 1, 0, 1, ALIGN)])


def put_curve(s, keys):
    s.put("i", len(keys))
    for key in keys:
        s.put("4f", *key)
    s.put("3i", 2, 2, 4)


def put_behaviour(s, game_object=(0, 0)):
    s.pptr(*game_object)
    s.put("B", 1)
    s.align()


# (name, kind, value) in stored order; kind: "pptr", "bool", "bool-align", "int", "float", "curve".
def layout_nodes(fields):
    nodes = []
    for name, kind, _ in fields:
        if kind == "pptr":
            nodes += pptr_nodes(1, "PPtr<AudioClip>" if name == "m_audioClip" else "PPtr<AudioMixerGroup>", name)
        elif kind == "curve":
            nodes += curve_nodes(1, name)
        elif kind in ("bool", "bool-align"):
            nodes.append((1, "bool", name, 1, 0, 1, ALIGN if kind == "bool-align" else 0))
        else:
            nodes.append((1, kind, name, 4, 0, 1, 0))
    return nodes


def put_fields(s, fields):
    for _, kind, value in fields:
        if kind == "pptr":
            s.pptr(*value)
        elif kind == "curve":
            put_curve(s, value)
        elif kind == "bool":
            s.put("?", value)
        elif kind == "bool-align":
            s.put("?", value)
            s.align()
        elif kind == "int":
            s.put("i", value)
        else:
            s.put("f", value)


CLIP = ("m_audioClip", "pptr", (0, 2))
VERSION_FIELDS = {
    1: [CLIP, ("m_PlayOnAwake", "bool-align", True), ("m_Volume", "float", 1.0), ("m_Pitch", "float", 1.25),
        ("m_MinVolume", "float", 0.0), ("m_MaxVolume", "float", 1.0), ("m_RolloffFactor", "float", 1.0),
        ("Loop", "bool-align", True)],
    2: [CLIP, ("m_PlayOnAwake", "bool-align", False), ("m_Volume", "float", 0.5), ("m_Pitch", "float", 1.0),
        ("Loop", "bool", False), ("Mute", "bool-align", False), ("Priority", "int", 64),
        ("MinDistance", "float", 2.0), ("MaxDistance", "float", 50.0), ("rolloffMode", "int", 2),
        ("rolloffCustomCurve", "curve", [(25.0, 0.75, 0.5, -1.0)]), ("panLevelCustomCurve", "curve", []),
        ("spreadCustomCurve", "curve", [(10.0, 0.25, 0.0, 0.0)])],
    3: [CLIP, ("m_PlayOnAwake", "bool-align", False), ("m_Volume", "float", 0.5), ("m_Pitch", "float", 1.0),
        ("Loop", "bool", False), ("Mute", "bool-align", False), ("Priority", "int", 7),
        ("MinDistance", "float", 2.0), ("MaxDistance", "float", 50.0), ("rolloffMode", "int", 2),
        ("BypassEffects", "bool", False), ("BypassListenerEffects", "bool", False),
        ("BypassReverbZones", "bool-align", False),
        ("rolloffCustomCurve", "curve", [(0.5, 0.75, 0.5, -1.0)]), ("panLevelCustomCurve", "curve", []),
        ("spreadCustomCurve", "curve", [(0.2, 0.25, 0.0, 0.0)]),
        ("reverbZoneMixCustomCurve", "curve", [(0.0, 0.8, 0.0, 0.0)])],
}
# Every old source was 3D: its blend curve holds the single key 1.
for _fields in VERSION_FIELDS.values():
    for _i, (_name, _kind, _value) in enumerate(_fields):
        if _name == "panLevelCustomCurve":
            _fields[_i] = (_name, _kind, [(0.0, 1.0, 0.0, 0.0)])

CLIP_TREE = ([(0, "AudioClip", "Base", -1, 0, 1, 0x8000)] + fixture_writer.STRING_NODES(1, "m_Name", ALIGN) +
             [(1, "bool", "m_PreloadAudioData", 1, 0, 1, 0), (1, "bool", "m_Legacy3D", 1, 0, 1, ALIGN)])


def old_source(order, version):
    s = Stream(order)
    put_behaviour(s)
    put_fields(s, VERSION_FIELDS[version])
    return bytes(s.data)


def old_clip(order):
    s = Stream(order)
    s.string("Old2D")
    s.put("??", False, False)
    s.align()
    return bytes(s.data)


def write_versions(outdir):
    for version in (1, 2, 3):
        tree = behaviour_nodes(version) + layout_nodes(VERSION_FIELDS[version])
        for order, suffix in (("<", "le"), (">", "be")):
            objects = [(1, AUDIO_SOURCE, old_source(order, version)), (2, AUDIO_CLIP, old_clip(order))]
            contents = fixture_writer.serialized_file(15, order, True, objects, [],
                                                      tree_table={AUDIO_SOURCE: tree, AUDIO_CLIP: CLIP_TREE})
            with open(os.path.join(outdir, "source-v%d-%s" % (version, suffix)), "wb") as f:
                f.write(contents)


def clip(order, tone, frames):
    """The AudioClip's current layout (as tests/Audio/audio_clip_writer.py writes it)."""
    s = Stream(order)
    s.string("Tone")
    s.put("4i", 0, 1, 48000, 16)
    s.put("f", frames / 48000.0)
    s.put("?", False)
    s.align()
    s.put("i", 0)
    s.put("???", False, False, False)
    s.align()
    s.string(tone)
    s.put("QQ", 0, os.path.getsize(tone))
    s.put("i", 0)
    return bytes(s.data)


def write_clip(outdir, tone, frames):
    contents = fixture_writer.serialized_file(15, "<", False, [(1, AUDIO_CLIP, clip("<", tone, int(frames)))], [])
    with open(os.path.join(outdir, "audiosource_clip.assets"), "wb") as f:
        f.write(contents)


def built():
    """The version-4 layout of the described source: Reset values but for the described fields."""
    s = Stream("<")
    put_behaviour(s, (0, 4))
    fields = [("OutputAudioMixerGroup", "pptr", (0, 0)), ("m_audioClip", "pptr", (1, 1)),
              ("m_PlayOnAwake", "bool-align", True), ("m_Volume", "float", 0.8), ("m_Pitch", "float", 1.0),
              ("Loop", "bool", True), ("Mute", "bool", False), ("Spatialize", "bool-align", False),
              ("Priority", "int", 128), ("DopplerLevel", "float", 1.0), ("MinDistance", "float", 1.0),
              ("MaxDistance", "float", 500.0), ("Pan2D", "float", 0.0), ("rolloffMode", "int", 0),
              ("BypassEffects", "bool", False), ("BypassListenerEffects", "bool", False),
              ("BypassReverbZones", "bool-align", False),
              ("rolloffCustomCurve", "curve", [(0.0, 1.0, 0.0, 0.0), (1.0, 0.0, 0.0, 0.0)]),
              ("panLevelCustomCurve", "curve", [(0.0, 1.0, 0.0, 0.0)]),
              ("spreadCustomCurve", "curve", [(0.0, 0.0, 0.0, 0.0)]),
              ("reverbZoneMixCustomCurve", "curve", [(0.0, 1.0, 0.0, 0.0)])]
    put_fields(s, fields)
    return bytes(s.data)


if __name__ == "__main__":
    if sys.argv[1] == "versions":
        write_versions(sys.argv[2])
    elif sys.argv[1] == "clip":
        write_clip(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        print(built().hex())
