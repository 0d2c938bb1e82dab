"""An independent reading of the network wire: bits most significant first, numbers big-endian, the
compact view ID, texts as a 16-bit count and bytes, and the delta rule (one changed bit per value, an
unchanged value taken from the previous image).

Used as a module by two_players.py, and from the command line by the tests:

  net_model.py values DELTA HEX TYPE[=PREVIOUS] ...
      decodes a stream of the given types (bool, char, short, int, float, viewid, string), with the
      changed bits when DELTA is 1, and prints one value per line
  net_model.py viewid HEX
      prints "bits prefix id type" of the view ID at the start of the stream
"""
import struct
import sys


class BitReader:
    def __init__(self, data):
        self.data = bytes(data)
        self.bit = 0

    def left(self):
        return len(self.data) * 8 - self.bit

    def read_bit(self):
        if self.left() < 1:
            raise EOFError
        byte = self.data[self.bit >> 3]
        value = (byte >> (7 - (self.bit & 7))) & 1
        self.bit += 1
        return value

    def read_uint(self, bits):
        """Most significant bit first."""
        value = 0
        for _ in range(bits):
            value = (value << 1) | self.read_bit()
        return value

    def read_raw_le(self, bits):
        """A field written as its little-endian bytes: whole bytes first, then the low bits of the last."""
        whole, rest = divmod(bits, 8)
        value = 0
        for i in range(whole):
            value |= self.read_uint(8) << (8 * i)
        if rest:
            value |= self.read_uint(rest) << (8 * whole)
        return value

    def read_float(self):
        return struct.unpack(">f", struct.pack(">I", self.read_uint(32)))[0]

    def read_view_id(self):
        """(prefix, id, type): type 1 scene, 0 allocated."""
        if self.left() < 16:
            raise EOFError
        if self.read_bit() == 0:
            form = 16
        elif self.read_bit() == 0:
            form = 32
        else:
            form = 64
        allocated = self.read_bit()
        if form == 64:
            return (0, 0, 0 if allocated else 1)
        if allocated:
            return (0, self.read_raw_le(14 if form == 16 else 29), 0)
        prefix = self.read_raw_le(4 if form == 16 else 15)
        number = self.read_raw_le(10 if form == 16 else 14)
        return (prefix, number, 1)

    def read_string(self):
        count = self.read_uint(16)
        return bytes(self.read_uint(8) for _ in range(count)).decode("utf-8", "replace")


def read_value(reader, kind):
    if kind == "bool":
        return reader.read_bit()
    if kind == "char":
        return reader.read_uint(8)
    if kind == "short":
        value = reader.read_uint(16)
        return value - 65536 if value >= 32768 else value
    if kind == "int":
        value = reader.read_uint(32)
        return value - (1 << 32) if value >= (1 << 31) else value
    if kind == "float":
        return reader.read_float()
    if kind == "viewid":
        return reader.read_view_id()
    if kind == "string":
        return reader.read_string()
    raise ValueError(kind)


def read_delta(reader, kind, previous):
    """One value of a delta-coded state: a bool is always its bit; others a changed bit first."""
    if kind == "bool":
        return reader.read_bit()
    if reader.read_bit():
        return read_value(reader, kind)
    return previous


def read_state(data, kinds, previous):
    """A state message of values of the given kinds: (message ID, send time, view ID, values). previous
    is the reader's image (None without delta coding)."""
    reader = BitReader(data)
    first = reader.read_uint(8)
    send_time = None
    if first == 27:
        send_time = reader.read_uint(64)
        first = reader.read_uint(8)
    view = reader.read_view_id()
    values = []
    for i, kind in enumerate(kinds):
        if previous is None:
            values.append(read_value(reader, kind))
        else:
            values.append(read_delta(reader, kind, previous[i]))
    return first, send_time, view, values


def read_state_message(data, floats, previous):
    """A state message of `floats` float values."""
    return read_state(data, ["float"] * floats, previous)


def float_text(value):
    return "%.9g" % struct.unpack("<f", struct.pack("<f", value))[0]


def value_text(kind, value):
    if kind == "float":
        return float_text(value)
    if kind == "viewid":
        return "%d %d %d" % value
    return str(value)


def parse_previous(kind, text):
    if text is None:
        return {"viewid": (0, 0, 0), "string": "", "float": 0.0}.get(kind, 0)
    if kind == "float":
        return float(text)
    if kind == "viewid":
        return tuple(int(part) for part in text.split(","))
    if kind == "string":
        return text
    return int(text)


def main(argv):
    if argv[1] == "values":
        delta = argv[2] == "1"
        reader = BitReader(bytes.fromhex(argv[3]))
        for item in argv[4:]:
            kind, _, previous = item.partition("=")
            previous = parse_previous(kind, previous if "=" in item else None)
            try:
                value = read_delta(reader, kind, previous) if delta else read_value(reader, kind)
            except EOFError:
                print("short")
                return 0
            print(value_text(kind, value))
        print("left %d" % reader.left())
        return 0
    if argv[1] == "viewid":
        reader = BitReader(bytes.fromhex(argv[2]))
        prefix, number, kind = reader.read_view_id()
        print("%d %d %d %d" % (reader.bit, prefix, number, kind))
        return 0
    raise SystemExit("unknown command " + argv[1])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
