#!/usr/bin/python3
"""Writes the stored fields of the UI's graphic, mask, rect mask, image and raw image as seeds of the script-field fuzz
target, with Python's struct module alone, apart from the engine's writers.

usage: ui_field_writer.py OUTDIR

Seeds land in OUTDIR/script_fields/ (fuzz/corpus). Each is the target's first byte (bits 0-1 the reader:
streamed, byte-swapped, matching, matching swapped; bits 2-4, with bit 6 above them, the class: 2 a
bare graphic, 3 Mask, 4 RectMask2D, 12 Image, 13 RawImage; bit 5 a stored tree follows), with bit 5 the tree's byte count (four bytes, little-endian)
and the tree in the current format, then the script fields.

The graphic stores its material reference, colour, raycast flag and cull event (no listeners); the mask
its show-graphic flag; the rect mask nothing. The "-former" seeds store the graphic's material as "m_Mat"
and the mask's flag as "m_ShowGraphic", and the event's parts under their former names, in a tree of
their own; the values differ from a new object's (a null material, colour (0.25, 0.5, 0.75, 0.125), no
raycast, the mask's graphic shown), so a reader that missed a field keeps what the object held.

The image stores the graphic's fields, then its sprite reference (none), kind 2 (tiled), the preserve-aspect
flag set, the fill-centre flag clear, fill method 1 (vertical), amount 0.375, counter-clockwise, origin 1;
its "-former" seed names the sprite "m_Frame", and its "-repair" seed stores method 0 with origin 3 and
amount 1.75, which loading repairs to origin 0 and amount 1. The raw image stores the graphic's fields, its
texture reference (none) and the uv rectangle (0.25, 0.5, 0.5, 0.125); its "-former" seeds name the texture
"m_Tex".
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'Files', 'SerializedFiles'))
sys.path.insert(0, os.path.join(HERE, '..', 'Player'))
import fixture_writer  # noqa: E402
import field_scene_writer  # noqa: E402

KIND_GRAPHIC, KIND_MASK, KIND_RECT_MASK, KIND_IMAGE, KIND_RAW_IMAGE = 2, 3, 4, 12, 13
IMAGE_FILL = (2, 1, 0, 1, 0.375, 0, 1)      # type, preserve, centre, method, amount, clockwise, origin
IMAGE_REPAIR = (2, 1, 0, 0, 1.75, 0, 3)
UV_RECT = (0.25, 0.5, 0.5, 0.125)
STORED_TREE = 0x20
COLOUR = (0.25, 0.5, 0.75, 0.125)
CULL_EVENT_TYPE = 'OrvexEngine.UI.MaskableGraphic+CullStateChangedEvent, OrvexEngine.UI, Version=0.0.0.0, ' \
                  'Culture=neutral, PublicKeyToken=null'


def root(children):
    return [(0, 'MonoBehaviour', 'Base', -1, 0, 1, 0x8000)] + [
        (depth + 1, t, n, size, a, v, f) for depth, t, n, size, a, v, f in children]


def graphic(order, material_name):
    s = fixture_writer.Stream(order)
    s.pptr(0, 0)                  # material: none
    s.put('ffff', *COLOUR)
    s.put('B', 0)                 # raycast target
    s.align()
    s.put('i', 0)                 # the cull event's listeners
    s.string(CULL_EVENT_TYPE)
    event = field_scene_writer.event_nodes()
    event = [(0, 'CullStateChangedEvent', 'm_OnCullStateChanged') + event[0][3:]] + event[1:]
    nodes = [(0, 'PPtr<$Material>', material_name, 12, 0, 1, 0x800), (1, 'int', 'm_FileID', 4, 0, 1, 0x801),
             (1, 'SInt64', 'm_PathID', 8, 0, 1, 0x801),
             (0, 'ColorRGBA', 'm_Color', 16, 0, 1, 0x200800)] + [(1, 'float', c, 4, 0, 1, 0x200800) for c in 'rgba'] + [
             (0, 'UInt8', 'm_RaycastTarget', 1, 0, 1, 0x4900)] + event
    return bytes(s.data), root(nodes)


def mask(order, flag_name):
    s = fixture_writer.Stream(order)
    s.put('B', 1)                 # show the mask's graphic
    s.align()
    return bytes(s.data), root([(0, 'UInt8', flag_name, 1, 0, 1, 0x4900)])


def pptr_nodes(kind, name):
    return [(0, 'PPtr<$%s>' % kind, name, 12, 0, 1, 0x800), (1, 'int', 'm_FileID', 4, 0, 1, 0x801),
            (1, 'SInt64', 'm_PathID', 8, 0, 1, 0x801)]


def image(order, sprite_name, fill=IMAGE_FILL):
    data, _ = graphic(order, 'm_Material')
    s = fixture_writer.Stream(order)
    s.data = bytearray(data)
    kind, preserve, centre, method, amount, clockwise, origin = fill
    s.pptr(0, 0)                  # sprite: none
    s.put('i', kind)
    for flag in (preserve, centre):
        s.put('B', flag)
        s.align()
    s.put('if', method, amount)
    s.put('B', clockwise)
    s.align()
    s.put('i', origin)
    own = pptr_nodes('Sprite', sprite_name) + [
        (0, 'int', 'm_Type', 4, 0, 1, 0x800), (0, 'UInt8', 'm_PreserveAspect', 1, 0, 1, 0x4900),
        (0, 'UInt8', 'm_FillCenter', 1, 0, 1, 0x4900), (0, 'int', 'm_FillMethod', 4, 0, 1, 0x800),
        (0, 'float', 'm_FillAmount', 4, 0, 1, 0x800), (0, 'UInt8', 'm_FillClockwise', 1, 0, 1, 0x4900),
        (0, 'int', 'm_FillOrigin', 4, 0, 1, 0x800)]
    return bytes(s.data), root(graphic_nodes() + own)


def raw_image(order, texture_name):
    data, _ = graphic(order, 'm_Material')
    s = fixture_writer.Stream(order)
    s.data = bytearray(data)
    s.pptr(0, 0)                  # texture: none
    s.put('ffff', *UV_RECT)
    own = pptr_nodes('Texture', texture_name) + [(0, 'Rectf', 'm_UVRect', 16, 0, 2, 0x800)] + [
        (1, 'float', c, 4, 0, 1, 0x800) for c in ('x', 'y', 'width', 'height')]
    return bytes(s.data), root(graphic_nodes() + own)


def graphic_nodes():
    """The graphic's own nodes below the root, as graphic() lays them out."""
    _, nodes = graphic('<', 'm_Material')
    return [(d - 1, t, n, size, a, v, f) for d, t, n, size, a, v, f in nodes[1:]]


