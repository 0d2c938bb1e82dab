# Reads the kit's 16-bit capture apart from the engine, with Python's wave module and numpy, and prints
# one line: the index of the first frame that is not silent (-1 when none is), then the peak magnitude
# (a fraction of full scale) of every frame range given.
#   capture_windows.py FILE [START END]...
import sys
import wave

import numpy


def main(argv):
    with wave.open(argv[1], 'rb') as w:
        if w.getsampwidth() != 2:
            print('unexpected sample width %d' % w.getsampwidth())
            return 1
        channels = w.getnchannels()
        data = w.readframes(w.getnframes())
    samples = numpy.frombuffer(data, dtype='<i2').astype(numpy.float64) / 32767.0
    frames = samples[:samples.shape[0] // channels * channels].reshape(-1, channels)
    sounding = numpy.flatnonzero(numpy.any(frames != 0.0, axis=1))
    fields = [str(int(sounding[0]) if sounding.size else -1)]
    ranges = [int(v) for v in argv[2:]]
    for start, end in zip(ranges[0::2], ranges[1::2]):
        window = frames[start:end]
        fields.append('%.6f' % (float(numpy.max(numpy.abs(window))) if window.size else -1.0))
    print(' '.join(fields))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
