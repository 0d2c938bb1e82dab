"""metagen's checks of declaration sources, and the determinism of its output.

Run by ctest: /usr/bin/python3 -m unittest metagen_tests (METAGEN and METAGEN_DECL name the tool and the
test assembly's declaration).
"""

import filecmp
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
METAGEN = os.environ.get("METAGEN", os.path.join(HERE, "..", "..", "..", "Tools", "metagen", "metagen.py"))
TEST_DECL = os.environ.get("METAGEN_DECL", os.path.join(HERE, "mscorlib.decl"))

PRELUDE = """assembly mscorlib
using System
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
  public struct Char
    private field m_value : char
  public struct Int32
    private field m_value : int
  public struct Single
    private field m_value : float
  public sealed class String
    private field m_stringLength : int
    private field m_firstChar : char
  public abstract class Attribute
    protected method .ctor()
  public sealed class NoteAttribute : Attribute
    public field Level : int
    public method .ctor(text: string)
namespace Test
"""
PRELUDE_LINES = PRELUDE.count("\n")


def run(sources, env=None, out=None):
    """sources: list of (file name, text). Returns (exit status, stderr)."""
    with tempfile.TemporaryDirectory() as folder:
        paths = []
        for name, text in sources:
            path = os.path.join(folder, name)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            paths.append(path)
        result = subprocess.run([sys.executable, METAGEN, "--set", "t", "--out", out or os.path.join(folder, "out")] + paths,
                                capture_output=True, text=True, env=env)
        return result.returncode, result.stderr


# The marks of methods that native code calls and of delegate classes that call native code, found by name.
CALLBACK_MARK = "  public sealed class MonoPInvokeCallbackAttribute : Attribute\n    public method .ctor()\n"
NATIVE_MARK = "  public sealed class UnmanagedFunctionPointerAttribute : Attribute\n    public method .ctor()\n"

