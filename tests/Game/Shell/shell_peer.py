"""The save files' independent reader and writer: Python's plistlib and the cryptography package's AES.

  decipher PATH KEY   the deciphered bytes on stdout, the padding checked as for decode
  decode PATH [KEY]   the file (deciphered with the UTF-8 bytes of KEY when given) as JSON on stdout;
                      ISO 10126 padding is checked byte by byte: a whole number of blocks, a last byte
                      from 1 to 16 that leaves at least nothing; a failure exits with status 2
  rewrite PATH KEY    the deciphered save with "PeerWrote" = True added, written back as an XML
                      property list enciphered with fresh random padding filler
  encrypt PATH KEY    the text on stdin enciphered into PATH

JSON values: dates become {"date": ISO text in UTC}, reals {"real": value}, everything else as it is.
"""
import datetime
import json
import os
import plistlib
import sys

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

BLOCK = 16


def cipher(key):
    return Cipher(algorithms.AES(key.encode("utf-8")), modes.ECB())


def unpad(data):
    if len(data) == 0 or len(data) % BLOCK:
        fail("length %d is no whole number of blocks" % len(data))
    count = data[-1]
    if not 1 <= count <= BLOCK:
        fail("padding byte %d" % count)
    return data[:-count]


def fail(message):
    sys.stderr.write(message + "\n")
    sys.exit(2)


def decipher(raw, key):
    decryptor = cipher(key).decryptor()
    return unpad(decryptor.update(raw) + decryptor.finalize())


def encipher(text, key):
    count = BLOCK - len(text) % BLOCK
    padded = text + os.urandom(count - 1) + bytes([count])
    encryptor = cipher(key).encryptor()
    return encryptor.update(padded) + encryptor.finalize()


def jsonable(value):
    if isinstance(value, dict):
        return {k: jsonable(v) for k, v in value.items()}
    if isinstance(value, list):
        return [jsonable(v) for v in value]
    if isinstance(value, datetime.datetime):
        if value.tzinfo is not None:
            value = value.astimezone(datetime.timezone.utc).replace(tzinfo=None)
        return {"date": value.isoformat()}
    if isinstance(value, float):
        return {"real": value}
    return value


def read(path, key):
    with open(path, "rb") as f:
        raw = f.read()
    text = decipher(raw, key) if key else raw
    if text.startswith(b"\xef\xbb\xbf"):
        fail("byte-order mark")
    return plistlib.loads(text, fmt=plistlib.FMT_XML)


def main():
    command, path = sys.argv[1], sys.argv[2]
    key = sys.argv[3] if len(sys.argv) > 3 else None
    if command == "decipher":
        with open(path, "rb") as f:
            sys.stdout.buffer.write(decipher(f.read(), key))
    elif command == "decode":
        json.dump(jsonable(read(path, key)), sys.stdout, sort_keys=True)
    elif command == "rewrite":
        data = read(path, key)
        data["PeerWrote"] = True
        with open(path, "wb") as f:
            f.write(encipher(plistlib.dumps(data, fmt=plistlib.FMT_XML), key))
    elif command == "encrypt":
        with open(path, "wb") as f:
            f.write(encipher(sys.stdin.buffer.read(), key))
    else:
        fail("unknown command " + command)


if __name__ == "__main__":
    main()
