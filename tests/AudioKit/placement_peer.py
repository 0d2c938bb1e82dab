# Writes the sounds of the kit's placement and resampling tests and reads what the kit captured, apart
# from the kit: Python's wave module and numpy.
#   placement_peer.py tone OUT RATE SECONDS FREQUENCY AMPLITUDE RISING
#       a mono 16-bit sine; with RISING 1 its amplitude climbs linearly from 0 to AMPLITUDE
#   placement_peer.py sweep OUT RATE SECONDS F0 F1 AMPLITUDE
#       a mono 16-bit linear sweep from F0 to F1 Hz
#   placement_peer.py levels CAPTURE START END [START END]...
#       per frame range: the RMS of every channel, the frequency of the loudest channel (Hz, from a
#       Hann-windowed FFT, interpolated between bins) and the ratio of the RMS of the range's second half
#       to its first half on that channel; one line per range
#   placement_peer.py alias CAPTURE RATE F0 F1 SECONDS PITCH
#       a capture of the sweep played at PITCH times its rate: short-time spectra (Blackman-Harris, 2048
#       points) of the first channel, and for each the strongest component away from where the sweep
#       should be (outside the band where the output is allowed to cut it: 0.45 .. 0.55 of the rate, and
#       where it folds back from past the Nyquist frequency the whole spectrum), in dB below the sweep's
#       own level; prints the worst of them and the sweep's level (dB of full scale). The sweep is taken
#       to start where the capture first sounds.
#   placement_peer.py rf64 CAPTURE
#       parses an RF64 capture by hand and prints: the form (RIFF or RF64), channels, rate, frames by
#       the ds64 chunk, frames actually present, and the frequency of the first channel
import struct
import sys
import wave

import numpy


