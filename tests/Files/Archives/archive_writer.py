#!/usr/bin/python3
"""Writes archive files for the archive reader's tests, apart from the engine's own code.

Every integer is big-endian; blocks are compressed with Python's lzma (the raw LZMA1 filter behind the
5 property bytes, or the classic 13-byte header for legacy streams) and python3-lz4's block functions.

    archive_writer.py <folder> [--fuzz | --fuzz-blocks | --bench <megabytes> <LZMA megabytes>]

writes <folder>/cases.txt, one line per case:  name <TAB> file <TAB> base offset <TAB> expectation
(ok, nodirectory, invalid, early, readfail), and for every readable case <name>.nodes with one line per
node:  path <TAB> flags <TAB> size <TAB> file holding the node's expected bytes.
With --fuzz it writes only the small archives, as seeds for the archive fuzz target; with --fuzz-blocks
the seeds of the block-decoding target.
"""
import lzma
import os
import random
import struct
import sys

import lz4.block

NONE, LZMA, LZ4, LZ4HC = 0, 1, 2, 3
STREAM = 0x40


def be32(v):
    return struct.pack(">I", v)


def be64(v):
    return struct.pack(">Q", v)


def cstr(s):
    return s.encode() + b"\0"


def lzma_props(dict_size, lc=3, lp=0, pb=2):
    return bytes([(pb * 5 + lp) * 9 + lc]) + struct.pack("<I", dict_size)


def compress(data, kind, dict_size=1 << 16):
    if kind == NONE:
        return data
    if kind == LZMA:
        raw = lzma.compress(data, format=lzma.FORMAT_RAW,
                            filters=[{"id": lzma.FILTER_LZMA1, "dict_size": dict_size, "lc": 3, "lp": 0, "pb": 2}])
        return lzma_props(dict_size) + raw
    if kind == LZ4:
        return lz4.block.compress(data, mode="default", store_size=False)
    if kind == LZ4HC:
        return lz4.block.compress(data, mode="high_compression", compression=9, store_size=False)
    raise ValueError(kind)


def strongest_lzma(data):
    """LZMA at its highest ratio: longest matches, extreme preset."""
    filters = [{"id": lzma.FILTER_LZMA1, "preset": 9 | lzma.PRESET_EXTREME, "dict_size": 1 << 20,
                "nice_len": 273, "lc": 0, "lp": 0, "pb": 0}]
    return lzma_props(1 << 20, 0, 0, 0) + lzma.compress(data, format=lzma.FORMAT_RAW, filters=filters)


def payload(rng, size):
    """Half text that compresses, half noise that does not."""
    words = [b"orvex", b"block", b"archive", b"node", b"stream", b"\x00\x01\x02"]
    out = bytearray()
    while len(out) < size:
        if rng.random() < 0.5:
            out += rng.choice(words)
        else:
            out += rng.randbytes(rng.randint(1, 24))
    return bytes(out[:size])


def make_nodes(seed, sizes, names=None):
    rng = random.Random(seed)
    nodes = []
    for i, size in enumerate(sizes):
        path = names[i] if names else "CAB-%04d/file%d%s" % (seed, i, ".resS" if i % 2 else "")
        flags = 4 if i % 2 == 0 else 0
        nodes.append((path, payload(rng, size), flags))
    return nodes


def cut_blocks(stream, spec):
    """spec: list of (size or None for the rest, type, streamed); returns [(raw, type, streamed)]."""
    blocks, at = [], 0
    for size, kind, streamed in spec:
        end = len(stream) if size is None else min(len(stream), at + size)
        blocks.append((stream[at:end], kind, streamed))
        at = end
    assert at == len(stream), "block spec must cover the stream"
    return blocks


