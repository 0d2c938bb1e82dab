#!/usr/bin/python3
"""Writes the stored fields of the UI's button and toggle as seeds of the script-field fuzz target, with
Python's struct module alone, apart from the engine's writers.

usage: selectable_field_writer.py OUTDIR

Seeds land in OUTDIR/script_fields/ (fuzz/corpus). Each is the target's first byte (bits 0-1 the reader:
streamed, byte-swapped, matching, matching swapped; bits 2-4 with bits 6 and 7 above them the class:
24 Button, 25 Toggle; bit 5 a stored tree follows), with bit 5 the tree's byte count (four bytes, little-endian) and
the tree in the current format, then the script fields.

Both store the selectable's navigation (mode explicit, no neighbours), transition (animation), colour
block, sprite state (no sprites), trigger names, interactable flag (off) and target graphic (none); the
button its click event, the toggle its transition (none), graphic and group (none), value event and
value (on). The "-former" seeds store every field that has one under a former name ("navigation",
"transition", "colors" with "normalColor", "m_SelectedColor", "pressedColor", "disabledColor" and
"fadeDuration", "spriteState", "animationTriggers" with "normalTrigger", "m_SelectedTrigger",
"pressedTrigger" and "disabledTrigger", "m_HighlightGraphic", "onClick", "m_IsActive"), in a tree of
their own. The values differ from a new control's, so a reader that missed a field keeps what it held.
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'Files', 'SerializedFiles'))
sys.path.insert(0, os.path.join(HERE, '..', 'Player'))
import fixture_writer  # noqa: E402
import field_scene_writer  # noqa: E402

KIND_BUTTON, KIND_TOGGLE = 24, 25
STORED_TREE = 0x20
EXPLICIT, ANIMATION = 4, 3
COLOURS = [(0.5, 0.25, 0.125, 1.0), (0.75, 0.5, 0.25, 1.0), (0.25, 0.125, 0.0625, 1.0), (0.125, 0.25, 0.5, 0.5)]
MULTIPLIER, FADE = 2.5, 0.375
TRIGGERS = ['Rest', 'Hover', 'Push', 'Off']
EVENT_TYPE = {
    KIND_BUTTON: 'OrvexEngine.UI.Button+ButtonClickedEvent, OrvexEngine.UI, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null',
    KIND_TOGGLE: 'OrvexEngine.UI.Toggle+ToggleEvent, OrvexEngine.UI, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null',
}


def first(kind, reader):
    return (reader & 3) | ((kind & 7) << 2) | ((kind & 8) << 3) | ((kind & 16) << 3)


def root(children):
    return [(0, 'MonoBehaviour', 'Base', -1, 0, 1, 0x8000)] + [
        (depth + 1, t, n, size, a, v, f) for depth, t, n, size, a, v, f in children]


def pptr(depth, type_name, name):
    return [(depth, 'PPtr<$%s>' % type_name, name, 12, 0, 1, 0x800), (depth + 1, 'int', 'm_FileID', 4, 0, 1, 0x801),
            (depth + 1, 'SInt64', 'm_PathID', 8, 0, 1, 0x801)]


def colour(depth, name):
    return [(depth, 'ColorRGBA', name, 16, 0, 1, 0x800)] + [(depth + 1, 'float', c, 4, 0, 1, 0x800) for c in 'rgba']


def names(former):
    if former:
        return {'nav': 'navigation', 'mode': 'mode', 'up': 'selectOnUp', 'down': 'selectOnDown', 'left': 'selectOnLeft',
                'right': 'selectOnRight', 'transition': 'transition', 'colors': 'colors',
                'colours': ['normalColor', 'm_SelectedColor', 'pressedColor', 'disabledColor'], 'multiplier': 'm_ColorMultiplier',
                'fade': 'fadeDuration', 'sprites': 'spriteState', 'sprite': ['m_SelectedSprite', 'pressedSprite', 'disabledSprite'],
                'triggers': 'animationTriggers', 'trigger': ['normalTrigger', 'm_SelectedTrigger', 'pressedTrigger', 'disabledTrigger'],
                'interactable': 'm_Interactable', 'target': 'm_HighlightGraphic', 'click': 'onClick', 'on': 'm_IsActive'}
    return {'nav': 'm_Navigation', 'mode': 'm_Mode', 'up': 'm_SelectOnUp', 'down': 'm_SelectOnDown', 'left': 'm_SelectOnLeft',
            'right': 'm_SelectOnRight', 'transition': 'm_Transition', 'colors': 'm_Colors',
            'colours': ['m_NormalColor', 'm_HighlightedColor', 'm_PressedColor', 'm_DisabledColor'], 'multiplier': 'm_ColorMultiplier',
            'fade': 'm_FadeDuration', 'sprites': 'm_SpriteState', 'sprite': ['m_HighlightedSprite', 'm_PressedSprite', 'm_DisabledSprite'],
            'triggers': 'm_AnimationTriggers', 'trigger': ['m_NormalTrigger', 'm_HighlightedTrigger', 'm_PressedTrigger', 'm_DisabledTrigger'],
            'interactable': 'm_Interactable', 'target': 'm_TargetGraphic', 'click': 'm_OnClick', 'on': 'm_IsOn'}


def event_nodes(type_name, name):
    nodes = field_scene_writer.event_nodes()
    return [(0, type_name, name) + nodes[0][3:]] + nodes[1:]


def selectable(s, n):
    """The selectable's fields and their nodes, from depth 0."""
    s.put('i', EXPLICIT)
    for _ in range(4):
        s.pptr(0, 0)
    s.put('i', ANIMATION)
    for c in COLOURS:
        s.put('ffff', *c)
    s.put('ff', MULTIPLIER, FADE)
    for _ in range(3):
        s.pptr(0, 0)
    for t in TRIGGERS:
        s.string(t)
    s.put('B', 0)                 # not interactable
    s.align()
    s.pptr(0, 0)                  # no target graphic
    nodes = [(0, 'Navigation', n['nav'], -1, 0, 1, 0x8800), (1, 'int', n['mode'], 4, 0, 1, 0x800)]
    for side in ('up', 'down', 'left', 'right'):
        nodes += pptr(1, 'Selectable', n[side])
    nodes += [(0, 'int', n['transition'], 4, 0, 1, 0x800), (0, 'ColorBlock', n['colors'], -1, 0, 1, 0x8800)]
    for c in n['colours']:
        nodes += colour(1, c)
    nodes += [(1, 'float', n['multiplier'], 4, 0, 1, 0x800), (1, 'float', n['fade'], 4, 0, 1, 0x800),
              (0, 'SpriteState', n['sprites'], -1, 0, 1, 0x8800)]
    for sprite in n['sprite']:
        nodes += pptr(1, 'Sprite', sprite)
    nodes += [(0, 'AnimationTriggers', n['triggers'], -1, 0, 1, 0x8800)]
    for trigger in n['trigger']:
        nodes += field_scene_writer.string_nodes(1, trigger, 0x800)
    nodes += [(0, 'UInt8', n['interactable'], 1, 0, 1, 0x4900)] + pptr(0, 'Graphic', n['target'])
    return nodes