# (what, declarations after the prelude, message fragment, line within the declarations or None)
BAD = [
    ("unknown type", "  public class A\n    public field x : Missing\n", "unknown type 'Missing'", 2),
    ("unknown base", "  public class A : Nowhere\n", "unknown type 'Nowhere'", 1),
    ("duplicate field", "  public class A\n    public field x : int\n    public field x : string\n",
     "duplicate member x in Test.A", 3),
    ("duplicate method",
     "  public class A\n    public method M(a: int) = A_M1\n    public method M(b: int) = A_M2\n",
     "duplicate member M(System.Int32) in Test.A", 3),
    ("field and method share a name", "  public class A\n    public field M : int\n    public method M()\n",
     "a field and a method share the name", None),
    ("overloads need their own symbols", "  public class A\n    public method M(a: int)\n    public method M(a: string)\n",
     "body symbol Test_A_M is used by two methods", None),
    ("duplicate type", "  public class A\n  public class A\n", "duplicate type Test.A", 2),
    ("partial type of another kind", "  public class A\n  partial struct A\n", "partial struct A does not match", 2),
    ("partial type with other bases", "  public class B\n  public class A\n  partial class A : B\n  partial class A : Object\n",
     "partial class A names other bases", 4),
    ("member repeated by a partial type", "  public class A\n    public field x : int\n  partial class A\n    public field x : int\n",
     "duplicate member x in Test.A", 4),
    ("bad generic arity", "  public class List<T>\n  public class B\n    public field l : List<int, int>\n",
     "bad generic arity: Test.List`1 takes 1 type argument(s), 2 given", 3),
    ("type arguments on a non-generic type", "  public class A\n  public class B\n    public field l : A<int>\n",
     "bad generic arity: Test.A takes 0 type argument(s), 1 given", 3),
    ("struct containing itself", "  public struct S\n    public field s : S\n", "value type Test.S contains itself", 2),
    ("struct cycle through another", "  public struct S\n    public field t : T\n  public struct T\n    public field s : S\n",
     "contains itself", None),
    ("constant out of range", "  public class A\n    public const c : byte = 300\n", "300 does not fit System.Byte", 2),
    ("constant of the wrong kind", "  public class A\n    public const c : int = \"x\"\n", "System.Int32 takes an integer", 2),
    ("const without a value", "  public class A\n    public const c : int\n", "const 'c' needs a value", 2),
    ("field with a value", "  public class A\n    public field f : int = 3\n", "only a const has a value", 2),
    ("class deriving from a struct", "  public struct S\n  public class A : S\n", "cannot derive from the value type Test.S", 2),
    ("deriving from a sealed class", "  public sealed class S\n  public class A : S\n", "cannot derive from the sealed class Test.S", 2),
    ("struct with a base class", "  public class B\n  public struct S : B\n", "struct Test.S cannot have a base class", 2),
    ("class listed after an interface", "  public interface I\n  public class B\n  public class A : I, B\n",
     "the base class Test.B must come first", 3),
    ("abstract method in a concrete class", "  public class A\n    public abstract method M()\n",
     "abstract method M in class Test.A, which is not abstract", 2),
    ("abstract method with a body", "  public abstract class A\n    public abstract method M() = A_M\n",
     "abstract method M has no body", 2),
    ("enum of a non-integral type", "  public enum E : float\n    X\n", "must be an integral type", 1),
    ("enum value out of range", "  public enum E : byte\n    X = 256\n", "does not fit", 2),
    ("duplicate enum member", "  public enum E\n    X\n    X\n", "duplicate member X in Test.E", 3),
    ("unknown attribute", "  [Nope]\n  public class A\n", "unknown attribute type 'Nope'", 1),
    ("attribute constructor arity", "  [Note(\"a\", 2)]\n  public class A\n",
     "attribute System.NoteAttribute has no constructor taking 2 argument(s)", 1),
    ("attribute argument type", "  [Note(3)]\n  public class A\n", "argument 1 of System.NoteAttribute: System.String takes a string", 1),
    ("unknown named argument", "  [Note(\"a\", Colour = 2)]\n  public class A\n",
     "attribute System.NoteAttribute has no field or settable property Colour", 1),
    ("attribute class that is not an attribute", "  public class Plain\n    public method .ctor()\n  [Plain]\n  public class A\n",
     "Test.Plain is not an attribute class", 3),
    ("dangling attribute", "  public class A\n    public field x : int\n    [Note(\"a\")]\n", "apply to nothing", None),
    ("use of an unknown method", "  public class A\n    public static method M()\n      use method m = System.Object::Nope\n",
     "unknown method System.Object::Nope", 3),
    ("use of an unknown field", "  public class A\n    public static method M()\n      use field f = System.Object::nope\n",
     "unknown field System.Object::nope", 3),
    ("ambiguous method use",
     "  public class A\n    public method N(a: int) = A_N1\n    public method N(a: string) = A_N2\n"
     "    public static method M()\n      use method m = Test.A::N\n",
     "Test.A::N is overloaded; give the parameter types", 5),
    ("generic overload named with parameter types of another instance",
     "  public class Box<T>\n  public static class A\n    public static method F<T>() : T\n"
     "    public static method F<T>(b: Box<T>) = A_F2\n    public static method M()\n"
     "      use method m = Test.A::F<int>(Box<string>)\n",
     "unknown method Test.A::F", 6),
    ("duplicate usage slot", "  public class A\n    public static method M()\n      use string s = \"a\"\n      use string s = \"b\"\n",
     "slot s is used twice in M", 4),
    ("usage slots on a method without code", "  public abstract class A\n    public abstract method M()\n      use string s = \"a\"\n",
     "has no code, so it has no usage slots", 3),
    ("internalcall without its native", "  public class A\n    public static internalcall method M()\n",
     "internalcall M needs '= Symbol'", 2),
    ("virtual generic method", "  public class A\n    public virtual method M<T>(x: T)\n",
     "virtual generic methods are not generated yet", 2),
    ("generic method instance of the wrong arity",
     "  public static class A\n    public static method M<T>(x: T)\n  instance method A::M<int, int>\n",
     "bad generic arity: Test.A::M takes 1 type argument(s), 2 given", 3),
    ("method instance of a non-generic method", "  public static class A\n    public static method M()\n"
     "  instance method A::M\n", "'instance method' names a generic method", 3),
    ("open generic method in a usage slot",
     "  public static class A\n    public static method M<T>(x: T)\n    public static method N<U>()\n"
     "      use method m = Test.A::M<U>\n", "cannot name an open generic method", 4),
    ("initial data of an instance field", "  public class A\n    public field f : int data \"01020304\"\n",
     "only a static field (not thread-static) has initial data", 2),
    ("initial data of the wrong size", "  public class A\n    private static field f : int data \"0102\"\n",
     "field f: 2 byte(s) of initial data for System.Int32, which takes 4", 2),
    ("initial data that is not hexadecimal", "  public class A\n    private static field f : int data \"xyz1\"\n",
     "data takes a string of hexadecimal byte pairs", 2),
    ("initial data of a reference type", "  public class A\n    private static field f : string data \"00\"\n",
     "initial data needs a primitive or struct type", 2),
    ("typeof for a string parameter", "  [Note(typeof(int))]\n  public class A\n",
     "argument 1 of System.NoteAttribute: typeof(...) needs a System.Type, not System.String", 1),
    ("typeof outside an attribute", "  public class A\n    public const c : int = typeof(int)\n",
     "typeof(...) is only an argument of a custom attribute", 2),
    ("instance of a non-generic type", "  public class A\n  instance A\n", "'instance' names a generic instance", 2),
    ("void field", "  public class A\n    public field v : void\n", "void is only a return type", 2),
    ("tab indentation", "  public class A\n\tpublic field x : int\n", "indent with spaces, not tabs", 2),
    ("inconsistent indentation", "  public class A\n      public field x : int\n    public field y : int\n",
     "inconsistent indentation", 3),
    ("unknown member keyword", "  public class A\n    public widget w : int\n", "expected field, const, method", 2),
    ("unterminated string", "  public class A\n    public const s : string = \"abc\n", "unterminated string literal", 2),
    ("override without a virtual base method", "  public class A\n    public override method M()\n",
     "Test.A::M() is marked override but no base class has a virtual method to override", 2),
    ("override of a sealed method",
     "  public class B\n    public virtual method M()\n  public class C : B\n    public sealed override method M()\n"
     "  public class D : C\n    public override method M()\n",
     "Test.D::M cannot override the sealed Test.C::M", 6),
    ("interface method left unimplemented", "  public interface I\n    public method M(x: int)\n  public class A : I\n",
     "Test.A does not implement Test.I::M(System.Int32)", 3),
    ("C++ name collision", "  public class A_B\nnamespace Test.A\n  public class B\n", "both become the C++ name Test_A_B", None),
    ("native callback on an instance method", CALLBACK_MARK + "  public class A\n    [MonoPInvokeCallback]\n"
     "    public method M(x: int) : int\n", "Test.A::M: only a static method can be called from native code", 5),
    ("native callback with a string parameter", CALLBACK_MARK + "  public static class A\n    [MonoPInvokeCallback]\n"
     "    public static method M(s: string)\n", "parameter s of type System.String cannot cross to native code", 5),
    ("native callback returning a bool", CALLBACK_MARK + "  public static class A\n    [MonoPInvokeCallback]\n"
     "    public static method M() : bool\n", "the return type System.Boolean cannot cross from native code", 5),
    ("native callback on a generic method", CALLBACK_MARK + "  public static class A\n    [MonoPInvokeCallback]\n"
     "    public static method M<T>(x: int)\n", "a generic method cannot be called from native code", 5),
    ("native function mark on a class that is no delegate",
     NATIVE_MARK + "  [UnmanagedFunctionPointer]\n  public class A\n", "Test.A: only a delegate class can call native code", 4),
]


