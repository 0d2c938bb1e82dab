#!/usr/bin/python3
"""A cup of the baked data played in one player process and reloaded in a second: the line-up folder's cup
probe plays its eight-team cup (a league of seven rounds, then a knockout of single games) through the
match entry alone and saves; the second run on the same save plays nothing and reports the same bracket,
tables, stage and placement. The independent model (Shell/cup_model.py) checks every league round's
opponent against the round-robin table, every round's table changes and order, and the bracket.

    ORVEX_GAME_TEST_PLAYER=... GAME_LINEUP_DATA_DIR=... python3 -m unittest test_cup_reload
"""
import os
import re
import sys
import tempfile
import unittest
from unittest import mock

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "Shell"))
import cup_model  # noqa: E402
import test_shell_startup  # noqa: E402

# The probe's cup: its teams in cup order by number, the player's team third.
TEAMS = 8
PLAYER = 3


def cup_lines(out):
    return re.findall(r"^cup: (.*)$", out, re.M)


def table_rows(text):
    """number -> (points, played, won, drawn, lost), and the order as (number, points, name)."""
    rows, order = {}, []
    for entry in text.split():
        number, points, played, won, drawn, lost, name = entry.split("/")
        values = tuple(int(v) for v in (points, played, won, drawn, lost))
        rows[int(number)] = values
        order.append((int(number), values[0], name))
    return rows, order


def pairings_of(state):
    cells = re.findall(r"(\d+)v(\d+):(\d+)-(\d+)\[[^\]]*\];", state)
    assert len(cells) == 28, state
    return {(i // 4, i % 4): tuple(int(v) for v in cell) for i, cell in enumerate(cells)}


class CupReload(unittest.TestCase):
    def test_a_cup_played_to_its_placement_reloads_in_a_second_process_and_agrees_with_the_model(self):
        with mock.patch.dict(os.environ, GAME_CUP_PROBE="1"), tempfile.TemporaryDirectory() as home:
            status, first = test_shell_startup.run_player(home)
            self.assertEqual(0, status, first)
            status, second = test_shell_startup.run_player(home)
            self.assertEqual(0, status, second)
        played, reloaded = cup_lines(first), cup_lines(second)
        self.assertEqual("teams 8 rounds 7 knockout 8 series 1", played[0], first)
        # The team's two lock switches, baked as records of its fields.
        self.assertEqual("switches locks/cup/kestrels=1 locks/choice/kestrels=0", played[1], first)
        self.assertIn("played", played, first)
        self.assertIn("reloaded", reloaded, second)
        self.assertNotIn("played", reloaded, "the second run plays nothing")
        state = [l for l in played if l.startswith("state ")]
        self.assertEqual(1, len(state), first)
        self.assertEqual(state, [l for l in reloaded if l.startswith("state ")], "the save holds the same cup")
        for out in (first, second):
            self.assertNotIn("xception", out)

        # The league: the opponent of each round by the table, the table's changes and its order.
        previous = {}
        rounds = [re.match(r"round (\d+) opponent (\d+) result (\d) table (.*)$", l) for l in played if l.startswith("round ")]
        self.assertEqual(list(range(1, 8)), [int(r.group(1)) for r in rounds])
        for r in rounds:
            stage, opponent, result = int(r.group(1)), int(r.group(2)), int(r.group(3))
            self.assertEqual(cup_model.league_opponent(TEAMS, stage, PLAYER - 1) + 1, opponent, "round %d" % stage)
            rows, order = table_rows(r.group(4))
            self.assertEqual([], cup_model.check_round(previous, rows, PLAYER, opponent, result), "round %d" % stage)
            self.assertEqual(cup_model.table_order(order, PLAYER), order, "round %d" % stage)
            previous = rows

        # The bracket: seeded from the final table's eight, every series decided and its winner moved on;
        # the player won every knockout game, so the cup.
        text = state[0]
        problems, placement = cup_model.check_bracket(pairings_of(text), 8, 1, PLAYER)
        self.assertEqual([], problems, text)
        self.assertEqual(1, placement)
        self.assertIn(" stage 12 qualified 1 place 1 table ", text)
        knockout = [int(m) for m in re.findall(r"^knockout \d+ opponent (\d+)$", "\n".join(played), re.M)]
        self.assertEqual(3, len(knockout))


if __name__ == "__main__":
    unittest.main()
