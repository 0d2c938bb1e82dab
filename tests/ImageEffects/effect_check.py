"""The pictures the image effects must give, computed from the input frame alone: each effect's blit
sequence rebuilt in numpy over the passes its shaders document (Content/ImageEffectsData/Shaders/README.md).

    effect_check.py <input rgba> <output rgba> <width> <height> <out prefix> <effect> [name=value]...

Textures are sampled bilinearly with clamped edges at pixel centres (a blit's target pixel (x, y) reads
its source at ((x + 0.5) / w, (y + 0.5) / h), moved by the taps' offsets in source texels); every blit
writes 8-bit channels, rounded. The exit status is 1 when a channel differs by more than 2/255; the input,
the output and the model are written as PNGs (top row first) beside the prefix.
"""
import sys

import numpy as np
from PIL import Image

GAUSS7 = np.array([0.0205, 0.0855, 0.232, 0.324, 0.232, 0.0855, 0.0205])
BINOMIAL5 = np.array([1, 4, 6, 4, 1]) / 16.0


def quantise(image):
    return np.floor(np.clip(image, 0.0, 1.0) * 255.0 + 0.5) / 255.0


def sample(texture, width, height, dx=0.0, dy=0.0):
    """Bilinear samples of texture (rows bottom-up) at the centres of a width x height target, moved by
    (dx, dy) texels of the texture."""
    th, tw = texture.shape[:2]
    px = (np.arange(width) + 0.5) / width * tw - 0.5 + dx
    py = (np.arange(height) + 0.5) / height * th - 0.5 + dy
    x0 = np.floor(px).astype(int)
    y0 = np.floor(py).astype(int)
    fx = (px - x0)[None, :, None]
    fy = (py - y0)[:, None, None]
    xa, xb = np.clip(x0, 0, tw - 1), np.clip(x0 + 1, 0, tw - 1)
    ya, yb = np.clip(y0, 0, th - 1), np.clip(y0 + 1, 0, th - 1)
    top = texture[ya][:, xa] * (1 - fx) + texture[ya][:, xb] * fx
    bottom = texture[yb][:, xa] * (1 - fx) + texture[yb][:, xb] * fx
    return top * (1 - fy) + bottom * fy


def line_blur(texture, weights, vertical, step):
    h, w = texture.shape[:2]
    half = len(weights) // 2
    total = np.zeros_like(texture)
    for i, weight in enumerate(weights):
        offset = (i - half) * step
        total += weight * (sample(texture, w, h, 0.0, offset) if vertical else sample(texture, w, h, offset, 0.0))
    return total


def separable(texture, variant, step):
    weights = GAUSS7 if variant == 0 else BINOMIAL5
    vertical = quantise(line_blur(texture, weights, True, step))
    return quantise(line_blur(vertical, weights, False, step))


def fast_blur(source, p):
    h, w = source.shape[:2]
    down = int(p.get("downsample", 1))
    size, iterations, variant = float(p.get("blurSize", 3.0)), int(p.get("blurIterations", 2)), int(p.get("blurVariant", 0))
    width_mod = 1.0 / (2 ** down)
    rt = quantise(sample(source, w >> down, h >> down))
    for i in range(iterations):
        rt = separable(rt, variant, size * width_mod + i)
    return quantise(sample(rt, w, h))


