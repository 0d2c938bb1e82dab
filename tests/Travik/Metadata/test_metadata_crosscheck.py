"""Cross-check of the generated "global-metadata.dat" against the declarations it was made from.

The independent reader (read_global_metadata.py) decodes the file; the expectations below are written by hand
from mscorlib.decl and the declaration format, never from the generator's code, so a wrong idea of the layout
or of a declaration's meaning shows up as a disagreement here.

Type indexes point into the generated type table, not into the file; the table of the registration unit written
next to the file ("TravikRegistration.cpp") is read only to name the type behind an index and its attribute
word, and is itself checked against the file's type definitions.

Run by ctest: /usr/bin/python3 -m unittest test_metadata_crosscheck, with
  TRAVIK_METADATA_FILE   the generated "global-metadata.dat" of mscorlib.decl
  METAGEN                the generator, for the small fixture with events and a second assembly.
"""

import json
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
READER = os.path.join(HERE, "read_global_metadata.py")
METADATA_FILE = os.environ.get("TRAVIK_METADATA_FILE", "")
METAGEN = os.environ.get("METAGEN", os.path.join(HERE, "..", "..", "..", "Tools", "metagen", "metagen.py"))

# ECMA-335 attribute bits the declarations decide.
PUBLIC, PRIVATE, FAMILY, ASSEMBLY = 6, 1, 4, 3
T_PUBLIC, T_NESTED_PUBLIC, T_INTERFACE, T_ABSTRACT, T_SEALED, T_SERIALIZABLE = 0x1, 0x2, 0x20, 0x80, 0x100, 0x2000
T_MASK = 0x7 | T_INTERFACE | T_ABSTRACT | T_SEALED | T_SERIALIZABLE | 0x100000
F_STATIC, F_INITONLY, F_LITERAL, F_SPECIAL, F_HAS_DEFAULT = 0x10, 0x20, 0x40, 0x600, 0x8000
F_MASK = 0x7 | F_STATIC | F_INITONLY | F_LITERAL | F_SPECIAL | F_HAS_DEFAULT
M_STATIC, M_FINAL, M_VIRTUAL, M_NEWSLOT, M_ABSTRACT, M_SPECIAL, M_RTSPECIAL = \
    0x10, 0x20, 0x40, 0x100, 0x400, 0x800, 0x1000
M_MASK = 0x7 | M_STATIC | M_FINAL | M_VIRTUAL | M_NEWSLOT | M_ABSTRACT | M_SPECIAL | M_RTSPECIAL
MI_INTERNAL_CALL = 0x1000
P_IN, P_OUT, P_HAS_DEFAULT = 0x1, 0x2, 0x1000
BY_REFERENCE = 1 << 30

NONE = object()  # "no default value", as opposed to a default of null


def run_reader(path):
    """The reader's JSON for a file, through its command line as any other user runs it."""
    result = subprocess.run([sys.executable, READER, path], capture_output=True, text=True)
    if result.returncode != 0:
        raise AssertionError("read_global_metadata.py failed on %s: %s" % (path, result.stderr.strip()))
    return json.loads(result.stdout)


TYPE_LINE = re.compile(r"^\s*\{\{\.(\w+) = ([^}]*)\}, 0x([0-9A-Fa-f]+)u\},\s*// (\d+): (.*)$")


def read_type_table(registration):
    """index -> (name, attribute word, data kind, data text) from the registration unit's type table."""
    table = {}
    with open(registration, encoding="utf-8") as f:
        for line in f:
            m = TYPE_LINE.match(line)
            if m:
                table[int(m.group(4))] = (m.group(5).strip(), int(m.group(3), 16), m.group(1), m.group(2).strip())
    return table


SPEC_LINE = re.compile(r"^\s*\{(-?\d+), (-?\d+), (-?\d+)\},\s*$")
INST_ARGS_LINE = re.compile(r"^const TravikType\* const g_InstArgs(\d+)\[\] = \{(.*)\};$")
INST_LINE = re.compile(r"^\s*\{(\d+)u, g_InstArgs(\d+)\},\s*$")
LIST_LINE = re.compile(r"^\s*&g_Insts\[(\d+)\],\s*$")


def read_method_specs(registration, table):
    """The registration unit's method specs, (method-definition index, class arguments, method arguments),
    the arguments as type names (None for no instantiation); and its generic-method table's spec indexes."""
    arguments, insts, inst_list, specs, entries = {}, [], [], [], []
    section = None
    with open(registration, encoding="utf-8") as f:
        for line in f:
            m = INST_ARGS_LINE.match(line)
            if m:
                arguments[int(m.group(1))] = [table[int(k)][0] for k in re.findall(r"&g_Types\[(\d+)\]", m.group(2))]
                continue
            if line.startswith("const ") or line.startswith("TravikGenericClass"):
                section = line.split("[]")[0].split()[-1]
                continue
            if line.startswith("};"):
                section = None
                continue
            if section == "g_Insts" and INST_LINE.match(line):
                count, args = map(int, INST_LINE.match(line).groups())
                insts.append(arguments[args][:count])
            elif section == "g_InstList" and LIST_LINE.match(line):
                inst_list.append(int(LIST_LINE.match(line).group(1)))
            elif section in ("g_MethodSpecs", "g_GenericMethodTable") and SPEC_LINE.match(line):
                row = tuple(map(int, SPEC_LINE.match(line).groups()))
                (specs if section == "g_MethodSpecs" else entries).append(row)

    def inst(i):
        return None if i == -1 else insts[inst_list[i]]
    return [(d, inst(c), inst(m)) for d, c, m in specs], [e[0] for e in entries]


class Metadata:
    """The reader's output with the look-ups the checks need."""

    def __init__(self, data, table):
        self.d = data
        self.table = table
        self.types = {}  # full name ("Ns.Outer/Inner") -> type-definition index
        by_value = {t["byValueType"]: i for i, t in enumerate(data["typeDefinitions"])}
        self.by_value = by_value

        def full(i):
            t = data["typeDefinitions"][i]
            if t["declaringType"] != -1:
                return full(by_value[t["declaringType"]]) + "/" + t["name"]
            return (t["namespace"] + "." if t["namespace"] else "") + t["name"]
        for i in range(len(data["typeDefinitions"])):
            self.types[full(i)] = i

    def typedef(self, name):
        return self.d["typeDefinitions"][self.types[name]]

    def type_name(self, index):
        return self.table[index][0] if index != -1 else None

    def type_attrs(self, index):
        return self.table[index][1] & 0xFFFF

    @staticmethod
    def span(first, count):
        # A type without members stores -1 as its first index.
        return list(range(first, first + count)) if count else []

    def fields(self, name):
        t = self.typedef(name)
        return self.span(t["firstField"], t["fieldCount"])

    def methods(self, name):
        t = self.typedef(name)
        return self.span(t["firstMethod"], t["methodCount"])

    def method(self, type_name, method_name, params=None):
        found = [i for i in self.methods(type_name) if self.d["methodDefinitions"][i]["name"] == method_name and
                 (params is None or self.d["methodDefinitions"][i]["parameterCount"] == params)]
        if len(found) != 1:
            raise AssertionError("%s::%s (%s parameters) found %d times" % (type_name, method_name, params, len(found)))
        return found[0]

    def params(self, method_index):
        m = self.d["methodDefinitions"][method_index]
        return self.span(m["firstParameter"], m["parameterCount"])

    def attribute_types(self, index):
        return [self.type_name(t) for t in self.d["customAttributeTypeRanges"][index]["types"]] if index else []

    @staticmethod
    def default_entry(section, key, index):
        found = [e for e in section if e[key] == index]
        return found[0] if found else None


# Encodings of constants by the value's type: fixed-size little-endian, a string as a 32-bit byte length and
# its UTF-8 bytes.
CONSTANT_FORMAT = {"System.Boolean": "<?", "System.Char": "<H", "System.Byte": "<B", "System.Int16": "<h",
                   "System.Int32": "<i", "System.Int64": "<q", "System.Single": "<f", "System.Double": "<d"}


def encode(type_name, value):
    if type_name == "System.String":
        raw = value.encode("utf-8")
        return struct.pack("<I", len(raw)) + raw
    if type_name == "System.Char":
        value = ord(value)
    return struct.pack(CONSTANT_FORMAT[type_name], value)


# ---- Expectations, from mscorlib.decl -------------------------------------------------------------------

def F(name, type_name, attrs, default=NONE, value_type=None):
    """A field: attrs are its ECMA bits; a const's default is stored as value_type (enums: underlying)."""
    return (name, type_name, attrs, default, value_type or type_name)


def M(name, params=(), ret="System.Void", attrs=PUBLIC, impl=0, generic=None):
    """A method: params are (name, type, attribute bits, default, stored type of the default); generic names
    the parameters of a generic method."""
    return (name, list(params), ret, attrs, impl, generic)


def P(name, type_name, default=NONE, value_type=None, attrs=0):
    if default is not NONE:
        attrs |= P_HAS_DEFAULT
    return (name, type_name, attrs, default, value_type or type_name)


CONST = PUBLIC | F_STATIC | F_LITERAL | F_HAS_DEFAULT
CTOR = PUBLIC | M_SPECIAL | M_RTSPECIAL
GETTER = PUBLIC | M_SPECIAL
VIRTUAL = PUBLIC | M_VIRTUAL | M_NEWSLOT
OVERRIDE = PUBLIC | M_VIRTUAL
STRUCT = T_PUBLIC | T_SEALED

def VALUE_FIELD(type_name):
    return [F("m_value", type_name, PRIVATE)]


def enum_fields(enum, members):
    """An enum: its instance field of the underlying type, then one literal per member."""
    return [F("value__", "System.Int32", PUBLIC | F_SPECIAL)] + \
        [F(name, enum, CONST, value, "System.Int32") for name, value in members]


LIST_INT = "System.Collections.Generic.List`1<System.Int32>"
LIST_STRING = "System.Collections.Generic.List`1<System.String>"

