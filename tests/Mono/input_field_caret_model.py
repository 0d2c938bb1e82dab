"""The caret quad and the selection quads of a focused input field, from the layout of its shown text.

Reads one JSON case a line: the anchor and focus (internal positions), the first shown character, the
caret width, the text's pixels per unit, its rect (x, y, width, height), the pixel-snap offset (or the
rect's pivot, on a canvas that does not snap to pixels), the
characters as (cursor x, width), the lines as (first character, top, height) and the visible character
count; any other keys are ignored. Prints the x and y of every vertex in order, one line a case. Written apart from the control, in
float32 as the control computes.
"""
import json
import sys

import numpy as np

F = np.float32


def line_of(lines, pos):
    for i in range(len(lines) - 1):
        if lines[i + 1][0] > pos:
            return i
    return len(lines) - 1


def line_end(lines, visible, i):
    i = max(i, 0)
    if i + 1 < len(lines):
        return lines[i + 1][0] - 1
    return visible


def caret(case, chars, lines, ppu, rect, offset):
    index = max(0, case["anchor"] - case["drawStart"])
    x = chars[index][0] if index < len(chars) else F(0)
    x = F(x / ppu)
    x = min(x, F(rect[0] + rect[2]))
    line = lines[line_of(lines, index)]
    top = F(F(line[1]) / ppu)
    height = F(F(line[2]) / ppu)
    width = F(case["caretWidth"])
    corners = np.array([[x, top - height], [x + width, top - height], [x + width, top], [x, top]], dtype=F)
    if offset.any():
        corners = corners + offset
    return corners


def selection(case, chars, lines, ppu, rect, offset, visible):
    start = max(0, case["anchor"] - case["drawStart"])
    end = max(0, case["focus"] - case["drawStart"])
    start, end = min(start, end), max(start, end)
    end -= 1
    line = line_of(lines, start)
    last_on_line = line_end(lines, visible, line)
    right_edge = F(rect[0] + rect[2])
    quads = []
    current = start
    while current <= end and current < len(chars):
        if current == last_on_line or current == end:
            info = lines[min(line, len(lines) - 1)]
            left = F(chars[start][0] / ppu)
            top = F(F(info[1]) / ppu)
            right = F((chars[current][0] + chars[current][1]) / ppu)
            bottom = F(top - F(info[2]) / ppu)
            if right > right_edge or right < F(rect[0]):
                right = right_edge
            quads.append(np.array([[left, bottom], [right, bottom], [right, top], [left, top]], dtype=F) + offset)
            start = current + 1
            line += 1
            last_on_line = line_end(lines, visible, line)
        current += 1
    return np.concatenate(quads) if quads else np.zeros((0, 2), dtype=F)


def main():
    for text in sys.stdin:
        case = json.loads(text)
        chars = np.array(case["chars"], dtype=F).reshape(-1, 2)
        lines = case["lines"]
        ppu = F(case["ppu"])
        rect = np.array(case["rect"], dtype=F)
        if "offset" in case:
            offset = np.array(case["offset"], dtype=F)
        else:
            # Where the canvas does not snap to pixels the offset is the rect's size times its pivot, less
            # its nearest whole units.
            offset = (rect[2:4] * np.array(case["pivot"], dtype=F)).astype(F)
            offset = (offset - np.floor(offset + F(0.5))).astype(F)
        if case["anchor"] == case["focus"]:
            vertices = caret(case, chars, lines, ppu, rect, offset)
        else:
            vertices = selection(case, chars, lines, ppu, rect, offset, case["visible"])
        print(" ".join("%.6f" % v for v in vertices.reshape(-1)))


if __name__ == "__main__":
    main()