class BadDeclarationTest(unittest.TestCase):
    def test_each_bad_declaration_fails_with_its_message(self):
        for what, text, fragment, line in BAD:
            with self.subTest(what):
                status, stderr = run([("mscorlib.decl", PRELUDE + text)])
                self.assertEqual(1, status, stderr)
                self.assertIn("error: ", stderr)
                self.assertIn(fragment, stderr)
                if line is not None:
                    self.assertIn("mscorlib.decl:%d: error:" % (PRELUDE_LINES + line), stderr)
                self.assertNotIn("Traceback", stderr)

    def test_type_arguments_tell_a_generic_overload_from_a_plain_one(self):
        # Load(path) and Load<T>(path) share name and parameters; the instance line names the generic one.
        text = ("  public static class A\n    public static method Load(path: string) : object = A_Load_Plain\n"
                "    public static method Load<T>(path: string) : T\n  instance method A::Load<int>(string)\n")
        status, stderr = run([("mscorlib.decl", PRELUDE + text)])
        self.assertEqual(0, status, stderr)

    def test_a_partial_type_continues_its_first_declaration(self):
        # The type keeps its first place; the later lines' members follow the first's, nested types too.
        text = ("  public class A\n    public field a : int\n  public class Between\n"
                "  partial class A\n    public field b : int\n    public static method M()\n    public class Inner\n"
                "  partial class Alone\n    public field c : int\n")
        data, types = read_metadata([("mscorlib.decl", PRELUDE + text)])
        self.assertLess(types["Test.A"], types["Test.Between"])
        self.assertIn("Test.Alone", types)
        record = data["typeDefinitions"][types["Test.A"]]
        fields = [f["name"] for f in data["fields"][record["firstField"]:record["firstField"] + record["fieldCount"]]]
        self.assertEqual(["a", "b"], fields)
        self.assertEqual(1, len([t for t in data["typeDefinitions"] if t["name"] == "Inner"]))

    def test_the_prelude_alone_is_valid(self):
        status, stderr = run([("mscorlib.decl", PRELUDE + "  public class A\n")])
        self.assertEqual(0, status, stderr)

    def test_a_missing_source_line_is_reported(self):
        status, stderr = run([("mscorlib.decl", "namespace System\n  public class Object\n")])
        self.assertEqual(1, status)
        self.assertIn("mscorlib.decl:1: error: the source must begin with 'assembly <name>'", stderr)

    def test_the_file_name_must_be_the_assembly_name(self):
        status, stderr = run([("corlib.decl", PRELUDE)])
        self.assertEqual(1, status)
        self.assertIn("assembly mscorlib is declared in corlib.decl; the file must be named mscorlib.decl", stderr)

    def test_core_types_belong_to_the_first_assembly(self):
        status, stderr = run([("mscorlib.decl", PRELUDE), ("Game.decl", "assembly Game\nnamespace System\n  public struct Int64\n")])
        self.assertEqual(1, status)
        self.assertIn("System.Int64 belongs in the first assembly of the set", stderr)

    def test_an_assembly_cannot_name_a_later_one(self):
        core = PRELUDE + "  public class A\n    public field g : Game.Thing\n"
        status, stderr = run([("mscorlib.decl", core), ("Game.decl", "assembly Game\nnamespace Game\n  public class Thing\n")])
        self.assertEqual(1, status)
        self.assertIn("assembly mscorlib names Game.Thing of assembly Game, which comes later in the set", stderr)

    def test_a_later_assembly_uses_the_core_library(self):
        game = "assembly Game\nusing System\nnamespace Game\n  [Note(\"hi\", Level = 2)]\n  public class Thing\n    public field n : int\n"
        status, stderr = run([("mscorlib.decl", PRELUDE), ("Game.decl", game)])
        self.assertEqual(0, status, stderr)


