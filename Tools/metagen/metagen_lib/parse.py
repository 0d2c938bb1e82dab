"""Reads one declaration source into a tree of plain declaration objects.

The format is indentation-structured (like Python): a line opens a declaration and the lines indented
under it are its children. Only the syntax is checked here; names are resolved in model.py once every
assembly of the set has been read.
"""

from .errors import DeclError

PUNCT2 = ("::",)
PUNCT1 = "()<>[],:=&*?{}"

TYPE_KINDS = ("class", "struct", "enum", "interface")
MEMBER_KINDS = ("field", "const", "method", "property", "event")

TYPE_MODIFIERS = {"public", "internal", "private", "protected", "abstract", "sealed", "static", "serializable",
                  "beforefieldinit", "import", "sequential", "partial"}
FIELD_MODIFIERS = {"public", "internal", "private", "protected", "static", "readonly", "threadstatic"}
METHOD_MODIFIERS = {"public", "internal", "private", "protected", "static", "virtual", "abstract", "override",
                    "sealed", "new", "internalcall", "specialname"}
ACCESSOR_MODIFIERS = METHOD_MODIFIERS


class Token:
    __slots__ = ("kind", "text", "value", "line")

    def __init__(self, kind, text, value, line):
        self.kind = kind  # "name", "string", "number", "char", "punct"
        self.text = text
        self.value = value
        self.line = line

    def __repr__(self):
        return "Token(%s,%r)" % (self.kind, self.text)


def tokenize(text, where):
    """Tokens of one line; `where` is (file, line) for messages."""
    tokens = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c in " \t":
            i += 1
            continue
        if c == "#":
            break
        if c == '"' or c == "'":
            quote = c
            j = i + 1
            out = []
            while True:
                if j >= n:
                    raise DeclError(where, "unterminated %s literal" % ("string" if quote == '"' else "character"))
                d = text[j]
                if d == quote:
                    j += 1
                    break
                if d == "\\":
                    if j + 1 >= n:
                        raise DeclError(where, "unterminated escape sequence")
                    e = text[j + 1]
                    simple = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "\\": "\\", '"': '"', "'": "'"}
                    if e in simple:
                        out.append(simple[e])
                        j += 2
                    elif e == "u":
                        digits = text[j + 2:j + 6]
                        if len(digits) != 4 or any(x not in "0123456789abcdefABCDEF" for x in digits):
                            raise DeclError(where, "\\u needs four hexadecimal digits")
                        out.append(chr(int(digits, 16)))
                        j += 6
                    else:
                        raise DeclError(where, "unknown escape sequence \\%s" % e)
                    continue
                out.append(d)
                j += 1
            value = "".join(out)
            if quote == "'":
                if len(value) != 1:
                    raise DeclError(where, "a character literal holds exactly one character")
                tokens.append(Token("char", text[i:j], value, where))
            else:
                tokens.append(Token("string", text[i:j], value, where))
            i = j
            continue
        if c.isdigit() or (c == "-" and i + 1 < n and (text[i + 1].isdigit() or text[i + 1] == ".")):
            j = i + 1
            while j < n and (text[j].isalnum() or text[j] in "._+-") and not (text[j] in "+-" and text[j - 1] not in "eE"):
                j += 1
            literal = text[i:j]
            if literal.count(".") >= 2 or (literal[0].isdigit() and literal.isalnum() and _not_number(literal)):
                # A dotted version such as 2.0.5.0, or a hexadecimal key token: words, not numbers.
                tokens.append(Token("name", literal, None, where))
            else:
                tokens.append(Token("number", literal, _parse_number(literal, where), where))
            i = j
            continue
        if text.startswith("::", i):
            tokens.append(Token("punct", "::", None, where))
            i += 2
            continue
        if c in PUNCT1:
            tokens.append(Token("punct", c, None, where))
            i += 1
            continue
        if c.isalpha() or c in "_.`":
            j = i + 1
            while j < n and (text[j].isalnum() or text[j] in "_.`"):
                j += 1
            tokens.append(Token("name", text[i:j], None, where))
            i = j
            continue
        raise DeclError(where, "unexpected character %r" % c)
    return tokens


def _not_number(literal):
    try:
        _parse_number(literal, None)
        return False
    except DeclError:
        return True


