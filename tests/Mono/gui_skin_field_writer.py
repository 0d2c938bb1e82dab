#!/usr/bin/python3
"""Writes a GUI skin's stored fields as seeds of the script-field fuzz target, with Python's struct module
alone, apart from the engine's writers; and the same skin as a data builder description, so that what the
builder bakes can be set beside what this writer stores.

usage: gui_skin_field_writer.py OUTDIR [CONTENT_DIR [BAKED_FILE]]

Seeds land in OUTDIR/script_fields/: "gui-skin-python-streamed", "-swapped", "-matching" and
"-matching-swapped", the target's first byte (bits 0-1 the reader; the class, 27, in bits 2-4 with bit 6
and bit 7 above them) and then the skin's fields: its font reference, the twenty built-in styles, the
custom styles (a count and the styles) and the settings (two bools each padded to 4, the cursor colour,
the flash speed and the selection colour). A style stores its name (length, bytes, padded to 4), its eight
states (a texture reference as a file id and a path id, then the text colour), its border, margin, padding
and overflow (left, right, top, bottom), its font reference, font size, font style and alignment, the word
wrap and rich text bools (one byte each, padded to 4 after both), clipping, image position, content offset,
fixed width and height, and the stretch bools (padded to 4 after both).

With CONTENT_DIR, "skin.desc" there describes the same skin for the data builder ("file skin.assets": a
texture at local ID 1, a font at 2, the skin's script at 3, the skin at 4). With BAKED_FILE (the builder's
skin.assets), the baked skin's fields are cut out of it as "gui-skin-databuilder-streamed" and
"-matching" seeds.
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'Files', 'SerializedFiles'))
import fixture_writer  # noqa: E402
import serialized_reader  # noqa: E402

KIND = 27
TEXTURE_ID = 1
FONT_ID = 2
SKIN_ID = 4
BUILT_INS = ['m_box', 'm_button', 'm_toggle', 'm_label', 'm_textField', 'm_textArea', 'm_window', 'm_horizontalSlider',
             'm_horizontalSliderThumb', 'm_verticalSlider', 'm_verticalSliderThumb', 'm_horizontalScrollbar',
             'm_horizontalScrollbarThumb', 'm_horizontalScrollbarLeftButton', 'm_horizontalScrollbarRightButton',
             'm_verticalScrollbar', 'm_verticalScrollbarThumb', 'm_verticalScrollbarUpButton',
             'm_verticalScrollbarDownButton', 'm_ScrollView']
STATES = ['normal', 'hover', 'active', 'focused', 'onNormal', 'onHover', 'onActive', 'onFocused']
OFFSETS = ['border', 'margin', 'padding', 'overflow']


def default_style():
    return {'name': '', 'states': [(0, (0.0, 0.0, 0.0, 1.0)) for _ in STATES], 'offsets': [(0, 0, 0, 0) for _ in OFFSETS],
            'font': 0, 'fontSize': 0, 'fontStyle': 0, 'alignment': 0, 'wordWrap': 0, 'richText': 1, 'clipping': 0,
            'imagePosition': 0, 'contentOffset': (0.0, 0.0), 'fixedWidth': 0.0, 'fixedHeight': 0.0,
            'stretchWidth': 1, 'stretchHeight': 0}


# Every part of the box differs from a new style's, so a part a reader or the builder missed shows; the
# button keeps only its name, a custom style is left new and one is named and coloured.
BOX = {'name': 'Tile',
       'states': [(TEXTURE_ID, (0.25, 0.5, 0.75, 1.0)), (0, (0.125, 0.0, 0.0, 1.0)), (0, (0.0, 0.25, 0.0, 1.0)),
                  (0, (0.0, 0.0, 0.375, 1.0)), (TEXTURE_ID, (1.0, 1.0, 0.0, 0.5)), (0, (0.5, 0.5, 0.5, 0.5)),
                  (0, (0.0, 1.0, 1.0, 1.0)), (0, (1.0, 0.0, 0.0, 0.5))],
       'offsets': [(1, 2, 3, 4), (5, 6, 7, 8), (-1, 0, 2, 9), (0, 0, 0, 1)],
       'font': FONT_ID, 'fontSize': 13, 'fontStyle': 2, 'alignment': 4, 'wordWrap': 1, 'richText': 0, 'clipping': 1,
       'imagePosition': 3, 'contentOffset': (1.5, -2.0), 'fixedWidth': 40.0, 'fixedHeight': 12.5,
       'stretchWidth': 0, 'stretchHeight': 1}
BUTTON = dict(default_style(), name='Kick')
BANNER = dict(default_style(), name='Banner', states=[(0, (0.0, 1.0, 0.0, 1.0)) if s == 'hover' else (0, (0.0, 0.0, 0.0, 1.0))
                                                      for s in STATES])
CUSTOM = [default_style(), BANNER]
SETTINGS = {'m_DoubleClickSelectsWord': 0, 'm_TripleClickSelectsLine': 1, 'm_CursorColor': (0.5, 0.25, 1.0, 1.0),
            'm_CursorFlashSpeed': 0.75, 'm_SelectionColor': (0.0, 0.5, 0.5, 0.25)}


def first_byte(reader):
    return reader | ((KIND & 7) << 2) | (((KIND >> 3) & 1) << 6) | (((KIND >> 4) & 1) << 7)


def put_style(s, style):
    s.string(style['name'])
    for texture, colour in style['states']:
        s.pptr(0, texture)
        s.put('ffff', *colour)
    for offset in style['offsets']:
        s.put('iiii', *offset)
    s.pptr(0, style['font'])
    s.put('iii', style['fontSize'], style['fontStyle'], style['alignment'])
    s.put('BB', style['wordWrap'], style['richText'])
    s.align()
    s.put('ii', style['clipping'], style['imagePosition'])
    s.put('ff', *style['contentOffset'])
    s.put('ff', style['fixedWidth'], style['fixedHeight'])
    s.put('BB', style['stretchWidth'], style['stretchHeight'])
    s.align()


def skin(order):
    s = fixture_writer.Stream(order)
    s.pptr(0, FONT_ID)
    for slot in BUILT_INS:
        put_style(s, BOX if slot == 'm_box' else BUTTON if slot == 'm_button' else default_style())
    s.put('i', len(CUSTOM))
    for style in CUSTOM:
        put_style(s, style)
    s.put('B', SETTINGS['m_DoubleClickSelectsWord'])
    s.align()
    s.put('B', SETTINGS['m_TripleClickSelectsLine'])
    s.align()
    s.put('ffff', *SETTINGS['m_CursorColor'])
    s.put('f', SETTINGS['m_CursorFlashSpeed'])
    s.put('ffff', *SETTINGS['m_SelectionColor'])
    return bytes(s.data)


def words(values):
    return ' '.join(repr(v) if isinstance(v, float) else str(v) for v in values)


def style_lines(path, style):
    new = default_style()
    lines = []
    if style['name'] != new['name']:
        lines.append('%s.name %s' % (path, style['name']))
    for state, (texture, colour), (_, new_colour) in zip(STATES, style['states'], new['states']):
        if texture:
            lines.append('%s.%s.background skin.assets %d' % (path, state, texture))
        if colour != new_colour:
            lines.append('%s.%s.textColor %s' % (path, state, words(colour)))
    for name, offset in zip(OFFSETS, style['offsets']):
        if offset != (0, 0, 0, 0):
            lines.append('%s.%s %s' % (path, name, words(offset)))
    if style['font']:
        lines.append('%s.font skin.assets %d' % (path, style['font']))
    for part in ('fontSize', 'fontStyle', 'alignment', 'wordWrap', 'richText', 'clipping', 'imagePosition', 'fixedWidth',
                 'fixedHeight', 'stretchWidth', 'stretchHeight'):
        if style[part] != new[part]:
            lines.append('%s.%s %s' % (path, part, words([style[part]])))
    if style['contentOffset'] != new['contentOffset']:
        lines.append('%s.contentOffset %s' % (path, words(style['contentOffset'])))
    return lines


def description():
    fields = ['m_Font skin.assets %d' % FONT_ID] + style_lines('m_box', BOX) + style_lines('m_button', BUTTON)
    for index, style in enumerate(CUSTOM):
        fields += style_lines('m_CustomStyles[%d]' % index, style)
    for name, value in SETTINGS.items():
        fields.append('m_Settings.%s %s' % (name, words(value if isinstance(value, tuple) else [value])))
    return '\n'.join(['# A GUI skin whose styles the builder sets part by part (gui_skin_field_writer.py).',
                      'file skin.assets',
                      'object 1 Texture2D', '  name Frame', '  soft 4 4',
                      'object 2 Font', '  name Plain', '  m_FontSize 16',
                      'object 3 MonoScript', '  name GUISkin', '  className GUISkin', '  namespace OrvexEngine',
                      '  assembly OrvexEngine.dll',
                      'object 4 MonoBehaviour', '  name Pitch', '  script skin.assets 3'] +
                     ['  field ' + line for line in fields]) + '\n'


def baked_fields(path):
    """The skin behaviour's script fields in the baked file: after its game object and script references
    (12 bytes each), its enabled byte padded to 4 and its name."""
    baked = serialized_reader.read_file(path, trees_required=False)
    with open(path, 'rb') as f:
        data = f.read()
    entry = baked.by_path_id()[SKIN_ID]
    behaviour = data[entry.start:entry.start + entry.size]
    name_at = 12 + 4 + 12
    (length,) = struct.unpack_from('<i', behaviour, name_at)
    return behaviour[name_at + 4 + ((length + 3) & ~3):]


def main():
    if len(sys.argv) not in (2, 3, 4):
        sys.exit(__doc__)
    folder = os.path.join(sys.argv[1], 'script_fields')
    os.makedirs(folder, exist_ok=True)
    little, big = skin('<'), skin('>')
    seeds = {'gui-skin-python-streamed': bytes([first_byte(0)]) + little,
             'gui-skin-python-swapped': bytes([first_byte(1)]) + big,
             'gui-skin-python-matching': bytes([first_byte(2)]) + little,
             'gui-skin-python-matching-swapped': bytes([first_byte(3)]) + big}
    if len(sys.argv) >= 3:
        with open(os.path.join(sys.argv[2], 'skin.desc'), 'w') as f:
            f.write(description())
    if len(sys.argv) == 4:
        fields = baked_fields(sys.argv[3])
        seeds['gui-skin-databuilder-streamed'] = bytes([first_byte(0)]) + fields
        seeds['gui-skin-databuilder-matching'] = bytes([first_byte(2)]) + fields
    for name, contents in seeds.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(contents)


if __name__ == '__main__':
    main()
