"""A model of the local league's turns and tables, written from the league's rules alone.

Reads one JSON document on standard input:
  {"flags": [bool, ...], "events": [["sim", scored, conceded] | ["toggle", row], ...]}
The league starts fresh (no saved matchday or turn), is opened once, and then takes the events in order.
Prints one JSON line per event (and one for the opening): the matchday, the row whose turn it is (-1 for
none), whether the matchday has just been completed, and per row
[last matchday played, matchday for, matchday against, overall for, overall against, matchday wins,
last places, matchday-table rank, overall-table rank].
"""
import json
import sys


class Record:
    def __init__(self, flag):
        self.flag = flag
        self.played = 0
        self.day_for = self.day_against = 0
        self.all_for = self.all_against = 0
        self.wins = self.lasts = 0
        self.marker = False


def value(scored, conceded):
    return (scored - conceded) * 100 + scored * 10


class League:
    def __init__(self, flags):
        self.rows = [Record(f) for f in flags]
        self.saved = {}
        self.matchday = 1
        self.current = None
        self.completed = False

    # The two tables: equal values share a rank; rows that never played, or are out, push nobody down;
    # in the matchday table a row not yet in it (marked) pushes nobody down either.
    def rank_day(self, r):
        own = value(r.day_for, r.day_against)
        return 1 + sum(1 for q in self.rows if q.played >= 1 and q.flag and not q.marker and value(q.day_for, q.day_against) > own)

    def rank_all(self, r):
        own = value(r.all_for, r.all_against)
        return 1 + sum(1 for q in self.rows if q.played >= 1 and q.flag and value(q.all_for, q.all_against) > own)

    def participants(self):
        return sum(1 for r in self.rows if r.flag)

    def waiting(self, i):
        r = self.rows[i]
        return r.flag and r.played < self.matchday

    def first_waiting(self):
        self.current = next((i for i in range(len(self.rows)) if self.waiting(i)), None)

    def next_waiting(self, start):
        n = len(self.rows)
        for step in range(1, n):
            i = (start + step) % n
            if self.waiting(i):
                return i
        return -1

    def advance(self):
        count = self.participants()
        if self.current is not None and count >= 2:
            r = self.rows[self.current]
            if r.played != self.matchday and r.flag:
                pass
            else:
                i = self.next_waiting(self.current)
                if i != -1:
                    self.current = i
                elif not any(self.waiting(j) for j in range(len(self.rows))):
                    self.matchday += 1
                    self.saved["matchday"] = self.matchday
                    worst = max([self.rank_day(q) for q in self.rows if q.flag] + [1])
                    ranks = [self.rank_day(q) for q in self.rows]
                    for q, rank in zip(self.rows, ranks):
                        if rank == 1:
                            q.wins += 1
                        if worst != 1 and rank == worst:
                            q.lasts += 1
                    if self.rows:
                        self.completed = True
                    self.first_waiting()
        if self.current is None:
            self.first_waiting()
        if count < 2:
            self.current = None

    def load(self):
        self.current = None
        self.matchday = self.saved.get("matchday", 1)
        index = self.saved.get("current", -1)
        if index == -1:
            self.first_waiting()
            return
        self.current = index
        self.advance()

    def simulate(self, scored, conceded):
        if self.current is None:
            return
        if self.completed:
            for q in self.rows:
                q.day_for = q.day_against = 0
                q.marker = True
            self.completed = False
        r = self.rows[self.current]
        r.marker = False
        r.played = self.matchday
        r.day_for += scored
        r.day_against += conceded
        r.all_for += scored
        r.all_against += conceded
        self.saved["current"] = self.current
        self.load()

    def toggle(self, i):
        r = self.rows[i]
        r.flag = not r.flag
        if self.current == i and not r.flag:
            self.advance()
        if self.current is None:
            self.advance()

    def state(self):
        rows = [[r.played, r.day_for, r.day_against, r.all_for, r.all_against, r.wins, r.lasts, self.rank_day(r), self.rank_all(r)]
                for r in self.rows]
        return {"matchday": self.matchday, "current": -1 if self.current is None else self.current,
                "completed": self.completed, "rows": rows}


def main():
    document = json.load(sys.stdin)
    league = League(document["flags"])
    league.load()
    print(json.dumps(league.state(), sort_keys=True))
    for event in document["events"]:
        if event[0] == "sim":
            league.simulate(event[1], event[2])
        elif event[0] == "toggle":
            league.toggle(event[1])
        else:
            raise SystemExit("unknown event " + repr(event))
        print(json.dumps(league.state(), sort_keys=True))


if __name__ == "__main__":
    main()