def _parse_number(literal, where):
    s = literal.lower()
    try:
        if s.startswith("0x") or s.startswith("-0x"):
            return int(s, 16)
        if any(x in s for x in ".e") or s.endswith("f") or s.endswith("d"):
            if s.endswith("f") or s.endswith("d"):
                s = s[:-1]
            return float(s)
        return int(s, 10)
    except ValueError:
        raise DeclError(where, "bad number %r" % literal)


class Cursor:
    def __init__(self, tokens, where):
        self.tokens = tokens
        self.pos = 0
        self.where = where

    def peek(self, offset=0):
        p = self.pos + offset
        return self.tokens[p] if p < len(self.tokens) else None

    def at_end(self):
        return self.pos >= len(self.tokens)

    def next(self):
        t = self.peek()
        if t is None:
            raise DeclError(self.where, "unexpected end of line")
        self.pos += 1
        return t

    def is_punct(self, text, offset=0):
        t = self.peek(offset)
        return t is not None and t.kind == "punct" and t.text == text

    def is_name(self, text=None, offset=0):
        t = self.peek(offset)
        return t is not None and t.kind == "name" and (text is None or t.text == text)

    def accept_punct(self, text):
        if self.is_punct(text):
            self.pos += 1
            return True
        return False

    def accept_name(self, text):
        if self.is_name(text):
            self.pos += 1
            return True
        return False

    def expect_punct(self, text):
        t = self.peek()
        if t is None or t.kind != "punct" or t.text != text:
            raise DeclError(self.where, "expected '%s'%s" % (text, "" if t is None else " before '%s'" % t.text))
        self.pos += 1

    def expect_name(self, what):
        t = self.peek()
        if t is None or t.kind != "name":
            raise DeclError(self.where, "expected %s%s" % (what, "" if t is None else " before '%s'" % t.text))
        self.pos += 1
        return t.text

    def expect_end(self):
        if not self.at_end():
            raise DeclError(self.where, "unexpected '%s'" % self.peek().text)


# ---- declaration objects -------------------------------------------------------------------------------

class TypeRef:
    """A type as written: dotted name, generic arguments, then array ranks / pointer / by-reference."""

    def __init__(self, name, args, where):
        self.name = name
        self.args = args  # list of TypeRef
        self.suffixes = []  # each: ("array", rank) or ("pointer",)
        self.where = where

    def __str__(self):
        s = self.name
        if self.args:
            s += "<" + ", ".join(str(a) for a in self.args) + ">"
        for suf in self.suffixes:
            s += "[" + "," * (suf[1] - 1) + "]" if suf[0] == "array" else "*"
        return s


class Value:
    """A constant: kind is int, float, bool, string, char, null or name (an enum member)."""

    def __init__(self, kind, value, where):
        self.kind = kind
        self.value = value
        self.where = where


class AttributeUse:
    def __init__(self, type_ref, args, named, where):
        self.type_ref = type_ref
        self.args = args  # list of Value
        self.named = named  # list of (name, Value)
        self.where = where


class AssemblyDecl:
    def __init__(self, name, where):
        self.name = name
        self.where = where
        self.version = (0, 0, 0, 0)
        self.culture = None
        self.public_key_token = b""
        self.retargetable = False
        self.attributes = []
        self.usings = []
        self.types = []
        self.instances = []  # (namespace the line stands in, TypeRef)
        self.method_instances = []  # (namespace, MethodRef)


class TypeDecl:
    def __init__(self, kind, name, generic_params, modifiers, where):
        self.kind = kind
        self.name = name
        self.generic_params = generic_params
        self.modifiers = modifiers
        self.where = where
        self.namespace = ""
        self.bases = []  # TypeRef; for enums the underlying type
        self.attributes = []
        self.members = []  # FieldDecl, MethodDecl, PropertyDecl, EventDecl in order
        self.nested = []
        self.enum_members = []  # (name, Value or None, where, attributes)
        self.usings = []
        self.pack = 0


class FieldDecl:
    def __init__(self, name, type_ref, modifiers, const_value, where):
        self.name = name
        self.type_ref = type_ref
        self.modifiers = modifiers
        self.const_value = const_value
        self.where = where
        self.attributes = []
        self.data = None  # initial bytes of a static field (its RVA data)


class ParamDecl:
    def __init__(self, name, type_ref, mode, default, where):
        self.name = name
        self.type_ref = type_ref
        self.mode = mode  # None, "ref", "out", "in"
        self.default = default
        self.where = where
        self.attributes = []


