#!/usr/bin/python3
"""Writes the stored form of every script component of the game's assembly, read from its declaration
(Managed/Game/Game.decl) with Python's struct module alone, apart from the engine's writers: the fuzz
seeds of the streamed and matching targets' game behaviours, and the fixtures the game tests read back.

usage: game_field_writer.py OUTDIR

For each class that derives (through the game's own classes) from MonoBehaviour, StateMachineBehaviour or
ScriptableObject (a scripted asset is stored as a behaviour without game object), the behaviour stores no
game object, enabled, its script (file ID: the script's instance ID in the fuzz targets, GameScriptID of the full name, fuzz/GameScriptID.h; path ID 0), an empty name, then its
serialized fields in declaration order, the base class's first: the public instance fields not marked
[NonSerialized] of the types the script fields store (integers, floats, bools as a padded byte, strings,
vectors, colours, references to engine objects as a file ID and path ID pair, arrays and lists of those,
and [Serializable] records inline). Every field gets a value of its own, unlike the constructor's, so a
reader that missed one keeps the class's; references name nothing.

Files, in OUTDIR/streamed/ and OUTDIR/matching/ (fuzz/corpus):
  game-<Class>-python            little-endian, no stored tree
  game-<Class>-python-swapped    big-endian, 8-byte blocks
  game-<Class>-python (matching) little-endian under the stored tree of the fields, in the current format
Each begins with the selector of the game's behaviours (its place in fuzz/SerializedClasses.h), the option
byte, then the class's full name as a length byte and its characters; a matching seed then has the tree's
byte count (four bytes, little-endian) and the tree. OUTDIR/values.txt lists, per class, each field's
name and the value written, one "<full class name> <field> <value>" line each, for the tests.
"""
import os
import re
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'Files', 'SerializedFiles'))
import fixture_writer  # noqa: E402

DECL = os.path.join(HERE, '..', '..', 'Managed', 'Game', 'Game.decl')
SELECTORS = os.path.join(HERE, '..', '..', 'fuzz', 'SerializedClasses.h')

BEHAVIOUR_BASES = {'MonoBehaviour', 'StateMachineBehaviour', 'ScriptableObject', 'LayoutGroup'}
# The stored fields of the engine's bases a game behaviour may derive from (the UI's layout group), before
# the game class's own.
ENGINE_BASE_FIELDS = {'LayoutGroup': [('m_Padding', 'RectOffset'), ('m_ChildAlignment', 'TextAnchor')]}
# Engine classes a field may name, stored as references.
ENGINE_OBJECTS = {'GameObject', 'Transform', 'Component', 'Rigidbody', 'Collider', 'Renderer', 'Avatar', 'Animator',
                  'AudioClip', 'AudioSource', 'ParticleSystem', 'Texture', 'Texture2D', 'Sprite', 'Material', 'Mesh',
                  'Camera', 'Light', 'Shader', 'Font', 'CanvasGroup', 'RectTransform', 'Graphic', 'Image', 'RawImage',
                  'Text', 'Selectable', 'Button', 'ScrollRect', 'GridLayoutGroup', 'Canvas', 'Behaviour', 'InputField',
                  'Slider', 'Object'}
# A UI event stores its persistent calls (none here) and its class's assembly-qualified name.
EVENTS = {'OrvexEvent': 'OrvexEngine.Events.OrvexEvent, OrvexEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null'}
VECTORS = {'Vector2': ('Vector2f', 'xy'), 'Vector3': ('Vector3f', 'xyz'), 'Vector4': ('Vector4f', 'xyzw'),
           'Quaternion': ('Quaternionf', 'xyzw'), 'Color': ('ColorRGBA', 'rgba')}
PLAIN = {'int': ('int', 'i', 4), 'float': ('float', 'f', 4), 'long': ('SInt64', 'q', 8), 'double': ('double', 'd', 8)}


def game_script_id(full_name):
    """FNV-1a of the name, kept positive and even, above the IDs a run hands out itself."""
    h = 2166136261
    for c in full_name.encode():
        h = ((h ^ c) * 16777619) & 0xFFFFFFFF
    value = 0x40000000 | (h & 0x3FFFFFFE)
    return value


