"""The save benchmark's peer: the same 2,000 entries as the shell's save, made into an XML property list by
plistlib, enciphered with AES in the ECB mode with ISO 10126 padding (the cryptography package), and
written through a temporary file and one rename, COUNT times. Prints the median seconds of one save.

  shell_save_peer.py FOLDER KEY COUNT
"""
import os
import plistlib
import statistics
import sys
import time

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes


def entries():
    data = {}
    for i in range(2000):
        kind = i % 4
        key = "entry_%d" % i
        data[key] = i if kind == 0 else "text_%d" % i if kind == 1 else (i % 2 == 0) if kind == 2 else i * 0.5
    return data


def save(data, path, key):
    text = plistlib.dumps(data, fmt=plistlib.FMT_XML)
    count = 16 - len(text) % 16
    padded = text + os.urandom(count - 1) + bytes([count])
    encryptor = Cipher(algorithms.AES(key), modes.ECB()).encryptor()
    sealed = encryptor.update(padded) + encryptor.finalize()
    temporary = path + ".tmp"
    with open(temporary, "wb") as f:
        f.write(sealed)
    os.replace(temporary, path)


def main():
    folder, key, count = sys.argv[1], sys.argv[2].encode("utf-8"), int(sys.argv[3])
    data = entries()
    path = os.path.join(folder, "peer.plist")
    times = []
    for _ in range(count):
        start = time.perf_counter()
        save(data, path, key)
        times.append(time.perf_counter() - start)
    print(statistics.median(times))


if __name__ == "__main__":
    main()