class MethodRef:
    """Owner::Name<Args>(ParamTypes) as written; args and params may be empty, params None when not given."""

    def __init__(self, owner, name, args, params, where):
        self.owner = owner
        self.name = name
        self.args = args
        self.params = params
        self.where = where

    def __str__(self):
        s = "%s::%s" % (self.owner, self.name)
        if self.args:
            s += "<" + ", ".join(str(a) for a in self.args) + ">"
        return s


def parse_method_ref(cur):
    """After the owner type: '::' Name ['<' types '>'] ['(' types ')']."""
    owner = parse_type_ref(cur)
    cur.expect_punct("::")
    name = cur.expect_name("a member name")
    args = []
    if cur.accept_punct("<"):
        while True:
            args.append(parse_type_ref(cur))
            if cur.accept_punct(">"):
                break
            cur.expect_punct(",")
    params = None
    if cur.accept_punct("("):
        params = []
        if not cur.accept_punct(")"):
            while True:
                params.append(parse_type_ref(cur))
                if cur.accept_punct(")"):
                    break
                cur.expect_punct(",")
    return MethodRef(owner, name, args, params, cur.where)


class UseDecl:
    def __init__(self, kind, alias, target, where):
        self.kind = kind  # class, type, method, field, string
        self.alias = alias
        self.target = target  # TypeRef, (TypeRef, name, [TypeRef] or None), MethodRef, or str
        self.where = where


class MethodDecl:
    def __init__(self, name, generic_params, params, return_type, modifiers, where):
        self.name = name
        self.generic_params = generic_params
        self.params = params
        self.return_type = return_type
        self.modifiers = modifiers
        self.where = where
        self.body = None  # explicit C++ symbol
        self.engine_icall = False
        self.attributes = []
        self.return_attributes = []
        self.uses = []
        self.special_name = False


class PropertyDecl:
    def __init__(self, name, type_ref, modifiers, where):
        self.name = name
        self.type_ref = type_ref
        self.modifiers = modifiers
        self.where = where
        self.getter = None  # MethodDecl
        self.setter = None
        self.attributes = []


class EventDecl:
    def __init__(self, name, type_ref, modifiers, where):
        self.name = name
        self.type_ref = type_ref
        self.modifiers = modifiers
        self.where = where
        self.add = None
        self.remove = None
        self.raise_ = None
        self.attributes = []


# ---- grammar ------------------------------------------------------------------------------------------

def parse_type_ref(cur):
    t = cur.peek()
    if t is None or t.kind != "name":
        raise DeclError(cur.where, "expected a type")
    cur.pos += 1
    name = t.text
    args = []
    if cur.accept_punct("<"):
        while True:
            args.append(parse_type_ref(cur))
            if cur.accept_punct(">"):
                break
            cur.expect_punct(",")
    ref = TypeRef(name, args, cur.where)
    while True:
        if cur.is_punct("[") and (cur.is_punct("]", 1) or cur.is_punct(",", 1)):
            cur.pos += 1
            rank = 1
            while cur.accept_punct(","):
                rank += 1
            cur.expect_punct("]")
            ref.suffixes.append(("array", rank))
        elif cur.accept_punct("*"):
            ref.suffixes.append(("pointer",))
        else:
            break
    return ref


def parse_value(cur):
    t = cur.next()
    if t.kind == "number":
        return Value("float" if isinstance(t.value, float) else "int", t.value, cur.where)
    if t.kind == "string":
        return Value("string", t.value, cur.where)
    if t.kind == "char":
        return Value("char", t.value, cur.where)
    if t.kind == "name":
        if t.text in ("true", "false"):
            return Value("bool", t.text == "true", cur.where)
        if t.text == "null":
            return Value("null", None, cur.where)
        if t.text == "typeof" and cur.is_punct("("):
            cur.next()
            ref = parse_type_ref(cur)
            cur.expect_punct(")")
            return Value("type", ref, cur.where)
        return Value("name", t.text, cur.where)
    raise DeclError(cur.where, "expected a value before '%s'" % t.text)


