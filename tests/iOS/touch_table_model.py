"""A model of the touch table written apart from the engine: touch events merged into 128 slots,
published once per frame, and the mouse the published touches drive (keys 323 + b, position, delta and
the GUI's mouse events). It reads a scenario on standard input and prints one line per published frame,
in the form the engine's test prints.

Scenario lines:
  screen W H                       the screen manager's size in pixels (the view is the same size in points)
  simulate 0|1                     the input manager's simulateMouseWithTouches
  ev FINGER PHASE X Y T [TYPE]     the touch of FINGER (the scenario's own number) in PHASE at (X, Y)
                                   view points at time T; the event lists every finger down
  lose FINGER                      the system stops listing FINGER, without an event
  frame                            the frame's input step, the log line, the end of the frame
Phases: began moved stationary ended cancelled.

After a line "probe" the lines are the input probe script's: "update N [touches] keys ... mouse x,y", where a
touch is finger:phase:x,y:dx,dy:taps and the keys are mouse buttons 0 to 2 (held, down, up).
"""
import struct
import sys

PHASES = {'began': 0, 'moved': 1, 'stationary': 2, 'ended': 3, 'cancelled': 4}
FLT_MAX = struct.unpack('f', bytes.fromhex('ffff7f7f'))[0]


def f32(value):
    return struct.unpack('f', struct.pack('f', value))[0]


def fmt(value):
    return '%.4f' % value


class Touch:
    def __init__(self):
        self.phase = 0
        self.type = 0
        self.x = self.y = 0.0
        self.px = self.py = 0.0
        self.t = 0.0


class Slot:
    def __init__(self, index):
        self.finger = index
        self.touch = None
        self.frame = 0
        self.last = 0.0
        self.deferred = 0
        self.phase = 4
        self.pos = [0.0, 0.0]
        self.delta = [0.0, 0.0]
        self.dt = 0.0
        self.tap = 0
        self.type = 0


def finished(phase):
    return phase in (3, 4)


