// A vector's generic collection interfaces: which it takes, where their slots lie in its virtual table,
// the methods that fill them, and the casts and calls that go through them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Metadata/MetadataTestSupport.h"
#include "TravikInvoke.h"
#include "vm/Array.h"
#include "vm/Class.h"
#include "vm/CoreClassTable.h"
#include "vm/Object.h"
#include "vm/String.h"

using travik::vm::Array;
using travik::vm::Class;
using travik::vm::Object;
using travik::vm::g_CoreClasses;

namespace {

// The helpers build the classes under test through Class, and the tests compare the results by
// pointer, which works because a generic instance has one class record per argument.
class ArrayInterfaceTest : public metadata_test::StartedRuntimeTest {
 protected:
  // The argument list has a single entry, the by-value type of the class, and the array passed is
  // just the address of a local variable.
  static TravikClass* Instance(TravikClass* definition, TravikClass* argument) {
    const TravikType* type = argument->byValueType;
    return Class::GetGenericInstance(definition, &type, 1);
  }
  static TravikClass* IList(TravikClass* argument) { return Instance(g_CoreClasses.genericIListClass, argument); }
  static TravikClass* ICollection(TravikClass* argument) {
    return Instance(g_CoreClasses.genericICollectionClass, argument);
  }
  static TravikClass* IEnumerable(TravikClass* argument) {
    return Instance(g_CoreClasses.genericIEnumerableClass, argument);
  }
  // Init runs before the tests read interfaces, slots or methods of the vector; a class taken
  // straight from GetArrayClass is initialised by the test itself where it needs those.
  static TravikClass* Vector(TravikClass* element) {
    TravikClass* vector = Class::GetArrayClass(element, 1);
    Class::Init(vector);
    return vector;
  }
  // Keeps the order, so comparing the names also checks the order in which classes were collected.
  static std::vector<std::string> Names(const std::vector<TravikClass*>& classes) {
    std::vector<std::string> names;
    for (TravikClass* klass : classes) names.push_back(klass->name);
    return names;
  }
  // The interface-offset entry of a class for an interface; -1 when there is none.
  static int32_t OffsetOf(const TravikClass* klass, const TravikClass* interfaceClass) {
    for (uint16_t i = 0; i < klass->interfaceOffsetCount; ++i)
      if (klass->interfaceOffsets[i].interfaceType == interfaceClass) return klass->interfaceOffsets[i].offset;
    return -1;
  }
};

TEST_F(ArrayInterfaceTest, AVectorImplementsTheThreeInterfacesOfItsElementType) {
  TravikClass* int32 = Get("System", "Int32");
  TravikClass* ints = Vector(int32);
  // Int32 brings in no further element class, so there is one set of three, in the fixed order
  // IList, ICollection, IEnumerable.
  ASSERT_EQ(3, ints->interfaceCount);
  ASSERT_NE(nullptr, ints->interfaces);
  EXPECT_EQ(IList(int32), ints->interfaces[0]);
  EXPECT_EQ(ICollection(int32), ints->interfaces[1]);
  EXPECT_EQ(IEnumerable(int32), ints->interfaces[2]);
  EXPECT_STREQ("IList`1", ints->interfaces[0]->name);
  // One record per instance, however it is reached.
  EXPECT_EQ(IList(int32), IList(int32));
  // The rank 2 class and the rank 1 class made through GetBoundedArrayClass are not vectors and
  // get none of the generic interfaces.
  for (TravikClass* general : {Class::GetArrayClass(int32, 2), Class::GetBoundedArrayClass(int32, 1, true)}) {
    Class::Init(general);
    EXPECT_EQ(0, general->interfaceCount) << general->name;
    EXPECT_EQ(nullptr, general->interfaces) << general->name;
  }
}

TEST_F(ArrayInterfaceTest, ElementClassesWalkTheElementsInterfacesAndParents) {
  // A reference type yields itself, then its interfaces, then the same for its parent: Derived
  // adds itself, and its parent Counter brings IComparable before Object. Value types stop at
  // themselves, so DayOfWeek brings in neither its underlying type nor Object, and an interface
  // such as IShape yields no Object either.
  const struct {
    const char* namespaceName;
    const char* name;
    std::vector<std::string> expected;
  } kCases[] = {
      {"System", "Int32", {"Int32"}},
      {"System", "DayOfWeek", {"DayOfWeek"}},
      {"System", "String", {"String", "Object"}},
      {"System", "Object", {"Object"}},
      {"Travik.Tests", "Counter", {"Counter", "IComparable", "Object"}},
      {"Travik.Tests", "Derived", {"Derived", "Counter", "IComparable", "Object"}},
      {"Travik.Tests", "IShape", {"IShape"}},
  };
  for (const auto& c : kCases) {
    std::vector<TravikClass*> classes;
    Class::CollectArrayElementClasses(Class::GetArrayClass(Get(c.namespaceName, c.name), 1), &classes);
    EXPECT_EQ(c.expected, Names(classes)) << c.name;
  }
  // The list starts with an entry so that finding it empty proves two things: a rank 2 array
  // contributes no classes, and the call clears what the caller passed in.
  std::vector<TravikClass*> classes{Get("System", "Object")};
  Class::CollectArrayElementClasses(Class::GetArrayClass(Get("System", "Int32"), 2), &classes);
  EXPECT_TRUE(classes.empty());
}

TEST_F(ArrayInterfaceTest, EachElementClassGetsABlockOfSlotsAfterSystemArrays) {
  TravikClass* arrayBase = Get("System", "Array");
  Class::Init(arrayBase);
  TravikClass* counters = Vector(Get("Travik.Tests", "Counter"));
  // IList<T> has two methods, ICollection<T> two, IEnumerable<T> one: blocks of five.
  const uint32_t kBlock = 5;
  // Counter, IComparable and Object are the three element classes, and each adds three interfaces,
  // hence 9 more offsets and 3 * 5 = 15 more slots.
  ASSERT_EQ(arrayBase->interfaceOffsetCount + 9u, counters->interfaceOffsetCount);
  ASSERT_EQ(arrayBase->virtualTableCount + 3 * kBlock, counters->virtualTableCount);
  // The slots inherited from System.Array keep their numbers and methods, so calls through the
  // base class work on the vector too.
  for (uint16_t i = 0; i < arrayBase->virtualTableCount; ++i)
    EXPECT_EQ(arrayBase->vtable[i].method, counters->vtable[i].method) << "slot " << i;
  const char* kElements[][2] = {{"Travik.Tests", "Counter"}, {"System", "IComparable"}, {"System", "Object"}};
  // Blocks follow the order of the element classes. Within one, IList takes slots 0 and 1,
  // ICollection 2 and 3, IEnumerable 4. With the base count as n, ICollection of IComparable
  // therefore starts at n + 5 + 2 = n + 7.
  int32_t start = arrayBase->virtualTableCount;
  for (const auto& element : kElements) {
    TravikClass* x = Get(element[0], element[1]);
    EXPECT_EQ(start, OffsetOf(counters, IList(x))) << element[1];
    EXPECT_EQ(start + 2, OffsetOf(counters, ICollection(x))) << element[1];
    EXPECT_EQ(start + 4, OffsetOf(counters, IEnumerable(x))) << element[1];
    start += kBlock;
  }
}

TEST_F(ArrayInterfaceTest, SynthesisedMethodsAndInterfaceMethodsFillTheVector) {
  TravikClass* int32 = Get("System", "Int32");
  TravikClass* ints = Vector(int32);
  // Four of the array's own, then one per InternalArray method and element class (Int32 alone).
  ASSERT_EQ(4 + 5, ints->methodCount);
  // The parameter counts are those of rank 1: the constructor takes a length, Set an index and a
  // value, Address and Get an index. Address returns a reference to the element, Get the element
  // by value.
  const struct {
    const char* name;
    uint16_t flags;
    uint16_t implementationFlags;
    uint8_t parameterCount;
    const TravikType* returnType;
  } kOwn[] = {{".ctor", 0x1806, 0x1000, 1, g_CoreClasses.voidClass->byValueType},
              {"Set", 0x0006, 0x1003, 2, g_CoreClasses.voidClass->byValueType},
              {"Address", 0x0006, 0x1003, 1, int32->byReferenceType},
              {"Get", 0x0006, 0x1003, 1, int32->byValueType}};
  for (int i = 0; i < 4; ++i) {
    const MethodInfo* method = ints->methods[i];
    EXPECT_STREQ(kOwn[i].name, method->name);
    EXPECT_EQ(kOwn[i].flags, method->flags) << kOwn[i].name;
    EXPECT_EQ(kOwn[i].implementationFlags, method->implementationFlags) << kOwn[i].name;
    EXPECT_EQ(kOwn[i].parameterCount, method->parameterCount) << kOwn[i].name;
    EXPECT_EQ(kOwn[i].returnType, method->returnType) << kOwn[i].name;
    EXPECT_EQ(0xFFFF, method->slot);
    EXPECT_EQ(ints, method->klass);
    // These methods have no compiled body to point to, so code must not call them through
    // methodPointer.
    EXPECT_EQ(nullptr, method->methodPointer);
  }
  EXPECT_EQ(int32->byValueType, ints->methods[1]->parameters[1].parameterType);
  std::vector<std::string> names;
  // The first four entries are the array's own, so the interface methods start at index 4.
  for (uint16_t i = 4; i < ints->methodCount; ++i) names.push_back(ints->methods[i]->name);
  // Interface-offset order (IList, ICollection, IEnumerable), then System.Array's method order.
  EXPECT_EQ((std::vector<std::string>{"System.Collections.Generic.IList`1.IndexOf",
                                      "System.Collections.Generic.IList`1.get_Item",
                                      "System.Collections.Generic.ICollection`1.get_Count",
                                      "System.Collections.Generic.ICollection`1.Contains",
                                      "System.Collections.Generic.IEnumerable`1.GetEnumerator"}),
            names);
  // A generic InternalArray method is instantiated with the element type; the others are taken as they are.
  const MethodInfo* getItem = ints->methods[5];
  // Index 5 is the second interface method, get_Item, whose return type depends on the element, so
  // it is an instance of a generic method and has bit 2 set. Index 6 is get_Count, which is the
  // same for each element type and has that bit clear.
  EXPECT_EQ(2, getItem->bits);
  ASSERT_NE(nullptr, getItem->genericMethod);
  EXPECT_EQ(int32->byValueType, getItem->returnType);
  EXPECT_EQ(0, ints->methods[6]->bits & 2);

  TravikClass* matrix = Class::GetArrayClass(int32, 2);
  Class::Init(matrix);
  // Two constructors, Set, Address and Get make five, with no interface methods after them. The
  // second constructor takes two values per dimension, 4 in all, and moves Set to index 2.
  ASSERT_EQ(5, matrix->methodCount);
  EXPECT_STREQ(".ctor", matrix->methods[1]->name);
  EXPECT_EQ(4, matrix->methods[1]->parameterCount);
  EXPECT_EQ(3, matrix->methods[2]->parameterCount);  // Set(int, int, value)
}

TEST_F(ArrayInterfaceTest, InterfaceCallsOnAVectorReachItsElements) {
  TravikClass* int32 = Get("System", "Int32");
  TravikArray* ints = Array::New(int32, 4);
  // Fills the elements with 1, 11, 21 and 31, so each index has its own value.
  for (int32_t i = 0; i < 4; ++i) static_cast<int32_t*>(Array::GetFirstElementAddress(ints))[i] = 10 * i + 1;

  const MethodInfo* getItem = Class::GetMethodFromName(IList(int32), "get_Item", 1);
  ASSERT_NE(nullptr, getItem);
  // The interface method is just the key: the lookup goes by the class of the object and returns
  // the method that fills the vector's slot.
  const MethodInfo* target = Object::GetVirtualMethod(ints, getItem);
  ASSERT_NE(nullptr, target);
  ASSERT_NE(nullptr, target->methodPointer);
  // Index 3 holds 10 * 3 + 1 = 31. The array itself is passed as the instance.
  EXPECT_EQ(31, travik::CallMethodBody<int32_t>(target, ints, int32_t{3}));

  const MethodInfo* count = Class::GetMethodFromName(ICollection(int32), "get_Count", 0);
  ASSERT_NE(nullptr, count);
  target = Object::GetVirtualMethod(ints, count);
  ASSERT_NE(nullptr, target);
  EXPECT_EQ(4, travik::CallMethodBody<int32_t>(target, ints));

  // A string array answers through IList<string> and through IList<object> with the shared code.
  TravikClass* string = Get("System", "String");
  TravikArray* words = Array::New(string, 3);
  TravikString* second = travik::vm::String::New("second");
  // The element before this one is left as New made it, so IndexOf has to move past it to answer
  // 1.
  static_cast<TravikString**>(Array::GetFirstElementAddress(words))[1] = second;
  // A string vector has a block of slots for String and another for Object, so both lookups must
  // find a method with a body and give the same answer.
  for (TravikClass* list : {IList(string), IList(Get("System", "Object"))}) {
    const MethodInfo* indexOf = Class::GetMethodFromName(list, "IndexOf", 1);
    ASSERT_NE(nullptr, indexOf);
    target = Object::GetVirtualMethod(words, indexOf);
    ASSERT_NE(nullptr, target);
    ASSERT_NE(nullptr, target->methodPointer);
    EXPECT_EQ(1, travik::CallMethodBody<int32_t>(target, words, second));
  }
  // Object's virtual methods stay reachable on arrays.
  const MethodInfo* toString = Class::GetMethodFromName(Get("System", "Object"), "ToString", 0);
  // The same method comes back as was asked for, since neither System.Array nor the vector
  // overrides ToString.
  EXPECT_EQ(toString, Object::GetVirtualMethod(ints, toString));
}

TEST_F(ArrayInterfaceTest, VectorsAreAssignableToTheInterfacesOfTheirElementsAncestors) {
  TravikClass* int32 = Get("System", "Int32");
  TravikClass* int64 = Get("System", "Int64");
  TravikClass* object = Get("System", "Object");
  TravikClass* string = Get("System", "String");
  TravikClass* counter = Get("Travik.Tests", "Counter");
  TravikClass* comparable = Get("System", "IComparable");
  // A vector converts to the interfaces of each of its element classes. A Derived vector converts
  // to IList of Counter because Counter is among them, but a Counter vector does not convert to
  // IList of Derived. An Int32 vector does not convert to IList of Object, as a value type
  // contributes itself alone.
  const struct {
    TravikClass* target;
    TravikClass* source;
    bool expected;
  } kCases[] = {
      {IList(int32), Class::GetArrayClass(int32, 1), true},
      {IEnumerable(int32), Class::GetArrayClass(int32, 1), true},
      {IList(int64), Class::GetArrayClass(int32, 1), false},
      {IList(object), Class::GetArrayClass(int32, 1), false},
      {IList(int32), Class::GetArrayClass(int32, 2), false},
      {IList(int32), Class::GetBoundedArrayClass(int32, 1, true), false},
      {IList(object), Class::GetArrayClass(string, 1), true},
      {ICollection(string), Class::GetArrayClass(string, 1), true},
      {IList(string), Class::GetArrayClass(object, 1), false},
      {IEnumerable(comparable), Class::GetArrayClass(counter, 1), true},
      {IList(counter), Class::GetArrayClass(Get("Travik.Tests", "Derived"), 1), true},
      {IList(Get("Travik.Tests", "Derived")), Class::GetArrayClass(counter, 1), false},
  };
  // Class names leave out the generic argument, so the message also prints the genericClass
  // pointer to tell instances of the same interface apart.
  for (const auto& c : kCases)
    EXPECT_EQ(c.expected, Class::IsAssignableFrom(c.target, c.source))
        << c.target->name << "<" << c.target->genericClass << "> from " << c.source->name;
  TravikArray* counters = Array::New(counter, 1);
  // A successful cast returns the same object, a failed one null, so the answer agrees with
  // IsAssignableFrom for the object's class.
  EXPECT_EQ(counters, Object::IsInst(counters, IList(comparable)));
  EXPECT_EQ(nullptr, Object::IsInst(counters, IList(string)));
}

}  // namespace
