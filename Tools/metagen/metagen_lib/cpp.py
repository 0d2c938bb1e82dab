"""Writes the C++ side: one header per assembly (mirror structs, method prototypes, usage slots) and one
registration unit for the whole set (type table, registration records, invokers, internal-call wrappers,
custom-attribute generators, layout checks)."""

import math
import os
import struct

from .errors import DeclError
from . import model as M
from .sigs import (ArraySig, DefSig, ELEMENT, InstSig, NAMED, PtrSig, SzArraySig, sig_kind, sig_mangled, sig_name,
                   substitute)
from .tables import TypeArgument

CPP_KEYWORDS = set("""alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await co_return co_yield
decltype default delete do double dynamic_cast else enum explicit export extern false float for friend goto if
inline int long mutable namespace new noexcept not not_eq nullptr operator or or_eq private protected public
register reinterpret_cast requires return short signed sizeof static static_assert static_cast struct switch
template this thread_local throw true try typedef typeid typename union unsigned using virtual void volatile
wchar_t while xor xor_eq self method native klass monitor""".split())
# `self`, `method` and `native` are names of the generated code itself; `klass` and `monitor` would hide the
# object header's fields in a mirror struct.


def ident(name):
    text = M.mangle(name)
    if text[:1].isdigit():
        text = "_" + text
    if text in CPP_KEYWORDS:
        text += "_"
    return text


def c_string(data):
    """A C++ string literal of raw bytes (octal escapes keep it byte-exact)."""
    out = ['"']
    for b in data:
        c = chr(b)
        if c in '"\\':
            out.append("\\" + c)
        elif 0x20 <= b < 0x7F and c != "?":
            out.append(c)
        else:
            out.append("\\%03o" % b)
    out.append('"')
    return "".join(out)


