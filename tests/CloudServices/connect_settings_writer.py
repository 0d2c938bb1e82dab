# Writes the cloud services' managers as serialized object data with Python's struct module alone,
# apart from the engine's writers.
#
#   connect_settings_writer.py ORDER    one line per manager: its class ID, then its bytes in hex, in the
#                                       byte order ORDER ("<" or ">")
import struct
import sys

ORDER = sys.argv[1] if len(sys.argv) > 1 else '<'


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


def connect_settings():
    o = Out()
    # The analytics record: three flags of one byte each, then the two addresses.
    o.put('?', True)    # m_Enabled
    o.put('?', False)   # m_InitializeOnStartup
    o.put('?', True)    # m_TestMode
    o.align()
    o.string('http://127.0.0.1/events')
    o.string('http://127.0.0.1/config?x=1&y="2"')
    o.align()
    return o.data


for class_id, data in ((310, connect_settings()), (303, bytearray()), (301, bytearray())):
    print('%d %s' % (class_id, data.hex()))
