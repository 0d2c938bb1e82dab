"""Resolves the declarations of every assembly of a set and numbers everything the outputs index.

Every numbering here is a walk over the sources in their given order, so the same input gives the same
indexes and therefore the same bytes.
"""

import re

from .errors import DeclError

# Element kinds of type descriptors.
K_VOID, K_BOOL, K_CHAR, K_I1, K_U1, K_I2, K_U2, K_I4, K_U4, K_I8, K_U8, K_R4, K_R8, K_STRING = range(1, 15)
K_PTR, K_BYREF, K_VALUETYPE, K_CLASS, K_VAR, K_ARRAY, K_GENERICINST = 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15
K_TYPEDBYREF, K_I, K_U, K_OBJECT, K_SZARRAY, K_MVAR = 0x16, 0x18, 0x19, 0x1C, 0x1D, 0x1E

CORE_KINDS = {
    "System.Void": K_VOID, "System.Boolean": K_BOOL, "System.Char": K_CHAR, "System.SByte": K_I1,
    "System.Byte": K_U1, "System.Int16": K_I2, "System.UInt16": K_U2, "System.Int32": K_I4,
    "System.UInt32": K_U4, "System.Int64": K_I8, "System.UInt64": K_U8, "System.Single": K_R4,
    "System.Double": K_R8, "System.String": K_STRING, "System.IntPtr": K_I, "System.UIntPtr": K_U,
    "System.Object": K_OBJECT, "System.TypedReference": K_TYPEDBYREF,
}

ALIASES = {
    "void": "System.Void", "bool": "System.Boolean", "char": "System.Char", "sbyte": "System.SByte",
    "int8": "System.SByte", "byte": "System.Byte", "uint8": "System.Byte", "short": "System.Int16",
    "int16": "System.Int16", "ushort": "System.UInt16", "uint16": "System.UInt16", "int": "System.Int32",
    "int32": "System.Int32", "uint": "System.UInt32", "uint32": "System.UInt32", "long": "System.Int64",
    "int64": "System.Int64", "ulong": "System.UInt64", "uint64": "System.UInt64", "float": "System.Single",
    "float32": "System.Single", "double": "System.Double", "float64": "System.Double",
    "string": "System.String", "object": "System.Object", "intptr": "System.IntPtr", "uintptr": "System.UIntPtr",
}

# (size, alignment, C++ type) of the kinds that are not laid out from declared fields.
PRIMITIVE_LAYOUT = {
    K_BOOL: (1, 1, "bool"), K_CHAR: (2, 2, "char16_t"), K_I1: (1, 1, "int8_t"), K_U1: (1, 1, "uint8_t"),
    K_I2: (2, 2, "int16_t"), K_U2: (2, 2, "uint16_t"), K_I4: (4, 4, "int32_t"), K_U4: (4, 4, "uint32_t"),
    K_I8: (8, 8, "int64_t"), K_U8: (8, 8, "uint64_t"), K_R4: (4, 4, "float"), K_R8: (8, 8, "double"),
    K_I: (8, 8, "intptr_t"), K_U: (8, 8, "uintptr_t"),
}

INT_RANGES = {
    K_BOOL: (0, 1), K_CHAR: (0, 0xFFFF), K_I1: (-128, 127), K_U1: (0, 255), K_I2: (-32768, 32767),
    K_U2: (0, 65535), K_I4: (-2 ** 31, 2 ** 31 - 1), K_U4: (0, 2 ** 32 - 1), K_I8: (-2 ** 63, 2 ** 63 - 1),
    K_U8: (0, 2 ** 64 - 1),
}

HEADER_SIZE = 16

# ECMA-335 attribute bits.
FA_PRIVATE, FA_FAMILY, FA_ASSEMBLY, FA_PUBLIC = 0x0001, 0x0004, 0x0003, 0x0006
FA_STATIC, FA_INITONLY, FA_LITERAL, FA_HASDEFAULT, FA_HASFIELDRVA = 0x0010, 0x0020, 0x0040, 0x8000, 0x0100
MA_STATIC, MA_FINAL, MA_VIRTUAL, MA_HIDEBYSIG, MA_NEWSLOT, MA_ABSTRACT = 0x0010, 0x0020, 0x0040, 0x0080, 0x0100, 0x0400
MA_SPECIALNAME, MA_RTSPECIALNAME = 0x0800, 0x1000
MIA_INTERNALCALL = 0x1000
PA_IN, PA_OUT, PA_HASDEFAULT = 0x0001, 0x0002, 0x1000
TA_PUBLIC, TA_NESTED_PUBLIC, TA_NESTED_PRIVATE, TA_NESTED_FAMILY, TA_NESTED_ASSEMBLY = 1, 2, 3, 4, 5
TA_SEQUENTIAL, TA_INTERFACE, TA_ABSTRACT, TA_SEALED, TA_SERIALIZABLE, TA_IMPORT = 0x8, 0x20, 0x80, 0x100, 0x2000, 0x1000
TA_BEFOREFIELDINIT = 0x00100000


def mangle(text):
    return re.sub(r"[^A-Za-z0-9_]", "_", text)


class GenericParam:
    def __init__(self, name, number, owner, is_method):
        self.name = name
        self.number = number
        self.owner = owner  # TypeDef or Method
        self.is_method = is_method
        self.index = -1  # into the generic-parameter section


