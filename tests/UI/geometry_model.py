#!/usr/bin/python3
"""Recomputes a canvas's batches and geometry with numpy from its items in sorted order.

Input: `linear L`, `alpha A` (the canvas alpha), then one line per item:
`item MATERIAL TEXTURE ALPHAONLY CLIPPING C0 C1 C2 C3 PLACEHOLDER MESHVERTICES CHANNELS FIRSTVERTEX
VERTEXCOUNT FIRSTINDEX INDEXCOUNT M0..M15 R G B A GROUPALPHA`, the matrix column-major, CHANNELS a bit
mask (1 normals, 2 colours, 4 uv0, 8 uv1, 16 tangents). Meshes are made from their vertex count by the
formulas of mesh() below, which the test shares.

Output: `range MARKER MATERIAL FIRST COUNT` lines, `call FIRSTINDEXBYTE INDEXCOUNT BASEVERTEX VERTEXCOUNT`
lines, `vertex` lines of 18 numbers (position, normal, colour bytes, uv0, uv1, tangent) and one
`indices` line.
"""
import sys

import numpy as np

f32 = np.float32


def mesh(count, channels):
    k = np.arange(count)
    m = {"positions": np.stack([k % 97, (k % 89) * 0.5, (k % 7) * 0.25], 1).astype(f32)}
    if channels & 1:
        m["normals"] = np.tile(np.array([0, 0.6, 0.8], f32), (count, 1))
    if channels & 2:
        m["colors"] = np.stack([(k * 37) % 256, (k * 91) % 256, (k * 13) % 256, (k * 7) % 256], 1).astype(np.uint8)
    if channels & 4:
        m["uv0"] = np.stack([(k % 5) * 0.25, (k % 3) * 0.5], 1).astype(f32)
    if channels & 8:
        m["uv1"] = np.stack([k % 2, np.full(count, 0.125)], 1).astype(f32)
    if channels & 16:
        m["tangents"] = np.stack([np.full(count, 0.6), np.zeros(count), np.full(count, 0.8),
                                  np.where(k % 2 == 0, 1.0, -1.0)], 1).astype(f32)
    m["indices"] = ((np.arange(count * 2) * 7) % count).astype(np.uint16)
    return m


def to_linear(v):
    v = v.astype(np.float64)
    out = np.where(v <= 0.04045, v / 12.92, ((v + 0.055) / 1.055) ** 2.4)
    out = np.where(v == 1.0, 1.0, out)
    return np.where(v > 1.0, v ** 2.2, out)


def to_byte(v):
    return np.floor(np.clip(v, 0.0, 1.0) * 255.0 + 0.5).astype(np.int64)


linear = False
alpha = 1.0
items = []
for line in sys.stdin:
    w = line.split()
    if not w:
        continue
    if w[0] == "linear":
        linear = w[1] == "1"
    elif w[0] == "alpha":
        alpha = float(w[1])
    elif w[0] == "item":
        it = dict(material=int(w[1]), texture=int(w[2]), alpha_only=w[3] == "1", clipping=w[4] == "1",
                  clip=np.array([float(x) for x in w[5:9]], f32), placeholder=w[9] == "1",
                  mesh=mesh(int(w[10]), int(w[11])), first_vertex=int(w[12]), vertex_count=int(w[13]),
                  first_index=int(w[14]), index_count=int(w[15]),
                  matrix=np.array([float(x) for x in w[16:32]], np.float64).reshape(4, 4).T,
                  color=np.array([float(x) for x in w[32:36]]), group_alpha=float(w[36]))
        items.append(it)

alpha_byte = int(np.floor(alpha * 255.0 + 0.5))


def same_call(a, b):
    if (a["material"], a["clipping"], a["texture"], a["alpha_only"]) != (b["material"], b["clipping"], b["texture"],
                                                                          b["alpha_only"]):
        return False
    return not a["clipping"] or bool(np.all(np.abs(a["clip"] - b["clip"]) <= 1e-6))


ranges, calls, subs = [], [], []
I = V = 0
n = 0
while n < len(items):
    first = items[n]
    if first["placeholder"]:
        ranges.append((1, 0, len(calls), 0))
        n += 1
        continue
    start, count = len(calls), 0
    while n < len(items) and not items[n]["placeholder"] and items[n]["material"] == first["material"]:
        head = items[n]
        call = [2 * I, 0, V, 0]
        verts = 0
        taken = 0
        while n < len(items):
            y = items[n]
            if taken and (y["placeholder"] or not same_call(head, y) or verts + y["vertex_count"] > 65535):
                break
            taken += 1
            subs.append((y, call[2]))
            verts += y["vertex_count"]
            V += y["vertex_count"]
            I += y["index_count"]
            n += 1
        call[1] = I - call[0] // 2
        call[3] = V - call[2]
        calls.append(call)
        count += 1
    ranges.append((0, first["material"], start, count))

for r in ranges:
    print("range %d %d %d %d" % r)
for c in calls:
    print("call %d %d %d %d" % tuple(c))

all_indices = []
v = 0
for y, base in subs:
    m = y["mesh"]
    s = np.arange(y["first_vertex"], y["first_vertex"] + y["vertex_count"])
    M = y["matrix"]
    p = m["positions"][s].astype(np.float64)
    position = p @ M[:3, :3].T + M[:3, 3]
    length = np.linalg.norm(M[:3, 0])
    divide = length if length > 1e-6 else 1.0
    normals = m["normals"][s] if "normals" in m else np.tile([0.0, 0.0, -1.0], (len(s), 1))
    normal = normals @ M[:3, :3].T / divide
    tangents = m["tangents"][s].astype(np.float64) if "tangents" in m else np.tile([1.0, 0.0, 0.0, -1.0], (len(s), 1))
    tangent = np.concatenate([tangents[:, :3] @ M[:3, :3].T / divide, tangents[:, 3:]], 1)
    white = np.ones(3)
    colour = y["color"][:3]
    if linear:
        white = to_linear(white)
        colour = to_linear(colour)
    multiplier = np.concatenate([white * colour, [alpha_byte / 255.0 * y["color"][3] * y["group_alpha"]]])
    if "colors" in m:
        source = m["colors"][s].astype(np.float64) / 255.0
        if linear:
            source[:, :3] = to_linear(source[:, :3])
    else:
        source = np.ones((len(s), 4))
    colours = to_byte(source * multiplier)
    uv0 = m["uv0"][s] if "uv0" in m else np.zeros((len(s), 2))
    uv1 = m["uv1"][s] if "uv1" in m else np.zeros((len(s), 2))
    for k in range(len(s)):
        values = list(position[k]) + list(normal[k]) + list(colours[k]) + list(uv0[k]) + list(uv1[k]) + list(tangent[k])
        print("vertex " + " ".join("%.6g" % x for x in values))
    source_indices = m["indices"][y["first_index"]:y["first_index"] + y["index_count"]].astype(np.int64)
    all_indices.extend(((v - y["first_vertex"] - base + source_indices) & 0xFFFF).tolist())
    v += y["vertex_count"]
print("indices " + " ".join(str(i) for i in all_indices))