def parse_attribute_group(cur):
    """[A, B(1, "x", Named = 2)] -> list of AttributeUse; the cursor is at '['."""
    cur.expect_punct("[")
    uses = []
    while True:
        type_ref = parse_type_ref(cur)
        args, named = [], []
        if cur.accept_punct("("):
            if not cur.accept_punct(")"):
                while True:
                    if cur.is_name() and cur.is_punct("=", 1):
                        key = cur.next().text
                        cur.next()
                        named.append((key, parse_value(cur)))
                    else:
                        if named:
                            raise DeclError(cur.where, "positional attribute arguments come before named ones")
                        args.append(parse_value(cur))
                    if cur.accept_punct(")"):
                        break
                    cur.expect_punct(",")
        uses.append(AttributeUse(type_ref, args, named, cur.where))
        if cur.accept_punct("]"):
            return uses
        cur.expect_punct(",")


def parse_generic_params(cur):
    names = []
    if cur.accept_punct("<"):
        while True:
            names.append(cur.expect_name("a generic parameter name"))
            if cur.accept_punct(">"):
                break
            cur.expect_punct(",")
        if len(set(names)) != len(names):
            raise DeclError(cur.where, "duplicate generic parameter name")
    return names


def parse_modifiers(cur, allowed, what):
    mods = []
    while cur.is_name() and cur.peek().text in allowed and not cur.is_punct("(", 1):
        word = cur.next().text
        if word in mods:
            raise DeclError(cur.where, "modifier '%s' given twice" % word)
        mods.append(word)
    return mods


def parse_params(cur):
    params = []
    cur.expect_punct("(")
    if cur.accept_punct(")"):
        return params
    while True:
        attrs = []
        while cur.is_punct("["):
            attrs.extend(parse_attribute_group(cur))
        mode = None
        if cur.is_name() and cur.peek().text in ("ref", "out", "in") and cur.is_name(None, 1):
            mode = cur.next().text
        name = cur.expect_name("a parameter name")
        cur.expect_punct(":")
        if mode is None and cur.is_name() and cur.peek().text in ("ref", "out", "in") and cur.is_name(None, 1):
            mode = cur.next().text
        type_ref = parse_type_ref(cur)
        default = None
        if cur.accept_punct("="):
            default = parse_value(cur)
        p = ParamDecl(name, type_ref, mode, default, cur.where)
        p.attributes = attrs
        params.append(p)
        if cur.accept_punct(")"):
            return params
        cur.expect_punct(",")


def parse_body_clause(cur, method):
    """Trailing '= Symbol' or 'icall'."""
    if cur.accept_punct("="):
        method.body = cur.expect_name("a C++ symbol")
    elif cur.accept_name("icall"):
        method.engine_icall = True


class Line:
    __slots__ = ("indent", "tokens", "where", "children")

    def __init__(self, indent, tokens, where):
        self.indent = indent
        self.tokens = tokens
        self.where = where
        self.children = []


def build_lines(text, filename):
    roots = []
    stack = []  # (indent, Line)
    for number, raw in enumerate(text.splitlines(), 1):
        where = (filename, number)
        stripped = raw.lstrip(" ")
        if stripped.startswith("\t") or ("\t" in raw[:len(raw) - len(raw.lstrip())]):
            raise DeclError(where, "indent with spaces, not tabs")
        tokens = tokenize(raw, where)
        if not tokens:
            continue
        indent = len(raw) - len(stripped)
        line = Line(indent, tokens, where)
        while stack and stack[-1][0] >= indent:
            stack.pop()
        if stack:
            parent = stack[-1][1]
            if parent.children and parent.children[0].indent != indent:
                raise DeclError(where, "inconsistent indentation")
            parent.children.append(line)
        else:
            if roots and roots[0].indent != indent:
                raise DeclError(where, "inconsistent indentation")
            roots.append(line)
        stack.append((indent, line))
    return roots


def _split_attributes(line):
    """Leading [..] groups of a line, and a cursor on the rest."""
    cur = Cursor(line.tokens, line.where)
    attrs = []
    while cur.is_punct("["):
        attrs.extend(parse_attribute_group(cur))
    return attrs, cur


