#!/usr/bin/python3
"""Writes the stored fields of the UI's graphic, mask and rect mask as seeds of the script-field fuzz
target, with Python's struct module alone, apart from the engine's writers.

usage: ui_field_writer.py OUTDIR

Seeds land in OUTDIR/script_fields/ (fuzz/corpus). Each is the target's first byte (bits 0-1 the reader:
streamed, byte-swapped, matching, matching swapped; bits 2-4 the class: 2 a bare graphic, 3 Mask,
4 RectMask2D; bit 5 a stored tree follows), with bit 5 the tree's byte count (four bytes, little-endian)
and the tree in the current format, then the script fields.

The graphic stores its material reference, colour, raycast flag and cull event (no listeners); the mask
its show-graphic flag; the rect mask nothing. The "-former" seeds store the graphic's material as "m_Mat"
and the mask's flag as "m_ShowGraphic", and the event's parts under their former names, in a tree of
their own; the values differ from a new object's (a null material, colour (0.25, 0.5, 0.75, 0.125), no
raycast, the mask's graphic shown), so a reader that missed a field keeps what the object held.
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'Files', 'SerializedFiles'))
sys.path.insert(0, os.path.join(HERE, '..', 'Player'))
import fixture_writer  # noqa: E402
import field_scene_writer  # noqa: E402

KIND_GRAPHIC, KIND_MASK, KIND_RECT_MASK = 2, 3, 4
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
    return {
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


def main():
    outdir = os.path.join(sys.argv[1], 'script_fields')
    os.makedirs(outdir, exist_ok=True)
    for name, seed in seeds().items():
        with open(os.path.join(outdir, name), 'wb') as f:
            f.write(seed)


if __name__ == '__main__':
    main()