def empty_event(s, kind):
    s.put('i', 0)
    s.string(EVENT_TYPE[kind])


def button(order, former):
    s = fixture_writer.Stream(order)
    n = names(former)
    nodes = selectable(s, n)
    empty_event(s, KIND_BUTTON)
    nodes += event_nodes('ButtonClickedEvent', n['click'])
    return bytes(s.data), root(nodes)


def toggle(order, former):
    s = fixture_writer.Stream(order)
    n = names(former)
    nodes = selectable(s, n)
    s.put('i', 0)                 # no transition: the graphic jumps
    s.pptr(0, 0)                  # graphic
    s.pptr(0, 0)                  # group
    empty_event(s, KIND_TOGGLE)
    s.put('B', 1)                 # on
    s.align()
    nodes += [(0, 'int', 'toggleTransition', 4, 0, 1, 0x800)] + pptr(0, 'Graphic', 'graphic') + pptr(0, 'ToggleGroup', 'm_Group')
    nodes += event_nodes('ToggleEvent', 'onValueChanged') + [(0, 'UInt8', n['on'], 1, 0, 1, 0x4900)]
    return bytes(s.data), root(nodes)


def with_tree(first_byte, nodes, data):
    tree = fixture_writer.tree_blob(nodes, '<')
    return bytes([first_byte | STORED_TREE]) + struct.pack('<I', len(tree)) + tree + data


def seeds():
    out = {}
    for kind, label, make in ((KIND_BUTTON, 'button', button), (KIND_TOGGLE, 'toggle', toggle)):
        le, nodes = make('<', False)
        be, _ = make('>', False)
        _, former = make('<', True)
        out['ui-%s-python-streamed' % label] = bytes([first(kind, 0)]) + le
        out['ui-%s-python-swapped' % label] = bytes([first(kind, 1)]) + be
        out['ui-%s-python-matching' % label] = bytes([first(kind, 2)]) + le
        out['ui-%s-python-stored' % label] = with_tree(first(kind, 2), nodes, le)
        out['ui-%s-python-former' % label] = with_tree(first(kind, 2), former, le)
    return out


def main():
    outdir = os.path.join(sys.argv[1], 'script_fields')
    os.makedirs(outdir, exist_ok=True)
    for name, seed in seeds().items():
        with open(os.path.join(outdir, name), 'wb') as f:
            f.write(seed)


if __name__ == '__main__':
    main()