def cone_blur(source, p):
    h, w = source.shape[:2]
    iterations, spread = int(p.get("iterations", 3)), float(p.get("blurSpread", 0.6))

    def taps(texture, width, height, offsets):
        return quantise(sum(sample(texture, width, height, ox, oy) for ox, oy in offsets) * 0.25)

    buffer = taps(source, w // 4, h // 4, [(-1, -1), (-1, 1), (1, 1), (1, -1)])
    for i in range(iterations):
        o = i * spread + 0.5
        buffer = taps(buffer, w // 4, h // 4, [(-o, -o), (-o, o), (o, o), (o, -o)])
    return quantise(sample(buffer, w, h))


def fast_bloom(source, p):
    h, w = source.shape[:2]
    threshold, intensity = float(p.get("threshold", 0.25)), float(p.get("intensity", 0.75))
    size, resolution = float(p.get("blurSize", 1.0)), int(p.get("resolution", 0))
    iterations, variant = int(p.get("blurIterations", 1)), int(p.get("blurVariant", 0))
    width_mod, divider = (1.0, 2) if resolution != 0 else (0.5, 4)
    rt = quantise(np.maximum(sample(source, w // divider, h // divider) - threshold, 0.0))
    for i in range(iterations):
        rt = separable(rt, variant, size * width_mod + i)
    return quantise(source + intensity * sample(rt, w, h))


def ramp(source, p):
    values = [int(v) for v in p["ramp"].split(",")]
    texels = np.array(values, dtype=np.float64).reshape(1, -1, 3) / 255.0
    width = texels.shape[1]
    out = source.copy()
    for channel in range(3):
        # The ramp sampled at u = the channel's value (clamped edges), bilinearly or at the nearest texel.
        px = source[..., channel] * width - 0.5
        if p.get("filter", "bilinear") == "point":
            out[..., channel] = texels[0, np.clip(np.floor(px + 0.5).astype(int), 0, width - 1), channel]
            continue
        x0 = np.floor(px).astype(int)
        f = px - x0
        a = texels[0, np.clip(x0, 0, width - 1), channel]
        b = texels[0, np.clip(x0 + 1, 0, width - 1), channel]
        out[..., channel] = a * (1 - f) + b * f
    return quantise(out)


def contrast_enhance(source, p):
    h, w = source.shape[:2]
    intensity, threshold, spread = float(p.get("intensity", 0.5)), float(p.get("threshold", 0.0)), float(p.get("blurSpread", 1.0))
    half = quantise(sample(source, w // 2, h // 2))
    quarter = quantise(sample(half, w // 4, h // 4))
    quarter = quantise(line_blur(quarter, GAUSS7, True, spread))
    quarter = quantise(line_blur(quarter, GAUSS7, False, spread))
    d = source[..., :3] - sample(quarter, w, h)[..., :3]
    out = source.copy()
    out[..., :3] = source[..., :3] + intensity * np.sign(d) * np.maximum(np.abs(d) - threshold, 0.0)
    return quantise(out)


def legacy_glow(source, p):
    h, w = source.shape[:2]
    intensity = min(max(float(p.get("glowIntensity", 1.5)), 0.0), 10.0)
    iterations = min(max(int(p.get("blurIterations", 3)), 0), 30)
    spread = min(max(float(p.get("blurSpread", 0.7)), 0.5), 1.0)
    tint = np.array([float(v) for v in p.get("glowTint", "1,1,1,0").split(",")])
    taps = sum(sample(source, w // 4, h // 4, ox, oy) for ox, oy in [(-1, -1), (-1, 1), (1, 1), (1, -1)]) * 0.25
    buffer = quantise(taps * np.array([tint[0], tint[1], tint[2], 1.0]) * tint[3])
    scale = 0.25 + min(max((intensity - 1.0) / 4.0, 0.0), 1.0)
    for i in range(iterations):
        o = i * spread + 0.5
        buffer = quantise(sum(sample(buffer, w // 4, h // 4, ox, oy) for ox, oy in [(o, o), (-o, o), (o, -o), (-o, -o)]) * scale)
    out = source.copy()
    out[..., :3] = source[..., :3] + sample(buffer, w, h)[..., :3] * min(intensity, 1.0)
    return quantise(out)


def lookup(source, p):
    """The 16-cube of the named lookup (identity, or red inverted), sampled trilinearly (or at the nearest
    texel) at the colour's scaled and offset coordinates."""
    n = 16
    grid = np.arange(n) / 15.0
    b, g, r = np.meshgrid(grid, grid, grid, indexing="ij")  # table[k][j][i]
    if p.get("lookup", "identity") == "invert-red":
        r = 1.0 - r
    table = np.round(np.stack([r, g, b], axis=-1) * 255.0) / 255.0
    coords = source[..., :3] * ((n - 1) / n) + 1.0 / (2 * n)
    pos = coords * n - 0.5
    if p.get("filter", "bilinear") == "point":
        nearest = np.clip(np.floor(pos + 0.5).astype(int), 0, n - 1)
        result = source.copy()
        result[..., :3] = table[nearest[..., 2], nearest[..., 1], nearest[..., 0]]
        return quantise(result)
    base = np.floor(pos).astype(int)
    frac = pos - base
    out = np.zeros(source.shape[:2] + (3,))
    for dk in (0, 1):
        for dj in (0, 1):
            for di in (0, 1):
                weight = ((frac[..., 2] if dk else 1 - frac[..., 2]) * (frac[..., 1] if dj else 1 - frac[..., 1])
                          * (frac[..., 0] if di else 1 - frac[..., 0]))
                i = np.clip(base[..., 0] + di, 0, n - 1)
                j = np.clip(base[..., 1] + dj, 0, n - 1)
                k = np.clip(base[..., 2] + dk, 0, n - 1)
                out += weight[..., None] * table[k, j, i]
    result = source.copy()
    result[..., :3] = out
    return quantise(result)


def crease_shading(source, p):
    """The depth the camera draws of the listed quads (world x0:y0:x1:y1:z under an orthographic camera of
    size 1, nearest first; 1 where none covers a pixel's centre) as window depth, then the effect's blits."""
    h, w = source.shape[:2]
    intensity, softness, spread = float(p.get("intensity", 0.5)), int(p.get("softness", 1)), float(p.get("spread", 1.0))
    near, far = float(p["near"]), float(p["far"])
    depth = np.ones((h, w))
    cx = (np.arange(w) + 0.5) / w * 2 - 1
    cy = (np.arange(h) + 0.5) / h * 2 - 1
    for quad in p["quads"].split(","):
        x0, y0, x1, y1, z = (float(v) for v in quad.split(":"))
        inside = ((cx[None, :] > x0) & (cx[None, :] < x1)) & ((cy[:, None] > y0) & (cy[:, None] < y1))
        depth = np.where(inside, np.minimum(depth, (z - near) / (far - near)), depth)
    full = quantise(np.repeat(depth[..., None], 4, axis=2))
    low = quantise(sample(full, w // 2, h // 2))
    aspect = w / h
    unit = 1.0 / 512.0
    for _ in range(softness):
        low = quantise(line_blur(low, GAUSS7, True, spread * unit * (h // 2)))
        low = quantise(line_blur(low, GAUSS7, False, spread * unit / aspect * (w // 2)))
    crease = sample(low, w, h)[..., 0] - full[..., 0]
    out = source.copy()
    out[..., :3] = source[..., :3] * (1.0 - np.clip(intensity * crease, 0.0, 1.0))[..., None]
    return quantise(out)


def curves(source, p):
    """Straight-line curves (red=a,b: a at 0 to b at 1) baked into 8-bit lookup columns x = the value at
    x / 255, read at the nearest column (script-made textures sample nearest), then saturation and the
    optional selective replacement (from=r,g,b to=r,g,b, within 0.1)."""
    out = source.copy()
    for channel, name in enumerate(("red", "green", "blue")):
        a, b = (float(v) for v in p.get(name, "0,1").split(","))
        column = np.clip(np.floor(source[..., channel] * 256.0), 0, 255)
        out[..., channel] = np.round(np.clip(a + (b - a) * column / 255.0, 0.0, 1.0) * 255.0) / 255.0
    saturation = float(p.get("saturation", 1.0))
    lum = out[..., :3] @ np.array([0.22, 0.707, 0.071])
    out[..., :3] = lum[..., None] + (out[..., :3] - lum[..., None]) * saturation
    out = quantise(out)
    if "from" in p:
        origin = np.array([float(v) for v in p["from"].split(",")])
        to = np.array([float(v) for v in p["to"].split(",")])
        near = np.linalg.norm(out[..., :3] - origin, axis=2) < 0.1
        out[near, :3] = to
        out = quantise(out)
    return out


def contrast_stretch(source, p):
    """frames frames of the same input from an adapted range of black, at the given rate."""
    frames, rate = int(p["frames"]), float(p.get("rate", 0.01))
    low_limit, high_limit = float(p.get("limitMinimum", 0.2)), float(p.get("limitMaximum", 0.6))
    lum = quantise(source[..., :3] @ np.array([0.22, 0.707, 0.071]))
    work = np.stack([lum, lum, np.zeros_like(lum), np.ones_like(lum)], axis=-1)
    while work.shape[0] > 1 or work.shape[1] > 1:
        h, w = max(work.shape[0] // 2, 1), max(work.shape[1] // 2, 1)
        taps = [sample(work, w, h, dx, dy) for dx, dy in [(-0.5, -0.5), (-0.5, 0.5), (0.5, 0.5), (0.5, -0.5)]]
        nxt = np.zeros((h, w, 4))
        nxt[..., 0] = np.minimum.reduce([t[..., 0] for t in taps])
        nxt[..., 1] = np.maximum.reduce([t[..., 1] for t in taps])
        nxt[..., 3] = 1.0
        work = quantise(nxt)
    current = work[0, 0, :2]
    state = np.zeros(2)
    for _ in range(frames):
        mixed = state + (current - state) * rate
        state = np.floor(np.array([min(mixed[0], low_limit), max(mixed[1], high_limit)]) * 255.0 + 0.5) / 255.0
    out = source.copy()
    out[..., :3] = (source[..., :3] - state[0]) / max(state[1] - state[0], 0.0001)
    return quantise(out)


def bloom(source, p):
    """BloomEffect without flares; hdr=1 keeps the half-float intermediates unrounded."""
    h, w = source.shape[:2]
    q = (lambda x: x) if p.get("hdr", "0") == "1" else quantise
    quality, spread = int(p.get("quality", 1)), float(p.get("blurSpread", 2.5))
    iterations = min(max(int(p.get("bloomBlurIterations", 2)), 1), 10)
    intensity, threshold = float(p.get("bloomIntensity", 0.5)), float(p.get("bloomThreshold", 0.5))
    colour = np.array([float(v) for v in p.get("bloomThresholdColor", "1,1,1,1").split(",")])
    mode = 1 if p.get("hdr", "0") == "1" else int(p.get("screenBlendMode", 1))

    def taps4(texture, width, height):
        return sum(sample(texture, width, height, ox, oy) for ox, oy in [(-1, -1), (-1, 1), (1, 1), (1, -1)]) * 0.25

    w2, h2, w4, h4 = w // 2, h // 2, w // 4, h // 4
    if quality > 0:
        half = q(taps4(source, w2, h2))
        quarter = q(sample(q(taps4(half, w4, h4)), w4, h4))
    else:
        half = q(sample(source, w2, h2))
        quarter = q(sample(half, w4, h4))
    second = q(np.maximum(quarter - threshold * colour, 0.0))
    aspect = w / h
    for i in range(iterations):
        step = (1 + i * 0.25) * spread / 512.0
        second = q(line_blur(second, BINOMIAL5, True, step * h4))
        second = q(line_blur(second, BINOMIAL5, False, step / aspect * w4))
        if quality > 0:
            quarter = second.copy() if i == 0 else np.maximum(quarter, second)
    if quality > 0:
        second = quarter
        second = q(sample(second, w2, h2))
    b = sample(second, w, h) * intensity
    out = 1.0 - (1.0 - source) * (1.0 - b) if mode == 0 else source + b
    return quantise(out)


LUM = np.array([0.22, 0.707, 0.071])


def aa_pass(texture, diagonal, weight_of, alpha_of=None):
    h, w = texture.shape[:2]
    offsets = [(1, 1), (-1, -1), (-1, 1), (1, -1)] if diagonal else [(0, 1), (0, -1), (1, 0), (-1, 0)]
    n = [sample(texture, w, h, x, y) for x, y in offsets]
    edge = np.maximum(np.abs((n[0] - n[1])[..., :3] @ LUM), np.abs((n[2] - n[3])[..., :3] @ LUM))
    average = 0.25 * (n[0] + n[1] + n[2] + n[3])
    weight = weight_of(edge, texture)
    out = texture.copy()
    out[..., :3] = texture[..., :3] + (average[..., :3] - texture[..., :3]) * weight[..., None]
    if alpha_of is not None:
        out[..., 3] = alpha_of(edge)
    return quantise(out)


def antialiasing(source, p):
    mode = int(p["mode"])
    a, b, c = float(p.get("paramA", 0)), float(p.get("paramB", 0)), float(p.get("paramC", 0))
    clamp = lambda x, lo=0.0, hi=1.0: np.clip(x, lo, hi)
    if mode == 0:
        return aa_pass(source, False, lambda e, t: 0.5 * clamp(4 * e))
    if mode == 1:
        return aa_pass(source, False, lambda e, t: clamp((e - a) * c, 0.0, b))
    if mode == 2:
        return aa_pass(source, False, lambda e, t: np.full(e.shape, 0.5))
    if mode == 3:
        return aa_pass(source, True, lambda e, t: 0.5 * clamp(2 * e))
    if mode == 4:
        return aa_pass(source, p.get("secondPass", "0") == "1", lambda e, t: 0.5 * clamp((e - a) * b))
    if mode == 5:
        return aa_pass(source, False, lambda e, t: 0.5 * clamp(e))
    if mode == 6:
        masked = aa_pass(source, False, lambda e, t: np.zeros(e.shape), lambda e: clamp(4 * e))
        share = 1.0 if p.get("thirdPass", "0") == "1" else 0.5
        return aa_pass(masked, False, lambda e, t: share * t[..., 3], lambda e: np.ones(e.shape))
    return source


def scene_depth(p, h, w):
    """The window depth the camera draws of the listed quads (world x0:y0:x1:y1:z under an orthographic
    camera of size 1; 1 where none covers a pixel's centre)."""
    near, far = float(p["near"]), float(p["far"])
    depth = np.ones((h, w))
    cx = (np.arange(w) + 0.5) / w * 2 - 1
    cy = (np.arange(h) + 0.5) / h * 2 - 1
    for quad in p["quads"].split(","):
        x0, y0, x1, y1, z = (float(v) for v in quad.split(":"))
        inside = ((cx[None, :] > x0) & (cx[None, :] < x1)) & ((cy[:, None] > y0) & (cy[:, None] < y1))
        depth = np.where(inside, np.minimum(depth, (z - near) / (far - near)), depth)
    return depth


def depth_of_field(source, p):
    """The disc form at half size: the circle of confusion in alpha, a disc blur of the half-size copy,
    and the image mixed toward it by its alpha."""
    h, w = source.shape[:2]
    near, far = float(p["near"]), float(p["far"])
    size = min(max(float(p.get("focalSize", 0.05)), 0.0), 2.0)
    aperture = max(float(p.get("aperture", 0.5)), 0.0)
    blur = max(float(p.get("maxBlurSize", 2.0)), 0.1)
    samples = int(p.get("blurSampleCount", 2))
    focal = (float(p.get("focalLength", 10.0)) - near) / (far - near)
    factor = 1.0 / (1.0 - aperture) - 1.0
    depth = scene_depth(p, h, w)
    image = source.copy()
    image[..., 3] = np.clip((np.abs(depth - focal) - size) * factor, 0.0, 1.0)
    image = quantise(image)
    half = quantise(sample(image, w // 2, h // 2))
    taps = 12 if samples in (1, 2) else 8
    centre = half
    total = np.maximum(centre[..., 3], 0.1)
    acc = centre[..., :3] * total[..., None]
    for k in range(taps):
        angle = 2 * np.pi * k / taps
        s = sample(half, w // 2, h // 2, blur * np.cos(angle), blur * np.sin(angle))
        weight = np.maximum(s[..., 3], 0.1)
        acc += s[..., :3] * weight[..., None]
        total += weight
    low = half.copy()
    low[..., :3] = acc / total[..., None]
    low = quantise(low)
    if samples == 2:
        near_low = sum(sample(low, w, h, dx, dy) for dx, dy in [(-0.5, -0.5), (-0.5, 0.5), (0.5, 0.5), (0.5, -0.5)]) * 0.25
    else:
        near_low = sample(low, w, h)
    out = image.copy()
    out[..., :3] = image[..., :3] + (near_low[..., :3] - image[..., :3]) * image[..., 3:4]
    return quantise(out)


def copy(source, p):
    return source


def main(argv):
    input_path, output_path, width, height, prefix, effect = argv[1], argv[2], int(argv[3]), int(argv[4]), argv[5], argv[6]
    params = dict(item.split("=", 1) for item in argv[7:])
    source = np.fromfile(input_path, dtype=np.uint8).reshape(height, width, 4).astype(np.float64) / 255.0
    actual = np.fromfile(output_path, dtype=np.uint8).reshape(height, width, 4)
    models = {"FastBlur": fast_blur, "Blur": cone_blur, "FastBloom": fast_bloom, "Ramp": ramp, "ContrastEnhance": contrast_enhance,
              "LegacyGlow": legacy_glow, "Lookup": lookup, "CreaseShading": crease_shading, "Curves": curves, "ContrastStretch": contrast_stretch, "Bloom": bloom, "Antialiasing": antialiasing, "DepthOfField": depth_of_field,
              "Copy": copy}
    # Stacked effects ("A+B") run in that order, each over the one before.
    picture = source
    for name in effect.split("+"):
        picture = models[name](picture, params)
    expected = np.round(picture * 255.0).astype(np.uint8)
    for name, picture in (("input", (source * 255).round().astype(np.uint8)), ("actual", actual), ("expected", expected)):
        Image.fromarray(picture[::-1], "RGBA").save(prefix + "." + name + ".png")
    difference = np.abs(actual.astype(int) - expected.astype(int))
    worst = int(difference.max())
    if worst > 2:
        y, x, c = np.unravel_index(np.argmax(difference), difference.shape)
        print("%s %s: %d pixels differ by more than 2/255; worst %d at x %d, row %d, channel %d (actual %s, expected %s)"
              % (effect, " ".join(argv[7:]), int((difference.max(axis=2) > 2).sum()), worst, x, y, c,
                 actual[y, x].tolist(), expected[y, x].tolist()))
        return 1
    # A blur that left the picture unchanged would pass against a model that did too.
    if effect not in ("Copy", "Lookup") and np.array_equal(actual, (source * 255).round().astype(np.uint8)):
        print("%s: the output equals the input" % effect)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