def fs_archive(nodes, spec, bi_type=NONE, trailing=False, web=False, version=6, store_raw=(),
               mutate=None, strongest=False):
    stream = b"".join(data for _, data, _ in nodes)
    directory, offset = [], 0
    for path, data, flags in nodes:
        directory.append((offset, len(data), flags, path))
        offset += len(data)
    blocks = []
    for i, (raw, kind, streamed) in enumerate(cut_blocks(stream, spec)):
        stored = raw if i in store_raw else strongest_lzma(raw) if strongest else compress(raw, kind)
        blocks.append([len(raw), len(stored), kind | (STREAM if streamed else 0), stored])
    state = {"blocks": blocks, "directory": directory, "bi_type": bi_type, "version": version,
             "trailing": trailing, "web": web}
    if mutate:
        mutate(state, "layout")
    info = bytes(16) + be32(len(blocks))
    for u, c, f, _ in blocks:
        info += be32(u) + be32(c) + struct.pack(">H", f)
    info += be32(len(directory))
    for off, size, flags, path in directory:
        info += be64(off) + be64(size) + be32(flags) + cstr(path)
    bi_stored = compress(info, state["bi_type"])
    flags = state["bi_type"] | 0x40 | (0x80 if trailing else 0) | (0x100 if web else 0)
    version_string, revision = "5.x.x", "5.3.5z7"
    header_size = (36 if web else 34) + len(version_string) + len(revision)
    data = b"".join(b[3] for b in blocks)
    total = header_size + len(bi_stored) + len(data)
    fields = {"total": total, "stored": len(bi_stored), "size": len(info), "flags": flags}
    if mutate:
        mutate(fields, "header")
    header = (cstr("OrvexWeb" if web else "OrvexFS") + be32(state["version"]) + cstr(version_string) +
              cstr(revision) + be64(fields["total"]) + be32(fields["stored"]) + be32(fields["size"]) +
              be32(fields["flags"]))
    header = header.ljust(header_size, b"\0")
    body = header + (data + bi_stored if trailing else bi_stored + data)
    if mutate:
        body = mutate(body, "file") or body
    return body


def legacy_archive(nodes, web, version=3, first_levels=1, mutate=None):
    # The directory's offsets count from the start of the uncompressed data, the directory included.
    dir_size = 4 + sum(len(p) + 1 + 8 for p, _, _ in nodes)
    directory, offset = be32(len(nodes)), dir_size
    for path, data, _ in nodes:
        directory += cstr(path) + be32(offset) + be32(len(data))
        offset += len(data)
    uncompressed = directory + b"".join(d for _, d, _ in nodes)
    if web:
        stored = lzma.compress(uncompressed, format=lzma.FORMAT_ALONE,
                               filters=[{"id": lzma.FILTER_LZMA1, "dict_size": 1 << 20}])
    else:
        stored = uncompressed
    head = cstr("OrvexWeb" if web else "OrvexRaw") + be32(version) + cstr("2.x.x") + cstr("2.6.1f1")
    if version >= 4:
        head += bytes(20)
    tail = be32(first_levels) + be32(1) + be32(len(stored)) + be32(len(uncompressed))
    if version >= 2:
        tail += be32(0)
    if version >= 3:
        tail += be32(0)
    header_size = len(head) + 8 + len(tail)
    fields = head + be32(0) + be32(header_size) + tail
    if web:
        fields_list = bytearray(fields)
        # The complete file size, for version 2 and up.
        struct.pack_into(">I", fields_list, len(head) + 8 + 16, header_size + len(stored))
        fields = bytes(fields_list)
    body = fields + stored
    if mutate:
        body = mutate(body, "file") or body
    return body


def container_archive(nodes, spec, version=5):
    stream = b"".join(d for _, d, _ in nodes)
    blocks = [(raw, kind, streamed, compress(raw, kind)) for raw, kind, streamed in cut_blocks(stream, spec)] \
        if stream else []
    x = 13 + 8
    body = be32(version) + cstr("4.x.x") + cstr("4.7.2f1") + bytes(16) + bytes(8)
    y = len(body) + 4
    body += be32(y)
    listing = be32(len(nodes))
    offset = 0
    for path, data, flags in nodes:
        listing += be64(offset) + be64(len(data)) + be32(flags) + cstr(path)
        offset += len(data)
    listing += be32(len(blocks))
    if blocks:
        u = c = 0
        uncompressed = be64(0)
        compressed_table = b""
        for raw, kind, streamed, stored in blocks:
            compressed_table += be64(c) + be32(kind) + be32(1 if streamed else 0)
            u += len(raw)
            c += len(stored)
            uncompressed += be64(u)
        compressed_table += be64(c) + be32(0) + be32(0)
        listing += uncompressed + compressed_table
    z = x + y + 4 + len(listing)
    return cstr("OrvexArchive") + be64(x) + body + be32(z) + listing + b"".join(b[3] for b in blocks)


def patch(offset, value, width=4):
    def apply(body, stage):
        if stage != "file":
            return None
        b = bytearray(body)
        b[offset:offset + width] = value.to_bytes(width, "big")
        return bytes(b)
    return apply


def layout_change(fn):
    def apply(obj, stage):
        if stage == "layout":
            fn(obj)
        return None
    return apply


def header_change(fn):
    def apply(obj, stage):
        if stage == "header":
            fn(obj)
        return None
    return apply


