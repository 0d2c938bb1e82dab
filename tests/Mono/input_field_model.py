#!/usr/bin/env python3
"""An input field's editing, written apart from the engine: content presets, the character filter,
text assignment, insertion, deletion, caret and selection moves and the clipboard, on a single-line
field of a platform whose typing arrives character by character.

Prints one line per case: the case's operations, a tab, then the content, the anchor, the focus, the
value-changed contents (comma separated) and the clipboard, separated by '|'. Texts are
percent-quoted. The operations (space separated):
  type=<preset>   limit=<n>   ro=<0|1>   comp=<text>   validator=<upper|noq>
  set=<text>      key=<text> (each unit validated at the caret, then inserted)
  bs fwd del all copy cut
  home end left right up down, each with '+' for shift and '^' for the word jump
  caret=<n> anchor=<n> focus=<n>
"""
import unicodedata
from urllib.parse import quote, unquote

SEPARATORS = " .,\t\r\n"
EMAIL_SPECIALS = "!#$%&'*+-/=?^_`{|}~"

PRESETS = {  # content type: line type (None unchanged), input type, keyboard, validation
    0: (None, 0, 0, 0), 1: (None, 1, 0, 0), 2: (0, 0, 4, 1), 3: (0, 0, 2, 2), 4: (0, 0, 1, 3),
    5: (0, 0, 0, 4), 6: (0, 0, 7, 5), 7: (0, 2, 0, 0), 8: (0, 2, 4, 1),
}


