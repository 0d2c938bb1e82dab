#!/usr/bin/python3
"""Writes the UI event system's stored fields as seeds of the script-field fuzz target, with Python's
struct module alone, apart from the engine's writers.

usage: event_system_seeds.py OUTDIR

Writes OUTDIR/script_fields/ui-<class>-<reader>: the first byte picks the class in bits 2-4 with bit 6
above them (4 + 1 the event system, 4 + 2 the standalone module, 4 + 3 the touch module, 4 + 4 the graphic
raycaster, 4 + 5 the 3D physics raycaster, 4 + 6 the 2D one, 4 + 7 the event trigger) and the reader in bits 0-1 (0 streamed little-endian, 1 byte-swapped,
2 matching under the class's own tree); the rest is the class's stored fields in its order, a bool as one
byte padded to 4, a string as its length and bytes padded to 4, a reference as a file id and a path id, a
layer mask as its bits.
"""
import os
import struct
import sys


class Fields:
    def __init__(self, order):
        self.order = order
        self.data = bytearray()

    def put(self, fmt, *values):
        self.data += struct.pack(self.order + fmt, *values)

    def align(self):
        while len(self.data) % 4:
            self.data.append(0)

    def boolean(self, value):
        self.put('B', 1 if value else 0)
        self.align()

    def string(self, text):
        raw = text.encode()
        self.put('i', len(raw))
        self.data += raw
        self.align()

    def reference(self, file_id, path_id):
        self.put('iq', file_id, path_id)


def event_system(s):
    s.reference(0, 12)       # m_FirstSelected
    s.boolean(True)          # m_sendNavigationEvents
    s.put('i', 5)            # m_DragThreshold


def standalone(s):
    for name in ('Horizontal', 'Vertical', 'Submit', 'Cancel'):
        s.string(name)
    s.put('f', 10.0)         # m_InputActionsPerSecond
    s.put('f', 0.5)          # m_RepeatDelay
    s.boolean(True)          # m_ForceModuleActive


def touch(s):
    s.boolean(True)          # m_ForceModuleActive


def graphic_raycaster(s):
    s.boolean(False)         # m_IgnoreReversedGraphics
    s.put('i', 3)            # m_BlockingObjects: All
    s.put('I', 0x0000FF01)   # m_BlockingMask


def physics_raycaster(s):
    s.put('I', 0xFFFFFFFF)   # m_EventMask


def event_trigger(s):
    s.put('i', 0)            # m_Delegates: no entries


CLASSES = [
    (1, 'event-system', event_system),
    (2, 'standalone', standalone),
    (3, 'touch', touch),
    (4, 'graphic-raycaster', graphic_raycaster),
    (5, 'physics-raycaster', physics_raycaster),
    (6, 'physics2d-raycaster', physics_raycaster),
    (7, 'event-trigger', event_trigger),
]
READERS = [(0, 'streamed', '<'), (1, 'swapped', '>'), (2, 'matching', '<')]


def main():
    outdir = os.path.join(sys.argv[1], 'script_fields')
    os.makedirs(outdir, exist_ok=True)
    for number, name, write in CLASSES:
        for reader, reader_name, order in READERS:
            s = Fields(order)
            write(s)
            with open(os.path.join(outdir, 'ui-%s-%s' % (name, reader_name)), 'wb') as f:
                kind = 4 + number
                f.write(bytes([reader | (kind & 7) << 2 | (kind & 8) << 3]) + bytes(s.data))


if __name__ == '__main__':
    main()
