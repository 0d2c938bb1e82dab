// Reflection objects: one per record, whatever the descriptor, reflected class or thread asking; the
// fields the runtime fills; parameter defaults; custom attributes; and the method queries beside them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Metadata/MetadataTestSupport.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "vm/Assembly.h"
#include "vm/Class.h"
#include "vm/GenericMethod.h"
#include "vm/MetadataCache.h"
#include "vm/Method.h"
#include "vm/Object.h"
#include "vm/Reflection.h"
#include "vm/String.h"

using travik::vm::Class;
using travik::vm::MetadataCache;
using travik::vm::Method;
using travik::vm::Object;
using travik::vm::Reflection;

namespace {

// Checks which object Reflection hands out for a metadata record and what that object holds. Each
// test looks up a class with Get, takes a method, field, property or event record from it and asks
// Reflection for its object, often twice or through another route. The objects are compared as raw
// pointers, so EXPECT_EQ means the very same object and not merely an equal one. As and Text then
// open the object through the layouts of mscorlib.h to compare the filled fields with the record
// asked about. The last test leaves the objects aside and queries the method and property records
// directly.
class ReflectionTest : public metadata_test::StartedRuntimeTest {
 protected:
  // Starts from a null iterator and returns the first property of that name. A miss is recorded as
  // a non-fatal failure, so the calling test goes on with a null pointer.
  static const PropertyInfo* Property(TravikClass* klass, const char* name) {
    void* iterator = nullptr;
    while (const PropertyInfo* property = Class::GetProperties(klass, &iterator))
      if (strcmp(property->name, name) == 0) return property;
    ADD_FAILURE() << name;
    return nullptr;
  }
  // A null string becomes the visible text "<null>", so a field left unfilled fails its comparison
  // with a readable message instead of a null dereference.
  static std::u16string Text(TravikString* string) { return string != nullptr ? metadata_test::Chars(string) : u"<null>"; }
  template <typename T>
  static T* As(TravikObject* object) {
    // Nothing is checked here: T has to be the layout that matches the object's real class, or the
    // fields read are meaningless.
    return reinterpret_cast<T*>(object);
  }
};

TEST_F(ReflectionTest, TypeObjectsAreOnePerTypeWhateverTheDescriptor) {
  TravikClass* int32 = Get("System", "Int32");
  TravikObject* type = Reflection::GetTypeObject(int32->byValueType);
  // Fatal, because the next line dereferences the object.
  ASSERT_NE(nullptr, type);
  EXPECT_STREQ("MonoType", type->klass->name);
  EXPECT_EQ(type, Reflection::GetTypeObject(int32->byValueType));
  EXPECT_EQ(type, travik_type_get_object(int32->byValueType));
  EXPECT_EQ(int32, Class::FromSystemType(type));
  // The by-reference form of Int32 is a type of its own, so it must not share the object of the
  // by-value form.
  EXPECT_NE(type, Reflection::GetTypeObject(int32->byReferenceType));

  // List<string> from the generated field and from a copy of its descriptor: one object, which keeps the
  // descriptor it was first asked for.
  const TravikType* words = Class::GetFieldFromName(Get("Travik.Tests", "Counter"), "words")->type;
  TravikObject* listOfString = Reflection::GetTypeObject(words);
  TravikType copy = *words;
  TravikGenericClass record = *words->data.genericClass;
  // Both the descriptor and its generic class record now have new addresses, and the copy no
  // longer points to a resolved class. Only the contents, the generic definition and its argument,
  // can still lead to the same object.
  record.cachedClass = nullptr;
  copy.data.genericClass = &record;
  EXPECT_EQ(listOfString, Reflection::GetTypeObject(&copy));
  // The object outlives this test's stack, so it must keep the address of the generated descriptor
  // and never that of the local copy, even when asked for through the copy.
  EXPECT_EQ(reinterpret_cast<intptr_t>(words), As<System_MonoType_o>(Reflection::GetTypeObject(&copy))->typeHandle);
}

TEST_F(ReflectionTest, MethodObjectsFollowTheReflectedClassUnlessInflated) {
  TravikClass* counter = Get("Travik.Tests", "Counter");
  TravikClass* derived = Get("Travik.Tests", "Derived");
  const MethodInfo* toString = Class::GetMethodFromName(counter, "ToString", 0);
  TravikObject* method = Reflection::GetMethodObject(toString, nullptr);
  // A null reflected class stands for the declaring class, so both calls give one object. Derived
  // is a different reflected class and gets an object of its own for the same method record.
  EXPECT_EQ(method, Reflection::GetMethodObject(toString, counter));
  EXPECT_NE(method, Reflection::GetMethodObject(toString, derived));
  EXPECT_STREQ("MonoMethod", method->klass->name);
  auto* filled = As<System_Reflection_MonoMethod_o>(method);
  EXPECT_EQ(reinterpret_cast<intptr_t>(toString), filled->methodRecord);
  // The name stays null in a MonoMethod after creation, while the MonoGenericMethod below has its
  // name filled.
  EXPECT_EQ(nullptr, filled->name);
  EXPECT_EQ(Reflection::GetTypeObject(counter->byValueType), reinterpret_cast<TravikObject*>(filled->reflectedType));
  EXPECT_EQ(reinterpret_cast<TravikObject*>(As<System_Reflection_MonoMethod_o>(Reflection::GetMethodObject(toString, derived))->reflectedType),
            Reflection::GetTypeObject(derived->byValueType));
  // Instance and static constructors alike are given the constructor class instead of MonoMethod.
  EXPECT_STREQ("MonoCMethod", Reflection::GetMethodObject(Class::GetMethodFromName(counter, ".ctor", 0), nullptr)->klass->name);
  EXPECT_STREQ("MonoCMethod", Reflection::GetMethodObject(Class::GetMethodFromName(counter, ".cctor", 0), nullptr)->klass->name);

  const MethodInfo* identity = Class::GetMethodFromName(Get("Travik.Tests", "Util"), "Identity", 1);
  const TravikType* string = Get("System", "String")->byValueType;
  // Builds Identity<string>. The class instance is null because only the method has type
  // arguments, and &string serves as an argument array of length one.
  const MethodInfo* overString = travik::vm::GenericMethod::GetMethod(
      MetadataCache::GetGenericMethod(identity, nullptr, MetadataCache::GetGenericInst(&string, 1)));
  // For an inflated method the reflected class plays no part: counter, derived and null all lead
  // to one object.
  TravikObject* inflated = Reflection::GetMethodObject(overString, counter);
  EXPECT_EQ(inflated, Reflection::GetMethodObject(overString, derived));
  EXPECT_EQ(inflated, Reflection::GetMethodObject(overString, nullptr));
  EXPECT_STREQ("MonoGenericMethod", inflated->klass->name);
  EXPECT_EQ(u"Identity", Text(As<System_Reflection_MonoGenericMethod_o>(inflated)->name));
}

TEST_F(ReflectionTest, FieldPropertyEventModuleAndAssemblyObjects) {
  TravikClass* counter = Get("Travik.Tests", "Counter");
  FieldInfo* count = Class::GetFieldFromName(counter, "s_count");
  TravikObject* field = Reflection::GetFieldObject(counter, count);
  EXPECT_EQ(field, Reflection::GetFieldObject(counter, count));
  auto* filled = As<System_Reflection_MonoField_o>(field);
  EXPECT_EQ(u"s_count", Text(filled->name));
  EXPECT_EQ(reinterpret_cast<intptr_t>(count), filled->fieldRecord);
  EXPECT_EQ(reinterpret_cast<intptr_t>(counter), filled->reflectedClass);
  EXPECT_EQ(Reflection::GetTypeObject(count->type), reinterpret_cast<TravikObject*>(filled->fieldType));
  // Masked, so that other attribute bits of the field do not affect the check.
  EXPECT_EQ(kTravikFieldStatic, filled->attributes & kTravikFieldStatic);

  TravikClass* notifier = Get("Travik.Tests", "Notifier");
  const PropertyInfo* level = Property(notifier, "Level");
  TravikObject* property = Reflection::GetPropertyObject(notifier, level);
  EXPECT_EQ(property, Reflection::GetPropertyObject(notifier, level));
  EXPECT_EQ(reinterpret_cast<intptr_t>(level), As<System_Reflection_MonoProperty_o>(property)->propertyRecord);
  void* iterator = nullptr;
  // With a null iterator this gives the first event of the class, which is all the test needs.
  const EventInfo* failed = Class::GetEvents(notifier, &iterator);
  ASSERT_NE(nullptr, failed);
  TravikObject* event = Reflection::GetEventObject(notifier, failed);
  EXPECT_EQ(event, Reflection::GetEventObject(notifier, failed));
  EXPECT_EQ(reinterpret_cast<intptr_t>(failed), As<System_Reflection_MonoEvent_o>(event)->eventRecord);
  EXPECT_EQ(Reflection::GetTypeObject(notifier->byValueType),
            reinterpret_cast<TravikObject*>(As<System_Reflection_MonoEvent_o>(event)->reflectedType));

  const TravikImage* corlib = travik::vm::Image::GetCorlib();
  TravikObject* module = Reflection::GetModuleObject(corlib);
  EXPECT_EQ(module, Reflection::GetModuleObject(corlib));
  auto* moduleFields = As<System_Reflection_Module_o>(module);
  EXPECT_EQ(reinterpret_cast<intptr_t>(corlib), moduleFields->imageRecord);
  EXPECT_EQ(u"mscorlib.dll", Text(moduleFields->name));
  EXPECT_EQ(u"mscorlib.dll", Text(moduleFields->fullyQualifiedName));
  const TravikAssemblyDefinition* assembly = travik::vm::Assembly::Load("mscorlib");
  // The assembly reached through the module's field is the same object as the one asked for
  // directly, so identity holds across both routes.
  EXPECT_EQ(Reflection::GetAssemblyObject(assembly), reinterpret_cast<TravikObject*>(moduleFields->assembly));
  EXPECT_EQ(reinterpret_cast<intptr_t>(assembly),
            As<System_Reflection_Assembly_o>(Reflection::GetAssemblyObject(assembly))->assemblyRecord);
}

TEST_F(ReflectionTest, ParameterObjectsCarryDefaultsOrTheMissingValues) {
  TravikClass* reflected = Get("Travik.Tests", "Reflected");
  const MethodInfo* defaults = Class::GetMethodFromName(reflected, "Defaults", 4);
  ASSERT_NE(nullptr, defaults);
  TravikArray* parameters = Reflection::GetParameterObjects(defaults, nullptr);
  ASSERT_NE(nullptr, parameters);
  // The array itself is shared between calls, and here too null and the declaring class count as
  // the same request.
  EXPECT_EQ(parameters, Reflection::GetParameterObjects(defaults, reflected));
  ASSERT_EQ(4u, parameters->length);
  auto** items = static_cast<System_Reflection_ParameterInfo_o**>(TravikArrayElements(parameters));
  // The argument selects the placeholder: 0 gives the DBNull object and 0x0010 the Missing object,
  // as the class names below confirm.
  TravikObject* dbNull = Reflection::GetMissingParameterValue(0);
  TravikObject* missing = Reflection::GetMissingParameterValue(0x0010);
  ASSERT_NE(nullptr, dbNull);
  ASSERT_NE(nullptr, missing);
  EXPECT_STREQ("DBNull", dbNull->klass->name);
  EXPECT_STREQ("Missing", missing->klass->name);

  const char16_t* names[] = {u"a", u"b", u"c", u"d"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(names[i], Text(items[i]->NameImpl));
    EXPECT_EQ(i, items[i]->PositionImpl);
    // Each parameter points back to the shared method object, not to a copy made for the array.
    EXPECT_EQ(Reflection::GetMethodObject(defaults, nullptr), reinterpret_cast<TravikObject*>(items[i]->MemberImpl));
    EXPECT_EQ(Reflection::GetTypeObject(defaults->parameters[i].parameterType),
              reinterpret_cast<TravikObject*>(items[i]->ClassImpl));
  }
  TravikObject* five = items[0]->DefaultValueImpl;
  ASSERT_NE(nullptr, five);
  EXPECT_STREQ("Int32", five->klass->name);
  EXPECT_EQ(5, *static_cast<int32_t*>(Object::Unbox(five)));
  EXPECT_EQ(nullptr, items[1]->DefaultValueImpl);  // an explicit null
  EXPECT_EQ(dbNull, items[2]->DefaultValueImpl);   // no default at all
  TravikObject* friday = items[3]->DefaultValueImpl;
  ASSERT_NE(nullptr, friday);
  EXPECT_STREQ("DayOfWeek", friday->klass->name);  // boxed as the enum, not its underlying type
  // Friday is 5 in DayOfWeek, the same number as the default of the first parameter, so only the
  // class name checked above tells the two boxes apart.
  EXPECT_EQ(5, *static_cast<int32_t*>(Object::Unbox(friday)));

  const MethodInfo* tagged = Class::GetMethodFromName(reflected, "Tagged", 0);
  TravikArray* none = Reflection::GetParameterObjects(tagged, nullptr);
  ASSERT_NE(nullptr, none);
  EXPECT_EQ(0u, none->length);
  // A method without parameters gets a new empty array on each call, unlike the shared array of
  // Defaults. Callers cannot rely on its identity.
  EXPECT_NE(none, Reflection::GetParameterObjects(tagged, nullptr));
}

TEST_F(ReflectionTest, CustomAttributesOfObjectsAndRecords) {
  TravikClass* obsolete = Get("System", "ObsoleteAttribute");
  TravikClass* attribute = Get("System", "Attribute");
  TravikClass* usage = Get("System", "AttributeUsageAttribute");
  TravikClass* reflected = Get("Travik.Tests", "Reflected");
  TravikClass* counter = Get("Travik.Tests", "Counter");
  FieldInfo* tagged = Class::GetFieldFromName(reflected, "tagged");
  FieldInfo* shared = Class::GetFieldFromName(reflected, "s_shared");
  const MethodInfo* taggedMethod = Class::GetMethodFromName(reflected, "Tagged", 0);
  const MethodInfo* defaults = Class::GetMethodFromName(reflected, "Defaults", 4);
  struct Case {
    TravikObject* object;
    TravikClass* attributeClass;
    bool expected;
  };
  const Case cases[] = {
      {Reflection::GetFieldObject(reflected, tagged), obsolete, true},
      {Reflection::GetFieldObject(reflected, tagged), attribute, true},  // a base class of the attribute
      {Reflection::GetFieldObject(reflected, shared), obsolete, false},
      {Reflection::GetMethodObject(taggedMethod, nullptr), obsolete, true},
      {Reflection::GetMethodObject(defaults, nullptr), obsolete, false},
      {Reflection::GetTypeObject(counter->byValueType), usage, true},  // the class of the type object
      {Reflection::GetTypeObject(reflected->byValueType), usage, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, Reflection::HasAttribute(c.object, c.attributeClass)) << c.object->klass->name;
  const TravikCustomAttributesCache* types = Reflection::GetCustomAttributeTypeCache(Reflection::GetTypeObject(counter->byValueType));
  ASSERT_NE(nullptr, types);
  // The checks in this test find AttributeUsageAttribute and ObsoleteAttribute on Counter, which
  // account for the two.
  EXPECT_EQ(2, types->count);
  // A field without attributes gives null and not a cache with count 0, so callers have to test
  // the pointer before reading the count.
  EXPECT_EQ(nullptr, Reflection::GetCustomAttributeTypeCache(Reflection::GetFieldObject(reflected, shared)));

  EXPECT_EQ(1, travik_class_has_attribute(counter, obsolete));
  EXPECT_EQ(0, travik_class_has_attribute(reflected, obsolete));
  // These calls take the records themselves instead of reflection objects, and a base class
  // matches here as well. Asking for Attribute therefore asks whether there is any attribute at
  // all, which s_shared answers with 0.
  EXPECT_EQ(1, travik_field_has_attribute(tagged, attribute));
  EXPECT_EQ(0, travik_field_has_attribute(shared, attribute));
  EXPECT_EQ(1, travik_method_has_attribute(taggedMethod, obsolete));
  EXPECT_EQ(0, travik_method_has_attribute(defaults, obsolete));
}

TEST_F(ReflectionTest, EightThreadsGetTheSameObjects) {
  // Records no other test asks about: a rank-3 array type and a method of a generic instance.
  TravikClass* node = Get("Travik.Tests", "Node");
  const TravikType* type = Class::GetBoundedArrayClass(node, 3, true)->byValueType;
  const MethodInfo* method = Class::GetMethodFromName(Get("Travik.Tests", "Square"), "Describe", 0);
  const int kThreads = 8;
  // Sized before the threads start, so the storage never moves, and each thread writes only its
  // own slot and needs no lock.
  std::vector<TravikObject*> types(kThreads), methods(kThreads);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it. The rest is captured by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      TravikThread* attached = travik_thread_attach(travik_domain_get());
      ready.fetch_add(1);
      // Holds each thread until all eight are attached, so that their first requests for the same
      // record overlap as closely as possible.
      while (ready.load() < kThreads) {
      }
      types[t] = Reflection::GetTypeObject(type);
      methods[t] = Reflection::GetMethodObject(method, nullptr);
      travik_thread_detach(attached);
    });
  }
  // Joining comes before the comparison, as it makes each thread's writes visible here.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(types[0], types[t]);
    EXPECT_EQ(methods[0], methods[t]);
  }
  // A later request from the main thread must still find the object the threads agreed on.
  EXPECT_EQ(types[0], Reflection::GetTypeObject(type));
}