def read_metadata(sources):
    """Runs metagen on sources; returns the reader's JSON of the file and a full name -> type index map."""
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "out")
        status, stderr = run(sources, out=out)
        if status != 0:
            raise AssertionError("metagen failed: " + stderr)
        result = subprocess.run([sys.executable, os.path.join(HERE, "read_global_metadata.py"),
                                 os.path.join(out, "global-metadata.dat")], capture_output=True, text=True)
        if result.returncode != 0:
            raise AssertionError("read_global_metadata.py failed: " + result.stderr)
    data = json.loads(result.stdout)
    types = {(t["namespace"] + "." if t["namespace"] else "") + t["name"]: i
             for i, t in enumerate(data["typeDefinitions"])}
    return data, types


# (type name, its declaration after the prelude, whether its type-definition record is marked blittable)
BLITTABLE = [
    ("Ints", "public struct Ints\n    public field a : byte\n    public field b : int", True),
    ("Floats", "public struct Floats pack 1\n    public field a : float\n    public field b : byte", True),
    ("Pointer", "public struct Pointer\n    public field p : int*", True),
    ("Statics", "public struct Statics\n    public field a : int\n    public static field s : string", True),
    ("Outer", "public struct Outer\n    public field inner : Ints\n    public field pair : Pair<int, byte>", True),
    ("Small", "public enum Small : byte\n    A", True),
    ("Plain", "public enum Plain\n    A", True),
    ("WithBool", "public struct WithBool\n    public field a : int\n    public field b : bool", False),
    ("WithChar", "public struct WithChar\n    public field c : char", False),
    ("WithString", "public struct WithString\n    public field s : string", False),
    ("WithArray", "public struct WithArray\n    public field a : int[]", False),
    ("WithClass", "public struct WithClass\n    public field c : Holder", False),
    ("OuterOfBool", "public struct OuterOfBool\n    public field inner : WithBool", False),
    ("OuterOfPair", "public struct OuterOfPair\n    public field pair : Pair<int, string>", False),
    ("Pair`2", "public struct Pair<A, B>\n    public field a : A\n    public field b : B", False),
    ("Holder", "public class Holder\n    public field a : int", False),
]


class BlittableTest(unittest.TestCase):
    def test_the_blittable_bit_follows_the_instance_fields(self):
        text = PRELUDE + "".join("  %s\n" % decl for _, decl, _ in BLITTABLE)
        data, types = read_metadata([("mscorlib.decl", text)])
        expected = [("Test." + name, blittable) for name, _, blittable in BLITTABLE] + [
            ("System.Int32", True), ("System.Byte", True), ("System.Single", True), ("System.Boolean", False),
            ("System.Char", False), ("System.String", False), ("System.Object", False)]
        for name, blittable in expected:
            with self.subTest(name):
                self.assertEqual(blittable, data["typeDefinitions"][types[name]]["blittable"])


# Which slot each method record names. The prelude's Object has no virtual methods, so A's table is I.M (0),
# J.M (1), J.N (2); B adds V (3); C opens its own slot for M (0), then I.M (1).
SLOTS_SOURCE = """  public interface I
    public method M() : int
  public interface J
    public method M() : int
    public method N()
  public class A : I, J
    public method M() : int
    private method J.N()
    public method Plain()
  public class B : A
    public virtual method V()
  public class C : I
    public virtual method M() : int
"""

# (type, method, the slot its record names; 0xFFFF for none)
SLOTS = [
    ("Test.I", "M", 0), ("Test.J", "M", 0), ("Test.J", "N", 1),
    ("Test.A", "M", 0),  # fills I.M, then J.M too: its record names the first
    ("Test.A", "J.N", 2),  # an explicit implementation
    ("Test.A", "Plain", 0xFFFF),
    ("Test.B", "V", 3),
    ("Test.C", "M", 0),  # already virtual: keeps its own slot; I.M's slot holds it as well
]


class SlotTest(unittest.TestCase):
    def test_a_method_record_names_the_slot_it_fills(self):
        data, types = read_metadata([("mscorlib.decl", PRELUDE + SLOTS_SOURCE)])
        for type_name, method, slot in SLOTS:
            with self.subTest("%s::%s" % (type_name, method)):
                t = data["typeDefinitions"][types[type_name]]
                rows = [i for i in range(t["firstMethod"], t["firstMethod"] + t["methodCount"])
                        if data["methodDefinitions"][i]["name"] == method]
                self.assertEqual(1, len(rows))
                self.assertEqual(slot, data["methodDefinitions"][rows[0]]["virtualTableSlot"])
                if slot != 0xFFFF:
                    entry = data["virtualTableMethods"][t["firstVirtualTableMethod"] + slot]
                    self.assertEqual((0, rows[0]), (entry["kind"], entry["index"]))


