"""Type definitions and type references: the types of every assembly declared, names resolved to signatures."""

from .errors import DeclError
from .kinds import *  # noqa: F401,F403
from .records import *  # noqa: F401,F403
from .sigs import *  # noqa: F401,F403


class TypeResolution:
    """Declares the types of the set and resolves type references against them."""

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
                sig = PtrSig(sig)
            elif suf[1] == 1:
                sig = SzArraySig(sig)
            else:
                sig = ArraySig(sig, suf[1])
            if isinstance(sig.element, DefSig) and sig_kind(sig.element) == K_VOID and suf[0] != "pointer":
                raise DeclError(ref.where, "an array of void is not a type")
        if not allow_void and isinstance(sig, DefSig) and sig_kind(sig) == K_VOID:
            raise DeclError(ref.where, "void is only a return type")
        return sig

    def _resolve_named(self, ref, ctx):
        td_ctx, m_ctx, usings = ctx
        name = ref.name
        if not ref.args:
            if m_ctx is not None:
                for gp in m_ctx.generic_params:
                    if gp.name == name:
                        return VarSig(gp)
            t = td_ctx
            while t is not None:
                for gp in t.generic_params:
                    if gp.name == name:
                        return VarSig(gp)
                t = t.declaring
        if name in ALIASES:
            if ref.args:
                raise DeclError(ref.where, "'%s' takes no type arguments" % name)
            full = ALIASES[name]
            if full not in self.core:
                raise DeclError(ref.where, "unknown type %s (the alias '%s' needs it in the core library)" % (full, name))
            return DefSig(self.core[full])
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
            return DefSig(td)
        args = tuple(self.resolve(a, ctx) for a in ref.args)
        for a, r in zip(args, ref.args):
            if isinstance(a, PtrSig):
                raise DeclError(r.where, "a pointer cannot be a type argument")
        sig = InstSig(td, args)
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

    def _core_or_fail(self, full, where):
        if full not in self.core:
            raise DeclError(where, "unknown type %s (the core library must declare it)" % full)
        return self.core[full]

