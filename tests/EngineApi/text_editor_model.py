#!/usr/bin/python3
"""A model of the text editor's operations that need no font, written from their rules: moves, selections,
deletions, the copy buffer, word and paragraph selection. It prints random cases with their outcome:

  op multiline password justSelected cursor select text clip -> text cursor select justSelected result clip

Texts are UTF-16 units as hex (four digits each, "-" for none). Character classes come from Python's
Unicode database: letters and decimal digits (and the apostrophe) are one class, separators and the
C0 spacing controls white space, the rest symbols.

Usage: text_editor_model.py SEED COUNT
"""
import random
import sys
import unicodedata

LETTER, SYMBOL, SPACE = 0, 1, 3


def char_class(c):
    category = unicodedata.category(c)
    if c == "'" or category in ("Lu", "Ll", "Lt", "Lm", "Lo", "Nd"):
        return LETTER
    if c in "\t\n\x0b\x0c\r\x85" or category in ("Zs", "Zl", "Zp"):
        return SPACE
    return SYMBOL


def letter_like(c):
    return char_class(c) == LETTER


class Editor:
    def __init__(self, text, cursor, select, multiline, password, just_selected, clip):
        self.text, self.cursor, self.select = text, cursor, select
        self.multiline, self.password, self.just, self.clip = multiline, password, just_selected, clip

    # index setters clamp into the text
    def set_cursor(self, v):
        self.cursor = max(0, min(v, len(self.text)))

    def set_select(self, v):
        self.select = max(0, min(v, len(self.text)))

    def both(self, v):
        self.set_cursor(v)
        self.set_select(v)

    def has_sel(self):
        return self.cursor != self.select

    def lo(self):
        return min(self.cursor, self.select)

    def hi(self):
        return max(self.cursor, self.select)

    # text scanning
    def last_lf(self, at):
        at = min(at, len(self.text) - 1)
        while at >= 0:
            if self.text[at] == "\n":
                return at
            at -= 1
        return -1

    def end_of_line(self, at):
        found = self.text.find("\n", max(at, 0))
        return len(self.text) if found < 0 else found

    def next_sep(self, p):
        t = self.text
        while p < len(t) and not letter_like(t[p]):
            p += 1
        while p < len(t) and letter_like(t[p]):
            p += 1
        return p

    def prev_sep(self, p):
        t = self.text
        p -= 1
        while p > 0 and not letter_like(t[p]):
            p -= 1
        while p >= 0 and letter_like(t[p]):
            p -= 1
        return p + 1

    def start_of_next_word(self, p):
        t = self.text
        if p >= len(t):
            return p
        kind = char_class(t[p])
        if kind != SPACE:
            p += 1
            while p < len(t) and char_class(t[p]) == kind:
                p += 1
        elif t[p] in "\t\n":
            return p + 1
        if p == len(t):
            return p
        if t[p] == " ":
            while p < len(t) and char_class(t[p]) == SPACE:
                p += 1
        return p

    def end_of_previous_word(self, p):
        t = self.text
        if p <= 0:
            return 0
        p -= 1
        while p > 0 and t[p] == " ":
            p -= 1
        kind = char_class(t[p])
        if kind != SPACE:
            while p > 0 and char_class(t[p - 1]) == kind:
                p -= 1
        return p

    def end_of_class(self, p, step):
        t = self.text
        if p < 0 or p >= len(t):
            return p
        kind = char_class(t[p])
        while True:
            p += step
            if p < 0:
                return 0
            if p >= len(t):
                return len(t)
            if char_class(t[p]) != kind:
                return p if step == 1 else p + 1

    # editing
    def delete_selection(self):
        if not self.has_sel():
            return False
        a, b = self.lo(), self.hi()
        self.text = self.text[:a] + self.text[b:]
        self.both(a)
        return True

    def replace_selection(self, s):
        self.delete_selection()
        at = self.cursor
        self.text = self.text[:at] + s + self.text[at:]
        self.set_select(at + len(s))
        self.set_cursor(at + len(s))

    def op(self, n):
        t = self.text
        if n == 0:
            if not self.has_sel():
                self.set_cursor(self.cursor - 1)
                self.set_select(self.cursor)
            elif self.cursor > self.select:
                self.set_cursor(self.select)
            else:
                self.set_select(self.cursor)
        elif n == 1:
            if not self.has_sel():
                self.set_cursor(self.cursor + 1)
                self.set_select(self.cursor)
            elif self.select > self.cursor:
                self.set_cursor(self.select)
            else:
                self.set_select(self.cursor)
        elif n == 4:
            self.both(self.last_lf(self.lo() - 1) + 1)
        elif n == 5:
            self.both(self.end_of_line(self.hi()))
        elif n == 6:
            self.both(0)
        elif n == 7:
            self.both(len(t))
        elif n == 12:
            self.set_cursor(self.lo())
            self.set_cursor(self.prev_sep(self.cursor))
            self.set_select(self.cursor)
        elif n == 13:
            self.set_cursor(self.hi())
            self.both(self.next_sep(self.cursor))
        elif n == 14:
            self.set_cursor(self.hi())
            if self.cursor < len(t):
                self.both(self.end_of_line(self.cursor + 1))
        elif n == 15:
            self.set_cursor(self.lo())
            self.both(self.last_lf(self.cursor - 2) + 1 if self.cursor > 1 else 0)
        elif n == 16:
            if self.has_sel():
                self.op(1)
            else:
                self.both(self.start_of_next_word(self.cursor))
        elif n == 17:
            if self.has_sel():
                self.op(0)
            else:
                self.both(self.end_of_previous_word(self.cursor))
        elif n in (18, 19):
            wrong = self.select < self.cursor if n == 18 else self.cursor < self.select
            if self.just and wrong:
                c = self.cursor
                self.set_cursor(self.select)
                self.set_select(c)
            self.just = False
            self.set_cursor(self.cursor + (-1 if n == 18 else 1))
        elif n == 22:
            self.set_cursor(0)
        elif n == 23:
            self.set_cursor(len(t))
        elif n in (30, 31):
            s, c = self.select, self.cursor
            self.set_select(c)
            self.op(12 if n == 30 else 13)
            self.set_select(s)
            if n == 30 and c > s:
                self.set_cursor(max(self.cursor, s))
            if n == 31 and c < s:
                self.set_cursor(min(self.cursor, s))
        elif n == 32:
            self.set_cursor(self.end_of_previous_word(self.cursor))
        elif n == 33:
            self.set_cursor(self.start_of_next_word(self.cursor))
        elif n == 34:
            after = self.cursor > self.select
            if self.cursor > 1:
                self.set_cursor(self.last_lf(self.cursor - 2) + 1)
                if after and self.cursor < self.select:
                    self.set_cursor(self.select)
            else:
                self.both(0)
        elif n == 35:
            before = self.cursor < self.select
            if self.cursor < len(t):
                self.set_cursor(self.end_of_line(self.cursor + 1))
                if before and self.cursor > self.select:
                    self.set_cursor(self.select)
        elif n == 36:
            if self.has_sel():
                return self.delete_selection()
            if self.cursor < len(t):
                self.text = t[:self.cursor] + t[self.cursor + 1:]
                return True
            return False
        elif n == 37:
            if self.has_sel():
                return self.delete_selection()
            if self.cursor > 0:
                c = self.cursor - 1
                self.text = t[:c] + t[c + 1:]
                self.set_select(c)
                self.set_cursor(c)
                return True
            return False
        elif n == 38:
            if self.has_sel():
                return self.delete_selection()
            p = self.end_of_previous_word(self.cursor)
            if p == self.cursor:
                return False
            self.text = t[:p] + t[self.cursor:]
            self.both(p)
            return True
        elif n == 39:
            if self.has_sel():
                return self.delete_selection()
            if self.cursor >= len(t):
                return False
            self.text = t[:self.cursor] + t[self.start_of_next_word(self.cursor):]
            return True
        elif n == 40:
            if self.has_sel():
                return self.delete_selection()
            p = t.rfind("\n", 0, self.cursor) + 1
            if p == self.cursor:
                return False
            self.text = t[:p] + t[self.cursor:]
            self.both(p)
            return True
        elif n == 41:
            if self.password:
                return False
            self.op(42)
            return self.delete_selection()
        elif n == 42:
            if self.has_sel() and not self.password:
                self.clip = t[self.lo():self.hi()]
        elif n == 43:
            s = self.clip
            if s == "":
                return False
            if not self.multiline:
                s = s.replace("\r\n", "\n").replace("\n", " ").replace("\r", " ")
            self.replace_selection(s)
            return True
        elif n == 44:
            self.set_cursor(0)
            self.set_select(len(t))
        elif n == 45:
            self.set_select(self.cursor)
        elif n == 100:  # a double click: the word (or run) under the cursor
            self.set_select(self.cursor)
            if len(t) == 0:
                return False
            if self.cursor >= len(t):
                self.set_cursor(len(t) - 1)
            if self.select >= len(t):
                self.set_select(self.select - 1)
            c, s = self.cursor, self.select
            if c < s:
                self.set_cursor(self.end_of_class(c, -1))
                self.set_select(self.end_of_class(s, 1))
            else:
                self.set_cursor(self.end_of_class(c, 1))
                self.set_select(self.end_of_class(s, -1))
            self.just = True
        elif n == 101:  # a triple click: the paragraph
            if self.cursor < len(t):
                self.set_cursor(self.end_of_line(self.cursor) + 1)
            if self.select != 0:
                self.set_select(self.last_lf(self.select - 1) + 1)
        return False


