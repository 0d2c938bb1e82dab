#!/usr/bin/python3
"""An independent model of the cups' round-robin table, written from the rules alone.

usage: cup_model.py N   prints the table for N teams: one line per round, each column's opponent
                        (-1 a rest), rows past the last round omitted.
"""
import sys


def round_robin(n):
    m = n + n % 2
    rounds = m - 1
    table = [[0] * n for _ in range(n)]
    for i in range(rounds):
        for j in range(i):
            table[i][j] = (2 * m + i - j) % m
        if i < n:
            for j in range(i, n):
                table[i][j] = (2 * m - 1 - (j - i)) % m
    if m - 2 >= 1:
        r = 0
        for c in range(m - 2, 0, -1):
            r = (r + m - 3) % rounds
            table[r][0] = table[r][c]
            table[r][c] = 0
    if n % 2:
        for i in range(rounds):
            table[i][i] = -1
    return table[:rounds]


if __name__ == '__main__':
    for row in round_robin(int(sys.argv[1])):
        print(' '.join(str(v) for v in row))
