# Writes the settings managers of "globalgamemanagers" with Python's struct module alone, apart from the
# engine's writers.
#
#   settings_writer.py ORDER            each manager's object data as a line: its class ID, then its
#                                       bytes in hex, in the byte order ORDER ("<" or ">"); references
#                                       hold instance IDs
#   settings_writer.py file OUTDIR      OUTDIR/globalgamemanagers (format 15, little-endian, no type
#                                       trees: the six managers at local ID = manager slot + 1, with
#                                       file-local references), OUTDIR/globalgamemanagers-be (the same
#                                       big-endian) and OUTDIR/globalgamemanagers-old (with type trees of
#                                       older layouts: a time manager storing its fields in another
#                                       order and an input manager of version 1)
#   settings_writer.py audio OUTDIR     OUTDIR/audiomanager-le and -be (format 15 with the stored tree of
#                                       the current layout): audio managers at local ID 1 (the sample), 2
#                                       (values out of range) and 3 (an empty spatializer name); and
#                                       OUTDIR/audiomanager-old-le and -be: the sample in the layout before
#                                       "m_VirtualizeEffects", with its stored tree. Every one keeps audio
#                                       disabled, so loading them starts no audio kit.
import os
import struct
import sys

FILE_MODE = len(sys.argv) > 2 and sys.argv[1] == 'file'
AUDIO_MODE = len(sys.argv) > 2 and sys.argv[1] == 'audio'
ORDER = '<' if FILE_MODE or AUDIO_MODE or len(sys.argv) < 2 else sys.argv[1]


class Out:
    def __init__(self):
        self.data = bytearray()

    def put(self, fmt, *values):
        self.data += struct.pack(ORDER + fmt, *values)

    def align(self):
        while len(self.data) % 4:
            self.data.append(0)

    def string(self, text):
        raw = text.encode('utf-8')
        self.put('i', len(raw))
        self.data += raw
        self.align()

    def boolean(self, value):
        self.data.append(1 if value else 0)

    def reference(self, instance_id, local_id=0):
        # In a file a reference is (file index, local ID); in object data alone, the instance ID.
        if FILE_MODE:
            self.put('iq', 0, local_id)
        else:
            self.put('iq', instance_id, 0)


def hash128(seed):
    return bytes((seed * 7 + i * 13) & 0xFF for i in range(16))


def time_manager():
    o = Out()
    o.put('f', 0.0125)
    o.put('f', 0.25)
    o.put('f', 1.5)
    return o.data


INPUT_AXES = [
    # name, descriptive, negative descriptive, negative, positive, alt negative, alt positive,
    # gravity, dead, sensitivity, snap, invert, type, axis, joystick
    ('Throttle', 'Faster', 'Slower', 's', 'w', 'joystick 2 button 1', '', 2.5, 0.01, 4.0, True, False, 0, 0, 0),
    ('Look \u00dc', '', '', '', '', '', '', 0.0, 0.2, 1.5, False, True, 2, 4, 2),
]


def input_manager():
    o = Out()
    o.put('i', len(INPUT_AXES))
    for (name, desc, desc_neg, neg, pos, alt_neg, alt_pos, gravity, dead, sens, snap, invert, kind, axis,
         joy) in INPUT_AXES:
        for text in (name, desc, desc_neg, neg, pos, alt_neg, alt_pos):
            o.string(text)
        o.put('fff', gravity, dead, sens)
        o.boolean(snap)
        o.boolean(invert)
        o.align()
        o.put('iii', kind, axis, joy)
    return o.data


def build_settings():
    o = Out()
    scenes = ['Assets/Scenes/Menu.scene', 'Assets/Scenes/Match.scene', 'Assets/Cup/Final.scene']
    o.put('i', len(scenes))
    for scene in scenes:
        o.string(scene)
    o.put('i', 1)
    o.string('libsocial')
    for flag in (True, False, True, False, False, True, False):
        o.boolean(flag)
    o.align()
    o.string('5.3.5z7')
    o.string('tok-42')
    class_hashes = [(1, hash128(1)), (4, hash128(4)), (114, hash128(114)), (-3, hash128(200))]
    class_hashes.sort(key=lambda entry: entry[0])
    script_keys = [hash128(9), hash128(30), hash128(77)]
    script_keys.sort(key=lambda key: (struct.unpack('<Q', key[:8])[0], struct.unpack('<Q', key[8:])[0]))
    script_hashes = [(key, hash128(i + 50)) for i, key in enumerate(script_keys)]
    o.put('i', len(class_hashes))
    for class_id, value in class_hashes:
        o.put('i', class_id)
        o.data += value
    o.put('i', len(script_hashes))
    for key, value in script_hashes:
        o.data += key
        o.data += value
    apis = [16, 11, 8]
    o.put('i', len(apis))
    for api in apis:
        o.put('i', api)
    return o.data


