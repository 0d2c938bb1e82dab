"""A model of the web requests' escaping, written from its rules, with Python's own URL and Q decoders
as independent checks of what it encodes.

Prints one case a line: kind, input, expected output, all hex ("-" for empty). Kinds: url (URL escaping
with lower-case hex), qp (Q encoding with upper-case hex), decode (unescaping with '%' and '+'), headers
(a response's header text, then each name:value of the map it parses into, after the count of names).
"""
import quopri
import random
import re
import sys
import urllib.parse

URL_RESERVED = b"@&;:<>=?\"'/\\!#%+$,{}|^[]`"
QP_RESERVED = b"=_?\"#$%&'(),.:;<>@[\\]^`{|}~"


def encode(data, escape, space, reserved, digits):
    out = bytearray()
    for b in data:
        if b == 32:
            out.append(space)
        elif b < 32 or b > 126 or b in reserved:
            out += bytes([escape]) + digits[b >> 4:(b >> 4) + 1] + digits[b & 15:(b & 15) + 1]
        else:
            out.append(b)
    return bytes(out)


def hex_value(c):
    if 48 <= c <= 57:
        return c - 48
    if 65 <= c <= 70:
        return c - 55
    if 97 <= c <= 102:
        return c - 87
    return None


def decode(data, escape, space):
    out = bytearray()
    i = 0
    while i < len(data):
        c = data[i]
        if c == space:
            out.append(32)
        elif c == escape and i + 2 < len(data):
            hi, lo = hex_value(data[i + 1]), hex_value(data[i + 2])
            out.append(63 if hi is None or lo is None else hi << 4 | lo)
            i += 2
        else:
            out.append(c)
        i += 1
    return bytes(out)


def parse_headers(text):
    lines = re.split("\r\n|\r|\n", text)
    if lines[-1] == "":
        lines.pop()
    result = {}
    for index, line in enumerate(lines):
        if index == 0 and line.startswith("HTTP/"):
            result["STATUS"] = line
            continue
        name, separator, value = line.partition(": ")
        if separator:
            result[name.upper()] = value
    return result


HEADER_PIECES = ["HTTP/1.1 200 OK", "Status: HTTP/1.1 404 Not Found", "content-type", "Content-Type", "X-a", "x-A",
                 ": ", ":", " ", "text/html; charset=utf-8", "v", "\r\n", "\n", "\r", "\r\n", "\n"]


def show(data):
    return data.hex() if data else "-"


def main():
    rng = random.Random(int(sys.argv[1]))
    count = int(sys.argv[2])
    for _ in range(count):
        data = bytes(rng.randrange(256) if rng.random() < 0.3 else rng.randrange(32, 127)
                     for _ in range(rng.randrange(24)))
        url = encode(data, 37, 43, URL_RESERVED, b"0123456789abcdef")
        qp = encode(data, 61, 95, QP_RESERVED, b"0123456789ABCDEF")
        # Python's decoders read back what the model wrote.
        assert urllib.parse.unquote_to_bytes(url.replace(b"+", b" ")) == data, data
        assert quopri.decodestring(qp, header=True) == data, data
        assert decode(url, 37, 43) == data, data
        print("url", show(data), show(url))
        print("qp", show(data), show(qp))
        # Escapes near the end and bad digits, which the decoders above do not share.
        text = bytes(rng.choice(b"%%%++aF9gZ -") for _ in range(rng.randrange(12)))
        print("decode", show(text), show(decode(text, 37, 43)))
        header_text = "".join(rng.choice(HEADER_PIECES) for _ in range(rng.randrange(14)))
        parsed = parse_headers(header_text)
        print("headers", show(header_text.encode()), len(parsed),
              " ".join(show(k.encode()) + ":" + show(v.encode()) for k, v in sorted(parsed.items())))


if __name__ == "__main__":
    main()