class Field:
    def __init__(self):
        self.text = ""
        self.anchor = 0
        self.focus = 0
        self.limit = 0
        self.validation = 0
        self.input_type = 0
        self.read_only = False
        self.composition = ""
        self.validator = None
        self.events = []
        self.clipboard = ""

    # positions as the field works with them: the stored ones past a pending composition
    def caret_i(self):
        return self.anchor + len(self.composition)

    def focus_i(self):
        return self.focus + len(self.composition)

    def clamp(self, v):
        return max(0, min(v, len(self.text)))

    def set_caret_i(self, v):
        self.anchor = self.clamp(v)

    def set_focus_i(self, v):
        self.focus = self.clamp(v)

    def has_selection(self):
        return self.caret_i() != self.focus_i()

    def changed(self):
        self.events.append(self.text)

    def apply_preset(self, t):
        if t in PRESETS:
            _, self.input_type, _, self.validation = PRESETS[t]

    def validate(self, text, pos, ch):
        v = self.validation
        if v == 0:
            return ch
        if v in (1, 2):
            if pos == 0 and text.startswith("-"):
                return "\0"
            if "0" <= ch <= "9":
                return ch
            if ch == "-" and (pos == 0 or self.caret_i() == 0 or self.focus_i() == 0):
                return ch
            if ch == "." and v == 2 and "." not in text:
                return ch
            return "\0"
        if v == 3:
            return ch if ch.isascii() and ch.isalnum() else "\0"
        at = text[max(0, min(pos, len(text) - 1))] if text else " "
        after = text[max(0, min(pos + 1, len(text) - 1))] if text else "\n"
        if v == 4:
            if unicodedata.category(ch) in ("Lu", "Ll", "Lt", "Lm", "Lo"):
                if unicodedata.category(ch) == "Ll" and at == " ":
                    return ch.upper()
                if unicodedata.category(ch) == "Lu" and at not in " '":
                    return ch.lower()
                return ch
            if ch == "'":
                return ch if at not in " '" and after != "'" and "'" not in text else "\0"
            if ch == " ":
                return ch if at not in " '" and after not in " '" else "\0"
            return "\0"
        if v == 5:
            if ch.isascii() and ch.isalnum():
                return ch
            if ch == "@" and "@" not in text:
                return ch
            if ch in EMAIL_SPECIALS:
                return ch
            if ch == ".":
                return ch if at != "." and after != "." else "\0"
            return "\0"
        return "\0"

    def filtering(self):
        return self.validator is not None or self.validation != 0

    def filter(self, text, pos, ch):
        if self.validator == "upper":
            return ch.upper()
        if self.validator == "noq":
            return "\0" if ch == "q" else ch
        return self.validate(text, pos, ch)

    def assign(self, value):
        if value == self.text:
            return
        if self.filtering():
            self.text = ""
            self.anchor = self.focus = len(value)
            n = min(self.limit, len(value)) if self.limit > 0 else len(value)
            for ch in value[:n]:
                c = self.filter(self.text, len(self.text), ch)
                if c != "\0":
                    self.text += c
        else:
            self.text = value[: self.limit] if 0 < self.limit < len(value) else value
        if self.anchor > len(self.text):
            self.anchor = self.focus = len(self.text)
        self.changed()

    def delete(self):
        if self.read_only or not self.has_selection():
            return
        c, f = self.caret_i(), self.focus_i()
        if c < f:
            self.text = self.text[:c] + self.text[f:]
            self.set_focus_i(c)
        else:
            self.text = self.text[:f] + self.text[c:]
            self.set_caret_i(f)

    def insert(self, ch):
        if self.read_only:
            return
        self.delete()
        if self.limit > 0 and len(self.text) >= self.limit:
            return
        at = self.anchor
        self.text = self.text[:at] + ch + self.text[at:]
        p = self.caret_i() + 1
        self.set_caret_i(p)
        self.set_focus_i(p)
        self.changed()

    def key(self, ch):
        if self.read_only:
            return
        if self.filtering():
            ch = self.filter(self.text, self.caret_i(), ch)
        if ch != "\0":
            self.insert(ch)

    def backspace(self):
        if self.read_only:
            return
        if self.has_selection():
            self.delete()
        else:
            p = self.caret_i()
            if p <= 0:
                return
            self.text = self.text[: p - 1] + self.text[p:]
            self.set_caret_i(p - 1)
            self.set_focus_i(p - 1)
        self.changed()

    def forward(self):
        if self.read_only:
            return
        if self.has_selection():
            self.delete()
        else:
            p = self.caret_i()
            if p >= len(self.text):
                return
            self.text = self.text[:p] + self.text[p + 1 :]
        self.changed()

    def selected(self):
        if not self.has_selection():
            return ""
        a, b = sorted((self.caret_i(), self.focus_i()))
        return self.text[a:b]

    def copy(self):
        self.clipboard = "" if self.input_type == 2 else self.selected()

    def next_word(self):
        f = self.focus_i()
        if f + 1 >= len(self.text):
            return len(self.text)
        for i in range(f + 1, len(self.text)):
            if self.text[i] in SEPARATORS:
                return i + 1
        return len(self.text)

    def prev_word(self):
        f = self.focus_i()
        if f - 2 < 0:
            return 0
        for i in range(min(f - 2, len(self.text) - 1), -1, -1):
            if self.text[i] in SEPARATORS:
                return i + 1
        return 0

    def move(self, name, shift, ctrl):
        if name in ("home", "end"):
            target = 0 if name == "home" else len(self.text)
            if shift:
                self.set_focus_i(target)
            else:
                self.set_caret_i(target)
                self.set_focus_i(self.caret_i())
            return
        if name in ("left", "right"):
            pick = min if name == "left" else max
            if self.has_selection() and not shift:
                p = pick(self.caret_i(), self.focus_i())
                self.set_caret_i(p)
                self.set_focus_i(p)
                return
            if name == "left":
                target = self.prev_word() if ctrl else self.focus_i() - 1
            else:
                target = self.next_word() if ctrl else self.focus_i() + 1
        else:  # up and down on a single line go to the ends, collapsing first
            pick = min if name == "up" else max
            if self.has_selection() and not shift:
                p = pick(self.caret_i(), self.focus_i())
                self.set_caret_i(p)
                self.set_focus_i(p)
            target = 0 if name == "up" else len(self.text)
        self.set_focus_i(target)
        if not shift:
            self.set_caret_i(target)

    def run(self, op):
        name, _, arg = op.partition("=")
        arg = unquote(arg)
        if name == "type":
            self.apply_preset(int(arg))
        elif name == "limit":
            self.limit = max(0, int(arg))
        elif name == "ro":
            self.read_only = arg == "1"
        elif name == "comp":
            self.composition = arg
        elif name == "validator":
            self.validator = arg
        elif name == "set":
            self.assign(arg)
        elif name == "key":
            for ch in arg:
                self.key(ch)
        elif name == "bs":
            self.backspace()
        elif name == "fwd":
            self.forward()
        elif name == "del":
            self.delete()
        elif name == "all":
            self.anchor = len(self.text)
            self.focus = 0
        elif name == "copy":
            self.copy()
        elif name == "cut":
            self.copy()
            self.delete()
            self.changed()
        elif name in ("caret", "anchor", "focus"):
            if self.composition:
                return
            if name in ("caret", "anchor"):
                self.set_caret_i(int(arg))
            if name in ("caret", "focus"):
                self.set_focus_i(int(arg))
        else:
            base = name.rstrip("+^")
            self.move(base, "+" in name, "^" in name)