# full name -> dict of: attrs (type attributes), parent (default System.ValueType / System.Enum), value, enum,
# underlying (of an enum, default System.Int32), blittable, interfaces, attributes (custom-attribute classes in
# order), cctor, packing, generic (parameter names), nested, fields, methods (declared order, accessors where
# declared), slots {method name: virtual-table slot; every other method has none}, properties
# {name: (type, getter?, setter?)}, events {name: (type, accessors)}.
TYPES = {
    "System.Object": dict(attrs=T_PUBLIC | T_SERIALIZABLE, parent=None, attributes=["System.SerializableAttribute"],
                          slots={"ToString": 0, "GetHashCode": 1, "Equals": 2, "Finalize": 3},
                          methods=[M(".ctor", attrs=CTOR), M("ToString", ret="System.String", attrs=VIRTUAL),
                                   M("GetHashCode", ret="System.Int32", attrs=VIRTUAL),
                                   M("Equals", [P("obj", "System.Object")], "System.Boolean", VIRTUAL),
                                   M("Finalize", attrs=FAMILY | M_VIRTUAL | M_NEWSLOT)]),
    "System.ValueType": dict(attrs=T_PUBLIC | T_ABSTRACT, parent="System.Object"),
    "System.IComparable": dict(attrs=T_PUBLIC | T_INTERFACE | T_ABSTRACT, parent=None, slots={"CompareTo": 0},
                               methods=[M("CompareTo", [P("obj", "System.Object")], "System.Int32",
                                          VIRTUAL | M_ABSTRACT)]),
    "System.Enum": dict(attrs=T_PUBLIC | T_ABSTRACT, parent="System.ValueType"),
    "System.Void": dict(attrs=STRUCT, value=True),
    "System.Array": dict(attrs=T_PUBLIC | T_ABSTRACT, parent="System.Object",
                         methods=[M("InternalArray__ICollection_get_Count", ret="System.Int32", attrs=ASSEMBLY),
                                  M("InternalArray__ICollection_Contains", [P("item", "T")], "System.Boolean",
                                    ASSEMBLY, generic=["T"]),
                                  M("InternalArray__IEnumerable_GetEnumerator", ret="System.Object", attrs=ASSEMBLY,
                                    generic=["T"]),
                                  M("InternalArray__IndexOf", [P("item", "T")], "System.Int32", ASSEMBLY,
                                    generic=["T"]),
                                  M("InternalArray__get_Item", [P("index", "System.Int32")], "T", ASSEMBLY,
                                    generic=["T"])]),
    "System.SByte": dict(attrs=STRUCT, value=True, blittable=True, fields=VALUE_FIELD("System.SByte")),
    "System.UInt32": dict(attrs=STRUCT, value=True, blittable=True, fields=VALUE_FIELD("System.UInt32")),
    "System.Boolean": dict(attrs=STRUCT, value=True, fields=VALUE_FIELD("System.Boolean")),
    "System.Char": dict(attrs=STRUCT, value=True, fields=VALUE_FIELD("System.Char") +
                        [F("MaxValue", "System.Char", CONST, "\uffff")]),
    "System.Byte": dict(attrs=STRUCT, value=True, blittable=True, fields=VALUE_FIELD("System.Byte")),
    "System.Int16": dict(attrs=STRUCT, value=True, blittable=True, fields=VALUE_FIELD("System.Int16")),
    "System.Int32": dict(attrs=STRUCT, value=True, blittable=True, fields=VALUE_FIELD("System.Int32") +
                         [F("MaxValue", "System.Int32", CONST, 2147483647),
                          F("MinValue", "System.Int32", CONST, -2147483648)],
                         methods=[M("ToString", ret="System.String")]),
    "System.Int64": dict(attrs=STRUCT, value=True, blittable=True, fields=VALUE_FIELD("System.Int64") +
                         [F("MinValue", "System.Int64", CONST, -9223372036854775808)]),
    "System.Single": dict(attrs=STRUCT, value=True, blittable=True, fields=VALUE_FIELD("System.Single")),
    "System.Double": dict(attrs=STRUCT, value=True, blittable=True, fields=VALUE_FIELD("System.Double") +
                          [F("Epsilon", "System.Double", CONST, 4.94065645841247e-324)]),
    "System.IntPtr": dict(attrs=STRUCT, value=True, blittable=True, fields=VALUE_FIELD("System.Void*")),
    "System.String": dict(attrs=T_PUBLIC | T_SEALED, parent="System.Object",
                          fields=[F("m_stringLength", "System.Int32", PRIVATE),
                                  F("m_firstChar", "System.Char", PRIVATE),
                                  F("Empty", "System.String", PUBLIC | F_STATIC | F_INITONLY)],
                          methods=[M("get_Length", ret="System.Int32", attrs=GETTER)],
                          properties={"Length": ("System.Int32", True, False)}),
    "System.TimeSpan": dict(attrs=STRUCT, value=True, blittable=True,
                            fields=[F("_ticks", "System.Int64", PRIVATE),
                                    F("TicksPerSecond", "System.Int64", CONST, 10000000),
                                    F("Zero", "System.TimeSpan", PUBLIC | F_STATIC | F_INITONLY)]),
    "System.DayOfWeek": dict(attrs=STRUCT, value=True, enum=True, blittable=True, fields=enum_fields("System.DayOfWeek", [
        ("Sunday", 0), ("Monday", 1), ("Tuesday", 2), ("Wednesday", 3), ("Thursday", 4), ("Friday", 5),
        ("Saturday", 6)])),
    "System.AttributeTargets": dict(attrs=STRUCT, value=True, enum=True, blittable=True, fields=enum_fields(
        "System.AttributeTargets", [("Assembly", 1), ("Module", 2), ("Class", 4), ("Struct", 8), ("Enum", 16),
                                    ("Method", 64), ("Field", 256), ("All", 32767)])),
    "System.Attribute": dict(attrs=T_PUBLIC | T_ABSTRACT, parent="System.Object",
                             methods=[M(".ctor", attrs=FAMILY | M_SPECIAL | M_RTSPECIAL)]),
    "System.SerializableAttribute": dict(attrs=T_PUBLIC | T_SEALED, parent="System.Attribute",
                                         methods=[M(".ctor", attrs=CTOR)]),
    "System.ObsoleteAttribute": dict(
        attrs=T_PUBLIC | T_SEALED, parent="System.Attribute",
        fields=[F("_message", "System.String", PRIVATE), F("_error", "System.Boolean", PRIVATE)],
        methods=[M(".ctor", [P("message", "System.String")], attrs=CTOR),
                 M(".ctor", [P("message", "System.String"), P("error", "System.Boolean")], attrs=CTOR),
                 M("get_IsError", ret="System.Boolean", attrs=GETTER)],
        properties={"IsError": ("System.Boolean", True, False)}),
    "System.AttributeUsageAttribute": dict(
        attrs=T_PUBLIC | T_SEALED, parent="System.Attribute", attributes=["System.AttributeUsageAttribute"],
        fields=[F("m_attributeTarget", "System.AttributeTargets", PRIVATE),
                F("m_allowMultiple", "System.Boolean", PRIVATE)],
        methods=[M(".ctor", [P("validOn", "System.AttributeTargets")], attrs=CTOR),
                 M("get_AllowMultiple", ret="System.Boolean", attrs=GETTER),
                 M("set_AllowMultiple", [P("value", "System.Boolean")], attrs=GETTER)],
        properties={"AllowMultiple": ("System.Boolean", True, True)}),
    "System.Nullable`1": dict(attrs=STRUCT, value=True, generic=["T"],
                              fields=[F("value", "T", PRIVATE), F("hasValue", "System.Boolean", PRIVATE)]),
    "System.Collections.Generic.IEnumerable`1": dict(
        attrs=T_PUBLIC | T_INTERFACE | T_ABSTRACT, parent=None, generic=["T"], slots={"GetEnumerator": 0},
        methods=[M("GetEnumerator", ret="System.Object", attrs=VIRTUAL | M_ABSTRACT)]),
    "System.Collections.Generic.ICollection`1": dict(
        attrs=T_PUBLIC | T_INTERFACE | T_ABSTRACT, parent=None, generic=["T"],
        interfaces=["System.Collections.Generic.IEnumerable`1<T>"], slots={"get_Count": 0, "Contains": 1},
        methods=[M("get_Count", ret="System.Int32", attrs=VIRTUAL | M_ABSTRACT),
                 M("Contains", [P("item", "T")], "System.Boolean", VIRTUAL | M_ABSTRACT)]),
    "System.Collections.Generic.IList`1": dict(
        attrs=T_PUBLIC | T_INTERFACE | T_ABSTRACT, parent=None, generic=["T"],
        interfaces=["System.Collections.Generic.ICollection`1<T>"], slots={"IndexOf": 0, "get_Item": 1},
        methods=[M("IndexOf", [P("item", "T")], "System.Int32", VIRTUAL | M_ABSTRACT),
                 M("get_Item", [P("index", "System.Int32")], "T", VIRTUAL | M_ABSTRACT)]),
    "System.Collections.Generic.List`1": dict(
        attrs=T_PUBLIC, parent="System.Object", generic=["T"], slots={"Clear": 4},
        fields=[F("_items", "T[]", PRIVATE), F("_size", "System.Int32", PRIVATE),
                F("_version", "System.Int32", PRIVATE), F("s_emptyArray", "T[]", PRIVATE | F_STATIC)],
        methods=[M(".ctor", attrs=CTOR), M("Add", [P("item", "T")]), M("Clear", attrs=VIRTUAL),
                 M("get_Count", ret="System.Int32", attrs=GETTER)],
        properties={"Count": ("System.Int32", True, False)}),
    "Travik.Tests.Mixed": dict(attrs=STRUCT, value=True, blittable=True,
                               fields=[F("a", "System.Byte", PUBLIC), F("b", "System.Double", PUBLIC),
                                       F("c", "System.Int16", PUBLIC), F("d", "System.TimeSpan", PUBLIC)]),
    "Travik.Tests.Counter": dict(
        attrs=T_PUBLIC, parent="System.Object", interfaces=["System.IComparable"], cctor=True,
        # CompareTo is made virtual to fill IComparable's slot, the first after Object's four.
        slots={"ToString": 0, "CompareTo": 4},
        attributes=["System.ObsoleteAttribute", "System.AttributeUsageAttribute"],
        nested=["Travik.Tests.Counter/Nested"],
        fields=[F("name", "System.String", PUBLIC), F("day", "System.DayOfWeek", PUBLIC),
                F("maybe", "System.Nullable`1<System.Int32>", PUBLIC), F("numbers", LIST_INT, PUBLIC),
                F("words", LIST_STRING, PUBLIC), F("s_count", "System.Int32", PUBLIC | F_STATIC),
                F("s_total", "System.Int64", PUBLIC | F_STATIC), F("s_label", "System.String", PUBLIC | F_STATIC),
                F("t_depth", "System.Int32", PUBLIC | F_STATIC), F("Limit", "System.Int32", CONST, 42),
                F("Greeting", "System.String", CONST, "h\u00e9llo"),
                F("Today", "System.DayOfWeek", CONST, 3, "System.Int32")],
        methods=[M(".cctor", attrs=PRIVATE | M_STATIC | M_SPECIAL | M_RTSPECIAL), M(".ctor", attrs=CTOR),
                 M("ToString", ret="System.String", attrs=OVERRIDE),
                 # Implements IComparable::CompareTo: emitted virtual and final.
                 M("CompareTo", [P("obj", "System.Object")], "System.Int32", VIRTUAL | M_FINAL),
                 M("Add", [P("a", "System.Int32"), P("b", "System.Int32", 5), P("label", "System.String", "sum"),
                           P("day", "System.DayOfWeek", 5, "System.Int32")], "System.Int32", PUBLIC | M_STATIC),
                 M("Describe", ret="System.String", attrs=PUBLIC | M_STATIC)]),
    "Travik.Tests.Counter/Nested": dict(attrs=T_NESTED_PUBLIC, parent="System.Object", namespace="",
                                        fields=[F("owner", "Travik.Tests.Counter", PUBLIC)]),
    "Travik.Tests.Derived": dict(attrs=T_PUBLIC, parent="Travik.Tests.Counter",
                                 fields=[F("extra", "System.Byte", PUBLIC)]),
    "Travik.Tests.IntList": dict(attrs=T_PUBLIC | T_SEALED, parent=LIST_INT, slots={"Clear": 4},
                                 methods=[M("Clear", attrs=OVERRIDE)]),
    "Travik.Tests.PlainIntList": dict(attrs=T_PUBLIC, parent=LIST_INT),
    "Travik.Tests.NativeCalls": dict(
        attrs=T_PUBLIC, parent="System.Object",
        methods=[M("Twice", [P("x", "System.Int32")], "System.Int32", PUBLIC | M_STATIC, MI_INTERNAL_CALL),
                 M("Scale", [P("factor", "System.Single"), P("value", "Travik.Tests.Mixed&")], "System.Single",
                   PUBLIC, MI_INTERNAL_CALL),
                 M("Missing", ret="System.Int32", attrs=PUBLIC | M_STATIC, impl=MI_INTERNAL_CALL)]),
    # A static class is abstract and sealed.
    "Travik.Tests.Util": dict(
        attrs=T_PUBLIC | T_ABSTRACT | T_SEALED, parent="System.Object",
        methods=[M("Identity", [P("value", "T")], "T", PUBLIC | M_STATIC, generic=["T"]),
                 M("Run", ret="System.Int32", attrs=PUBLIC | M_STATIC)]),
    "Travik.Tests.IShape": dict(attrs=T_PUBLIC | T_INTERFACE | T_ABSTRACT, parent=None, slots={"Area": 0},
                                methods=[M("Area", ret="System.Int32", attrs=VIRTUAL | M_ABSTRACT)]),
    "Travik.Tests.INamed": dict(attrs=T_PUBLIC | T_INTERFACE | T_ABSTRACT, parent=None, slots={"Name": 0},
                                methods=[M("Name", ret="System.String", attrs=VIRTUAL | M_ABSTRACT)]),
    # Area opens its own slot after Object's four, and also fills IShape's.
    "Travik.Tests.Shape": dict(attrs=T_PUBLIC | T_ABSTRACT, parent="System.Object", interfaces=["Travik.Tests.IShape"],
                               slots={"Area": 4, "Describe": 5}, fields=[F("sides", "System.Int32", PUBLIC)],
                               methods=[M("Area", ret="System.Int32", attrs=VIRTUAL | M_ABSTRACT),
                                        M("Describe", ret="System.Int32", attrs=VIRTUAL)]),
    "Travik.Tests.Square": dict(attrs=T_PUBLIC, parent="Travik.Tests.Shape", slots={"Area": 4, "Describe": 5},
                                fields=[F("side", "System.Int32", PUBLIC)],
                                methods=[M("Area", ret="System.Int32", attrs=OVERRIDE),
                                         M("Describe", ret="System.Int32", attrs=OVERRIDE)]),
    "Travik.Tests.Finalizable": dict(attrs=T_PUBLIC, parent="System.Object", slots={"Finalize": 3},
                                     fields=[F("payload", "System.Object", PUBLIC)],
                                     methods=[M("Finalize", attrs=FAMILY | M_VIRTUAL)]),
    "Travik.Tests.InheritsFinalizer": dict(attrs=T_PUBLIC | T_SEALED, parent="Travik.Tests.Finalizable"),
    "Travik.Tests.Node": dict(attrs=T_PUBLIC, parent="System.Object",
                              fields=[F("next", "Travik.Tests.Node", PUBLIC), F("label", "System.String", PUBLIC),
                                      F("value", "System.Int64", PUBLIC), F("items", "System.Int32[]", PUBLIC)]),
}


