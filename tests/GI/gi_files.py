#!/usr/bin/env python3
"""Writer of the GI kit's data files, written apart from the kit from the format in Platform/GI/README.md.

Blocks: u32 tag 0xAD105174, u32 version, a fixed header, then sections {u16 type, u16 field, u32 length,
bytes}. Files live under a scene's GI folder as "<first two hex digits>/<32 hex digits>.<extension>".

    gi_files.py samples <folder>      the fixed sample system and probe set of the reader tests
    gi_files.py corpus <folder>       seed inputs of the gi_data fuzz target
"""
import os
import struct
import sys

TAG = 0xAD105174
VERSIONS = {"caw": 11, "iws": 16, "rpc": 29, "rsc": 36}
HEADERS = {"caw": 16, "iws": 16, "rpc": 128, "rsc": 48}
SECTIONS = {"caw": 3, "iws": 5, "rpc": 6, "rsc": 4}


def block(kind, header, sections):
    header = bytes(header).ljust(HEADERS[kind], b"\0")
    assert len(header) == HEADERS[kind]
    sections = list(sections) + [b""] * (SECTIONS[kind] - len(sections))
    out = struct.pack("<II", TAG, VERSIONS[kind]) + header
    for i, body in enumerate(sections):
        out += struct.pack("<HHI", i, 0, len(body)) + bytes(body)
    return out


def input_workspace(points, solver=0, extra=(b"", b"", b"", b"")):
    """points: (position xyz, normal xyz, texel x, texel y)."""
    body = b"".join(struct.pack("<6fHHI", *p[0], *p[1], p[2], p[3], 0) for p in points)
    header = struct.pack("<IHH", 0, solver, 0)
    return block("iws", header, [body, *extra])


def rad_system_core(guid, width, height, solver=0, directional=False, sections=(b"core", b"skip", b"four", b"one")):
    header = bytes(guid) + struct.pack("<IIHH", width, height, solver, 1 if directional else 0)
    return block("rsc", header, sections)


def rad_probe_set_core(guid, count, solver=0, sections=(b"a", b"skip", b"c", b"d", b"e", b"f")):
    header = bytes(guid) + struct.pack("<IH", count, solver)
    return block("rpc", header, sections)


def cluster_albedo(keys, point_materials, opaque=b"opaque"):
    header = struct.pack("<I", len(keys))
    return block("caw", header, [opaque, b"".join(bytes(k) for k in keys),
                                 struct.pack("<%dI" % len(point_materials), *point_materials)])


def visibility(values):
    return struct.pack("<I", len(values)) + bytes(values)


def rgbx(width, height, pixels):
    assert len(pixels) == width * height * 4
    return struct.pack("<II", width, height) + bytes(pixels)


def chart_ids(width, height, ids):
    assert len(ids) == width * height
    return struct.pack("<ii", width, height) + struct.pack("<%di" % len(ids), *ids)


def positions(points):
    return struct.pack("<I", len(points)) + b"".join(struct.pack("<4f", *p, 1.0) for p in points)


def file_name(hash_bytes, extension):
    hex_text = bytes(hash_bytes).hex()
    return hex_text[:2] + "/" + hex_text + "." + extension


def write(folder, hash_bytes, extension, data):
    path = os.path.join(folder, file_name(hash_bytes, extension))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return path


def write_system(folder, radiosity_hash, files):
    """files: {"iws": bytes, "vis": ..., "caw": ..., "rsc": ..., "rgb": ..., "ecm": ...}."""
    for ext, data in files.items():
        write(folder, radiosity_hash, ext + ".neo" if ext in ("iws", "rsc", "rpc") else ext, data)


# The sample system of the reader tests: hash 01 02 .. 10, GUID 0xA1.., 4 x 2 output texels.
SAMPLE_SYSTEM = bytes(range(1, 17))
SAMPLE_GUID = bytes([0xA1] * 8 + [0xB2] * 8)
SAMPLE_PROBES = bytes([0x7F] + [0x10] * 15)