OPERATIONS = [0, 1, 4, 5, 6, 7, 8, 9, 12, 13, 14, 15, 16, 17, 18, 19, 22, 23, 24, 25, 30, 31, 32, 33, 34, 35,
              36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 100, 101]
POOL = "aZ09'_-.!( \t\n\r" + "\u00e9\u0436\u4e2d\u0663\u00a0\u2028\u3000\u2713"


def hexed(s):
    return "".join("%04x" % ord(c) for c in s) or "-"


def main():
    rng = random.Random(int(sys.argv[1]))
    count = int(sys.argv[2])
    for _ in range(count):
        n = len(POOL)
        size = rng.choice([0, 1, 2, 5, 9, 16])
        # runs of one character make the class boundaries likely
        text = ""
        while len(text) < size:
            text += POOL[rng.randrange(n)] * rng.choice([1, 1, 2, 3])
        text = text[:size]
        cursor, select = rng.randint(0, size), rng.randint(0, size)
        if rng.random() < 0.4:
            select = cursor
        clip = rng.choice(["", "x", "a\r\nb\nc\rd", "\u4e2d ok"])
        editor = Editor(text, cursor, select, rng.random() < 0.5, rng.random() < 0.2, rng.random() < 0.3, clip)
        op = rng.choice(OPERATIONS)
        before = (op, int(editor.multiline), int(editor.password), int(editor.just), cursor, select, hexed(text),
                  hexed(clip))
        result = editor.op(op)
        print("%d %d %d %d %d %d %s %s" % before,
              "%s %d %d %d %d %s" % (hexed(editor.text), editor.cursor, editor.select, int(editor.just), int(result),
                                     hexed(editor.clip)))


if __name__ == "__main__":
    main()
