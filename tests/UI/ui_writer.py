#!/usr/bin/python3
"""Writes the stored bytes of the UI canvas classes, independently of the engine's writers.

`python3 ui_writer.py CLASS` prints the little- and big-endian streams of the sample object of CLASS
(canvas, group) as two lines of hex: the fields in stored order, booleans as one byte, padding to 4 where
the layout aligns, references as a 32-bit file ID and a 64-bit path ID.

`python3 ui_writer.py files OUTDIR` writes OUTDIR/ui-le and OUTDIR/ui-be, serialized files of format 15
without type trees (the framing comes from the serialized-file fixture writer): the sample canvas without
its camera at local ID 1 and the sample group at 2, both on no game object.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'Files', 'SerializedFiles'))
import fixture_writer  # noqa: E402

Stream = fixture_writer.Stream

CANVAS = 223
CANVAS_GROUP = 225

# Every value away from its default; the camera is a file-local reference (instance ID, 0).
SAMPLE_CANVAS = dict(game_object=(0, 0), enabled=True, render_mode=1, camera=(57, 0), plane_distance=42.5,
                     flags=(True, False, True, True), bucket=0.25, layer_id=-7, order=-300, display=3)

SAMPLE_GROUP = dict(game_object=(0, 0), enabled=False, alpha=0.375, interactable=False, blocks=True,
                    ignore_parents=True)


def behaviour(s, game_object, enabled):
    s.pptr(*game_object)
    s.put("?", enabled)
    s.align()


def canvas(order, game_object, enabled, render_mode, camera, plane_distance, flags, bucket, layer_id, order_,
           display):
    s = Stream(order)
    behaviour(s, game_object, enabled)
    s.put("i", render_mode)
    s.pptr(*camera)
    s.put("f", plane_distance)
    s.put("4?", *flags)
    s.put("f", bucket)
    s.align()
    s.put("i", layer_id)
    s.put("h", order_)
    s.put("b", display)
    return bytes(s.data)


def group(order, game_object, enabled, alpha, interactable, blocks, ignore_parents):
    s = Stream(order)
    behaviour(s, game_object, enabled)
    s.put("f", alpha)
    s.put("3?", interactable, blocks, ignore_parents)
    s.align()
    return bytes(s.data)


def sample(kind, order):
    if kind == "canvas":
        values = dict(SAMPLE_CANVAS)
        values["order_"] = values.pop("order")
        return canvas(order, **values)
    if kind == "group":
        return group(order, **SAMPLE_GROUP)
    raise SystemExit("unknown class " + kind)


def write_files(outdir):
    for order, suffix in (("<", "le"), (">", "be")):
        values = dict(SAMPLE_CANVAS, camera=(0, 0))
        values["order_"] = values.pop("order")
        objects = [(1, CANVAS, canvas(order, **values)), (2, CANVAS_GROUP, group(order, **SAMPLE_GROUP))]
        with open(os.path.join(outdir, "ui-" + suffix), "wb") as f:
            f.write(fixture_writer.serialized_file(15, order, False, objects, []))


if __name__ == "__main__":
    if sys.argv[1] == "files":
        write_files(sys.argv[2])
    else:
        for byte_order in "<>":
            print(sample(sys.argv[1], byte_order).hex())
