#!/usr/bin/python3
"""Writes the stored fields of the UI's text, canvas scaler, mesh effects and layout components as seeds
of the script-field fuzz target, with Python's struct module alone, apart from the engine's writers.

usage: layout_text_field_writer.py OUTDIR

Seeds land in OUTDIR/script_fields/. Each is the target's first byte (bits 0-1 the reader: streamed,
byte-swapped, matching, matching swapped; the class in bits 2-4 with bit 6 and bit 7 above them; bit 5 a
stored tree follows), with bit 5 the tree's byte count (four bytes, little-endian) and the tree in the
current format, then the script fields: a bool as one byte padded to 4, a string as its length and bytes
padded to 4, a reference as a file id and a path id, a nested record's fields in place, a RectOffset as
its left, right, top and bottom.

Classes: 14 Text (the graphic's fields, its font settings record, its string), 15 CanvasScaler, 16 Shadow,
17 Outline, 18 LayoutElement, 19 ContentSizeFitter, 20 AspectRatioFitter, 21 HorizontalLayoutGroup,
22 VerticalLayoutGroup, 23 GridLayoutGroup (12 and 13 are the image's and the raw image's). Every value differs from a new component's, so a field a
reader missed shows. The "-former" seeds store the text's material as "m_Mat", its font settings' font,
size, style, alignment and rich-text flag as "font", "fontSize", "fontStyle", "alignment" and
"richText", and a group's child alignment as "m_Alignment", in a tree of their own. The text's
"-clamped" seed stores sizes out of range (400, 350, 20), which loading brings back to 300, 300, 300.
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'Files', 'SerializedFiles'))
sys.path.insert(0, os.path.join(HERE, '..', 'Player'))
sys.path.insert(0, HERE)
import fixture_writer  # noqa: E402
import field_scene_writer  # noqa: E402
import ui_field_writer  # noqa: E402

KINDS = {'text': 14, 'scaler': 15, 'shadow': 16, 'outline': 17, 'element': 18, 'size-fitter': 19,
         'aspect-fitter': 20, 'row': 21, 'column': 22, 'grid': 23}
STORED_TREE = 0x20
FIELD = 0x800
BOOL = 0x4900
RECORD = 0x8800
VECTOR = 0x200800

# The text's stored values: a font size, style, best fit, bounds, alignment, geometry, rich text,
# overflows and line spacing, and its string.
TEXT_VALUES = (31, 2, 1, 7, 90, 5, 1, 0, 1, 1, 1.75, 'stored text')
CLAMPED_VALUES = (400, 0, 0, 350, 20, 0, 0, 1, 0, 0, 1.0, 'clamped')


def first_byte(kind, reader):
    return reader | ((kind & 7) << 2) | (((kind >> 3) & 1) << 6) | (((kind >> 4) & 1) << 7)


def leaf(depth, type_name, name, size, flags=FIELD):
    return (depth, type_name, name, size, 0, 1, flags)


def pptr_nodes(depth, type_name, name):
    return [(depth, 'PPtr<$%s>' % type_name, name, 12, 0, 1, FIELD), (depth + 1, 'int', 'm_FileID', 4, 0, 1, 0x801),
            (depth + 1, 'SInt64', 'm_PathID', 8, 0, 1, 0x801)]


def vector2_nodes(depth, name):
    return [leaf(depth, 'Vector2f', name, 8, VECTOR)] + [leaf(depth + 1, 'float', c, 4, VECTOR) for c in 'xy']


def colour_nodes(depth, name):
    return [leaf(depth, 'ColorRGBA', name, 16, VECTOR)] + [leaf(depth + 1, 'float', c, 4, VECTOR) for c in 'rgba']


def offset_nodes(depth, name):
    return [(depth, 'RectOffset', name, -1, 0, 1, RECORD)] + [
        leaf(depth + 1, 'int', n, 4) for n in ('m_Left', 'm_Right', 'm_Top', 'm_Bottom')]


def text(order, names, values):
    material = 'm_Mat' if names == 'former' else 'm_Material'
    data, nodes = ui_field_writer.graphic(order, material)
    s = fixture_writer.Stream(order)
    s.data += data
    size, style, best, low, high, alignment, geometry, rich, horizontal, vertical, spacing, string = values
    s.pptr(0, 0)
    s.put('ii', size, style)
    s.put('B', best)
    s.align()
    s.put('iii', low, high, alignment)
    s.put('B', geometry)
    s.align()
    s.put('B', rich)
    s.align()
    s.put('iif', horizontal, vertical, spacing)
    s.string(string)
    former = names == 'former'
    record = [(1, 'FontData', 'm_FontData', -1, 0, 1, RECORD)] + pptr_nodes(2, 'Font', 'font' if former else 'm_Font') + [
        leaf(2, 'int', 'fontSize' if former else 'm_FontSize', 4), leaf(2, 'int', 'fontStyle' if former else 'm_FontStyle', 4),
        leaf(2, 'UInt8', 'm_BestFit', 1, BOOL), leaf(2, 'int', 'm_MinSize', 4), leaf(2, 'int', 'm_MaxSize', 4),
        leaf(2, 'int', 'alignment' if former else 'm_Alignment', 4), leaf(2, 'UInt8', 'm_AlignByGeometry', 1, BOOL),
        leaf(2, 'UInt8', 'richText' if former else 'm_RichText', 1, BOOL), leaf(2, 'int', 'm_HorizontalOverflow', 4),
        leaf(2, 'int', 'm_VerticalOverflow', 4), leaf(2, 'float', 'm_LineSpacing', 4)]
    strings = [(d + 1, t, n, size_, a, v, f) for d, t, n, size_, a, v, f in field_scene_writer.string_nodes(0, 'm_Text', FIELD)]
    # The graphic's nodes come under their own root: the fields alone go on.
    return bytes(s.data), nodes[1:] + record + strings


def scaler(order):
    s = fixture_writer.Stream(order)
    s.put('iff', 2, 64.0, 2.5)
    s.put('ff', 1136.0, 640.0)
    s.put('ifi', 1, 0.75, 1)
    s.put('fff', 132.0, 72.0, 3.0)
    return bytes(s.data)


def shadow(order):
    s = fixture_writer.Stream(order)
    s.put('ffff', 0.5, 0.25, 1.0, 0.75)
    s.put('ff', 4.0, -2.5)
    s.put('B', 0)
    s.align()
    return bytes(s.data)


def element(order):
    s = fixture_writer.Stream(order)
    s.put('B', 1)
    s.align()
    s.put('ffffff', 10.0, 20.0, 30.0, 40.0, 1.5, 2.5)
    return bytes(s.data)


def size_fitter(order):
    s = fixture_writer.Stream(order)
    s.put('ii', 2, 1)
    return bytes(s.data)


def aspect_fitter(order):
    s = fixture_writer.Stream(order)
    s.put('if', 3, 1.25)
    return bytes(s.data)


def group_start(s):
    s.put('iiii', 3, 5, 7, 11)
    s.put('i', 4)


def row(order, names):
    s = fixture_writer.Stream(order)
    group_start(s)
    s.put('f', 6.5)
    s.put('B', 0)
    s.align()
    s.put('B', 0)
    s.align()
    nodes = offset_nodes(1, 'm_Padding') + [leaf(1, 'int', 'm_Alignment' if names == 'former' else 'm_ChildAlignment', 4),
                                             leaf(1, 'float', 'm_Spacing', 4), leaf(1, 'UInt8', 'm_ChildForceExpandWidth', 1, BOOL),
                                             leaf(1, 'UInt8', 'm_ChildForceExpandHeight', 1, BOOL)]
    return bytes(s.data), nodes


def grid(order):
    s = fixture_writer.Stream(order)
    group_start(s)
    s.put('ii', 3, 1)
    s.put('ffff', 64.0, 32.0, 2.0, 4.0)
    s.put('ii', 2, 0)
    return bytes(s.data)


def root(nodes):
    return [(0, 'MonoBehaviour', 'Base', -1, 0, 1, 0x8000)] + nodes


def with_tree(first, nodes, data):
    tree = fixture_writer.tree_blob(root(nodes), '<')
    return bytes([first | STORED_TREE]) + struct.pack('<I', len(tree)) + tree + data


def seeds():
    out = {}
    plain = {'scaler': scaler, 'shadow': shadow, 'outline': shadow, 'element': element, 'size-fitter': size_fitter,
             'aspect-fitter': aspect_fitter, 'column': lambda order: row(order, 'own')[0], 'grid': grid}
    text_le, _ = text('<', 'own', TEXT_VALUES)
    text_be, _ = text('>', 'own', TEXT_VALUES)
    _, text_former = text('<', 'former', TEXT_VALUES)
    clamped, _ = text('<', 'own', CLAMPED_VALUES)
    k = KINDS['text']
    out['ui-text-python-streamed'] = bytes([first_byte(k, 0)]) + text_le
    out['ui-text-python-swapped'] = bytes([first_byte(k, 1)]) + text_be
    out['ui-text-python-matching'] = bytes([first_byte(k, 2)]) + text_le
    out['ui-text-python-former'] = with_tree(first_byte(k, 2), text_former, text_le)
    out['ui-text-python-former-swapped'] = with_tree(first_byte(k, 3), text_former, text_be)
    out['ui-text-python-clamped'] = bytes([first_byte(k, 0)]) + clamped
    row_le, _ = row('<', 'own')
    row_be, _ = row('>', 'own')
    _, row_former = row('<', 'former')
    k = KINDS['row']
    out['ui-row-python-streamed'] = bytes([first_byte(k, 0)]) + row_le
    out['ui-row-python-swapped'] = bytes([first_byte(k, 1)]) + row_be
    out['ui-row-python-former'] = with_tree(first_byte(k, 2), row_former, row_le)
    for name, write in plain.items():
        k = KINDS[name]
        out['ui-%s-python-streamed' % name] = bytes([first_byte(k, 0)]) + write('<')
        out['ui-%s-python-swapped' % name] = bytes([first_byte(k, 1)]) + write('>')
        out['ui-%s-python-matching' % name] = bytes([first_byte(k, 2)]) + write('<')
    return out


def main():
    outdir = os.path.join(sys.argv[1], 'script_fields')
    os.makedirs(outdir, exist_ok=True)
    for name, seed in seeds().items():
        with open(os.path.join(outdir, name), 'wb') as f:
            f.write(seed)


if __name__ == '__main__':
    main()