def q(s):
    return quote(s, safe="")


CASES = [
    # assignment through the presets' filters and the limit
    "type=2 limit=3 set=123456",
    "type=2 limit=3 set=-12a3",
    "type=2 set=-12a3",
    "type=2 set=12-3",
    "type=3 set=-1.2.3x",
    "type=4 set=a%20b_c9",
    "type=5 set=jOHN",
    "type=5 set=o'neil%20o'x",
    "type=5 set=mary%20%20ann",
    "type=6 set=a@b@c.d..e!f",
    "type=0 limit=4 set=abcdefg",
    "type=7 limit=2 set=secret",
    "type=8 set=12ab34",
    "validator=upper set=abc",
    "validator=noq type=2 set=1q2",
    "type=0 set=abc set=abc",
    # typing at the caret
    "type=5 key=j key=O key=H key=N",
    "type=2 set=-5 caret=0 key=7",
    "type=2 set=5 caret=0 key=-",
    "type=2 set=5 key=-",
    "type=3 key=1.2.3",
    "type=2 limit=3 key=12345",
    "type=0 set=hello all key=X",
    "type=0 ro=1 set=abc key=d bs fwd",
    "type=0 set=abcd caret=2 key=%3F",
    # deleting
    "type=0 bs",
    "type=0 set=abc caret=0 bs",
    "type=0 set=abc bs bs",
    "type=0 set=abc caret=0 fwd fwd",
    "type=0 set=abc fwd",
    "type=0 set=abcdef anchor=1 focus=4 bs",
    "type=0 set=abcdef anchor=5 focus=2 fwd",
    "type=0 set=abcdef anchor=1 focus=3 del",
    "type=0 set=abcdef caret=2 del",
    # moving
    "type=0 set=hello%20big%20world caret=3 left left+ left",
    "type=0 set=hello%20big%20world anchor=2 focus=6 left",
    "type=0 set=hello%20big%20world anchor=2 focus=6 right",
    "type=0 set=hello%20big%20world anchor=6 focus=2 up",
    "type=0 set=hello%20big%20world anchor=2 focus=6 down",
    "type=0 set=hello%20big%20world caret=4 up+",
    "type=0 set=hello%20big%20world caret=0 right^ right^ right^ right^",
    "type=0 set=hello%20big%20world left^ left^ left^ left^",
    "type=0 set=hello%20big%20world caret=7 left+^ right+",
    "type=0 set=hello%20big%20world caret=5 home+ end",
    "type=0 set=hello caret=2 end+ home",
    "type=0 set=hello caret=99",
    "type=0 set=hello caret=-4",
    "type=0 set=hello caret=3 set=hi",
    # the clipboard
    "type=0 set=hello%20world anchor=0 focus=5 copy",
    "type=7 set=hidden all copy",
    "type=0 set=hello%20world anchor=11 focus=6 cut",
    # a pending composition shifts the positions and blocks setting them
    "type=0 set=abc caret=1 comp=xy anchor=0 focus=0",
]


def main():
    for case in CASES:
        field = Field()
        for op in case.split():
            field.run(op)
        result = "|".join([q(field.text), str(field.anchor), str(field.focus), ",".join(q(e) for e in field.events), q(field.clipboard)])
        print(case + "\t" + result)


if __name__ == "__main__":
    main()
