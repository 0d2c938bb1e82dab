# Checks the class library's text conversions against Python's own. Each input line is
# "kind fields..." with byte strings in hexadecimal ("-" for none); prints "ok" or what is wrong.
import base64
import binascii
import math
import sys
from decimal import Decimal


def unhex(field):
    return b"" if field == "-" else bytes.fromhex(field)


def check(parts):
    kind = parts[0]
    if kind == "base64":
        # encoded text, our decoding
        text, ours = unhex(parts[1]).decode("ascii"), unhex(parts[2])
        expected = base64.b64decode("".join(text.split()), validate=True)
        return None if ours == expected else "decoded %s, expected %s" % (ours.hex(), expected.hex())
    if kind == "tobase64":
        data, ours = unhex(parts[1]), unhex(parts[2]).decode("ascii")
        expected = base64.b64encode(data).decode("ascii")
        return None if ours == expected else "encoded %s, expected %s" % (ours, expected)
    if kind == "parse":
        # text, our double's bits
        text, bits = unhex(parts[1]).decode("ascii"), parts[2]
        expected = float(text)
        return None if float.fromhex(bits) == expected or (math.isnan(expected) and bits == "nan") else \
            "parsed %s as %s, expected %s" % (text, bits, expected.hex())
    if kind == "roundtrip":
        # our double's bits, our text
        value, text = float.fromhex(parts[1]), unhex(parts[2]).decode("ascii")
        if float(text) != value:
            return "%s reads back as %r, not %r" % (text, float(text), value)
        # The same shortest digits as repr, whatever the layout.
        ours = Decimal(text).normalize().as_tuple()
        theirs = Decimal(repr(value)).normalize().as_tuple()
        return None if ours == theirs else "%s has other digits than repr %s" % (text, repr(value))
    if kind == "utf8decode":
        data, ours = unhex(parts[1]), unhex(parts[2]).decode("utf-16-le", "surrogatepass")
        expected = data.decode("utf-8", errors="replace")
        return None if ours == expected else "decoded %r, expected %r" % (ours, expected)
    if kind == "utf8encode":
        units, ours = unhex(parts[1]).decode("utf-16-le"), unhex(parts[2])
        expected = units.encode("utf-8")
        return None if ours == expected else "encoded %s, expected %s" % (ours.hex(), expected.hex())
    return "unknown kind " + kind


for line in sys.stdin:
    line = line.strip()
    if line:
        problem = check(line.split())
        print("ok" if problem is None else problem)