def write(out, rate, samples):
    data = numpy.clip(numpy.round(samples * 32767.0), -32767, 32767).astype('<i2').tobytes()
    with wave.open(out, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(data)


def read(path):
    with wave.open(path, 'rb') as w:
        channels = w.getnchannels()
        rate = w.getframerate()
        data = numpy.frombuffer(w.readframes(w.getnframes()), dtype='<i2').astype(numpy.float64) / 32767.0
    return data.reshape(-1, channels), rate


def frequency(signal, rate):
    window = numpy.hanning(signal.shape[0])
    size = 1 << int(numpy.ceil(numpy.log2(signal.shape[0] * 8)))
    spectrum = numpy.abs(numpy.fft.rfft(signal * window, size))
    k = int(numpy.argmax(spectrum[1:-1])) + 1
    a, b, c = numpy.log(spectrum[k - 1:k + 2] + 1e-30)
    shift = 0.5 * (a - c) / (a - 2 * b + c)
    return (k + shift) * rate / size


def levels(argv):
    capture, rate = read(argv[0])
    ranges = [int(v) for v in argv[1:]]
    for start, end in zip(ranges[0::2], ranges[1::2]):
        window = capture[start:end]
        if window.shape[0] != end - start:
            raise SystemExit('the capture ends at frame %d, before %d' % (capture.shape[0], end))
        rms = numpy.sqrt(numpy.mean(window ** 2, axis=0))
        loudest = int(numpy.argmax(rms))
        half = window.shape[0] // 2
        first = numpy.sqrt(numpy.mean(window[:half, loudest] ** 2))
        second = numpy.sqrt(numpy.mean(window[half:, loudest] ** 2))
        trend = second / first if first > 0 else -1.0
        print(' '.join('%.6f' % v for v in rms) + ' %.4f %.4f' % (frequency(window[:, loudest], rate), trend))


def alias(argv):
    capture, rate = read(argv[0])
    f0, f1, seconds, pitch = (float(v) for v in argv[1:5])
    signal = capture[:, 0]
    # The sweep starts where the capture first sounds (a player starts it at its first frame's update).
    sounding = numpy.flatnonzero(numpy.abs(signal) > 1e-4)
    signal = signal[(max(int(sounding[0]) - 1, 0) if sounding.size else 0):]
    size, hop = 2048, 512
    # Four-term Blackman-Harris: side lobes near -92 dB.
    n = numpy.arange(size)
    window = (0.35875 - 0.48829 * numpy.cos(2 * numpy.pi * n / size) + 0.14128 * numpy.cos(4 * numpy.pi * n / size) -
              0.01168 * numpy.cos(6 * numpy.pi * n / size))
    bin_hz = rate / size
    rate_change = pitch * pitch * (f1 - f0) / seconds  # Hz per second of the output
    # The main lobe (4 bins each side) and the sweep's travel across the window.
    guard = 4 + 0.5 * rate_change * size / rate / bin_hz + 2
    played = seconds / pitch * rate
    reference = []
    worst = -400.0
    frames = []
    for start in range(size, int(played) - 2 * size, hop):
        spectrum = numpy.abs(numpy.fft.rfft(signal[start:start + size] * window))
        centre = (start + size / 2) / rate
        expected = pitch * (f0 + (f1 - f0) * pitch * centre / seconds)
        frames.append((expected, spectrum))
        if expected < 0.45 * rate:
            k = int(round(expected / bin_hz))
            reference.append(spectrum[max(k - int(guard), 0):k + int(guard) + 1].max())
    level = numpy.median(reference)
    bins = numpy.arange(size // 2 + 1)
    for expected, spectrum in frames:
        if 0.45 * rate <= expected <= 0.55 * rate:
            continue
        keep = numpy.ones(bins.shape[0], dtype=bool)
        if expected < 0.45 * rate:
            k = expected / bin_hz
            keep &= numpy.abs(bins - k) > guard
        keep[:3] = False  # the lowest bins carry the window's own leakage of nothing
        spur = spectrum[keep].max() if keep.any() else 0.0
        worst = max(worst, 20 * numpy.log10(spur / level + 1e-30))
    print('%.2f %.2f' % (worst, 20 * numpy.log10(level / (size * 0.35875))))


def rf64(argv):
    with open(argv[0], 'rb') as f:
        data = f.read()
    form = data[0:4].decode('ascii')
    at = 12
    frames_declared = -1
    channels = rate = 0
    samples = None
    data_size64 = None
    while at + 8 <= len(data):
        name, length = data[at:at + 4], struct.unpack('<I', data[at + 4:at + 8])[0]
        body = at + 8
        if name == b'ds64':
            _, data_size64, frames_declared = struct.unpack('<QQQ', data[body:body + 24])
        elif name == b'fmt ':
            _, channels, rate = struct.unpack('<HHI', data[body:body + 8])
        elif name == b'data':
            size = data_size64 if length == 0xFFFFFFFF and data_size64 is not None else length
            samples = numpy.frombuffer(data[body:body + size], dtype='<i2').astype(numpy.float64) / 32767.0
            break
        at = body + length + (length & 1)
    present = samples.shape[0] // channels
    frames = samples[:present * channels].reshape(-1, channels)
    print('%s %d %d %d %d %.4f' % (form, channels, rate, frames_declared, present, frequency(frames[:, 0], rate)))


def main(argv):
    command = argv[1]
    if command == 'tone':
        out, rate, seconds, f, amplitude, rising = argv[2], int(argv[3]), float(argv[4]), float(argv[5]), float(
            argv[6]), argv[7] == '1'
        t = numpy.arange(int(round(rate * seconds))) / rate
        envelope = t / seconds if rising else 1.0
        write(out, rate, amplitude * envelope * numpy.sin(2 * numpy.pi * f * t))
    elif command == 'sweep':
        out, rate, seconds, f0, f1, amplitude = argv[2], int(argv[3]), float(argv[4]), float(argv[5]), float(
            argv[6]), float(argv[7])
        t = numpy.arange(int(round(rate * seconds))) / rate
        write(out, rate, amplitude * numpy.sin(2 * numpy.pi * (f0 * t + 0.5 * (f1 - f0) * t * t / seconds)))
    elif command == 'levels':
        levels(argv[2:])
    elif command == 'alias':
        alias(argv[2:])
    elif command == 'rf64':
        rf64(argv[2:])
    else:
        raise SystemExit('unknown command %s' % command)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
