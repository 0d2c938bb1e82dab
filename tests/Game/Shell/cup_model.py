#!/usr/bin/python3
"""An independent model of the cups: the round-robin table, the league rounds and tables and the knockout
bracket, written from the rules alone.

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


# The league phase and the bracket, checked from what a run reports.

def league_opponent(n, stage, index):
    """The opponent's index of the team at `index` in the league round `stage` (from 1), None for a rest:
    a league longer than its round cycle repeats it."""
    m = n + n % 2
    s = stage
    while s >= m:
        s -= m - 1
    o = round_robin(n)[s - 1][index]
    return None if o < 0 else o


def table_order(rows, player):
    """Rows (number, points, name) in table order: more points first; on equal points the player's team
    first, then names ascending."""
    return sorted(rows, key=lambda r: (-r[1], 0 if r[0] == player else 1, r[2]))


def check_round(previous, current, player, opponent, result):
    """The problems with one league round of an even number of teams: every team played once more; each
    change is a win (3 points), a draw (1) or a loss (0); as many wins as losses; the player's change is
    his result and his opponent's its reverse; the table's order. Rows map number to (points, played,
    won, drawn, lost)."""
    problems = []
    change = {}
    for number, (points, played, won, drawn, lost) in current.items():
        before = previous.get(number, (0, 0, 0, 0, 0))
        delta = tuple(a - b for a, b in zip((points, played, won, drawn, lost), before))
        kinds = {(3, 1, 1, 0, 0): 1, (1, 1, 0, 1, 0): 0, (0, 1, 0, 0, 1): 2}
        if delta not in kinds:
            problems.append('team %d changed by %r' % (number, delta))
            continue
        change[number] = kinds[delta]
        if points != 3 * won + drawn or played != won + drawn + lost:
            problems.append('team %d: %r does not add up' % (number, current[number]))
    if sum(1 for k in change.values() if k == 1) != sum(1 for k in change.values() if k == 2):
        problems.append('wins and losses differ: %r' % change)
    reverse = {1: 2, 0: 0, 2: 1}
    if change.get(player) != result:
        problems.append('the player got %r, not %r' % (change.get(player), result))
    if change.get(opponent) != reverse[result]:
        problems.append('the opponent got %r, not %r' % (change.get(opponent), reverse[result]))
    return problems


# The bracket's moves of winners: (round key, match) pairs into their destination.
MOVES = [((0, 0), (0, 1), (1, 0)), ((0, 2), (0, 3), (1, 1)), ((6, 0), (6, 1), (5, 0)), ((6, 2), (6, 3), (5, 1)),
         ((1, 0), (1, 1), (2, 0)), ((5, 0), (5, 1), (4, 0)), ((2, 0), (4, 0), (3, 0))]


def check_bracket(pairings, entrants, target, player):
    """The problems with a finished bracket of 8 or 16 entrants, pairings mapping (round key, match) to
    (side A, side B, wins A, wins B), 0 an empty side; and the player's placement (1 final won, 2 lost,
    3 semi-final lost, 999 out earlier)."""
    problems = []
    first = [(0, m) for m in range(4)] + [(6, m) for m in range(4)] if entrants == 16 else [(1, 0), (1, 1), (5, 0), (5, 1)]
    seeded = [side for key in first for side in pairings[key][:2]]
    if sorted(seeded) != sorted(set(seeded)) or len(seeded) != entrants or 0 in seeded:
        problems.append('the first round is not %d different teams: %r' % (entrants, seeded))

    def winner(key):
        a, b, wa, wb = pairings[key]
        if a and b and (wa == target) != (wb == target) and max(wa, wb) == target:
            return a if wa == target else b
        problems.append('pairing %r is not decided: %r' % (key, pairings[key]))
        return None

    for one, two, into in MOVES:
        if entrants == 8 and one[0] in (0, 6):
            continue
        expected = (winner(one), winner(two))
        if pairings[into][:2] != expected:
            problems.append('pairing %r holds %r, not the winners %r' % (into, pairings[into][:2], expected))
    final = winner((3, 0))
    placement = 999
    for key in ((2, 0), (4, 0)):
        if player in pairings[key][:2] and winner(key) != player:
            placement = 3
    if player in pairings[(3, 0)][:2]:
        placement = 1 if final == player else 2
    return problems, placement
