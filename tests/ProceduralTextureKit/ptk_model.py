#!/usr/bin/env python3
"""The graph format of the procedural-texture kit, written from its README apart from the C++ kit: a writer
of packages from a plain description and a numpy renderer of a package's outputs.

  ptk_model.py write <description.json> <package>
  ptk_model.py render <package> <graph> <output identifier> <out.rgba> [--input ID=v0,v1,v2,v3]...
        [--image ID=path:width:height]... [--channels UID:CH:L0:L1 x4 --levels 0|1] [--mips N]

The description is {"graphs": [{"name", "inputs": [{"uid", "id", "type", "default": [4 numbers]}],
"nodes": [{"op", "args": [...], "params": [4 floats]}], "outputs": [{"uid", "id", "node"}]}]}.
Rendered output: RGBA8 bytes of every mip level, level 0 first.
"""
import json
import struct
import sys

import numpy as np

PACKAGE_MAGIC = 0x47585450
VERSION = 1
OPS = {"constant": 0, "input": 1, "noise": 2, "gradient": 3, "blend": 4, "levels": 5}
F32 = np.float32


def is_int(t):
    return t == 4 or 8 <= t <= 10


def components(t):
    if t <= 3:
        return t + 1
    if t == 4:
        return 1
    if 8 <= t <= 10:
        return t - 6
    return 0


# ---- writer ----

def _string(s):
    b = s.encode()
    return struct.pack("<I", len(b)) + b


def write_package(desc):
    out = struct.pack("<III", PACKAGE_MAGIC, VERSION, len(desc["graphs"]))
    for g in desc["graphs"]:
        out += _string(g["name"]) + struct.pack("<I", len(g["inputs"]))
        for i in g["inputs"]:
            out += struct.pack("<I", i["uid"]) + _string(i["id"]) + struct.pack("<I", i["type"])
            d = list(i.get("default", [0, 0, 0, 0])) + [0] * 4
            if is_int(i["type"]):
                out += struct.pack("<4i", *[int(v) for v in d[:4]])
            else:
                out += struct.pack("<4f", *[float(v) for v in d[:4]])
        out += struct.pack("<I", len(g["nodes"]))
        for n in g["nodes"]:
            args = n.get("args", [])
            params = list(n.get("params", [])) + [0.0] * 4
            out += struct.pack("<BBH", OPS[n["op"]], len(args), 0) + struct.pack("<%dI" % len(args), *args)
            out += struct.pack("<4f", *params[:4])
        out += struct.pack("<I", len(g["outputs"]))
        for o in g["outputs"]:
            out += struct.pack("<I", o["uid"]) + _string(o["id"]) + struct.pack("<I", o["node"])
    return out


# ---- reader ----

class _Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, fmt):
        v = struct.unpack_from(fmt, self.data, self.at)
        self.at += struct.calcsize(fmt)
        return v

    def string(self):
        (n,) = self.take("<I")
        s = self.data[self.at:self.at + n].decode()
        self.at += n
        return s


def read_package(data):
    r = _Reader(data)
    magic, version, count = r.take("<III")
    assert magic == PACKAGE_MAGIC and version == VERSION
    graphs = []
    for _ in range(count):
        g = {"name": r.string(), "inputs": [], "nodes": [], "outputs": []}
        for _ in range(r.take("<I")[0]):
            uid = r.take("<I")[0]
            ident = r.string()
            t = r.take("<I")[0]
            raw = r.take("<4I")
            g["inputs"].append({"uid": uid, "id": ident, "type": t, "raw": list(raw)})
        for _ in range(r.take("<I")[0]):
            op, argc, _res = r.take("<BBH")
            args = list(r.take("<%dI" % argc))
            params = [F32(p) for p in r.take("<4f")]
            g["nodes"].append({"op": op, "args": args, "params": params})
        for _ in range(r.take("<I")[0]):
            uid = r.take("<I")[0]
            ident = r.string()
            node = r.take("<I")[0]
            g["outputs"].append({"uid": uid, "id": ident, "node": node})
        graphs.append(g)
    assert r.at == len(data)
    return graphs


# ---- renderer ----

def _hash(i, j, seed, salt):
    m = np.uint64(0xFFFFFFFF)
    u = lambda v: np.uint64(v & 0xFFFFFFFF)
    h = ((i.astype(np.uint64) * np.uint64(0x8da6b343)) & m) ^ ((j.astype(np.uint64) * np.uint64(0xd8163841)) & m)
    h ^= (u(seed) * np.uint64(0xcb1ab31f)) & m
    h ^= (u(salt) * np.uint64(0x165667b1)) & m
    h ^= h >> np.uint64(15)
    h = (h * np.uint64(0x2c1b3c6d)) & m
    h ^= h >> np.uint64(12)
    h = (h * np.uint64(0x297a2d39)) & m
    h ^= h >> np.uint64(15)
    return h


