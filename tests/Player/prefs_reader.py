# Reads and writes the headless host's player-preference store with Python's standard library alone
# (plistlib), apart from the engine's parser.
#
#   prefs_reader.py STOREFILE           prints its entries as one JSON object: {"key": ["s", text] or
#                                       ["i", number] or [kind name, repr]}
#   prefs_reader.py --write STOREFILE   writes a store another writer could have left: a text, an integer,
#                                       a real number, a boolean, bytes, a wide integer
#
# The store: a binary property list of one dictionary.
import json
import plistlib
import sys


def describe(value):
    if isinstance(value, str):
        return ['s', value]
    if isinstance(value, bool):
        return ['bool', value]
    if isinstance(value, int):
        return ['i', value]
    return [type(value).__name__, repr(value)]


def read(path):
    with open(path, 'rb') as f:
        data = f.read()
    if not data.startswith(b'bplist00'):
        raise ValueError('not a binary property list')
    store = plistlib.loads(data, fmt=plistlib.FMT_BINARY)
    if not isinstance(store, dict):
        raise ValueError('not a dictionary')
    return {key: describe(value) for key, value in store.items()}


def write(path):
    store = {'name': 'Ada', 'level': 12, 'ratio': 2.5, 'sound': True, 'blob': b'\x00\x01', 'wide': 2 ** 40 + 5}
    with open(path, 'wb') as f:
        plistlib.dump(store, f, fmt=plistlib.FMT_BINARY)


if sys.argv[1] == '--write':
    write(sys.argv[2])
else:
    print(json.dumps(read(sys.argv[1]), sort_keys=True, ensure_ascii=True))