QUALITY_LEVELS = [
    # name, pixel lights, shadows, resolution, projection, cascades, distance, near offset, 2-split,
    # 4-split, weights, texture quality, anisotropic, antialiasing, soft particles, soft vegetation,
    # reflection probes, billboards, vsync, lod bias, max lod, raycast budget, upload slice, upload buffer
    ('Low', 1, 1, 0, 0, 1, 25.0, 1.5, 0.25, (0.1, 0.3, 0.6), 2, 1, 0, 0, False, True, False, True, 0, 0.5, 1, 32,
     3, 8),
    ('High', 3, 2, 3, 1, 4, 120.0, 3.0, 0.5, (0.05, 0.2, 0.5), 4, 0, 2, 4, True, False, True, False, 2, 1.75, 0,
     2048, 4, 16),
]


def quality_settings():
    o = Out()
    o.put('i', 1)
    o.put('i', len(QUALITY_LEVELS))
    for (name, lights, shadows, resolution, projection, cascades, distance, near, split2, split4, weights,
         texture, aniso, aa, soft_particles, soft_vegetation, probes, billboards, vsync, lod_bias, max_lod,
         budget, upload_slice, upload_buffer) in QUALITY_LEVELS:
        o.string(name)
        o.put('5i', lights, shadows, resolution, projection, cascades)
        o.put('3f', distance, near, split2)
        o.put('3f', *split4)
        o.put('4i', weights, texture, aniso, aa)
        for flag in (soft_particles, soft_vegetation, probes, billboards):
            o.boolean(flag)
        o.align()
        o.put('i', vsync)
        o.put('f', lod_bias)
        o.put('4i', max_lod, budget, upload_slice, upload_buffer)
    o.put('i', 1)
    return o.data


def player_settings():
    o = Out()
    b, i, align = o.boolean, (lambda v: o.put('i', v)), o.align
    b(False); align()                      # AndroidProfiler
    i(3); i(2)                             # orientation, target device
    b(False); align()                      # on-demand resources
    i(30); align()                         # accelerometer frequency
    o.string('Orvex Sports'); o.string('Cup Kick')
    o.reference(7, 0)                      # default cursor (none in the file)
    o.put('ff', 3.5, 4.25)                 # hotspot
    o.reference(0)                         # splash screen
    for v in (1334, 750, 960, 600, 2, 1, 1):
        i(v)                               # screen sizes, rendering paths, colour space
    b(True); b(False); b(False); align()   # threaded rendering, stereoscopic
    for v in (-1, 2, 1, 0):
        i(v)                               # activity indicators, background behaviour, resolution dialog
    for v in (False, True, False, True, True, False, True, True):
        b(v)                               # HTTP downloads, four rotations, OS rotation, 32-bit, no depth
    align()
    for v in (True, True, True, False, False, True, False, True, False, False, False, False, True, False,
              False, False, False, False, False, True):
        b(v)                               # full screen .. allow full-screen switch
    align()
    i(2); i(1); i(1); align()
    o.put('I', 0xDEADBEEF)
    for _ in range(4):
        b(False); align()                  # the four single console flags
    for v in (False, True, False, True, False):
        b(v)
    align()
    i(0); i(0)
    o.reference(0)                         # console splash screen
    i(0); i(0)
    b(False); align()                      # BGM
    i(0); i(4)
    for v in (False, False, True, False, False, True):
        b(v)
    align()
    i(0)
    for v in (False, True, True, True, False):
        b(v)                               # 4:3, 5:4, 16:10, 16:9, others
    align()
    o.string('com.orvex.cupkick'); o.string('2.1')
    o.put('i', 2); o.reference(11, 2); o.reference(12, 8)
    b(False); b(True); b(False); align()
    b(False); align()
    o.string('abc-123'); o.string('cupkick'); o.string('orvex')
    b(True)
    return o.data