# Classes whose layout the runtime reads in place (exceptions, the thread, the domain), the exception family
# its factories name, and the test classes that raise, catch and invoke.
def _simple(parent, attrs=T_PUBLIC, **spec):
    return dict(attrs=attrs, parent=parent, **spec)


_SYS_EXC = "System.SystemException"
TYPES.update({
    "System.MarshalByRefObject": _simple("System.Object", fields=[F("identity", "System.Object", PRIVATE)]),
    "System.EventArgs": _simple("System.Object"),
    "System.Delegate": _simple("System.Object", T_PUBLIC | T_ABSTRACT,
                               fields=[F("methodPointer", "System.Void*", PRIVATE), F("invokeEntry", "System.Void*", PRIVATE),
                                       F("target", "System.Object", PRIVATE), F("method", "System.Void*", PRIVATE)]),
    "System.MonoAsyncCall": _simple("System.Object", fields=[
        F("exception", "System.Object", PRIVATE), F("callback", "System.Object", PRIVATE),
        F("state", "System.Object", PRIVATE), F("result", "System.Object", PRIVATE),
        F("outArguments", "System.Object[]", PRIVATE)]),
    "System.__TravikComObject": _simple("System.Object", fields=[F("identity", "System.Void*", PRIVATE)]),
    "System.Threading.WaitHandle": _simple("System.MarshalByRefObject", T_PUBLIC | T_ABSTRACT,
                                           fields=[F("os_handle", "System.Void*", PRIVATE)]),
    "System.Threading.EventWaitHandle": _simple("System.Threading.WaitHandle"),
    "System.Threading.ManualResetEvent": _simple("System.Threading.EventWaitHandle", T_PUBLIC | T_SEALED, methods=[
        M(".ctor", [P("initialState", "System.Boolean")], attrs=CTOR)]),
    "System.Runtime.Remoting.Messaging.AsyncResult": _simple("System.Object", fields=[
        F("asyncState", "System.Object", PRIVATE), F("handle", "System.Threading.WaitHandle", PRIVATE),
        F("asyncDelegate", "System.Object", PRIVATE), F("data", "System.Void*", PRIVATE),
        F("objectData", "System.Object", PRIVATE), F("completed", "System.Boolean", PRIVATE),
        F("endInvokeCalled", "System.Boolean", PRIVATE)]),
    "Travik.Tests.AsyncWork": _simple("System.MulticastDelegate", T_PUBLIC | T_SEALED),
    "Travik.Tests.AsyncCalls": _simple("System.Object", T_PUBLIC | T_ABSTRACT | T_SEALED, methods=[
        M("AddInto", [P("count", "System.Int32&"), P("text", "System.String&", attrs=P_OUT), P("by", "System.Int32")],
          "System.Int32", PUBLIC | M_STATIC),
        M("ThreadName", ret="System.String", attrs=PUBLIC | M_STATIC),
        M("Record", [P("result", "System.Object")], attrs=PUBLIC | M_STATIC),
        M("RecordAndEnd", [P("result", "System.Object")], attrs=PUBLIC | M_STATIC),
        M("FailInCallback", [P("result", "System.Object")], attrs=PUBLIC | M_STATIC),
        M("Transferred", ret="System.Int32", attrs=PUBLIC | M_STATIC)]),
    # The second assembly, System: the classes the thread pool routes by name.
    "System.Diagnostics.Process": _simple("System.Object", nested=["System.Diagnostics.Process/AsyncReadHandler"]),
    "System.Diagnostics.Process/AsyncReadHandler": dict(attrs=T_NESTED_PUBLIC | T_SEALED,
                                                        parent="System.MulticastDelegate", namespace=""),
    "System.Net.Sockets.Socket": _simple("System.Object", nested=["System.Net.Sockets.Socket/SocketAsyncCall",
                                                                  "System.Net.Sockets.Socket/SocketAsyncResult"]),
    "System.Net.Sockets.Socket/SocketAsyncCall": dict(attrs=T_NESTED_PUBLIC | T_SEALED,
                                                      parent="System.MulticastDelegate", namespace=""),
    "System.Net.Sockets.Socket/SocketAsyncResult": dict(
        attrs=T_NESTED_PUBLIC | T_SEALED, parent="System.Object", namespace="", fields=[
            F("handle", "System.IntPtr", PRIVATE), F("buffer", "System.Byte[]", PRIVATE),
            F("offset", "System.Int32", PRIVATE), F("size", "System.Int32", PRIVATE),
            F("socketFlags", "System.Int32", PRIVATE), F("total", "System.Int32", PRIVATE),
            F("blocking", "System.Byte", PRIVATE), F("error", "System.Int32", PRIVATE),
            F("operation", "System.Int32", PRIVATE),
            F("asyncResult", "System.Runtime.Remoting.Messaging.AsyncResult", PRIVATE)]),
    "System.MulticastDelegate": _simple("System.Delegate", T_PUBLIC | T_ABSTRACT),
    "System.Exception": _simple("System.Object", fields=[
        F("trace", "System.IntPtr[]", PRIVATE), F("innerException", "System.Exception", PRIVATE),
        F("message", "System.String", PRIVATE), F("helpLink", "System.String", PRIVATE),
        F("className", "System.String", PRIVATE), F("stackTraceText", "System.String", PRIVATE),
        F("remoteStackTrace", "System.String", PRIVATE), F("remoteStackIndex", "System.Int32", PRIVATE),
        F("hresult", "System.Int32", PRIVATE), F("source", "System.String", PRIVATE),
        F("data", "System.Object", PRIVATE)], methods=[M(".ctor", attrs=CTOR)]),
    "System.SystemException": _simple("System.Exception"),
    "System.ArgumentException": _simple(_SYS_EXC, fields=[F("paramName", "System.String", PRIVATE)]),
    "System.ArgumentNullException": _simple("System.ArgumentException"),
    "System.ArithmeticException": _simple(_SYS_EXC),
    "System.OverflowException": _simple("System.ArithmeticException"),
    "System.NullReferenceException": _simple(_SYS_EXC, T_PUBLIC | T_SEALED),
    "System.IndexOutOfRangeException": _simple(_SYS_EXC, T_PUBLIC | T_SEALED),
    "System.InvalidCastException": _simple(_SYS_EXC),
    "System.OutOfMemoryException": _simple(_SYS_EXC),
    "System.TypeInitializationException": _simple(_SYS_EXC, T_PUBLIC | T_SEALED),
    "System.ExecutionEngineException": _simple(_SYS_EXC, T_PUBLIC | T_SEALED),
    "System.NotSupportedException": _simple(_SYS_EXC),
    "System.NotImplementedException": _simple(_SYS_EXC),
    "System.MemberAccessException": _simple(_SYS_EXC),
    "System.MissingMemberException": _simple("System.MemberAccessException"),
    "System.MissingMethodException": _simple("System.MissingMemberException"),
    "System.InvalidOperationException": _simple(_SYS_EXC),
    "System.ObjectDisposedException": _simple("System.InvalidOperationException"),
    "System.OperationCanceledException": _simple(_SYS_EXC),
    "System.UnauthorizedAccessException": _simple(_SYS_EXC),
    "System.FormatException": _simple(_SYS_EXC),
    "System.TypeLoadException": _simple(_SYS_EXC),
    "System.EntryPointNotFoundException": _simple("System.TypeLoadException"),
    "System.DllNotFoundException": _simple("System.TypeLoadException"),
    "System.ArrayTypeMismatchException": _simple(_SYS_EXC),
    "System.UnhandledExceptionEventArgs": _simple(
        "System.EventArgs", fields=[F("exception", "System.Object", PRIVATE), F("isTerminating", "System.Boolean", PRIVATE)],
        methods=[M(".ctor", [P("exception", "System.Object"), P("isTerminating", "System.Boolean")], attrs=CTOR)]),
    "System.UnhandledExceptionEventHandler": _simple(
        "System.MulticastDelegate", T_PUBLIC | T_SEALED, slots={"Invoke": 4},
        methods=[M("Invoke", [P("sender", "System.Object"), P("e", "System.UnhandledExceptionEventArgs")],
                   attrs=VIRTUAL)]),
    "System.AppDomainSetup": _simple("System.Object", T_PUBLIC | T_SEALED),
    "System.AppDomain": _simple("System.MarshalByRefObject", T_PUBLIC | T_SEALED, fields=[
        F("domainRecord", "System.Void*", PRIVATE),
        F("UnhandledException", "System.UnhandledExceptionEventHandler", PRIVATE)]),
    "System.Threading.Thread": _simple("System.Object", T_PUBLIC | T_SEALED, fields=[
        F("osThread", "System.Void*", PRIVATE), F("threadPoolThread", "System.Boolean", PRIVATE),
        F("name", "System.Void*", PRIVATE), F("state", "System.Int32", PRIVATE),
        F("abortException", "System.Exception", PRIVATE), F("threadId", "System.Int64", PRIVATE),
        F("threadStaticData", "System.Void*", PRIVATE), F("currentContext", "System.Object", PRIVATE),
        F("interruptionRequested", "System.Int32", PRIVATE), F("synchronizationLock", "System.Void*", PRIVATE),
        F("serializedCulture", "System.Void*", PRIVATE), F("apartmentState", "System.Byte", PRIVATE)]),
    "System.Threading.ThreadAbortException": _simple(_SYS_EXC, T_PUBLIC | T_SEALED),
    "System.Threading.ThreadInterruptedException": _simple(_SYS_EXC),
    "System.Threading.ThreadStateException": _simple(_SYS_EXC),
    "System.Threading.SynchronizationLockException": _simple(_SYS_EXC),
    "System.Runtime.InteropServices.ExternalException": _simple(_SYS_EXC),
    "System.Runtime.InteropServices.COMException": _simple("System.Runtime.InteropServices.ExternalException",
                                                           methods=[M(".ctor", attrs=CTOR)]),
    "System.Runtime.InteropServices.MarshalDirectiveException": _simple(_SYS_EXC),
    "System.Runtime.Remoting.Contexts.Context": _simple("System.Object", fields=[
        F("domainId", "System.Int32", PRIVATE), F("contextId", "System.Int32", PRIVATE)]),
    "System.Reflection.TargetException": _simple(_SYS_EXC),
    "Travik.Tests.Thrower": _simple("System.Object", T_PUBLIC | T_ABSTRACT | T_SEALED, methods=[
        M("Outer", ret="System.Int32", attrs=PUBLIC | M_STATIC), M("Middle", ret="System.Int32", attrs=PUBLIC | M_STATIC),
        M("Inner", ret="System.Int32", attrs=PUBLIC | M_STATIC),
        M("CatchAndRethrow", ret="System.Int32", attrs=PUBLIC | M_STATIC),
        M("FinallyRaisesAgain", ret="System.Int32", attrs=PUBLIC | M_STATIC),
        M("Dereference", [P("target", "Travik.Tests.Node")], "System.Int64", PUBLIC | M_STATIC)]),
    "Travik.Tests.BadInit": _simple("System.Object", cctor=True, fields=[F("s_value", "System.Int32", PUBLIC | F_STATIC)],
                                    methods=[M(".cctor", attrs=PRIVATE | M_STATIC | M_SPECIAL | M_RTSPECIAL)]),
    "Travik.Tests.ThrowingCtorException": _simple("System.Exception", methods=[M(".ctor", attrs=CTOR)]),
    "Travik.Tests.Pair": dict(attrs=STRUCT, value=True, blittable=True,
                              fields=[F("a", "System.Int32", PUBLIC), F("b", "System.Int32", PUBLIC)],
                              methods=[M(".ctor", [P("a", "System.Int32"), P("b", "System.Int32")], attrs=CTOR)]),
    "Travik.Tests.Calls": _simple("System.Object", T_PUBLIC | T_ABSTRACT | T_SEALED, methods=[
        M("Sum", [P("a", "System.Int32"), P("b", "System.Int32")], "System.Int32", PUBLIC | M_STATIC),
        M("Fail", [P("message", "System.String")], "System.Int32", PUBLIC | M_STATIC),
        M("Replace", [P("slot", "System.String&")], attrs=PUBLIC | M_STATIC),
        M("Label", [P("value", "Travik.Tests.Pair")], "System.Int64", PUBLIC | M_STATIC)]),
    "Travik.Tests.PerThread`1": dict(
        attrs=T_PUBLIC, parent="System.Object", generic=["T"],
        fields=[F("owner", "T", PUBLIC), F("s_shared", "System.Int32", PUBLIC | F_STATIC),
                F("t_last", "T", PUBLIC | F_STATIC), F("t_hits", "System.Int32", PUBLIC | F_STATIC)]),
    "Travik.Tests.Notifier": _simple("System.Object", methods=[
        M("Touch"), M("get_Level", ret="System.Int32", attrs=GETTER),
        M("set_Level", [P("value", "System.Int32")], attrs=GETTER), M("get_Name", ret="System.String", attrs=GETTER),
        M("add_Failed", [P("value", "System.UnhandledExceptionEventHandler")], attrs=GETTER),
        M("remove_Failed", [P("value", "System.UnhandledExceptionEventHandler")], attrs=GETTER)],
        properties={"Level": ("System.Int32", True, True), "Name": ("System.String", True, False)},
        events={"Failed": ("System.UnhandledExceptionEventHandler", {"add", "remove"})}),
    "Travik.Tests.Source`1": dict(
        attrs=T_PUBLIC, parent="System.Object", generic=["T"],
        methods=[M("get_Current", ret="T", attrs=GETTER),
                 M("add_Changed", [P("value", "System.Collections.Generic.List`1<T>")], attrs=GETTER),
                 M("remove_Changed", [P("value", "System.Collections.Generic.List`1<T>")], attrs=GETTER)],
        properties={"Current": ("T", True, False)},
        events={"Changed": ("System.Collections.Generic.List`1<T>", {"add", "remove"})}),
})