def _clamp_int(v, lo, hi):
    v = float(v)
    if not v >= lo:
        return lo
    if v >= hi:
        return hi
    return int(v)


def _input_vector(inp, value):
    raw = value if value is not None else inp["raw"]
    n = components(inp["type"])
    v = [F32(0), F32(0), F32(0), F32(1)]
    for c in range(n):
        if is_int(inp["type"]):
            v[c] = F32(struct.unpack("<i", struct.pack("<I", raw[c] & 0xFFFFFFFF))[0])
        else:
            v[c] = np.frombuffer(struct.pack("<I", raw[c] & 0xFFFFFFFF), dtype=np.float32)[0]
    if n == 1:
        v[1] = v[2] = v[0]
    return np.array(v, dtype=F32)


def render_graph_output(graph, output_id, values, images):
    """values: identifier -> raw uint32 x4; images: identifier -> (HxWx4 uint8)."""
    def raw_of(inp):
        return values.get(inp["id"], inp["raw"])

    lw = lh = 8
    seed = 0
    for inp in graph["inputs"]:
        if inp["id"] == "$outputsize" and is_int(inp["type"]):
            raw = raw_of(inp)
            a = struct.unpack("<i", struct.pack("<I", raw[0] & 0xFFFFFFFF))[0]
            b = struct.unpack("<i", struct.pack("<I", raw[1] & 0xFFFFFFFF))[0] if components(inp["type"]) >= 2 else a
            lw, lh = min(max(a, 0), 11), min(max(b, 0), 11)
            break
    for inp in graph["inputs"]:
        if inp["id"] == "$randomseed" and is_int(inp["type"]):
            seed = struct.unpack("<i", struct.pack("<I", raw_of(inp)[0] & 0xFFFFFFFF))[0]
    W, H = 1 << lw, 1 << lh
    xs = np.arange(W)
    ys = np.arange(H)
    memo = {}

    def centre(k, n):
        return (2 * k + 1).astype(F32) / F32(2 * n)

    def ev(k):
        if k in memo:
            return memo[k]
        n = graph["nodes"][k]
        op, args, p = n["op"], n["args"], n["params"]
        out = np.zeros((H, W, 4), dtype=F32)
        if op == 0:
            out[:] = np.array(p, dtype=F32)
        elif op == 1:
            inp = graph["inputs"][args[0]]
            if inp["type"] == 5:
                img = images.get(inp["id"])
                if img is not None and img.size:
                    ih, iw = img.shape[:2]
                    sx = np.minimum(iw - 1, ((2 * xs + 1) * iw) // (2 * W))
                    sy = np.minimum(ih - 1, ((2 * ys + 1) * ih) // (2 * H))
                    out[:] = img[sy][:, sx].astype(F32) / F32(255)
            else:
                out[:] = _input_vector(inp, values.get(inp["id"]))
        elif op == 2:
            cells = _clamp_int(p[0], 1, 256)
            salt = _clamp_int(p[1], -(1 << 24), 1 << 24)
            ci, cj = np.meshgrid(np.arange(cells), np.arange(cells))
            lattice = ((_hash(ci, cj, seed, salt) >> np.uint64(8)).astype(F32) / F32(16777216)).astype(F32)
            u = ((2 * xs + 1) * cells).astype(F32) / F32(2 * W)
            v = ((2 * ys + 1) * cells).astype(F32) / F32(2 * H)
            i0 = np.minimum(cells - 1, np.floor(u).astype(np.int64))
            j0 = np.minimum(cells - 1, np.floor(v).astype(np.int64))
            fx = (u - i0.astype(F32)).astype(F32)
            fy = (v - j0.astype(F32)).astype(F32)
            sx = fx * fx * (F32(3) - F32(2) * fx)
            sy = fy * fy * (F32(3) - F32(2) * fy)
            i1 = (i0 + 1) % cells
            j1 = (j0 + 1) % cells
            v00 = lattice[j0][:, i0]
            v10 = lattice[j0][:, i1]
            v01 = lattice[j1][:, i0]
            v11 = lattice[j1][:, i1]
            top = v00 + (v10 - v00) * sx[None, :]
            bottom = v01 + (v11 - v01) * sx[None, :]
            val = top + (bottom - top) * sy[:, None]
            out[..., 0] = out[..., 1] = out[..., 2] = val
            out[..., 3] = 1
        elif op == 3:
            a, b = ev(args[0]), ev(args[1])
            if p[0] >= F32(0.5):
                t = centre(ys, H)[:, None, None]
            else:
                t = centre(xs, W)[None, :, None]
            out = (a + (b - a) * t).astype(F32)
        elif op == 4:
            a, b = ev(args[0]), ev(args[1])
            m = ev(args[2])[..., 0:1] if len(args) >= 3 else p[1]
            mode = _clamp_int(p[0], 0, 3)
            o = [b, a * b, a + b, a - b][mode]
            out = (a + (o - a) * m).astype(F32)
        elif op == 5:
            src = ev(args[0])
            lv = ev(args[1]) if len(args) >= 2 else np.broadcast_to(np.array(p, dtype=F32), (H, W, 4))
            il, ih_, ol, oh = (lv[..., c:c + 1] for c in range(4))
            rgb = src[..., :3]
            with np.errstate(divide="ignore", invalid="ignore"):
                f = np.where(ih_ == il, np.where(rgb >= il, F32(1), F32(0)), (rgb - il) / (ih_ - il)).astype(F32)
            f = np.where(f < 0, F32(0), np.where(f > 1, F32(1), f))
            out[..., :3] = ol + (oh - ol) * f
            out[..., 3] = src[..., 3]
        memo[k] = out.astype(F32)
        return memo[k]

    node = next(o["node"] for o in graph["outputs"] if o["id"] == output_id)
    return to_bytes(ev(node))


def to_bytes(v):
    with np.errstate(invalid="ignore"):
        b = np.floor(v * F32(255) + F32(0.5))
    b = np.where(v >= 1, 255, np.where(v > 0, b, 0))
    return b.astype(np.uint8)


def mip_chain(level0, count):
    levels = [level0]
    full = 1
    m = max(level0.shape[0], level0.shape[1])
    while m > 1:
        m >>= 1
        full += 1
    count = full if count == 0 else min(count, full)
    for _ in range(1, count):
        s = levels[-1].astype(np.uint32)
        h, w = s.shape[:2]
        dh, dw = max(1, h >> 1), max(1, w >> 1)
        y0 = np.minimum(2 * np.arange(dh), h - 1)
        y1 = np.minimum(2 * np.arange(dh) + 1, h - 1)
        x0 = np.minimum(2 * np.arange(dw), w - 1)
        x1 = np.minimum(2 * np.arange(dw) + 1, w - 1)
        total = s[y0][:, x0] + s[y0][:, x1] + s[y1][:, x0] + s[y1][:, x1]
        levels.append(((total + 2) >> 2).astype(np.uint8))
    return levels


def main(argv):
    if argv[0] == "write":
        desc = json.load(open(argv[1]))
        open(argv[2], "wb").write(write_package(desc))
        return 0
    assert argv[0] == "render"
    graphs = read_package(open(argv[1], "rb").read())
    graph = next(g for g in graphs if g["name"] == argv[2])
    output_id, out_path = argv[3], argv[4]
    values, images, channels, levels, mips = {}, {}, None, 0, 1
    rest = argv[5:]
    while rest:
        flag, arg = rest[0], rest[1]
        rest = rest[2:]
        if flag == "--input":
            ident, v = arg.split("=")
            inp = next(i for i in graph["inputs"] if i["id"] == ident)
            nums = [float(x) for x in v.split(",")]
            if is_int(inp["type"]):
                values[ident] = [int(x) & 0xFFFFFFFF for x in nums]
            else:
                values[ident] = [struct.unpack("<I", struct.pack("<f", x))[0] for x in nums]
        elif flag == "--image":
            ident, spec = arg.split("=")
            path, w, h = spec.split(":")
            images[ident] = np.frombuffer(open(path, "rb").read(), dtype=np.uint8).reshape(int(h), int(w), 4)
        elif flag == "--channels":
            channels = []
            for entry in arg.split(","):
                uid, ch, l0, l1 = entry.split(":")
                channels.append((int(uid), int(ch), F32(float(l0)), F32(float(l1))))
        elif flag == "--levels":
            levels = int(arg)
        elif flag == "--mips":
            mips = int(arg)
    if channels is None:
        level0 = render_graph_output(graph, output_id, values, images)
    else:
        by_uid = {o["uid"]: o["id"] for o in graph["outputs"]}
        planes = []
        for uid, ch, l0, l1 in channels:
            src = render_graph_output(graph, by_uid[uid], values, images)[..., ch]
            if levels:
                src = to_bytes((l0 + (l1 - l0) * (src.astype(F32) / F32(255))).astype(F32))
            planes.append(src)
        level0 = np.stack(planes, axis=-1).astype(np.uint8)
    with open(out_path, "wb") as f:
        for level in mip_chain(level0, mips):
            f.write(level.tobytes())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
