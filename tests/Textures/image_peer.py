"""PNG and JPEG files made and read by PIL, the peer of the engine's image decoders and encoders.

Reads commands from stdin, one per line, and answers one line each (fields separated by blanks, bytes
as hex, "-" for none):
  make                -> one line per fixture: name width height file-hex pixel-hex, then "end";
                         pixel-hex is PIL's decode, rows top-down, RGBA for PNG files and RGB for JPEG
  open <hex>          -> format mode width height pixel-hex (pixels in the file's own mode)
"""
import io
import random
import sys

from PIL import Image


def hexof(data):
    return data.hex() if data else "-"


def picture(mode, width, height, seed):
    rng = random.Random(seed)
    image = Image.new(mode, (width, height))
    if mode == "P":
        palette = [rng.randrange(256) for _ in range(256 * 3)]
        image.putpalette(palette)
        image.putdata([rng.randrange(16) for _ in range(width * height)])
    elif mode in ("L", "1"):
        image.putdata([rng.randrange(256) for _ in range(width * height)])
    else:
        bands = len(mode)
        image.putdata([tuple(rng.randrange(256) for _ in range(bands)) for _ in range(width * height)])
    return image


def smooth(mode, width, height):
    """A gradient picture, which JPEG keeps close."""
    image = Image.new("RGB", (width, height))
    image.putdata([((x * 255) // max(1, width - 1), (y * 255) // max(1, height - 1), ((x + y) * 7) % 256)
                   for y in range(height) for x in range(width)])
    return image.convert(mode)


def encoded(image, kind, **options):
    out = io.BytesIO()
    image.save(out, kind, **options)
    return out.getvalue()


def fixtures():
    grey_trns = picture("L", 6, 5, 7)
    palette_trns = picture("P", 7, 3, 8)
    cases = [
        ("png_rgb", encoded(picture("RGB", 13, 7, 1), "PNG")),
        ("png_rgba", encoded(picture("RGBA", 9, 5, 2), "PNG")),
        ("png_grey", encoded(picture("L", 6, 4, 3), "PNG")),
        ("png_grey_alpha", encoded(picture("LA", 5, 3, 4), "PNG")),
        ("png_palette", encoded(picture("P", 7, 6, 5), "PNG")),
        ("png_bilevel", encoded(picture("1", 11, 3, 6), "PNG")),
        ("png_grey_trns", encoded(grey_trns, "PNG", transparency=grey_trns.getpixel((0, 0)))),
        ("png_palette_trns", encoded(palette_trns, "PNG", transparency=bytes(range(0, 256, 16)))),
        ("png_optimized", encoded(picture("RGB", 1, 1, 9), "PNG", optimize=True)),
        ("jpg_rgb", encoded(smooth("RGB", 33, 17), "JPEG", quality=90)),
        ("jpg_grey", encoded(smooth("L", 16, 9), "JPEG", quality=85)),
        ("jpg_progressive", encoded(smooth("RGB", 21, 30), "JPEG", quality=80, progressive=True)),
        ("jpg_444", encoded(smooth("RGB", 8, 8), "JPEG", quality=95, subsampling=0)),
    ]
    for name, data in cases:
        image = Image.open(io.BytesIO(data))
        image.load()
        pixels = image.convert("RGBA" if name.startswith("png") else "RGB").tobytes()
        print(name, image.width, image.height, hexof(data), hexof(pixels))
    print("end")


def main():
    for line in sys.stdin:
        fields = line.split()
        if not fields:
            continue
        if fields[0] == "make":
            fixtures()
        elif fields[0] == "open":
            image = Image.open(io.BytesIO(bytes.fromhex(fields[1])))
            image.load()
            print(image.format, image.mode, image.width, image.height, hexof(image.tobytes()))
        sys.stdout.flush()


main()
