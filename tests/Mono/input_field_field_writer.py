#!/usr/bin/python3
"""Writes the stored fields of the UI's input field as seeds of the script-field fuzz target, with
Python's struct module alone, apart from the engine's writers.

usage: input_field_field_writer.py OUTDIR

Seeds land in OUTDIR/script_fields/ (fuzz/corpus), framed as selectable_field_writer.py frames them,
for class 26. Beside the selectable's fields (as that writer stores them) they store no text component
or placeholder, content type 9, input type 2, the mask '#', keyboard 5, line type 2, the mobile box
hidden, validation 3, limit 12, two empty events, caret colour (0.25, 0.5, 0.75, 1) used, selection
colour (0.5, 0.5, 0.25, 0.5), the text "Ab3", blink rate 1.5, caret width 3 and read-only. The
"-former" seed stores every field that has a former name under it ("text", "inputType", "asteriskChar",
"keyboardType", "hideMobileInput", "validation", "characterLimit", "m_OnSubmit", "onValueChange",
"selectionColor", "mValue"). The values differ from a new field's, so a reader that missed one keeps
what it held.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import selectable_field_writer as sfw  # noqa: E402
import fixture_writer  # noqa: E402  (on the path the selectable writer set)
import field_scene_writer  # noqa: E402

KIND_INPUT_FIELD = 26
EVENT_TYPE = {
    'end': 'OrvexEngine.UI.InputField+SubmitEvent, OrvexEngine.UI, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null',
    'change': 'OrvexEngine.UI.InputField+OnChangeEvent, OrvexEngine.UI, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null',
}
CHAR_META = 0x2000000


def names(former):
    current = {'text': 'm_TextComponent', 'input': 'm_InputType', 'asterisk': 'm_AsteriskChar', 'keyboard': 'm_KeyboardType',
               'hide': 'm_HideMobileInput', 'validation': 'm_CharacterValidation', 'limit': 'm_CharacterLimit',
               'end': 'm_OnEndEdit', 'change': 'm_OnValueChanged', 'selection': 'm_SelectionColor', 'value': 'm_Text'}
    if not former:
        return current
    return dict(current, text='text', input='inputType', asterisk='asteriskChar', keyboard='keyboardType',
                hide='hideMobileInput', validation='validation', limit='characterLimit', end='m_OnSubmit',
                change='onValueChange', selection='selectionColor', value='mValue')


def event(s, key):
    s.put('i', 0)
    s.string(EVENT_TYPE[key])


def input_field(order, former):
    s = fixture_writer.Stream(order)
    nodes = sfw.selectable(s, sfw.names(former))
    n = names(former)
    s.pptr(0, 0)                  # no text component
    s.pptr(0, 0)                  # no placeholder
    s.put('i', 9)                 # custom content
    s.put('i', 2)                 # password input
    s.put('H', ord('#'))
    s.align()
    s.put('i', 5)                 # phone pad
    s.put('i', 2)                 # multi-line, new lines typed
    s.put('B', 1)                 # the mobile box hidden
    s.align()
    s.put('i', 3)                 # alphanumeric
    s.put('i', 12)
    event(s, 'end')
    event(s, 'change')
    s.put('ffff', 0.25, 0.5, 0.75, 1.0)
    s.put('B', 1)                 # the caret's own colour
    s.align()
    s.put('ffff', 0.5, 0.5, 0.25, 0.5)
    s.string('Ab3')
    s.put('f', 1.5)
    s.put('i', 3)
    s.put('B', 1)                 # read-only
    s.align()
    nodes += sfw.pptr(0, 'Text', n['text']) + sfw.pptr(0, 'Graphic', 'm_Placeholder')
    nodes += [(0, 'int', 'm_ContentType', 4, 0, 1, 0x800), (0, 'int', n['input'], 4, 0, 1, 0x800),
              (0, 'UInt16', n['asterisk'], 2, 0, 1, 0x4800 | CHAR_META), (0, 'int', n['keyboard'], 4, 0, 1, 0x800),
              (0, 'int', 'm_LineType', 4, 0, 1, 0x800), (0, 'UInt8', n['hide'], 1, 0, 1, 0x4900),
              (0, 'int', n['validation'], 4, 0, 1, 0x800), (0, 'int', n['limit'], 4, 0, 1, 0x800)]
    nodes += sfw.event_nodes('SubmitEvent', n['end']) + sfw.event_nodes('OnChangeEvent', n['change'])
    nodes += sfw.colour(0, 'm_CaretColor') + [(0, 'UInt8', 'm_CustomCaretColor', 1, 0, 1, 0x4900)]
    nodes += sfw.colour(0, n['selection']) + field_scene_writer.string_nodes(0, n['value'], 0x800)
    nodes += [(0, 'float', 'm_CaretBlinkRate', 4, 0, 1, 0x800), (0, 'int', 'm_CaretWidth', 4, 0, 1, 0x800),
              (0, 'UInt8', 'm_ReadOnly', 1, 0, 1, 0x4900)]
    return bytes(s.data), sfw.root(nodes)


def seeds():
    le, nodes = input_field('<', False)
    be, _ = input_field('>', False)
    _, former = input_field('<', True)
    first = sfw.first
    return {
        'ui-inputfield-python-streamed': bytes([first(KIND_INPUT_FIELD, 0)]) + le,
        'ui-inputfield-python-swapped': bytes([first(KIND_INPUT_FIELD, 1)]) + be,
        'ui-inputfield-python-matching': bytes([first(KIND_INPUT_FIELD, 2)]) + le,
        'ui-inputfield-python-stored': sfw.with_tree(first(KIND_INPUT_FIELD, 2), nodes, le),
        'ui-inputfield-python-former': sfw.with_tree(first(KIND_INPUT_FIELD, 2), former, le),
    }


def main():
    outdir = os.path.join(sys.argv[1], 'script_fields')
    os.makedirs(outdir, exist_ok=True)
    for name, seed in seeds().items():
        with open(os.path.join(outdir, name), 'wb') as f:
            f.write(seed)


if __name__ == '__main__':
    main()
