"""An independent model of the ball holder's steps: where a computer holder dribbles, what he asks for,
and the shot, long ball or pass he then makes, in single precision and with the engine's draws.

Usage: holder_model.py RECORD TABLE DECLARATIONS

RECORD holds one block per holder step: the state before it, the engine's draws f the step made (Range(a, b)
answers f x a + (1 - f) x b, value answers f) and what it did. TABLE is the distance table as 450 x 450
little-endian floats; DECLARATIONS is the game's assembly source, whose candidate step table is content.
The model is fed the same draws and must make the same requests, targets and kicks and use up exactly the
draws the step made. Exit status 0 when every step matches.
"""
import math
import re
import sys

import numpy as np

F = np.float32
CELLS = 450
PLAIN, CHIP, DRIVE, LOFT, CROSS = 0, 1, 2, 3, 4


def trunc(v):
    """Float to int towards zero, saturating; NaN gives 0."""
    v = float(v)
    if v != v:
        return 0
    if v >= 2147483648.0:
        return 2147483647
    if v <= -2147483648.0:
        return -2147483648
    return int(v)


class Draws:
    def __init__(self, values):
        self.values = values
        self.used = 0

    def _next(self):
        if self.used >= len(self.values):
            raise IndexError("the model asked for more draws than the step made")
        f = self.values[self.used]
        self.used += 1
        return f

    def range(self, lo, hi):
        f = self._next()
        return f * F(lo) + (F(1) - f) * F(hi)

    def unit(self):
        return self.range(0, 1)

    def signed(self):
        return self.range(-1, 1)

    def value(self):
        return self._next()


class Player:
    pass


class Step:
    """One recorded holder step: its state, draws and outcome."""

    def __init__(self, lines):
        self.players = []
        self.kicks = []
        for line in lines:
            words = line.split()
            key, rest = words[0], words[1:]
            if key == "holder":
                self.holder = int(rest[0])
                self.dt = F(rest[2])
                self.level = int(rest[4])
                self.side = int(rest[6])
                self.challenge = rest[8] == "1"
            elif key == "state":
                self.possession, self.cooldown, self.touch_phase = F(rest[0]), F(rest[1]), F(rest[2])
                self.last_passer, self.last_kicker, self.receiver = int(rest[3]), int(rest[4]), int(rest[5])
                self.cross_flag = rest[6] == "1"
                self.keeper_delay = F(rest[7])
            elif key == "skill":
                self.skill = [F(0), F(rest[0]), F(rest[1])]
                self.skill_b = [F(0), F(rest[2]), F(rest[3])]
            elif key == "ball":
                self.ball = [F(v) for v in rest]
            elif key == "path":
                self.path = [(F(rest[2 * i]), F(rest[2 * i + 1])) for i in range(60)]
            elif key == "player":
                p = Player()
                p.index, p.team, p.role, p.active = int(rest[0]), int(rest[1]), int(rest[2]), rest[3] == "1"
                p.x, p.z, p.tx, p.tz, p.dx, p.dz = (F(v) for v in rest[4:10])
                p.header, p.shot, p.dive, p.moving = (int(v) for v in rest[10:14])
                p.action_timer = F(rest[14])
                p.can_act = rest[15] == "1"
                self.players.append(p)
            elif key == "draws":
                self.draws = [F(v) for v in rest]
            elif key == "kick":
                self.kicks.append((int(rest[0]), int(rest[1]), F(rest[2]), F(rest[3]), F(rest[4])))
            elif key == "after":
                self.after = rest