# Reflection: the classes whose objects stand for runtime records, with the fields the runtime fills.
_INTPTR = "System.IntPtr"
_TYPE = "System.Type"
_STATIC_CCTOR = M(".cctor", attrs=PRIVATE | M_STATIC | M_SPECIAL | M_RTSPECIAL)
_ABSTRACT = VIRTUAL | M_ABSTRACT
_ABSTRACT_ACCESSOR = GETTER | M_VIRTUAL | M_NEWSLOT | M_ABSTRACT
TYPES.update({
    "System.MemberInfo": _simple("System.Object", T_PUBLIC | T_ABSTRACT),
    "System.Type": _simple("System.MemberInfo", T_PUBLIC | T_ABSTRACT, fields=[F("typeHandle", _INTPTR, ASSEMBLY)]),
    "System.MonoType": _simple("System.Type", T_SEALED),
    "System.DBNull": _simple("System.Object", T_PUBLIC | T_SEALED, cctor=True,
                             fields=[F("Value", "System.DBNull", PUBLIC | F_STATIC | F_INITONLY)], methods=[_STATIC_CCTOR]),
    "System.Reflection.Missing": _simple(
        "System.Object", T_PUBLIC | T_SEALED, cctor=True,
        fields=[F("Value", "System.Reflection.Missing", PUBLIC | F_STATIC | F_INITONLY)], methods=[_STATIC_CCTOR]),
    "System.Reflection.Assembly": _simple("System.Object", fields=[F("assemblyRecord", _INTPTR, PRIVATE)]),
    "System.Reflection.Module": _simple("System.Object", fields=[
        F("imageRecord", _INTPTR, PRIVATE), F("assembly", "System.Reflection.Assembly", PRIVATE),
        F("fullyQualifiedName", "System.String", PRIVATE), F("name", "System.String", PRIVATE)]),
    "System.Reflection.FieldInfo": _simple("System.MemberInfo", T_PUBLIC | T_ABSTRACT),
    "System.Reflection.MonoField": _simple("System.Reflection.FieldInfo", 0, fields=[
        F("reflectedClass", _INTPTR, PRIVATE), F("fieldRecord", _INTPTR, PRIVATE), F("name", "System.String", PRIVATE),
        F("fieldType", _TYPE, PRIVATE), F("attributes", "System.Int32", PRIVATE)]),
    "System.Reflection.PropertyInfo": _simple("System.MemberInfo", T_PUBLIC | T_ABSTRACT),
    "System.Reflection.MonoProperty": _simple("System.Reflection.PropertyInfo", 0, fields=[
        F("reflectedClass", _INTPTR, PRIVATE), F("propertyRecord", _INTPTR, PRIVATE)]),
    "System.Reflection.EventInfo": _simple("System.MemberInfo", T_PUBLIC | T_ABSTRACT),
    "System.Reflection.MonoEvent": _simple("System.Reflection.EventInfo", 0, fields=[
        F("reserved", _INTPTR, PRIVATE), F("reflectedType", _TYPE, PRIVATE), F("eventRecord", _INTPTR, PRIVATE)]),
    "System.Reflection.MethodBase": _simple("System.MemberInfo", T_PUBLIC | T_ABSTRACT),
    "System.Reflection.MethodInfo": _simple("System.Reflection.MethodBase", T_PUBLIC | T_ABSTRACT),
    "System.Reflection.MonoMethod": _simple("System.Reflection.MethodInfo", 0, fields=[
        F("methodRecord", _INTPTR, PRIVATE), F("name", "System.String", PRIVATE), F("reflectedType", _TYPE, PRIVATE)]),
    "System.Reflection.MonoGenericMethod": _simple("System.Reflection.MonoMethod", 0),
    "System.Reflection.ConstructorInfo": _simple("System.Reflection.MethodBase", T_PUBLIC | T_ABSTRACT),
    "System.Reflection.MonoCMethod": _simple("System.Reflection.ConstructorInfo", 0, fields=[
        F("methodRecord", _INTPTR, PRIVATE), F("name", "System.String", PRIVATE), F("reflectedType", _TYPE, PRIVATE)]),
    "System.Reflection.MonoGenericCMethod": _simple("System.Reflection.MonoCMethod", 0),
    "System.Reflection.ParameterInfo": _simple("System.Object", fields=[
        F("ClassImpl", _TYPE, PRIVATE), F("DefaultValueImpl", "System.Object", PRIVATE),
        F("MemberImpl", "System.MemberInfo", PRIVATE), F("NameImpl", "System.String", PRIVATE),
        F("PositionImpl", "System.Int32", PRIVATE), F("AttrsImpl", "System.Int32", PRIVATE)]),
    "Travik.Tests.Reflected": _simple(
        "System.Object", T_PUBLIC | T_ABSTRACT,
        fields=[F("tagged", "System.Int32", PUBLIC), F("s_shared", "System.String", PUBLIC | F_STATIC)],
        methods=[M("Tagged", ret="System.Int32", attrs=_ABSTRACT),
                 M("Defaults", [P("a", "System.Int32", 5), P("b", "System.String", None), P("c", "System.Object"),
                                P("d", "System.DayOfWeek", 5, "System.Int32")], attrs=_ABSTRACT),
                 M("get_ByIndex", [P("index", "System.Int32")], "System.Int32", _ABSTRACT_ACCESSOR),
                 M("get_ByRefIndex", [P("index", "System.Int32&")], "System.Int32", _ABSTRACT_ACCESSOR),
                 M("set_SetterOnly", [P("value", "System.Int32")], attrs=_ABSTRACT_ACCESSOR),
                 M("get_Plain", ret="System.Int32", attrs=_ABSTRACT_ACCESSOR)],
        slots={"Tagged": 4, "Defaults": 5, "get_ByIndex": 6, "get_ByRefIndex": 7, "set_SetterOnly": 8, "get_Plain": 9},
        properties={"ByIndex": ("System.Int32", True, False), "ByRefIndex": ("System.Int32", True, False),
                    "SetterOnly": ("System.Int32", False, True), "Plain": ("System.Int32", True, False)}),
    "Travik.Tests.Link": dict(attrs=STRUCT, value=True, fields=[
        F("target", "Travik.Tests.Node", PUBLIC), F("weight", "System.Int32", PUBLIC)]),
    "Travik.Tests.Holder": _simple("System.Object", fields=[
        F("links", "Travik.Tests.Link[]", PUBLIC), F("first", "Travik.Tests.Link", PUBLIC),
        F("payload", "System.Object", PUBLIC), F("s_root", "Travik.Tests.Holder", PUBLIC | F_STATIC),
        F("s_pair", "Travik.Tests.Link", PUBLIC | F_STATIC), F("Named", "System.String", CONST, "not a root")]),
    "Travik.Tests.FailsToInitialize": _simple("System.Object", cctor=True, fields=[F("value", "System.Int32", PUBLIC)],
                                              methods=[_STATIC_CCTOR]),
})

