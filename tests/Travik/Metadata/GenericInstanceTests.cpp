// Generic instances: structural hashing and equality, the generic-class cache, inflation, and instances
// made at run time laid out like the generator's mirror structs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "MetadataTestSupport.h"
#include "mscorlib.h"
#include "utils/Memory.h"
#include "vm/Class.h"
#include "vm/Field.h"
#include "vm/GenericClass.h"
#include "vm/GenericMetadata.h"
#include "vm/GenericMethod.h"
#include "vm/MetadataCache.h"
#include "vm/Runtime.h"

using travik::vm::Class;
using travik::vm::GenericClass;
using travik::vm::GenericMetadata;
using travik::vm::GenericMethod;
using travik::vm::MetadataCache;
using travik::vm::TypeCompare;
using travik::vm::TypeHash;

// The mirror structs derive from the object header's struct; the generator pins their offsets the same way.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

// Packs a type record by hand: the kind goes into bits 16 and up and every other bit stays zero,
// so kind 0x15 gives bits 0x00150000. The record only borrows what `data` points to, so the
// pointee has to outlive it.
TravikType Descriptor(uint8_t kind, TravikTypeData data, bool byRef = false) {
  TravikType type = {};
  type.data = data;
  type.bits = (static_cast<uint32_t>(kind) << 16) | (byRef ? kTravikTypeByRefBit : 0);
  return type;
}

class GenericInstanceTest : public metadata_test::StartedRuntimeTest {
 protected:
  void SetUp() override {
    // The base set-up runs before the three lookups below, which read the metadata of a started
    // runtime.
    StartedRuntimeTest::SetUp();
    list_ = Get("System.Collections.Generic", "List`1");
    int32_ = Get("System", "Int32");
    string_ = Get("System", "String");
  }

  // Makes an instance with one type argument. The address of the parameter serves as a one-element
  // argument list, so that list lives only for the length of the call.
  TravikClass* Instance(TravikClass* definition, const TravikType* argument) {
    return Class::GetGenericInstance(definition, &argument, 1);
  }

  // Gives the interned one-argument list, which a context or a generic-method key can hold beyond
  // the current scope.
  static const TravikGenericInst* Inst(const TravikType* argument) { return MetadataCache::GetGenericInst(&argument, 1); }

  TravikClass* list_ = nullptr;
  TravikClass* int32_ = nullptr;
  TravikClass* string_ = nullptr;
};

// Checks the pair a hash table relies on: keys that compare equal must also hash alike, even when
// they are separate records. Each case builds a record by hand and sets it against another one.
TEST_F(GenericInstanceTest, StructuralHashAndEquality) {
  const TravikType* i4 = int32_->byValueType;
  // Both descriptors belong to Int32 and differ in the by-reference bit, so that bit has to count
  // in the hash as well as in the comparison.
  EXPECT_NE(TypeHash::Hash(i4), TypeHash::Hash(int32_->byReferenceType));
  EXPECT_FALSE(TypeCompare::Equal(i4, int32_->byReferenceType));

  // A second record of List<String>, made apart from the cache, keys like the cached one.
  const TravikType* listOfString = Instance(list_, string_->byValueType)->byValueType;
  TravikGenericClass apart = {};
  // Only the definition index and the class arguments are filled in. The other fields stay zero,
  // so the equalities below show that the key is made of these two parts.
  apart.typeDefinitionIndex = listOfString->data.genericClass->typeDefinitionIndex;
  const TravikType* arguments[] = {string_->byValueType};
  const TravikGenericInst inst = {1, arguments};
  apart.context.classInstantiation = &inst;
  TravikTypeData data = {};
  data.genericClass = &apart;
  const TravikType copy = Descriptor(kTravikTypeGenericInst, data);
  EXPECT_EQ(TypeHash::Hash(listOfString), TypeHash::Hash(&copy));
  EXPECT_TRUE(TypeCompare::Equal(listOfString, &copy));
  // The same check one level down, through the overloads that take the generic-class record itself
  // instead of a type descriptor.
  EXPECT_EQ(TypeHash::Hash(listOfString->data.genericClass), TypeHash::Hash(&apart));
  EXPECT_TRUE(TypeCompare::Equal(listOfString->data.genericClass, &apart));

  // General arrays compare by rank and element, not by their declared sizes.
  const int32_t sizes[] = {4, 5};
  const TravikArrayType rank2 = {i4, 2, 0, 0, nullptr, nullptr};
  // Same element and rank as rank2, but with two declared sizes, 4 and 5. It must still equal
  // rank2, while rank3 differs in the rank alone.
  const TravikArrayType rank2Sized = {i4, 2, 2, 0, sizes, nullptr};
  const TravikArrayType rank3 = {i4, 3, 0, 0, nullptr, nullptr};
  TravikTypeData a2 = {}, a2s = {}, a3 = {};
  a2.array = &rank2;
  a2s.array = &rank2Sized;
  a3.array = &rank3;
  const TravikType array2 = Descriptor(kTravikTypeArray, a2), array2Sized = Descriptor(kTravikTypeArray, a2s),
                   array3 = Descriptor(kTravikTypeArray, a3);
  EXPECT_TRUE(TypeCompare::Equal(&array2, &array2Sized));
  EXPECT_FALSE(TypeCompare::Equal(&array2, &array3));

  const TravikType functionPointer = Descriptor(kTravikTypeFnPtr, TravikTypeData{});
  // Both arguments are the same address and the answer is still false, so Equal cannot start with
  // a shortcut on pointer identity that covers this kind.
  EXPECT_FALSE(TypeCompare::Equal(&functionPointer, &functionPointer));
}

