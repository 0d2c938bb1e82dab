# Compares the samples the kit decoded (raw 32-bit floats, interleaved) with a decoder written apart
# from it, and prints one line: kit-frames reference-frames largest-difference.
#   decoded_peer.py KIT_RAW CHANNELS wav FILE    a WAVE file read with Python's wave module (integer PCM,
#                                                 full scale 2^(bits-1)) or, for 32-bit float, numpy
#   decoded_peer.py KIT_RAW CHANNELS f32 FILE    raw 32-bit floats (what ffmpeg writes with -f f32le)
# The difference is taken over the frames both hold.
import struct
import sys
import wave

import numpy


def read_wav(name):
    with open(name, 'rb') as f:
        head = f.read(64)
    if head[20:22] == struct.pack('<H', 3):
        # The wave module reads integer PCM only: a float file's data chunk is found by hand.
        with open(name, 'rb') as f:
            data = f.read()
        at = 12
        while at + 8 <= len(data):
            tag, size = data[at:at + 4], struct.unpack('<I', data[at + 4:at + 8])[0]
            if tag == b'data':
                return numpy.frombuffer(data[at + 8:at + 8 + size], dtype='<f4').astype(numpy.float64)
            at += 8 + size + (size & 1)
        raise ValueError('no data chunk')
    with wave.open(name, 'rb') as w:
        width, frames = w.getsampwidth(), w.getnframes()
        data = w.readframes(frames)
    if width == 1:
        return (numpy.frombuffer(data, dtype=numpy.uint8).astype(numpy.float64) - 128.0) / 128.0
    if width == 3:
        raw = numpy.frombuffer(data, dtype=numpy.uint8).reshape(-1, 3).astype(numpy.int32)
        values = raw[:, 0] | (raw[:, 1] << 8) | (raw[:, 2] << 16)
        values = numpy.where(values >= 1 << 23, values - (1 << 24), values)
        return values.astype(numpy.float64) / float(1 << 23)
    kind = {2: '<i2', 4: '<i4'}[width]
    return numpy.frombuffer(data, dtype=kind).astype(numpy.float64) / float(1 << (8 * width - 1))


def main(argv):
    channels = int(argv[2])
    kit = numpy.fromfile(argv[1], dtype='<f4').astype(numpy.float64)
    reference = read_wav(argv[4]) if argv[3] == 'wav' else numpy.fromfile(argv[4], dtype='<f4').astype(numpy.float64)
    kit = kit[:kit.shape[0] // channels * channels].reshape(-1, channels)
    reference = reference[:reference.shape[0] // channels * channels].reshape(-1, channels)
    both = min(kit.shape[0], reference.shape[0])
    difference = float(numpy.max(numpy.abs(kit[:both] - reference[:both]))) if both else 0.0
    print('%d %d %.9f' % (kit.shape[0], reference.shape[0], difference))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
