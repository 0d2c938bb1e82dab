"""Everything indexed that the metadata file and the generated C++ share: the type table, custom
attributes, usage lists, code and invoker tables, and the layout that the mirror structs must have."""

from .errors import DeclError
from . import model as M
from .sigs import (ArraySig, DefSig, ELEMENT, InstSig, NAMED, PtrSig, SzArraySig, VarSig, sig_is_open,
                   sig_is_reference, sig_kind, sig_mangled, sig_name, substitute)


def align_up(value, alignment):
    return (value + alignment - 1) // alignment * alignment


class Tables:
    def __init__(self, model):
        self.m = model
        self.types = []  # (sig, attrs, byref)
        self._type_index = {}
        self.generic_classes = []  # inst sigs
        self._gc_index = {}
        self.insts = []  # tuples of sigs
        self._inst_index = {}
        # (method def index, class inst index, method inst index); entry 0 is empty (method definition 0, no
        # instantiations), as an encoded method index 0 means no method whatever its kind.
        self.method_specs = [(0, -1, -1)]
        self.generic_method_table = []  # (spec index, code index, invoker index)
        self.generic_code = []  # (C++ symbol, method, owner sig, class args, method args)
        self.code = []  # C++ symbols, by method-pointer index
        self.invokers = []  # shapes
        self._invoker_index = {}
        self.cattr_gens = [None]  # index 0: none; else (list of resolved attribute uses)
        self.layouts = {}
        self.shared_instances = []  # shared instance sigs that get code
        self._spec_index = {}
        self.exact_method_uses = []  # (method, class args, method args) named by usage slots

    # ---- types ---------------------------------------------------------------------------------------------

    def type_index(self, sig, attrs=0, byref=False):
        key = (sig, attrs, byref)
        if key not in self._type_index:
            # Element and argument types first, so the table reads bottom-up.
            if isinstance(sig, ELEMENT):
                self.type_index(sig.element)
            if isinstance(sig, InstSig):
                self.generic_class(sig)
            self._type_index[key] = len(self.types)
            self.types.append(key)
        return self._type_index[key]

    def generic_class(self, sig):
        if sig not in self._gc_index:
            self.inst(sig.args)
            self._gc_index[sig] = len(self.generic_classes)
            self.generic_classes.append(sig)
        return self._gc_index[sig]

    def inst(self, args):
        if args not in self._inst_index:
            for a in args:
                self.type_index(a)
            self._inst_index[args] = len(self.insts)
            self.insts.append(args)
        return self._inst_index[args]

    # ---- build ---------------------------------------------------------------------------------------------

    def build(self):
        m = self.m
        for td in m.typedefs:
            td.byval = self.type_index(DefSig(td))
            td.byref = self.type_index(DefSig(td), 0, True)
        for td in m.typedefs:
            td.parent_index = self.type_index(td.parent) if td.parent is not None else -1
            td.declaring_index = self.type_index(DefSig(td.declaring)) if td.declaring is not None else -1
            td.element_index = self.type_index(td.underlying) if td.is_enum else td.byval
            td.interface_indexes = [self.type_index(i) for i in td.interfaces]
            for f in td.fields:
                f.type_index = self.type_index(f.sig, f.flags & 0xFFFF)
            for meth in td.methods:
                meth.ret_index = self.type_index(meth.ret)
                for p in meth.params:
                    p.type_index = self.type_index(p.sig, p.flags & 0xFFFF, p.byref)
            for p in td.properties:
                p.type_index = self.type_index(p.sig)
            for e in td.events:
                e.type_index = self.type_index(e.sig)
        for sig in m.instances:
            self.type_index(sig)
        self._layout_all()
        self._code()
        self._vtables()
        self._custom_attributes()
        self._marshaling_wrappers()
        self._marshal_refusals()
        self._usages()
        self._defaults()

    # ---- code and invokers ---------------------------------------------------------------------------------

    def invoker(self, shape):
        if shape not in self._invoker_index:
            self._invoker_index[shape] = len(self.invokers)
            self.invokers.append(shape)
        return self._invoker_index[shape]

    def shape_of(self, meth, args=(), margs=()):
        ret = self.ctype(substitute(meth.ret, args, margs))
        params = tuple(self.ctype(substitute(p.sig, args, margs), p.byref) for p in meth.params)
        # Every pointer travels the same way through an invoker.
        norm = lambda t: "void*" if t.endswith("*") else t
        return (norm(ret), tuple(norm(p) for p in params))

    def _code(self):
        m = self.m
        symbols = {}

        def claim(symbol, where):
            if symbol in symbols:
                raise DeclError(where, "body symbol %s is used by two methods (the other at %s:%d); "
                                "give one an explicit '= Symbol'" % (symbol, symbols[symbol][0], symbols[symbol][1]))
            symbols[symbol] = where

        self._note_usage_instances()
        for meth in m.methods[1:]:
            if not meth.has_code or meth.owner.is_generic or meth.generic_params:
                continue
            claim(meth.base_symbol, meth.where)
            meth.pointer_index = len(self.code)
            self.code.append(meth.base_symbol)
            meth.invoker_index = self.invoker(self.shape_of(meth))
        # Methods of generic types get code per shared instance: reference type arguments share the code
        # of the System.Object instance.
        seen = set()
        shared_code = {}  # (method, shared class args, shared method args) -> (code index, invoker index)
        for sig in m.instances:
            shared = m.shared_form(sig)
            if shared in seen:
                continue
            seen.add(shared)
            td = shared.td
            if not any(meth.has_code and not meth.generic_params for meth in td.methods):
                continue
            self.shared_instances.append(shared)
            m.note_instance(shared, td.where)
            self.type_index(shared)
            ci = self.inst(shared.args)
            for meth in td.methods:
                if not meth.has_code or meth.generic_params:
                    continue
                symbol = meth.base_symbol + "_" + "_".join(sig_mangled(a) for a in shared.args)
                claim(symbol, meth.where)
                spec = self.method_spec(meth.index, ci)
                code_index = len(self.generic_code)
                self.generic_code.append((symbol, meth, shared, shared.args, ()))
                invoker = self.invoker(self.shape_of(meth, shared.args))
                self.generic_method_table.append((spec, code_index, invoker))
                shared_code[(meth, shared.args, ())] = (code_index, invoker)
        # Generic method instances: one body per shared instance (class and method arguments both shared).
        # The shared instance's method spec and each exact instance's own spec name that body in the
        # generic-method table, so an exact instance finds its code without sharing at run time.
        for meth, cargs, margs in list(m.method_instances):
            if not meth.has_code:
                continue
            scargs, smargs = m.shared_args(cargs), m.shared_args(margs)
            key = (meth, scargs, smargs)
            if key not in shared_code:
                if scargs:
                    m.note_instance(InstSig(meth.owner, scargs), meth.where)
                m.note_method_instance(meth, scargs, smargs, meth.where)
                owner = InstSig(meth.owner, scargs) if scargs else DefSig(meth.owner)
                symbol = meth.base_symbol + "_" + "_".join(sig_mangled(a) for a in scargs + smargs)
                claim(symbol, meth.where)
                spec = self.method_spec(meth.index, self.inst(scargs) if scargs else -1, self.inst(smargs))
                code_index = len(self.generic_code)
                self.generic_code.append((symbol, meth, owner, scargs, smargs))
                invoker = self.invoker(self.shape_of(meth, scargs, smargs))
                self.generic_method_table.append((spec, code_index, invoker))
                shared_code[key] = (code_index, invoker)
            self._exact_entry(meth, cargs, margs, shared_code[key])
        # Methods of generic type instances named by usage slots find their shared body the same way.
        for meth, cargs, margs in self.exact_method_uses:
            key = (meth, m.shared_args(cargs), m.shared_args(margs))
            if key in shared_code:
                self._exact_entry(meth, cargs, margs, shared_code[key])
        for sig in m.instances:
            self.type_index(sig)
        self._layout_all()

    def _exact_entry(self, meth, cargs, margs, code):
        spec = self.method_spec(meth.index, self.inst(cargs) if cargs else -1, self.inst(margs) if margs else -1)
        entry = (spec, code[0], code[1])
        if not any(e[0] == spec for e in self.generic_method_table):
            self.generic_method_table.append(entry)

    def method_spec(self, method_index, class_inst, method_inst=-1):
        key = (method_index, class_inst, method_inst)
        if key not in self._spec_index:
            self._spec_index[key] = len(self.method_specs)
            self.method_specs.append(key)
        return self._spec_index[key]

    # ---- virtual tables ------------------------------------------------------------------------------------
    # Entries are (method, owner sig): the owner is the type whose method fills the slot, as seen from the
    # class (a generic base appears as its instance), so a slot of an inherited instance method is written
    # as a method spec.

    def _vtables(self):
        self.vtables = {}
        for td in self.m.typedefs:
            if td.decl is not None:
                self._vtable(td)
        # An interface a class reaches only through one it lists (a generic one's instance, such as the
        # collection of pairs a dictionary interface extends) is named by no declaration: it gets its type
        # entry here, before the interface offsets refer to it.
        for td in self.m.typedefs:
            for iface, _ in self.vtables.get(td, ([], []))[1]:
                self.type_index(iface)
        # A slot inherited from a generic base instance names a method spec, which may be one no body or
        # usage names (a base over the derived class's own parameters): it is made here, so the
        # registration's spec table, written before the metadata file, holds it.
        self._encoded_vtables = {}
        for td in self.m.typedefs:
            self._encoded_vtables[td] = self._encode_vtable(td)

    def _signature(self, meth, args):
        return (meth.name, tuple((substitute(p.sig, args), p.byref) for p in meth.params), len(meth.generic_params))

    def _vtable(self, td):
        if td in self.vtables:
            return self.vtables[td]
        self.vtables[td] = ([], [])  # a cycle cannot happen: the hierarchy was checked
        self_sig = DefSig(td) if not td.is_generic else InstSig(td, tuple(VarSig(gp) for gp in td.generic_params))
        if td.is_interface:
            entries = []
            for meth in td.methods:
                if meth.flags & M.MA_VIRTUAL:
                    meth.slot = len(entries)
                    entries.append((meth, self_sig))
            self.vtables[td] = (entries, [])
            return self.vtables[td]
        entries, offsets = [], []
        if td.parent is not None:
            parent_entries, parent_offsets = self._vtable(td.parent.td)
            args = td.parent.args
            for meth, owner in parent_entries:
                entries.append((meth, substitute(owner, args)))
            for iface, offset in parent_offsets:
                offsets.append((substitute(iface, args), offset))
        own_args = self_sig.args
        for meth in td.methods:
            if not meth.flags & M.MA_VIRTUAL or meth.flags & M.MA_STATIC:
                continue
            if meth.flags & M.MA_NEWSLOT:
                meth.slot = len(entries)
                entries.append((meth, self_sig))
                continue
            wanted = self._signature(meth, own_args)
            for i in range(len(entries) - 1, -1, -1):
                base, owner = entries[i]
                base_args = owner.args
                if self._signature(base, base_args) == wanted:
                    if base.flags & M.MA_FINAL:
                        raise DeclError(meth.where, "%s::%s cannot override the sealed %s::%s"
                                        % (td.full, meth.name, base.owner.full, base.name))
                    # The base method may fill interface slots as well as its own: the override takes
                    # every entry of it, and names the slot the base method opened.
                    meth.slot = base.slot if base.slot is not None and entries[base.slot][0] is base else i
                    for j, (other, _) in enumerate(entries):
                        if other is base:
                            entries[j] = (meth, self_sig)
                    break
            else:
                raise DeclError(meth.where, "%s::%s%s is marked override but no base class has a virtual method to override"
                                % (td.full, meth.name, self.m.param_text(meth)))
        # Interfaces the class lists, with the interfaces they extend, each once.
        listed = []

        def add(iface):
            if iface in listed:
                return
            listed.append(iface)
            iargs = iface.args
            for base in iface.td.interfaces:
                add(substitute(base, iargs))

        for iface in td.interfaces:
            add(iface)
        known = [i for i, _ in offsets]
        for iface in listed:
            if iface in known:
                continue
            offsets.append((iface, len(entries)))
            itd = iface.td
            iargs = iface.args
            for imeth, _ in self._vtable(itd)[0]:
                wanted = self._signature(imeth, iargs)
                impl = self._implementation(td, entries, own_args, itd, wanted)
                if impl is None:
                    raise DeclError(td.where, "%s does not implement %s::%s%s" % (
                        td.full, sig_name(iface), imeth.name,
                        "(" + ",".join(sig_name(s) + ("&" if r else "") for s, r in wanted[1]) + ")"))
                # A method of the class that first gets its slot here records it: a call through the method
                # record finds the implementation in that slot.
                if impl[0].owner is td and impl[0].slot is None:
                    impl[0].slot = len(entries)
                entries.append(impl)
        self.vtables[td] = (entries, offsets)
        return self.vtables[td]

    def _implementation(self, td, entries, own_args, itd, wanted):
        name, params, arity = wanted
        explicit = {itd.simple + "." + name, itd.full.replace("/", ".") + "." + name}
        # An explicit implementation first, then a public instance method of the class, then an inherited
        # virtual one.
        for meth in td.methods:
            if meth.name in explicit and self._signature(meth, own_args)[1:] == (params, arity):
                self._make_interface_slot(meth)
                return (meth, DefSig(td) if not td.is_generic else InstSig(td, own_args))
        for meth in td.methods:
            if meth.flags & M.MA_STATIC or (meth.flags & 0x7) != 0x6:
                continue
            if self._signature(meth, own_args) == wanted:
                self._make_interface_slot(meth)
                return (meth, DefSig(td) if not td.is_generic else InstSig(td, own_args))
        for i in range(len(entries) - 1, -1, -1):
            base, owner = entries[i]
            base_args = owner.args
            if self._signature(base, base_args) == wanted:
                return (base, owner)
        return None

    def _make_interface_slot(self, meth):
        # A plain public method that implements an interface method becomes virtual and final, as a C#
        # compiler would emit it.
        if not meth.flags & M.MA_VIRTUAL:
            meth.flags |= M.MA_VIRTUAL | M.MA_FINAL | M.MA_NEWSLOT

    def vtable_encoded(self, td):
        return self._encoded_vtables[td]

    def _encode_vtable(self, td):
        entries, offsets = self.vtables.get(td, ([], []))
        encoded = []
        for meth, owner in entries:
            if isinstance(owner, InstSig) and not (owner.td is td and td.is_generic):
                spec = self.method_spec(meth.index, self.inst(owner.args))
                encoded.append((6 << 29) | spec)
            else:
                encoded.append(meth.index)
        return encoded, [(self.type_index(i), o) for i, o in offsets]

    # ---- C++ types and layout ------------------------------------------------------------------------------

    def ctype(self, sig, byref=False):
        if byref:
            return self.ctype(sig) + "*"
        if isinstance(sig, DefSig):
            td = sig.td
            k = sig_kind(sig)
            if k == M.K_VOID:
                return "void"
            if k in M.PRIMITIVE_LAYOUT:
                return M.PRIMITIVE_LAYOUT[k][2]
            if k == M.K_STRING:
                return "TravikString*"
            if k == M.K_OBJECT or td.is_interface:
                return "TravikObject*"
            if td.is_enum:
                return self.ctype(td.underlying)
            if td.is_value:
                return td.mangled + "_t"
            return td.mangled + "_o*"
        if isinstance(sig, InstSig):
            td = sig.td
            if td.is_interface:
                return "TravikObject*"
            return sig_mangled(sig) + ("_t" if td.is_value else "_o*")
        if isinstance(sig, (SzArraySig, ArraySig)):
            return "TravikArray*"
        if isinstance(sig, PtrSig):
            inner = self.ctype(sig.element)
            return inner + "*"
        raise DeclError(None, "internal: no C++ type for an open generic parameter")

    def value_layout(self, sig):
        """(size, alignment) of a value stored inline: a field, an array element, an unboxed value."""
        k = sig_kind(sig)
        if k in M.PRIMITIVE_LAYOUT:
            return M.PRIMITIVE_LAYOUT[k][:2]
        if isinstance(sig, NAMED) and sig.td.is_value:
            if isinstance(sig, DefSig) and sig.td.is_enum:
                return self.value_layout(sig.td.underlying)
            lay = self.layout(sig)
            return lay["size"], lay["align"]
        return 8, 8

    # Kinds whose managed bytes are also their native form. bool and char are not among them: their native
    # form depends on how they are marshalled.
    BLITTABLE_KINDS = {M.K_I1, M.K_U1, M.K_I2, M.K_U2, M.K_I4, M.K_U4, M.K_I8, M.K_U8, M.K_R4, M.K_R8, M.K_I, M.K_U}

    def is_blittable(self, sig):
        """Whether a value of this type is copied unchanged to and from native code: the blittable primitives,
        pointers, enums over a blittable integer, and structs (and their closed instances) whose instance fields
        are all blittable. Classes, strings, arrays and open generic types are not."""
        if isinstance(sig, PtrSig):
            return True
        if not isinstance(sig, NAMED) or sig_is_open(sig):
            return False
        td = sig.td
        if td.core_kind is not None:
            return td.core_kind in self.BLITTABLE_KINDS
        if td.is_enum:
            return sig_kind(td.underlying) in self.BLITTABLE_KINDS
        if td.kind != "struct" or (isinstance(sig, DefSig) and td.is_generic):
            return False
        return all(self.is_blittable(substitute(f.sig, sig.args)) for f in td.fields if not f.is_static)

    def layout(self, sig):
        """Field offsets, sizes and alignment that the compiler must give the mirror structs."""
        if sig in self.layouts:
            return self.layouts[sig]
        td = sig.td
        args = sig.args
        lay = {"fields": {}, "statics": {}, "threadstatics": {}}
        self.layouts[sig] = lay
        inst_fields = [f for f in td.fields if not f.is_static]
        if td.is_value:
            offset, align = 0, 1
            pack = td.decl.pack if td.decl is not None else 0
            for f in inst_fields:
                size, a = self.value_layout(substitute(f.sig, args))
                if pack:
                    a = min(a, pack)
                offset = align_up(offset, a)
                lay["fields"][f] = offset
                offset += size
                align = max(align, a)
            lay["size"] = max(1, align_up(offset, align))
            lay["align"] = align
            lay["instance"] = M.HEADER_SIZE + lay["size"]
        else:
            if td.parent is not None:
                parent = self.layout(substitute(td.parent, args))
                offset, align = parent["actual"], parent["align"]
            else:
                offset, align = M.HEADER_SIZE, 8
            for f in inst_fields:
                size, a = self.value_layout(substitute(f.sig, args))
                offset = align_up(offset, a)
                lay["fields"][f] = offset
                offset += size
                align = max(align, a)
            lay["actual"] = offset
            lay["align"] = align
            lay["instance"] = align_up(offset, align)
        for key, pick in (("statics", lambda f: f.is_static and not f.is_literal and not f.is_thread_static),
                          ("threadstatics", lambda f: f.is_thread_static)):
            offset, align = 0, 1
            for f in td.fields:
                if not pick(f):
                    continue
                size, a = self.value_layout(substitute(f.sig, args))
                offset = align_up(offset, a)
                lay[key][f] = offset
                offset += size
                align = max(align, a)
            lay[key + "_size"] = align_up(offset, align) if offset else 0
        return lay

    def _layout_all(self):
        for td in self.m.typedefs:
            if td.decl is not None and not td.is_generic:
                self.layout(DefSig(td))
        for sig in self.m.instances:
            self.layout(sig)

    # ---- custom attributes ---------------------------------------------------------------------------------

    def _attribute_owners(self):
        m = self.m
        for asm in m.assemblies:
            # Assembly attributes are kept on the image's "<Module>" type.
            yield asm.types[0], asm.decl.attributes, asm.decl.where, asm.types[0]
            for td in asm.types:
                if td.decl is None:
                    continue
                yield td, td.decl.attributes, td.where, td
                for f in td.fields:
                    attrs = f.decl.attributes if f.decl is not None else getattr(f, "attrs_decl", [])
                    yield f, attrs, td.where, td
                for meth in td.methods:
                    yield meth, meth.decl.attributes, meth.where, td
                    for p in meth.params:
                        yield p, p.decl.attributes if p.decl is not None else [], meth.where, td
                for p in td.properties:
                    yield p, p.decl.attributes, p.decl.where, td
                for e in td.events:
                    yield e, e.decl.attributes, e.decl.where, td

    def _custom_attributes(self):
        m = self.m
        attribute_base = m.core.get("System.Attribute")
        for owner, uses, where, ctx_td in self._attribute_owners():
            if not uses:
                owner.cattr = 0
                continue
            resolved = []
            for use in uses:
                ctx = m.ctx_of(ctx_td) if ctx_td.decl is not None else (None, None, ctx_td.assembly.decl.usings)
                sig = self._resolve_attribute_type(use, ctx)
                td = sig.td
                if attribute_base is not None:
                    t = td
                    while t is not None and t is not attribute_base:
                        t = t.parent.td if t.parent is not None else None
                    if t is None:
                        raise DeclError(use.where, "%s is not an attribute class (it does not derive from System.Attribute)" % td.full)
                if td.decl is not None and "abstract" in td.decl.modifiers:
                    raise DeclError(use.where, "attribute %s is abstract" % td.full)
                ctors = [x for x in td.methods if x.name == ".ctor" and len(x.params) == len(use.args)]
                ctor, values = None, None
                errors = []
                for c in ctors:
                    try:
                        values = [self._attribute_value(v, p.sig, "argument %d of %s" % (i + 1, td.full), ctx)
                                  for i, (v, p) in enumerate(zip(use.args, c.params))]
                        ctor = c
                        break
                    except DeclError as e:
                        errors.append(e)
                if ctor is None:
                    if errors:
                        raise errors[0]
                    raise DeclError(use.where, "attribute %s has no constructor taking %d argument(s)" % (td.full, len(use.args)))
                if not ctor.has_code or ctor.engine_icall:
                    raise DeclError(use.where, "the constructor of attribute %s has no C++ body" % td.full)
                named = []
                for key, v in use.named:
                    target = self._named_target(td, key)
                    if target is None:
                        raise DeclError(use.where, "attribute %s has no field or settable property %s" % (td.full, key))
                    tsig = target.sig
                    named.append((target, self._attribute_value(v, tsig, "%s of %s" % (key, td.full), ctx)))
                resolved.append((sig, ctor, values, named))
            owner.attribute_names = {sig.td.name for sig, _, _, _ in resolved}
            owner.cattr = len(self.cattr_gens)
            self.cattr_gens.append(resolved)

    # ---- platform-invoke wrappers --------------------------------------------------------------------------

    # Marks, by class name in any namespace: a static method native code may call through a function
    # pointer, and a delegate class whose delegates may be made from a native function pointer.
    REVERSE_CALL_ATTRIBUTE = "MonoPInvokeCallbackAttribute"
    NATIVE_DELEGATE_ATTRIBUTE = "UnmanagedFunctionPointerAttribute"

    def _marshaling_wrappers(self):
        """Numbers the reverse-call wrappers (one per marked method) and the managed-to-native delegate wrappers
        (one per marked delegate class). Both pass their arguments on unchanged, so only blittable types, and
        references to them, may cross."""
        m = self.m
        self.reverse_wrappers = []
        self.delegate_wrappers = []
        delegate_base = m.core.get("System.Delegate")
        for meth in m.methods[1:]:
            meth.reverse_index = -1
            if self.REVERSE_CALL_ATTRIBUTE not in getattr(meth, "attribute_names", ()):
                continue
            label = "%s::%s" % (meth.owner.full, meth.name)
            if not meth.is_static:
                raise DeclError(meth.where, "%s: only a static method can be called from native code" % label)
            if meth.generic_params or meth.owner.is_generic:
                raise DeclError(meth.where, "%s: a generic method cannot be called from native code" % label)
            if not meth.has_code:
                raise DeclError(meth.where, "%s: a method called from native code needs a body" % label)
            self._check_native_signature(meth, label)
            meth.reverse_index = len(self.reverse_wrappers)
            self.reverse_wrappers.append(meth)
        for td in m.typedefs:
            td.delegate_wrapper_index = -1
            if td.decl is None or self.NATIVE_DELEGATE_ATTRIBUTE not in getattr(td, "attribute_names", ()):
                continue
            t = td
            while t is not None and t is not delegate_base:
                t = t.parent.td if t.parent is not None else None
            if t is None or td is delegate_base:
                raise DeclError(td.where, "%s: only a delegate class can call native code" % td.full)
            if td.is_generic:
                raise DeclError(td.where, "%s: a generic delegate class cannot call native code" % td.full)
            invokes = [x for x in td.methods if x.name == "Invoke" and not x.is_static]
            if len(invokes) != 1:
                raise DeclError(td.where, "%s: a delegate class that calls native code declares one Invoke method, "
                                "whose parameters it passes on" % td.full)
            self._check_native_signature(invokes[0], "%s::Invoke" % td.full, converts=True)
            td.invoke = invokes[0]
            td.delegate_wrapper_index = len(self.delegate_wrappers)
            self.delegate_wrappers.append(td)

    def _marshal_refusals(self):
        """The value types (and the classes laid out in sequence) of this set that cannot cross to native code
        by value, each with the refusal its
        generated marshalling raises: the first instance field that is a reference (a string, carried as a
        native text, and a delegate, carried as a function pointer, are not refused), or a record of this kind
        held by value. Generic definitions are left out: their layout depends on their arguments."""
        m = self.m
        delegate_base = m.core.get("System.MulticastDelegate")
        self.marshal_refusals = []
        found = {}

        def is_delegate(td):
            while td is not None:
                if td is delegate_base:
                    return True
                td = td.parent.td if td.parent is not None else None
            return False

        def refusal(td):
            if td in found:
                return found[td]
            found[td] = None  # a record cannot hold itself by value; this ends any walk that tries
            text = None
            for f in td.fields:
                if f.is_static:
                    continue
                sig = f.sig
                if sig_is_reference(sig) and sig_kind(sig) != M.K_STRING and not (
                        isinstance(sig, NAMED) and is_delegate(sig.td)):
                    text = ("Cannot marshal field '%s' of type '%s': Reference type field marshaling is not "
                            "supported." % (f.name, td.name))
                    break
                if isinstance(sig, DefSig) and sig.td.is_value and not sig.td.is_enum and refusal(sig.td):
                    text = "Cannot marshal field '%s' of type '%s'." % (f.name, td.name)
                    break
            found[td] = text
            return text

        for td in m.typedefs:
            td.marshaling_index = -1
            formatted = td.is_value or (td.decl is not None and "sequential" in td.decl.modifiers)
            if td.decl is None or not formatted or td.is_enum or td.is_generic or td.core_kind is not None:
                continue
            text = refusal(td)
            if text is not None:
                td.marshaling_index = len(self.marshal_refusals)
                self.marshal_refusals.append((td, text))

    def crosses_converted(self, sig, byref=False):
        """A delegate's argument its native function gets converted: a string as a new NUL-terminated UTF-8
        text (freed after the call), a bool as a 32-bit integer."""
        return not byref and sig_kind(sig) in (M.K_STRING, M.K_BOOL)

    def _check_native_signature(self, meth, label, converts=False):
        for p in meth.params:
            if converts and self.crosses_converted(p.sig, p.byref):
                continue
            if not self.is_blittable(p.sig):
                raise DeclError(meth.where, "%s: parameter %s of type %s cannot cross to native code unchanged "
                                "(only blittable types can)" % (label, p.name, sig_name(p.sig)))
        if sig_kind(meth.ret) != M.K_VOID and not self.is_blittable(meth.ret):
            raise DeclError(meth.where, "%s: the return type %s cannot cross from native code unchanged "
                            "(only blittable types can)" % (label, sig_name(meth.ret)))

    def _attribute_value(self, value, sig, what, ctx):
        """A constant, or for typeof(T) a TypeArgument; a System.Type parameter takes typeof or null."""
        m = self.m
        is_type = isinstance(sig, DefSig) and sig.td.full == "System.Type"
        if value.kind == "type":
            if not is_type:
                raise DeclError(value.where, "%s: typeof(...) needs a System.Type, not %s" % (what, sig_name(sig)))
            target = m.resolve(value.value, ctx, allow_void=True)
            if sig_is_open(target):
                raise DeclError(value.where, "%s: typeof(%s) is open" % (what, value.value))
            m.note_instance(target, value.where)
            return TypeArgument(target, self.type_index(target))
        if is_type:
            if value.kind == "null":
                return None
            raise DeclError(value.where, "%s: System.Type takes typeof(...) or null" % what)
        return m.constant(value, sig, what)

    def _resolve_attribute_type(self, use, ctx):
        m = self.m
        ref = use.type_ref
        for name in (ref.name + "Attribute", ref.name):
            try:
                from .parse import TypeRef
                probe = TypeRef(name, ref.args, ref.where)
                probe.suffixes = ref.suffixes
                sig = m.resolve(probe, ctx)
                if not isinstance(sig, DefSig):
                    raise DeclError(ref.where, "attribute %s must be a non-generic class" % ref)
                return sig
            except DeclError as e:
                if "unknown type" not in e.message:
                    raise
        raise DeclError(ref.where, "unknown attribute type '%s'" % ref.name)

    def _named_target(self, td, key):
        t = td
        while t is not None:
            for f in t.fields:
                if f.name == key and not f.is_static and not f.is_literal:
                    return f
            for p in t.properties:
                if p.name == key and p.setter is not None and p.setter.has_code:
                    return p
            t = t.parent.td if t.parent is not None else None
        return None

    # ---- usages --------------------------------------------------------------------------------------------

    def _usages(self):
        m = self.m
        for meth in m.methods[1:]:
            if not meth.decl.uses:
                continue
            aliases = set()
            first = len(m.usage_pairs)
            ctx = m.ctx_of(meth.owner, meth)
            for use in meth.decl.uses:
                if use.alias in aliases:
                    raise DeclError(use.where, "slot %s is used twice in %s" % (use.alias, meth.name))
                aliases.add(use.alias)
                slot_name = meth.base_symbol + "_use_" + use.alias
                if use.kind in ("class", "type"):
                    sig = m.resolve(use.target, ctx)
                    self._closed(sig, use)
                    m.note_instance(sig, use.where)
                    ti = self.type_index(sig)
                    kind = 1 if use.kind == "class" else 2
                    source, ctype = (kind << 29) | ti, "TravikClass*" if kind == 1 else "const TravikType*"
                elif use.kind == "string":
                    source, ctype = (5 << 29) | m.literal(use.target), "TravikString*"
                elif use.kind == "field":
                    owner_ref, name, _ = use.target
                    sig = m.resolve(owner_ref, ctx)
                    self._closed(sig, use)
                    if not isinstance(sig, NAMED):
                        raise DeclError(use.where, "%s has no fields" % sig_name(sig))
                    numbers = [i for i, f in enumerate(sig.td.fields) if f.name == name]
                    if not numbers:
                        raise DeclError(use.where, "unknown field %s::%s" % (sig_name(sig), name))
                    m.note_instance(sig, use.where)
                    self.type_index(sig)
                    source, ctype = (4 << 29) | m.field_ref(sig, numbers[0]), "FieldInfo*"
                else:
                    sig, target, margs = m.resolve_method_ref(use.target, ctx, "use method")
                    if isinstance(sig, DefSig) and not margs:
                        source = (3 << 29) | target.index
                    else:
                        # A method of a generic instance or a generic method instance: a method spec.
                        cargs = sig.args
                        if sig_is_open(sig) or any(sig_is_open(a) for a in margs):
                            raise DeclError(use.where, "a usage slot cannot name an open generic method (%s)"
                                            % use.target)
                        spec = self.method_spec(target.index, self.inst(cargs) if cargs else -1,
                                                self.inst(margs) if margs else -1)
                        source = (6 << 29) | spec
                    ctype = "const MethodInfo*"
                slot = len(m.usage_slots)
                m.usage_slots.append((slot_name, ctype))
                m.usage_pairs.append((slot, source))
            meth.usage_list = len(m.usage_lists)
            m.usage_lists.append((first, len(meth.decl.uses)))

    def _note_usage_instances(self):
        """Before code is assigned: the instances that usage slots name, so that they get code too."""
        m = self.m
        for meth in m.methods[1:]:
            ctx = m.ctx_of(meth.owner, meth)
            for use in meth.decl.uses:
                if use.kind in ("class", "type"):
                    sig = m.resolve(use.target, ctx)
                    self._closed(sig, use)
                    m.note_instance(sig, use.where)
                elif use.kind == "method":
                    sig, target, margs = m.resolve_method_ref(use.target, ctx, "use method")
                    cargs = sig.args
                    if sig_is_open(sig) or any(sig_is_open(a) for a in margs):
                        raise DeclError(use.where, "a usage slot cannot name an open generic method (%s)" % use.target)
                    if margs:
                        m.note_method_instance(target, cargs, margs, use.where)
                    elif cargs:
                        m.note_instance(sig, use.where)
                        self.exact_method_uses.append((target, cargs, ()))

    def _closed(self, sig, use):
        if sig_is_open(sig):
            raise DeclError(use.where, "a usage slot cannot name an open generic type (%s)" % sig_name(sig))

    # ---- defaults ------------------------------------------------------------------------------------------

    def _defaults(self):
        m = self.m
        for f in m.fields:
            if f.data is not None:
                size = self.value_layout(f.sig)[0]
                if len(f.data) != size:
                    raise DeclError(f.decl.where, "field %s: %d byte(s) of initial data for %s, which takes %d"
                                    % (f.name, len(f.data), sig_name(f.sig), size))
                m.field_defaults.append((f.index, self.type_index(f.sig), bytes(f.data)))
            if f.is_literal:
                vsig = f.sig.td.underlying if isinstance(f.sig, DefSig) and f.sig.td.is_enum else f.sig
                m.field_defaults.append((f.index, self.type_index(vsig), encode_constant(vsig, f.const)))
        for p in m.params:
            if p.default is not None or (p.flags & M.PA_HASDEFAULT):
                vsig = p.sig.td.underlying if isinstance(p.sig, DefSig) and p.sig.td.is_enum else p.sig
                m.param_defaults.append((p.index, self.type_index(vsig), encode_constant(vsig, p.default)))


class TypeArgument:
    """A typeof(T) argument of a custom attribute: the type and its index in the type table."""

    def __init__(self, sig, type_index):
        self.sig = sig
        self.type_index = type_index


def encode_constant(sig, value):
    """Bytes as the runtime's blob reader decodes them; None for a null reference."""
    import struct
    k = sig_kind(sig)
    if value is None:
        return None
    if k == M.K_STRING:
        data = value.encode("utf-8")
        return struct.pack("<I", len(data)) + data
    fmt = {M.K_BOOL: "<B", M.K_CHAR: "<H", M.K_I1: "<b", M.K_U1: "<B", M.K_I2: "<h", M.K_U2: "<H",
           M.K_I4: "<i", M.K_U4: "<I", M.K_I8: "<q", M.K_U8: "<Q", M.K_R4: "<f", M.K_R8: "<d"}[k]
    return struct.pack(fmt, int(value) if k not in (M.K_R4, M.K_R8) else value)
