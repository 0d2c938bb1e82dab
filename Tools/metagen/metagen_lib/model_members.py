"""Members: bases, fields, methods, properties and events of every declared type, and constants checked
against their types."""

from .errors import DeclError
from .kinds import *  # noqa: F401,F403
from .records import *  # noqa: F401,F403
from .sigs import *  # noqa: F401,F403


class MemberDeclaration:
    """Resolves bases and declares the members of every type once all types are known."""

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
            under = bases[0] if bases else DefSig(self._core_or_fail("System.Int32", td.where))
            if not isinstance(under, DefSig) or sig_kind(under) not in (K_I1, K_U1, K_I2, K_U2, K_I4, K_U4, K_I8, K_U8, K_CHAR, K_BOOL):
                raise DeclError(td.where, "the underlying type of enum %s must be an integral type" % td.full)
            td.underlying = under
            td.parent = DefSig(self._core_or_fail("System.Enum", td.where))
            return
        for i, b in enumerate(bases):
            if not isinstance(b, NAMED):
                raise DeclError(decl.bases[i].where, "%s cannot derive from %s" % (td.full, sig_name(b)))
        if td.is_interface:
            for b in bases:
                if not b.td.is_interface:
                    raise DeclError(td.where, "interface %s can only extend interfaces; %s is not one" % (td.full, sig_name(b)))
            td.interfaces = bases
            return
        parent = None
        if bases and not bases[0].td.is_interface:
            parent = bases[0]
            bases = bases[1:]
        for b in bases:
            if not b.td.is_interface:
                raise DeclError(td.where, "%s: the base class %s must come first, and only one" % (td.full, sig_name(b)))
        if len(set(bases)) != len(bases):
            raise DeclError(td.where, "%s lists an interface twice" % td.full)
        td.interfaces = bases
        if td.kind == "struct":
            if parent is not None:
                raise DeclError(td.where, "struct %s cannot have a base class" % td.full)
            if td.full != "System.ValueType" and td.full != "System.Enum":
                parent = DefSig(self._core_or_fail("System.ValueType", td.where))
        if td.kind == "class" and parent is None and td.full != "System.Object":
            parent = DefSig(self._core_or_fail("System.Object", td.where))
        if parent is not None:
            ptd = parent.td
            if ptd.is_value:
                raise DeclError(td.where, "%s cannot derive from the value type %s" % (td.full, ptd.full))
            if ptd.decl is not None and ("sealed" in ptd.decl.modifiers or "static" in ptd.decl.modifiers) \
                    and td.full not in ("System.ValueType", "System.Enum"):
                raise DeclError(td.where, "%s cannot derive from the sealed class %s" % (td.full, ptd.full))
            if sig_is_open(parent) and not td.is_generic and td.declaring is None:
                raise DeclError(td.where, "the base class of %s names an unknown generic parameter" % td.full)
        td.parent = parent

    def _check_hierarchy(self, td):
        seen = set()
        t = td
        while t is not None:
            if t in seen:
                raise DeclError(td.where, "%s derives from itself" % td.full)
            seen.add(t)
            t = t.parent.td if t.parent is not None else None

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
                f = Field(td, name, DefSig(td), FA_PUBLIC | FA_STATIC | FA_LITERAL | FA_HASDEFAULT, None)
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
        # [NonSerialized] is carried by the field's flags, as the serializers read them.
        if any(a.type_ref.name in ("NonSerialized", "NonSerializedAttribute", "System.NonSerializedAttribute")
               for a in member.attributes):
            flags |= FA_NOTSERIALIZED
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
        if not (isinstance(s, DefSig) and (s.td.is_value or sig_kind(s) in PRIMITIVE_LAYOUT)):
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
            else DefSig(self._core_or_fail("System.Void", decl.where))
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
                if isinstance(s, NAMED) and s.td.is_value and not (isinstance(s, DefSig) and s.td.core_kind is not None):
                    visit(s.td, f.decl.where if f.decl else td.where)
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
        if isinstance(sig, DefSig) and sig.td.is_enum:
            td = sig.td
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


def method_keys_names(keys):
    return {k[0] for k in keys}

