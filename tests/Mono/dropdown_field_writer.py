#!/usr/bin/python3
"""Writes the stored fields of the UI's dropdown as seeds of the script-field fuzz target, with Python's
struct module alone, apart from the engine's writers.

usage: dropdown_field_writer.py OUTDIR

Seeds land in OUTDIR/script_fields/ (fuzz/corpus), framed as selectable_field_writer.py frames them,
for class 28. Beside the selectable's fields (as that writer stores them) they store no template,
caption text, caption image, item text or item image, the value 2, three options ("Red" with no
image, one with neither text nor image, "Blue" with no image) and an empty value-changed event. The
"-former" seed stores the selectable's fields under their former names (the dropdown's own fields have
none). The values differ from a new dropdown's, so a reader that missed one keeps what it held.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import selectable_field_writer as sfw  # noqa: E402
import fixture_writer  # noqa: E402  (on the path the selectable writer set)
import field_scene_writer  # noqa: E402

KIND_DROPDOWN = 28
VALUE = 2
OPTIONS = ['Red', '', 'Blue']
EVENT_TYPE = 'OrvexEngine.UI.Dropdown+DropdownEvent, OrvexEngine.UI, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null'


def option_nodes():
    """The option list's record: its one field, a list of option records, each a text and a sprite."""
    return [(0, 'OptionDataList', 'm_Options', -1, 0, 1, 0x8800), (1, 'OptionData', 'm_Options', -1, 0, 1, 0x8800),
            (2, 'Array', 'Array', -1, 1, 1, 0x8800), (3, 'int', 'size', 4, 0, 1, 0x800),
            (3, 'Generic Mono', 'data', -1, 0, 1, 0x8800)] + field_scene_writer.string_nodes(4, 'm_Text', 0x800) + \
        sfw.pptr(4, 'Sprite', 'm_Image')


def dropdown(order, former):
    s = fixture_writer.Stream(order)
    nodes = sfw.selectable(s, sfw.names(former))
    for _ in range(5):
        s.pptr(0, 0)              # template, caption text and image, item text and image
    s.put('i', VALUE)
    s.put('i', len(OPTIONS))
    for text in OPTIONS:
        s.string(text)
        s.pptr(0, 0)
    s.put('i', 0)                 # no stored listeners
    s.string(EVENT_TYPE)
    nodes += sfw.pptr(0, 'RectTransform', 'm_Template') + sfw.pptr(0, 'Text', 'm_CaptionText') + sfw.pptr(0, 'Image', 'm_CaptionImage')
    nodes += sfw.pptr(0, 'Text', 'm_ItemText') + sfw.pptr(0, 'Image', 'm_ItemImage') + [(0, 'int', 'm_Value', 4, 0, 1, 0x800)]
    nodes += option_nodes() + sfw.event_nodes('DropdownEvent', 'm_OnValueChanged')
    return bytes(s.data), sfw.root(nodes)


def seeds():
    le, nodes = dropdown('<', False)
    be, _ = dropdown('>', False)
    _, former = dropdown('<', True)
    first = sfw.first
    return {
        'ui-dropdown-python-streamed': bytes([first(KIND_DROPDOWN, 0)]) + le,
        'ui-dropdown-python-swapped': bytes([first(KIND_DROPDOWN, 1)]) + be,
        'ui-dropdown-python-matching': bytes([first(KIND_DROPDOWN, 2)]) + le,
        'ui-dropdown-python-stored': sfw.with_tree(first(KIND_DROPDOWN, 2), nodes, le),
        'ui-dropdown-python-former': sfw.with_tree(first(KIND_DROPDOWN, 2), former, le),
    }


def main():
    outdir = os.path.join(sys.argv[1], 'script_fields')
    os.makedirs(outdir, exist_ok=True)
    for name, seed in seeds().items():
        with open(os.path.join(outdir, name), 'wb') as f:
            f.write(seed)


if __name__ == '__main__':
    main()