# Most of the format in one source: its generated unit must compile cleanly against the runtime headers,
# including every layout assertion.
RICH = """assembly mscorlib
using System
using System.Collections.Generic
namespace System
  public class Object
    public method .ctor()
    public virtual method ToString() : string
  public abstract class ValueType
  public abstract class Enum : ValueType
  public struct Void
  public struct Boolean
    private field m_value : bool
  public struct Int32
    private field m_value : int
  public struct Int64
    private field m_value : long
  public struct Single
    private field m_value : float
  public struct Double
    private field m_value : double
  public struct Byte
    private field m_value : byte
  public struct Char
    private field m_value : char
  public sealed class String
    private field m_stringLength : int
    private field m_firstChar : char
  public abstract class Attribute
    protected method .ctor()
  public abstract class Delegate
  public abstract class MulticastDelegate : Delegate
  public sealed class Action : MulticastDelegate
    public method Invoke()
  public interface IComparable
    public method CompareTo(other: object) : int
  public struct Vector3 pack 4
    public field tag : byte
    public field x : float
    public field y : float
    public field z : float
  public enum Flags : byte
    A = 1
    B = 2
  public struct Packed pack 1
    public field a : byte
    public field b : double
  public struct KeyValuePair<TKey, TValue>
    public field key : TKey
    public field value : TValue
namespace System.Collections.Generic
  public interface IList<T>
    public method get_Item(index: int) : T
  public class Dictionary<TKey, TValue>
    private field entries : KeyValuePair<TKey, TValue>[]
    private field count : int
    public method Add(key: TKey, value: TValue)
    public method TryGetValue(key: TKey, out value: TValue) : bool
namespace Game
  public sealed class Holder : Object, IComparable
    public field position : Vector3
    public field ptr : int*
    public field grid : float[,]
    public field flags : Flags
    public field pairs : Dictionary<string, Vector3>
    public field pair : KeyValuePair<long, byte>
    public field nested : List<List<int>>[]
    public method CompareTo(other: object) : int
    public static method Move(by: ref Vector3, out moved: bool, scale: double = 1.5, f: Flags = B) : Vector3
    public property Count : int
      get
      private set
    public event Changed : Action
      add
      remove
    public static method Get(i: int) : Vector3 icall
    public method INTERNAL_get_position(value: ref Vector3) icall
  public class List<T>
    private field items : T[]
"""


# Generic methods with code, method specs of generic instances, typeof arguments and static initial data.
GENERIC_METHODS = PRELUDE + """  public sealed class KindAttribute : Attribute
    public field Other : Type
    public method .ctor(kind: Type)
  public struct Block4
    public field a : int
  public class Box<T>
    public field item : T
    public method .ctor()
    public method Get() : T
    public method Convert<U>(value: U) : T
  [Kind(typeof(Box<int>), Other = typeof(int[]))]
  public static class Util
    private static field s_table : Block4 data "01 02 03 04"
    private static field s_word : int data "ffffffff"
    public static method Identity<T>(value: T) : T
    public static method Pair<A, B>(a: A, b: B) : A
    public static method Fill<T>() : T
    public static method Fill<T>(into: Box<T>) = Test_Util_FillInto
    public static method Run() : int
      use method idInt = Util::Identity<int>
      use method idString = Util::Identity<string>
      use method idObject = Util::Identity<object>
      use method boxGet = Box<string>::Get
      use method convert = Box<int>::Convert<string>
      use method fillNone = Util::Fill<int>()
      use method fillOpen = Util::Fill<int>(Box<T>)
      use method fillClosed = Util::Fill<string>(Box<string>)
  instance method Util::Pair<int, Block4>
namespace System
  public class Type
"""

# (usage slot, C++ body symbol its method spec names in the generic-method table, parameter type of that body)
GENERIC_METHOD_USES = [
    ("idInt", "Test_Util_Identity_System_Int32", "int32_t value"),
    ("idString", "Test_Util_Identity_System_Object", "TravikObject* value"),
    ("idObject", "Test_Util_Identity_System_Object", "TravikObject* value"),
    ("boxGet", "Test_Box_1_Get_System_Object", "Test_Box_1_System_Object_o* self"),
    ("convert", "Test_Box_1_Convert_System_Int32_System_Object", "TravikObject* value"),
    # Overloads of one generic method, told apart by parameter types written with the method's own
    # generic parameter or with the type argument put in.
    ("fillNone", "Test_Util_Fill_System_Int32", "const MethodInfo* method"),
    ("fillOpen", "Test_Util_FillInto_System_Int32", "Test_Box_1_System_Int32_o* into"),
    ("fillClosed", "Test_Util_FillInto_System_Object", "Test_Box_1_System_Object_o* into"),
]


def parse_registration(text):
    import re

    def rows(name):
        body = re.search(r"%s\[\] = \{\n(.*?)\n\};" % name, text, re.S).group(1)
        return [line.strip().rstrip(",").split("  //")[0] for line in body.splitlines()]

    def triples(name):
        return [tuple(int(x) for x in row.strip("{}").split(",")) for row in rows(name)]

    code = [re.search(r"&(\w+)\)", row).group(1) for row in rows("g_GenericMethodPointers")]
    slots = [row.lstrip("&") for row in rows("g_UsageSlots")]
    return triples("g_MethodSpecs"), triples("g_GenericMethodTable"), code, slots


