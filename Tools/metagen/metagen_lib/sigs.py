"""Type signatures: what a declaration's type reference resolves to.

Signatures are values: equal signatures compare and hash equal, so they key the instance sets and the type
table, and a closed generic instance is the same signature wherever it is named.
"""

from dataclasses import dataclass

from .kinds import K_VOID, K_VALUETYPE, K_CLASS, K_GENERICINST, K_SZARRAY, K_ARRAY, K_PTR, K_MVAR, K_VAR


@dataclass(frozen=True)
class DefSig:
    """A type definition named without type arguments."""
    td: object

    @property
    def args(self):
        return ()


@dataclass(frozen=True)
class InstSig:
    """A generic type definition with its type arguments (signatures)."""
    td: object
    args: tuple


@dataclass(frozen=True)
class SzArraySig:
    """A one-dimensional array with a zero lower bound."""
    element: object


@dataclass(frozen=True)
class ArraySig:
    """An array of rank 2 or more."""
    element: object
    rank: int


@dataclass(frozen=True)
class PtrSig:
    """An unmanaged pointer."""
    element: object


@dataclass(frozen=True)
class VarSig:
    """A generic parameter of a type or of a method."""
    param: object


# Signatures that name a type definition, and those built on an element signature.
NAMED = (DefSig, InstSig)
ELEMENT = (SzArraySig, ArraySig, PtrSig)


def sig_kind(sig):
    if isinstance(sig, DefSig):
        if sig.td.core_kind is not None:
            return sig.td.core_kind
        return K_VALUETYPE if sig.td.is_value else K_CLASS
    if isinstance(sig, InstSig):
        return K_GENERICINST
    if isinstance(sig, SzArraySig):
        return K_SZARRAY
    if isinstance(sig, ArraySig):
        return K_ARRAY
    if isinstance(sig, PtrSig):
        return K_PTR
    if isinstance(sig, VarSig):
        return K_MVAR if sig.param.is_method else K_VAR
    raise AssertionError(sig)


def sig_is_value(sig):
    if isinstance(sig, NAMED):
        return sig.td.is_value
    return isinstance(sig, PtrSig)


def sig_is_reference(sig):
    if isinstance(sig, (SzArraySig, ArraySig)):
        return True
    if isinstance(sig, NAMED):
        return not sig.td.is_value and sig_kind(sig) != K_VOID
    return False


def substitute(sig, args, margs=()):
    if isinstance(sig, VarSig):
        gp = sig.param
        if gp.is_method:
            return margs[gp.number] if gp.number < len(margs) else sig
        return args[gp.number] if gp.number < len(args) else sig
    if isinstance(sig, InstSig):
        return InstSig(sig.td, tuple(substitute(a, args, margs) for a in sig.args))
    if isinstance(sig, SzArraySig):
        return SzArraySig(substitute(sig.element, args, margs))
    if isinstance(sig, PtrSig):
        return PtrSig(substitute(sig.element, args, margs))
    if isinstance(sig, ArraySig):
        return ArraySig(substitute(sig.element, args, margs), sig.rank)
    return sig


def sig_is_open(sig):
    if isinstance(sig, VarSig):
        return True
    if isinstance(sig, InstSig):
        return any(sig_is_open(a) for a in sig.args)
    if isinstance(sig, ELEMENT):
        return sig_is_open(sig.element)
    return False


def sig_name(sig):
    """Full managed name, as internal-call signature texts write it."""
    if isinstance(sig, DefSig):
        return sig.td.full
    if isinstance(sig, InstSig):
        return sig.td.full + "<" + ",".join(sig_name(a) for a in sig.args) + ">"
    if isinstance(sig, SzArraySig):
        return sig_name(sig.element) + "[]"
    if isinstance(sig, ArraySig):
        return sig_name(sig.element) + "[" + "," * (sig.rank - 1) + "]"
    if isinstance(sig, PtrSig):
        return sig_name(sig.element) + "*"
    return sig.param.name


def sig_mangled(sig):
    if isinstance(sig, DefSig):
        return sig.td.mangled
    if isinstance(sig, InstSig):
        return sig.td.mangled + "_" + "_".join(sig_mangled(a) for a in sig.args)
    if isinstance(sig, SzArraySig):
        return sig_mangled(sig.element) + "Array"
    if isinstance(sig, ArraySig):
        return sig_mangled(sig.element) + "Array%d" % sig.rank
    if isinstance(sig, PtrSig):
        return sig_mangled(sig.element) + "Ptr"
    return sig.param.name
