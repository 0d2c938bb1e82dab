"""Generic instances: every closed instance and generic method instance a set names, and their shared forms."""

from .errors import DeclError
from .kinds import *  # noqa: F401,F403
from .records import *  # noqa: F401,F403
from .sigs import *  # noqa: F401,F403


class GenericInstances:
    """Collects the closed generic instances the declarations name, first use first."""

    # ---- phase 3: instances, numbering ---------------------------------------------------------------------

    def note_instance(self, sig, where):
        """Records every generic instance a signature names (closed ones only)."""
        if isinstance(sig, ELEMENT):
            self.note_instance(sig.element, where)
            return
        if not isinstance(sig, InstSig):
            return
        for a in sig.args:
            self.note_instance(a, where)
        if sig_is_open(sig) or sig in self._instance_set:
            return
        self._instance_set.add(sig)
        self.instances.append(sig)
        # The instance's fields and base name further instances.
        td = sig.td
        if td.parent is not None:
            self.note_instance(substitute(td.parent, sig.args), where)
        for f in td.fields:
            self.note_instance(substitute(f.sig, sig.args), where)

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
            self.note_instance(InstSig(meth.owner, cargs), where)
        self.note_instance(substitute(meth.ret, cargs, margs), where)
        for p in meth.params:
            self.note_instance(substitute(p.sig, cargs, margs), where)

    def resolve_method_ref(self, ref, ctx, what):
        """MethodRef -> (owner sig, Method, method args). Overloads need the parameter types, written as the
        declaration writes them (generic parameters by name) or with the given type arguments put in."""
        sig = self.resolve(ref.owner, ctx)
        if not isinstance(sig, NAMED):
            raise DeclError(ref.where, "%s has no methods" % sig_name(sig))
        cargs = sig.args
        found = [x for x in sig.td.methods if x.name == ref.name]
        margs = tuple(self.resolve(a, ctx) for a in ref.args)
        if ref.params is not None:
            def matches(x):
                # Names as the user's context sees them; generic parameters as the method's declaration does.
                # A name neither knows (another overload's generic parameter) rules this overload out.
                want = []
                for p in ref.params:
                    try:
                        want.append(self.resolve(p, ctx))
                    except DeclError:
                        try:
                            want.append(self.resolve(p, self.ctx_of(sig.td, x)))
                        except DeclError:
                            return False
                declared = [p.sig for p in x.params]
                if declared == want:
                    return True
                # List<Transform> for a declared List<T>, once the type arguments are known.
                if len(margs) == len(x.generic_params) and (margs or cargs):
                    return [substitute(d, cargs, margs) for d in declared] == want
                return False
            found = [x for x in found if matches(x)]
        if not found:
            raise DeclError(ref.where, "unknown method %s::%s" % (sig_name(sig), ref.name))
        # A generic method and a plain one may share name and parameters: the type arguments given tell them apart.
        if len(found) > 1:
            same_arity = [x for x in found if len(x.generic_params) == len(margs)]
            if same_arity:
                found = same_arity
        if len(found) > 1:
            raise DeclError(ref.where, "%s::%s is overloaded; give the parameter types" % (sig_name(sig), ref.name))
        meth = found[0]
        if meth.generic_params or margs:
            if len(margs) != len(meth.generic_params):
                raise DeclError(ref.where, "bad generic arity: %s::%s takes %d type argument(s), %d given"
                                % (sig_name(sig), ref.name, len(meth.generic_params), len(margs)))
        for a, r in zip(margs, ref.args):
            if isinstance(a, PtrSig):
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
                if not isinstance(sig, InstSig):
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
                self.note_method_instance(meth, sig.args, margs, ref.where)

    def shared_args(self, args):
        """Reference type arguments share code: they become System.Object."""
        return self.shared_form(InstSig(None, tuple(args))).args

    def shared_form(self, sig):
        """Reference type arguments share code: they become System.Object."""
        if not isinstance(sig, InstSig):
            return sig
        obj = DefSig(self.core["System.Object"]) if "System.Object" in self.core else None
        args = []
        for a in sig.args:
            if obj is not None and sig_is_reference(a):
                args.append(obj)
            elif isinstance(a, InstSig):
                args.append(self.shared_form(a))
            else:
                args.append(a)
        return InstSig(sig.td, tuple(args))