# A generic class over a generic base instance of its own parameter inherits the base's slots as method
# specs that no body or usage names: the registration's spec table must hold them all the same.
INHERITED_SLOTS = """  public class Base<T>
    public virtual method Find(value: T) : bool
    public virtual method Run()
  public class Derived<U> : Base<U>
    public override method Run()
  public class Closed : Base<int>
  instance Derived<object>
"""


class InheritedSlotTest(unittest.TestCase):
    def test_slots_inherited_from_a_generic_base_name_specs_of_the_registration(self):
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "out")
            status, stderr = run([("mscorlib.decl", PRELUDE + INHERITED_SLOTS)], out=out)
            self.assertEqual(0, status, stderr)
            with open(os.path.join(out, "TravikRegistration.cpp"), encoding="utf-8") as f:
                body = re.search(r"g_MethodSpecs\[\] = \{\n(.*?)\n\};", f.read(), re.S).group(1)
            specs = [tuple(int(x) for x in line.strip().rstrip(",").split("  //")[0].strip("{}").split(","))
                     for line in body.splitlines()]
            data = json.loads(subprocess.run([sys.executable, os.path.join(HERE, "read_global_metadata.py"),
                                              os.path.join(out, "global-metadata.dat")],
                                             capture_output=True, text=True, check=True).stdout)
        names = {(t["namespace"] + "." if t["namespace"] else "") + t["name"]: t for t in data["typeDefinitions"]}
        methods = data["methodDefinitions"]
        for type_name, inherited in (("Test.Derived`1", "Find"), ("Test.Closed", "Find"), ("Test.Closed", "Run")):
            with self.subTest(type_name + "::" + inherited):
                t = names[type_name]
                entries = data["virtualTableMethods"][t["firstVirtualTableMethod"]:
                                                      t["firstVirtualTableMethod"] + t["virtualTableSlotCount"]]
                found = [e for e in entries if e["kind"] == 6 and 0 < e["index"] < len(specs)
                         and methods[specs[e["index"]][0]]["name"] == inherited]
                self.assertEqual(1, len(found), entries)


class GenericMethodTest(unittest.TestCase):
    def generate(self, folder):
        source = os.path.join(folder, "mscorlib.decl")
        with open(source, "w", encoding="utf-8") as f:
            f.write(GENERIC_METHODS)
        out = os.path.join(folder, "out")
        result = subprocess.run([sys.executable, METAGEN, "--set", "g", "--out", out, source],
                                capture_output=True, text=True)
        self.assertEqual(0, result.returncode, result.stderr)
        return out

    def test_method_spec_usages_name_the_code_of_their_shared_instance(self):
        with tempfile.TemporaryDirectory() as folder:
            out = self.generate(folder)
            with open(os.path.join(out, "TravikRegistration.cpp"), encoding="utf-8") as f:
                specs, table, code, slots = parse_registration(f.read())
            with open(os.path.join(out, "include", "mscorlib.h"), encoding="utf-8") as f:
                header = f.read()
            data = json.loads(subprocess.run([sys.executable, os.path.join(HERE, "read_global_metadata.py"),
                                              os.path.join(out, "global-metadata.dat")],
                                             capture_output=True, text=True, check=True).stdout)
        # Spec 0 is the empty one (an encoded index 0 means no method) and has no table entry; each other spec
        # has one; the usage pairs are kind 6 and, slot by slot, reach their body.
        self.assertEqual((0, -1, -1), specs[0])
        self.assertEqual(set(range(1, len(specs))), {e[0] for e in table})
        self.assertEqual(len(table), len(specs) - 1)
        by_spec = {e[0]: e for e in table}
        pairs = {slots[p["destination"]]: p["encodedSource"] for p in data["metadataUsagePairs"]}
        seen_specs = {}
        for slot, symbol, parameter in GENERIC_METHOD_USES:
            with self.subTest(slot=slot):
                encoded = pairs["Test_Util_Run_use_" + slot]
                self.assertEqual(6, encoded >> 29)
                spec = encoded & 0x1FFFFFFF
                self.assertEqual(symbol, code[by_spec[spec][1]])
                self.assertRegex(header, r"\b%s\([^;]*%s" % (symbol, re.escape(parameter)))
                seen_specs[slot] = spec
        # Equal instances share a spec; string and object arguments have their own specs but share code.
        self.assertNotEqual(seen_specs["idString"], seen_specs["idObject"])
        self.assertEqual(by_spec[seen_specs["idString"]][1:], by_spec[seen_specs["idObject"]][1:])
        self.assertIn("Test_Util_Pair_System_Int32_Test_Block4", code)
        # A method instance's spec: no class instantiation, a method instantiation; Box<int>::Convert<string>
        # has both.
        names = {i: m["name"] for i, m in enumerate(data["methodDefinitions"])}
        self.assertEqual(-1, specs[seen_specs["idInt"]][1])
        self.assertNotEqual(-1, specs[seen_specs["idInt"]][2])
        self.assertNotEqual(-1, specs[seen_specs["convert"]][1])
        self.assertNotEqual(-1, specs[seen_specs["convert"]][2])
        self.assertEqual(-1, specs[seen_specs["boxGet"]][2])
        self.assertEqual("Identity", names[specs[seen_specs["idInt"]][0]])
        self.assertEqual("Convert", names[specs[seen_specs["convert"]][0]])

    def test_static_initial_data_is_field_rva_data(self):
        with tempfile.TemporaryDirectory() as folder:
            out = self.generate(folder)
            data = json.loads(subprocess.run([sys.executable, os.path.join(HERE, "read_global_metadata.py"),
                                              os.path.join(out, "global-metadata.dat")],
                                             capture_output=True, text=True, check=True).stdout)
            with open(os.path.join(out, "TravikRegistration.cpp"), encoding="utf-8") as f:
                registration = f.read()
        names = [f["name"] for f in data["fields"]]
        defaults = {names[d["fieldIndex"]]: d["data"] for d in data["fieldDefaultValues"]}
        self.assertEqual("01020304", defaults["s_table"])
        self.assertEqual("ffffffff", defaults["s_word"])
        # The has-RVA field attribute sits in the field's type-table entry.
        for name in ("s_table", "s_word"):
            type_index = data["fields"][names.index(name)]["type"]
            bits = int(re.search(r"\{[^\n]*, 0x([0-9A-F]{8})u\},  // %d: " % type_index, registration).group(1), 16)
            self.assertEqual(0x0100, bits & 0x0100, name)
            self.assertEqual(0x0011, bits & 0x0017, name)  # private static

    @unittest.skipUnless(shutil.which("g++"), "no C++ compiler")
    def test_generic_method_bodies_and_typeof_arguments_compile(self):
        runtime = os.path.join(os.path.dirname(METAGEN), "..", "..", "Libraries", "libtravik")
        with tempfile.TemporaryDirectory() as folder:
            out = self.generate(folder)
            with open(os.path.join(out, "TravikRegistration.cpp"), encoding="utf-8") as f:
                registration = f.read()
            self.assertIn("static_cast<System_Type_o*>(travik_codegen_type_object(&g_Types[", registration)
            result = subprocess.run(["g++", "-std=c++20", "-Wall", "-Wextra", "-Werror", "-fsyntax-only",
                                     "-I", runtime, "-I", os.path.join(runtime, "include"),
                                     "-I", os.path.join(out, "include"), os.path.join(out, "TravikRegistration.cpp")],
                                    capture_output=True, text=True)
            self.assertEqual(0, result.returncode, result.stderr)


