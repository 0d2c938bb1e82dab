# Reads what the audio kit wrote, apart from the kit: a WAV file through Python's wave module, or the raw
# 32-bit float stream SDL's disk audio driver writes, and prints one line about it:
#   channels rate sample-width frames peak frequency
# where peak is the largest magnitude as a fraction of full scale and frequency the strongest component
# of the first channel (Hz). Usage: wav_peer.py wav FILE | wav_peer.py raw FILE CHANNELS RATE
import sys
import wave

import numpy


def describe(samples, channels, rate, width):
    frames = samples.shape[0] // channels
    samples = samples[:frames * channels].reshape(frames, channels)
    peak = float(numpy.max(numpy.abs(samples))) if frames else 0.0
    frequency = 0.0
    if frames > 16:
        spectrum = numpy.abs(numpy.fft.rfft(samples[:, 0] * numpy.hanning(frames)))
        frequency = float(numpy.argmax(spectrum)) * rate / frames
    print('%d %d %d %d %.6f %.3f' % (channels, rate, width, frames, peak, frequency))


def main(argv):
    if argv[1] == 'wav':
        with wave.open(argv[2], 'rb') as w:
            channels, width, rate, frames = w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()
            data = w.readframes(frames)
        if width != 2:
            print('unexpected sample width %d' % width)
            return 1
        samples = numpy.frombuffer(data, dtype='<i2').astype(numpy.float64) / 32767.0
        describe(samples, channels, rate, width)
    else:
        channels, rate = int(argv[3]), int(argv[4])
        samples = numpy.fromfile(argv[2], dtype='<f4').astype(numpy.float64)
        describe(samples, channels, rate, 4)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
