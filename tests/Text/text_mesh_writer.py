#!/usr/bin/python3
"""Writes the stored bytes of a TextMesh, independently of the engine's writers.

The stream of layout version 3: the owning game object, the text (padded to 4), z offset, character
size, line spacing, anchor and alignment (16 bits each), tab size, font size, font style, rich text (padded
to 4), the font and the colour as one 32-bit word, red in its lowest byte; references as a 32-bit file ID
and a 64-bit path ID.

`python3 text_mesh_writer.py files OUTDIR` writes OUTDIR/textmesh-le and OUTDIR/textmesh-be, serialized
files of format 15 without type trees holding the sample at local ID 1, owned by no game object and in no
font. `python3 text_mesh_writer.py built` prints, in hexadecimal, the bytes of the sample as
Content/TestData/textmesh.desc describes it: owned by the game object at local ID 1, in the font of the
first external file's local ID 1.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'Files', 'SerializedFiles'))
import fixture_writer  # noqa: E402

TEXT_MESH = 102
Stream = fixture_writer.Stream


def text_mesh(order, game_object, text, offset_z, character_size, line_spacing, anchor, alignment, tab_size,
              font_size, font_style, rich_text, font, color):
    s = Stream(order)
    s.pptr(*game_object)
    s.string(text)
    s.put("3f", offset_z, character_size, line_spacing)
    s.put("2h", anchor, alignment)
    s.put("f", tab_size)
    s.put("2i", font_size, font_style)
    s.put("?", rich_text)
    s.align()
    s.pptr(*font)
    red, green, blue, alpha = color
    s.put("I", red | green << 8 | blue << 16 | alpha << 24)
    return bytes(s.data)


def sample(order, game_object=(0, 0), font=(0, 0)):
    return text_mesh(order, game_object, "Score: <b>2</b> - 1 \u00e9quipe", -0.25, 0.5, 1.5, 7, 1, 2.5, 30, 2,
                     True, font, (200, 100, 50, 255))


def write_files(outdir):
    for order, suffix in (("<", "le"), (">", "be")):
        with open(os.path.join(outdir, "textmesh-" + suffix), "wb") as f:
            f.write(fixture_writer.serialized_file(15, order, False, [(1, TEXT_MESH, sample(order))], []))


if __name__ == "__main__":
    if sys.argv[1] == "files":
        write_files(sys.argv[2])
    else:
        print(sample("<", (0, 1), (1, 1)).hex())