class Writer:
    def __init__(self, model, tables, set_name):
        self.m = model
        self.t = tables
        self.set_name = set_name
        self.ns = "travik_generated_" + M.mangle(set_name)

    # ---- helpers -------------------------------------------------------------------------------------------

    def home(self, sig):
        """Index of the assembly whose header holds the mirror of `sig`: the latest one it mentions."""
        if isinstance(sig, DefSig):
            return sig.td.assembly.index
        if isinstance(sig, InstSig):
            return max([sig.td.assembly.index] + [self.home(a) for a in sig.args])
        if isinstance(sig, ELEMENT):
            return self.home(sig.element)
        return 0

    def self_type(self, meth, owner_sig):
        if meth.is_static:
            return "TravikObject*"
        ct = self.t.ctype(owner_sig)
        return ct + "*" if owner_sig.td.is_value else ct

    def prototype(self, meth, symbol, owner_sig, args=(), margs=()):
        ret = self.t.ctype(substitute(meth.ret, args, margs))
        params = ["%s self" % self.self_type(meth, owner_sig)]
        for p in meth.params:
            params.append("%s %s" % (self.t.ctype(substitute(p.sig, args, margs), p.byref), ident(p.name)))
        params.append("const MethodInfo* method")
        return "%s %s(%s)" % (ret, symbol, ", ".join(params))

    def value_literal(self, sig, value):
        k = sig_kind(sig)
        if isinstance(sig, DefSig) and sig.td.is_enum:
            return self.value_literal(sig.td.underlying, value)
        if value is None:
            return "nullptr"
        if isinstance(value, TypeArgument):
            return "static_cast<%s>(travik_codegen_type_object(&g_Types[%d]))" % (self.t.ctype(sig), value.type_index)
        if k == M.K_BOOL:
            return "true" if value else "false"
        if k == M.K_STRING:
            data = value.encode("utf-8")
            return "travik_codegen_string_new(%s, %du)" % (c_string(data), len(data))
        if k in (M.K_R4, M.K_R8):
            if math.isnan(value):
                return "__builtin_nan(\"\")" if k == M.K_R8 else "__builtin_nanf(\"\")"
            if math.isinf(value):
                inf = "__builtin_inf()" if k == M.K_R8 else "__builtin_inff()"
                return inf if value > 0 else "-" + inf
            if k == M.K_R4:
                value = struct.unpack("<f", struct.pack("<f", value))[0]
            return "static_cast<%s>(%s)" % (M.PRIMITIVE_LAYOUT[k][2], float(value).hex())
        ctype = M.PRIMITIVE_LAYOUT[k][2]
        if k == M.K_I8 and value == -2 ** 63:
            return "static_cast<int64_t>(-9223372036854775807LL - 1)"
        suffix = "ULL" if k in (M.K_U8, M.K_U4) else "LL"
        return "static_cast<%s>(%d%s)" % (ctype, value, suffix)

    # ---- headers -------------------------------------------------------------------------------------------

    def write_headers(self, include_dir):
        m, t = self.m, self.t
        buckets = {asm.index: {"values": [], "objects": [], "statics": [], "protos": [], "slots": []}
                   for asm in m.assemblies}
        mirrored = []
        for td in m.typedefs:
            if td.decl is None or td.is_generic:
                continue
            mirrored.append(DefSig(td))
        mirrored.extend(m.instances)
        for sig in mirrored:
            b = buckets[self.home(sig)]
            (b["values"] if sig.td.is_value else b["objects"]).append(sig)
            b["statics"].append(sig)
        for meth in m.methods[1:]:
            if meth.has_code and not meth.owner.is_generic and not meth.generic_params:
                owner_sig = DefSig(meth.owner)
                buckets[meth.owner.assembly.index]["protos"].append(
                    self.prototype(meth, meth.base_symbol, owner_sig))
        for symbol, meth, owner, cargs, margs in t.generic_code:
            home = max([self.home(owner)] + [self.home(a) for a in margs])
            buckets[home]["protos"].append(self.prototype(meth, symbol, owner, cargs, margs))
        slot_owner = {}
        for meth in m.methods[1:]:
            if meth.usage_list >= 0:
                slot_owner[meth.usage_list] = meth
        for list_index, (first, count) in enumerate(m.usage_lists):
            meth = slot_owner[list_index]
            b = buckets[meth.owner.assembly.index]
            b["slots"].append((meth, list_index, m.usage_slots[first:first + count]))

        paths = []
        for asm in m.assemblies:
            b = buckets[asm.index]
            lines = ["// Generated by metagen from the declaration of %s; do not edit." % asm.name, "#pragma once",
                     '#include "TravikCodegen.h"']
            for earlier in m.assemblies[:asm.index]:
                lines.append('#include "%s.h"' % earlier.name)
            lines.append("")
            # Every object mirror may be pointed at before it is complete.
            for sig in b["objects"]:
                lines.append("struct %s_o;" % sig_mangled(sig))
            lines.append("")
            for sig in self._value_order(b["values"]):
                lines.extend(self._value_struct(sig))
            refused = [sig for sig in b["values"] + b["objects"]
                       if isinstance(sig, DefSig) and sig.td.marshaling_index >= 0]
            if refused:
                lines.append("// Platform-invoke marshalling of the records that hold references: to native code, back, and")
                lines.append("// the clean-up. The first two raise the runtime's marshal-directive error; the clean-up does")
                lines.append("// nothing.")
                for sig in refused:
                    lines.extend(self._marshaling_prototype_lines(sig))
                lines.append("")
            for sig in self._object_order(b["objects"]):
                lines.extend(self._object_struct(sig))
            for sig in b["statics"]:
                lines.extend(self._static_structs(sig))
            if b["protos"]:
                lines.append("// Method bodies: written by hand in the form ahead-of-time compiled code takes.")
                for p in b["protos"]:
                    lines.append(p + ";")
                lines.append("")
            for meth, list_index, slots in b["slots"]:
                for name, ctype in slots:
                    lines.append("extern %s %s;" % (ctype, name))
                lines.append("// Fills the usage slots above once, before the body's first use of any of them.")
                lines.append("inline void %s_ResolveUsages() {" % meth.base_symbol)
                lines.append("  static std::atomic<bool> s_Resolved;")
                lines.append("  if (!s_Resolved.load(std::memory_order_acquire)) {")
                lines.append("    travik_codegen_resolve_usages(%du);" % list_index)
                lines.append("    s_Resolved.store(true, std::memory_order_release);")
                lines.append("  }")
                lines.append("}")
                lines.append("")
            path = os.path.join(include_dir, asm.name + ".h")
            write_if_changed(path, "\n".join(lines) + "\n")
            paths.append(path)
        return paths

    @staticmethod
    def _dependencies_first(sigs, dependencies):
        """`sigs` in an order where each comes after those of `dependencies(sig)` that are among them, else
        in the given order: a depth-first walk."""
        present = set(sigs)
        done, order = set(), []

        def visit(sig):
            if sig in done:
                return
            done.add(sig)
            for d in dependencies(sig):
                if d in present:
                    visit(d)
            order.append(sig)

        for s in sigs:
            visit(s)
        return order

    def _value_order(self, sigs):
        # A struct holds the structs of its instance fields by value: they are defined before it.
        def inline_fields(sig):
            return [s for s in (substitute(f.sig, sig.args) for f in sig.td.fields if not f.is_static)
                    if isinstance(s, NAMED) and s.td.is_value]
        return self._dependencies_first(sigs, inline_fields)

    def _object_order(self, sigs):
        # An object mirror derives from its parent's.
        def parent(sig):
            return [substitute(sig.td.parent, sig.args)] if sig.td.parent is not None else []
        return self._dependencies_first(sigs, parent)

    def _fields_of(self, sig, pick):
        td = sig.td
        args = sig.args
        return [(f, substitute(f.sig, args)) for f in td.fields if pick(f)]

    def _value_struct(self, sig):
        name = sig_mangled(sig) + "_t"
        pack = sig.td.decl.pack if sig.td.decl is not None else 0
        lines = ["// %s, unboxed." % sig_name(sig)]
        if pack:
            lines.append("#pragma pack(push, %d)" % pack)
        lines.append("struct %s {" % name)
        for f, s in self._fields_of(sig, lambda f: not f.is_static):
            lines.append("  %s %s;" % (self.t.ctype(s), ident(f.name)))
        lines.append("};")
        if pack:
            lines.append("#pragma pack(pop)")
        lines.append("")
        return lines

    @staticmethod
    def _marshaling_prototypes(sig, named=True):
        name = sig_mangled(sig)
        # A record crosses as its value, a class laid out in sequence as its object.
        kind = name + ("_t" if sig.td.is_value else "_o")
        managed, native = (" managed", " native") if named else ("", "")
        return ["void %s_marshal_pinvoke(const %s&%s, void*%s)" % (name, kind, managed, native),
                "void %s_marshal_pinvoke_back(const void*%s, %s&%s)" % (name, native, kind, managed),
                "void %s_marshal_pinvoke_cleanup(void*%s)" % (name, native)]

    def _marshaling_prototype_lines(self, sig):
        return [p + ";" for p in self._marshaling_prototypes(sig)]

    def _marshaling_functions(self):
        out = []
        for td, text in self.t.marshal_refusals:
            to_native, back, cleanup = self._marshaling_prototypes(DefSig(td), named=False)
            message = '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')
            out.append("// %s cannot cross to native code by value." % td.full)
            out.append("%s { travik_codegen_raise_marshal_directive(%s); }" % (to_native, message))
            out.append("%s { travik_codegen_raise_marshal_directive(%s); }" % (back, message))
            out.append("%s {}" % cleanup)
            out.append("")
        return out

    def _object_struct(self, sig):
        td = sig.td
        args = sig.args
        name = sig_mangled(sig) + "_o"
        if td.parent is not None:
            base = sig_mangled(substitute(td.parent, args)) + "_o"
        else:
            base = "TravikObject"
        lines = ["// %s: the object header comes first, through the base." % sig_name(sig),
                 "struct %s : %s {" % (name, base)]
        for f, s in self._fields_of(sig, lambda f: not f.is_static):
            lines.append("  %s %s;" % (self.t.ctype(s), ident(f.name)))
        lines += ["};", ""]
        return lines

    def _static_structs(self, sig):
        lines = []
        for suffix, pick in (("StaticFields", lambda f: f.is_static and not f.is_literal and not f.is_thread_static),
                             ("ThreadStaticFields", lambda f: f.is_thread_static)):
            fields = self._fields_of(sig, pick)
            if not fields:
                continue
            lines.append("struct %s_%s {" % (sig_mangled(sig), suffix))
            for f, s in fields:
                lines.append("  %s %s;" % (self.t.ctype(s), ident(f.name)))
            lines += ["};", ""]
        return lines

    # ---- registration unit ---------------------------------------------------------------------------------

    def write_registration(self, path):
        m, t = self.m, self.t
        out = ["// Generated by metagen for the metadata set %s; do not edit." % self.set_name,
               "#include <atomic>", "#include <cstddef>", ""]
        for asm in m.assemblies:
            out.append('#include "%s.h"' % asm.name)
        out += ['#include "TravikDelegateRecords.h"', '#include "utils/StartupCallbacks.h"', "",
                "// The mirror structs derive from one another; offsetof on them is what the layout checks read.",
                '#pragma GCC diagnostic ignored "-Winvalid-offsetof"', ""]
        out += self._layout_checks()
        out += self._usage_slot_definitions()
        out += self._icall_wrappers()
        out += self._marshaling_functions()
        out.append("namespace %s {" % self.ns)
        out.append("")
        out += self._type_table()
        out += self._marshaling_wrappers()
        out += self._invokers()
        out += self._attribute_generators()
        out += self._registration_records()
        out.append("}  // namespace %s" % self.ns)
        write_if_changed(path, "\n".join(out) + "\n")

    def _layout_checks(self):
        m, t = self.m, self.t
        out = ["// The runtime lays out generic instances itself with the same natural-alignment rule these pin."]
        sigs = [DefSig(td) for td in m.typedefs if td.decl is not None and not td.is_generic] + list(m.instances)
        for sig in sigs:
            lay = t.layout(sig)
            td = sig.td
            mname = sig_mangled(sig)
            label = sig_name(sig)
            if td.is_value:
                out.append('static_assert(sizeof(%s_t) == %d, "size of %s differs from metagen\'s layout");'
                           % (mname, lay["size"], label))
                out.append('static_assert(alignof(%s_t) == %d, "alignment of %s differs from metagen\'s layout");'
                           % (mname, lay["align"], label))
                for f, off in lay["fields"].items():
                    out.append('static_assert(offsetof(%s_t, %s) == %d, "offset of %s::%s differs from metagen\'s layout");'
                               % (mname, ident(f.name), off, label, f.name))
            else:
                out.append('static_assert(sizeof(%s_o) == %d, "size of %s differs from metagen\'s layout");'
                           % (mname, lay["instance"], label))
                for f, off in lay["fields"].items():
                    out.append('static_assert(offsetof(%s_o, %s) == %d, "offset of %s::%s differs from metagen\'s layout");'
                               % (mname, ident(f.name), off, label, f.name))
            for key, suffix in (("statics", "StaticFields"), ("threadstatics", "ThreadStaticFields")):
                if lay[key]:
                    out.append('static_assert(sizeof(%s_%s) == %d, "static storage of %s differs from metagen\'s layout");'
                               % (mname, suffix, lay[key + "_size"], label))
        string_td = m.core.get("System.String")
        if string_td is not None:
            fields = [f for f in string_td.fields if not f.is_static]
            if len(fields) < 2 or sig_kind(fields[0].sig) != M.K_I4 or sig_kind(fields[1].sig) != M.K_CHAR:
                raise DeclError(string_td.where, "System.String must begin with an int32 length field and a char "
                                "field: the runtime's string record reads them in place")
            out.append("static_assert(offsetof(System_String_o, %s) == offsetof(TravikString, length), "
                       '"System.String must agree with the runtime\'s string record");' % ident(fields[0].name))
            out.append("static_assert(offsetof(System_String_o, %s) == kTravikStringCharsOffset, "
                       '"System.String must agree with the runtime\'s string record");' % ident(fields[1].name))
        out.append("")
        return out

    def _usage_slot_definitions(self):
        out = []
        for name, ctype in self.m.usage_slots:
            out.append("%s %s;" % (ctype, name))
        if out:
            out.append("")
        return out

    def _icall_wrappers(self):
        m, t = self.m, self.t
        out = []
        for meth in m.methods[1:]:
            if not meth.engine_icall:
                continue
            owner_sig = DefSig(meth.owner)
            signature = "%s::%s%s" % (meth.owner.full, meth.name, m.param_text(meth))
            native_params = ([] if meth.is_static else [self.self_type(meth, owner_sig)]) + \
                [t.ctype(p.sig, p.byref) for p in meth.params]
            native_args = ([] if meth.is_static else ["self"]) + [ident(p.name) for p in meth.params]
            ret = t.ctype(meth.ret)
            # The slot holds a function pointer into code that never changes, so relaxed order suffices:
            # two first calls racing both resolve and store the same pointer. The first call goes through
            # an out-of-line resolver, so the wrapper itself is one load, one test and a tail call.
            params = ["%s %s" % (ctype, name) for ctype, name in zip(native_params, native_args)]
            slot = "%s_native" % meth.base_symbol
            resolver = "%s_resolve" % meth.base_symbol
            out.append("typedef %s (*%s_t)(%s);" % (ret, slot, ", ".join(native_params)))
            out.append("static std::atomic<%s_t> %s;" % (slot, slot))
            out.append("// Resolves the native by name; an unregistered one raises and leaves the slot empty.")
            out.append("[[gnu::noinline, gnu::cold]] static %s %s(%s) {" % (ret, resolver, ", ".join(params)))
            out.append("  %s_t native = reinterpret_cast<%s_t>(travik_codegen_resolve_icall(%s));"
                       % (slot, slot, c_string(signature.encode("utf-8"))))
            out.append("  %s.store(native, std::memory_order_relaxed);" % slot)
            out.append("  %snative(%s);" % ("" if ret == "void" else "return ", ", ".join(native_args)))
            out.append("}")
            out.append("// Engine internal call, resolved by name on first use.")
            out.append(self.prototype(meth, meth.base_symbol, owner_sig) + " {")
            if meth.is_static:
                out.append("  (void)self;")
            out.append("  (void)method;")
            out.append("  %s_t native = %s.load(std::memory_order_relaxed);" % (slot, slot))
            out.append("  if (__builtin_expect(native == nullptr, 0)) %s%s(%s);%s"
                       % ("return " if ret != "void" else "", resolver, ", ".join(native_args),
                          "" if ret != "void" else " else"))
            if ret == "void":
                out[-1] = "  if (__builtin_expect(native == nullptr, 0)) {"
                out.append("    %s(%s);" % (resolver, ", ".join(native_args)))
                out.append("    return;")
                out.append("  }")
            out.append("  %snative(%s);" % ("" if ret == "void" else "return ", ", ".join(native_args)))
            out.append("}")
            out.append("")
        return out

    def _marshaling_wrappers(self):
        t = self.t
        out = []
        for i, meth in enumerate(t.reverse_wrappers):
            params = ["%s %s" % (t.ctype(p.sig, p.byref), ident(p.name)) for p in meth.params]
            args = ["nullptr"] + [ident(p.name) for p in meth.params] + ["nullptr"]
            ret = t.ctype(meth.ret)
            out.append("// Native code calls %s::%s here, with the native arguments." % (meth.owner.full, meth.name))
            out.append("%s ReverseCallWrapper%d(%s) {" % (ret, i, ", ".join(params)))
            out.append("  %s%s(%s);" % ("" if ret == "void" else "return ", meth.base_symbol, ", ".join(args)))
            out.append("}")
            out.append("")
        for i, td in enumerate(t.delegate_wrappers):
            invoke = td.invoke
            ret = t.ctype(invoke.ret)
            native, args, texts = [], [], []
            for p in invoke.params:
                name = ident(p.name)
                if t.crosses_converted(p.sig, p.byref) and sig_kind(p.sig) == M.K_STRING:
                    native.append("const char*")
                    args.append("text_" + name)
                    texts.append(name)
                elif t.crosses_converted(p.sig, p.byref):
                    native.append("int32_t")
                    args.append("%s ? 1 : 0" % name)
                else:
                    native.append(t.ctype(p.sig, p.byref))
                    args.append(name)
            out.append("// The code of a %s made from a native function pointer: the delegate is its" % td.full)
            out.append("// own target, and its method record's code is the native function.")
            out.append(self.prototype(invoke, "DelegateWrapper%d" % i, DefSig(td)) + " {")
            out.append("  (void)method;")
            out.append("  typedef %s (*Native)(%s);" % (ret, ", ".join(native)))
            out.append("  const MethodInfo* target = reinterpret_cast<TravikDelegate*>(self)->method;")
            for name in texts:
                out.append("  char* text_%s = travik_codegen_string_to_native(%s);" % (name, name))
            call = "reinterpret_cast<Native>(target->methodPointer)(%s)" % ", ".join(args)
            if not texts:
                out.append("  %s%s;" % ("" if ret == "void" else "return ", call))
            else:
                # The texts live for the call only.
                out.append("  %s%s;" % ("" if ret == "void" else "const %s result = " % ret, call))
                for name in texts:
                    out.append("  travik_codegen_free_native(text_%s);" % name)
                if ret != "void":
                    out.append("  return result;")
            out.append("}")
            out.append("")
        return out

    def _type_table(self):
        m, t = self.m, self.t
        out = ["extern const TravikType g_Types[];", "extern TravikGenericClass g_GenericClasses[];", ""]
        for i, args in enumerate(t.insts):
            out.append("const TravikType* const g_InstArgs%d[] = {%s};"
                       % (i, ", ".join("&g_Types[%d]" % t.type_index(a) for a in args)))
        if t.insts:
            out.append("const TravikGenericInst g_Insts[] = {")
            for i, args in enumerate(t.insts):
                out.append("  {%du, g_InstArgs%d}," % (len(args), i))
            out.append("};")
        out.append("")
        if t.generic_classes:
            out.append("TravikGenericClass g_GenericClasses[] = {")
            for sig in t.generic_classes:
                out.append("  {%d, {&g_Insts[%d], nullptr}, nullptr},  // %s"
                           % (sig.td.index, t.inst(sig.args), sig_name(sig)))
            out.append("};")
        arrays = [(sig, i) for i, (sig, _, _) in enumerate(t.types) if isinstance(sig, ArraySig)]
        for sig, i in arrays:
            out.append("const TravikArrayType g_ArrayType%d = {&g_Types[%d], %d, 0, 0, nullptr, nullptr};"
                       % (i, t.type_index(sig.element), sig.rank))
        out.append("const TravikType g_Types[] = {")
        for i, (sig, attrs, byref) in enumerate(t.types):
            kind = sig_kind(sig)
            if isinstance(sig, DefSig):
                data = "{.typeDefinitionIndex = %d}" % sig.td.index
            elif isinstance(sig, InstSig):
                data = "{.genericClass = &g_GenericClasses[%d]}" % t.generic_class(sig)
            elif isinstance(sig, (SzArraySig, PtrSig)):
                data = "{.type = &g_Types[%d]}" % t.type_index(sig.element)
            elif isinstance(sig, ArraySig):
                data = "{.array = &g_ArrayType%d}" % i
            else:
                data = "{.genericParameterIndex = %d}" % sig.param.index
            bits = attrs | (kind << 16) | ((1 << 30) if byref else 0)
            out.append("  {%s, 0x%08Xu},  // %d: %s%s" % (data, bits, i, sig_name(sig), "&" if byref else ""))
        out.append("};")
        out.append("")
        return out

    def _invokers(self):
        out = []
        for i, (ret, params) in enumerate(self.t.invokers):
            out.append("void Invoker%d(TravikMethodPointer code, const MethodInfo* method, void* obj, void** args, void* result) {" % i)
            if not params:
                out.append("  (void)args;")
            if ret == "void":
                out.append("  (void)result;")
            fn_params = ["void*"] + list(params) + ["const MethodInfo*"]
            out.append("  typedef %s (*Function)(%s);" % (ret, ", ".join(fn_params)))
            call_args = ["obj"]
            for j, p in enumerate(params):
                call_args.append("args[%d]" % j if p == "void*" else "*static_cast<%s*>(args[%d])" % (p, j))
            call_args.append("method")
            call = "reinterpret_cast<Function>(code)(%s)" % ", ".join(call_args)
            if ret == "void":
                out.append("  %s;" % call)
            else:
                out.append("  %s value = %s;" % (ret, call))
                out.append("  if (result != nullptr) *static_cast<%s*>(result) = value;" % ret)
            out.append("}")
            out.append("")
        return out

    def _attribute_generators(self):
        t = self.t
        out = []
        for index, gen in enumerate(t.cattr_gens):
            if gen is None:
                continue
            out.append("void AttributeGenerator%d(TravikCustomAttributesCache* cache) {" % index)
            for k, (sig, ctor, values, named) in enumerate(gen):
                otype = t.ctype(sig)
                out.append("  {")
                out.append("    %s attribute = static_cast<%s>(cache->attributes[%d]);" % (otype, otype, k))
                args = ["attribute"] + [self.value_literal(p.sig, v) for p, v in zip(ctor.params, values)] + ["nullptr"]
                out.append("    %s(%s);" % (ctor.base_symbol, ", ".join(args)))
                for target, value in named:
                    if isinstance(target, M.Field):
                        out.append("    attribute->%s = %s;" % (ident(target.name), self.value_literal(target.sig, value)))
                    else:
                        setter = target.setter
                        out.append("    %s(attribute, %s, nullptr);" % (setter.base_symbol, self.value_literal(target.sig, value)))
                out.append("  }")
            out.append("}")
            out.append("")
        return out

    def _registration_records(self):
        m, t = self.m, self.t
        out = []

        def array(decl, items):
            if not items:
                return "nullptr", 0
            out.append(decl + " = {")
            for item in items:
                code, sep, comment = item.partition("  //")
                out.append("  %s,%s" % (code, sep + comment))
            out.append("};")
            return decl.split("[")[0].split()[-1], len(items)

        code, ncode = array("const TravikMethodPointer g_MethodPointers[]",
                            ["reinterpret_cast<TravikMethodPointer>(&%s)" % s for s in t.code])
        gcode, ngcode = array("const TravikMethodPointer g_GenericMethodPointers[]",
                              ["reinterpret_cast<TravikMethodPointer>(&%s)" % e[0] for e in t.generic_code])
        inv, ninv = array("const TravikInvoker g_Invokers[]", ["&Invoker%d" % i for i in range(len(t.invokers))])
        gens = ["nullptr"] + ["&AttributeGenerator%d" % i for i in range(1, len(t.cattr_gens))]
        agen, nagen = array("const TravikCustomAttributesGenerator g_AttributeGenerators[]", gens)
        gcs, ngcs = array("TravikGenericClass* const g_GenericClassList[]",
                          ["&g_GenericClasses[%d]" % i for i in range(len(t.generic_classes))])
        insts, ninsts = array("const TravikGenericInst* const g_InstList[]", ["&g_Insts[%d]" % i for i in range(len(t.insts))])
        gmt, ngmt = array("const TravikGenericMethodFunctions g_GenericMethodTable[]",
                          ["{%d, %d, %d}" % e for e in t.generic_method_table])
        types, ntypes = array("const TravikType* const g_TypeList[]", ["&g_Types[%d]" % i for i in range(len(t.types))])
        specs, nspecs = array("const TravikMethodSpec g_MethodSpecs[]", ["{%d, %d, %d}" % s for s in t.method_specs])
        offsets, noffsets = array("const int32_t g_FieldOffsets[]", [self._field_offset(f) for f in m.fields])
        sizes, nsizes = array("const TravikTypeDefinitionSizes g_TypeDefinitionSizes[]",
                              [self._type_sizes(td) for td in m.typedefs])
        slots, nslots = array("void* const g_UsageSlots[]", ["&%s" % name for name, _ in m.usage_slots])
        rev, nrev = array("const TravikMethodPointer g_NativeToManagedWrappers[]",
                          ["reinterpret_cast<TravikMethodPointer>(&ReverseCallWrapper%d)" % i
                           for i in range(len(t.reverse_wrappers))])
        dele, ndel = array("const TravikMethodPointer g_ManagedToNativeDelegateWrappers[]",
                           ["reinterpret_cast<TravikMethodPointer>(&DelegateWrapper%d)" % i
                            for i in range(len(t.delegate_wrappers))])
        marshal, nmarshal = array("const TravikMarshalingFunctions g_MarshalingFunctions[]",
                                  ["{reinterpret_cast<TravikMethodPointer>(&%s_marshal_pinvoke), "
                                   "reinterpret_cast<TravikMethodPointer>(&%s_marshal_pinvoke_back), "
                                   "reinterpret_cast<TravikMethodPointer>(&%s_marshal_pinvoke_cleanup)}"
                                   % ((td.mangled,) * 3) for td, _ in t.marshal_refusals])
        out.append("")
        out.append("const TravikCodeRegistration g_CodeRegistration = {")
        out.append("  %du, %s," % (ncode, code))
        out.append("  %du, %s,  // native-to-managed wrappers" % (nrev, rev))
        out.append("  %du, %s,  // managed-to-native delegate wrappers" % (ndel, dele))
        out.append("  %du, %s,  // marshaling functions" % (nmarshal, marshal))
        out.append("  0u, nullptr,  // COM wrapper factories")
        out.append("  %du, %s," % (ngcode, gcode))
        out.append("  %du, %s," % (ninv, inv))
        out.append("  %du, %s," % (nagen, agen))
        out.append("  0u, nullptr,  // interface GUIDs")
        out.append("};")
        out.append("")
        out.append("const TravikMetadataRegistration g_MetadataRegistration = {")
        for count, name in ((ngcs, gcs), (ninsts, insts), (ngmt, gmt), (ntypes, types), (nspecs, specs),
                            (noffsets, offsets), (nsizes, sizes), (nslots, slots)):
            out.append("  %du, %s," % (count, name))
        out.append("};")
        out.append("")
        out.append("const TravikCodeGenOptions g_CodeGenOptions = {0};")
        out.append("")
        out.append("void RegisterMetadata() {")
        out.append("  travik_codegen_register_metadata(&g_CodeRegistration, &g_MetadataRegistration, &g_CodeGenOptions);")
        out.append("}")
        out.append("")
        out.append("const bool g_Registered = travik::utils::StartupCallbacks::Register(&RegisterMetadata);")
        out.append("")
        return out

    def _field_offset(self, f):
        td = f.owner
        label = "  // %s::%s" % (td.full, f.name)
        # Checked first: the runtime tells a thread-static field of a generic type by this mark too.
        if f.is_thread_static:
            return "-1" + label + " (thread-static)"
        if td.decl is None or td.is_generic:
            return "0" + label + " (laid out by the runtime per instance)"
        if f.is_literal:
            return "0" + label + " (constant: no storage)"
        name = td.mangled
        if f.is_static:
            return "static_cast<int32_t>(offsetof(%s_StaticFields, %s))%s" % (name, ident(f.name), label)
        if td.is_value:
            return "static_cast<int32_t>(sizeof(TravikObject) + offsetof(%s_t, %s))%s" % (name, ident(f.name), label)
        return "static_cast<int32_t>(offsetof(%s_o, %s))%s" % (name, ident(f.name), label)

    def _type_sizes(self, td):
        label = "  // %s" % td.full
        if td.decl is None or td.is_generic or td.is_interface:
            return "{0, -1, 0, 0}" + label
        lay = self.t.layout(DefSig(td))
        name = td.mangled
        inst = "static_cast<int32_t>(sizeof(TravikObject) + sizeof(%s_t))" % name if td.is_value \
            else "static_cast<int32_t>(sizeof(%s_o))" % name
        statics = "static_cast<int32_t>(sizeof(%s_StaticFields))" % name if lay["statics"] else "0"
        threads = "static_cast<int32_t>(sizeof(%s_ThreadStaticFields))" % name if lay["threadstatics"] else "0"
        return "{%s, -1, %s, %s}%s" % (inst, statics, threads, label)


def write_if_changed(path, text):
    """Leaves an unchanged output untouched so dependent units are not rebuilt."""
    try:
        with open(path, "r", encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