class TypeDef:
    def __init__(self, decl, assembly, declaring):
        self.decl = decl
        self.assembly = assembly
        self.declaring = declaring
        self.where = decl.where if decl is not None else None
        self.kind = decl.kind if decl is not None else "class"
        self.simple = decl.name if decl is not None else "<Module>"
        arity = len(decl.generic_params) if decl is not None else 0
        self.name = self.simple + ("`%d" % arity if arity else "")
        self.namespace = (decl.namespace if declaring is None else "") if decl is not None else ""
        self.generic_params = [GenericParam(n, i, self, False) for i, n in
                               enumerate(decl.generic_params)] if decl is not None else []
        outer = declaring
        if outer is not None:
            self.full = outer.full + "/" + self.name
            self.lookup = outer.lookup + "." + self.simple
        else:
            self.full = (self.namespace + "." if self.namespace else "") + self.name
            self.lookup = (self.namespace + "." if self.namespace else "") + self.simple
        self.mangled = mangle(self.full.replace("/", "_"))
        self.parent = None  # sig
        self.interfaces = []  # sigs
        self.fields = []
        self.methods = []
        self.properties = []
        self.events = []
        self.nested = []
        self.index = -1
        self.core_kind = None
        self.underlying = None  # sig of an enum's integral type
        self.cattr = 0
        self.token = 0
        self.container = -1

    @property
    def is_value(self):
        return self.kind in ("struct", "enum")

    @property
    def is_enum(self):
        return self.kind == "enum"

    @property
    def is_interface(self):
        return self.kind == "interface"

    @property
    def is_generic(self):
        return bool(self.generic_params)


class Field:
    def __init__(self, owner, name, sig, flags, decl):
        self.owner = owner
        self.name = name
        self.sig = sig
        self.flags = flags
        self.decl = decl
        self.const = None  # (kind, python value) of a literal
        self.data = None  # initial bytes (RVA data) of a static field
        self.index = -1
        self.cattr = 0
        self.token = 0

    @property
    def is_static(self):
        return bool(self.flags & FA_STATIC)

    @property
    def is_literal(self):
        return bool(self.flags & FA_LITERAL)

    @property
    def is_thread_static(self):
        return self.decl is not None and "threadstatic" in self.decl.modifiers


class Param:
    def __init__(self, name, sig, byref, flags, decl):
        self.name = name
        self.sig = sig
        self.byref = byref
        self.flags = flags
        self.decl = decl
        self.default = None
        self.index = -1
        self.cattr = 0
        self.token = 0


class Method:
    def __init__(self, owner, decl, name):
        self.owner = owner
        self.decl = decl
        self.name = name
        self.where = decl.where
        self.params = []
        self.ret = None
        self.flags = 0
        self.iflags = 0
        self.generic_params = []
        self.container = -1
        self.base_symbol = None  # C++ name stem; the code symbol of a non-generic owner
        self.has_code = False
        self.engine_icall = False
        self.index = -1
        self.pointer_index = -1
        self.invoker_index = -1
        self.usage_list = -1
        self.slot = None  # virtual-table slot; None for a method that fills none
        self.uses = []  # (UseDecl, resolved)
        self.cattr = 0
        self.token = 0

    @property
    def is_static(self):
        return bool(self.flags & MA_STATIC)


class Property:
    def __init__(self, owner, name, sig, decl):
        self.owner = owner
        self.name = name
        self.sig = sig
        self.decl = decl
        self.getter = None
        self.setter = None
        self.cattr = 0
        self.token = 0


class Event:
    def __init__(self, owner, name, sig, decl):
        self.owner = owner
        self.name = name
        self.sig = sig
        self.decl = decl
        self.add = self.remove = self.raise_ = None
        self.cattr = 0
        self.token = 0


class Assembly:
    def __init__(self, decl, index):
        self.decl = decl
        self.name = decl.name
        self.index = index
        self.types = []  # in image order, "<Module>" first
        self.cattr = 0


# ---- type signatures: hashable tuples ---------------------------------------------------------------------
# ("def", TypeDef) ("inst", TypeDef, (sig, ...)) ("sz", sig) ("arr", sig, rank) ("ptr", sig) ("var", GenericParam)

def sig_kind(sig):
    tag = sig[0]
    if tag == "def":
        td = sig[1]
        if td.core_kind is not None:
            return td.core_kind
        return K_VALUETYPE if td.is_value else K_CLASS
    if tag == "inst":
        return K_GENERICINST
    if tag == "sz":
        return K_SZARRAY
    if tag == "arr":
        return K_ARRAY
    if tag == "ptr":
        return K_PTR
    if tag == "var":
        return K_MVAR if sig[1].is_method else K_VAR
    raise AssertionError(sig)


def sig_is_value(sig):
    if sig[0] == "def":
        return sig[1].is_value
    if sig[0] == "inst":
        return sig[1].is_value
    return sig[0] == "ptr"


def sig_is_reference(sig):
    if sig[0] in ("sz", "arr"):
        return True
    if sig[0] in ("def", "inst"):
        return not sig[1].is_value and sig_kind(sig) != K_VOID
    return False


def substitute(sig, args, margs=()):
    tag = sig[0]
    if tag == "var":
        gp = sig[1]
        if gp.is_method:
            return margs[gp.number] if gp.number < len(margs) else sig
        return args[gp.number] if gp.number < len(args) else sig
    if tag == "inst":
        return ("inst", sig[1], tuple(substitute(a, args, margs) for a in sig[2]))
    if tag in ("sz", "ptr"):
        return (tag, substitute(sig[1], args, margs))
    if tag == "arr":
        return ("arr", substitute(sig[1], args, margs), sig[2])
    return sig