def parse_source(text, filename):
    lines = build_lines(text, filename)
    assembly = None
    pending = []
    namespace_stack = []

    def attach_pending(target_attrs):
        target_attrs.extend(pending)
        pending.clear()

    for line in lines:
        attrs, cur = _split_attributes(line)
        if cur.at_end():
            if line.children:
                raise DeclError(line.where, "an attribute line has no indented children")
            pending.extend(attrs)
            continue
        word = cur.peek().text if cur.is_name() else None
        if word == "assembly":
            if assembly is not None:
                raise DeclError(line.where, "one declaration source declares one assembly")
            cur.next()
            assembly = AssemblyDecl(cur.expect_name("the assembly name"), line.where)
            _parse_assembly_options(cur, line, assembly)
            assembly.attributes.extend(pending + attrs)
            pending.clear()
            continue
        if assembly is None:
            raise DeclError(line.where, "the source must begin with 'assembly <name>'")
        if attrs:
            pending.extend(attrs)
        if word == "using":
            if pending:
                raise DeclError(line.where, "attributes cannot apply to 'using'")
            cur.next()
            assembly.usings.append(cur.expect_name("a namespace"))
            cur.expect_end()
        elif word == "namespace":
            if pending:
                raise DeclError(line.where, "attributes cannot apply to a namespace")
            cur.next()
            ns = cur.expect_name("a namespace name")
            cur.expect_end()
            _parse_namespace_body(line.children, ns, assembly)
        elif word == "instance":
            cur.next()
            _parse_instance(cur, "", assembly)
        else:
            t = _parse_type(line, cur, "", pending)
            assembly.types.append(t)
    if assembly is None:
        raise DeclError((filename, 1), "the source must begin with 'assembly <name>'")
    if pending:
        raise DeclError(lines[-1].where, "attributes at the end of the file apply to nothing")
    assembly.types = _merge_partial_types(assembly.types)
    return assembly


def _merge_partial_types(types):
    """A top-level type declared again with 'partial' continues its first declaration: the later lines'
    members and nested types follow the first's, and the type keeps the first one's place, modifiers and
    bases. A declaration alone with 'partial' is an ordinary type. Two declarations neither of which says
    'partial' are left for the model to refuse as duplicates."""
    first = {}
    merged = []
    for t in types:
        key = (t.namespace, t.name)
        is_partial = "partial" in t.modifiers
        t.modifiers = [m for m in t.modifiers if m != "partial"]
        t.partial = is_partial
        head = first.get(key)
        if head is None or not (is_partial or head.partial):
            if head is None:
                first[key] = t
            merged.append(t)
            continue
        if t.kind != head.kind or len(t.generic_params) != len(head.generic_params):
            raise DeclError(t.where, "partial %s %s does not match its first declaration at %s:%d"
                            % (t.kind, t.name, head.where[0], head.where[1]))
        if t.bases and head.bases and [str(b) for b in t.bases] != [str(b) for b in head.bases]:
            raise DeclError(t.where, "partial %s %s names other bases than its first declaration at %s:%d"
                            % (t.kind, t.name, head.where[0], head.where[1]))
        if t.bases and not head.bases:
            head.bases = t.bases
        head.attributes.extend(t.attributes)
        head.members.extend(t.members)
        head.nested.extend(t.nested)
        head.enum_members.extend(t.enum_members)
        head.usings.extend(t.usings)
    return merged


def _parse_instance(cur, ns, assembly):
    """'instance List<int>' or 'instance Owner::Method<int>' (a generic method instance)."""
    if cur.accept_name("method"):
        assembly.method_instances.append((ns, parse_method_ref(cur)))
    else:
        assembly.instances.append((ns, parse_type_ref(cur)))
    cur.expect_end()


def _parse_assembly_options(cur, line, assembly):
    cur.expect_end()
    for child in line.children:
        c = Cursor(child.tokens, child.where)
        key = c.expect_name("an assembly option")
        if key == "version":
            t = c.next()
            parts = t.text.split(".") if t.kind in ("name", "number") else []
            if len(parts) != 4 or not all(p.isdigit() and int(p) < 65536 for p in parts):
                raise DeclError(child.where, "version takes four numbers such as 2.0.5.0")
            assembly.version = tuple(int(p) for p in parts)
        elif key == "culture":
            assembly.culture = c.expect_name("a culture name")
        elif key == "publickeytoken":
            t = c.next()
            text = t.text
            if len(text) != 16 or any(x not in "0123456789abcdefABCDEF" for x in text):
                raise DeclError(child.where, "publickeytoken takes 16 hexadecimal digits")
            assembly.public_key_token = bytes.fromhex(text)
        elif key == "retargetable":
            assembly.retargetable = True
        else:
            raise DeclError(child.where, "unknown assembly option '%s'" % key)
        c.expect_end()
        if child.children:
            raise DeclError(child.children[0].where, "unexpected indented line")