class Model:
    def __init__(self):
        self.width = self.height = 0
        self.simulate = True
        self.slots = [Slot(i) for i in range(128)]
        self.live = 0
        self.published = []  # copies: (finger, phase, pos, delta, dt, tap, type, has_touch)
        self.frame_counter = 1
        self.down = {}  # scenario finger -> Touch
        self.listed = {}  # fingers the system still lists
        self.errors = []
        self.keys_held = set()
        self.keys_down = set()
        self.keys_up = set()
        self.mouse = [0.0, 0.0]
        self.mouse_delta = [0.0, 0.0]
        self.prev_active = 0
        self.prev_held = [False, False]
        self.last_avg = [0.0, 0.0]
        self.gui = []
        self.frame_number = 0

    def screen(self, x, y):
        # x' = W x / w, y' = H (1 - y / h), in double precision, then to float.
        return f32(self.width * (x / self.width)), f32(self.height * (1.0 - y / self.height))

    def event(self, finger, phase, x, y, t, kind):
        touch = self.down.get(finger)
        if touch is None:
            touch = Touch()
            self.down[finger] = touch
            self.listed[finger] = touch
            touch.px, touch.py = x, y
        else:
            touch.px, touch.py = touch.x, touch.y
        touch.x, touch.y, touch.phase, touch.t, touch.type = x, y, phase, t, kind
        if phase == 0:
            touch.px, touch.py = x, y
        self.merge(touch)
        # Stale check against every touch the event lists: the fingers down, this one included.
        listed = list(self.listed.values())
        if not any(touch is other for other in listed):
            listed.append(touch)
        for i in range(self.live):
            s = self.slots[i]
            if s.touch is None or finished(s.phase) or finished(s.deferred):
                continue
            if not any(s.touch is other for other in listed):
                s.phase = 4
                self.errors.append('Stale touch detected!')
        if finished(phase):
            del self.down[finger]
            self.listed.pop(finger, None)

    def merge(self, touch):
        frame = self.frame_counter
        found = None
        for i in range(self.live):
            s = self.slots[i]
            if s.touch is not touch or finished(s.deferred):
                continue
            if s.frame >= frame and finished(s.phase):
                continue
            found = s
            break
        if found is None:
            for s in self.slots:
                if s.touch is None:
                    found = s
                    s.touch = touch
                    self.live = max(self.live, s.finger + 1)
                    break
        if found is None:
            self.errors.append('Out of free touches!')
            return
        s = found
        p = touch.phase

        def reset(phase):
            s.delta = [0.0, 0.0]
            s.dt = 0.0
            s.tap = 0
            s.phase = phase
            s.deferred = 0

        if p == 0:
            s.last = f32(touch.t)
            reset(0)
        elif s.frame < frame:
            reset(p)
        elif p == 1:
            if s.phase == 2:
                s.phase = 1
        elif finished(p):
            if s.phase == 0:
                s.deferred = p
            else:
                s.phase = p
        s.type = touch.type
        now = self.screen(touch.x, touch.y)
        before = self.screen(touch.px, touch.py)
        s.pos = list(now)
        s.delta = [f32(s.delta[0] + f32(now[0] - before[0])), f32(s.delta[1] + f32(now[1] - before[1]))]
        s.tap = 1
        elapsed = touch.t - s.last
        s.dt = f32(s.dt + f32(max(elapsed, 0.0)))
        s.last = f32(touch.t)
        s.frame = frame

    def lose(self, finger):
        self.listed.pop(finger, None)

    def publish(self):
        frame = self.frame_counter
        for i in range(self.live):
            s = self.slots[i]
            if s.touch is None or s.frame >= frame or finished(s.phase):
                continue
            if finished(s.deferred):
                s.phase = s.deferred
                s.deferred = 0
            else:
                s.phase = 2
            s.delta = [0.0, 0.0]
            s.frame = frame
        self.published = [(s.finger, s.phase, list(s.pos), list(s.delta), s.dt, s.tap, s.type)
                          for s in self.slots[:self.live] if s.touch is not None]
        self.frame_counter += 1
        highest = 0
        for i in range(self.live):
            s = self.slots[i]
            if s.touch is not None and finished(s.phase):
                s.touch = None
                # A finger the scenario still holds down after its slot ended keeps its own record.
            if s.touch is not None:
                highest = i + 1
        self.live = highest
        self.mouse_from_touches()

    def set_key(self, code, pressed):
        if pressed:
            if code not in self.keys_held:
                self.keys_down.add(code)
            self.keys_held.add(code)
        else:
            if code in self.keys_held:
                self.keys_up.add(code)
            self.keys_held.discard(code)

    def mouse_event(self, active):
        click = 1
        for touch in self.published[:active]:
            click = max(click, touch[5])
        return {'type': 0, 'button': 0, 'pos': [self.mouse[0], f32(self.height - self.mouse[1])],
                'delta': list(self.mouse_delta), 'click': click, 'pressure': 1.0}

    def mouse_from_touches(self):
        active = sum(1 for t in self.published if not finished(t[1]) and t[6] != 1)
        held = [b < active for b in range(3)]
        for b in range(3):
            if self.simulate and (b < active or b < self.prev_active):
                self.set_key(323 + b, held[b])
        self.prev_active = active
        n = len(self.published)
        if n > 0:
            sx = sy = 0.0
            for t in self.published:
                if t[6] == 1:
                    continue
                sx = f32(sx + t[2][0])
                sy = f32(sy + t[2][1])
            scale = f32(1.0 / n)
            avg = [f32(sx * scale), f32(sy * scale)]
            self.mouse = avg
            self.mouse_delta = [f32(avg[0] - self.last_avg[0]), f32(avg[1] - self.last_avg[1])]
            self.last_avg = avg
        d = self.mouse_delta
        if f32(f32(d[0] * d[0]) + f32(d[1] * d[1])) > f32(1e-6):
            move = self.mouse_event(active)
            move['type'] = 2
            if held[0] and self.prev_held[0]:
                move['type'] = 3
            if held[1] and self.prev_held[1]:
                move['type'] = 3
                move['button'] = 1
            self.gui.append(move)
        for b in range(2):
            if held[b] == self.prev_held[b]:
                continue
            event = self.mouse_event(active)
            event['button'] = b
            event['type'] = 0 if held[b] else 1
            self.gui.append(event)
            if not held[b]:
                self.gui.append({'type': 1, 'button': 0, 'pos': [FLT_MAX, FLT_MAX], 'delta': [0.0, 0.0],
                                 'click': 0, 'pressure': 0.0})
            self.prev_held[b] = held[b]

    def line(self):
        touches = ' '.join('%d:%d:%s,%s:%s,%s:%s:%d' % (f, p, fmt(pos[0]), fmt(pos[1]), fmt(d[0]), fmt(d[1]), fmt(dt), tap)
                           for f, p, pos, d, dt, tap, _ in self.published)
        keys = ' '.join('%d%d%d' % (c in self.keys_held or c in self.keys_down, c in self.keys_down, c in self.keys_up)
                        for c in (323, 324, 325))
        gui = ' '.join('%d/%d/%s,%s/%s,%s/%d/%s' % (e['type'], e['button'], '%g' % e['pos'][0], '%g' % e['pos'][1],
                                                     fmt(e['delta'][0]), fmt(e['delta'][1]), e['click'], fmt(e['pressure']))
                       for e in self.gui)
        errors = ' '.join(e.replace(' ', '_') for e in self.errors)
        return 'frame %d touches [%s] keys %s mouse %s,%s delta %s,%s gui [%s] errors [%s]' % (
            self.frame_number, touches, keys, fmt(self.mouse[0]), fmt(self.mouse[1]), fmt(self.mouse_delta[0]),
            fmt(self.mouse_delta[1]), gui, errors)

    def end_frame(self):
        self.keys_down.clear()
        self.keys_up.clear()
        self.mouse_delta = [0.0, 0.0]
        self.gui = []
        self.errors = []
        self.frame_number += 1


    def probe_line(self):
        touches = ' '.join('%d:%d:%s,%s:%s,%s:%d' % (f, p, fmt(pos[0]), fmt(pos[1]), fmt(d[0]), fmt(d[1]), tap)
                           for f, p, pos, d, dt, tap, _ in self.published)
        keys = ' '.join('%d%d%d' % (c in self.keys_held or c in self.keys_down, c in self.keys_down, c in self.keys_up)
                        for c in (323, 324, 325))
        return 'update %d [%s] keys %s mouse %s,%s' % (self.frame_number, touches, keys, fmt(self.mouse[0]),
                                                     fmt(self.mouse[1]))


def main():
    probe = False
    model = Model()
    for raw in sys.stdin:
        words = raw.split()
        if not words:
            continue
        if words[0] == 'screen':
            model.width, model.height = int(words[1]), int(words[2])
        elif words[0] == 'simulate':
            model.simulate = words[1] == '1'
        elif words[0] == 'ev':
            kind = int(words[6]) if len(words) > 6 else 0
            model.event(int(words[1]), PHASES[words[2]], float(words[3]), float(words[4]), float(words[5]), kind)
        elif words[0] == 'probe':
            probe = True
        elif words[0] == 'lose':
            model.lose(int(words[1]))
        elif words[0] == 'frame':
            model.publish()
            print(model.probe_line() if probe else model.line())
            model.end_frame()
        else:
            raise SystemExit('unknown scenario line: ' + raw)


main()