def game_behaviour_selector():
    with open(SELECTORS) as header:
        text = header.read()
    body = text[text.index('enum class SerializedClass'):]
    body = body[body.index('{') + 1:body.index('}')]
    names = [line.strip().rstrip(',') for line in body.splitlines() if line.strip().startswith('k')]
    return names.index('kGameBehaviour')


class Klass:
    def __init__(self, name, namespace, base, serializable):
        self.name, self.namespace, self.base, self.serializable = name, namespace, base, serializable
        self.fields = []


def read_declaration():
    classes, namespace, current, non_serialized, serializable_next = {}, '', None, False, False
    serialize_next = False
    with open(DECL) as decl:
        for raw in decl:
            line = raw.split('#', 1)[0].rstrip()
            if not line.strip():
                continue
            indent = len(line) - len(line.lstrip())
            text = line.strip()
            m = re.match(r'namespace (\S+)$', text)
            if m and indent == 0:
                namespace, current = m.group(1), None
                continue
            if text == '[Serializable]':
                serializable_next = True
                continue
            if text == '[NonSerialized]':
                non_serialized = True
                continue
            if text == '[SerializeField]':
                serialize_next = True
                continue
            m = re.match(r'(?:public |internal |sealed |abstract |static |partial )*(class|struct|enum|interface) '
                         r'([\w<>]+)(?: : ([^,]+))?', text)
            if m and indent == 2:
                name = m.group(2).split('<')[0]
                base = (m.group(3) or '').strip().split('<')[0].split('.')[-1]
                if name in classes:
                    current = classes[name]
                else:
                    current = classes[name] = Klass(name, namespace, base, serializable_next or m.group(1) == 'enum')
                    current.kind = m.group(1)
                    current.generic = '<' in m.group(2)
                serializable_next = False
                continue
            if m:
                current = None if indent > 2 else current
                serializable_next = False
                continue
            m = re.match(r'(public|protected|private) field (\w+) : (.+)$', text)
            if m and current is not None and indent == 4:
                if (m.group(1) == 'public' and not non_serialized) or serialize_next:
                    current.fields.append((m.group(2), m.group(3).strip()))
                non_serialized = serialize_next = False
                continue
            non_serialized = serialize_next = False
    return classes


def behaviours(classes):
    def is_behaviour(k):
        while k is not None:
            if k.base in BEHAVIOUR_BASES:
                return True
            k = classes.get(k.base)
        return False
    return [k for k in classes.values() if k.kind == 'class' and not k.generic and is_behaviour(k)]


def derives_from(classes, k, base):
    """Whether the class reaches the engine base through the game's own classes (a game asset such as a
    ScriptableObject subclass is stored as a reference, like a behaviour)."""
    while k is not None:
        if k.base == base:
            return True
        k = classes.get(k.base)
    return False


def all_fields(classes, k):
    chain = []
    while k is not None:
        chain.append(k)
        k = classes.get(k.base)
    out = list(ENGINE_BASE_FIELDS.get(chain[-1].base, []))
    for c in reversed(chain):
        out.extend(c.fields)
    return out


def short(type_name):
    return type_name.split('.')[-1]


