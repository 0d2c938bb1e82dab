"""Stored shader and material data written and read apart from the engine.

Reads commands from standard input, one per line, and answers each with one line:
  shader NAME               the streamed form of a shader whose blob is one raw LZ4 block (python3-lz4)
                            of sub-program data with the entries b"alpha" and b"beta entry"
  material ORDER SHADER_ID  the streamed form of a material in that byte order ("le" or "be")
  read HEX                  a material's streamed form read back: name, shader, keywords, flags, queue,
                            tags, then each saved map in stored order
Object references are written as the engine's unmapped form: the instance ID, then a zero path ID.
"""
import struct
import sys

import lz4.block


class Writer:
    def __init__(self, order):
        self.order = "<" if order == "le" else ">"
        self.out = bytearray()

    def put(self, fmt, *values):
        self.out += struct.pack(self.order + fmt, *values)

    def align(self):
        while len(self.out) % 4:
            self.out.append(0)

    def text(self, value):
        data = value.encode()
        self.put("i", len(data))
        self.out += data
        self.align()

    def reference(self, instance_id):
        self.put("iq", instance_id, 0)


def shader(name):
    entries = [b"alpha", b"beta entry"]
    table = struct.pack("<I", len(entries))
    offset = 4 + 8 * len(entries)
    for e in entries:
        table += struct.pack("<II", offset, len(e))
        offset += len(e)
    data = table + b"".join(entries)
    blob = lz4.block.compress(data, mode="high_compression", store_size=False)
    w = Writer("le")
    w.text(name)
    w.text('Shader "%s" { SubShader { Pass { } } }' % name)
    w.text("")
    w.put("I", len(data))
    w.put("I", len(blob))
    w.out += blob
    w.align()
    w.put("i", 0)
    w.put("B", 0)
    w.align()
    return bytes(w.out)


def material(order, shader_id):
    w = Writer(order)
    w.text("python material")
    w.reference(shader_id)
    w.text("GLOW_ON")
    w.put("I", 5)
    w.put("i", 2100)
    tags = [("RenderType", "Opaque"), ("rendertype", "Transparent")]
    w.put("i", len(tags))
    for key, value in tags:
        w.text(key)
        w.text(value)
    w.put("i", 1)
    w.text("_MainTex")
    w.reference(0)
    w.put("ffff", 2.0, 3.0, 0.5, 0.25)
    floats = [("_Shininess", 0.25), ("_Cutoff", 0.75), ("_Cutoff", 0.125)]
    w.put("i", len(floats))
    for key, value in floats:
        w.text(key)
        w.put("f", value)
    w.put("i", 1)
    w.text("_Color")
    w.put("ffff", 0.5, 0.25, 1.0, 1.0)
    return bytes(w.out)


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def get(self, fmt):
        size = struct.calcsize("<" + fmt)
        values = struct.unpack_from("<" + fmt, self.data, self.at)
        self.at += size
        return values if len(values) > 1 else values[0]

    def align(self):
        self.at = (self.at + 3) & ~3

    def text(self):
        n = self.get("i")
        value = self.data[self.at:self.at + n].decode()
        self.at += n
        self.align()
        return value


def read(hex_text):
    r = Reader(bytes.fromhex(hex_text))
    parts = ["name=" + r.text()]
    file_id, path_id = r.get("iq")
    parts.append("shader=%d,%d" % (file_id, path_id))
    parts.append("keywords=" + r.text())
    parts.append("flags=%d" % r.get("I"))
    parts.append("queue=%d" % r.get("i"))
    tags = []
    for _ in range(r.get("i")):
        tags.append(r.text() + ":" + r.text())
    parts.append("tags=" + ",".join(tags))
    envs = []
    for _ in range(r.get("i")):
        name = r.text()
        file_id, path_id = r.get("iq")
        envs.append("%s:%d:%g,%g,%g,%g" % ((name, file_id) + r.get("ffff")))
    parts.append("texenvs=" + ",".join(envs))
    floats = []
    for _ in range(r.get("i")):
        floats.append("%s:%g" % (r.text(), r.get("f")))
    parts.append("floats=" + ",".join(floats))
    colors = []
    for _ in range(r.get("i")):
        colors.append("%s:%g,%g,%g,%g" % ((r.text(),) + r.get("ffff")))
    parts.append("colors=" + ",".join(colors))
    parts.append("rest=%d" % (len(r.data) - r.at))
    return " ".join(parts)


def main():
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "shader":
            print(shader(words[1]).hex())
        elif words[0] == "material":
            print(material(words[1], int(words[2])).hex())
        elif words[0] == "read":
            print(read(words[1]))
        else:
            sys.exit("unknown command " + words[0])


if __name__ == "__main__":
    main()