# Native callbacks: the marks that give a static method a reverse-call wrapper and a delegate class a
# managed-to-native one.
_CALLING_CONVENTION = "System.Runtime.InteropServices.CallingConvention"
TYPES.update({
    _CALLING_CONVENTION: dict(attrs=STRUCT, value=True, enum=True, blittable=True, fields=enum_fields(
        _CALLING_CONVENTION, [("Winapi", 1), ("Cdecl", 2), ("StdCall", 3), ("ThisCall", 4), ("FastCall", 5)])),
    "System.Runtime.InteropServices.UnmanagedFunctionPointerAttribute": _simple(
        "System.Attribute", T_PUBLIC | T_SEALED, fields=[F("m_callingConvention", _CALLING_CONVENTION, PRIVATE)],
        methods=[M(".ctor", [P("callingConvention", _CALLING_CONVENTION)], attrs=CTOR)]),
    "Travik.Tests.MonoPInvokeCallbackAttribute": _simple(
        "System.Attribute", T_PUBLIC | T_SEALED, methods=[M(".ctor", [P("delegateType", _TYPE)], attrs=CTOR)]),
    "Travik.Tests.NativeIntFunction": _simple(
        "System.MulticastDelegate", T_PUBLIC | T_SEALED, slots={"Invoke": 4},
        attributes=["System.Runtime.InteropServices.UnmanagedFunctionPointerAttribute"],
        methods=[M("Invoke", [P("value", "System.Int32")], "System.Int32", VIRTUAL)]),
    "Travik.Tests.NativeCallbacks": _simple("System.Object", T_PUBLIC | T_ABSTRACT | T_SEALED, methods=[
        M("Twice", [P("value", "System.Int32")], "System.Int32", PUBLIC | M_STATIC)]),
})
# The only ones marked, each the first of its wrappers.
DELEGATE_WRAPPERS = {"Travik.Tests.NativeIntFunction": 0}
REVERSE_CALL_WRAPPERS = {("Travik.Tests.NativeCallbacks", "Twice"): 0}