def sample_points():
    pts = []
    for y in range(2):
        for x in range(4):
            pts.append(((x + 0.5, 0.0, y + 0.5), (0.0, 1.0, 0.0), x, y))
    return pts


def samples(folder):
    keys = [bytes([0x11] * 32), bytes([0x22] * 32)]
    write_system(folder, SAMPLE_SYSTEM, {
        "iws": input_workspace(sample_points(), solver=5, extra=(b"m2", b"", b"m8", b"m16")),
        "vis": visibility([255, 128, 0, 255, 255, 255, 255, 64]),
        "caw": cluster_albedo(keys, [0, 0, 1, 1, 0, 0, 1, 1]),
        "rsc": rad_system_core(SAMPLE_GUID, 4, 2, solver=5, directional=True),
        "rgb": rgbx(2, 1, [1, 2, 3, 4, 5, 6, 7, 8]),
        "ecm": chart_ids(4, 2, [0, 0, 1, 1, 0, 0, 1, 1]),
    })
    write(folder, SAMPLE_PROBES, "rpc.neo", rad_probe_set_core(SAMPLE_GUID[::-1], 3))
    write(folder, SAMPLE_PROBES, "pos", positions([(0, 1, 0), (1, 1, 0), (2, 1, 0)]))
    # Broken copies: a wrong version, a truncated section, a short positions file.
    bad = bytes([0xEE] * 16)
    wrong = bytearray(rad_system_core(SAMPLE_GUID, 4, 2))
    wrong[4] = 35
    write(folder, bad, "rsc.neo", bytes(wrong))
    write(folder, bad, "iws.neo", input_workspace(sample_points())[:-40])
    write(folder, bad, "pos", positions([(0, 0, 0), (1, 1, 1)])[:-1])
    write(folder, bad, "ecm", chart_ids(0, 0, []))


