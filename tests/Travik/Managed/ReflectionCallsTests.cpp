// The class library's reflection internal calls over the test assembly: type queries and member lists by
// binding flags, type codes and names, generic construction, custom-attribute data, assemblies and their
// manifest resources, field reads and writes, reflection invoke, base definitions and stack frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include "Metadata/MetadataTestSupport.h"
#include "icalls/mscorlib/System.Diagnostics/StackTrace.h"
#include "icalls/mscorlib/System.Reflection/Assembly.h"
#include "icalls/mscorlib/System.Reflection/ManifestResources.h"
#include "icalls/mscorlib/System.Reflection/Members.h"
#include "icalls/mscorlib/System/Type.h"
#include "mscorlib.h"
#include "os/Directory.h"
#include "vm/Array.h"
#include "vm/Class.h"
#include "vm/GenericClass.h"
#include "vm/Image.h"
#include "vm/MetadataCache.h"
#include "vm/Object.h"
#include "vm/Reflection.h"
#include "vm/Runtime.h"
#include "vm/String.h"
#include "vm/Type.h"

namespace icalls = travik::icalls::mscorlib::System;
namespace reflection = travik::icalls::mscorlib::System::Reflection;
namespace diagnostics = travik::icalls::mscorlib::System::Diagnostics;
using travik::vm::Class;
using travik::vm::Reflection;