// Inflation puts a context's arguments in place of generic parameters. When there is nothing to
// replace it hands back the pointer it was given, so callers can tell by address whether a new
// record was made.
TEST_F(GenericInstanceTest, InflationReplacesOnlyGenericParameters) {
  const TravikGenericContext withString = {Inst(string_->byValueType), nullptr};
  // List<T>._items is T[]: inflated, a new vector of String.
  const TravikType* items = Class::GetFieldFromName(list_, "_items")->type;
  const TravikType* inflated = GenericMetadata::InflateIfNeeded(items, &withString);
  // Fatal on purpose: the end of the test frees `inflated`, which must not be the field's own type
  // record from the metadata.
  ASSERT_NE(items, inflated);
  EXPECT_EQ(kTravikTypeSzArray, TravikTypeKind(inflated));
  EXPECT_TRUE(TypeCompare::Equal(string_->byValueType, inflated->data.type));
  // Int32 mentions no parameter, so the very same pointer comes back and there is nothing to free.
  EXPECT_EQ(int32_->byValueType, GenericMetadata::InflateIfNeeded(int32_->byValueType, &withString));

  // A method's own parameter stays as it is under a context of class arguments only.
  TravikClass* util = Get("Travik.Tests", "Util");
  const MethodInfo* identity = Class::GetMethodFromName(util, "Identity", 1);
  ASSERT_NE(nullptr, identity);
  const TravikType* methodParameter = identity->parameters[0].parameterType;
  ASSERT_EQ(kTravikTypeMVar, TravikTypeKind(methodParameter));
  // The context's method instantiation is null, so a method parameter has no argument to take and
  // must not pick up the class argument instead.
  EXPECT_EQ(methodParameter, GenericMetadata::InflateIfNeeded(methodParameter, &withString));

  const MethodInfo* add = Class::GetMethodFromName(list_, "Add", 1);
  ASSERT_NE(nullptr, add);
  // Returns a new array of one entry. Name and position are carried over from the definition, and
  // T in the type becomes String.
  ParameterInfo* parameters = GenericMetadata::InflateParameters(add->parameters, 1, &withString);
  EXPECT_STREQ("item", parameters[0].name);
  EXPECT_EQ(add->parameters[0].position, parameters[0].position);
  EXPECT_TRUE(TypeCompare::Equal(string_->byValueType, parameters[0].parameterType));
  // Made for this test alone: the runtime keeps what it inflates for the process, the test does not.
  travik::utils::Memory::Free(parameters);
  // The cast drops const only because Free needs a mutable pointer; the record was made by the
  // inflation above.
  travik::utils::Memory::Free(const_cast<TravikType*>(inflated));
}