class GeneratedCodeTest(unittest.TestCase):
    @unittest.skipUnless(shutil.which("g++"), "no C++ compiler")
    def test_a_rich_declaration_compiles_with_its_layout_checks(self):
        runtime = os.path.join(os.path.dirname(METAGEN), "..", "..", "Libraries", "libtravik")
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, "mscorlib.decl")
            with open(source, "w", encoding="utf-8") as f:
                f.write(RICH)
            out = os.path.join(folder, "out")
            result = subprocess.run([sys.executable, METAGEN, "--set", "rich", "--out", out, source],
                                    capture_output=True, text=True)
            self.assertEqual(0, result.returncode, result.stderr)
            result = subprocess.run(["g++", "-std=c++20", "-Wall", "-Wextra", "-Werror", "-fsyntax-only",
                                     "-I", runtime, "-I", os.path.join(runtime, "include"),
                                     "-I", os.path.join(out, "include"), os.path.join(out, "TravikRegistration.cpp")],
                                    capture_output=True, text=True)
            self.assertEqual(0, result.returncode, result.stderr)


# A generic class listing an interface whose base is an instance over the class's own parameters, which no
# declaration names (as a dictionary's interface extends the collection of its pairs).
INHERITED_INTERFACE_SOURCE = """  public interface IItems<T>
    public method First() : T
  public struct Pair<K, V>
    public field key : K
    public field value : V
  public interface IPairs<K, V> : IItems<Pair<K, V>>
    public method Find(key: K) : V
  public class Pairs<K, V> : IPairs<K, V>
    public method First() : Pair<K, V>
    public method Find(key: K) : V
  instance Pairs<string, object>
"""


class InheritedInterfaceTest(unittest.TestCase):
    def test_every_interface_offset_names_an_entry_of_the_type_table(self):
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "out")
            status, stderr = run([("mscorlib.decl", PRELUDE + INHERITED_INTERFACE_SOURCE)], out=out)
            self.assertEqual(0, status, stderr)
            result = subprocess.run([sys.executable, os.path.join(HERE, "read_global_metadata.py"),
                                     os.path.join(out, "global-metadata.dat")], capture_output=True, text=True)
            self.assertEqual(0, result.returncode, result.stderr)
            with open(os.path.join(out, "TravikRegistration.cpp"), encoding="utf-8") as f:
                registration = f.read()
        table = registration[registration.index("const TravikType g_Types[] = {"):]
        table = table[:table.index("\n};")]
        names = re.findall(r"// (\d+): (.*)", table)
        self.assertEqual(list(range(len(names))), [int(n) for n, _ in names])
        data = json.loads(result.stdout)
        self.assertTrue(data["interfaceOffsets"])
        for entry in data["interfaceOffsets"]:
            self.assertLess(entry["interfaceType"], len(names))
        # The pairs class reaches IItems<Pair<K, V>> (over its own K and V, beside the one over IPairs's)
        # through IPairs<K, V> alone.
        self.assertEqual(2, [name for _, name in names].count("Test.IItems`1<Test.Pair`2<K,V>>"))


