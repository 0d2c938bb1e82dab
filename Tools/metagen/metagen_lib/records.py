"""The declared things of a set once resolved: types, their members, assemblies."""

import re

from .kinds import FA_STATIC, FA_LITERAL, MA_STATIC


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