def corpus(folder):
    os.makedirs(folder, exist_ok=True)
    seeds = {
        "vis": b"\0" + visibility([1, 2, 3]),
        "caw": b"\1" + cluster_albedo([bytes(32)], [0, 0, 5]),
        "iws": b"\2" + input_workspace(sample_points()[:2]),
        "rsc": b"\3" + rad_system_core(SAMPLE_GUID, 4, 2),
        "rpc": b"\4" + rad_probe_set_core(SAMPLE_GUID, 2),
        "rgb": b"\5" + rgbx(1, 1, [9, 8, 7, 6]),
        "ecm": b"\6" + chart_ids(2, 1, [3, 4]),
        "paging": b"\7" + struct.pack("<8H", 10, 4090, 10, 0, 4096, 1, 3, 7) + bytes(range(256)) * 20,
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


# -- the two-room scene ---------------------------------------------------------------------------------
# Room A: an 8 x 8 floor facing +y (texel (7, 7) has no point); room B: an 8 x 8 wall at x = 4 facing -x,
# with directional output. Both share one 16 x 16 atlas: A at (0, 0), B at (8, 0). One probe set of
# three probes.

ROOMS = [
    {"radiosity": bytes([0xA0] * 16), "input": bytes([0x1A] + [0x01] * 15), "renderer": bytes([0xE1] * 16),
     "directional": False, "offset": (0, 0)},
    {"radiosity": bytes([0xB0] * 16), "input": bytes([0x1B] + [0x01] * 15), "renderer": bytes([0xE2] * 16),
     "directional": True, "offset": (8, 0)},
]
ATLAS_SIZE = 16
PROBE_SET = bytes([0xD0] * 16)
PROBE_GUID = bytes([0xD1] * 16)
PROBES = [(1.0, 1.0, 1.0), (2.0, 1.0, 2.0), (3.5, 2.0, 1.0)]
SIDE = 8


def room_points(s):
    pts = []
    for y in range(SIDE):
        for x in range(SIDE):
            if s == 0 and (x, y) == (7, 7):
                continue
            u, v = (x + 0.5) * 0.5, (y + 0.5) * 0.5
            if s == 0:
                pts.append(((u, 0.0, v), (0.0, 1.0, 0.0), x, y))
            else:
                pts.append(((4.0, v, u), (-1.0, 0.0, 0.0), x, y))
    return pts


def room_visibility(s, n):
    return [128 if i % 5 == 0 else 255 for i in range(n)] if s == 0 else [max(0, 255 - 4 * i) for i in range(n)]


def room_rgb(s):
    return [(x * 20 + s * 7) % 256 if c < 3 else 255 for y in range(SIDE) for x in range(SIDE) for c in range(4)]


def scene(folder):
    for s, room in enumerate(ROOMS):
        pts = room_points(s)
        write_system(folder, room["radiosity"], {
            "iws": input_workspace(pts),
            "vis": visibility(room_visibility(s, len(pts))),
            "caw": cluster_albedo([room["renderer"] + room["input"]], [0] * len(pts), opaque=b""),
            "rsc": rad_system_core(room["input"], SIDE, SIDE, directional=room["directional"], sections=()),
            "rgb": rgbx(SIDE, SIDE, room_rgb(s)),
            "ecm": chart_ids(SIDE, SIDE, [0] * (SIDE * SIDE)),
        })
    write(folder, PROBE_SET, "rpc.neo", rad_probe_set_core(PROBE_GUID, len(PROBES), sections=()))
    write(folder, PROBE_SET, "pos", positions(PROBES))


def describe(path):
    """The two-room scene as a description for the data builder's GI writer."""
    lines = ["# the two-room scene of the GI tests"]
    for s, room in enumerate(ROOMS):
        pts = room_points(s)
        lines.append("system %s %s %d %d %d" % (room["radiosity"].hex(), room["input"].hex(), SIDE, SIDE,
                                                1 if room["directional"] else 0))
        for p, n, x, y in pts:
            lines.append("point %r %r %r %r %r %r %d %d" % (*p, *n, x, y))
        lines.append("visibility " + " ".join(map(str, room_visibility(s, len(pts)))))
        lines.append("material " + (room["renderer"] + room["input"]).hex())
        lines.append("pointmaterials " + " ".join(["0"] * len(pts)))
        lines.append("rgb %d %d " % (SIDE, SIDE) + " ".join(map(str, room_rgb(s))))
        lines.append("charts %d %d " % (SIDE, SIDE) + " ".join(["0"] * (SIDE * SIDE)))
    lines.append("probeset %s %s" % (PROBE_SET.hex(), PROBE_GUID.hex()))
    for q in PROBES:
        lines.append("probe %r %r %r" % q)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


# -- the documented solver, in numpy ------------------------------------------------------------------------

def gamma_to_linear(v):
    if v <= 0.04045:
        return v / 12.92
    if v < 1.0:
        return ((v + 0.055) / 1.055) ** 2.4
    if v == 1.0:
        return 1.0
    return v ** 2.2


def albedo_texel(s, tx, ty):
    """The test's meta-pass stand-in: albedo constant over each 2 x 2 block of the rendered image."""
    return (16 * tx + 8, 200 - 16 * ty, 30 + 60 * s, 255)


def emission_texel(s, tx, ty):
    return (255, 200, 100, 3) if (s, tx, ty) == (0, 0, 0) else (0, 0, 0, 1)


def rgbm(colour):
    import numpy as np
    m = min(max(max(colour), 0.0) / 5.0, 1.0)
    a = np.ceil(np.float32(m) * np.float32(255.0))
    if a <= 0:
        return [0, 0, 0, 0]
    rng = a / 255.0 * 5.0
    return [int(np.floor(min(max(c / rng, 0.0), 1.0) * 255.0 + 0.5)) for c in colour] + [int(a)]


def attenuation(t):
    if t < 0.64:
        return 1.0 / (1.0 + 25.0 * t)
    if t <= 1.0:
        return 1.0 / (1.0 + 25.0 * t) * (1.0 - (t - 0.64) / 0.36)
    return 0.0


FACES = [(1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0), (0, 0, 1), (0, 0, -1)]


def sh_basis(d):
    x, y, z = d
    return [0.282095, 0.488603 * y, 0.488603 * z, 0.488603 * x, 1.092548 * x * y, 1.092548 * y * z,
            0.315392 * (3 * z * z - 1), 1.092548 * x * z, 0.546274 * (x * x - y * y)]


def solve(params_path, out_folder):
    """params: lines "sky r g b intensity", "scales bounce indirect", "emissive room r g b" (gamma), "directional dx dy
    dz r g b a intensity bounce"."""
    import numpy as np
    sky = None
    bounce = indirect = 1.0
    lights = []
    emissive = {}
    for line in open(params_path):
        f = line.split()
        if not f:
            continue
        if f[0] == "sky":
            r, g, b, k = map(float, f[1:5])
            sky = [gamma_to_linear(c * k) for c in (r, g, b)]
        elif f[0] == "scales":
            bounce, indirect = float(f[1]), float(f[2])
        elif f[0] == "emissive":
            emissive[int(f[1])] = [gamma_to_linear(float(c)) for c in f[2:5]]
        elif f[0] == "directional":
            d = list(map(float, f[1:4]))
            r, g, b, a, k, bi = map(float, f[4:10])
            lights.append((np.array(d), [gamma_to_linear(k * c * bi) for c in (r, g, b)]))
    atlas0 = np.zeros((ATLAS_SIZE, ATLAS_SIZE, 4), np.uint8)
    atlas1 = np.zeros((ATLAS_SIZE, ATLAS_SIZE, 4), np.uint8)
    for s, room in enumerate(ROOMS):
        pts = room_points(s)
        vis = room_visibility(s, len(pts))
        ox, oy = room["offset"]
        for i, (p, n, x, y) in enumerate(pts):
            n = np.array(n)
            a = np.array(albedo_texel(s, x >> 1, y >> 1)[:3]) / 255.0
            et = emission_texel(s, x >> 1, y >> 1)
            e = np.array(et[:3]) / 255.0 * (et[3] / 255.0 * 97.0)
            if s in emissive:  # a renderer's emission colour replaces its material's everywhere
                e = np.array(emissive[s])
            total = e.copy()
            if sky is not None:
                w = np.array([max(0.0, float(np.dot(n, fa))) for fa in FACES])
                total += vis[i] / 255.0 * (w @ np.array([sky] * 6)) / w.sum()
            direct = np.zeros(3)
            for d, colour in lights:
                direct += np.array(colour) * max(0.0, float(np.dot(n, -d)))
            total += direct
            atlas0[oy + y, ox + x] = rgbm(list(indirect * bounce * a * total))
            if room["directional"]:
                atlas1[oy + y, ox + x] = rgbm(list(indirect * bounce * a * direct))
    probes = np.zeros((len(PROBES), 27))
    for j, q in enumerate(PROBES):
        if sky is not None:
            for fa in FACES:
                y = sh_basis(fa)
                for c in range(3):
                    for k in range(9):
                        probes[j, c * 9 + k] += sky[c] * y[k] * (4 * np.pi / 6)
        for d, colour in lights:
            y = sh_basis(list(-d))
            for c in range(3):
                for k in range(9):
                    probes[j, c * 9 + k] += colour[c] * y[k]
    atlas0.tofile(os.path.join(out_folder, "atlas0.bin"))
    atlas1.tofile(os.path.join(out_folder, "atlas1.bin"))
    probes.astype("<f4").tofile(os.path.join(out_folder, "probes.bin"))


if __name__ == "__main__":
    {"samples": samples, "corpus": corpus, "scene": scene, "solve": solve, "describe": describe}[sys.argv[1]](*sys.argv[2:])
