"""Resolves the declarations of every assembly of a set and numbers everything the outputs index.

Every numbering here is a walk over the sources in their given order, so the same input gives the same
indexes and therefore the same bytes.
"""

from .kinds import *  # noqa: F401,F403
from .records import *  # noqa: F401,F403
from .sigs import *  # noqa: F401,F403
from .model_types import TypeResolution
from .model_members import MemberDeclaration
from .model_generics import GenericInstances
from .model_numbering import Numbering


class Model(TypeResolution, MemberDeclaration, GenericInstances, Numbering):
    """The resolved set: the phases run in order (declare_types, declare_members, collect_instances,
    number), each in its own module."""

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