TEST_F(ReflectionTest, MethodQueries) {
  TravikClass* reflected = Get("Travik.Tests", "Reflected");
  const MethodInfo* defaults = Class::GetMethodFromName(reflected, "Defaults", 4);
  EXPECT_TRUE(Method::IsInstance(defaults));
  EXPECT_FALSE(Method::IsInstance(Class::GetMethodFromName(Get("Travik.Tests", "Counter"), "Add", 4)));
  EXPECT_EQ(4u, Method::GetParamCount(defaults));
  EXPECT_EQ(defaults->parameters[3].parameterType, Method::GetParam(defaults, 3));
  // Index 3 is the last of four parameters. Index 4 gives null instead of reading past the array.
  EXPECT_EQ(nullptr, Method::GetParam(defaults, 4));
  EXPECT_EQ(nullptr, travik_method_get_param(defaults, 4));
  EXPECT_EQ(reflected, Method::GetClass(defaults));
  EXPECT_EQ("Travik.Tests.Reflected::Defaults", Method::GetFullName(defaults));
  // For a generic instance the type arguments are written assembly-qualified in double brackets,
  // and the method name follows without its parameters.
  EXPECT_EQ("System.Collections.Generic.List`1[[System.Int32, mscorlib, Version=2.0.5.0, Culture=neutral, "
            "PublicKeyToken=7cec85d7bea7798e]]::Add",
            Method::GetFullName(Class::GetMethodFromName(
                Class::FromType(Class::GetFieldFromName(Get("Travik.Tests", "Counter"), "numbers")->type), "Add", 1)));

  // Starts as true, so the first call passes only if it writes false itself. The third call is
  // tested the same way, since the second leaves true behind.
  bool explicitNull = true;
  const TravikType* storedType = nullptr;
  EXPECT_NE(nullptr, Method::GetParameterDefaultValue(defaults, &defaults->parameters[0], &storedType, &explicitNull));
  EXPECT_FALSE(explicitNull);
  // A null result alone is ambiguous: b has an explicit null and c has no default, and both return
  // null. Only the flag tells them apart.
  EXPECT_EQ(nullptr, Method::GetParameterDefaultValue(defaults, &defaults->parameters[1], &storedType, &explicitNull));
  EXPECT_TRUE(explicitNull);
  EXPECT_EQ(nullptr, Method::GetParameterDefaultValueObject(defaults, &defaults->parameters[2], &explicitNull));
  EXPECT_FALSE(explicitNull);

  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // Only index parameters count, not property names: SetterOnly and Plain are the same with none,
  // while ByIndex differs both from a by-reference index and from no index.
  const Case cases[] = {
      {"SetterOnly", "Plain", true},  // neither takes an index parameter
      {"ByIndex", "ByIndex", true},
      {"ByIndex", "ByRefIndex", false},
      {"ByIndex", "Plain", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.same, Method::IsSameOverloadSignature(Property(reflected, c.a), Property(reflected, c.b))) << c.a << " " << c.b;
}

}  // namespace