_UEH = "System.UnhandledExceptionEventHandler"
_PRIVATE_CTOR = PRIVATE | M_SPECIAL | M_RTSPECIAL
# The class-library classes reflection's internal calls fill by field name, and the classes they list.
TYPES.update({
    "System.FieldAccessException": _simple("System.MemberAccessException"),
    "System.Decimal": dict(attrs=STRUCT, value=True, blittable=True,
                           fields=[F("low", "System.Int64", PRIVATE), F("high", "System.Int64", PRIVATE)]),
    "System.DateTime": dict(attrs=STRUCT, value=True, blittable=True, fields=[F("ticks", "System.Int64", PRIVATE)]),
    "System.Version": _simple("System.Object", T_PUBLIC | T_SEALED, fields=[
        F(n, "System.Int32", PRIVATE) for n in ("_Major", "_Minor", "_Build", "_Revision")]),
    "System.Runtime.InteropServices.DllImportAttribute": _simple(
        "System.Attribute", T_PUBLIC | T_SEALED, fields=[F("entry", "System.String", PRIVATE)]),
    "System.Reflection.AssemblyName": _simple("System.Object", T_PUBLIC | T_SEALED, fields=[
        F("name", "System.String", PRIVATE), F("codebase", "System.String", PRIVATE),
        F("major", "System.Int32", PRIVATE), F("minor", "System.Int32", PRIVATE), F("build", "System.Int32", PRIVATE),
        F("revision", "System.Int32", PRIVATE), F("cultureinfo", "System.Object", PRIVATE),
        F("flags", "System.Int32", PRIVATE), F("hashalg", "System.Int32", PRIVATE), F("keypair", "System.Object", PRIVATE),
        F("publicKey", "System.Byte[]", PRIVATE), F("keyToken", "System.Byte[]", PRIVATE),
        F("versioncompat", "System.Int32", PRIVATE), F("version", "System.Version", PRIVATE),
        F("processor_architecture", "System.Int32", PRIVATE)]),
    "System.Reflection.ManifestResourceInfo": _simple("System.Object", fields=[
        F("containingFile", "System.String", PRIVATE), F("location", "System.Int32", PRIVATE)]),
    "System.Reflection.CustomAttributeData": _simple(
        "System.Object", T_PUBLIC | T_SEALED,
        fields=[F("constructor", "System.Reflection.ConstructorInfo", PRIVATE),
                F("arguments", "System.Object", PRIVATE), F("namedArguments", "System.Object", PRIVATE)],
        methods=[M(".ctor", [P("constructor", "System.Reflection.ConstructorInfo"), P("arguments", "System.Object"),
                             P("namedArguments", "System.Object")], attrs=ASSEMBLY | M_SPECIAL | M_RTSPECIAL)]),
    "System.Diagnostics.StackFrame": _simple("System.Object", fields=[
        F("codeOffset", "System.Int32", PRIVATE), F("machineOffset", "System.Int32", PRIVATE),
        F("method", "System.Reflection.MethodBase", PRIVATE), F("sourceFile", "System.String", PRIVATE),
        F("sourceLine", "System.Int32", PRIVATE), F("sourceColumn", "System.Int32", PRIVATE)]),
    "System.Diagnostics.StackTrace": _simple("System.Object"),
    "Travik.Tests.Animal": _simple(
        "System.Object", cctor=True, nested=["Travik.Tests.Animal/Visible", "Travik.Tests.Animal/Hidden"],
        fields=[F("legs", "System.Int32", PUBLIC), F("secret", "System.Int32", PRIVATE), F("X", "System.Int32", PUBLIC),
                F("s_count", "System.Int32", PUBLIC | F_STATIC), F("s_hidden", "System.Int32", PRIVATE | F_STATIC),
                F("Kingdom", "System.String", CONST, "animalia")],
        methods=[M(".ctor", attrs=CTOR), M(".ctor", [P("legs", "System.Int32")], attrs=_PRIVATE_CTOR), _STATIC_CCTOR,
                 M("ToString", ret="System.String", attrs=OVERRIDE), M("Speak", ret="System.String", attrs=VIRTUAL),
                 M("Walk", [P("steps", "System.Int32")], "System.Int32"), M("Rest", attrs=PRIVATE),
                 M("Create", ret="Travik.Tests.Animal", attrs=PUBLIC | M_STATIC),
                 M("get_Weight", ret="System.Int32", attrs=GETTER), M("set_Weight", [P("value", "System.Int32")], attrs=GETTER),
                 M("get_Secret", ret="System.Int32", attrs=PRIVATE | M_SPECIAL),
                 M("add_Moved", [P("value", _UEH)], attrs=GETTER), M("remove_Moved", [P("value", _UEH)], attrs=GETTER)],
        slots={"ToString": 0, "Speak": 4},
        properties={"Weight": ("System.Int32", True, True), "Secret": ("System.Int32", True, False)},
        events={"Moved": (_UEH, {"add", "remove"})}),
    "Travik.Tests.Animal/Visible": dict(attrs=T_NESTED_PUBLIC, parent="System.Object", namespace=""),
    "Travik.Tests.Animal/Hidden": dict(attrs=3, parent="System.Object", namespace=""),
    "Travik.Tests.Dog": _simple(
        "Travik.Tests.Animal", T_PUBLIC | T_SERIALIZABLE,
        attributes=["System.SerializableAttribute", "System.ObsoleteAttribute"],
        fields=[F("maybe", "System.Nullable`1<System.Int32>", PUBLIC), F("label", "System.String", PUBLIC),
                F("pair", "Travik.Tests.Pair", PUBLIC)],
        methods=[M(".ctor", attrs=CTOR), M("ToString", ret="System.String", attrs=OVERRIDE),
                 M("Speak", ret="System.String", attrs=OVERRIDE),
                 M("Walk", [P("steps", "System.Int32")], "System.Int32", VIRTUAL),
                 M("Fail", ret="System.Int32", attrs=PUBLIC | M_STATIC)],
        slots={"ToString": 0, "Speak": 4, "Walk": 5}),
    "Travik.Tests.Small": dict(attrs=STRUCT, value=True, enum=True, blittable=True, underlying="System.Byte", fields=[
        F("value__", "System.Byte", PUBLIC | F_SPECIAL), F("One", "Travik.Tests.Small", CONST, 1, "System.Byte"),
        F("Two", "Travik.Tests.Small", CONST, 2, "System.Byte")]),
    "Travik.Tests.IBase": dict(attrs=T_PUBLIC | T_INTERFACE | T_ABSTRACT, parent=None),
    "Travik.Tests.IDerived": dict(attrs=T_PUBLIC | T_INTERFACE | T_ABSTRACT, parent=None,
                                  interfaces=["Travik.Tests.IBase"]),
    "Travik.Tests.Implementer": _simple("System.Object", interfaces=["Travik.Tests.IDerived"]),
})

# Members that carry custom attributes, by section: (owner, member name) -> attribute classes.
MEMBER_ATTRIBUTES = {
    "fields": {("Travik.Tests.Reflected", "tagged"): ["System.ObsoleteAttribute"]},
    "methodDefinitions": {("Travik.Tests.Reflected", "Tagged"): ["System.ObsoleteAttribute"],
                          ("Travik.Tests.NativeCallbacks", "Twice"): ["Travik.Tests.MonoPInvokeCallbackAttribute"]},
}

# The module type every image starts with is not declared.
IMPLICIT_TYPES = {"<Module>"}
# System.decl's types with its own <Module>: the second image's whole range.
SYSTEM_TYPE_COUNT = 6

# Describe's usage slots: (kind, what the source names).
DESCRIBE_USAGES = [
    (5, "Hello, metadata"), (5, ""),
    (1, "System.Int32"), (1, LIST_INT), (2, LIST_STRING),
    (4, ("Travik.Tests.Counter", "s_count")),
    (3, ("System.Object", "ToString", 0)), (3, ("System.Object", "Equals", 1)),
]

# A method spec as a usage source: (kind 6, (owner, method, parameter count, class arguments, method arguments)).
IDENTITY_INT = (6, ("Travik.Tests.Util", "Identity", 1, None, ["System.Int32"]))
IDENTITY_STRING = (6, ("Travik.Tests.Util", "Identity", 1, None, ["System.String"]))
# Util::Run's usage slots: Identity<int> named twice, in other words, is still two slots; a method of a
# generic instance is a method spec with a class instantiation.
RUN_USAGES = [IDENTITY_INT, IDENTITY_STRING, IDENTITY_INT,
              (6, ("System.Collections.Generic.List`1", ".ctor", 0, ["System.Int32"], None))]

# Every method's usage list, in declaration order.
USAGE_LISTS = [("Travik.Tests.Counter::Describe", DESCRIBE_USAGES), ("Travik.Tests.Util::Run", RUN_USAGES)]


def default_parent(name, spec):
    if "parent" in spec:
        return spec["parent"]
    return "System.Enum" if spec.get("enum") else "System.ValueType"


