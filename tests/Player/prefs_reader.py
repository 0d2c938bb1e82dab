# Reads the headless host's player-preference store with Python's standard library alone, apart from the
# engine's parser, and prints its entries as one JSON object: {"key": ["s", text] or ["i", number]}.
#
#   prefs_reader.py STOREFILE
#
# The store: a first line "OrvexPrefs 1", then per entry a line "<kind> <key bytes> <value bytes>" (kind s
# for text, i for a decimal integer) followed by the key's bytes, the value's bytes and a line end.
import json
import sys


def read(path):
    with open(path, 'rb') as f:
        data = f.read()
    header = b'OrvexPrefs 1\n'
    if not data.startswith(header):
        raise ValueError('no store header')
    at = len(header)
    entries = {}
    while at < len(data):
        end = data.index(b'\n', at)
        kind, key_length, value_length = data[at:end].split(b' ')
        at = end + 1
        key = data[at:at + int(key_length)].decode('utf-8')
        at += int(key_length)
        value = data[at:at + int(value_length)]
        at += int(value_length)
        if data[at:at + 1] != b'\n':
            raise ValueError('entry %r does not end its line' % key)
        at += 1
        if kind == b's':
            entries[key] = ['s', value.decode('utf-8')]
        elif kind == b'i':
            entries[key] = ['i', int(value)]
        else:
            raise ValueError('unknown kind %r' % kind)
    return entries


print(json.dumps(read(sys.argv[1]), sort_keys=True, ensure_ascii=True))