def sig_is_open(sig):
    tag = sig[0]
    if tag == "var":
        return True
    if tag == "inst":
        return any(sig_is_open(a) for a in sig[2])
    if tag in ("sz", "ptr", "arr"):
        return sig_is_open(sig[1])
    return False


def sig_name(sig):
    """Full managed name, as internal-call signature texts write it."""
    tag = sig[0]
    if tag == "def":
        return sig[1].full
    if tag == "inst":
        return sig[1].full + "<" + ",".join(sig_name(a) for a in sig[2]) + ">"
    if tag == "sz":
        return sig_name(sig[1]) + "[]"
    if tag == "arr":
        return sig_name(sig[1]) + "[" + "," * (sig[2] - 1) + "]"
    if tag == "ptr":
        return sig_name(sig[1]) + "*"
    return sig[1].name


def sig_mangled(sig):
    tag = sig[0]
    if tag == "def":
        return sig[1].mangled
    if tag == "inst":
        return sig[1].mangled + "_" + "_".join(sig_mangled(a) for a in sig[2])
    if tag == "sz":
        return sig_mangled(sig[1]) + "Array"
    if tag == "arr":
        return sig_mangled(sig[1]) + "Array%d" % sig[2]
    if tag == "ptr":
        return sig_mangled(sig[1]) + "Ptr"
    return sig[1].name


