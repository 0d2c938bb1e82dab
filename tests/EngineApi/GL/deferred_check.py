"""numpy's model of a deferred frame: a camera at the origin looks down +z with a vertical field of view of
"fov" degrees; a plane at z = "plane" faces it (normal -z) over world x in "planex x0 x1" and every y. Each
plane pixel's colour is its albedo, read back from the first G-buffer target, times the sum of the lights:
a directional light's colour times the cosine of its angle with the normal; a point or spot light's
colour times that cosine and the fall-off 1 / (1 + 25 d^2 / r^2) (0 from the range r on), a spot light
only inside its cone. Other pixels are the "background" colour. Pixels within "margin" of a cone's edge,
a range's end or the plane's edge are not judged; the others must be within "tolerance" steps. With
"forward frame.rgba" the forward path's frame of the scene must match the same way, without the lights
marked "-baked" (baked with realtime lighting: the forward path leaves them to the lightmaps). Writes PNGs."""
import sys

import numpy as np
from PIL import Image


def load(path, width, height):
    return np.fromfile(path, dtype=np.uint8).reshape(height, width, 4).astype(np.float64)


def main():
    path, width, height, prefix, scene = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
    values, lights = {}, []
    for line in open(scene):
        words = line.split()
        if not words:
            continue
        if words[0] == "light":
            # "light point-baked ...": a baked light with realtime lighting, which only the deferred path
            # draws on objects without lightmaps.
            kind, _, baked = words[1].partition("-")
            lights.append((kind, np.array([float(w) for w in words[2:]]), baked == "baked"))
        elif words[0] in ("albedo", "forward"):
            values[words[0]] = words[1]
        else:
            values[words[0]] = np.array([float(w) for w in words[1:]])
    frame = load(path, width, height)
    albedo = load(values["albedo"], width, height)[..., :3] / 255.0
    t = np.tan(np.radians(values["fov"][0]) / 2)
    xs = (np.arange(width) + 0.5) / width * 2 - 1
    ys = (np.arange(height) + 0.5) / height * 2 - 1
    wx, wy = np.meshgrid(xs, ys)
    z = values["plane"][0]
    points = np.stack([wx * t * z, wy * t * z, np.full_like(wx, z)], axis=-1)
    x0, x1 = values["planex"]
    margin = values["margin"][0]
    pixel = 2 * t * z / height
    on_plane = (points[..., 0] > x0) & (points[..., 0] < x1)
    unsure = np.abs(points[..., 0] - x0) < pixel * 1.5
    unsure |= np.abs(points[..., 0] - x1) < pixel * 1.5
    normal = np.array([0.0, 0.0, -1.0])
    total = np.zeros(points.shape)
    unbaked = np.zeros(points.shape)
    for kind, v, baked in lights:
        if kind == "directional":
            towards = -v[0:3] / np.linalg.norm(v[0:3])
            cosine = max(0.0, float(normal @ towards))
            total += cosine * v[3:6]
            unbaked += cosine * v[3:6]
            continue
        position, colour = v[0:3], v[-3:]
        r = v[6] if kind == "spot" else v[3]
        offset = points - position
        distance2 = (offset ** 2).sum(axis=-1)
        reach = distance2 / (r * r)
        towards = -offset / np.sqrt(distance2)[..., None]
        cosine = np.maximum(0.0, towards @ normal)
        falloff = np.where(reach < 1.0, 1.0 / (1.0 + 25.0 * reach), 0.0)
        unsure |= np.abs(np.sqrt(reach) - 1.0) < margin
        if kind == "spot":
            forward = v[3:6] / np.linalg.norm(v[3:6])
            half = np.radians(v[7]) / 2
            angle = np.arccos(np.clip((offset @ forward) / np.sqrt(distance2), -1, 1))
            falloff = np.where(angle < half, falloff, 0.0)
            unsure |= np.abs(angle - half) < margin
        total += (cosine * falloff)[..., None] * colour
        if not baked:
            unbaked += (cosine * falloff)[..., None] * colour

    def shade(light):
        return np.where(on_plane[..., None], np.clip(albedo * light, 0, 1) * 255.0, values["background"])

    model = shade(total)
    judged = ~unsure
    failures = []
    tolerance = values["tolerance"][0]
    frames = [("deferred", frame, model)]
    if "forward" in values:
        frames.append(("forward", load(values["forward"], width, height), shade(unbaked)))
    for name, image, model in frames:
        error = np.abs(image[..., :3] - model).max(axis=-1)
        wrong = (error > tolerance) & judged
        if wrong.any():
            ys_, xs_ = np.nonzero(wrong)
            failures.append("%s: %d pixels differ (worst %.1f), first at (%d, %d): %s, model %s" %
                            (name, wrong.sum(), error[wrong].max(), xs_[0], ys_[0],
                             image[ys_[0], xs_[0], :3].tolist(), np.round(model[ys_[0], xs_[0]]).tolist()))
    model = frames[0][2]
    lit = (model.max(axis=-1) > 40) & on_plane & judged
    if lit.sum() < width * height // 4:
        failures.append("the lights reach only %d judged plane pixels" % lit.sum())
    Image.fromarray(frame.astype(np.uint8)[::-1], "RGBA").save(prefix + ".png")
    Image.fromarray(np.round(model).astype(np.uint8)[::-1], "RGB").save(prefix + "-model.png")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