// Follows a method instance from its interned key to its method record, its code and its printed
// name. The second argument of GetGenericMethod is the class instantiation and the third the
// method's own.
TEST_F(GenericInstanceTest, MethodInstancesAreMadeOnceAndShareCodeByArgumentKind) {
  TravikClass* util = Get("Travik.Tests", "Util");
  const MethodInfo* identity = Class::GetMethodFromName(util, "Identity", 1);
  const TravikGenericMethod* overString = MetadataCache::GetGenericMethod(identity, nullptr, Inst(string_->byValueType));
  const MethodInfo* method = GenericMethod::GetMethod(overString);
  ASSERT_NE(nullptr, method);
  EXPECT_EQ(method, GenericMethod::GetMethod(MetadataCache::GetGenericMethod(identity, nullptr, Inst(string_->byValueType))));
  // Inflating the definition under the same context is another way in and must end at the same
  // record, not at a second copy.
  EXPECT_EQ(method, GenericMetadata::InflateMethod(identity, &overString->context));
  // Reference arguments run the System.Object instance's body.
  EXPECT_EQ(reinterpret_cast<TravikMethodPointer>(&Travik_Tests_Util_Identity_System_Object), method->methodPointer);
  // Only the code is shared with System.Object: the signature still says String.
  EXPECT_TRUE(TypeCompare::Equal(string_->byValueType, method->returnType));
  EXPECT_EQ("Travik.Tests.Util::Identity<System.String>", GenericMethod::GetFullName(overString));

  TravikString* text = travik::vm::String::New("shared");
  // For a reference type the argument slot holds the reference itself, not the address of a
  // variable that holds it.
  void* args[] = {text};
  TravikException* exception = nullptr;
  EXPECT_EQ(reinterpret_cast<TravikObject*>(text), travik::vm::Runtime::Invoke(method, nullptr, args, &exception));
  EXPECT_EQ(nullptr, exception);

  const MethodInfo* add = Class::GetMethodFromName(list_, "Add", 1);
  // Add has no parameters of its own, so Int32 goes in as the class instantiation, and the printed
  // name shows it after the class, not after the method.
  const TravikGenericMethod* addOfInt = MetadataCache::GetGenericMethod(add, Inst(int32_->byValueType), nullptr);
  EXPECT_EQ("System.Collections.Generic.List`1<System.Int32>::Add", GenericMethod::GetFullName(addOfInt));
  // A value-type argument has a body of its own, whereas String below falls back to the
  // System.Object body.
  EXPECT_EQ(reinterpret_cast<TravikMethodPointer>(&System_Collections_Generic_List_1_Add_System_Int32),
            GenericMethod::GetMethod(addOfInt)->methodPointer);
  const TravikGenericMethod* addOfString = MetadataCache::GetGenericMethod(add, Inst(string_->byValueType), nullptr);
  EXPECT_EQ(reinterpret_cast<TravikMethodPointer>(&System_Collections_Generic_List_1_Add_System_Object),
            GenericMethod::GetMethod(addOfString)->methodPointer);
  EXPECT_EQ("", GenericMethod::FormatInstantiation(nullptr));
}