class Model:
    def __init__(self, assembly_decls):
        self.assemblies = [Assembly(d, i) for i, d in enumerate(assembly_decls)]
        self.typedefs = []
        self.by_lookup = {}  # "Ns.Outer.Inner" and "Ns.Name" (simple name without arity) -> [TypeDef]
        self.by_full = {}
        self.core = {}  # "System.Int32" -> TypeDef
        self.fields = []
        self.methods = [None]  # index 0 stands for no method
        self.params = []
        self.properties = []
        self.events = []
        self.nested = []
        self.interfaces = []
        self.containers = []  # (owner index, count, is_method, first param)
        self.gparams = []
        self.instances = []  # generic instance sigs in first-use order
        self.method_instances = []  # (Method, class args, method args) of generic method instances, first use first
        self._method_instance_set = set()
        self._instance_set = set()
        self.cattrs = [None]  # index 0 stands for none: list of AttributeUse with resolution
        self.literals = []  # str
        self._literal_index = {}
        self.usage_lists = []  # (first pair, count)
        self.usage_pairs = []  # (slot index, encoded source)
        self.usage_slots = []  # (C++ name, C++ type)
        self.field_refs = []  # (type sig, field number)
        self._field_ref_index = {}
        self.field_defaults = []  # (field index, value sig, data bytes or None)
        self.param_defaults = []

    # ---- phase 1: type definitions ---------------------------------------------------------------------

    def declare_types(self):
        for asm in self.assemblies:
            module = TypeDef(None, asm, None)
            asm.types.append(module)
            for decl in asm.decl.types:
                self._declare(decl, asm, None)
        for asm in self.assemblies:
            for td in asm.types:
                td.index = len(self.typedefs)
                self.typedefs.append(td)
        core_asm = self.assemblies[0] if self.assemblies else None
        for td in (core_asm.types if core_asm else []):
            if td.declaring is None and td.decl is not None:
                self.core[td.full] = td
                if td.full in CORE_KINDS:
                    td.core_kind = CORE_KINDS[td.full]
        for td in self.typedefs:
            if td.decl is not None and td.full in CORE_KINDS and td.full not in self.core:
                raise DeclError(td.where, "%s belongs in the first assembly of the set (the core library)" % td.full)

    def _declare(self, decl, asm, declaring):
        td = TypeDef(decl, asm, declaring)
        if td.full in self.by_full:
            other = self.by_full[td.full]
            raise DeclError(decl.where, "duplicate type %s (first declared at %s:%d)" % (td.full, other.where[0], other.where[1]))
        self.by_full[td.full] = td
        self.by_lookup.setdefault(td.lookup, []).append(td)
        asm.types.append(td)
        if declaring is not None:
            declaring.nested.append(td)
        for n in decl.nested:
            self._declare(n, asm, td)
        return td

    # ---- type references -------------------------------------------------------------------------------

    def resolve(self, ref, ctx, allow_void=False):
        """TypeRef -> sig. ctx: (TypeDef or None, Method or None, usings)."""
        td_ctx, m_ctx, usings = ctx
        sig = self._resolve_named(ref, ctx)
        for suf in ref.suffixes:
            if suf[0] == "pointer":
                sig = ("ptr", sig)
            elif suf[1] == 1:
                sig = ("sz", sig)
            else:
                sig = ("arr", sig, suf[1])
            if sig[1][0] == "def" and sig_kind(sig[1]) == K_VOID and suf[0] != "pointer":
                raise DeclError(ref.where, "an array of void is not a type")
        if not allow_void and sig[0] == "def" and sig_kind(sig) == K_VOID:
            raise DeclError(ref.where, "void is only a return type")
        return sig

    def _resolve_named(self, ref, ctx):
        td_ctx, m_ctx, usings = ctx
        name = ref.name
        if not ref.args:
            if m_ctx is not None:
                for gp in m_ctx.generic_params:
                    if gp.name == name:
                        return ("var", gp)
            t = td_ctx
            while t is not None:
                for gp in t.generic_params:
                    if gp.name == name:
                        return ("var", gp)
                t = t.declaring
        if name in ALIASES:
            if ref.args:
                raise DeclError(ref.where, "'%s' takes no type arguments" % name)
            full = ALIASES[name]
            if full not in self.core:
                raise DeclError(ref.where, "unknown type %s (the alias '%s' needs it in the core library)" % (full, name))
            return ("def", self.core[full])
        candidates = self._candidates(name, ctx)
        if not candidates:
            raise DeclError(ref.where, "unknown type '%s'" % name)
        arity = len(ref.args)
        fitting = [c for c in candidates if len(c.generic_params) == arity]
        if not fitting:
            c = candidates[0]
            raise DeclError(ref.where, "bad generic arity: %s takes %d type argument(s), %d given"
                            % (c.full, len(c.generic_params), arity))
        td = fitting[0]
        if not arity:
            return ("def", td)
        args = tuple(self.resolve(a, ctx) for a in ref.args)
        for a, r in zip(args, ref.args):
            if a[0] == "ptr":
                raise DeclError(r.where, "a pointer cannot be a type argument")
        sig = ("inst", td, args)
        return sig

    def _candidates(self, name, ctx):
        td_ctx, m_ctx, usings = ctx
        # Nested types of the enclosing types and their bases come first, then the namespace, the usings,
        # and the name as a full name.
        t = td_ctx
        while t is not None:
            found = self.by_lookup.get(t.lookup + "." + name)
            if found:
                return found
            t = t.declaring
        prefixes = []
        if td_ctx is not None:
            outer = td_ctx
            while outer.declaring is not None:
                outer = outer.declaring
            ns = outer.namespace
            while ns:
                prefixes.append(ns)
                ns = ns.rpartition(".")[0]
        prefixes.extend(usings)
        for p in prefixes:
            found = self.by_lookup.get(p + "." + name)
            if found:
                return found
        return self.by_lookup.get(name, [])

    def ctx_of(self, td, m=None):
        return (td, m, td.assembly.decl.usings)

    # ---- phase 2: members --------------------------------------------------------------------------------

    def declare_members(self):
        for td in self.typedefs:
            if td.decl is None:
                continue
            self._resolve_bases(td)
        for td in self.typedefs:
            if td.decl is None:
                continue
            self._check_hierarchy(td)
        for td in self.typedefs:
            if td.decl is None:
                continue
            self._declare_members(td)
        self._check_value_cycles()

    def _resolve_bases(self, td):
        ctx = self.ctx_of(td)
        decl = td.decl
        bases = [self.resolve(b, ctx) for b in decl.bases]
        if td.is_enum:
            if len(bases) > 1:
                raise DeclError(td.where, "an enum has one underlying type")
            under = bases[0] if bases else ("def", self._core_or_fail("System.Int32", td.where))
            if under[0] != "def" or sig_kind(under) not in (K_I1, K_U1, K_I2, K_U2, K_I4, K_U4, K_I8, K_U8, K_CHAR, K_BOOL):
                raise DeclError(td.where, "the underlying type of enum %s must be an integral type" % td.full)
            td.underlying = under
            td.parent = ("def", self._core_or_fail("System.Enum", td.where))
            return
        for i, b in enumerate(bases):
            if b[0] not in ("def", "inst"):
                raise DeclError(decl.bases[i].where, "%s cannot derive from %s" % (td.full, sig_name(b)))
        if td.is_interface:
            for b in bases:
                if not b[1].is_interface:
                    raise DeclError(td.where, "interface %s can only extend interfaces; %s is not one" % (td.full, sig_name(b)))
            td.interfaces = bases
            return
        parent = None
        if bases and not bases[0][1].is_interface:
            parent = bases[0]
            bases = bases[1:]
        for b in bases:
            if not b[1].is_interface:
                raise DeclError(td.where, "%s: the base class %s must come first, and only one" % (td.full, sig_name(b)))
        if len(set(bases)) != len(bases):
            raise DeclError(td.where, "%s lists an interface twice" % td.full)
        td.interfaces = bases
        if td.kind == "struct":
            if parent is not None:
                raise DeclError(td.where, "struct %s cannot have a base class" % td.full)
            if td.full != "System.ValueType" and td.full != "System.Enum":
                parent = ("def", self._core_or_fail("System.ValueType", td.where))
        if td.kind == "class" and parent is None and td.full != "System.Object":
            parent = ("def", self._core_or_fail("System.Object", td.where))
        if parent is not None:
            ptd = parent[1]
            if ptd.is_value:
                raise DeclError(td.where, "%s cannot derive from the value type %s" % (td.full, ptd.full))
            if ptd.decl is not None and ("sealed" in ptd.decl.modifiers or "static" in ptd.decl.modifiers) \
                    and td.full not in ("System.ValueType", "System.Enum"):
                raise DeclError(td.where, "%s cannot derive from the sealed class %s" % (td.full, ptd.full))
            if sig_is_open(parent) and not td.is_generic and td.declaring is None:
                raise DeclError(td.where, "the base class of %s names an unknown generic parameter" % td.full)
        td.parent = parent

    def _core_or_fail(self, full, where):
        if full not in self.core:
            raise DeclError(where, "unknown type %s (the core library must declare it)" % full)
        return self.core[full]

    def _check_hierarchy(self, td):
        seen = set()
        t = td
        while t is not None:
            if t in seen:
                raise DeclError(td.where, "%s derives from itself" % td.full)
            seen.add(t)
            t = t.parent[1] if t.parent is not None else None

    def _declare_members(self, td):
        decl = td.decl
        names = {}

        def claim(name, what, where):
            if name in names:
                raise DeclError(where, "duplicate member %s in %s (first at line %d)" % (name, td.full, names[name]))
            names[name] = where[1]

        if td.is_enum:
            value_field = Field(td, "value__", td.underlying, FA_PUBLIC | 0x0200 | 0x0400, None)  # special names
            td.fields.append(value_field)
            claim("value__", "field", td.where)
            next_value = 0
            lo, hi = INT_RANGES[sig_kind(td.underlying)]
            for name, value, where, attrs in decl.enum_members:
                claim(name, "enum member", where)
                if value is None:
                    v = next_value
                elif value.kind == "int":
                    v = value.value
                elif value.kind == "name":
                    prior = [f for f in td.fields if f.name == value.value and f.const is not None]
                    if not prior:
                        raise DeclError(where, "enum member %s refers to unknown member %s" % (name, value.value))
                    v = prior[0].const
                else:
                    raise DeclError(where, "enum member %s needs an integer value" % name)
                if not lo <= v <= hi:
                    raise DeclError(where, "value %d of %s.%s does not fit %s" % (v, td.full, name, sig_name(td.underlying)))
                f = Field(td, name, ("def", td), FA_PUBLIC | FA_STATIC | FA_LITERAL | FA_HASDEFAULT, None)
                f.const = v
                f.attrs_decl = attrs
                f.where = where
                td.fields.append(f)
                next_value = v + 1
        ctx = self.ctx_of(td)
        method_keys = {}
        for member in decl.members:
            kind = type(member).__name__
            if kind == "FieldDecl":
                claim(member.name, "field", member.where)
                self._declare_field(td, member, ctx)
            elif kind == "MethodDecl":
                m = self._declare_method(td, member, member.name, member.modifiers)
                self._add_method(td, m, method_keys)
            elif kind == "PropertyDecl":
                claim(member.name, "property", member.where)
                sig = self.resolve(member.type_ref, ctx)
                p = Property(td, member.name, sig, member)
                if member.getter is not None:
                    g = member.getter
                    g.name = "get_" + member.name
                    g.return_type = member.type_ref
                    g.special_name = True
                    p.getter = self._declare_method(td, g, g.name, g.modifiers)
                    self._add_method(td, p.getter, method_keys)
                if member.setter is not None:
                    s = member.setter
                    s.name = "set_" + member.name
                    from .parse import ParamDecl
                    s.params = list(s.params) + [ParamDecl("value", member.type_ref, None, None, s.where)]
                    s.special_name = True
                    p.setter = self._declare_method(td, s, s.name, s.modifiers)
                    self._add_method(td, p.setter, method_keys)
                td.properties.append(p)
            elif kind == "EventDecl":
                claim(member.name, "event", member.where)
                sig = self.resolve(member.type_ref, ctx)
                if sig_is_value(sig):
                    raise DeclError(member.where, "the type of event %s must be a delegate class" % member.name)
                e = Event(td, member.name, sig, member)
                from .parse import ParamDecl
                for slot, prefix in (("add", "add_"), ("remove", "remove_"), ("raise_", "raise_")):
                    acc = getattr(member, slot)
                    if acc is None:
                        continue
                    acc.name = prefix + member.name
                    if slot != "raise_":
                        acc.params = [ParamDecl("value", member.type_ref, None, None, acc.where)]
                    acc.special_name = True
                    m = self._declare_method(td, acc, acc.name, acc.modifiers)
                    self._add_method(td, m, method_keys)
                    setattr(e, slot, m)
                td.events.append(e)
        method_names = method_keys_names(method_keys)
        for f in td.fields:
            if f.name in method_names:
                where = f.decl.where if f.decl is not None else getattr(f, "where", td.where)
                raise DeclError(where, "duplicate member %s in %s: a field and a method share the name" % (f.name, td.full))

    def _declare_field(self, td, member, ctx):
        sig = self.resolve(member.type_ref, ctx)
        mods = member.modifiers
        flags = FA_PRIVATE
        for word, bits in (("public", FA_PUBLIC), ("internal", FA_ASSEMBLY), ("protected", FA_FAMILY), ("private", FA_PRIVATE)):
            if word in mods:
                flags = bits
        if "static" in mods or "threadstatic" in mods:
            flags |= FA_STATIC
        if "readonly" in mods:
            flags |= FA_INITONLY
        if "literal" in mods:
            flags |= FA_LITERAL | FA_HASDEFAULT
        if td.is_interface and not flags & FA_STATIC:
            raise DeclError(member.where, "interface %s cannot have instance field %s" % (td.full, member.name))
        if "threadstatic" in mods and "literal" in mods:
            raise DeclError(member.where, "a const cannot be thread-static")
        f = Field(td, member.name, sig, flags, member)
        if member.data is not None:
            self._field_data(td, f, member)
        if member.const_value is not None:
            f.const = self.constant(member.const_value, sig, "const %s" % member.name)
        td.fields.append(f)

    def _field_data(self, td, f, member):
        """Initial bytes of a static field: checked here against the field's kind; their count is checked
        against the type's size once layouts are known."""
        if not f.is_static or f.is_literal or f.is_thread_static:
            raise DeclError(member.where, "field %s: only a static field (not thread-static) has initial data" % f.name)
        if td.is_generic:
            raise DeclError(member.where, "field %s: a static field of a generic type has no initial data" % f.name)
        s = f.sig
        if not (s[0] == "def" and (s[1].is_value or sig_kind(s) in PRIMITIVE_LAYOUT)):
            raise DeclError(member.where, "field %s: initial data needs a primitive or struct type, not %s"
                            % (f.name, sig_name(s)))
        f.data = member.data
        f.flags |= FA_HASFIELDRVA

    def _declare_method(self, td, decl, name, mods):
        m = Method(td, decl, name)
        m.generic_params = [GenericParam(n, i, m, True) for i, n in enumerate(decl.generic_params)]
        ctx = self.ctx_of(td, m)
        flags = 0x0001  # private
        for word, bits in (("public", 0x0006), ("internal", 0x0003), ("protected", 0x0004), ("private", 0x0001)):
            if word in mods:
                flags = bits
        flags |= MA_HIDEBYSIG
        if "static" in mods:
            flags |= MA_STATIC
        if "virtual" in mods or "abstract" in mods or "override" in mods:
            flags |= MA_VIRTUAL
            if "override" not in mods:
                flags |= MA_NEWSLOT
        if "abstract" in mods:
            flags |= MA_ABSTRACT
        if "sealed" in mods:
            flags |= MA_FINAL
        if td.is_interface and not flags & MA_STATIC:
            flags |= MA_VIRTUAL | MA_ABSTRACT | MA_NEWSLOT
        if decl.special_name or "specialname" in mods:
            flags |= MA_SPECIALNAME
        if name in (".ctor", ".cctor"):
            flags |= MA_SPECIALNAME | MA_RTSPECIALNAME
            if name == ".cctor" and not flags & MA_STATIC:
                raise DeclError(decl.where, ".cctor of %s must be static" % td.full)
            if decl.return_type is not None and decl.return_type.name not in ("void", "System.Void"):
                raise DeclError(decl.where, "a constructor returns void")
        m.flags = flags
        if "static" in mods and ("virtual" in mods or "abstract" in mods or "override" in mods):
            raise DeclError(decl.where, "static method %s cannot be virtual" % name)
        m.ret = self.resolve(decl.return_type, ctx, allow_void=True) if decl.return_type is not None \
            else ("def", self._core_or_fail("System.Void", decl.where))
        seen = set()
        for p in decl.params:
            if p.name in seen:
                raise DeclError(p.where, "duplicate parameter %s of %s" % (p.name, name))
            seen.add(p.name)
            sig = self.resolve(p.type_ref, ctx)
            pflags = {"out": PA_OUT, "in": PA_IN}.get(p.mode, 0)
            param = Param(p.name, sig, p.mode is not None, pflags, p)
            if p.default is not None:
                if param.byref:
                    raise DeclError(p.where, "a by-reference parameter has no default value")
                param.default = self.constant(p.default, sig, "parameter %s" % p.name)
                param.flags |= PA_HASDEFAULT
            m.params.append(param)
        if "internalcall" in mods:
            m.iflags |= MIA_INTERNALCALL
            if decl.body is None:
                raise DeclError(decl.where, "internalcall %s needs '= Symbol' naming its native function; "
                                "engine calls resolved by name use 'icall'" % name)
        if decl.engine_icall:
            m.iflags |= MIA_INTERNALCALL
            m.engine_icall = True
            if td.is_generic or m.generic_params:
                raise DeclError(decl.where, "an engine internal call cannot be generic")
        abstract = bool(flags & MA_ABSTRACT)
        if abstract and (decl.body is not None or decl.engine_icall):
            raise DeclError(decl.where, "abstract method %s has no body" % name)
        if abstract and td.decl is not None and not td.is_interface and "abstract" not in td.decl.modifiers:
            raise DeclError(decl.where, "abstract method %s in class %s, which is not abstract" % (name, td.full))
        if m.generic_params and (td.is_interface or "virtual" in mods or "override" in mods):
            raise DeclError(decl.where, "generic method %s: virtual generic methods are not generated yet" % name)
        # A generic method gets one body per shared instance it is used with, like the methods of generic types.
        m.has_code = not abstract
        if m.has_code:
            stem = td.mangled + "_" + mangle(name.lstrip("."))
            m.base_symbol = decl.body if decl.body is not None else stem
            if not m.base_symbol.isidentifier():
                raise DeclError(decl.where, "body symbol '%s' is not a C++ identifier" % m.base_symbol)
        if decl.uses and not m.has_code:
            raise DeclError(decl.uses[0].where, "method %s has no code, so it has no usage slots" % name)
        return m

    def _add_method(self, td, m, keys):
        key = (m.name, tuple((p.sig, p.byref) for p in m.params), len(m.generic_params))
        if key in keys:
            raise DeclError(m.where, "duplicate member %s%s in %s (first at line %d)"
                            % (m.name, self.param_text(m), td.full, keys[key]))
        keys[key] = m.where[1]
        td.methods.append(m)

    def param_text(self, m):
        return "(" + ",".join(sig_name(p.sig) + ("&" if p.byref else "") for p in m.params) + ")"

    def _check_value_cycles(self):
        state = {}

        def visit(td, where):
            if state.get(td) == 2:
                return
            if state.get(td) == 1:
                raise DeclError(where, "value type %s contains itself" % td.full)
            state[td] = 1
            for f in td.fields:
                if f.is_static or td.core_kind is not None:
                    continue
                s = f.sig
                if s[0] in ("def", "inst") and s[1].is_value and not (s[0] == "def" and s[1].core_kind is not None):
                    visit(s[1], f.decl.where if f.decl else td.where)
            state[td] = 2

        for td in self.typedefs:
            if td.is_value and td.decl is not None:
                visit(td, td.where)

    # ---- constants -----------------------------------------------------------------------------------------

    def constant(self, value, sig, what):
        """Checks a constant against its type; returns the Python value (enums: their integer)."""
        kind = sig_kind(sig)
        where = value.where
        if value.kind == "type":
            raise DeclError(where, "%s: typeof(...) is only an argument of a custom attribute" % what)
        if sig[0] == "def" and sig[1].is_enum:
            td = sig[1]
            if value.kind == "name":
                member = value.value.rpartition(".")[2]
                for f in td.fields:
                    if f.name == member and f.const is not None:
                        return f.const
                raise DeclError(where, "%s: %s has no member %s" % (what, td.full, member))
            if value.kind == "int":
                lo, hi = INT_RANGES[sig_kind(td.underlying)]
                if lo <= value.value <= hi:
                    return value.value
                raise DeclError(where, "%s: %d does not fit %s" % (what, value.value, td.full))
            raise DeclError(where, "%s: %s takes a member name or an integer" % (what, td.full))
        if kind in INT_RANGES and kind != K_BOOL:
            if kind == K_CHAR and value.kind == "char":
                return ord(value.value)
            if value.kind != "int":
                raise DeclError(where, "%s: %s takes an integer" % (what, sig_name(sig)))
            lo, hi = INT_RANGES[kind]
            if not lo <= value.value <= hi:
                raise DeclError(where, "%s: %d does not fit %s" % (what, value.value, sig_name(sig)))
            return value.value
        if kind == K_BOOL:
            if value.kind != "bool":
                raise DeclError(where, "%s: System.Boolean takes true or false" % what)
            return value.value
        if kind in (K_R4, K_R8):
            if value.kind not in ("int", "float"):
                raise DeclError(where, "%s: %s takes a number" % (what, sig_name(sig)))
            return float(value.value)
        if kind == K_STRING:
            if value.kind == "null":
                return None
            if value.kind != "string":
                raise DeclError(where, "%s: System.String takes a string or null" % what)
            return value.value
        if value.kind == "null" and sig_is_reference(sig):
            return None
        raise DeclError(where, "%s: a constant of type %s is not possible" % (what, sig_name(sig)))

    # ---- phase 3: instances, numbering ---------------------------------------------------------------------

    def note_instance(self, sig, where):
        """Records every generic instance a signature names (closed ones only)."""
        tag = sig[0]
        if tag in ("sz", "ptr", "arr"):
            self.note_instance(sig[1], where)
            return
        if tag != "inst":
            return
        for a in sig[2]:
            self.note_instance(a, where)
        if sig_is_open(sig) or sig in self._instance_set:
            return
        self._instance_set.add(sig)
        self.instances.append(sig)
        # The instance's fields and base name further instances.
        td = sig[1]
        if td.parent is not None:
            self.note_instance(substitute(td.parent, sig[2]), where)
        for f in td.fields:
            self.note_instance(substitute(f.sig, sig[2]), where)

    def note_method_instance(self, meth, cargs, margs, where):
        """Records a closed generic method instance and the instances its signature names."""
        if len(margs) != len(meth.generic_params):
            raise DeclError(where, "bad generic arity: %s::%s takes %d type argument(s), %d given"
                            % (meth.owner.full, meth.name, len(meth.generic_params), len(margs)))
        for a in cargs + margs:
            if sig_is_open(a):
                raise DeclError(where, "the generic method instance %s::%s is open" % (meth.owner.full, meth.name))
        key = (meth, cargs, margs)
        if key in self._method_instance_set:
            return
        self._method_instance_set.add(key)
        self.method_instances.append(key)
        if cargs:
            self.note_instance(("inst", meth.owner, cargs), where)
        self.note_instance(substitute(meth.ret, cargs, margs), where)
        for p in meth.params:
            self.note_instance(substitute(p.sig, cargs, margs), where)

    def resolve_method_ref(self, ref, ctx, what):
        """MethodRef -> (owner sig, Method, method args). Overloads need the parameter types, written as the
        declaration writes them (generic parameters by name)."""
        sig = self.resolve(ref.owner, ctx)
        if sig[0] not in ("def", "inst"):
            raise DeclError(ref.where, "%s has no methods" % sig_name(sig))
        cargs = sig[2] if sig[0] == "inst" else ()
        found = [x for x in sig[1].methods if x.name == ref.name]
        if ref.params is not None:
            def matches(x):
                # Names as the user's context sees them; generic parameters as the method's declaration does.
                want = []
                for p in ref.params:
                    try:
                        want.append(self.resolve(p, ctx))
                    except DeclError:
                        want.append(self.resolve(p, self.ctx_of(sig[1], x)))
                return [p.sig for p in x.params] == want
            found = [x for x in found if matches(x)]
        if not found:
            raise DeclError(ref.where, "unknown method %s::%s" % (sig_name(sig), ref.name))
        if len(found) > 1:
            raise DeclError(ref.where, "%s::%s is overloaded; give the parameter types" % (sig_name(sig), ref.name))
        meth = found[0]
        margs = tuple(self.resolve(a, ctx) for a in ref.args)
        if meth.generic_params or margs:
            if len(margs) != len(meth.generic_params):
                raise DeclError(ref.where, "bad generic arity: %s::%s takes %d type argument(s), %d given"
                                % (sig_name(sig), ref.name, len(meth.generic_params), len(margs)))
        for a, r in zip(margs, ref.args):
            if a[0] == "ptr":
                raise DeclError(r.where, "a pointer cannot be a type argument")
        return sig, meth, margs

    def collect_instances(self):
        for asm in self.assemblies:
            for td in asm.types:
                if td.decl is None:
                    continue
                if td.parent is not None:
                    self.note_instance(td.parent, td.where)
                for i in td.interfaces:
                    self.note_instance(i, td.where)
                for f in td.fields:
                    self.note_instance(f.sig, td.where)
                for m in td.methods:
                    self.note_instance(m.ret, m.where)
                    for p in m.params:
                        self.note_instance(p.sig, m.where)
            for ns, ref in asm.decl.instances:
                # Names resolve as inside the namespace the line stands in.
                prefixes = []
                while ns:
                    prefixes.append(ns)
                    ns = ns.rpartition(".")[0]
                sig = self.resolve(ref, (None, None, prefixes + list(asm.decl.usings)))
                if sig[0] != "inst":
                    raise DeclError(ref.where, "'instance' names a generic instance such as List<int32>; %s is not one" % ref)
                if sig_is_open(sig):
                    raise DeclError(ref.where, "'instance %s' is open" % ref)
                self.note_instance(sig, ref.where)
            for ns, ref in asm.decl.method_instances:
                prefixes = []
                while ns:
                    prefixes.append(ns)
                    ns = ns.rpartition(".")[0]
                sig, meth, margs = self.resolve_method_ref(ref, (None, None, prefixes + list(asm.decl.usings)),
                                                           "instance method")
                if not margs:
                    raise DeclError(ref.where, "'instance method' names a generic method with its type arguments, "
                                    "such as Util::Identity<int32>; %s is not generic" % ref)
                if sig_is_open(sig) or any(sig_is_open(a) for a in margs):
                    raise DeclError(ref.where, "'instance method %s' is open" % ref)
                self.note_method_instance(meth, sig[2] if sig[0] == "inst" else (), margs, ref.where)

    def shared_args(self, args):
        """Reference type arguments share code: they become System.Object."""
        return self.shared_form(("inst", None, tuple(args)))[2]

    def shared_form(self, sig):
        """Reference type arguments share code: they become System.Object."""
        if sig[0] != "inst":
            return sig
        obj = ("def", self.core["System.Object"]) if "System.Object" in self.core else None
        args = []
        for a in sig[2]:
            if obj is not None and sig_is_reference(a):
                args.append(obj)
            elif a[0] == "inst":
                args.append(self.shared_form(a))
            else:
                args.append(a)
        return ("inst", sig[1], tuple(args))

    def number(self):
        for td in self.typedefs:
            rid = td.index - td.assembly.types[0].index + 1
            td.token = 0x02000000 | rid
            if td.generic_params:
                td.container = len(self.containers)
                first = len(self.gparams)
                for gp in td.generic_params:
                    gp.index = len(self.gparams)
                    self.gparams.append(gp)
                self.containers.append((td.index, len(td.generic_params), 0, first))
            td.first_field = len(self.fields) if td.fields else -1
            for f in td.fields:
                f.index = len(self.fields)
                f.token = 0x04000000 | (f.index + 1)
                self.fields.append(f)
            td.first_method = len(self.methods) if td.methods else -1
            for m in td.methods:
                m.index = len(self.methods)
                m.token = 0x06000000 | m.index
                self.methods.append(m)
                m.first_param = len(self.params) if m.params else -1
                for p in m.params:
                    p.index = len(self.params)
                    p.token = 0x08000000 | (p.index + 1)
                    self.params.append(p)
                if m.generic_params:
                    m.container = len(self.containers)
                    first = len(self.gparams)
                    for gp in m.generic_params:
                        gp.index = len(self.gparams)
                        self.gparams.append(gp)
                    self.containers.append((m.index, len(m.generic_params), 1, first))
            td.first_property = len(self.properties) if td.properties else -1
            for p in td.properties:
                p.token = 0x17000000 | (len(self.properties) + 1)
                self.properties.append(p)
            td.first_event = len(self.events) if td.events else -1
            for e in td.events:
                e.token = 0x14000000 | (len(self.events) + 1)
                self.events.append(e)
            td.first_nested = len(self.nested) if td.nested else -1
            for n in td.nested:
                self.nested.append(n)
            td.first_interface = len(self.interfaces) if td.interfaces else -1
            for i in td.interfaces:
                self.interfaces.append(i)

    def literal(self, text):
        if text not in self._literal_index:
            self._literal_index[text] = len(self.literals)
            self.literals.append(text)
        return self._literal_index[text]

    def field_ref(self, sig, number):
        key = (sig, number)
        if key not in self._field_ref_index:
            self._field_ref_index[key] = len(self.field_refs)
            self.field_refs.append(key)
        return self._field_ref_index[key]


def method_keys_names(keys):
    return {k[0] for k in keys}