def graphics_settings():
    o = Out()
    # Three built-in shader settings: the mode first, then the shader.
    for mode, shader in ((1, 14), (2, 0), (7, 15)):
        o.put('i', mode)
        o.reference(shader)
    o.put('i', 2)  # always included shaders
    o.reference(14)
    o.reference(16)
    o.put('i', 1)  # preloaded variant collections
    o.reference(0)
    o.boolean(True)  # useScreenSpaceShadows
    o.align()
    return o.data


def run_on_load_manager():
    # Three methods of two classes in two namespaces (one the global namespace), in three of the four
    # lists; the plain before-list names a method twice over.
    o = Out()
    for names in (['Scripts.dll'], ['Boot', '']):
        o.put('i', len(names))
        for name in names:
            o.string(name)
    o.align()
    classes = [(0, 0, 'Loader', 2, 0, True), (0, 1, 'Splash', 1, 2, False)]
    o.put('i', len(classes))
    for assembly, namespace, name, count, first, engine in classes:
        o.put('ii', assembly, namespace)
        o.string(name)
        o.put('ii', count, first)
        o.boolean(engine)
        o.align()
    o.align()
    methods = [(0, 'First', 0), (0, 'Second', 1), (1, 'Show', 2)]
    o.put('i', len(methods))
    for klass, name, order in methods:
        o.put('i', klass)
        o.string(name)
        o.put('i', order)
    o.align()
    for order in ([0], [], [2, 1], [1]):
        o.put('i', len(order))
        for index in order:
            o.put('i', index)
    o.align()
    return o.data


MANAGERS = [(5, time_manager), (13, input_manager), (141, build_settings), (47, quality_settings),
            (129, player_settings), (30, graphics_settings), (300, run_on_load_manager)]
# Local IDs in "globalgamemanagers": manager slot + 1.
LOCAL_IDS = {129: 1, 13: 2, 30: 7, 5: 8, 141: 11, 47: 12, 300: 20}


def audio_manager(volume=0.75, rolloff=2.5, doppler=0.5, speaker_mode=5, rate=44100, buffer_size=512,
                  virtual_voices=100, real_voices=16, spatializer='Spatial', disable=True, virtualize=False,
                  with_virtualize=True):
    o = Out()
    o.put('fff', volume, rolloff, doppler)
    o.put('iiiii', speaker_mode, rate, buffer_size, virtual_voices, real_voices)
    o.string(spatializer)
    o.boolean(disable)
    if with_virtualize:
        o.boolean(virtualize)
    o.align()
    return o.data


def audio_tree(with_virtualize):
    nodes = [(0, 'AudioManager', 'Base', -1, 0, 1, 0x8000), (1, 'float', 'm_Volume', 4, 0, 1, 0x800),
             (1, 'float', 'Rolloff Scale', 4, 0, 1, 0), (1, 'float', 'Doppler Factor', 4, 0, 1, 0),
             (1, 'int', 'Default Speaker Mode', 4, 0, 1, 0), (1, 'int', 'm_SampleRate', 4, 0, 1, 0),
             (1, 'int', 'm_DSPBufferSize', 4, 0, 1, 0), (1, 'int', 'm_VirtualVoiceCount', 4, 0, 1, 0),
             (1, 'int', 'm_RealVoiceCount', 4, 0, 1, 0)] + string_nodes(1, 'm_SpatializerPlugin', 0x8000)
    if with_virtualize:
        return nodes + [(1, 'bool', 'm_DisableAudio', 1, 0, 1, 0), (1, 'bool', 'm_VirtualizeEffects', 1, 0, 1, 0x4000)]
    return nodes + [(1, 'bool', 'm_DisableAudio', 1, 0, 1, 0x4000)]


