"""numpy's model of a shadowed frame: a camera at the origin looks down +z, orthographic seeing world x
and y in -1..1, or perspective with a vertical field of view of "fov" degrees; a plane at z = "plane" fills the view behind an axis-aligned box ("box x0 y0 z0 x1 y1 z1"), and a
directional light travels along "light dx dy dz", or a spot or point light sits at "lightpos x y z". A
plane pixel is in shadow when the ray from its world point back towards the light (up to a local light's
position) meets the box. Pixels whose ray passes within "margin" world units
of the box's outline (one shadow-map texel) and pixels within one pixel of the box's own outline are
not judged; every other plane pixel must be the "lit" or the "shadowed" colour, each channel within two
steps, and box pixels the "boxcolour" scaled by some attenuation (the box may shade its own faces).
With "reference frame.rgba", the same scene drawn without shadows, the lit colour is that frame's at the
pixel (the lighting shader's own shading), only plane pixels the light reaches there are judged and the
box's faces are not. Writes the frame and the expected shadow as PNGs."""
import sys

import numpy as np
from PIL import Image


def hits(origin, direction, lo, hi, t_max=np.inf):
    """Whether rays origin + t * direction, 0 < t < t_max, meet the box lo..hi (slab test, per pixel)."""
    near = np.full(origin.shape[:2], -np.inf)
    far = np.full(origin.shape[:2], np.inf)
    inside = np.ones(origin.shape[:2], dtype=bool)
    for axis in range(3):
        d = np.broadcast_to(direction[..., axis], origin.shape[:2])
        o = origin[..., axis]
        flat = np.abs(d) < 1e-12
        inside &= ~flat | ((o >= lo[axis]) & (o <= hi[axis]))
        safe = np.where(flat, 1.0, d)
        t0 = np.where(flat, -np.inf, (lo[axis] - o) / safe)
        t1 = np.where(flat, np.inf, (hi[axis] - o) / safe)
        near = np.maximum(near, np.minimum(t0, t1))
        far = np.minimum(far, np.maximum(t0, t1))
    return inside & (near <= far) & (far > 0) & (near < t_max)


def main():
    path, width, height, prefix = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    words = " ".join(sys.argv[5:]).split()
    values = {}
    i = 0
    while i < len(words):
        key = words[i]
        if key == "reference":
            values[key] = words[i + 1]
            i += 2
            continue
        count = {"light": 3, "lightpos": 3, "box": 6, "plane": 1, "margin": 1, "lit": 3, "shadowed": 3,
                 "boxcolour": 3, "fov": 1}[key]
        values[key] = np.array([float(v) for v in words[i + 1:i + 1 + count]])
        i += 1 + count
    pixels = np.fromfile(path, dtype=np.uint8).reshape(height, width, 4).astype(np.int32)
    xs = (np.arange(width) + 0.5) / width * 2 - 1
    ys = (np.arange(height) + 0.5) / height * 2 - 1
    wx, wy = np.meshgrid(xs, ys)
    box = values["box"]
    lo, hi = box[:3], box[3:]
    if "fov" in values:
        t = np.tan(np.radians(values["fov"][0]) / 2)
        eye = np.zeros((height, width, 3))
        rays = np.stack([wx * t, wy * t, np.ones_like(wx)], axis=-1)
        px = 2.0 * t * hi[2] / width
    else:
        eye = np.stack([wx, wy, np.zeros_like(wx)], axis=-1)
        rays = np.array([0.0, 0.0, 1.0])
        px = 2.0 / width
    # A pixel's centre within one pixel of the box's outline is left alone.
    on_box = hits(eye, rays, lo - px, hi + px)
    in_box = hits(eye, rays, lo + px, hi - px)
    along = (values["plane"][0] - eye[..., 2]) / np.broadcast_to(rays[..., 2], wx.shape)
    points = eye + np.broadcast_to(rays, eye.shape) * along[..., None]
    m = values["margin"][0]
    if "lightpos" in values:
        # Towards a local light: the box shadows only what lies beyond it, up to t = 1 at the light.
        towards = values["lightpos"] - points
        t_max = 1.0
    else:
        light = values["light"] / np.linalg.norm(values["light"])
        towards = np.broadcast_to(-light, points.shape)
        t_max = np.inf
    surely = hits(points, towards, lo + m, hi - m, t_max) & ~on_box
    maybe = hits(points, towards, lo - m, hi + m, t_max) & ~on_box
    lit_pixels = ~maybe & ~on_box
    lit_colour = np.broadcast_to(values.get("lit", np.zeros(3)).astype(np.int32), pixels[..., :3].shape)
    failures = []
    if "reference" in values:
        reference = np.fromfile(values["reference"], dtype=np.uint8).reshape(height, width, 4).astype(np.int32)
        lit_colour = reference[..., :3]
        # Only where the light clearly reaches the plane can a shadow be told from its fall-off.
        reached = reference[..., :3].max(axis=-1) > 24
        surely &= reached
        lit_pixels &= reached
    else:
        box_colour = values["boxcolour"]
        scale = pixels[..., 0] / max(box_colour[0], 1.0)
        off_box = (np.abs(pixels[..., :3] - scale[..., None] * box_colour) > 2).any(axis=-1) & in_box
        if off_box.any():
            failures.append("%d box pixels are not the box's colour" % off_box.sum())
    if surely.sum() < 20:
        failures.append("the scene leaves only %d surely shadowed pixels" % surely.sum())
    shadowed_colour = np.broadcast_to(values["shadowed"].astype(np.int32), pixels[..., :3].shape)
    for name, mask, colour in (("shadowed", surely, shadowed_colour), ("lit", lit_pixels, lit_colour)):
        wrong = (np.abs(pixels[..., :3] - colour) > 2).any(axis=-1) & mask
        if wrong.any():
            ys_, xs_ = np.nonzero(wrong)
            failures.append("%d %s pixels differ, first at (%d, %d): %s" %
                            (wrong.sum(), name, xs_[0], ys_[0], pixels[ys_[0], xs_[0], :3].tolist()))
    Image.fromarray(pixels.astype(np.uint8)[::-1], "RGBA").save(prefix + ".png")
    model = np.zeros((height, width, 3), dtype=np.uint8)
    model[lit_pixels] = 255
    model[maybe & ~surely & ~on_box] = 128
    model[on_box] = (255, 128, 0)
    Image.fromarray(model[::-1], "RGB").save(prefix + "_model.png")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
