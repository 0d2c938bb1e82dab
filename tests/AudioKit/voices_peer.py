# Checks a capture against sounds mixed by hand, apart from the kit: the capture and the sounds are read
# with Python's wave module, and each stretch of the capture must equal the sum of the sounds named for
# it, each read from its own frame. Prints the capture's frame count and the largest difference.
#   voices_peer.py CAPTURE SOUND... -- START END INDEX:SHIFT... [-- START END INDEX:SHIFT...]...
# A stretch covers frames START to END (not included); INDEX:SHIFT adds sound INDEX's frame n - SHIFT at
# capture frame n (silence outside the sound). Every channel of the capture must carry the mono sum.
import sys
import wave

import numpy


def read(path):
    with wave.open(path, 'rb') as w:
        if w.getsampwidth() != 2:
            raise SystemExit('unexpected sample width in %s' % path)
        channels = w.getnchannels()
        data = numpy.frombuffer(w.readframes(w.getnframes()), dtype='<i2').astype(numpy.float64) / 32767.0
    return data.reshape(-1, channels)


def main(argv):
    groups = ' '.join(argv[1:]).split(' -- ')
    files = groups[0].split()
    capture = read(files[0])
    sounds = [read(path)[:, 0] for path in files[1:]]
    error = 0.0
    for stretch in groups[1:]:
        words = stretch.split()
        start, end = int(words[0]), int(words[1])
        expected = numpy.zeros(end - start)
        for term in words[2:]:
            index, shift = (int(part) for part in term.split(':'))
            sound = sounds[index]
            n = numpy.arange(start, end) - shift
            inside = (n >= 0) & (n < sound.shape[0])
            expected[inside] += sound[n[inside]]
        got = capture[start:end]
        if got.shape[0] != end - start:
            raise SystemExit('the capture ends at frame %d, before %d' % (capture.shape[0], end))
        error = max(error, float(numpy.max(numpy.abs(got - expected[:, None]))))
    print('%d %.9f' % (capture.shape[0], error))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