def write_audio_files(outdir):
    global ORDER
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'Files', 'SerializedFiles'))
    import fixture_writer
    for order, suffix in (('<', 'le'), ('>', 'be')):
        ORDER = order
        objects = [(1, 11, bytes(audio_manager())),
                   (2, 11, bytes(audio_manager(buffer_size=10000, real_voices=0, speaker_mode=9, rate=-1))),
                   (3, 11, bytes(audio_manager(spatializer='')))]
        with open(os.path.join(outdir, 'audiomanager-' + suffix), 'wb') as f:
            f.write(fixture_writer.serialized_file(15, order, True, objects, [], tree_table={11: audio_tree(True)}))
        objects = [(1, 11, bytes(audio_manager(with_virtualize=False)))]
        with open(os.path.join(outdir, 'audiomanager-old-' + suffix), 'wb') as f:
            f.write(fixture_writer.serialized_file(15, order, True, objects, [], tree_table={11: audio_tree(False)}))
    ORDER = '<'


def old_time_manager():
    o = Out()
    o.put('f', 1.5)     # m_TimeScale first
    o.put('f', 0.0125)  # Fixed Timestep; no Maximum Allowed Timestep stored
    return o.data


# Type trees as (depth, type, name, byte size, is array, version, meta flags) in pre-order.
def string_nodes(depth, name, flags=0x4000):
    return [(depth, 'string', name, -1, 0, 1, flags),
            (depth + 1, 'Array', 'Array', -1, 1, 1, 0x4001),
            (depth + 2, 'int', 'size', 4, 0, 1, 1),
            (depth + 2, 'char', 'data', 1, 0, 1, 1)]


OLD_TREES = {
    5: [(0, 'TimeManager', 'Base', 8, 0, 1, 0),
        (1, 'float', 'm_TimeScale', 4, 0, 1, 0),
        (1, 'float', 'Fixed Timestep', 4, 0, 1, 0)],
    13: [(0, 'InputManager', 'Base', -1, 0, 1, 0x8000),
         (1, 'vector', 'm_Axes', -1, 0, 1, 0x8800),
         (2, 'Array', 'Array', -1, 1, 1, 0x8000),
         (3, 'int', 'size', 4, 0, 1, 0),
         (3, 'InputAxis', 'data', -1, 0, 3, 0x8000)]
        + string_nodes(4, 'm_Name') + string_nodes(4, 'descriptiveName')
        + string_nodes(4, 'descriptiveNegativeName') + string_nodes(4, 'negativeButton', 0x4800)
        + string_nodes(4, 'positiveButton', 0x4800) + string_nodes(4, 'altNegativeButton', 0x4800)
        + string_nodes(4, 'altPositiveButton', 0x4800)
        + [(4, 'float', 'gravity', 4, 0, 1, 0), (4, 'float', 'dead', 4, 0, 1, 0),
           (4, 'float', 'sensitivity', 4, 0, 1, 0x800), (4, 'bool', 'snap', 1, 0, 1, 0),
           (4, 'bool', 'invert', 1, 0, 1, 0x4000), (4, 'int', 'type', 4, 0, 1, 0x800),
           (4, 'int', 'axis', 4, 0, 1, 0), (4, 'int', 'joyNum', 4, 0, 1, 0)],
}


def write_files(outdir):
    global ORDER
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'Files', 'SerializedFiles'))
    import fixture_writer
    for order, name in (('<', 'globalgamemanagers'), ('>', 'globalgamemanagers-be')):
        ORDER = order
        objects = sorted((LOCAL_IDS[class_id], class_id, bytes(writer())) for class_id, writer in MANAGERS)
        with open(os.path.join(outdir, name), 'wb') as f:
            f.write(fixture_writer.serialized_file(15, order, False, objects, []))
    ORDER = '<'
    fixture_writer.TREES.update(OLD_TREES)
    objects = [(2, 13, bytes(input_manager())), (8, 5, bytes(old_time_manager()))]
    with open(os.path.join(outdir, 'globalgamemanagers-old'), 'wb') as f:
        f.write(fixture_writer.serialized_file(15, '<', True, objects, []))


if FILE_MODE:
    write_files(sys.argv[2])
elif AUDIO_MODE:
    write_audio_files(sys.argv[2])
else:
    # The audio manager's data stands beside the managers of the file, which it does not join.
    for class_id, writer in MANAGERS + [(11, audio_manager)]:
        print(class_id, bytes(writer()).hex())