TEST_F(GenericInstanceTest, InstancesAreLaidOutLikeTheirMirrorStructs) {
  TravikClass* listOfInt = Instance(list_, int32_->byValueType);
  // The generator's record is the one the cache gives back.
  EXPECT_EQ(Class::GetFieldFromName(Get("Travik.Tests", "Counter"), "numbers")->type->data.genericClass,
            listOfInt->genericClass);
  // Generic in generic, made at run time: its layout follows the same rule as List<string>'s mirror.
  TravikClass* listOfListOfInt = Instance(list_, listOfInt->byValueType);
  struct Expected {
    TravikClass* klass;
    size_t items, size, version, instanceSize;
  };
  // The second row uses List<string>'s mirror for List<List<int>>: both arguments are references,
  // so `_items` is a pointer to an array in either case and the fields line up.
  const Expected cases[] = {
      {listOfInt, offsetof(System_Collections_Generic_List_1_System_Int32_o, _items),
       offsetof(System_Collections_Generic_List_1_System_Int32_o, _size),
       offsetof(System_Collections_Generic_List_1_System_Int32_o, _version),
       sizeof(System_Collections_Generic_List_1_System_Int32_o)},
      {listOfListOfInt, offsetof(System_Collections_Generic_List_1_System_String_o, _items),
       offsetof(System_Collections_Generic_List_1_System_String_o, _size),
       offsetof(System_Collections_Generic_List_1_System_String_o, _version),
       sizeof(System_Collections_Generic_List_1_System_String_o)},
  };
  for (const Expected& c : cases) {
    // Init comes before offsets, sizes and static storage are read, both here and after the loop.
    Class::Init(c.klass);
    EXPECT_EQ(c.items, static_cast<size_t>(Class::GetFieldFromName(c.klass, "_items")->offset)) << c.klass->name;
    EXPECT_EQ(c.size, static_cast<size_t>(Class::GetFieldFromName(c.klass, "_size")->offset)) << c.klass->name;
    EXPECT_EQ(c.version, static_cast<size_t>(Class::GetFieldFromName(c.klass, "_version")->offset)) << c.klass->name;
    // The mirror derives from the object header's struct, so its sizeof counts the header just as
    // instanceSize does.
    EXPECT_EQ(c.instanceSize, c.klass->instanceSize) << c.klass->name;
    // Each instance has static storage of its own, the size of the mirror's.
    EXPECT_EQ(sizeof(System_Collections_Generic_List_1_System_Int32_StaticFields), c.klass->staticFieldsSize);
  }
  // The two static blocks have equal sizes, so only their addresses can show that the instances do
  // not share one.
  EXPECT_NE(listOfInt->staticFields, listOfListOfInt->staticFields);
  // `_items` of List<List<int>> is a vector, whose data.type is the element type, and that must be
  // List<int>.
  EXPECT_TRUE(TypeCompare::Equal(listOfInt->byValueType,
                                 Class::GetFieldFromName(listOfListOfInt, "_items")->type->data.type));
  // Its methods run the shared reference-type bodies.
  void* iterator = nullptr;
  const MethodInfo* add = nullptr;
  // The iterator starts as null and GetMethods moves it along until it returns null. Add is looked
  // up this way to check the record in the class's own method list.
  while (const MethodInfo* m = Class::GetMethods(listOfListOfInt, &iterator))
    if (strcmp(m->name, "Add") == 0) add = m;
  ASSERT_NE(nullptr, add);
  EXPECT_EQ(reinterpret_cast<TravikMethodPointer>(&System_Collections_Generic_List_1_Add_System_Object), add->methodPointer);
}

// Races eight threads for one instance that does not exist yet. All of them must end up with the
// same generic-class record and the same class.
TEST_F(GenericInstanceTest, EightThreadsMakingOneInstanceGetOneRecord) {
  // An instance no test made before: a list of vectors of a struct.
  TravikClass* mixed = Get("Travik.Tests", "Mixed");
  const TravikType* argument = Class::GetArrayClass(mixed, 1)->byValueType;
  const int32_t definition = MetadataCache::GetIndexForTypeDefinition(list_);
  const TravikType* const arguments[] = {argument};
  // This list lives on the stack and is shared by the threads, which only read it.
  const TravikGenericInst unInterned = {1, arguments};
  const int kThreads = 8;
  // Sized up front, so each thread can write its own element without a lock and no element moves
  // while threads run.
  std::vector<TravikGenericClass*> records(kThreads);
  std::vector<TravikClass*> classes(kThreads);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is captured by value because the loop goes on changing it. The rest is captured by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      // Spins until all eight have arrived, so that the calls below overlap as far as possible
      // instead of running one after another.
      while (ready.load() < kThreads) {
      }
      records[t] = GenericMetadata::GetGenericClass(definition, &unInterned);
      classes[t] = GenericClass::GetClass(records[t]);
    });
  }
  // Joining before the comparison makes the threads' writes visible here.
  for (std::thread& thread : threads) thread.join();
  for (int t = 1; t < kThreads; ++t) {
    EXPECT_EQ(records[0], records[t]);
    EXPECT_EQ(classes[0], classes[t]);
  }
  // The winning record must point to an interned list: the stack list is gone when the test
  // returns, but the record stays in the cache.
  EXPECT_NE(&unInterned, records[0]->context.classInstantiation);
  EXPECT_EQ(classes[0], Instance(list_, argument));
}

}  // namespace