# Records and whether their marshalling to native code is refused: a reference field other than a string
# is, the first one naming the refusal; a record held by value that is refused refuses its holder, with the
# shorter text. A class laid out in sequence is judged by its fields too (and crosses as its object); an
# ordinary class holding the same fields is never marshalled.
MARSHAL_SOURCE = """  public sealed class Thing
  public struct Plain
    public field a : int
  public struct Texty
    public field a : string
  public struct Held
    public field a : int
    public field name : string
    public field thing : Thing
    public field other : Thing
  public struct Outer
    public field a : int
    public field h : Held
  public struct Listy
    public field items : int[]
  public struct Boxy
    public field value : object
  public sequential class Laid
    public field a : int
    public field thing : Thing
  public class Loose
    public field thing : Thing
"""
MARSHAL_REFUSALS = {
    "Held": "Cannot marshal field 'thing' of type 'Held': Reference type field marshaling is not supported.",
    "Outer": "Cannot marshal field 'h' of type 'Outer'.",
    "Listy": "Cannot marshal field 'items' of type 'Listy': Reference type field marshaling is not supported.",
    "Boxy": "Cannot marshal field 'value' of type 'Boxy': Reference type field marshaling is not supported.",
    "Laid": "Cannot marshal field 'thing' of type 'Laid': Reference type field marshaling is not supported.",
}


class MarshalRefusalTest(unittest.TestCase):
    def test_records_holding_references_refuse_both_ways_with_the_first_such_field(self):
        runtime = os.path.join(os.path.dirname(METAGEN), "..", "..", "Libraries", "libtravik")
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "out")
            status, stderr = run([("mscorlib.decl", PRELUDE + MARSHAL_SOURCE)], out=out)
            self.assertEqual(0, status, stderr)
            with open(os.path.join(out, "TravikRegistration.cpp"), encoding="utf-8") as f:
                registration = f.read()
            with open(os.path.join(out, "include", "mscorlib.h"), encoding="utf-8") as f:
                header = f.read()
            if shutil.which("g++"):
                result = subprocess.run(["g++", "-std=c++20", "-Wall", "-Wextra", "-Werror", "-fsyntax-only",
                                         "-I", runtime, "-I", os.path.join(runtime, "include"),
                                         "-I", os.path.join(out, "include"), os.path.join(out, "TravikRegistration.cpp")],
                                        capture_output=True, text=True)
                self.assertEqual(0, result.returncode, result.stderr)
        found = {}
        for name, direction, text in re.findall(
                r"void Test_(\w+)_marshal_pinvoke(|_back)\([^)]*\) \{ travik_codegen_raise_marshal_directive\(\"(.*?)\"\); \}",
                registration):
            found.setdefault(name, {})[direction or "to"] = text
        self.assertEqual({name: {"to": text, "_back": text} for name, text in MARSHAL_REFUSALS.items()}, found)
        for name in MARSHAL_REFUSALS:
            self.assertIn("void Test_%s_marshal_pinvoke_cleanup(void*) {}" % name, registration)
            kind = "_o" if name == "Laid" else "_t"
            self.assertIn("void Test_%s_marshal_pinvoke(const Test_%s%s& managed, void* native);" % (name, name, kind),
                          header)
        table = registration[registration.index("const TravikMarshalingFunctions g_MarshalingFunctions[] = {"):]
        table = table[:table.index("\n};")]
        self.assertEqual(sorted(MARSHAL_REFUSALS), sorted(re.findall(r"&Test_(\w+)_marshal_pinvoke\)", table)))
        self.assertIn("  %du, g_MarshalingFunctions,  // marshaling functions" % len(MARSHAL_REFUSALS), registration)


class DeterminismTest(unittest.TestCase):
    def test_two_runs_write_the_same_bytes(self):
        with tempfile.TemporaryDirectory() as folder:
            outputs = []
            for seed in ("1", "2"):
                out = os.path.join(folder, "run" + seed)
                env = dict(os.environ, PYTHONHASHSEED=seed)
                result = subprocess.run([sys.executable, METAGEN, "--set", "t", "--out", out, TEST_DECL],
                                        capture_output=True, text=True, env=env)
                self.assertEqual(0, result.returncode, result.stderr)
                outputs.append(out)
            names = []
            for root, _, files in os.walk(outputs[0]):
                for name in files:
                    names.append(os.path.relpath(os.path.join(root, name), outputs[0]))
            self.assertIn("global-metadata.dat", names)
            self.assertIn("TravikRegistration.cpp", names)
            self.assertIn(os.path.join("include", "mscorlib.h"), names)
            match, mismatch, errors = filecmp.cmpfiles(outputs[0], outputs[1], names, shallow=False)
            self.assertEqual([], mismatch)
            self.assertEqual([], errors)


if __name__ == "__main__":
    unittest.main()
