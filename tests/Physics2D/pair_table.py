#!/usr/bin/python3
"""The collider-pair table's bucket order, written apart from the engine's table.

Input lines: "insert A B" or "erase A B" (A < B, the instance IDs of the pair's colliders, which stand in
for the colliders themselves) and "order", which prints the live pairs in bucket order as one line of
"A:B" items. The table: a power-of-two bucket count from 32; a pair hashed from its two IDs in 32-bit
arithmetic; probing by +1, +2, +3 ...; an insert takes the first deleted bucket on its probe; an erase
leaves a deleted bucket and asks for a shrink check before the next insert (under 20% live with more
than 32 buckets: half the size, halved again while above 32 and still under 20% live); then growth when
the used buckets plus the new one would pass half the count, to the smallest power of two from 32 whose
half exceeds the live pairs plus the new one; a rebuild reinserts the live pairs in bucket order.
"""
import sys

MASK = 0xFFFFFFFF
EMPTY = None
DELETED = "deleted"


def pair_hash(a, b):
    a &= MASK
    b &= MASK
    h0 = (a * 4097 + 0x7ED55D16) & MASK
    h1 = (h0 ^ b) ^ (h0 >> 19) ^ 0xC761C23C
    h2 = (h1 * 33 + 0x165667B1) & MASK
    return ((h2 + 0xD3A2646C) & MASK) ^ ((h2 << 9) & MASK)


class Table:
    def __init__(self):
        self.buckets = [EMPTY] * 32
        self.used = 0
        self.live = 0
        self.shrink_check = False

    def probe(self, key):
        mask = len(self.buckets) - 1
        index = pair_hash(*key) & mask
        step = 1
        while True:
            yield index
            index = (index + step) & mask
            step += 1

    def place(self, key):
        first_deleted = None
        for index in self.probe(key):
            at = self.buckets[index]
            if at is EMPTY:
                return first_deleted if first_deleted is not None else index
            if at is DELETED and first_deleted is None:
                first_deleted = index

    def find(self, key):
        for index in self.probe(key):
            if self.buckets[index] == key:
                return index
            if self.buckets[index] is EMPTY:
                return None

    def rebuild(self, size):
        old = self.buckets
        self.buckets = [EMPTY] * size
        self.used = self.live = 0
        for key in old:
            if key is not EMPTY and key is not DELETED:
                self.buckets[self.place(key)] = key
                self.used += 1
                self.live += 1

    def insert(self, key):
        assert self.find(key) is None
        if self.shrink_check:
            self.shrink_check = False
            count = len(self.buckets)
            if self.live * 5 < count and count > 32:
                size = count // 2
                while size > 32 and self.live * 5 < size:
                    size //= 2
                self.rebuild(size)
        if self.used + 1 > len(self.buckets) // 2:
            size = 32
            while size // 2 <= self.live + 1:
                size *= 2
            self.rebuild(size)
        index = self.place(key)
        if self.buckets[index] is DELETED:
            self.used -= 1
        self.buckets[index] = key
        self.used += 1
        self.live += 1

    def erase(self, key):
        index = self.find(key)
        if index is not None:
            self.buckets[index] = DELETED
            self.live -= 1
            self.shrink_check = True

    def order(self):
        return [key for key in self.buckets if key is not EMPTY and key is not DELETED]


table = Table()
for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    if words[0] == "insert":
        table.insert((int(words[1]), int(words[2])))
    elif words[0] == "erase":
        table.erase((int(words[1]), int(words[2])))
    elif words[0] == "order":
        print(" ".join("%d:%d" % key for key in table.order()) or "-")
