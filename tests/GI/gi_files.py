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


def cluster_albedo(keys, point_materials):
    header = struct.pack("<I", len(keys))
    return block("caw", header, [b"opaque", b"".join(bytes(k) for k in keys),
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


if __name__ == "__main__":
    {"samples": samples, "corpus": corpus}[sys.argv[1]](sys.argv[2])