class Model:
    def __init__(self, table, steps):
        self.table = table
        self.steps = steps

    # Distances and the pitch frame.
    def distance(self, x1, z1, x2, z2):
        i = min(trunc(abs(F(x1) - F(x2)) * F(10)), CELLS - 1)
        j = min(trunc(abs(F(z1) - F(z2)) * F(10)), CELLS - 1)
        if i == CELLS - 1:
            j = CELLS - 1
        return self.table[i * CELLS + j]

    def between(self, a, b):
        pa, pb = self.s.players[a], self.s.players[b]
        return self.distance(pa.x, pa.z, pb.x, pb.z)

    def sign(self, team):
        return F(self.s.side if team == 2 else -self.s.side)

    @staticmethod
    def base(team):
        return 11 if team == 2 else 0

    # The holder's movement.
    def move(self):
        s, h, d = self.s, self.h, self.d
        sign = self.sign(h.team)
        request = 0
        if h.header == 0 and h.shot == 0:
            s.possession = s.possession + s.dt
            s.cooldown = s.cooldown - s.dt
            r1 = d.unit()
            n = F(3.5) if r1 <= s.skill[h.team] * F(0.25) else F(5)
            r2 = d.unit()
            u = sign * h.x
            if h.role == 1:
                if s.possession > F(1.5) or abs(u) < F(40):
                    request = 1 if d.value() < F(0.5) else 2
            else:
                request = self.outfield(sign, u, n, r2)
        if h.role == 1 and h.dive == 0 and s.cooldown < F(0):
            self.target = (h.x + sign * F(5), h.z)
        return request

    def outfield(self, sign, u, n, r2):
        s, h, d = self.s, self.h, self.d
        z = h.z
        ready = s.cooldown <= F(0)
        if u < F(42.5) and u > (r2 + n) * F(5) and ready and abs(z) < F(15):
            return 2
        if ready and s.possession > d.unit() * F(h.role):
            b = self.base(h.team)
            for k in range(b, b + 11):
                mate = s.players[k]
                if k != h.index and mate.active and sign * mate.x > u:
                    return 1
            return 1 if u >= F(35) and abs(z) > F(15) else 0
        if ready and u > F(30):
            return 1
        if not ready:
            return 0
        return self.dribble(sign, u)

    def dribble(self, sign, u):
        s, h = self.s, self.h
        s.cooldown = F(0.333)
        steps = [list(p) for p in STEPS]
        z = h.z
        turned = u > F(25)
        theta = F(-0.5) if z > F(0) else F(0.5)
        cos_t, sin_t = F(math.cos(float(theta))), F(math.sin(float(theta)))
        if turned:
            steps = [[trunc(F(a) * cos_t + F(b) * sin_t), trunc(F(b) * cos_t + F(a) * sin_t)] for a, b in steps]
        shift = trunc(h.dz * F(5) * (cos_t if turned else F(0.25)))
        for st in steps:
            st[1] = shift - st[1] if z > F(0) else st[1] + shift
        role = h.role
        advanced = (u > F(10) and role == 2) or (u > F(20) and role == 3) or (u > F(35) and role == 4)
        for a, b in steps:
            if advanced and a >= 18:
                continue
            forward = u + F(a) * F(5) * F(0.033)
            if abs(forward) > F(42.5):
                continue
            across = z + F(b) * F(5) * F(0.033)
            if abs(across) > F(22.5):
                continue
            if not self.threat(sign, forward, across) > F(3.5):
                continue
            j = self.sidestep(sign, u)
            self.target = (h.x + F(trunc(F(a) * sign)) * F(5) * F(0.05), z + j + F(b) * F(5) * F(0.05))
            self.pair = (a, b)
            return 0
        return 1

    def threat(self, sign, forward, across):
        s, h = self.s, self.h
        b = self.base(2 if h.team == 1 else 1)
        threat = F(9999)
        for k in range(b, b + 11):
            o = s.players[k]
            to_point = self.distance(forward, across, sign * o.x, o.z)
            if self.between(h.index, k) > to_point and to_point < threat:
                threat = to_point
        return threat

    def sidestep(self, sign, u):
        s, h = self.s, self.h
        if s.level == 0:
            return F(0)
        b = self.base(2 if h.team == 1 else 1)
        above = below = F(9999)
        for k in range(b + 1, b + 11):
            o = s.players[k]
            forward = sign * o.x
            if not (forward > u and forward < u + F(2.5)):
                continue
            dz = h.z - o.z
            if dz < F(0) and -dz < above:
                above = -dz
            if dz > F(0) and dz < below:
                below = dz
        j = F(0)
        if above < below and above < F(5):
            j = F(-5)
        elif below < above and below < F(5):
            j = F(5)
        if s.level == 1:
            j = j * F(0.5)
        elif s.level == 2:
            j = j * F(0.75)
        return j

    # The holder's decision.
    def decide(self, request):
        h = self.h
        if request == 2 and h.shot == 0:
            self.shot = 2 if self.s.ball[1] > F(2.4) else 1
            return
        if h.shot != 0 and h.action_timer > F(0.1):
            self.strike()
        if request == 1 and self.holder != -1:
            self.pass_ball()

    def kick(self, form, x, z, power):
        self.kicks.append((form, self.h.index, F(x), F(z), F(power)))

    def strike(self):
        s, h, d = self.s, self.h, self.d
        team = h.team
        sign = self.sign(team)
        skill = s.skill[team]
        z = h.z
        if skill > d.unit() * F(1.5):
            far = d.unit() > F(0.7)
            aim = F(3.375) if (z < F(0)) == far else F(-3.375)
        else:
            aim = d.signed() * F(3.75)
        goal = sign * F(45)
        reach = self.distance(h.x, z, goal, aim)
        extra = min(max(s.possession * F(0.25), F(0)), F(0.5))
        fx = h.dx
        if team == 1:
            awkward = (fx < F(-0.1) and s.side < 0) or (fx > F(0.1) and s.side > 0)
        else:
            awkward = (fx > F(-0.1) and s.side < 0) or (fx < F(0.1) and s.side > 0)
        t = min(s.possession + F(0.8), skill * F(0.6) + F(0.8)) + extra
        from_goal = abs(s.ball[0] - goal)
        if from_goal < F(30) or s.challenge:
            p = t * F(0.75) if awkward else t
            if p > F(1.2):
                d.unit()  # the high draw; the form is the ball's
            aimed = aim + t * (F(1.5) - skill) * (reach * F(0.1) * d.signed())
            self.kick(DRIVE, goal, aimed, p)
            self.receiver = 11 if team == 1 else 0
            self.last_kicker = h.index
            self.holder = -1
            delay = d.unit() * (F(1.2) - s.skill_b[team]) * F(0.2) + F(0.1)
            if d.unit() > F(0.95):
                delay = delay + F(0.1)
            self.keeper_delay = delay
            return
        r = d.value()
        self.kick(LOFT, h.x + sign * F(27.5), z + r * F(0.75) * F(27.5), t)
        self.last_kicker = h.index
        self.receiver = -1
        self.holder = -1

    def choose(self, sign):
        s, h, d = self.s, self.h, self.d
        b = self.base(h.team)
        forward_holder = h.role == 4
        long_ball = d.unit() <= s.skill[h.team] * F(0.5) and not forward_holder
        u = sign * h.x
        chosen, best = -1, (F(-1) if long_ball else F(9999))
        for k in range(b + 1, b + 11):
            mate = s.players[k]
            if not mate.active or k == h.index or sign * mate.x < u:
                continue
            if not forward_holder and not long_ball and mate.role < h.role:
                continue
            dist = self.between(h.index, k)
            if (dist < F(40) and dist > best) if long_ball else (dist > F(3.75) and dist < best):
                chosen, best = k, dist
        if chosen != -1:
            return chosen
        best = F(9999)
        for k in range(b + 1, b + 11):
            mate = s.players[k]
            if not mate.active or k == h.index or mate.role > h.role + 1:
                continue
            dist = self.between(h.index, k)
            if dist < best:
                chosen, best = k, dist
        return chosen

    def pass_ball(self):
        s, h, d = self.s, self.h, self.d
        self.cross_flag = False
        team = h.team
        b = self.base(team)
        sign = self.sign(team)
        skill = s.skill[team]
        z = h.z
        target, cross = -1, False
        if sign * h.x > F(20) and abs(z) > F(15):
            best = F(9999)
            for k in range(b + 5, b + 10):
                mate = s.players[k]
                if not mate.active or k == h.index or not sign * mate.x > F(30):
                    continue
                if abs(mate.z) < best:
                    best, target = abs(mate.z), k
            if target != -1:
                self.cross_flag = cross = True
        if target == -1:
            target = self.choose(sign)
        if target == -1:
            o = d.unit() * F(0.2) + F(0.7)
            self.kick(PLAIN, h.x + sign * F(5), d.signed() * F(1.25), o)
        else:
            k = s.players[target]
            dist = self.between(h.index, target)
            v = F(0.7) if h.role == 1 else skill * F(0.5) + F(0.6)
            t = min(s.possession + F(0.4), v)
            spread = F(1.5) - skill
            t = t + min(max(s.possession * F(0.25), F(0)), F(0.5))
            l = dist * F(0.25)
            lead = F(0)
            if not cross:
                lead = sign * l * F(2.5) / t
                if abs(s.ball[0] - k.x) < abs(s.ball[2] - k.z):
                    lead = lead * F(0.25)
                lead = min(max(lead, F(-10)), F(10))
            x = k.x + lead + spread * l * d.signed()
            kz = k.z + spread * l * d.signed()
            if cross:
                self.kick(CROSS, x, kz, 0)
            else:
                self.kick(PLAIN, x, kz, t)
        self.last_kicker = h.index
        self.receiver = target
        self.holder = -1

    def run(self, step):
        self.s = step
        self.h = step.players[step.holder]
        self.d = Draws(step.draws)
        self.target = (self.h.tx, self.h.tz)
        self.pair = None
        self.kicks = []
        self.holder = step.holder
        self.receiver = step.receiver
        self.last_kicker = step.last_kicker
        self.cross_flag = step.cross_flag
        self.keeper_delay = step.keeper_delay
        self.shot = self.h.shot
        request = self.move()
        if self.holder == step.holder:
            self.decide(request)
        return request

    def check(self, number, step):
        request = self.run(step)
        a = step.after
        expected = {
            "request": int(a[0]),
            "target": (F(a[1]), F(a[2])),
            "cooldown": F(a[3]),
            "holder": int(a[4]),
            "receiver": int(a[5]),
            "last kicker": int(a[6]),
            "cross flag": a[7] == "1",
            "keeper delay": F(a[8]),
            "shot": int(a[9]),
            "possession": F(a[10]),
            "kicks": step.kicks,
            "draws used": len(step.draws),
        }
        got = {
            "request": request,
            "target": self.target,
            "cooldown": step.cooldown,
            "holder": self.holder,
            "receiver": self.receiver,
            "last kicker": self.last_kicker,
            "cross flag": self.cross_flag,
            "keeper delay": self.keeper_delay,
            "shot": self.shot,
            "possession": step.possession,
            "kicks": self.kicks,
            "draws used": self.d.used,
        }
        wrong = [key for key in expected if expected[key] != got[key]]
        for key in wrong:
            print("step %d (holder %d): %s: recorded %r, model %r" % (number, step.holder, key, expected[key], got[key]))
        return not wrong, self.pair