class MetadataChecks:
    """Checks shared by the test assembly and the fixture; self.md is a Metadata."""

    def check_type(self, name, spec):
        md = self.md
        self.assertIn(name, md.types, "declared type %s is missing" % name)
        index = md.types[name]
        t = md.d["typeDefinitions"][index]
        with self.subTest(type=name):
            namespace = spec.get("namespace", name.rpartition(".")[0] if "/" not in name else None)
            self.assertEqual(t["namespace"], namespace)
            self.assertEqual(t["name"], name.rpartition("/")[2].rpartition(".")[2])
            self.assertEqual(md.type_name(t["byValueType"]), name)
            self.assertEqual(md.type_name(t["byReferenceType"]), name + "&")
            self.assertEqual(md.type_name(t["parent"]), default_parent(name, spec))
            outer = name.rpartition("/")[0] or None
            self.assertEqual(md.type_name(t["declaringType"]), outer)
            self.assertEqual(t["typeAttributes"] & T_MASK, spec["attrs"], hex(t["typeAttributes"]))
            self.assertEqual(t["valueType"], spec.get("value", False))
            self.assertEqual(t["enum"], spec.get("enum", False))
            self.assertEqual(t["blittable"], spec.get("blittable", False))
            self.assertEqual(t["hasStaticConstructor"], spec.get("cctor", False))
            self.assertEqual(t["packing"], spec.get("packing"))
            underlying = spec.get("underlying", "System.Int32") if spec.get("enum") else name
            self.assertEqual(md.type_name(t["elementType"]), underlying)
            self.assertEqual([md.type_name(i) for i in md.d["interfaces"][
                t["firstInterface"]:t["firstInterface"] + t["interfaceCount"]]], spec.get("interfaces", []))
            self.assertEqual(md.attribute_types(t["customAttributeIndex"]), spec.get("attributes", []))
            nested = md.d["nestedTypes"][t["firstNestedType"]:t["firstNestedType"] + t["nestedTypeCount"]]
            self.assertEqual(nested, [md.types[n] for n in spec.get("nested", [])])
            self.check_generic(index, t["genericContainerIndex"], spec.get("generic"), False)
            self.check_fields(name, spec.get("fields", []))
            self.check_methods(name, index, spec.get("methods", []))
            self.check_slots(name, spec.get("slots", {}))
            self.check_properties(name, spec.get("properties", {}))
            self.check_events(name, spec.get("events", {}))

    def check_generic(self, index, container_index, parameters, is_method):
        """The generic container of a type or method definition (owner index); the parameters it has."""
        md = self.md
        if not parameters:
            self.assertEqual(container_index, -1)
            return
        container = md.d["genericContainers"][container_index]
        self.assertEqual(container["ownerIndex"], index)
        self.assertEqual(container["isMethod"], is_method)
        self.assertEqual(container["typeArgumentCount"], len(parameters))
        first = container["firstGenericParameter"]
        got = md.d["genericParameters"][first:first + len(parameters)]
        self.assertEqual([(p["owner"], p["name"], p["number"]) for p in got],
                         [(container_index, n, i) for i, n in enumerate(parameters)])
        # A field, parameter or return of type T names this container's parameter, not another owner's T.
        if is_method:
            m = md.d["methodDefinitions"][index]
            uses = [m["returnType"]] + [md.d["parameters"][p]["type"] for p in md.params(index)]
        else:
            uses = [md.d["fields"][f]["type"] for f in md.fields(self.full_name(index))]
        for use in uses:
            kind, data = md.table[use][2:]
            if kind == "genericParameterIndex":
                self.assertIn(int(data), range(first, first + len(parameters)))

    def full_name(self, index):
        return next(n for n, i in self.md.types.items() if i == index)

    def check_fields(self, type_name, expected):
        md = self.md
        rows = md.fields(type_name)
        self.assertEqual([md.d["fields"][i]["name"] for i in rows], [e[0] for e in expected],
                         "fields of %s" % type_name)
        for i, (name, field_type, attrs, default, value_type) in zip(rows, expected):
            with self.subTest(field="%s::%s" % (type_name, name)):
                f = md.d["fields"][i]
                self.assertEqual(md.type_name(f["type"]), field_type)
                self.assertEqual(md.type_attrs(f["type"]) & F_MASK, attrs, hex(md.type_attrs(f["type"])))
                self.assertEqual(f["customAttributeIndex"] != 0,
                                 (type_name, name) in MEMBER_ATTRIBUTES.get("fields", {}))
                entry = md.default_entry(md.d["fieldDefaultValues"], "fieldIndex", i)
                self.check_default(entry, default, value_type)

    def check_default(self, entry, default, value_type):
        if default is NONE:
            self.assertIsNone(entry)
            return
        self.assertIsNotNone(entry, "no default-value entry")
        self.assertEqual(self.md.type_name(entry["type"]), value_type)
        if default is None:
            self.assertEqual(entry["dataIndex"], -1, "an explicit null has no data")
            return
        self.assertTrue(bytes.fromhex(entry["data"]).startswith(encode(value_type, default)),
                        "%s stored as %s" % (default, entry["data"]))

    def check_methods(self, type_name, type_index, expected):
        md = self.md
        rows = md.methods(type_name)
        self.assertEqual([md.d["methodDefinitions"][i]["name"] for i in rows], [e[0] for e in expected],
                         "methods of %s" % type_name)
        for i, (name, params, ret, attrs, impl, generic) in zip(rows, expected):
            with self.subTest(method="%s::%s" % (type_name, name)):
                m = md.d["methodDefinitions"][i]
                self.assertEqual(m["declaringType"], type_index)
                self.assertEqual(md.type_name(m["returnType"]), ret)
                self.assertEqual(m["methodAttributes"] & M_MASK, attrs, hex(m["methodAttributes"]))
                self.assertEqual(m["implementationAttributes"] & MI_INTERNAL_CALL, impl)
                self.check_generic(i, m["genericContainerIndex"], generic, True)
                self.assertEqual(m["customAttributeIndex"] != 0,
                                 (type_name, name) in MEMBER_ATTRIBUTES.get("methodDefinitions", {}))
                self.assertEqual(m["parameterCount"], len(params))
                for p_index, (p_name, p_type, p_attrs, default, value_type) in zip(md.params(i), params):
                    p = md.d["parameters"][p_index]
                    self.assertEqual(p["name"], p_name)
                    self.assertEqual(md.type_name(p["type"]), p_type)
                    self.assertEqual(md.type_attrs(p["type"]) & (P_IN | P_OUT | P_HAS_DEFAULT), p_attrs)
                    self.assertEqual(bool(md.table[p["type"]][1] & BY_REFERENCE), p_type.endswith("&"))
                    entry = md.default_entry(md.d["parameterDefaultValues"], "parameterIndex", p_index)
                    self.check_default(entry, default, value_type)

    def check_slots(self, type_name, expected):
        md = self.md
        got = {}
        for i in md.methods(type_name):
            m = md.d["methodDefinitions"][i]
            if m["virtualTableSlot"] != 0xFFFF:
                got[m["name"]] = m["virtualTableSlot"]
        self.assertEqual(got, expected, "virtual-table slots of %s" % type_name)
        # A type's own method sits in its table at the slot its record names.
        t = md.typedef(type_name)
        for i in md.methods(type_name):
            slot = md.d["methodDefinitions"][i]["virtualTableSlot"]
            if slot != 0xFFFF:
                self.assertLess(slot, t["virtualTableSlotCount"])
                entry = md.d["virtualTableMethods"][t["firstVirtualTableMethod"] + slot]
                self.assertEqual((entry["kind"], entry["index"]), (0, i), "slot %d of %s" % (slot, type_name))

    def accessor(self, type_name, relative, prefix, name):
        """Name of the method a property or event names by its number within the type."""
        t = self.md.typedef(type_name)
        if relative == -1:
            return None
        self.assertIn(relative, range(t["methodCount"]), "%s%s points outside %s" % (prefix, name, type_name))
        return self.md.d["methodDefinitions"][t["firstMethod"] + relative]["name"]

    def check_properties(self, type_name, expected):
        md = self.md
        t = md.typedef(type_name)
        rows = md.d["properties"][t["firstProperty"]:t["firstProperty"] + t["propertyCount"]]
        self.assertEqual([p["name"] for p in rows], list(expected))
        for p in rows:
            prop_type, has_get, has_set = expected[p["name"]]
            getter = self.accessor(type_name, p["getter"], "get_", p["name"])
            setter = self.accessor(type_name, p["setter"], "set_", p["name"])
            self.assertEqual(getter, "get_" + p["name"] if has_get else None)
            self.assertEqual(setter, "set_" + p["name"] if has_set else None)
            if has_get:
                method = md.d["methodDefinitions"][t["firstMethod"] + p["getter"]]
                self.assertEqual(md.type_name(method["returnType"]), prop_type)

    def check_events(self, type_name, expected):
        md = self.md
        t = md.typedef(type_name)
        rows = md.d["events"][t["firstEvent"]:t["firstEvent"] + t["eventCount"]]
        self.assertEqual([e["name"] for e in rows], list(expected))
        for e in rows:
            event_type, accessors = expected[e["name"]]
            self.assertEqual(md.type_name(e["type"]), event_type)
            for kind in ("add", "remove", "raise"):
                name = self.accessor(type_name, e[kind], kind + "_", e["name"])
                self.assertEqual(name, kind + "_" + e["name"] if kind in accessors else None, kind)