class Writer:
    """One class's fields: bytes through a stream, tree nodes, and the values written."""

    def __init__(self, classes, order):
        self.classes = classes
        self.s = fixture_writer.Stream(order)
        self.nodes = []
        self.values = []
        self.counter = 0

    def next(self):
        self.counter += 1
        return self.counter

    def is_reference(self, t):
        t = short(t)
        if t in ENGINE_OBJECTS:
            return True
        k = self.classes.get(t)
        return k is not None and k.kind == 'class' and (k in behaviours(self.classes) or derives_from(self.classes, k, 'ScriptableObject'))

    def stored(self, t):
        t = short(t)
        if t in PLAIN or t in ('bool', 'string', 'RectOffset', 'TextAnchor') or t in VECTORS or self.is_reference(t):
            return True
        k = self.classes.get(t)
        return k is not None and (k.kind == 'enum' or (k.kind == 'class' and k.serializable))

    def field(self, depth, name, t, path):
        t = t.strip()
        m = re.match(r'(?:List<(.+)>|(.+)\[\])$', t)
        if m:
            element = (m.group(1) or m.group(2)).strip()
            if not self.stored(element):
                return
            if short(element) in ('string', 'bool'):
                self.nodes += [(depth, 'vector', name, -1, 0, 1, 0x8800), (depth + 1, 'Array', 'Array', -1, 1, 1, 0x8800),
                               (depth + 2, 'int', 'size', 4, 0, 1, 0x800)]
                self.s.put('i', 2)
                keep = len(self.nodes)
                for i in range(2):
                    self.field(depth + 2, 'data', element, '%s[%d]' % (path, i))
                del self.nodes[keep + (4 if short(element) == 'string' else 1):]
                self.s.align()
                return
            self.nodes += [(depth, 'vector', name, -1, 0, 1, 0x800), (depth + 1, 'Array', 'Array', -1, 1, 1, 0x800),
                           (depth + 2, 'int', 'size', 4, 0, 1, 0x800)]
            count = 2
            self.s.put('i', count)
            for i in range(count):
                keep = len(self.nodes)
                self.field(depth + 2, 'data', element, '%s[%d]' % (path, i))
                if i > 0:
                    del self.nodes[keep:]
            if short(element) == 'bool':
                self.s.align()
            return
        st = short(t)
        if st in EVENTS:
            self.s.put('i', 0)
            self.s.string(EVENTS[st])
            self.nodes += [(depth, st, name, -1, 0, 1, 0x8800), (depth + 1, 'PersistentCallGroup', 'm_PersistentCalls', -1, 0, 1, 0x8800),
                           (depth + 2, 'vector', 'm_Calls', -1, 0, 1, 0x8800), (depth + 3, 'Array', 'Array', -1, 1, 1, 0x8800),
                           (depth + 4, 'int', 'size', 4, 0, 1, 0x800),
                           (depth + 4, 'PersistentCall', 'data', -1, 0, 1, 0x8800)]
            self.nodes += [(depth + 1, 'string', 'm_TypeName', -1, 0, 1, 0x8800), (depth + 2, 'Array', 'Array', -1, 1, 1, 0x4801),
                           (depth + 3, 'int', 'size', 4, 0, 1, 0x801), (depth + 3, 'char', 'data', 1, 0, 1, 0x801)]
            self.values.append((path, 'no calls'))
            return
        if not self.stored(st):
            return
        n = self.next()
        if st in PLAIN:
            type_name, fmt, size = PLAIN[st]
            value = n + 6 if fmt in 'iq' else n * 0.25 + 0.5
            self.s.put(fmt, value)
            self.nodes.append((depth, type_name, name, size, 0, 1, 0x800))
            self.values.append((path, str(value)))
        elif st == 'RectOffset':
            parts = [n + i for i in range(4)]
            self.s.put('iiii', *parts)
            self.nodes.append((depth, 'RectOffset', name, -1, 0, 1, 0x800))
            self.nodes += [(depth + 1, 'int', a, 4, 0, 1, 0x800) for a in ('m_Left', 'm_Right', 'm_Top', 'm_Bottom')]
            self.values.append((path, ' '.join(str(p) for p in parts)))
        elif st == 'TextAnchor':
            self.s.put('i', n % 9)
            self.nodes.append((depth, 'int', name, 4, 0, 1, 0x800))
            self.values.append((path, str(n % 9)))
        elif st == 'bool':
            self.s.put('B', 1)
            self.s.align()
            self.nodes.append((depth, 'UInt8', name, 1, 0, 1, 0x4900))
            self.values.append((path, '1'))
        elif st == 'string':
            text = 'text%d' % n
            self.s.string(text)
            self.nodes += [(depth, 'string', name, -1, 0, 1, 0x8800), (depth + 1, 'Array', 'Array', -1, 1, 1, 0x4801),
                           (depth + 2, 'int', 'size', 4, 0, 1, 0x801), (depth + 2, 'char', 'data', 1, 0, 1, 0x801)]
            self.values.append((path, text))
        elif st in VECTORS:
            type_name, axes = VECTORS[st]
            parts = [n + 0.125 * i for i in range(len(axes))]
            self.s.put('f' * len(axes), *parts)
            self.nodes.append((depth, type_name, name, 4 * len(axes), 0, 1, 0x200800))
            self.nodes += [(depth + 1, 'float', a, 4, 0, 1, 0x200800) for a in axes]
            self.values.append((path, ' '.join(str(p) for p in parts)))
        elif self.is_reference(st):
            self.s.pptr(0, 0)
            self.nodes += [(depth, 'PPtr<$%s>' % st, name, 12, 0, 1, 0x800), (depth + 1, 'int', 'm_FileID', 4, 0, 1, 0x801),
                           (depth + 1, 'SInt64', 'm_PathID', 8, 0, 1, 0x801)]
            self.values.append((path, 'none'))
        else:
            k = self.classes[st]
            if k.kind == 'enum':
                self.s.put('i', n % 2)
                self.nodes.append((depth, 'int', name, 4, 0, 1, 0x800))
                self.values.append((path, str(n % 2)))
                return
            self.nodes.append((depth, st, name, -1, 0, 1, 0x800))
            for field_name, field_type in all_fields(self.classes, k):
                self.field(depth + 1, field_name, field_type, path + '.' + field_name)