def _parse_namespace_body(children, ns, assembly):
    pending = []
    for line in children:
        attrs, cur = _split_attributes(line)
        if cur.at_end():
            pending.extend(attrs)
            continue
        pending.extend(attrs)
        if cur.is_name("instance"):
            cur.next()
            _parse_instance(cur, ns, assembly)
            continue
        if cur.is_name("using"):
            raise DeclError(line.where, "'using' belongs at the top of the file")
        assembly.types.append(_parse_type(line, cur, ns, pending))
    if pending:
        raise DeclError(children[-1].where if children else None, "attributes at the end of a namespace apply to nothing")


def _parse_type(line, cur, ns, pending):
    mods = parse_modifiers(cur, TYPE_MODIFIERS, "type")
    kind = cur.expect_name("class, struct, enum or interface")
    if kind not in TYPE_KINDS:
        raise DeclError(line.where, "unknown declaration '%s'" % kind)
    name = cur.expect_name("the type name")
    if "." in name or "`" in name:
        raise DeclError(line.where, "a type name is a simple name; put it under 'namespace'")
    gparams = parse_generic_params(cur)
    t = TypeDecl(kind, name, gparams, mods, line.where)
    t.namespace = ns
    t.attributes.extend(pending)
    pending.clear()
    if cur.accept_punct(":"):
        while True:
            t.bases.append(parse_type_ref(cur))
            if not cur.accept_punct(","):
                break
    if cur.accept_name("pack"):
        n = cur.next()
        if n.kind != "number" or n.value not in (1, 2, 4, 8, 16, 32, 64, 128):
            raise DeclError(line.where, "pack takes 1, 2, 4, 8, 16, 32, 64 or 128")
        t.pack = n.value
        if kind != "struct":
            raise DeclError(line.where, "pack applies to structs only")
    cur.expect_end()
    _parse_type_body(line.children, t)
    return t


def _parse_type_body(children, t):
    pending = []
    for line in children:
        attrs, cur = _split_attributes(line)
        pending.extend(attrs)
        if cur.at_end():
            continue
        if t.kind == "enum" and not (cur.is_name() and cur.peek().text in MEMBER_KINDS + TYPE_KINDS
                                     and cur.is_name(None, 1)):
            name = cur.expect_name("an enum member")
            value = None
            if cur.accept_punct("="):
                value = parse_value(cur)
            cur.expect_end()
            t.enum_members.append((name, value, line.where, list(pending)))
            pending.clear()
            continue
        # Find the declaration keyword after the modifiers.
        probe = cur.pos
        while cur.is_name() and cur.peek().text not in MEMBER_KINDS + TYPE_KINDS:
            cur.pos += 1
        keyword = cur.peek().text if cur.is_name() else None
        cur.pos = probe
        if keyword in TYPE_KINDS:
            nested = _parse_type(line, cur, "", pending)
            t.nested.append(nested)
            continue
        if keyword is None:
            raise DeclError(line.where, "expected field, const, method, property, event or a nested type")
        member = _parse_member(line, cur, keyword)
        member.attributes.extend(pending)
        pending.clear()
        t.members.append(member)
    if pending:
        raise DeclError(children[-1].where, "attributes at the end of a type apply to nothing")


