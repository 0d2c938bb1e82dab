"""Holds the engine assembly's internal-call declarations ('icall') and the binding lists of every area
(each a file of ORVEX_SCRIPTING_BINDING lines, or a folder whose .inc files are such lists) to each other,
both ways. A declared wrapper with no line in any list would raise MissingMethodException on every call; a
registered native that no declaration names is reached by nothing, so either its managed member was never
declared or the native is left over. The lists are registered in no particular order, so a managed member
two lines name (in one list or two) is an error as well. Lists after "--partly" belong to an area whose
managed classes have only partly joined the engine assembly: their natives satisfy declared wrappers, but
the ones no declaration names yet are not reported."""
import os
import re
import sys


def declared_icalls(path):
    names = []
    stack = []  # (indent, kind, name)
    namespace = ""
    for raw in open(path, encoding="utf-8"):
        line = raw.split("#", 1)[0].rstrip()
        if not line.strip():
            continue
        indent = len(line) - len(line.lstrip(" "))
        text = line.strip()
        while stack and stack[-1][0] >= indent:
            stack.pop()
        words = text.split()
        if words[0] == "namespace":
            namespace = words[1]
            stack.append((indent, "namespace", words[1]))
            continue
        kind = next((w for w in ("class", "struct", "interface", "enum") if w in words), None)
        if kind and words.index(kind) + 1 < len(words) and "method" not in words:
            name = re.match(r"[A-Za-z_][A-Za-z0-9_]*", words[words.index(kind) + 1]).group(0)
            stack.append((indent, "type", name))
            continue
        if re.search(r"\bicall\s*$", text):
            types = [n for _, k, n in stack if k == "type"]
            # A constructor may be an internal call itself (".ctor").
            match = re.search(r"\bmethod\s+(\.ctor|[A-Za-z_][A-Za-z0-9_.]*)\s*[(<]", text)
            if match is None:
                accessor = re.match(r"(?:\w+\s+)*(get|set)\b", text)
                prop = next((n for _, k, n in reversed(stack) if k == "property"), None)
                method = "%s_%s" % (accessor.group(1), prop)
            else:
                method = match.group(1)
            names.append("%s.%s::%s" % (namespace, "/".join(types), method))
        elif re.search(r"\bproperty\s+(\w+)", text):
            stack.append((indent, "property", re.search(r"\bproperty\s+(\w+)", text).group(1)))
    return names


def binding_lists(paths):
    for path in paths:
        if os.path.isdir(path):
            for name in sorted(os.listdir(path)):
                if name.endswith(".inc"):
                    yield os.path.join(path, name)
        else:
            yield path


def registered(paths):
    # A wrapper resolves its full signature first, then the part before "(": a line may give either.
    found = []
    for path in binding_lists(paths):
        found += re.findall(r'ORVEX_SCRIPTING_BINDING\("([^"]+)"', open(path, encoding="utf-8").read())
    return found


def main():
    names = declared_icalls(sys.argv[1])
    if not names:
        print("no engine internal calls found in " + sys.argv[1])
        return 1
    lists = sys.argv[2:]
    whole, partly = (lists[:lists.index("--partly")], lists[lists.index("--partly") + 1:]) if "--partly" in lists \
        else (lists, [])
    full = registered(whole)
    full_partly = registered(partly)
    bound = [name.split("(", 1)[0] for name in full]
    declared = set(names)
    missing = [n for n in names if n not in set(bound + [name.split("(", 1)[0] for name in full_partly])]
    for name in missing:
        print("no native registered for " + name)
    full += [name for name in full_partly if name.split("(", 1)[0] in declared]
    undeclared = sorted(set(n for n in bound if n not in declared))
    for name in undeclared:
        print("no declaration names the registered native " + name)
    twice = sorted(set(n for n in full if full.count(n) > 1))
    for name in twice:
        print("more than one native registered for " + name)
    return 1 if missing or undeclared or twice else 0


if __name__ == "__main__":
    sys.exit(main())
