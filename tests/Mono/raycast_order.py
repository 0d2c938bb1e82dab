"""The order in which an event system hands pointer hits to the input module, worked out apart from
the engine from the rules of hit ordering.

Reads from standard input, per case: a line "M N", then M raycaster lines "camera depth sort render"
(camera 1 when the raycaster has a camera of that depth, 0 when it has none), then N hit lines
"raycaster layer order depth distance index" (raycaster is the 0-based raycaster line; distance may be
"nan"), in the order the raycasters appended them. Prints one line a case: the hits' 0-based positions
in the order the sort leaves them.
"""
import functools
import math
import sys


def compare_numbers(a, b):
    # A NaN comes before every number and equals another NaN.
    if a < b:
        return -1
    if a > b:
        return 1
    if a == b:
        return 0
    if math.isnan(a):
        return 0 if math.isnan(b) else -1
    return 1


def order(raycasters, hits):
    def compare(i, j):
        lhs, rhs = hits[i], hits[j]
        if lhs["raycaster"] != rhs["raycaster"]:
            a, b = raycasters[lhs["raycaster"]], raycasters[rhs["raycaster"]]
            if a["camera"] and b["camera"] and a["depth"] != b["depth"]:
                return 1 if a["depth"] < b["depth"] else -1
            if a["sort"] != b["sort"]:
                return compare_numbers(b["sort"], a["sort"])
            if a["render"] != b["render"]:
                return compare_numbers(b["render"], a["render"])
        # Without sorting layers set up every layer id stands for layer value 0.
        if lhs["layer"] != rhs["layer"]:
            return 0
        for key, nearer_first in (("order", False), ("depth", False), ("distance", True)):
            if lhs[key] != rhs[key]:
                return compare_numbers(lhs[key], rhs[key]) if nearer_first else compare_numbers(rhs[key], lhs[key])
        return compare_numbers(lhs["index"], rhs["index"])

    # A stable sort: hits that compare equal keep the order they were found in.
    return sorted(range(len(hits)), key=functools.cmp_to_key(compare))


def main():
    lines = iter(sys.stdin.read().split("\n"))
    for header in lines:
        if not header.strip():
            continue
        m, n = (int(v) for v in header.split())
        raycasters = []
        for _ in range(m):
            camera, depth, sort, render = next(lines).split()
            raycasters.append({"camera": camera == "1", "depth": float(depth), "sort": int(sort), "render": int(render)})
        hits = []
        for _ in range(n):
            raycaster, layer, order_, depth, distance, index = next(lines).split()
            hits.append({"raycaster": int(raycaster), "layer": int(layer), "order": int(order_), "depth": int(depth),
                         "distance": float(distance), "index": float(index)})
        print(" ".join(str(i) for i in order(raycasters, hits)))


main()