class TestAgainstDeclarations(MetadataChecks, unittest.TestCase):
    """The test assembly's file against mscorlib.decl."""

    @classmethod
    def setUpClass(cls):
        if not METADATA_FILE or not os.path.isfile(METADATA_FILE):
            raise AssertionError("generated metadata file %r is missing: set TRAVIK_METADATA_FILE and build "
                                 "travik_tests first" % METADATA_FILE)
        registration = os.path.join(os.path.dirname(METADATA_FILE), "TravikRegistration.cpp")
        if not os.path.isfile(registration):
            raise AssertionError("registration unit %r next to the metadata file is missing" % registration)
        cls.md = Metadata(run_reader(METADATA_FILE), read_type_table(registration))
        cls.method_specs, cls.generic_method_entries = read_method_specs(registration, cls.md.table)

    def spec_source(self, index):
        definition, class_args, method_args = self.method_specs[index]
        m = self.md.d["methodDefinitions"][definition]
        return self.full_name(m["declaringType"]), m["name"], m["parameterCount"], class_args, method_args

    def test_every_declared_type_and_no_other(self):
        self.assertEqual(set(self.md.types), set(TYPES) | IMPLICIT_TYPES)

    def test_types_and_their_members(self):
        for name, spec in TYPES.items():
            self.check_type(name, spec)

    def test_type_table_agrees_with_type_definitions(self):
        # The table names each definition's own index; a shifted table would rename every check above.
        for i, t in enumerate(self.md.d["typeDefinitions"]):
            for key in ("byValueType", "byReferenceType"):
                kind, data = self.md.table[t[key]][2:]
                self.assertEqual((kind, int(data)), ("typeDefinitionIndex", i), "%s of type %d" % (key, i))

    def test_string_literals(self):
        self.assertEqual(sorted(l["value"] for l in self.md.d["stringLiterals"]), ["", "Hello, metadata"])
        for literal in self.md.d["stringLiterals"]:
            self.assertEqual(literal["length"], len(literal["value"].encode("utf-8")))

    def test_usage_lists(self):
        md = self.md
        lists = md.d["metadataUsageLists"]
        self.assertEqual(len(lists), len(USAGE_LISTS), "methods with usage slots: %s" % [n for n, _ in USAGE_LISTS])
        all_destinations = []
        for (method, expected), usage_list in zip(USAGE_LISTS, lists):
            with self.subTest(method=method):
                pairs = md.d["metadataUsagePairs"][usage_list["firstPair"]:
                                                   usage_list["firstPair"] + usage_list["pairCount"]]
                all_destinations += [p["destination"] for p in pairs]
                self.assertEqual(sorted(map(self.usage_source, pairs), key=repr), sorted(expected, key=repr))
        self.assertEqual(len(set(all_destinations)), len(all_destinations), "two usages share a slot")

    def test_generic_method_specs(self):
        # No usage source or virtual-table entry names spec 0.
        sources = [(p["kind"], p["index"]) for p in self.md.d["metadataUsagePairs"]] + \
            [(e["kind"], e["index"]) for e in self.md.d["virtualTableMethods"]]
        self.assertNotIn((6, 0), sources)
        # Identity<T> is named for int and string (instances and usage slots, each instance once), and its
        # shared instance for reference types is object's; each of these has a generic-method table entry.
        # Spec 0 is empty (method definition 0, no instantiations): an encoded method index 0 means no method.
        self.assertEqual(self.method_specs[0], (0, None, None))
        identity = [i for i in range(1, len(self.method_specs))
                    if self.spec_source(i)[:2] == ("Travik.Tests.Util", "Identity")]
        self.assertEqual(sorted(self.spec_source(i) for i in identity),
                         sorted([IDENTITY_INT[1], IDENTITY_STRING[1],
                                 ("Travik.Tests.Util", "Identity", 1, None, ["System.Object"])]))
        for i in identity:
            self.assertEqual(self.generic_method_entries.count(i), 1, "table entries of spec %d" % i)

    def usage_source(self, pair):
        """(kind, what the source names) of a usage pair."""
        md = self.md
        kind, index = pair["kind"], pair["index"]
        if kind == 5:
            return kind, md.d["stringLiterals"][index]["value"]
        if kind in (1, 2):
            return kind, md.type_name(index)
        if kind == 4:
            ref = md.d["fieldReferences"][index]
            owner = md.type_name(ref["type"])
            return kind, (owner, md.d["fields"][md.fields(owner)[ref["fieldNumber"]]]["name"])
        if kind == 3:
            m = md.d["methodDefinitions"][index]
            owner = self.full_name(m["declaringType"])
            return kind, (owner, m["name"], m["parameterCount"])
        if kind == 6:
            return kind, self.spec_source(index)
        return kind, index

    def test_image_and_assembly(self):
        md = self.md
        images, assemblies = md.d["images"], md.d["assemblies"]
        self.assertEqual([(i["name"], i["assemblyIndex"], i["firstTypeDefinition"], i["typeDefinitionCount"],
                           i["entryPointMethodIndex"]) for i in images],
                         [("mscorlib.dll", 0, 0, len(md.d["typeDefinitions"]) - SYSTEM_TYPE_COUNT, -1),
                          ("System.dll", 1, len(md.d["typeDefinitions"]) - SYSTEM_TYPE_COUNT, SYSTEM_TYPE_COUNT, -1)])
        self.assertEqual([(a["name"], a["imageIndex"], (a["major"], a["minor"], a["build"], a["revision"]),
                           a["culture"], a["retargetable"], a["publicKeyToken"]) for a in assemblies],
                         [("mscorlib", 0, (2, 0, 5, 0), None, False, "7cec85d7bea7798e"),
                          ("System", 1, (2, 0, 5, 0), None, False, "7cec85d7bea7798e")])

    def test_only_marked_methods_and_delegate_classes_have_platform_invoke_wrappers(self):
        for name, i in self.md.types.items():
            with self.subTest(name):
                self.assertEqual(DELEGATE_WRAPPERS.get(name, -1),
                                 self.md.d["typeDefinitions"][i]["delegateMarshalingWrapperIndex"])
                for m in self.md.methods(name):
                    record = self.md.d["methodDefinitions"][m]
                    self.assertEqual(REVERSE_CALL_WRAPPERS.get((name, record["name"]), -1),
                                     record["reverseCallbackWrapperIndex"], record["name"])

    def test_only_declared_owners_carry_attributes(self):
        owners = {name for name, spec in TYPES.items() if spec.get("attributes")}
        member_indexes = []
        for section in ("fields", "methodDefinitions", "parameters", "properties", "events"):
            carried = [r for r in self.md.d[section] if r["customAttributeIndex"]]
            expected = MEMBER_ATTRIBUTES.get(section, {})
            self.assertEqual(sorted(r["name"] for r in carried), sorted(name for _, name in expected), section)
            for r in carried:
                owner = [o for o, name in expected if name == r["name"]][0]
                self.assertEqual(self.md.attribute_types(r["customAttributeIndex"]), expected[(owner, r["name"])])
                member_indexes.append(r["customAttributeIndex"])
        carrying = {name for name, i in self.md.types.items()
                    if self.md.d["typeDefinitions"][i]["customAttributeIndex"]}
        self.assertEqual(carrying, owners)
        # Every range past "none" belongs to exactly one owner.
        used = sorted([self.md.d["typeDefinitions"][self.md.types[n]]["customAttributeIndex"] for n in owners] +
                      member_indexes)
        self.assertEqual(used, list(range(1, len(self.md.d["customAttributeTypeRanges"]))))


# A second assembly with what mscorlib.decl does not declare: events, out and in parameters, an explicit null
# default, constants of a byte enum, a float and a bool, packing, a culture and the retargetable flag, and an
# accessor with its own access.
FIXTURE_CORLIB = """assembly mscorlib
  version 4.0.0.0
namespace System
  public class Object
    public method .ctor()
  public abstract class ValueType
  public abstract class Enum : ValueType
  public struct Void
  public struct Boolean
    private field m_value : bool
  public struct Byte
    private field m_value : byte
  public struct Int32
    private field m_value : int
  public struct Single
    private field m_value : float
  public sealed class String
    private field m_stringLength : int
    private field m_firstChar : char
  public struct Char
    private field m_value : char
  public abstract class Delegate
  public sealed class Action : Delegate
    public method Invoke()
"""

FIXTURE_GAME = """assembly Game
  version 1.2.3.4
  culture en
  retargetable

using System

namespace Game
  public enum Level : byte
    Low
    High = 200

  public struct Packed pack 2
    public field a : byte
    public field b : int

  public class Door
    public const Top : Level = High
    public const Ratio : float = 1.5
    public const Open : bool = true
    public method Knock(times: int, out heard: bool, in level: Level, who: string = null, loud: bool = false)
    public event Opened : Action
      add
      remove
      raise
    public event Closed : System.Action
      add
      remove
    public property Code : int
      set
    public static property Count : int
      get
      private set
"""

FIXTURE_TYPES = {
    "Game.Packed": dict(attrs=STRUCT, value=True, blittable=True, packing=2,
                        fields=[F("a", "System.Byte", PUBLIC), F("b", "System.Int32", PUBLIC)]),
    "Game.Level": dict(attrs=STRUCT, value=True, enum=True, blittable=True, underlying="System.Byte", fields=[
        F("value__", "System.Byte", PUBLIC | F_SPECIAL), F("Low", "Game.Level", CONST, 0, "System.Byte"),
        F("High", "Game.Level", CONST, 200, "System.Byte")]),
    "Game.Door": dict(
        attrs=T_PUBLIC, parent="System.Object",
        fields=[F("Top", "Game.Level", CONST, 200, "System.Byte"), F("Ratio", "System.Single", CONST, 1.5),
                F("Open", "System.Boolean", CONST, True)],
        methods=[M("Knock", [P("times", "System.Int32"), P("heard", "System.Boolean&", attrs=P_OUT),
                             P("level", "Game.Level&", attrs=P_IN), P("who", "System.String", None),
                             P("loud", "System.Boolean", False)]),
                 M("add_Opened", [P("value", "System.Action")], attrs=GETTER),
                 M("remove_Opened", [P("value", "System.Action")], attrs=GETTER),
                 M("raise_Opened", attrs=GETTER),
                 M("add_Closed", [P("value", "System.Action")], attrs=GETTER),
                 M("remove_Closed", [P("value", "System.Action")], attrs=GETTER),
                 M("set_Code", [P("value", "System.Int32")], attrs=GETTER),
                 # An accessor's own access replaces the property's; the property's static still applies.
                 M("get_Count", ret="System.Int32", attrs=GETTER | M_STATIC),
                 M("set_Count", [P("value", "System.Int32")], attrs=PRIVATE | M_SPECIAL | M_STATIC)],
        properties={"Code": ("System.Int32", False, True), "Count": ("System.Int32", True, True)},
        events={"Opened": ("System.Action", {"add", "remove", "raise"}),
                "Closed": ("System.Action", {"add", "remove"})}),
}


class TestFixtureAssemblies(MetadataChecks, unittest.TestCase):
    """A two-assembly set made by the generator here, for the records the test assembly leaves empty."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        paths = []
        for name, text in (("mscorlib.decl", FIXTURE_CORLIB), ("Game.decl", FIXTURE_GAME)):
            paths.append(os.path.join(cls.folder.name, name))
            with open(paths[-1], "w", encoding="utf-8") as f:
                f.write(text)
        out = os.path.join(cls.folder.name, "out")
        result = subprocess.run([sys.executable, METAGEN, "--set", "fixture", "--out", out] + paths,
                                capture_output=True, text=True)
        if result.returncode != 0:
            raise AssertionError("metagen failed on the fixture: " + result.stderr)
        cls.md = Metadata(run_reader(os.path.join(out, "global-metadata.dat")),
                          read_type_table(os.path.join(out, "TravikRegistration.cpp")))

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_game_types(self):
        for name, spec in FIXTURE_TYPES.items():
            self.check_type(name, spec)

    def test_images_and_assemblies(self):
        md = self.md
        images = {i["name"]: i for i in md.d["images"]}
        self.assertEqual(sorted(images), ["Game.dll", "mscorlib.dll"])
        # Each image's range holds exactly its own assembly's types.
        game = images["Game.dll"]
        in_game = {n for n, i in md.types.items()
                   if game["firstTypeDefinition"] <= i < game["firstTypeDefinition"] + game["typeDefinitionCount"]}
        self.assertEqual(in_game - IMPLICIT_TYPES, set(FIXTURE_TYPES))
        self.assertEqual(sum(i["typeDefinitionCount"] for i in md.d["images"]), len(md.d["typeDefinitions"]))
        rows = {a["name"]: a for a in md.d["assemblies"]}
        self.assertEqual(sorted(rows), ["Game", "mscorlib"])
        for name, version, culture, retargetable in (("Game", (1, 2, 3, 4), "en", True),
                                                     ("mscorlib", (4, 0, 0, 0), None, False)):
            with self.subTest(assembly=name):
                a = rows[name]
                self.assertEqual((a["major"], a["minor"], a["build"], a["revision"]), version)
                self.assertEqual((a["culture"], a["retargetable"], a["publicKeyToken"]), (culture, retargetable, None))
                self.assertEqual(md.d["images"][a["imageIndex"]]["name"], name + ".dll")
                self.assertEqual(md.d["assemblies"][md.d["images"][a["imageIndex"]]["assemblyIndex"]]["name"], name)


if __name__ == "__main__":
    unittest.main()
