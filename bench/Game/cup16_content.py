"""Turns a copy of the game's content into one whose cups are 16-team knockouts: the eight teams once more
under new objects (new numbers, names and save ids, the same badges and kits), listed by the game data and
by both cups. Used by the cup screen's benchmark only; the game's own content stays as it is."""
import re
import sys


def main(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    start = lines.index("object 5100 GameObject")
    end = next(i for i in range(start, len(lines)) if lines[i].startswith("object 5180 "))
    block = lines[start:end]
    while block and (block[-1].startswith("#") or not block[-1].strip()):
        block.pop()
    copies = []
    for line in block:
        line = re.sub(r"\b51([0-7])(\d)\b", lambda m: "71%s%s" % (m.group(1), m.group(2)), line)
        line = re.sub(r"^  name Team(\d+)$", lambda m: "  name Team%d" % (int(m.group(1)) + 8), line)
        line = re.sub(r"^  field number (\d+)$", lambda m: "  field number %d" % (int(m.group(1)) + 8), line)
        line = re.sub(r"^  field unlockId team(\d+)$", lambda m: "  field unlockId team%d" % (int(m.group(1)) + 8), line)
        line = re.sub(r"^  field displayName (\S+)$", r"  field displayName \1_B", line)
        copies.append(line)
    new_refs = " ".join("sharedassets0.assets 71%d2" % i for i in range(8))
    out = lines[:end] + copies + lines[end:]
    for i, line in enumerate(out):
        if line.startswith("  field teams ") or line.startswith("  field Teams "):
            out[i] = line + " " + new_refs
        elif line == "  field knockoutSize 8":
            out[i] = "  field knockoutSize 16"
        elif line.startswith("  field groupRounds "):
            out[i] = "  field groupRounds 0"
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main(sys.argv[1])