def _parse_member(line, cur, keyword):
    if keyword in ("field", "const"):
        mods = parse_modifiers(cur, FIELD_MODIFIERS, "field")
        cur.expect_name(keyword)
        name = cur.expect_name("the field name")
        cur.expect_punct(":")
        type_ref = parse_type_ref(cur)
        value = None
        data = None
        if cur.accept_punct("="):
            value = parse_value(cur)
        elif keyword == "field" and cur.accept_name("data"):
            t = cur.next()
            digits = t.value.replace(" ", "") if t.kind == "string" else ""
            if not digits or len(digits) % 2 or any(x not in "0123456789abcdefABCDEF" for x in digits):
                raise DeclError(line.where, "data takes a string of hexadecimal byte pairs such as \"01 02 ff\"")
            data = bytes.fromhex(digits)
        cur.expect_end()
        if keyword == "const":
            if value is None:
                raise DeclError(line.where, "const '%s' needs a value" % name)
            mods = [m for m in mods if m != "static"] + ["static", "literal"]
        elif value is not None:
            raise DeclError(line.where, "only a const has a value; a field's initial value belongs to a constructor")
        if line.children:
            raise DeclError(line.children[0].where, "unexpected indented line under a field")
        f = FieldDecl(name, type_ref, mods, value, line.where)
        f.data = data
        return f
    if keyword == "method":
        mods = parse_modifiers(cur, METHOD_MODIFIERS, "method")
        cur.expect_name("method")
        name = cur.expect_name("the method name")
        gparams = parse_generic_params(cur)
        params = parse_params(cur)
        ret = None
        if cur.accept_punct(":"):
            ret = parse_type_ref(cur)
        m = MethodDecl(name, gparams, params, ret, mods, line.where)
        parse_body_clause(cur, m)
        cur.expect_end()
        for child in line.children:
            m.uses.append(_parse_use(child))
        return m
    if keyword in ("property", "event"):
        mods = parse_modifiers(cur, METHOD_MODIFIERS, keyword)
        cur.expect_name(keyword)
        name = cur.expect_name("the %s name" % keyword)
        cur.expect_punct(":")
        type_ref = parse_type_ref(cur)
        cur.expect_end()
        decl = PropertyDecl(name, type_ref, mods, line.where) if keyword == "property" else \
            EventDecl(name, type_ref, mods, line.where)
        accessors = ("get", "set") if keyword == "property" else ("add", "remove", "raise")
        for child in line.children:
            attrs, c = _split_attributes(child)
            amods = parse_modifiers(c, ACCESSOR_MODIFIERS, "accessor")
            which = c.expect_name("an accessor (%s)" % ", ".join(accessors))
            if which not in accessors:
                raise DeclError(child.where, "unknown accessor '%s'; expected %s" % (which, ", ".join(accessors)))
            if keyword == "property":
                params = parse_params(c) if c.is_punct("(") else []
            else:
                params = []
            acc = MethodDecl(which, [], params, None, accessor_modifiers(mods, amods), child.where)
            acc.attributes = attrs
            parse_body_clause(c, acc)
            c.expect_end()
            for use in child.children:
                acc.uses.append(_parse_use(use))
            slot = {"get": "getter", "set": "setter", "add": "add", "remove": "remove", "raise": "raise_"}[which]
            if getattr(decl, slot) is not None:
                raise DeclError(child.where, "accessor '%s' given twice" % which)
            setattr(decl, slot, acc)
        if keyword == "property" and decl.getter is None and decl.setter is None:
            raise DeclError(line.where, "property '%s' needs a get or set accessor" % name)
        return decl
    raise DeclError(line.where, "unknown member '%s'" % keyword)


ACCESS_MODIFIERS = ("public", "internal", "private", "protected")


def accessor_modifiers(member_mods, own_mods):
    """An accessor's modifiers: its own access word replaces the property's or event's; every other
    modifier of either applies (a static property has static accessors)."""
    own_access = [m for m in own_mods if m in ACCESS_MODIFIERS]
    merged = own_access or [m for m in member_mods if m in ACCESS_MODIFIERS]
    for m in list(member_mods) + list(own_mods):
        if m not in ACCESS_MODIFIERS and m not in merged:
            merged.append(m)
    return merged


USE_KINDS = ("class", "type", "method", "field", "string")


def _parse_use(line):
    cur = Cursor(line.tokens, line.where)
    if not cur.accept_name("use"):
        raise DeclError(line.where, "only 'use' lines may be indented under a method")
    kind = cur.expect_name("a use kind (%s)" % ", ".join(USE_KINDS))
    if kind not in USE_KINDS:
        raise DeclError(line.where, "unknown use kind '%s'; expected %s" % (kind, ", ".join(USE_KINDS)))
    alias = cur.expect_name("the slot name")
    if not alias.isidentifier():
        raise DeclError(line.where, "slot name '%s' is not a C++ identifier" % alias)
    cur.expect_punct("=")
    if kind == "string":
        t = cur.next()
        if t.kind != "string":
            raise DeclError(line.where, "use string takes a string literal")
        target = t.value
    elif kind in ("class", "type"):
        target = parse_type_ref(cur)
    elif kind == "method":
        target = parse_method_ref(cur)
    else:
        owner = parse_type_ref(cur)
        cur.expect_punct("::")
        member = cur.expect_name("a member name")
        target = (owner, member, None)
    cur.expect_end()
    if line.children:
        raise DeclError(line.children[0].where, "unexpected indented line")
    return UseDecl(kind, alias, target, line.where)
