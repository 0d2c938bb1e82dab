#!/usr/bin/python3
"""Writes the stored bytes of an AudioClip with Python's struct module, apart from the engine's writers.

The stream: the name (padded to 4), load type, channels, frequency, bits per sample (32-bit integers),
length (float), tracker flag (padded to 4), sub-sound index, preload, background loading and legacy 3D
flags (padded to 4), the resource (its path padded to 4, then offset and size as 64-bit values) and the
compression format.

`python3 audio_clip_writer.py files OUTDIR` writes OUTDIR/audioclip-le and OUTDIR/audioclip-be, serialized
files of format 15 without type trees holding the sample at local ID 1 and, at local ID 2, a clip whose
resource lies past 4 GiB. `python3 audio_clip_writer.py built` prints, in hexadecimal, the bytes of the
sample, as Content/TestData/audioclip.desc describes it.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'Files', 'SerializedFiles'))
import fixture_writer  # noqa: E402

AUDIO_CLIP = 83
Stream = fixture_writer.Stream


def audio_clip(order, name, load_type, channels, frequency, bits, length, tracker, subsound, preload, background,
               legacy_3d, source, offset, size, compression):
    s = Stream(order)
    s.string(name)
    s.put("4i", load_type, channels, frequency, bits)
    s.put("f", length)
    s.put("?", tracker)
    s.align()
    s.put("i", subsound)
    s.put("???", preload, background, legacy_3d)
    s.align()
    s.string(source)
    s.put("QQ", offset, size)
    s.put("i", compression)
    return bytes(s.data)


def sample(order):
    return audio_clip(order, "Whistle", 1, 2, 44100, 16, 1.25, False, 3, False, True, True,
                      "archive:/CAB-audio/CAB-audio.resource", 0x1234, 0x5678, 2)


def far_clip(order):
    return audio_clip(order, "Far", 0, 1, 22050, 8, 0.5, True, 0, False, False, False, "a.resource",
                      (1 << 32) + 16, 48, 0)


def write_files(outdir):
    for order, suffix in (("<", "le"), (">", "be")):
        objects = [(1, AUDIO_CLIP, sample(order)), (2, AUDIO_CLIP, far_clip(order))]
        with open(os.path.join(outdir, "audioclip-" + suffix), "wb") as f:
            f.write(fixture_writer.serialized_file(15, order, False, objects, []))


if __name__ == "__main__":
    if sys.argv[1] == "files":
        write_files(sys.argv[2])
    else:
        print(sample("<").hex())
