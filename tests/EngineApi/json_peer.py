"""Python's json module as the JSON codec's peer.

generate SEED COUNT: COUNT random documents, one per line as hexadecimal UTF-8, in the layouts Python's
writer gives (compact, spaced, indented, ASCII-only or not).
check FILE: each line holds a document and the codec's text for what it read, both hexadecimal UTF-8; a
pair whose values differ (numbers compare by value, so a double written without a point reads back as an
integer of the same value) is printed, and the status is 1 when any is.
"""
import json
import random
import sys

INT64 = (-(2 ** 63), 2 ** 63 - 1)


def random_string(rng):
    pieces = []
    for _ in range(rng.randrange(0, 12)):
        kind = rng.randrange(6)
        if kind == 0:
            pieces.append(chr(rng.randrange(0, 0x20)))
        elif kind == 1:
            pieces.append(rng.choice('"\\/\b\f\n\r\t'))
        elif kind == 2:
            pieces.append(chr(rng.randrange(0x80, 0xD800)))
        elif kind == 3:
            pieces.append(chr(rng.randrange(0x10000, 0x110000)))
        else:
            pieces.append(chr(rng.randrange(0x20, 0x7F)))
    return "".join(pieces)


def random_number(rng):
    kind = rng.randrange(5)
    if kind == 0:
        return rng.randrange(INT64[0], INT64[1] + 1)
    if kind == 1:
        return rng.randrange(-1000, 1000)
    if kind == 2:
        return rng.uniform(-1e6, 1e6)
    if kind == 3:
        return rng.choice([0.0, -0.5, 1e-300, 5e-324, 1.7976931348623157e308, 123456789.125, 0.1])
    mantissa = rng.random() * 10
    return mantissa * 10.0 ** rng.randrange(-300, 300)


def random_value(rng, depth):
    kind = rng.randrange(8 if depth < 6 else 5)
    if kind == 0:
        return random_string(rng)
    if kind == 1:
        return random_number(rng)
    if kind == 2:
        return rng.choice([True, False])
    if kind == 3:
        return None
    if kind == 4:
        return random_number(rng)
    if kind in (5, 6):
        return {random_string(rng): random_value(rng, depth + 1) for _ in range(rng.randrange(0, 6))}
    return [random_value(rng, depth + 1) for _ in range(rng.randrange(0, 6))]


def generate(seed, count):
    rng = random.Random(seed)
    for _ in range(count):
        value = random_value(rng, 0)
        layout = rng.randrange(4)
        options = {"ensure_ascii": rng.choice([True, False]), "allow_nan": False}
        if layout == 0:
            options["separators"] = (",", ":")
        elif layout == 1:
            options["indent"] = rng.choice([1, 4, "\t"])
        elif layout == 2:
            options["separators"] = (" , ", " : ")
        text = json.dumps(value, **options)
        print(text.encode("utf-8").hex())


def same(a, b):
    if isinstance(a, bool) or isinstance(b, bool):
        return type(a) is type(b) and a == b
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return a == b
    if isinstance(a, dict) and isinstance(b, dict):
        return list(a.keys()) == list(b.keys()) and all(same(a[k], b[k]) for k in a)
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return type(a) is type(b) and a == b


def check(path):
    failures = 0
    with open(path) as lines:
        for number, line in enumerate(lines, 1):
            original, written = (bytes.fromhex(part).decode("utf-8", "surrogatepass") for part in line.split())
            expected = json.loads(original)
            try:
                # The codec writes control characters other than the two-character escapes unescaped.
                actual = json.loads(written, strict=False)
            except ValueError as error:
                print("line %d: the codec's text is no JSON (%s): %r" % (number, error, written))
                failures += 1
                continue
            if not same(expected, actual):
                print("line %d: %r read back as %r" % (number, original, written))
                failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    if sys.argv[1] == "generate":
        generate(int(sys.argv[2]), int(sys.argv[3]))
    else:
        sys.exit(check(sys.argv[2]))
