# Reads what the audio kit wrote, apart from the kit: a WAV file through Python's wave module, or the raw
# 32-bit float stream SDL's disk audio driver writes, and prints one line about it:
#   channels rate sample-width frames peak frequency error first
# where peak is the largest magnitude as a fraction of full scale, frequency the strongest component
# of the first channel (Hz), and error the largest difference from a tone given as FREQUENCY AMPLITUDE
# after the stream (-1 without one), and first the index of the first frame that is not silent (-1 when
# none is). Usage: wav_peer.py wav FILE | wav_peer.py raw FILE CHANNELS RATE [FREQUENCY
# AMPLITUDE], where a raw stream's leading silent frames are left out (a device writes silence until its
# first block is mixed) and the tone, a sine from phase 0, is compared from its second frame on, the first
# being silent itself.
import sys
import wave

import numpy


def describe(samples, channels, rate, width, tone=None):
    frames = samples.shape[0] // channels
    samples = samples[:frames * channels].reshape(frames, channels)
    error = -1.0
    if tone is not None:
        frequency, amplitude = tone
        n = numpy.arange(1, frames + 1, dtype=numpy.float64)
        expected = amplitude * numpy.sin(2.0 * numpy.pi * frequency * n / rate)
        error = float(numpy.max(numpy.abs(samples - expected[:, None]))) if frames else 0.0
    peak = float(numpy.max(numpy.abs(samples))) if frames else 0.0
    frequency = 0.0
    if frames > 16:
        spectrum = numpy.abs(numpy.fft.rfft(samples[:, 0] * numpy.hanning(frames)))
        frequency = float(numpy.argmax(spectrum)) * rate / frames
    sounding = numpy.flatnonzero(numpy.any(samples != 0.0, axis=1))
    first = int(sounding[0]) if sounding.size else -1
    print('%d %d %d %d %.6f %.3f %.9f %d' % (channels, rate, width, frames, peak, frequency, error, first))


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
        frames = samples[:samples.shape[0] // channels * channels].reshape(-1, channels)
        sounding = numpy.flatnonzero(numpy.any(frames != 0.0, axis=1))
        first = int(sounding[0]) if sounding.size else frames.shape[0]
        tone = (float(argv[5]), float(argv[6])) if len(argv) > 6 else None
        describe(frames[first:].reshape(-1), channels, rate, 4, tone)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
