# Writes a tone as a WAVE file apart from the kit: integer PCM through Python's wave module, 32-bit
# float with struct (the wave module writes integer samples only).
#   wav_writer.py OUT FRAMES CHANNELS RATE WIDTH FREQUENCY AMPLITUDE
# WIDTH is 1, 2, 3 or 4 bytes of integer PCM, or "float". Every channel carries the same sine from
# phase 0.
import math
import struct
import sys
import wave


def main(argv):
    out, frames, channels, rate, width = argv[1], int(argv[2]), int(argv[3]), int(argv[4]), argv[5]
    frequency, amplitude = float(argv[6]), float(argv[7])
    values = [amplitude * math.sin(2.0 * math.pi * frequency * n / rate) for n in range(frames)]
    if width == 'float':
        data = b''.join(struct.pack('<' + 'f' * channels, *([v] * channels)) for v in values)
        header = struct.pack('<4sI4s4sIHHIIHH4sI', b'RIFF', 36 + len(data), b'WAVE', b'fmt ', 16, 3, channels, rate,
                             rate * channels * 4, channels * 4, 32, b'data', len(data))
        with open(out, 'wb') as f:
            f.write(header + data)
        return 0
    size = int(width)
    scale = {1: 127, 2: 32767, 3: 8388607, 4: 2147483647}[size]
    frames_bytes = bytearray()
    for v in values:
        q = int(round(v * scale))
        sample = (q + 128).to_bytes(1, 'little') if size == 1 else q.to_bytes(size, 'little', signed=True)
        frames_bytes += sample * channels
    with wave.open(out, 'wb') as w:
        w.setnchannels(channels)
        w.setsampwidth(size)
        w.setframerate(rate)
        w.writeframes(bytes(frames_bytes))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