def first_byte(kind, reader):
    return reader | (kind & 7) << 2 | (kind & 8) << 3


def with_tree(first, nodes, data):
    tree = fixture_writer.tree_blob(nodes, '<')
    return bytes([first | STORED_TREE]) + struct.pack('<I', len(tree)) + tree + data


def seeds():
    le, nodes = graphic('<', 'm_Material')
    be, _ = graphic('>', 'm_Material')
    _, former = graphic('<', 'm_Mat')
    mask_le, mask_nodes = mask('<', 'm_ShowMaskGraphic')
    mask_be, _ = mask('>', 'm_ShowMaskGraphic')
    _, mask_former = mask('<', 'm_ShowGraphic')
    g, m, r = KIND_GRAPHIC << 2, KIND_MASK << 2, KIND_RECT_MASK << 2
    out = {
        'ui-graphic-python-streamed': bytes([g | 0]) + le,
        'ui-graphic-python-swapped': bytes([g | 1]) + be,
        'ui-graphic-python-matching': bytes([g | 2]) + le,
        'ui-graphic-python-stored': with_tree(g | 2, nodes, le),
        'ui-graphic-python-former': with_tree(g | 2, former, le),
        'ui-mask-python-streamed': bytes([m | 0]) + mask_le,
        'ui-mask-python-swapped': bytes([m | 1]) + mask_be,
        'ui-mask-python-former': with_tree(m | 2, mask_former, mask_le),
        'ui-mask-python-former-swapped': with_tree(m | 3, mask_former, mask_be),
        'ui-rectmask-python-streamed': bytes([r | 0]),
        'ui-rectmask-python-matching': with_tree(r | 2, root([]), b''),
    }
    image_le, image_nodes = image('<', 'm_Sprite')
    image_be, _ = image('>', 'm_Sprite')
    _, image_former = image('<', 'm_Frame')
    repair_le, _ = image('<', 'm_Sprite', IMAGE_REPAIR)
    raw_le, raw_nodes = raw_image('<', 'm_Texture')
    raw_be, _ = raw_image('>', 'm_Texture')
    _, raw_former = raw_image('<', 'm_Tex')
    i, w = KIND_IMAGE, KIND_RAW_IMAGE
    out.update({
        'ui-image-python-streamed': bytes([first_byte(i, 0)]) + image_le,
        'ui-image-python-swapped': bytes([first_byte(i, 1)]) + image_be,
        'ui-image-python-stored': with_tree(first_byte(i, 2), image_nodes, image_le),
        'ui-image-python-former': with_tree(first_byte(i, 2), image_former, image_le),
        'ui-image-python-former-swapped': with_tree(first_byte(i, 3), image_former, image_be),
        'ui-image-python-repair': with_tree(first_byte(i, 2), image_nodes, repair_le),
        'ui-rawimage-python-streamed': bytes([first_byte(w, 0)]) + raw_le,
        'ui-rawimage-python-swapped': bytes([first_byte(w, 1)]) + raw_be,
        'ui-rawimage-python-stored': with_tree(first_byte(w, 2), raw_nodes, raw_le),
        'ui-rawimage-python-former': with_tree(first_byte(w, 2), raw_former, raw_le),
        'ui-rawimage-python-former-swapped': with_tree(first_byte(w, 3), raw_former, raw_be),
    })
    return out


def main():
    outdir = os.path.join(sys.argv[1], 'script_fields')
    os.makedirs(outdir, exist_ok=True)
    for name, seed in seeds().items():
        with open(os.path.join(outdir, name), 'wb') as f:
            f.write(seed)


if __name__ == '__main__':
    main()
