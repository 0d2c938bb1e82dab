# Reads the kit's 16-bit capture apart from the engine, with Python's wave module and numpy, and compares
# two runs of one sound: the first starts before the split frame, the second from it on. Prints the first
# sounding frame of each run, the peak magnitude of the first run (a fraction of full scale) and the
# largest |second + first| over length frames from each start, in 16-bit steps (0 when the second run is
# the first negated exactly).
#   filter_capture.py FILE SPLIT LENGTH
import sys
import wave

import numpy


def main(argv):
    split, length = int(argv[2]), int(argv[3])
    with wave.open(argv[1], 'rb') as w:
        if w.getsampwidth() != 2:
            print('unexpected sample width %d' % w.getsampwidth())
            return 1
        channels = w.getnchannels()
        data = w.readframes(w.getnframes())
    samples = numpy.frombuffer(data, dtype='<i2').astype(numpy.int64)
    frames = samples[:samples.shape[0] // channels * channels].reshape(-1, channels)
    sounding = numpy.any(frames != 0, axis=1)
    first = numpy.flatnonzero(sounding[:split])
    second = numpy.flatnonzero(sounding[split:])
    if first.size == 0 or second.size == 0:
        print('-1 -1 0 -1')
        return 0
    a = int(first[0])
    b = split + int(second[0])
    one = frames[a:a + length]
    two = frames[b:b + length]
    if one.shape != two.shape or one.shape[0] != length:
        print('%d %d 0 -1' % (a, b))
        return 0
    peak = float(numpy.max(numpy.abs(one))) / 32767.0
    difference = int(numpy.max(numpy.abs(two + one)))
    print('%d %d %.6f %d' % (a, b, peak, difference))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