def behaviour(classes, k, order):
    full = '%s.%s' % (k.namespace, k.name)
    w = Writer(classes, order)
    w.s.pptr(0, 0)                          # no game object
    w.s.put('B', 1)                         # enabled
    w.s.align()
    w.s.pptr(game_script_id(full), 0)       # the script, by its instance ID
    w.s.string('')                          # name
    w.nodes = [(0, 'MonoBehaviour', 'Base', -1, 0, 1, 0x8000),
               (1, 'PPtr<GameObject>', 'm_GameObject', 12, 0, 1, 0x10040), (2, 'int', 'm_FileID', 4, 0, 1, 0x10041),
               (2, 'SInt64', 'm_PathID', 8, 0, 1, 0x10041), (1, 'UInt8', 'm_Enabled', 1, 0, 1, 0x4101),
               (1, 'PPtr<MonoScript>', 'm_Script', 12, 0, 1, 0), (2, 'int', 'm_FileID', 4, 0, 1, 1),
               (2, 'SInt64', 'm_PathID', 8, 0, 1, 1), (1, 'string', 'm_Name', -1, 0, 1, 0x8001),
               (2, 'Array', 'Array', -1, 1, 1, 0x4001), (3, 'int', 'size', 4, 0, 1, 1), (3, 'char', 'data', 1, 0, 1, 1)]
    for name, t in all_fields(classes, k):
        w.field(1, name, t, name)
    return full, bytes(w.s.data), w.nodes, w.values


def main():
    outdir = sys.argv[1]
    classes = read_declaration()
    selector = game_behaviour_selector()
    for folder in ('streamed', 'matching'):
        os.makedirs(os.path.join(outdir, folder), exist_ok=True)
    lines = []
    for k in sorted(behaviours(classes), key=lambda c: c.name):
        full, little, nodes, values = behaviour(classes, k, '<')
        _, big, _, _ = behaviour(classes, k, '>')
        named = bytes([len(full)]) + full.encode()
        tree = fixture_writer.tree_blob(nodes, '<')
        seeds = {
            ('streamed', 'game-%s-python' % k.name): bytes([selector, 0]) + named + little,
            ('streamed', 'game-%s-python-swapped' % k.name): bytes([selector, 1 | (1 << 1)]) + named + big,
            ('matching', 'game-%s-python' % k.name): bytes([selector, 0]) + named + struct.pack('<I', len(tree)) + tree + little,
        }
        for (folder, name), seed in seeds.items():
            with open(os.path.join(outdir, folder, name), 'wb') as f:
                f.write(seed)
        lines += ['%s %s %s' % (full, path, value) for path, value in values]
    with open(os.path.join(outdir, 'values.txt'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
