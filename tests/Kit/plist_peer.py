"""The kit's property-list peer, written apart from it over Python's plistlib.

  plist_peer.py write <folder>    writes sample.xml.plist and sample.bin.plist
  plist_peer.py check <file>      exit 0 when the file holds exactly the sample
  plist_peer.py dump <file>       prints the file's top-level entries, one "key<TAB>type<TAB>value" a line
"""
import datetime
import os
import plistlib
import sys

SAMPLE = {
    "CFBundleIdentifier": "com.orvex.probe",
    "CFBundleVersion": "1.2.3",
    "count": 42,
    "negative": -7,
    "big": 2 ** 62,
    "ratio": 0.15625,
    "flag": True,
    "off": False,
    "blob": b"\x00\x01\xfe",
    "when": datetime.datetime(2020, 1, 2, 3, 4, 5),
    "list": [1, "two", [3.5]],
    "nested": {"\u00e9": "\u00fcn\u00ef"},
    "empty": {},
    "emptylist": [],
}


def write(folder):
    with open(os.path.join(folder, "sample.xml.plist"), "wb") as f:
        plistlib.dump(SAMPLE, f, fmt=plistlib.FMT_XML)
    with open(os.path.join(folder, "sample.bin.plist"), "wb") as f:
        plistlib.dump(SAMPLE, f, fmt=plistlib.FMT_BINARY)


def check(path):
    with open(path, "rb") as f:
        value = plistlib.load(f)
    if value != SAMPLE:
        print("differs:", value, file=sys.stderr)
        return 1
    # plistlib takes True == 1: the kinds must match too.
    for key, expected in SAMPLE.items():
        if type(value[key]) is not type(expected):
            print("kind of", key, type(value[key]), file=sys.stderr)
            return 1
    return 0


def dump(path):
    with open(path, "rb") as f:
        value = plistlib.load(f)
    for key in sorted(value):
        item = value[key]
        print("%s\t%s\t%r" % (key, type(item).__name__, item))
    return 0


def main():
    command, path = sys.argv[1], sys.argv[2]
    if command == "write":
        write(path)
        return 0
    if command == "check":
        return check(path)
    if command == "dump":
        return dump(path)
    return 2


if __name__ == "__main__":
    sys.exit(main())
