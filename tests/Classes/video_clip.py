"""The video tests' clip and their check, written apart from the media kit.

  make PATH WIDTH HEIGHT FRAMES FPS [raw]
                                      ffmpeg encodes (lossless FFV1 in Matroska, or with "raw" packed BGRA
                                      rows in AVI) a clip whose frame k is one colour, a function of k alone
  check DUMP FPS FRAMES               checks the texture read-backs of a run: each record is the player's
                                      time in microseconds (int64), the texture's width and height
                                      (int32 each, 0 for no texture) and its RGBA rows; the frame shown at
                                      time t is the first whose time passes t, and none past the last;
                                      at time 0 none yet (the clock has not moved since the start)
Prints "ok" when every record matches, else what differs.
"""
import struct
import subprocess
import sys

import numpy as np


def colour(k):
    return np.array([(k * 20 + 10) % 256, (255 - k * 20) % 256, (k * 53 + 7) % 256], dtype=np.uint8)


def make(path, width, height, frames, fps, codec="ffv1"):
    raw = bytearray()
    for k in range(frames):
        raw += np.tile(colour(k), (height, width, 1)).tobytes()
    output = ["-c:v", "rawvideo", "-pix_fmt", "bgra"] if codec == "raw" else ["-c:v", "ffv1", "-pix_fmt", "bgr0"]
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "%dx%d" % (width, height),
                    "-r", str(fps), "-i", "-"] + output + [path],
                   input=bytes(raw), check=True)


def check(dump, fps, frames):
    data = open(dump, "rb").read()
    at = 0
    records = 0
    while at < len(data):
        time_us, width, height = struct.unpack_from("<qii", data, at)
        at += 16
        # frame j is at j / fps seconds: the first j with j * 10^6 > time_us * fps
        shown = (time_us * fps) // 1000000 + 1
        if time_us == 0:
            if width != 0:
                print("record %d: a texture before the clock moved" % records)
                return
            records += 1
            continue
        if shown >= frames:
            if width != 0:
                print("record %d at %d us: a texture after the last frame" % (records, time_us))
                return
            records += 1
            continue
        if width == 0:
            print("record %d at %d us: no texture, frame %d expected" % (records, time_us, shown))
            return
        pixels = np.frombuffer(data, dtype=np.uint8, count=width * height * 4, offset=at).reshape(height, width, 4)
        at += width * height * 4
        expected = np.concatenate([colour(shown), [255]]).astype(np.uint8)
        if not (pixels == expected).all():
            print("record %d at %d us: frame %d expected %s, got %s" % (records, time_us, shown, expected, pixels[0, 0]))
            return
        records += 1
    print("ok %d" % records)


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6]), *sys.argv[7:8])
    else:
        check(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