namespace {

// Short names for the flags the queries below combine with |. For methods, fields, constructors,
// properties and events a query has to choose on two axes at once, visibility (kPublic,
// kNonPublic) and kind (kInstance, kStatic): the field and method tests show that leaving out the
// kind gives an empty list, not everything. Nested types go by visibility alone.
const int32_t kPublic = icalls::kBindingPublic;
const int32_t kNonPublic = icalls::kBindingNonPublic;
const int32_t kInstance = icalls::kBindingInstance;
const int32_t kStatic = icalls::kBindingStatic;
const int32_t kIgnoreCase = icalls::kBindingIgnoreCase;
const int32_t kDeclaredOnly = icalls::kBindingDeclaredOnly;
const int32_t kFlatten = icalls::kBindingFlattenHierarchy;

// The helpers here translate between the two sides of a test: names and runtime records go in,
// reflection objects come out, and arrays of such objects are reduced to sorted names. They are
// static because they keep no state of their own; the resource tests inherit them too.
class ReflectionCallsTest : public metadata_test::StartedRuntimeTest {
 protected:
  // Gives the type object of the class by value. A by-reference type such as Int32& has the same
  // class but another type object, so tests that need one pass byReferenceType to GetTypeObject
  // themselves. Results are compared by pointer throughout, which counts on the runtime handing
  // out one object per type.
  static TravikObject* TypeOf(TravikClass* klass) { return Reflection::GetTypeObject(klass->byValueType); }
  static TravikObject* TypeOf(const char* namespaceName, const char* name) { return TypeOf(Get(namespaceName, name)); }
  static TravikString* Text(const char* text) { return travik::vm::String::New(text); }
  // Meant for ASCII text: each UTF-16 unit is narrowed to one char and no multi-byte sequence is
  // built. Null becomes the text "<null>", so a missing string can stand in an ordinary comparison
  // and stays distinct from an empty one.
  static std::string Utf8(TravikString* text) {
    if (text == nullptr) return "<null>";
    std::u16string units = metadata_test::Chars(text);
    return std::string(units.begin(), units.end());
  }
  // Copies the element pointers of an array of references into a vector; an array of plain values
  // must not come here, as its bytes would be read as pointers.
  static std::vector<TravikObject*> Elements(TravikArray* array) {
    // ASSERT_NE cannot be used in a function that returns a value, so a null array is recorded as
    // a failure and then treated as empty. The test goes on without reading through null, but it
    // has already failed.
    EXPECT_NE(nullptr, array);
    if (array == nullptr) return {};
    TravikObject** first = static_cast<TravikObject**>(TravikArrayElements(array));
    return std::vector<TravikObject*>(first, first + array->length);
  }
  // Null for the second argument means the reflected type is not wanted; the method list test
  // passes a pointer there to receive it.
  static const MethodInfo* MethodRecord(TravikObject* object) { return Reflection::GetMethodRecord(object, nullptr); }
  // The member names of an array of reflection objects, sorted, for order-free comparisons.
  static std::vector<std::string> Names(TravikArray* array) {
    std::vector<std::string> names;
    for (TravikObject* object : Elements(array)) {
      // The kind of member is taken from the name of the object's own class, because each kind has
      // its own record getter. Whatever is not a field, property, event or type is taken to be a
      // method or constructor.
      const char* kind = object->klass->name;
      if (strcmp(kind, "MonoField") == 0) {
        names.push_back(Reflection::GetFieldRecord(object, nullptr)->name);
      } else if (strcmp(kind, "MonoProperty") == 0) {
        names.push_back(Reflection::GetPropertyRecord(object, nullptr)->name);
      } else if (strcmp(kind, "MonoEvent") == 0) {
        names.push_back(Reflection::GetEventRecord(object, nullptr)->name);
      } else if (strcmp(kind, "MonoType") == 0) {
        names.push_back(Class::FromSystemType(object)->name);
      } else {
        const MethodInfo* method = MethodRecord(object);
        // Methods carry their parameter count so that overloads can be told apart: the two
        // constructors of Animal come out as ".ctor/0" and ".ctor/1".
        names.push_back(std::string(method->name) + "/" + std::to_string(method->parameterCount));
      }
    }
    // The order is by byte value, so capitals come before small letters and underscores between
    // them. Expected lists have to be written in that order, as in "X", "label", "legs".
    // Duplicates are kept, which the two Walk entries rely on.
    std::sort(names.begin(), names.end());
    return names;
  }
  // A miss is recorded with the method's name and null is still returned, so a caller that goes on
  // to read the record guards itself or fails there.
  static const MethodInfo* MethodOf(TravikClass* klass, const char* name, int parameterCount) {
    const MethodInfo* method = Class::GetMethodFromName(klass, name, parameterCount);
    EXPECT_NE(nullptr, method) << name;
    return method;
  }
  // The class given here is both where the search starts and the reflected class of the result.
  // With Dog and a method that Animal declares, the object would name Dog as reflected type while
  // the record still belongs to Animal.
  static TravikObject* MethodObject(TravikClass* klass, const char* name, int parameterCount) {
    return Reflection::GetMethodObject(MethodOf(klass, name, parameterCount), klass);
  }
  // The search also reaches inherited fields: "legs" is found through Dog though Animal declares
  // it, and the resulting object then reflects Dog. The GetParentType checks depend on this
  // difference.
  static TravikObject* FieldObject(TravikClass* klass, const char* name) {
    return Reflection::GetFieldObject(klass, Class::GetFieldFromName(klass, name));
  }
  static TravikObject* BoxInt(int32_t value) { return travik::vm::Object::Box(Get("System", "Int32"), &value); }
  // Runs the call and turns a managed exception, which reaches C++ as a wrapper, into plain
  // strings to compare. Other C++ exceptions are not caught here and are left to the test
  // framework.
  template <typename Call>
  static metadata_test::Raised Raises(Call call) {
    try {
      call();
    } catch (const TravikExceptionWrapper& wrapper) {
      return metadata_test::Describe(wrapper);
    }
    // Reached when the call returns normally. Neither string equals the name of an exception
    // class, so a comparison with the expected name fails instead of passing unnoticed.
    return metadata_test::Raised{"", "nothing raised", ""};
  }
};

// --- Types -------------------------------------------------------------------------------------------------

TEST_F(ReflectionCallsTest, MethodListsHideOverriddenMethodsAndReflectTheAskingClass) {
  TravikClass* dog = Get("Travik.Tests", "Dog");
  TravikObject* dogType = TypeOf(dog);
  // A null name asks for methods of every name, and the flag after the binding flags is the one
  // that ignores case. The list also holds inherited methods, which the loop below depends on.
  TravikArray* methods = icalls::MonoType::GetMethodsByName(dogType, nullptr, kPublic | kInstance, false, nullptr);
  int toStrings = 0;
  for (TravikObject* method : Elements(methods)) {
    TravikObject* reflectedType = nullptr;
    const MethodInfo* record = Reflection::GetMethodRecord(method, &reflectedType);
    // Holds for inherited methods as well: the record may belong to a parent, but the reflected
    // type is the class that was asked.
    EXPECT_EQ(dogType, reflectedType) << record->name;
    EXPECT_STRNE(".ctor", record->name);
    // Object declares a ToString too, so a list that merely joined the methods of the whole parent
    // chain would hold more than one. The single entry has to be the override in Dog, which the
    // check on the record's class confirms.
    if (strcmp(record->name, "ToString") == 0) {
      ++toStrings;
      EXPECT_EQ(dog, record->klass);
    }
  }
  // Counted outside the loop because a list without any ToString would pass the loop's own checks.
  EXPECT_EQ(1, toStrings);
  // A new virtual method hides nothing of a non-virtual one: both Walks are listed.
  EXPECT_EQ((std::vector<std::string>{"Walk/1", "Walk/1"}),
            Names(icalls::MonoType::GetMethodsByName(dogType, Text("walk"), kPublic | kInstance, true, nullptr)));
  // Same query with case respected: "walk" no longer matches "Walk". The vector is wrapped in
  // parentheses here and below because the preprocessor would otherwise split the macro's
  // arguments at commas inside the braces.
  EXPECT_EQ((std::vector<std::string>{}),
            Names(icalls::MonoType::GetMethodsByName(dogType, Text("walk"), kPublic | kInstance, false, nullptr)));
  // The name and its case fit, but neither kInstance nor kStatic is set, so nothing qualifies.
  EXPECT_EQ((std::vector<std::string>{}),
            Names(icalls::MonoType::GetMethodsByName(dogType, Text("Walk"), kPublic, false, nullptr)));
  // Asks Animal itself, reached as Dog's parent, to show that Rest exists and is found with these
  // flags. Without this check the empty answer for Dog below could also come from a wrong name or
  // wrong flags.
  EXPECT_EQ((std::vector<std::string>{"Rest/0"}),
            Names(icalls::MonoType::GetMethodsByName(TypeOf(dog->parent), Text("Rest"), kNonPublic | kInstance, false,
                                                     nullptr)));
  // A private method of a parent is never listed for the derived class.
  EXPECT_EQ((std::vector<std::string>{}),
            Names(icalls::MonoType::GetMethodsByName(dogType, Text("Rest"), kNonPublic | kInstance, false, nullptr)));
}

// Each row asks one class with one set of flags; the expected names are in the sorted order that
// Names produces.
TEST_F(ReflectionCallsTest, FieldListsFollowTheBindingFlags) {
  struct Case {
    const char* type;
    int32_t flags;
    std::vector<std::string> names;
  };
  // Public static fields of a parent appear only with kFlatten: Dog alone gives none, with it come
  // Kingdom and s_count from Animal. Instance fields need no such flag: X and legs are inherited
  // into Dog's list, and kDeclaredOnly takes them out again, leaving label, maybe and pair. The
  // private "secret" of Animal is not listed for Dog. The last row has visibility but no kind and
  // so matches nothing.
  const Case cases[] = {
      {"Dog", kPublic | kStatic, {}},
      {"Dog", kPublic | kStatic | kFlatten, {"Kingdom", "s_count"}},
      {"Animal", kPublic | kStatic, {"Kingdom", "s_count"}},
      {"Animal", kNonPublic | kStatic, {"s_hidden"}},
      {"Animal", kNonPublic | kInstance, {"secret"}},
      {"Dog", kNonPublic | kInstance, {}},
      {"Dog", kPublic | kInstance | kDeclaredOnly, {"label", "maybe", "pair"}},
      {"Dog", kPublic | kInstance, {"X", "label", "legs", "maybe", "pair"}},
      {"Dog", kPublic | kNonPublic, {}},
  };
  for (const Case& c : cases) {
    // The type object is made anew for each row from the name in the table; the flags go in
    // unchanged.
    TravikArray* fields = icalls::MonoType::GetFields_internal(TypeOf("Travik.Tests", c.type), c.flags, nullptr);
    EXPECT_EQ(c.names, Names(fields)) << c.type << " " << c.flags;
    for (TravikObject* field : Elements(fields)) {
      TravikClass* reflected = nullptr;
      Reflection::GetFieldRecord(field, &reflected);
      // The inherited rows give this check its weight: legs asked through Dog must report Dog, not
      // the declaring Animal. Names are compared because the row holds the class as text.
      EXPECT_STREQ(c.type, reflected->name);
    }
  }
}

TEST_F(ReflectionCallsTest, FieldByNameIgnoresCaseOnlyWhenAsked) {
  TravikObject* animal = TypeOf("Travik.Tests", "Animal");
  // The field is called "X". With kIgnoreCase the lookup for "x" finds it and the record keeps its
  // declared spelling; the same lookup without the flag gives null, not an exception.
  TravikObject* found = icalls::MonoType::GetField(animal, Text("x"), kPublic | kInstance | kIgnoreCase);
  ASSERT_NE(nullptr, found);
  EXPECT_STREQ("X", Reflection::GetFieldRecord(found, nullptr)->name);
  EXPECT_EQ(nullptr, icalls::MonoType::GetField(animal, Text("x"), kPublic | kInstance));
  // The same private field under three queries: hidden when only public members are asked for,
  // found with kNonPublic on the declaring class, and hidden again when asked through the derived
  // class.
  EXPECT_EQ(nullptr, icalls::MonoType::GetField(animal, Text("secret"), kPublic | kInstance));
  EXPECT_NE(nullptr, icalls::MonoType::GetField(animal, Text("secret"), kNonPublic | kInstance));
  EXPECT_EQ(nullptr, icalls::MonoType::GetField(TypeOf("Travik.Tests", "Dog"), Text("secret"), kNonPublic | kInstance));
  // A by-reference type has no fields of its own, even though its class is Animal and Animal has a
  // public X.
  EXPECT_EQ(nullptr, icalls::MonoType::GetField(Reflection::GetTypeObject(Get("Travik.Tests", "Animal")->byReferenceType),
                                                Text("X"), kPublic | kInstance));
}

TEST_F(ReflectionCallsTest, ConstructorsPropertiesEventsAndNestedTypes) {
  TravikObject* animal = TypeOf("Travik.Tests", "Animal");
  TravikObject* dog = TypeOf("Travik.Tests", "Dog");
  // Animal has three constructors and the flags separate them: the public one without parameters,
  // the non-public one with one parameter, and the class constructor ".cctor", which counts as
  // non-public and static.
  EXPECT_EQ((std::vector<std::string>{".ctor/0"}),
            Names(icalls::MonoType::GetConstructors_internal(animal, kPublic | kInstance, nullptr)));
  EXPECT_EQ((std::vector<std::string>{".ctor/1"}),
            Names(icalls::MonoType::GetConstructors_internal(animal, kNonPublic | kInstance, nullptr)));
  EXPECT_EQ((std::vector<std::string>{".cctor/0"}),
            Names(icalls::MonoType::GetConstructors_internal(animal, kNonPublic | kStatic, nullptr)));
  // Constructors are not inherited. Animal has a public ".ctor/0" as well, so a list that included
  // the parent's would show the entry twice.
  EXPECT_EQ((std::vector<std::string>{".ctor/0"}),
            Names(icalls::MonoType::GetConstructors_internal(dog, kPublic | kInstance, nullptr)));

  // Weight is declared by Animal and is listed for Dog through inheritance.
  EXPECT_EQ((std::vector<std::string>{"Weight"}),
            Names(icalls::MonoType::GetPropertiesByName(dog, nullptr, kPublic | kInstance, false, nullptr)));
  // Shows that Secret can be found on its declaring class, which gives the empty answer for Dog
  // that follows its meaning.
  EXPECT_EQ((std::vector<std::string>{"Secret"}),
            Names(icalls::MonoType::GetPropertiesByName(animal, nullptr, kNonPublic | kInstance, false, nullptr)));
  // Only private accessors: hidden from the derived class.
  EXPECT_EQ((std::vector<std::string>{}),
            Names(icalls::MonoType::GetPropertiesByName(dog, nullptr, kNonPublic | kInstance, false, nullptr)));
  EXPECT_EQ((std::vector<std::string>{"Weight"}),
            Names(icalls::MonoType::GetPropertiesByName(dog, Text("WEIGHT"), kPublic | kInstance, true, nullptr)));

  // Moved is also declared by Animal. The object found through Dog must reflect Dog, although its
  // record belongs to the parent.
  EXPECT_EQ((std::vector<std::string>{"Moved"}), Names(icalls::MonoType::GetEvents_internal(dog, kPublic | kInstance, nullptr)));
  TravikObject* moved = icalls::MonoType::GetEvent(dog, Text("Moved"), kPublic | kInstance);
  ASSERT_NE(nullptr, moved);
  TravikObject* reflectedType = nullptr;
  Reflection::GetEventRecord(moved, &reflectedType);
  EXPECT_EQ(dog, reflectedType);
  // The name and visibility fit, but the event is an instance member, so asking for static ones
  // gives null.
  EXPECT_EQ(nullptr, icalls::MonoType::GetEvent(dog, Text("Moved"), kPublic | kStatic));

  // Here the visibility flags are enough and no kInstance is needed. The other way round,
  // kInstance without a visibility gives an empty list.
  EXPECT_EQ((std::vector<std::string>{"Visible"}), Names(icalls::MonoType::GetNestedTypes(animal, kPublic)));
  EXPECT_EQ((std::vector<std::string>{"Hidden"}), Names(icalls::MonoType::GetNestedTypes(animal, kNonPublic)));
  EXPECT_EQ((std::vector<std::string>{"Hidden", "Visible"}),
            Names(icalls::MonoType::GetNestedTypes(animal, kPublic | kNonPublic)));
  EXPECT_EQ((std::vector<std::string>{}), Names(icalls::MonoType::GetNestedTypes(animal, kInstance)));

  // Because Names sorts, this fixes which interfaces are reported but not the order in which the
  // runtime reports them.
  EXPECT_EQ((std::vector<std::string>{"IBase", "IDerived"}),
            Names(icalls::MonoType::GetInterfaces(TypeOf("Travik.Tests", "Implementer"))));
}

TEST_F(ReflectionCallsTest, NamesRelationsAndShapes) {
  TravikClass* int32 = Get("System", "Int32");
  // Int32 and Int32& come from the same class and differ only in the type record. The checks that
  // follow tell them apart: the by-reference one adds "&" to the name, has Int32 as its element
  // type, has no declaring type and is not primitive.
  TravikObject* int32Ref = Reflection::GetTypeObject(int32->byReferenceType);
  EXPECT_EQ("Int32&", Utf8(icalls::MonoType::get_Name(int32Ref)));
  EXPECT_EQ("Int32", Utf8(icalls::MonoType::get_Name(TypeOf(int32))));
  EXPECT_TRUE(icalls::MonoType::IsByRefImpl(int32Ref));
  EXPECT_EQ(TypeOf(int32), icalls::MonoType::GetElementType(int32Ref));
  EXPECT_EQ(nullptr, icalls::MonoType::get_DeclaringType(int32Ref));
  EXPECT_TRUE(icalls::MonoType::IsPrimitiveImpl(TypeOf(int32)));
  EXPECT_FALSE(icalls::MonoType::IsPrimitiveImpl(int32Ref));
  EXPECT_FALSE(icalls::MonoType::IsPrimitiveImpl(TypeOf("System", "String")));

  // The iterator has to start as null and is moved on by each call. Only the first nested type is
  // taken and the checks below expect it to be Visible, so they depend on the order of Animal's
  // nested types.
  void* iterator = nullptr;
  TravikClass* visibleClass = Class::GetNestedTypes(Get("Travik.Tests", "Animal"), &iterator);
  ASSERT_NE(nullptr, visibleClass);
  TravikObject* visible = TypeOf(visibleClass);
  // A nested type answers with the namespace of the type around it, and its full name joins the
  // two with "+".
  EXPECT_EQ("Travik.Tests", Utf8(icalls::MonoType::get_Namespace(visible)));
  EXPECT_EQ(TypeOf("Travik.Tests", "Animal"), icalls::MonoType::get_DeclaringType(visible));
  EXPECT_EQ("Travik.Tests.Animal+Visible", Utf8(icalls::MonoType::getFullName(visible, false, false)));
  // find returning 0 means that the text starts this way; what follows the version is left open.
  // The two flags ask for the full name and for the assembly to be added.
  EXPECT_EQ(0u, Utf8(icalls::MonoType::getFullName(visible, true, true)).find("Travik.Tests.Animal+Visible, mscorlib, Version=2.0.5.0"));
  EXPECT_EQ(TypeOf("Travik.Tests", "Animal"), icalls::MonoType::get_BaseType(TypeOf("Travik.Tests", "Dog")));
  // Object is the root of the class chain, so its base type is null.
  EXPECT_EQ(nullptr, icalls::MonoType::get_BaseType(TypeOf("System", "Object")));

  TravikClass* ints = Class::GetArrayClass(int32, 1);
  EXPECT_TRUE(icalls::Type::IsArrayImpl(TypeOf(ints)));
  EXPECT_FALSE(icalls::Type::IsArrayImpl(TypeOf(int32)));
  // An array gives its element type; a type that has no element, such as Int32 itself, gives null.
  EXPECT_EQ(TypeOf(int32), icalls::MonoType::GetElementType(TypeOf(ints)));
  EXPECT_EQ(nullptr, icalls::MonoType::GetElementType(TypeOf(int32)));
  EXPECT_TRUE(icalls::MonoType::IsPointerImpl(TypeOf(Class::GetPtrClass(int32))));

  // Relies on the assembly at index 0 being the one that holds Int32.
  EXPECT_EQ(Reflection::GetAssemblyObject(travik::vm::MetadataCache::GetAssemblyDefinitionFromIndex(0)),
            icalls::MonoType::get_Assembly(TypeOf(int32)));
  EXPECT_EQ(Reflection::GetModuleObject(travik::vm::Image::GetCorlib()), icalls::MonoType::get_Module(TypeOf(int32)));
  // Equality distinguishes a type from its by-reference form, though both share one class.
  EXPECT_TRUE(icalls::Type::EqualsInternal(TypeOf(int32), TypeOf(int32)));
  EXPECT_FALSE(icalls::Type::EqualsInternal(TypeOf(int32), int32Ref));
  // A Dog is an instance of its parent's type. Null is an instance of nothing and gives false
  // without an exception.
  EXPECT_TRUE(icalls::Type::IsInstanceOfType(TypeOf("Travik.Tests", "Animal"), travik::vm::Object::New(Get("Travik.Tests", "Dog"))));
  EXPECT_FALSE(icalls::Type::IsInstanceOfType(TypeOf("Travik.Tests", "Dog"), nullptr));
  // A type handle is the address of the type record as an integer, so turning it back must lead to
  // the very object TypeOf returns.
  EXPECT_EQ(TypeOf(int32), icalls::Type::internal_from_handle(reinterpret_cast<intptr_t>(int32->byValueType)));
}

TEST_F(ReflectionCallsTest, GenericParametersArgumentsAndDefinitions) {
  // Util::Identity<T>'s T: a method's generic parameter has no full name.
  const MethodInfo* identity = MethodOf(Get("Travik.Tests", "Util"), "Identity", 1);
  // Stops the test here, since the next line reads the container to get at the parameter.
  ASSERT_NE(nullptr, identity->genericContainer);
  TravikObject* t = TypeOf(Class::FromGenericParameter(travik::vm::GenericContainer::GetGenericParameter(identity->genericContainer, 0)));
  EXPECT_TRUE(icalls::Type::get_IsGenericParameter(t));
  // Utf8 turns the null result into "<null>". The second argument makes the difference: with it
  // set the parameter has no name to give, without it the plain "T" comes back.
  EXPECT_EQ("<null>", Utf8(icalls::MonoType::getFullName(t, true, false)));
  EXPECT_EQ("T", Utf8(icalls::MonoType::getFullName(t, false, false)));
  // A method's generic parameter reports the class that declares the method, Util. The parameter
  // of List further down reports the generic type itself.
  EXPECT_EQ(TypeOf("Travik.Tests", "Util"), icalls::MonoType::get_DeclaringType(t));

  // The type of Counter's field "numbers" serves as a ready-made List of Int32, so the closed type
  // does not have to be built by the very call that is tested below.
  TravikObject* listOfInt = Reflection::GetTypeObject(Class::GetFieldFromName(Get("Travik.Tests", "Counter"), "numbers")->type);
  // From the closed type to its definition. The checks that follow hold the three cases apart: the
  // definition is its own definition, a closed type is generic but not a definition, and a type
  // that is not generic gives null.
  TravikObject* list = icalls::Type::GetGenericTypeDefinition_impl(listOfInt);
  ASSERT_NE(nullptr, list);
  EXPECT_TRUE(icalls::Type::get_IsGenericTypeDefinition(list));
  EXPECT_FALSE(icalls::Type::get_IsGenericTypeDefinition(listOfInt));
  EXPECT_TRUE(icalls::Type::get_IsGenericType(listOfInt));
  EXPECT_FALSE(icalls::Type::get_IsGenericType(TypeOf("System", "Int32")));
  EXPECT_EQ(list, icalls::Type::GetGenericTypeDefinition_impl(list));
  EXPECT_EQ(nullptr, icalls::Type::GetGenericTypeDefinition_impl(TypeOf("System", "Int32")));
  // The same call answers differently for the two forms: a closed type gives its arguments, here
  // Int32, and the definition gives its own parameters. A type that is not generic gives an empty
  // array, not null.
  EXPECT_EQ(std::vector<TravikObject*>{TypeOf("System", "Int32")}, Elements(icalls::MonoType::GetGenericArguments(listOfInt)));
  std::vector<TravikObject*> parameters = Elements(icalls::MonoType::GetGenericArguments(list));
  ASSERT_EQ(1u, parameters.size());
  EXPECT_TRUE(icalls::Type::get_IsGenericParameter(parameters[0]));
  EXPECT_EQ(list, icalls::MonoType::get_DeclaringType(parameters[0]));
  EXPECT_TRUE(Elements(icalls::MonoType::GetGenericArguments(TypeOf("System", "Int32"))).empty());

  // Building List of Int32 by hand must give the same object as the one read from the field, so
  // constructed types are not duplicated.
  TravikArray* arguments = travik::vm::Array::New(Get("System", "Type"), 1);
  static_cast<TravikObject**>(TravikArrayElements(arguments))[0] = TypeOf("System", "Int32");
  EXPECT_EQ(listOfInt, icalls::Type::MakeGenericType(list, arguments));
  // List takes one parameter, so two arguments cannot fit. The message has to name the definition
  // with its "`1" suffix and list all arguments in order.
  TravikArray* two = travik::vm::Array::New(Get("System", "Type"), 2);
  static_cast<TravikObject**>(TravikArrayElements(two))[0] = TypeOf("System", "Int32");
  static_cast<TravikObject**>(TravikArrayElements(two))[1] = TypeOf("System", "String");
  const metadata_test::Raised raised = Raises([&] { icalls::Type::MakeGenericType(list, two); });
  EXPECT_EQ("NotSupportedException", raised.name);
  EXPECT_EQ("Failed to construct generic type 'System.Collections.Generic.List`1' with generic arguments "
            "[System.Int32, System.String] at runtime.",
            raised.message);
  // The argument count is fine here, but Int32 is not a generic definition; the call raises the
  // same exception class.
  EXPECT_EQ("NotSupportedException", Raises([&] { icalls::Type::MakeGenericType(TypeOf("System", "Int32"), arguments); }).name);
}

TEST_F(ReflectionCallsTest, TypeCodes) {
  struct Case {
    TravikObject* type;
    int32_t code;
  };
  // The codes are the values of System.TypeCode. An enum answers with the code of its underlying
  // type, so DayOfWeek gives 9 just as Int32 does. Types without a code of their own give 1, like
  // Object: the value type Pair, the class Dog, a by-reference type and an array.
  const Case cases[] = {
      {TypeOf("Travik.Tests", "Small"), 6},   {TypeOf("System", "Object"), 1},   {TypeOf("System", "String"), 18},
      {TypeOf("System", "Boolean"), 3},       {TypeOf("System", "Char"), 4},     {TypeOf("System", "SByte"), 5},
      {TypeOf("System", "Int32"), 9},         {TypeOf("System", "UInt32"), 10},  {TypeOf("System", "Double"), 14},
      {TypeOf("System", "Decimal"), 15},      {TypeOf("System", "DateTime"), 16}, {TypeOf("System", "DBNull"), 2},
      {TypeOf("System", "DayOfWeek"), 9},     {TypeOf("Travik.Tests", "Pair"), 1}, {TypeOf("Travik.Tests", "Dog"), 1},
      {Reflection::GetTypeObject(Get("System", "Int32")->byReferenceType), 1},
      {TypeOf(Class::GetArrayClass(Get("System", "Int32"), 1)), 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.code, icalls::Type::GetTypeCodeInternal(c.type)) << Class::FromSystemType(c.type)->name;
}

TEST_F(ReflectionCallsTest, AssignabilityAndSubtypes) {
  TravikObject* int32 = TypeOf("System", "Int32");
  TravikObject* int32Ref = Reflection::GetTypeObject(Get("System", "Int32")->byReferenceType);
  TravikObject* animal = TypeOf("Travik.Tests", "Animal");
  TravikObject* dog = TypeOf("Travik.Tests", "Dog");
  // The first argument is the target and the second the source. The by-reference form counts on
  // the target side: Int32& does not accept Int32, while Int32 accepts Int32&.
  EXPECT_FALSE(icalls::Type::type_is_assignable_from(int32Ref, int32));
  EXPECT_TRUE(icalls::Type::type_is_assignable_from(int32, int32Ref));
  EXPECT_TRUE(icalls::Type::type_is_assignable_from(animal, dog));
  EXPECT_FALSE(icalls::Type::type_is_assignable_from(dog, animal));
  // The order is the reverse of the calls above: here the first argument is the one that might
  // derive from the second. A null second type gives false without an exception.
  EXPECT_TRUE(icalls::Type::type_is_subtype_of(dog, animal, false));
  EXPECT_FALSE(icalls::Type::type_is_subtype_of(animal, dog, false));
  EXPECT_FALSE(icalls::Type::type_is_subtype_of(dog, nullptr, true));
  TravikObject* implementer = TypeOf("Travik.Tests", "Implementer");
  // The last argument decides whether interfaces count. With true, Implementer is a subtype of
  // IDerived; with false only the chain of parent classes is looked at, and the interface is not
  // in it.
  EXPECT_TRUE(icalls::Type::type_is_subtype_of(implementer, TypeOf("Travik.Tests", "IDerived"), true));
  EXPECT_FALSE(icalls::Type::type_is_subtype_of(implementer, TypeOf("Travik.Tests", "IDerived"), false));
}

TEST_F(ReflectionCallsTest, TypesByName) {
  // The two flags are whether to raise on failure and whether to ignore case. The second query
  // differs from the declared name in every capital letter and still has to reach the same object.
  EXPECT_EQ(TypeOf("Travik.Tests", "Dog"), icalls::Type::internal_from_name(Text("Travik.Tests.Dog"), true, false));
  EXPECT_EQ(TypeOf("Travik.Tests", "Dog"), icalls::Type::internal_from_name(Text("travik.tests.dog"), true, true));
  EXPECT_EQ(nullptr, icalls::Type::internal_from_name(Text("Travik.Tests.Cat"), false, false));
  EXPECT_EQ("TypeLoadException", Raises([&] { icalls::Type::internal_from_name(Text("Travik.Tests.Cat"), true, false); }).name);
  // A name that cannot be parsed gives null as quietly as an unknown one when raising is off. With
  // raising on, the two differ: an unknown type raises TypeLoadException, a malformed name
  // ArgumentException.
  EXPECT_EQ(nullptr, icalls::Type::internal_from_name(Text("Dog[["), false, false));
  const metadata_test::Raised invalid = Raises([&] { icalls::Type::internal_from_name(Text("Dog[["), true, false); });
  EXPECT_EQ("ArgumentException", invalid.name);
  EXPECT_NE(std::string::npos, invalid.message.find("Invalid type name")) << invalid.message;
}

TEST_F(ReflectionCallsTest, CustomAttributeQueries) {
  TravikObject* dog = TypeOf("Travik.Tests", "Dog");
  TravikArray* data = icalls::MonoCustomAttrs::GetCustomAttributesDataInternal(dog);
  std::vector<TravikObject*> entries = Elements(data);
  // Dog carries two attributes, Serializable and Obsolete. The loop below does not assume an order
  // and counts instead.
  ASSERT_EQ(2u, entries.size());
  int withConstructor = 0;
  for (TravikObject* entry : entries) {
    auto* record = reinterpret_cast<System_Reflection_CustomAttributeData_o*>(entry);
    // These entries name the attribute's constructor at most; the argument lists stay null even
    // for an attribute that was applied with arguments.
    EXPECT_EQ(nullptr, record->arguments);
    EXPECT_EQ(nullptr, record->namedArguments);
    if (record->constructor != nullptr) {
      ++withConstructor;
      const MethodInfo* constructor = MethodRecord(reinterpret_cast<TravikObject*>(record->constructor));
      EXPECT_STREQ("SerializableAttribute", constructor->klass->name);
    }
  }
  // The obsolete attribute has no parameterless constructor to name.
  EXPECT_EQ(1, withConstructor);
  EXPECT_TRUE(Elements(icalls::MonoCustomAttrs::GetCustomAttributesDataInternal(TypeOf("Travik.Tests", "Animal"))).empty());

  // A null attribute type means no filter. With a type given, attributes of derived classes count
  // as well, which is why asking for Attribute itself returns both again.
  EXPECT_EQ(2u, Elements(icalls::MonoCustomAttrs::GetCustomAttributesInternal(dog, nullptr, false)).size());
  std::vector<TravikObject*> obsolete =
      Elements(icalls::MonoCustomAttrs::GetCustomAttributesInternal(dog, TypeOf("System", "ObsoleteAttribute"), false));
  ASSERT_EQ(1u, obsolete.size());
  EXPECT_STREQ("ObsoleteAttribute", obsolete[0]->klass->name);
  EXPECT_EQ(2u, Elements(icalls::MonoCustomAttrs::GetCustomAttributesInternal(dog, TypeOf("System", "Attribute"), false)).size());
  EXPECT_TRUE(icalls::MonoCustomAttrs::IsDefinedInternal(dog, TypeOf("System", "SerializableAttribute")));
  EXPECT_FALSE(icalls::MonoCustomAttrs::IsDefinedInternal(TypeOf("Travik.Tests", "Animal"), TypeOf("System", "SerializableAttribute")));
}

// --- Assemblies and resources ------------------------------------------------------------------------------

// A resources file in the layout the runtime reads, from (name, data) pairs.
std::string ResourcesFile(const std::vector<std::pair<std::string, std::string>>& resources) {
  // Writes the lowest byte first whatever the machine's own byte order: 23 becomes 17 00 00 00 in
  // hexadecimal.
  auto put32 = [](std::string* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(value >> (8 * i)));
  };
  // Both parts grow in the same loop because an entry holds sizes but no offset. The place of a
  // resource's data follows from the sizes before it, so data must lie in the order of the
  // entries.
  std::string entries, data;
  for (const auto& resource : resources) {
    put32(&entries, static_cast<uint32_t>(resource.second.size()));
    put32(&entries, static_cast<uint32_t>(resource.first.size()));
    entries += resource.first;
    data += resource.second;
  }
  std::string file;
  // The header size counts the count field and the entries but not itself, hence the 4. Data
  // therefore starts at 4 plus this number.
  put32(&file, static_cast<uint32_t>(4 + entries.size()));
  put32(&file, static_cast<uint32_t>(resources.size()));
  return file + entries + data;
}

// Separates the two results of reading a table: the entries are returned and read tells whether
// the bytes were accepted. An empty list alone does not tell, since a file without resources also
// gives one.
std::vector<reflection::ManifestResources::Entry> Table(const std::string& bytes, bool* read) {
  std::vector<reflection::ManifestResources::Entry> entries;
  *read = reflection::ManifestResources::ReadTable(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &entries);
  return entries;
}

TEST(ManifestResourcesTable, EntriesAndTheirDataRanges) {
  const std::string file = ResourcesFile({{"a", "xyz"}, {"bb", "uv"}});
  // The two entries take 8 + 1 and 8 + 2 bytes, and with the 4 of the count field the header size
  // is 23. One byte is enough to read it as it is below 256, and the cast keeps char's sign out.
  // Data starts at 23 + 4 = 27.
  EXPECT_EQ(23u + 4u, static_cast<uint8_t>(file[0]) + 4u);
  bool read = false;
  std::vector<reflection::ManifestResources::Entry> entries = Table(file, &read);
  ASSERT_TRUE(read);
  ASSERT_EQ(2u, entries.size());
  EXPECT_EQ("a", std::string(entries[0].name, entries[0].nameLength));
  EXPECT_EQ(27u, entries[0].dataOffset);
  EXPECT_EQ(3u, entries[0].dataSize);
  EXPECT_EQ("bb", std::string(entries[1].name, entries[1].nameLength));
  // The first resource has 3 bytes at 27, so the second starts at 30.
  EXPECT_EQ(30u, entries[1].dataOffset);
  EXPECT_EQ(2u, entries[1].dataSize);

  // No resources still make a valid file: a header size of 4 and a count of 0.
  EXPECT_TRUE(Table(ResourcesFile({}), &read).empty());
  EXPECT_TRUE(read);
}

TEST(ManifestResourcesTable, EveryNumberIsCheckedAgainstTheFile) {
  const std::string good = ResourcesFile({{"a", "xyz"}, {"bb", "uv"}});
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Works on a copy of the good file and overwrites four bytes, lowest first. The header size is
  // at offset 0, the count at 4, and the first entry's data size and name length are at 8 and 12.
  auto patched = [&](size_t offset, uint32_t value) {
    std::string bytes = good;
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
    return bytes;
  };
  // The good file is 32 bytes: header size 23, data from 27. A header size of 0xFFFFFFFF plus 4
  // would wrap to 3 in 32 bits and look small enough; a data size of 0xFFFFFFFF from 27 would wrap
  // to 26 in the same way. A header of 4 + 9 has room for the first entry but not for the count of
  // two, and with a count of 3 the 19 bytes of entries are used up after the second.
  const Case cases[] = {
      {"empty", ""},
      {"shorter than the two header numbers", good.substr(0, 7)},
      {"header past the end", patched(0, 1000)},
      {"header size wrapping past 32 bits", patched(0, 0xFFFFFFFF)},
      {"header too small for its count", patched(0, 4 + 9)},
      {"count larger than the header holds", patched(4, 0x7FFFFFFF)},
      {"count of one more entry", patched(4, 3)},
      {"name reaching past the header", patched(12, 200)},
      {"data of the last entry past the end", patched(21, 3)},
      {"data size wrapping", patched(8, 0xFFFFFFFF)},
      {"file cut inside the data", good.substr(0, good.size() - 1)},
  };
  for (const Case& c : cases) {
    // Starts as true so that a reader which fails without setting it is noticed. The list must be
    // empty too: entries read before the damage was met may not be left in it.
    bool read = true;
    EXPECT_TRUE(Table(c.bytes, &read).empty()) << c.what;
    EXPECT_FALSE(read) << c.what;
  }
  // A header that leaves room after its entries is allowed; the data starts where it says.
  std::string padded = ResourcesFile({{"a", "xyz"}});
  // Offset 17 is just behind the single entry, which takes 9 bytes after the two header numbers.
  // Raising the header size from 13 to 16 makes the three bytes part of the header; changing the
  // lowest byte is enough as there is no carry.
  padded.insert(4 + 4 + 9, "pad");
  padded[0] = static_cast<char>(padded[0] + 3);
  bool read = false;
  std::vector<reflection::ManifestResources::Entry> entries = Table(padded, &read);
  ASSERT_TRUE(read);
  // The data is now at 4 + 16 = 20. A reader that took it from the end of the last entry would
  // start at 17 and return "pad".
  EXPECT_EQ("xyz", padded.substr(entries[0].dataOffset, 3));
}

// Test processes run side by side and the resources file lies in the data folder: each test gets a data
// folder of its own for it (the metadata was read from the shared one at start-up).
class ManifestResourcesTest : public ReflectionCallsTest {
 protected:
  void SetUp() override {
    // The runtime has to be started before its data folder can be read and replaced below.
    ReflectionCallsTest::SetUp();
    // Resource data read by an earlier test in this process would otherwise be able to answer for
    // the file this test writes.
    travik::vm::Image::ClearCachedResourceData();
    startedDataDir_ = travik::vm::Runtime::GetDataDir();
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/travik-resources-XXXXXX";
    // If this fails, SetUp returns here and dataDir_ stays empty. TearDown still runs and
    // recognises the case by that.
    ASSERT_NE(nullptr, mkdtemp(folder));
    dataDir_ = folder;
    // Must come before FilePath, whose result lies under the current data folder and would
    // otherwise point into the shared one.
    travik::vm::Runtime::SetDataDir(dataDir_.c_str());
    corlib_ = travik::vm::MetadataCache::GetAssemblyDefinitionFromIndex(travik::vm::Image::GetCorlib()->assemblyIndex);
    path_ = reflection::ManifestResources::FilePath(corlib_);
    int32_t error = 0;
    // The error is not looked at here; if the folder could not be made, Write fails when it opens
    // the file.
    travik::os::Directory::Create(dataDir_ + "/Resources", &error);
  }
  void TearDown() override {
    // Done before the early return, so cached data is dropped even when SetUp did not get as far
    // as making a folder.
    travik::vm::Image::ClearCachedResourceData();
    if (dataDir_.empty()) return;
    // From the inside out, as rmdir removes only empty folders. The results are ignored because a
    // test need not have written a file.
    std::remove(path_.c_str());
    rmdir((dataDir_ + "/Resources").c_str());
    rmdir(dataDir_.c_str());
    // Gives the shared folder back to the tests that follow in the same process.
    travik::vm::Runtime::SetDataDir(startedDataDir_.c_str());
  }
  // Replaces the whole file on each call. The assertion leaves only this helper, not the test that
  // called it, though the test is marked as failed.
  void Write(const std::string& bytes) {
    FILE* file = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  TravikObject* Assembly() { return Reflection::GetAssemblyObject(corlib_); }

  const TravikAssemblyDefinition* corlib_ = nullptr;
  // The data folder the runtime was started with, kept so that TearDown can put it back.
  std::string startedDataDir_;
  // Empty until the temporary folder exists; TearDown takes an empty value to mean that there is
  // nothing to remove or restore.
  std::string dataDir_;
  std::string path_;
};

TEST_F(ManifestResourcesTest, ResourcesByNameFromTheAssemblysFile) {
  EXPECT_EQ(travik::vm::Runtime::GetDataDir() + "/Resources/mscorlib-resources.dat", path_);
  Write(ResourcesFile({{"a", "xyz"}, {"bb", "uv"}}));
  // Starts at a value no resource can have, so that a size that was set can be told from one that
  // was not.
  int32_t size = -1;
  TravikObject* module = nullptr;
  const intptr_t data = reflection::Assembly::GetManifestResourceInternal(Assembly(), Text("bb"), &size, &module);
  ASSERT_NE(0, data);
  EXPECT_EQ(2, size);
  // The length is given explicitly because resource data is raw bytes and carries no terminating
  // zero.
  EXPECT_EQ("uv", std::string(reinterpret_cast<const char*>(data), 2));
  EXPECT_EQ(Reflection::GetModuleObject(travik::vm::Image::GetCorlib()), module);
  // Asking again must give the same address, so the data is kept in memory and not loaded anew for
  // each call.
  EXPECT_EQ(data, reflection::Assembly::GetManifestResourceInternal(Assembly(), Text("bb"), &size, &module));

  // Both outputs are reset so that the checks after the two misses can show they were left alone.
  size = -1;
  module = nullptr;
  // "b" is the beginning of "bb" and "BB" differs in case: a name has to match in full length and
  // in case.
  EXPECT_EQ(0, reflection::Assembly::GetManifestResourceInternal(Assembly(), Text("b"), &size, &module));
  EXPECT_EQ(0, reflection::Assembly::GetManifestResourceInternal(Assembly(), Text("BB"), &size, &module));
  EXPECT_EQ(-1, size);
  EXPECT_EQ(nullptr, module);

  TravikObject* info = travik::vm::Object::New(Get("System.Reflection", "ManifestResourceInfo"));
  // The info object is made by the caller and filled by the call, which reports through its result
  // whether the name exists.
  EXPECT_TRUE(reflection::Assembly::GetManifestResourceInfoInternal(Assembly(), Text("a"), info));
  EXPECT_EQ(5, reinterpret_cast<System_Reflection_ManifestResourceInfo_o*>(info)->location);
  EXPECT_FALSE(reflection::Assembly::GetManifestResourceInfoInternal(Assembly(), Text("c"), info));
}

TEST_F(ManifestResourcesTest, AMissingOrDamagedFileHasNoResources) {
  int32_t size = -1;
  TravikObject* module = nullptr;
  // No file has been written yet, so the resource is absent; the call gives 0 without raising and
  // leaves the size as it was.
  EXPECT_EQ(0, reflection::Assembly::GetManifestResourceInternal(Assembly(), Text("a"), &size, &module));
  EXPECT_EQ(-1, size);
  // The whole file is 20 bytes: 8 of header numbers, 9 of entry and 3 of data. Without the last
  // byte the entry still claims 3 bytes where 2 are left, and the resource is not handed out
  // shortened.
  std::string damaged = ResourcesFile({{"a", "xyz"}});
  damaged.resize(damaged.size() - 1);
  Write(damaged);
  EXPECT_EQ(0, reflection::Assembly::GetManifestResourceInternal(Assembly(), Text("a"), &size, &module));
  EXPECT_EQ(-1, size);
  EXPECT_EQ(nullptr, module);
  // An empty file lacks even the two header numbers and counts as having no resources.
  Write("");
  EXPECT_EQ(0, reflection::Assembly::GetManifestResourceInternal(Assembly(), Text("a"), &size, &module));
}

TEST_F(ReflectionCallsTest, AssemblyNamesTypesAndLookups) {
  const TravikAssemblyDefinition* corlib =
      travik::vm::MetadataCache::GetAssemblyDefinitionFromIndex(travik::vm::Image::GetCorlib()->assemblyIndex);
  TravikObject* assembly = Reflection::GetAssemblyObject(corlib);
  // Only the beginning is fixed, as the full name goes on after the version.
  EXPECT_EQ(0u, Utf8(reflection::Assembly::get_fullname(assembly)).find("mscorlib, Version=2.0.5.0"));
  EXPECT_EQ("", Utf8(reflection::Assembly::get_location(assembly)));
  const std::string codeBase = Utf8(reflection::Assembly::get_code_base(assembly));
  EXPECT_EQ(0u, codeBase.find("file:///"));
  // 13 is the length of "/mscorlib.dll". The size is compared first because the subtraction is
  // unsigned and would wrap for a shorter text.
  EXPECT_TRUE(codeBase.size() > 13 && codeBase.compare(codeBase.size() - 13, 13, "/mscorlib.dll") == 0) << codeBase;
  EXPECT_EQ(assembly, reflection::Assembly::GetExecutingAssembly());

  TravikObject* name = travik::vm::Object::New(Get("System.Reflection", "AssemblyName"));
  // FillName writes into an object the caller has made; the generated struct is then laid over it
  // to read the fields directly.
  reflection::Assembly::FillName(assembly, name);
  auto* filled = reinterpret_cast<System_Reflection_AssemblyName_o*>(name);
  EXPECT_EQ("mscorlib", Utf8(filled->name));
  EXPECT_EQ(codeBase, Utf8(filled->codebase));
  EXPECT_EQ(2, filled->major);
  EXPECT_EQ(0, filled->minor);
  EXPECT_EQ(5, filled->build);
  EXPECT_EQ(0, filled->revision);
  EXPECT_EQ(nullptr, filled->cultureinfo);  // the test library has no culture class
  EXPECT_EQ(2, filled->versioncompat);
  EXPECT_EQ(1, filled->processor_architecture);
  // The key is an empty array, not null, while the token derived for the name is present with its
  // 8 bytes.
  ASSERT_NE(nullptr, filled->publicKey);
  EXPECT_EQ(0u, reinterpret_cast<TravikArray*>(filled->publicKey)->length);
  ASSERT_NE(nullptr, filled->keyToken);
  const uint8_t token[8] = {0x7c, 0xec, 0x85, 0xd7, 0xbe, 0xa7, 0x79, 0x8e};
  EXPECT_EQ(0, memcmp(token, TravikArrayElements(reinterpret_cast<TravikArray*>(filled->keyToken)), 8));
  ASSERT_NE(nullptr, filled->version);
  EXPECT_EQ(2, filled->version->_Major);
  EXPECT_EQ(5, filled->version->_Build);

  std::vector<TravikObject*> types = Elements(reflection::Module::InternalGetTypes(Reflection::GetModuleObject(travik::vm::Image::GetCorlib())));
  ASSERT_FALSE(types.empty());
  // Object comes first because the "<Module>" entry is left out, as the loop below checks for the
  // whole list.
  EXPECT_EQ(TypeOf("System", "Object"), types[0]);
  for (TravikObject* type : types) EXPECT_STRNE("<Module>", Class::FromSystemType(type)->name);
  // The flag asks for exported types only, yet the number is the same as in the module's full
  // list.
  EXPECT_EQ(types.size(), Elements(reflection::Assembly::GetTypes(assembly, true)).size());

  // The arguments after the name are again raising on failure and ignoring case. A trailing "&" in
  // the name is understood and leads to the by-reference type.
  EXPECT_EQ(TypeOf("Travik.Tests", "Dog"), reflection::Assembly::InternalGetType(assembly, nullptr, Text("Travik.Tests.Dog"), false, false));
  EXPECT_EQ(Reflection::GetTypeObject(Get("Travik.Tests", "Dog")->byReferenceType),
            reflection::Assembly::InternalGetType(assembly, nullptr, Text("Travik.Tests.Dog&"), false, false));
  EXPECT_EQ(TypeOf("Travik.Tests", "Dog"), reflection::Assembly::InternalGetType(assembly, nullptr, Text("TRAVIK.tests.dog"), false, true));
  EXPECT_EQ(nullptr, reflection::Assembly::InternalGetType(assembly, nullptr, Text("Travik.Tests.Cat"), false, false));
  // Without raising, an unknown name, a malformed name and a missing assembly all give null. With
  // raising on, the malformed name gives TypeLoadException here, unlike internal_from_name, which
  // raises ArgumentException for the same text.
  EXPECT_EQ(nullptr, reflection::Assembly::InternalGetType(assembly, nullptr, Text("Dog[["), false, false));
  EXPECT_EQ("TypeLoadException", Raises([&] { reflection::Assembly::InternalGetType(assembly, nullptr, Text("Dog[["), true, false); }).name);
  EXPECT_EQ("TypeLoadException", Raises([&] { reflection::Assembly::InternalGetType(nullptr, nullptr, Text("Travik.Tests.Dog"), true, false); }).name);
  EXPECT_EQ(nullptr, reflection::Assembly::InternalGetType(nullptr, nullptr, Text("Travik.Tests.Dog"), false, false));
}

// --- Fields ------------------------------------------------------------------------------------------------

TEST_F(ReflectionCallsTest, FieldReadsAndWrites) {
  TravikClass* dogClass = Get("Travik.Tests", "Dog");
  TravikObject* dog = travik::vm::Object::New(dogClass);
  // Looks at the object's memory through the generated struct, so a write by reflection is checked
  // without relying on a read by reflection.
  auto* fields = reinterpret_cast<Travik_Tests_Dog_o*>(dog);

  TravikObject* maybe = FieldObject(dogClass, "maybe");
  // A nullable field takes a plain boxed Int32. The write has to store the number and also set the
  // has-value flag.
  reflection::MonoField::SetValueInternal(maybe, dog, BoxInt(7));
  EXPECT_EQ(7, fields->maybe.value);
  EXPECT_TRUE(fields->maybe.hasValue);
  // The way back is the same: a set nullable is read as a boxed Int32, not as a boxed nullable,
  // and an empty one is read as null.
  TravikObject* read = reflection::MonoField::GetValueInternal(maybe, dog);
  ASSERT_NE(nullptr, read);
  EXPECT_STREQ("Int32", read->klass->name);
  // Null clears only the has-value byte: the value's bytes stay as they were.
  reflection::MonoField::SetValueInternal(maybe, dog, nullptr);
  EXPECT_EQ(7, fields->maybe.value);
  EXPECT_FALSE(fields->maybe.hasValue);
  EXPECT_EQ(nullptr, reflection::MonoField::GetValueInternal(maybe, dog));

  reflection::MonoField::SetValueInternal(FieldObject(dogClass, "label"), dog, Text("rex"));
  EXPECT_EQ("rex", Utf8(fields->label));
  // Null means something different for each kind of field: a reference becomes null, a nullable
  // loses its has-value flag, and a plain value type such as Pair below is cleared to zero.
  reflection::MonoField::SetValueInternal(FieldObject(dogClass, "label"), dog, nullptr);
  EXPECT_EQ(nullptr, fields->label);
  Travik_Tests_Pair_t pair = {3, 4};
  reflection::MonoField::SetValueInternal(FieldObject(dogClass, "pair"), dog, travik::vm::Object::Box(Get("Travik.Tests", "Pair"), &pair));
  EXPECT_EQ(3, fields->pair.a);
  EXPECT_EQ(4, fields->pair.b);
  reflection::MonoField::SetValueInternal(FieldObject(dogClass, "pair"), dog, nullptr);
  EXPECT_EQ(0, fields->pair.a);
  // The field belongs to Animal but is reached through Dog's field object, so writing inherited
  // fields is covered too.
  reflection::MonoField::SetValueInternal(FieldObject(dogClass, "legs"), dog, BoxInt(3));
  EXPECT_EQ(3, fields->legs);

  // The type is checked before anything is stored. The expected text stops after the opening
  // bracket, leaving out how the argument of the nullable is spelled.
  const metadata_test::Raised wrongType = Raises([&] { reflection::MonoField::SetValueInternal(maybe, dog, Text("seven")); });
  EXPECT_EQ("ArgumentException", wrongType.name);
  EXPECT_NE(std::string::npos, wrongType.message.find("Object of type 'System.String' cannot be converted to type 'System.Nullable`1["))
      << wrongType.message;
  // Two ways to give a wrong target for an instance field: none at all raises TargetException, and
  // an object of a class without the field raises ArgumentException. Animal is Dog's parent, so
  // being related is not enough.
  EXPECT_EQ("TargetException", Raises([&] { reflection::MonoField::SetValueInternal(maybe, nullptr, BoxInt(1)); }).name);
  EXPECT_EQ("ArgumentException",
            Raises([&] { reflection::MonoField::GetValueInternal(maybe, travik::vm::Object::New(Get("Travik.Tests", "Animal"))); }).name);

  TravikClass* animalClass = Get("Travik.Tests", "Animal");
  // A static field needs no target. Kingdom can be read but not set: the write raises
  // FieldAccessException although the value has the right type.
  TravikObject* kingdom = reflection::MonoField::GetValueInternal(FieldObject(animalClass, "Kingdom"), nullptr);
  EXPECT_EQ("animalia", Utf8(reinterpret_cast<TravikString*>(kingdom)));
  EXPECT_EQ("FieldAccessException",
            Raises([&] { reflection::MonoField::SetValueInternal(FieldObject(animalClass, "Kingdom"), nullptr, Text("x")); }).name);
  reflection::MonoField::SetValueInternal(FieldObject(animalClass, "s_count"), nullptr, BoxInt(12));
  TravikObject* count = reflection::MonoField::GetValueInternal(FieldObject(animalClass, "s_count"), nullptr);
  EXPECT_EQ(12, *static_cast<int32_t*>(travik::vm::Object::Unbox(count)));

  // True asks for the class that declares the field, false for the class through which the object
  // was obtained.
  EXPECT_EQ(TypeOf(animalClass), reflection::MonoField::GetParentType(FieldObject(dogClass, "legs"), true));
  EXPECT_EQ(TypeOf(dogClass), reflection::MonoField::GetParentType(FieldObject(dogClass, "legs"), false));
  // Offsets count from the start of the value's own data, without the header a boxed object has:
  // the first field is at 0 and the second, after four bytes, at 4.
  EXPECT_EQ(0, reflection::MonoField::GetFieldOffset(FieldObject(Get("Travik.Tests", "Pair"), "a")));
  EXPECT_EQ(4, reflection::MonoField::GetFieldOffset(FieldObject(Get("Travik.Tests", "Pair"), "b")));

  const ::FieldInfo* legs = Class::GetFieldFromName(animalClass, "legs");
  const intptr_t legsHandle = reinterpret_cast<intptr_t>(legs);
  // The handle is the address of the field record. A type handle of 0 means the field's own class,
  // a derived class becomes the reflected class, and a class that does not have the field, here
  // String, gives null.
  EXPECT_EQ(Reflection::GetFieldObject(animalClass, legs), reflection::FieldInfo::internal_from_handle_type(legsHandle, 0));
  EXPECT_EQ(Reflection::GetFieldObject(dogClass, legs),
            reflection::FieldInfo::internal_from_handle_type(legsHandle, reinterpret_cast<intptr_t>(dogClass->byValueType)));
  EXPECT_EQ(nullptr, reflection::FieldInfo::internal_from_handle_type(
                         legsHandle, reinterpret_cast<intptr_t>(Get("System", "String")->byValueType)));
}

// --- Methods -----------------------------------------------------------------------------------------------

TEST_F(ReflectionCallsTest, InvokeChecksTheTargetAndTheArgumentCount) {
  TravikClass* animalClass = Get("Travik.Tests", "Animal");
  TravikClass* dogClass = Get("Travik.Tests", "Dog");
  TravikObject* dog = travik::vm::Object::New(dogClass);
  // The methods invoked below run on this object, so it goes through ObjectInit first; the field
  // test leaves that step out as it only touches memory.
  travik::vm::Runtime::ObjectInit(dog);
  TravikArray* oneInt = travik::vm::Array::New(Get("System", "Object"), 1);
  // Arguments travel as an array of objects, so a number has to be boxed.
  static_cast<TravikObject**>(TravikArrayElements(oneInt))[0] = BoxInt(5);
  // Starts as something other than null, so that the check after the first call proves that the
  // call cleared it.
  TravikObject* exc = dog;

  TravikObject* walked = reflection::MonoMethod::InternalInvoke(MethodObject(animalClass, "Walk", 1), dog, oneInt, &exc);
  EXPECT_EQ(nullptr, exc);
  ASSERT_NE(nullptr, walked);
  // A value returned by the method comes back boxed.
  EXPECT_EQ(20, *static_cast<int32_t*>(travik::vm::Object::Unbox(walked)));
  // Resolved virtually for the target.
  TravikObject* spoken = reflection::MonoMethod::InternalInvoke(MethodObject(animalClass, "Speak", 0), dog, nullptr, &exc);
  EXPECT_EQ("Woof", Utf8(reinterpret_cast<TravikString*>(spoken)));

  // A target of another class, a missing argument and a superfluous one give null and raise
  // nothing. A missing target and an argument of the wrong type, checked next, do raise.
  EXPECT_EQ(nullptr, reflection::MonoMethod::InternalInvoke(MethodObject(animalClass, "Walk", 1), Text("not an animal"), oneInt, &exc));
  EXPECT_EQ(nullptr, reflection::MonoMethod::InternalInvoke(MethodObject(animalClass, "Walk", 1), dog, nullptr, &exc));
  EXPECT_EQ(nullptr, reflection::MonoMethod::InternalInvoke(MethodObject(animalClass, "Speak", 0), dog, oneInt, &exc));
  const metadata_test::Raised noTarget =
      Raises([&] { reflection::MonoMethod::InternalInvoke(MethodObject(animalClass, "Walk", 1), nullptr, oneInt, &exc); });
  EXPECT_EQ("TargetException", noTarget.name);
  EXPECT_EQ("Non-static method requires a target", noTarget.message);
  TravikArray* oneString = travik::vm::Array::New(Get("System", "Object"), 1);
  static_cast<TravikObject**>(TravikArrayElements(oneString))[0] = Text("five");
  EXPECT_EQ("ArgumentException",
            Raises([&] { reflection::MonoMethod::InternalInvoke(MethodObject(animalClass, "Walk", 1), dog, oneString, &exc); }).name);

  // Invoking a constructor without a target creates the object. The legs count of 5 shows that the
  // argument reached it.
  TravikObject* made = reflection::MonoMethod::InternalInvoke(MethodObject(animalClass, ".ctor", 1), nullptr, oneInt, &exc);
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(animalClass, made->klass);
  EXPECT_EQ(5, reinterpret_cast<Travik_Tests_Animal_o*>(made)->legs);
  TravikObject* created = reflection::MonoMethod::InternalInvoke(MethodObject(animalClass, "Create", 0), nullptr, nullptr, &exc);
  ASSERT_NE(nullptr, created);
  EXPECT_EQ(animalClass, created->klass);

  // A value type's method runs on the boxed value's data; a static method ignores the object given.
  TravikObject* text = reflection::MonoMethod::InternalInvoke(MethodObject(Get("System", "Int32"), "ToString", 0), BoxInt(42),
                                                              nullptr, &exc);
  EXPECT_EQ("42", Utf8(reinterpret_cast<TravikString*>(text)));
  // The same call as above but with a target: Create must still return an Animal and not fail over
  // the dog.
  created = reflection::MonoMethod::InternalInvoke(MethodObject(animalClass, "Create", 0), dog, nullptr, &exc);
  ASSERT_NE(nullptr, created);
  EXPECT_EQ(animalClass, created->klass);

  // No target is passed and still no TargetException comes, so Fail itself has run. Its exception
  // reaches the caller with its own class and message, not wrapped in another one.
  const metadata_test::Raised failed =
      Raises([&] { reflection::MonoMethod::InternalInvoke(MethodObject(dogClass, "Fail", 0), nullptr, nullptr, &exc); });
  EXPECT_EQ("InvalidOperationException", failed.name);
  EXPECT_EQ("dog failed", failed.message);
}

TEST_F(ReflectionCallsTest, InvokingAnArrayConstructorMakesTheArray) {
  TravikClass* matrix = Class::GetBoundedArrayClass(Get("System", "Int32"), 2, false);
  ASSERT_NE(nullptr, matrix);
  Class::Init(matrix);
  // A two-dimensional array class has two constructors, told apart by their parameter count: 4 for
  // lower bounds and lengths, 2 for lengths alone.
  const MethodInfo* boundsAndLengths = Class::GetMethodFromName(matrix, ".ctor", 4);
  const MethodInfo* lengthsOnly = Class::GetMethodFromName(matrix, ".ctor", 2);
  ASSERT_NE(nullptr, boundsAndLengths);
  ASSERT_NE(nullptr, lengthsOnly);
  TravikArray* four = travik::vm::Array::New(Get("System", "Object"), 4);
  // Four different numbers, 1 to 4, so that each bound and length checked below shows which
  // argument it came from.
  for (int i = 0; i < 4; ++i) static_cast<TravikObject**>(TravikArrayElements(four))[i] = BoxInt(i + 1);
  TravikObject* exc = nullptr;
  auto* made = reinterpret_cast<TravikArray*>(
      reflection::MonoMethod::InternalInvoke(Reflection::GetMethodObject(boundsAndLengths, nullptr), nullptr, four, &exc));
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(matrix, made->klass);
  // The lower bounds are stored in the bounds record, so it has to exist before it is read.
  ASSERT_NE(nullptr, made->bounds);
  EXPECT_EQ(1, made->bounds[0].lowerBound);
  EXPECT_EQ(2, made->bounds[1].lowerBound);
  EXPECT_EQ(3u, made->bounds[0].length);
  EXPECT_EQ(4u, made->bounds[1].length);

  TravikArray* two = travik::vm::Array::New(Get("System", "Object"), 2);
  static_cast<TravikObject**>(TravikArrayElements(two))[0] = BoxInt(2);
  static_cast<TravikObject**>(TravikArrayElements(two))[1] = BoxInt(5);
  made = reinterpret_cast<TravikArray*>(
      reflection::MonoMethod::InternalInvoke(Reflection::GetMethodObject(lengthsOnly, nullptr), nullptr, two, &exc));
  ASSERT_NE(nullptr, made);
  // Lengths of 2 and 5 give 10 elements in all, and without given bounds the indices start at 0.
  EXPECT_EQ(10u, made->length);
  EXPECT_EQ(0, made->bounds[1].lowerBound);
  // The array is used again with one element replaced: a length given as text is refused, not
  // converted.
  static_cast<TravikObject**>(TravikArrayElements(two))[1] = Text("5");
  EXPECT_EQ("ArgumentException",
            Raises([&] { reflection::MonoMethod::InternalInvoke(Reflection::GetMethodObject(lengthsOnly, nullptr), nullptr, two, &exc); }).name);
}

TEST_F(ReflectionCallsTest, GenericMethodsAndBaseDefinitions) {
  TravikClass* util = Get("Travik.Tests", "Util");
  TravikObject* identity = MethodObject(util, "Identity", 1);
  // A definition counts as a generic method as well. After the type argument is filled in, only
  // the second of the two answers stays true.
  EXPECT_TRUE(reflection::MonoMethod::get_IsGenericMethodDefinition(identity));
  EXPECT_TRUE(reflection::MonoMethod::get_IsGenericMethod(identity));
  std::vector<TravikObject*> parameters = Elements(reflection::MonoMethod::GetGenericArguments(identity));
  ASSERT_EQ(1u, parameters.size());
  EXPECT_TRUE(icalls::Type::get_IsGenericParameter(parameters[0]));

  TravikArray* longs = travik::vm::Array::New(Get("System", "Type"), 1);
  static_cast<TravikObject**>(TravikArrayElements(longs))[0] = TypeOf("System", "Int64");
  TravikObject* ofLong = reflection::MonoMethod::MakeGenericMethod_impl(identity, longs);
  ASSERT_NE(nullptr, ofLong);
  // Building the same instance twice must give the same object, so callers may compare method
  // objects by address.
  EXPECT_EQ(ofLong, reflection::MonoMethod::MakeGenericMethod_impl(identity, longs));
  EXPECT_FALSE(reflection::MonoMethod::get_IsGenericMethodDefinition(ofLong));
  EXPECT_TRUE(reflection::MonoMethod::get_IsGenericMethod(ofLong));
  EXPECT_EQ(std::vector<TravikObject*>{TypeOf("System", "Int64")}, Elements(reflection::MonoMethod::GetGenericArguments(ofLong)));
  EXPECT_EQ("Identity", Utf8(reflection::MonoMethod::get_name(ofLong)));

  TravikObject* walk = MethodObject(Get("Travik.Tests", "Animal"), "Walk", 1);
  EXPECT_FALSE(reflection::MonoMethod::get_IsGenericMethod(walk));
  EXPECT_TRUE(Elements(reflection::MonoMethod::GetGenericArguments(walk)).empty());
  // Walk has no type parameters. This raises InvalidOperationException with an empty message,
  // while a generic method with the wrong number of arguments raises NotSupportedException with
  // the details spelled out.
  const metadata_test::Raised notGeneric = Raises([&] { reflection::MonoMethod::MakeGenericMethod_impl(walk, longs); });
  EXPECT_EQ("InvalidOperationException", notGeneric.name);
  EXPECT_EQ("", notGeneric.message);
  TravikArray* two = travik::vm::Array::New(Get("System", "Type"), 2);
  static_cast<TravikObject**>(TravikArrayElements(two))[0] = TypeOf("System", "Int64");
  static_cast<TravikObject**>(TravikArrayElements(two))[1] = TypeOf("System", "String");
  const metadata_test::Raised wrongCount = Raises([&] { reflection::MonoMethod::MakeGenericMethod_impl(identity, two); });
  EXPECT_EQ("NotSupportedException", wrongCount.name);
  EXPECT_EQ("Failed to construct generic method 'Travik.Tests.Util::Identity' with generic arguments "
            "[System.Int64, System.String] at runtime.",
            wrongCount.message);

  TravikClass* animal = Get("Travik.Tests", "Animal");
  TravikClass* dog = Get("Travik.Tests", "Dog");
  // The base definition is the method that first introduced the virtual slot: Dog's Speak leads to
  // Animal's, and Dog's ToString all the way to Object's. A method that starts its own slot is its
  // own base definition.
  EXPECT_EQ(Reflection::GetMethodObject(MethodOf(animal, "Speak", 0), animal),
            reflection::MonoMethod::get_base_definition(MethodObject(dog, "Speak", 0)));
  TravikObject* animalSpeak = MethodObject(animal, "Speak", 0);
  EXPECT_EQ(animalSpeak, reflection::MonoMethod::get_base_definition(animalSpeak));
  TravikObject* toString = reflection::MonoMethod::get_base_definition(MethodObject(dog, "ToString", 0));
  EXPECT_EQ(Get("System", "Object"), MethodRecord(toString)->klass);
  // Dog's Walk has the name of Animal's but does not override it, so the search must not go on to
  // the parent.
  TravikObject* newWalk = Reflection::GetMethodObject(Class::GetMethodFromName(dog, "Walk", 1), dog);
  EXPECT_EQ(newWalk, reflection::MonoMethod::get_base_definition(newWalk));
  EXPECT_EQ(walk, reflection::MonoMethod::get_base_definition(walk));

  TravikObject* dllImport = reflection::MonoMethod::GetDllImportAttribute(0);
  ASSERT_NE(nullptr, dllImport);
  EXPECT_STREQ("DllImportAttribute", dllImport->klass->name);
}

TEST_F(ReflectionCallsTest, MemberInfoRecords) {
  TravikClass* animal = Get("Travik.Tests", "Animal");
  TravikClass* dog = Get("Travik.Tests", "Dog");
  const MethodInfo* walk = MethodOf(animal, "Walk", 1);
  reflection::MonoMethodInfoRecord methodInfo = {};
  // Placed in the return type beforehand, so that the check for Void below shows that the call has
  // overwritten it.
  TravikObject* untouched = TypeOf(dog);
  reflection::MonoMethodInfoRecord voidInfo = {nullptr, untouched, 0, 0};
  // A method handle is the address of the method record as an integer.
  reflection::MonoMethodInfo::get_method_info(reinterpret_cast<intptr_t>(walk), &methodInfo);
  EXPECT_EQ(TypeOf(animal), methodInfo.declaringType);
  EXPECT_EQ(TypeOf("System", "Int32"), methodInfo.returnType);
  EXPECT_EQ(walk->flags, methodInfo.attributes);
  EXPECT_EQ(walk->implementationFlags, methodInfo.implementationAttributes);
  reflection::MonoMethodInfo::get_method_info(reinterpret_cast<intptr_t>(MethodOf(animal, "Rest", 0)), &voidInfo);
  // A method without a result reports the type Void, not null.
  EXPECT_STREQ("Void", Class::FromSystemType(voidInfo.returnType)->name);

  TravikArray* parameters = reflection::MonoMethodInfo::get_parameter_info(reinterpret_cast<intptr_t>(walk),
                                                                           Reflection::GetMethodObject(walk, dog));
  ASSERT_EQ(1u, parameters->length);
  // Compared by address: asking twice for the same method and reflected class gives the same
  // array. A method without parameters gives an empty array, not null.
  EXPECT_EQ(parameters, Reflection::GetParameterObjects(walk, dog));
  EXPECT_EQ(0u, reflection::MonoMethodInfo::get_parameter_info(reinterpret_cast<intptr_t>(MethodOf(animal, "Rest", 0)), nullptr)->length);

  const PropertyInfo* weight = nullptr;
  void* iterator = nullptr;
  // Walks through all properties and keeps the one called Weight. The assertion after the loop
  // covers the case that it is not found.
  while (const PropertyInfo* property = Class::GetProperties(animal, &iterator))
    if (strcmp(property->name, "Weight") == 0) weight = property;
  ASSERT_NE(nullptr, weight);
  TravikObject* weightObject = Reflection::GetPropertyObject(dog, weight);
  reflection::MonoPropertyInfoRecord propertyInfo = {};
  // The mask names the parts to fill in. The getter was not asked for and stays null, which is
  // checked before the second call asks for it.
  reflection::MonoPropertyInfo::get_property_info(weightObject, &propertyInfo, reflection::kPropertyReflectedType | reflection::kPropertyName);
  EXPECT_EQ(TypeOf(dog), propertyInfo.parentType);
  EXPECT_EQ("Weight", Utf8(propertyInfo.name));
  EXPECT_EQ(nullptr, propertyInfo.getter);
  // Declaring and reflected type share the field parentType, so they are asked for in separate
  // calls: first it holds Dog, now Animal.
  reflection::MonoPropertyInfo::get_property_info(
      weightObject, &propertyInfo,
      reflection::kPropertyDeclaringType | reflection::kPropertyGetter | reflection::kPropertySetter | reflection::kPropertyAttributes);
  EXPECT_EQ(TypeOf(animal), propertyInfo.parentType);
  // The accessors are returned as objects that reflect Dog, the class through which the property
  // was obtained, not the class that declares it.
  EXPECT_EQ(Reflection::GetMethodObject(weight->get, dog), propertyInfo.getter);
  EXPECT_EQ(Reflection::GetMethodObject(weight->set, dog), propertyInfo.setter);
  EXPECT_EQ(static_cast<int32_t>(weight->attrs), propertyInfo.attributes);

  const EventInfo* moved = nullptr;
  // The iterator still holds the position of the property walk and has to start as null again for
  // the events.
  iterator = nullptr;
  while (const EventInfo* event = Class::GetEvents(animal, &iterator)) moved = event;
  ASSERT_NE(nullptr, moved);
  reflection::MonoEventInfoRecord eventInfo = {};
  reflection::MonoEventInfo::get_event_info(Reflection::GetEventObject(dog, moved), &eventInfo);
  // An event has separate fields for the two classes, so one call gives both.
  EXPECT_EQ(TypeOf(animal), eventInfo.declaringType);
  EXPECT_EQ(TypeOf(dog), eventInfo.reflectedType);
  EXPECT_EQ("Moved", Utf8(eventInfo.name));
  EXPECT_EQ(Reflection::GetMethodObject(moved->add, dog), eventInfo.adder);
  EXPECT_EQ(Reflection::GetMethodObject(moved->remove, dog), eventInfo.remover);
  // Without a raise method the field is null, while the list of other methods is an empty array.
  EXPECT_EQ(nullptr, eventInfo.raiser);
  ASSERT_NE(nullptr, eventInfo.otherMethods);
  EXPECT_EQ(0u, eventInfo.otherMethods->length);

  // Handles to methods: the same definition for a generic instance's own class, nothing for another class.
  TravikClass* listOfInt = Class::FromType(Class::GetFieldFromName(Get("Travik.Tests", "Counter"), "numbers")->type);
  TravikClass* listOfString = Class::FromType(Class::GetFieldFromName(Get("Travik.Tests", "Counter"), "words")->type);
  const MethodInfo* add = MethodOf(listOfInt, "Add", 1);
  const intptr_t addHandle = reinterpret_cast<intptr_t>(add);
  EXPECT_EQ(Reflection::GetMethodObject(add, listOfInt), reflection::MethodBase::GetMethodFromHandleInternalType(addHandle, 0));
  // The handle belongs to the Int32 list, but a type made from the same definition is accepted
  // along with it.
  EXPECT_NE(nullptr, reflection::MethodBase::GetMethodFromHandleInternalType(
                         addHandle, reinterpret_cast<intptr_t>(listOfString->byValueType)));
  EXPECT_EQ(nullptr, reflection::MethodBase::GetMethodFromHandleInternalType(addHandle, reinterpret_cast<intptr_t>(dog->byValueType)));
}

TEST_F(ReflectionCallsTest, UnsupportedCallsNameThemselves) {
  // Null is enough as an argument, since the call raises without needing an object.
  const metadata_test::Raised raised = Raises([&] { reflection::MonoGenericMethod::get_ReflectedType(nullptr); });
  EXPECT_EQ("NotSupportedException", raised.name);
  // The whole text is compared, including the path and the number in parentheses, so a change to
  // any part of the message shows up here.
  EXPECT_EQ("libtravik/icalls/mscorlib/System.Reflection/MonoGenericMethod(22) : Unsupported internal call for "
            "Travik:MonoGenericMethod::get_ReflectedType - \"This icall is not supported by travik.\"",
            raised.message);
  EXPECT_EQ("NotSupportedException", Raises([&] { reflection::MonoGenericCMethod::get_ReflectedType(nullptr); }).name);
  EXPECT_EQ("NotSupportedException", Raises([&] { reflection::MonoPropertyInfo::GetTypeModifiers(nullptr, true); }).name);
}

// --- Stack frames ------------------------------------------------------------------------------------------

TEST_F(ReflectionCallsTest, TracesFromSkipOnAndFramesPastTheStack) {
  TravikClass* animal = Get("Travik.Tests", "Animal");
  const MethodInfo* captured[4] = {MethodOf(animal, "Walk", 1), MethodOf(animal, "Speak", 0), MethodOf(animal, "Rest", 0),
                                   MethodOf(animal, "Create", 0)};
  // The exception is never thrown; its trace is filled in by hand below, so the frames are known
  // exactly and do not depend on the real stack.
  TravikException* exception = travik::vm::Exception::GetInvalidOperationException("traced");
  exception->trace = travik::vm::Array::New(Get("System", "IntPtr"), 4);
  // The trace's elements are IntPtr values that hold the addresses of method records, which is why
  // the array of pointers can be copied over as it is.
  memcpy(TravikArrayElements(exception->trace), captured, sizeof(captured));

  struct Case {
    int32_t skip;
    std::vector<const MethodInfo*> methods;
  };
  // Skipping 2 of 4 leaves the last two in their order. Skipping all 4 or more than there are
  // gives no frames, and a negative number counts as 0.
  const Case cases[] = {
      {2, {captured[2], captured[3]}}, {0, {captured[0], captured[1], captured[2], captured[3]}},
      {4, {}}, {9, {}}, {-1, {captured[0], captured[1], captured[2], captured[3]}},
  };
  for (const Case& c : cases) {
    std::vector<TravikObject*> frames = Elements(diagnostics::StackTrace::get_trace(exception, c.skip, true));
    // Stops the test on a mismatch, because the loop below uses the frame's index to read the
    // expected methods.
    ASSERT_EQ(c.methods.size(), frames.size()) << c.skip;
    for (size_t i = 0; i < frames.size(); ++i) {
      auto* frame = reinterpret_cast<System_Diagnostics_StackFrame_o*>(frames[i]);
      EXPECT_EQ(Reflection::GetMethodObject(c.methods[i], nullptr), reinterpret_cast<TravikObject*>(frame->method_));
      // The last argument asks for source positions, yet the frames have none to give: the line is
      // 0 and the file null.
      EXPECT_EQ(0, frame->sourceLine);
      EXPECT_EQ(nullptr, frame->sourceFile);
    }
  }
  // An exception that was never thrown has no trace, and a missing exception has none either; both
  // give an empty array, not null.
  EXPECT_TRUE(Elements(diagnostics::StackTrace::get_trace(travik::vm::Exception::GetInvalidOperationException("never raised"), 0, false)).empty());
  EXPECT_TRUE(Elements(diagnostics::StackTrace::get_trace(nullptr, 0, false)).empty());

  TravikObject* method = nullptr;
  // Starts at -7 so that the check below shows it was not written. A depth of 1000 lies past the
  // end of the stack, and the call has to answer false and leave its outputs alone; those not
  // wanted are passed as null.
  int32_t ilOffset = -7;
  EXPECT_FALSE(diagnostics::StackFrame::get_frame_info(1000, false, &method, &ilOffset, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(nullptr, method);
  EXPECT_EQ(-7, ilOffset);
}

}  // namespace
