#!/usr/bin/python3
"""Writes "SymbolMap-64" for an executable from `nm` output: the start (as linked) and length of every
function, in ascending address order, so that the runtime maps a return address to the function holding
it exactly instead of guessing from the nearest method start.

    make_symbol_map.py EXECUTABLE OUTPUT [--nm NM]

File layout, little-endian: signed 32-bit record count N, then N packed 12-byte records of a 64-bit start
and a 32-bit length. Starts and ends both ascend: aliases of one address keep the longest, and a function
lying inside the previous one is dropped.
"""
import argparse
import os
import struct
import subprocess
import sys

TEXT_TYPES = set("tTwWiI")


def functions(nm_output):
    for line in nm_output.splitlines():
        parts = line.split()
        # address size type name; symbols without a size carry no extent and are left out.
        if len(parts) < 4 or parts[2] not in TEXT_TYPES:
            continue
        try:
            start, length = int(parts[0], 16), int(parts[1], 16)
        except ValueError:
            continue
        if length > 0:
            yield start, length


def records(nm_output):
    by_start = {}
    for start, length in functions(nm_output):
        by_start[start] = max(length, by_start.get(start, 0))
    kept = []
    for start in sorted(by_start):
        length = min(by_start[start], 0xFFFFFFFF)
        if kept and start + length <= kept[-1][0] + kept[-1][1]:
            continue
        kept.append((start, length))
    return kept


def encode(kept):
    return struct.pack("<i", len(kept)) + b"".join(struct.pack("<QI", s, n) for s, n in kept)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("executable")
    parser.add_argument("output")
    parser.add_argument("--nm", default="nm")
    args = parser.parse_args()
    result = subprocess.run([args.nm, "--defined-only", "--print-size", "--numeric-sort", args.executable],
                            capture_output=True, text=True)
    if result.returncode != 0:
        sys.stderr.write("%s: error: nm failed: %s\n" % (args.executable, result.stderr.strip()))
        return 1
    data = encode(records(result.stdout))
    temporary = args.output + ".tmp"
    with open(temporary, "wb") as out:
        out.write(data)
    os.replace(temporary, args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