def read_steps(path):
    blocks, block = [], []
    with open(path) as f:
        for line in f:
            if line.startswith("holder") and block:
                blocks.append(block)
                block = []
            block.append(line)
    if block:
        blocks.append(block)
    return [Step(b) for b in blocks]


def read_candidate_steps(declarations):
    text = open(declarations).read()
    m = re.search(r"s_dribbleSteps\s*:\s*DribbleStepTable\s+data\s+\"([0-9a-fA-F ]+)\"", text)
    if not m:
        raise SystemExit("no candidate step table in " + declarations)
    raw = bytes.fromhex(m.group(1))
    values = np.frombuffer(raw, dtype="<i4").tolist()
    pairs = []
    for i in range(0, len(values) - 1, 2):
        if values[i] == 999 or len(pairs) == 17:
            break
        pairs.append((values[i], values[i + 1]))
    return pairs


STEPS = []


def main():
    global STEPS
    record, table_path, declarations = sys.argv[1:4]
    STEPS = read_candidate_steps(declarations)
    table = np.fromfile(table_path, dtype="<f4")
    if table.size != CELLS * CELLS:
        raise SystemExit("the distance table has %d cells" % table.size)
    steps = read_steps(record)
    model = Model(table, steps)
    failures = 0
    kinds = {"dribbles": 0, "passes": 0, "shots": 0, "long balls": 0, "crosses": 0}
    pairs = set()
    furthest = F(-999)
    for number, step in enumerate(steps):
        h = step.players[step.holder]
        furthest = max(furthest, F(-step.side if h.team == 1 else step.side) * h.x)
        ok, pair = model.check(number, step)
        if not ok:
            failures += 1
            if failures > 10:
                break
        if pair is not None:
            kinds["dribbles"] += 1
            pairs.add(pair)
        for form, *_ in step.kicks:
            kinds["shots" if form == DRIVE else "long balls" if form == LOFT else "crosses" if form == CROSS else "passes"] += 1
    print("%d holder steps, %s, %d distinct dribble pairs, furthest holder %.1f" % (len(steps), kinds, len(pairs), furthest))
    if failures:
        print("%d steps differ" % failures)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