def write_block_seeds(folder):
    """Seeds of the block-decoding fuzz target: mode byte, uncompressed size (little-endian), stored bytes."""
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(9)
    plain = payload(rng, 20000)
    for kind, name in ((NONE, "none"), (LZMA, "lzma"), (LZ4, "lz4"), (LZ4HC, "lz4hc")):
        for streamed in (False, True):
            if streamed and kind in (NONE, LZ4, LZ4HC):
                continue
            mode = kind | (4 if streamed else 0) | (3 << 3)
            seed = bytes([mode]) + struct.pack("<I", len(plain)) + compress(plain, kind)
            with open(os.path.join(folder, "%s%s" % (name, "_stream" if streamed else "")), "wb") as f:
                f.write(seed)


def write_bench(folder, megabytes, lzma_megabytes):
    """The benchmark's data, its archives and the command-line peers' files of the same bytes: raw.bin,
    raw.lz4 (lz4 tool) and bench_lz4.orvex (LZ4 blocks of 131072 bytes); its first lzma_megabytes as
    raw_lzma.bin, raw.lzma (xz --format=lzma) and bench_lzma.orvex (one streamed LZMA block made of
    raw.lzma's stream)."""
    import subprocess
    os.makedirs(folder, exist_ok=True)
    size = megabytes << 20
    rng = random.Random(11)
    words = [b"orvex ", b"archive ", b"block ", b"stream ", b"\x00\x00\x00\x01"]
    parts, total = [], 0
    while total < size:
        chunk = rng.choice(words) * rng.randint(1, 40) if rng.random() < 0.8 else rng.randbytes(rng.randint(16, 128))
        parts.append(chunk)
        total += len(chunk)
    raw = b"".join(parts)[:size]
    raw_path = os.path.join(folder, "raw.bin")
    with open(raw_path, "wb") as f:
        f.write(raw)
    subprocess.run(["lz4", "-q", "-f", raw_path, os.path.join(folder, "raw.lz4")], check=True)
    lzma_size = min(size, lzma_megabytes << 20)
    lzma_raw_path = os.path.join(folder, "raw_lzma.bin")
    with open(lzma_raw_path, "wb") as f:
        f.write(raw[:lzma_size])
    with open(os.path.join(folder, "raw.lzma"), "wb") as f:
        subprocess.run(["xz", "--format=lzma", "-1", "-c", lzma_raw_path], check=True, stdout=f)
    nodes = [("CAB-bench/data", raw, 4)]
    with open(os.path.join(folder, "bench_lz4.orvex"), "wb") as f:
        f.write(fs_archive(nodes, [(131072, LZ4, False)] * ((size - 1) // 131072) + [(None, LZ4, False)]))
    with open(os.path.join(folder, "raw.lzma"), "rb") as f:
        alone = f.read()
    # The classic header's 8 length bytes go; properties and stream stay as xz wrote them.
    unit = alone[:5] + alone[13:]
    info = bytes(16) + be32(1) + be32(lzma_size) + be32(len(unit)) + struct.pack(">H", LZMA | STREAM)
    info += be32(1) + be64(0) + be64(lzma_size) + be32(4) + cstr("CAB-bench/data")
    header = (cstr("OrvexFS") + be32(6) + cstr("5.x.x") + cstr("5.3.5z7") + be64(46 + len(info) + len(unit)) +
              be32(len(info)) + be32(len(info)) + be32(0x40))
    with open(os.path.join(folder, "bench_lzma.orvex"), "wb") as f:
        f.write(header + info + unit)


def main():
    folder = sys.argv[1]
    if "--bench" in sys.argv:
        at = sys.argv.index("--bench")
        write_bench(folder, int(sys.argv[at + 1]), int(sys.argv[at + 2]))
        return
    if "--fuzz-blocks" in sys.argv:
        write_block_seeds(folder)
        return
    fuzz = "--fuzz" in sys.argv
    os.makedirs(folder, exist_ok=True)
    cases = []

    def emit(name, body, nodes, expect, base=0, prefix=b""):
        file = name + ".orvex"
        if fuzz:
            # Seeds stay small; the large cases only differ in length.
            if len(prefix + body) <= 32768:
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(prefix + body)
            return
        with open(os.path.join(folder, file), "wb") as f:
            f.write(prefix + body)
        cases.append("%s\t%s\t%d\t%s" % (name, file, base, expect))
        if nodes is None:
            return
        with open(os.path.join(folder, name + ".nodes"), "w") as listing:
            for i, (path, data, flags) in enumerate(nodes):
                expected = "%s.%d.bin" % (name, i)
                with open(os.path.join(folder, expected), "wb") as f:
                    f.write(data)
                listing.write("%s\t%d\t%d\t%s\n" % (path, flags, len(data), expected))

    # Fuzz seeds keep the same shapes at a tenth of the size.
    unit = 10 if fuzz else 1
    small = make_nodes(1, [5000 // unit, 12000 // unit, 0, 7000 // unit])
    # Blocks cut through the nodes, so that nodes span blocks.
    def chunks(kind, count=7):
        return [(4096 // unit, kind, False)] * (count - 1) + [(None, kind, False)]

    emit("fs_none", fs_archive(small, chunks(NONE)), small, "ok")
    emit("fs_lz4", fs_archive(small, chunks(LZ4), bi_type=LZ4HC), small, "ok")
    emit("fs_lz4hc_trailing", fs_archive(small, chunks(LZ4HC), bi_type=LZ4, trailing=True), small, "ok")
    emit("fs_lzma", fs_archive(small, chunks(LZMA), bi_type=LZMA), small, "ok")
    big = make_nodes(2, [150000 // unit, 300000 // unit, 70000 // unit])
    emit("fs_lzma_stream", fs_archive(big, [(None, LZMA, True)], bi_type=LZ4), big, "ok")
    emit("fs_none_stream", fs_archive(big, [(None, NONE, True)], trailing=True), big, "ok")
    emit("web6_lz4", fs_archive(small, chunks(LZ4), bi_type=LZ4, web=True), small, "ok")
    # One block of each kind; the LZ4 block at index 2 is stored raw with its type kept.
    mixed_spec = [(6000 // unit, NONE, False), (6000 // unit, LZMA, False), (6000 // unit, LZ4, False),
                  (6000 // unit, LZ4HC, False), (None, LZMA, True)]
    emit("fs_mixed", fs_archive(small, mixed_spec, bi_type=LZ4HC, store_raw=(2,)), small, "ok")
    prefix = bytes(range(37))
    emit("fs_at_offset", fs_archive(small, chunks(LZ4)), small, "ok", base=len(prefix), prefix=prefix)
    legacy = make_nodes(3, [3000 // unit, 9000 // unit, 150000 // unit],
                        ["CAB-legacy", "sharedassets0.assets", "data.resS"])
    legacy_flags = [(p, d, 4 if i < 2 else 0) for i, (p, d, _) in enumerate(legacy)]
    emit("raw_legacy", legacy_archive(legacy, web=False), legacy_flags, "ok")
    emit("raw_legacy_v4", legacy_archive(legacy, web=False, version=4), legacy_flags, "ok")
    emit("web_legacy", legacy_archive(legacy, web=True), legacy_flags, "nodirectory")
    emit("container", container_archive(small, [(8000 // unit, LZ4, False), (8000 // unit, LZMA, True),
                                                (None, NONE, False)]), small, "ok")
    emit("container_empty", container_archive([("empty", b"", 0)], []), [("empty", b"", 0)], "ok")

    # A folder tree for listings: "dir-x" sorts between "dir" and "dir/a", "dir2" after "dir/sub/b".
    tree_names = ["dir", "dir/a", "dir/sub", "dir/sub/b", "dir2", "dir-x", "dir/.hidden", "dir/c.TMP"]
    tree = [(p, d, 1 if p in ("dir", "dir/sub") else 0)
            for p, (_, d, _) in zip(tree_names, make_nodes(4, [0, 10, 0, 20, 30, 40, 5, 6]))]
    emit("fs_tree", fs_archive(tree, [(None, LZ4, False)]), tree, "ok")

    # Zeros at LZMA's highest ratio, decoded whole: the size check must let the strongest real data in.
    if not fuzz:
        zeros = [("zeros", bytes(8 << 20), 0)]
        emit("fs_lzma_zeros", fs_archive(zeros, [(None, LZMA, False)], strongest=True), zeros, "ok")

    # Damaged archives: each must fail cleanly.
    emit("bad_signature", b"OrvexFZ\0" + bytes(64), None, "invalid")
    emit("bad_version", fs_archive(small, chunks(LZ4), version=7), None, "invalid")
    emit("bad_blocks_info_sizes", fs_archive(small, chunks(NONE), mutate=header_change(
        lambda f: f.update(stored=f["size"] + 1))), None, "invalid")
    emit("bad_trailing_without_total", fs_archive(small, chunks(NONE), trailing=True, mutate=header_change(
        lambda f: f.update(total=0))), None, "invalid")
    emit("bad_blocks_info_type", fs_archive(small, chunks(NONE), mutate=header_change(
        lambda f: f.update(flags=(f["flags"] & ~0x3F) | 9))), None, "invalid")
    emit("bad_total_too_small", fs_archive(small, chunks(LZ4), mutate=header_change(
        lambda f: f.update(total=100))), None, "invalid")
    emit("bad_huge_blocks_info", fs_archive(small, chunks(NONE), mutate=header_change(
        lambda f: f.update(size=0xFFFFFFF0))), None, "invalid")

    def huge_block(s):
        s["blocks"][0][0] = 0xFFFFFFF0
    emit("bad_lz4_block_claims_4gib", fs_archive(small, chunks(LZ4), mutate=layout_change(huge_block)),
         None, "invalid")
    emit("bad_lzma_block_claims_4gib", fs_archive(small, chunks(LZMA), mutate=layout_change(huge_block)),
         None, "invalid")
    def over_limit(s):
        s["blocks"][0][0] = 300 << 20
    noise = [("noise", random.Random(5).randbytes(40000), 0)]
    emit("bad_lzma_block_over_limit", fs_archive(noise, [(None, LZMA, False)], mutate=layout_change(over_limit)),
         None, "invalid")
    emit("bad_raw_block_larger_than_stored", fs_archive(small, chunks(NONE), mutate=layout_change(huge_block)),
         None, "invalid")

    def node_outside(s):
        off, size, flags, path = s["directory"][1]
        s["directory"][1] = (off, 1 << 40, flags, path)
    emit("bad_node_outside_stream", fs_archive(small, chunks(NONE), mutate=layout_change(node_outside)),
         None, "invalid")

    def many_blocks(s):
        s["blocks"].clear()
        s["directory"].clear()
    def claim_many(body, stage):
        if stage != "file":
            return None
        # The block count of the uncompressed blocks info, right after the 16-byte hash.
        b = bytearray(body)
        b[46 + 16:46 + 20] = be32(0xFFFFFFFF)
        return bytes(b)
    def combined(obj, stage):
        if stage == "layout":
            many_blocks(obj)
        return claim_many(obj, stage)
    emit("bad_block_count", fs_archive(small[:1], [(None, NONE, False)], mutate=combined), None, "early")
    whole = fs_archive(small, chunks(LZ4))
    emit("bad_truncated_header", whole[:40], None, "early")
    emit("bad_truncated_blocks_info", whole[:60], None, "early")

    # Damaged block contents: the header reads, the reads fail.
    def corrupt_block(kind, streamed, at, value):
        spec = [(None, kind, streamed)]
        body = bytearray(fs_archive(big[:1], spec))
        # The data follow the blocks info, whose stored size the header gives.
        data_start = 46 + struct.unpack(">I", body[46 - 12:46 - 8])[0]
        for i in range(data_start + at, data_start + at + 64):
            body[i] = value
        return bytes(body)
    # A run of 0xFF tokens asks for literals and matches the block does not have; the range coder of an
    # LZMA stream must start with a zero byte.
    emit("bad_lz4_data", corrupt_block(LZ4, False, 0, 0xFF), None, "readfail")
    emit("bad_lzma_data", corrupt_block(LZMA, False, 5, 0x5A), None, "readfail")
    emit("bad_lzma_stream_data", corrupt_block(LZMA, True, 5, 0x5A), None, "readfail")

    def huge_dictionary(body, stage):
        if stage != "file":
            return None
        b = bytearray(body)
        data_start = 46 + struct.unpack(">I", b[46 - 12:46 - 8])[0]
        b[data_start + 1:data_start + 5] = struct.pack("<I", 0xFFFFFFFF)
        return bytes(b)
    def huge_stream(s, stage):
        if stage == "layout":
            s["blocks"][0][0] = 0xFFFFFFF0
            off, size, flags, path = s["directory"][0]
            s["directory"][0] = (off, 0xFFFFFFF0, flags, path)
            return None
        return huge_dictionary(s, stage)
    emit("bad_lzma_stream_huge_window", fs_archive(big[:1], [(None, LZMA, True)], mutate=huge_stream),
         None, "readfail")
    emit("bad_legacy_levels", legacy_archive(legacy, web=False, first_levels=2), None, "invalid")
    emit("bad_container_version", container_archive(small, [(None, LZ4, False)], version=4), None, "invalid")

    if not fuzz:
        with open(os.path.join(folder, "cases.txt"), "w") as f:
            f.write("\n".join(cases) + "\n")


if __name__ == "__main__":
    main()
