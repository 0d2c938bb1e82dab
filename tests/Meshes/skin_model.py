"""A model of skin deformation written apart from the engine, in float64 numpy.

Reads a description of one deformation on stdin (lines of words, see the keys below) and prints one line
per vertex: the deformed position, then the normal and the tangent (four values) where the vertex has them.

Blend shapes: every channel whose weight is above 1e-4 picks its frames by their full weights. Below the
first frame's full weight (or with a single frame) the first frame is scaled by weight / full weight;
between two frames' full weights both are blended linearly; at or past the last frame's full weight the
last frame applies fully. A frame's weight is clamped to 1 and frames at or below 1e-4 are skipped.
Offsets are added to positions, to normals when the vertex and the frame have normals, and to the
tangent's first three values when both have normals and tangents.

Bones: the vertex's matrix is the weighted sum of its bones' matrices (one bone: weight 1; two bones: the
first two weights divided by their sum; four: as stored). Positions take the whole matrix, normals and the
tangent's first three values its upper 3x3; the tangent's fourth value is kept. A tangent on a vertex
without a normal is not deformed at all.
"""
import sys

import numpy as np

EPS = 1e-4


def main():
    words = [line.split() for line in sys.stdin if line.strip()]
    it = iter(words)
    spec = {}
    vertices, normals, tangents, influences, bones = [], [], [], [], []
    full_weights, channels, shapes, shape_vertices, weights = [], [], [], [], []
    for w in it:
        key = w[0]
        if key == "bpv":
            spec["bpv"] = int(w[1])
        elif key == "layout":
            spec["normals"], spec["tangents"] = w[1] == "1", w[2] == "1"
        elif key == "v":
            values = [float(x) for x in w[1:]]
            vertices.append(values[0:3])
            at = 3
            if spec["normals"]:
                normals.append(values[at:at + 3])
                at += 3
            if spec["tangents"]:
                tangents.append(values[at:at + 4])
        elif key == "influence":
            influences.append(([float(x) for x in w[1:5]], [int(x) for x in w[5:9]]))
        elif key == "m":
            bones.append(np.array([float(x) for x in w[1:17]], dtype=np.float64).reshape(4, 4).T)
        elif key == "fullweights":
            full_weights = [float(x) for x in w[1:]]
        elif key == "channel":
            channels.append((int(w[1]), int(w[2])))
        elif key == "shape":
            shapes.append((int(w[1]), int(w[2]), w[3] == "1", w[4] == "1"))
        elif key == "sv":
            shape_vertices.append((int(w[1]), np.array([float(x) for x in w[2:11]], dtype=np.float64)))
        elif key == "weights":
            weights = [float(x) for x in w[1:]]

    n = len(vertices)
    pos = np.array(vertices, dtype=np.float64).reshape(n, 3)
    nrm = np.array(normals, dtype=np.float64).reshape(-1, 3) if spec["normals"] else None
    tan = np.array(tangents, dtype=np.float64).reshape(-1, 4) if spec["tangents"] else None

    def apply_frame(frame, x):
        if x <= EPS:
            return
        x = min(x, 1.0)
        first, count, frame_normals, frame_tangents = shapes[frame]
        for index, offsets in shape_vertices[first:first + count]:
            if index >= n:
                continue
            pos[index] += x * offsets[0:3]
            if nrm is not None and frame_normals:
                nrm[index] += x * offsets[3:6]
            if nrm is not None and tan is not None and frame_normals and frame_tangents:
                tan[index, 0:3] += x * offsets[6:9]

    for c, weight in enumerate(weights[:len(channels)]):
        if weight <= EPS:
            continue
        first, count = channels[c]
        full = full_weights[first:first + count]
        if weight < full[0] or count == 1:
            apply_frame(first, weight / full[0])
            continue
        if weight >= full[-1]:
            apply_frame(first + count - 1, 1.0)
            continue
        upper = next(i for i in range(1, count) if full[i] >= weight)
        t = (weight - full[upper - 1]) / (full[upper] - full[upper - 1])
        apply_frame(first + upper - 1, 1.0 - t)
        apply_frame(first + upper, t)

    bpv = spec["bpv"]
    if bpv > 0:
        for i in range(n):
            w, b = influences[i]
            if bpv == 1:
                m = bones[b[0]]
            elif bpv == 2:
                s = 1.0 / (np.float32(w[0]) + np.float32(w[1]))
                m = (w[0] * s) * bones[b[0]] + (w[1] * s) * bones[b[1]]
            else:
                m = sum(w[k] * bones[b[k]] for k in range(4))
            pos[i] = m[0:3, 0:3] @ pos[i] + m[0:3, 3]
            if nrm is not None:
                nrm[i] = m[0:3, 0:3] @ nrm[i]
                if tan is not None:
                    tan[i, 0:3] = m[0:3, 0:3] @ tan[i, 0:3]

    for i in range(n):
        values = list(pos[i])
        if nrm is not None:
            values += list(nrm[i])
        if tan is not None:
            values += list(tan[i])
        print(" ".join("%.9g" % v for v in values))


if __name__ == "__main__":
    main()
