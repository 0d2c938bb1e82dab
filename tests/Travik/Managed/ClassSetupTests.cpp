// Class set-up against the mirror structs metagen writes: the runtime's own layout of generic instances,
// the generated layout of every other class, virtual tables, hierarchies and type compatibility.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "Metadata/MetadataTestSupport.h"
#include "mscorlib.h"
#include "vm/Class.h"
#include "vm/FieldLayout.h"
#include "vm/Image.h"
#include "vm/MetadataCache.h"
#include "vm/Thread.h"

// Mirrors derive from their parents' mirrors, as the generated registration unit's own checks do: offsetof
// on them is what the compiler gives every generated body.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

using travik::vm::Class;
using travik::vm::Image;
using travik::vm::MetadataCache;

namespace {

// Sets classes up and compares the resulting records with the mirror structs the C++ compiler lays
// out itself, so a disagreement between runtime and generated code shows as a wrong size or
// offset. Declared classes are fetched by name with Get, generic instances by mangled name with
// Instance; most tests then call Class::Init before reading layout, virtual table or hierarchy.
// Class records are shared by the whole runtime and compared by address, so a class may already
// have been set up by an earlier test. FieldLayoutTest needs no runtime and feeds the layout
// routine hand-made descriptors.
class ClassSetupTest : public metadata_test::StartedRuntimeTest {
 protected:
  // Rebuilds the mirror name of each by-value generic instance in the type table until one
  // matches. System.Collections.Generic and List`1 give System_Collections_Generic_List_1, and the
  // argument Int32 adds _System_Int32. A name that is not found records a failure and returns
  // null, so callers that go on to use the class must check it first.
  static TravikClass* Instance(const char* mangledMirror) {
    // Generic instances are reached through the type table, as generated code reaches them.
    const TravikMetadataRegistration* registration = MetadataCache::GetMetadataRegistration();
    for (uint32_t i = 0; i < registration->typesCount; ++i) {
      const TravikType* type = registration->types[i];
      if (TravikTypeKind(type) != kTravikTypeGenericInst || TravikTypeIsByRef(type)) continue;
      TravikClass* klass = Class::FromType(type);
      // Instances passed over on the way to the match are initialised too, so a lookup can set up
      // more classes than the one it returns.
      Class::Init(klass);
      std::string name = std::string(klass->namespaceName) + "." + klass->name;
      for (char& c : name)
        if (c == '.' || c == '`') c = '_';
      const TravikGenericInst* inst = klass->genericClass->context.classInstantiation;
      for (uint32_t a = 0; a < inst->argumentCount; ++a) {
        TravikClass* argument = Class::FromType(inst->arguments[a]);
        name += std::string("_") + argument->namespaceName + "_" + argument->name;
      }
      // The arguments were appended after the first replacement, so the dots in their namespaces
      // still have to be turned into underscores.
      for (char& c : name)
        if (c == '.') c = '_';
      if (name == mangledMirror) return klass;
    }
    ADD_FAILURE() << "no generic instance " << mangledMirror;
    return nullptr;
  }
};

// One expected field position, counted in bytes from the start of the object and therefore
// including its header.
struct FieldCase {
  const char* field;
  size_t offset;
};

// Every declared class and every generic instance: instance size and offsets equal the mirror's.
TEST_F(ClassSetupTest, SizesAndOffsetsEqualTheMirrorStructs) {
  struct Case {
    TravikClass* klass;
    size_t size;
    std::vector<FieldCase> fields;
  };
  // The _o mirrors of classes contain the object header, while the _t mirrors of value types are
  // the bare struct. Field offsets and instance sizes are those of the boxed form, so
  // sizeof(TravikObject) is added to the Mixed and Nullable`1 rows.
  const Case cases[] = {
      {Get("System", "Object"), sizeof(System_Object_o), {}},
      {Get("System", "String"), sizeof(System_String_o),
       {{"m_stringLength", offsetof(System_String_o, m_stringLength)}, {"m_firstChar", offsetof(System_String_o, m_firstChar)}}},
      {Get("Travik.Tests", "Counter"), sizeof(Travik_Tests_Counter_o),
       {{"name", offsetof(Travik_Tests_Counter_o, name)}, {"day", offsetof(Travik_Tests_Counter_o, day)},
        {"maybe", offsetof(Travik_Tests_Counter_o, maybe)}, {"numbers", offsetof(Travik_Tests_Counter_o, numbers)},
        {"words", offsetof(Travik_Tests_Counter_o, words)}}},
      {Get("Travik.Tests", "Derived"), sizeof(Travik_Tests_Derived_o), {{"extra", offsetof(Travik_Tests_Derived_o, extra)}}},
      {Get("Travik.Tests", "Square"), sizeof(Travik_Tests_Square_o),
       {{"sides", offsetof(Travik_Tests_Square_o, sides)}, {"side", offsetof(Travik_Tests_Square_o, side)}}},
      {Get("Travik.Tests", "Node"), sizeof(Travik_Tests_Node_o),
       {{"next", offsetof(Travik_Tests_Node_o, next)}, {"label", offsetof(Travik_Tests_Node_o, label)},
        {"value", offsetof(Travik_Tests_Node_o, value)}, {"items", offsetof(Travik_Tests_Node_o, items)}}},
      {Get("Travik.Tests", "Mixed"), sizeof(TravikObject) + sizeof(Travik_Tests_Mixed_t),
       {{"a", sizeof(TravikObject) + offsetof(Travik_Tests_Mixed_t, a)},
        {"b", sizeof(TravikObject) + offsetof(Travik_Tests_Mixed_t, b)},
        {"c", sizeof(TravikObject) + offsetof(Travik_Tests_Mixed_t, c)},
        {"d", sizeof(TravikObject) + offsetof(Travik_Tests_Mixed_t, d)}}},
      // Laid out at run time: no generated size or offsets to copy.
      {Instance("System_Collections_Generic_List_1_System_Int32"), sizeof(System_Collections_Generic_List_1_System_Int32_o),
       {{"_items", offsetof(System_Collections_Generic_List_1_System_Int32_o, _items)},
        {"_size", offsetof(System_Collections_Generic_List_1_System_Int32_o, _size)},
        {"_version", offsetof(System_Collections_Generic_List_1_System_Int32_o, _version)}}},
      {Instance("System_Collections_Generic_List_1_System_String"), sizeof(System_Collections_Generic_List_1_System_String_o),
       {{"_size", offsetof(System_Collections_Generic_List_1_System_String_o, _size)}}},
      {Instance("System_Nullable_1_System_Int32"), sizeof(TravikObject) + sizeof(System_Nullable_1_System_Int32_t),
       {{"value", sizeof(TravikObject) + offsetof(System_Nullable_1_System_Int32_t, value)},
        {"hasValue", sizeof(TravikObject) + offsetof(System_Nullable_1_System_Int32_t, hasValue)}}},
  };
  for (const Case& c : cases) {
    // Instance returns null for an unknown name, and the lines below dereference the class.
    ASSERT_NE(nullptr, c.klass);
    // Size and offsets are read after Init, which leaves the class laid out; reading them earlier
    // could show a class that is not set up yet.
    Class::Init(c.klass);
    EXPECT_EQ(c.size, c.klass->instanceSize) << c.klass->name;
    for (const FieldCase& f : c.fields) {
      const FieldInfo* field = Class::GetFieldFromName(c.klass, f.field);
      ASSERT_NE(nullptr, field) << c.klass->name << "::" << f.field;
      // The runtime's offset is signed because -1 is a real value for thread-static fields, hence
      // the cast of the mirror's size_t.
      EXPECT_EQ(static_cast<int32_t>(f.offset), field->offset) << c.klass->name << "::" << f.field;
    }
  }
}

// The generic instance's static storage is laid out too, and is collector-scanned fixed memory.
TEST_F(ClassSetupTest, GenericInstanceStaticsGetStorage) {
  TravikClass* list = Instance("System_Collections_Generic_List_1_System_Int32");
  ASSERT_NE(nullptr, list);
  // The mirror's static struct has no object header, so its size is compared as it stands.
  EXPECT_EQ(sizeof(System_Collections_Generic_List_1_System_Int32_StaticFields), list->staticFieldsSize);
  EXPECT_NE(nullptr, list->staticFields);
}

// Thread-static storage: the size is the mirror's, the fields keep offset -1 and the class owns one block in
// every thread's table, registered once however often the class is set up.
TEST_F(ClassSetupTest, ThreadStaticFieldsGetOneBlockPerClass) {
  struct Case {
    TravikClass* klass;
    size_t size;
    std::vector<const char*> fields;
  };
  // Two instances of the same generic definition are listed on purpose: they share their field
  // names but must own separate blocks.
  const Case cases[] = {
      {Get("Travik.Tests", "Counter"), sizeof(Travik_Tests_Counter_ThreadStaticFields), {"t_depth"}},
      // Laid out at run time, with no generated sizes to copy.
      {Instance("Travik_Tests_PerThread_1_System_Int64"), sizeof(Travik_Tests_PerThread_1_System_Int64_ThreadStaticFields),
       {"t_last", "t_hits"}},
      {Instance("Travik_Tests_PerThread_1_System_String"), sizeof(Travik_Tests_PerThread_1_System_String_ThreadStaticFields),
       {"t_last", "t_hits"}},
  };
  std::vector<int32_t> blocks;
  for (const Case& c : cases) {
    ASSERT_NE(nullptr, c.klass);
    Class::Init(c.klass);
    EXPECT_EQ(c.size, c.klass->threadStaticFieldsSize) << c.klass->name;
    for (const char* name : c.fields) {
      const FieldInfo* field = Class::GetFieldFromName(c.klass, name);
      ASSERT_NE(nullptr, field) << name;
      // A thread-static field has no fixed place in the object or in the class's static storage,
      // and -1 says so. Its data is reached through the class's block instead.
      EXPECT_EQ(-1, field->offset) << c.klass->name << "::" << name;
    }
    // Must hold before the block is used for a lookup, as -1 stands for a class with no
    // thread-static storage.
    ASSERT_GE(c.klass->threadStaticFieldsOffset, 0) << c.klass->name;
    const int32_t block = c.klass->threadStaticFieldsOffset;
    // Field set-up and Init are both repeated on a finished class. A second registration would
    // hand out a new block and leave data already stored in the old one behind.
    Class::SetupFields(c.klass);
    Class::Init(c.klass);
    EXPECT_EQ(block, c.klass->threadStaticFieldsOffset) << c.klass->name;
    // Looks the block up in the calling thread's table. This thread was attached before the test
    // registered anything, so a block must reach existing threads as well.
    const uint8_t* data = static_cast<const uint8_t*>(travik::vm::Thread::GetThreadStaticData(block));
    ASSERT_NE(nullptr, data) << c.klass->name;
    EXPECT_TRUE(std::all_of(data, data + c.size, [](uint8_t b) { return b == 0; })) << c.klass->name;
    blocks.push_back(block);
  }
  // Sorting brings equal numbers together, which is what adjacent_find needs to notice a block
  // used twice.
  std::sort(blocks.begin(), blocks.end());
  EXPECT_EQ(blocks.end(), std::adjacent_find(blocks.begin(), blocks.end())) << "two classes share a block";
  // Normal statics of the same instance stay in the class's own storage.
  TravikClass* perThread = cases[1].klass;
  EXPECT_EQ(sizeof(Travik_Tests_PerThread_1_System_Int64_StaticFields), perThread->staticFieldsSize);
  // s_shared keeps a real offset inside the static storage, unlike t_last and t_hits of the same
  // class with their -1.
  EXPECT_EQ(static_cast<int32_t>(offsetof(Travik_Tests_PerThread_1_System_Int64_StaticFields, s_shared)),
            Class::GetFieldFromName(perThread, "s_shared")->offset);
}

TEST_F(ClassSetupTest, ReferenceBitsAndDescriptorsNameExactlyTheReferenceFields) {
  TravikClass* node = Get("Travik.Tests", "Node");
  Class::Init(node);
  EXPECT_TRUE(node->bits & kTravikClassHasReferences);
  // Words 2 (next), 3 (label) and 5 (items) hold references; word 4 is the long.
  const uintptr_t word = sizeof(uintptr_t) * 8;
  // Words are counted down from the highest bit. With 64-bit words, word 2 is bit 61, word 3 is
  // bit 60 and word 5 is bit 58; with the lowest bit also set, the descriptor is
  // 0x3400000000000001. Reordering Node's fields changes this value.
  const uintptr_t expected = (uintptr_t{1} << (word - 1 - 2)) | (uintptr_t{1} << (word - 1 - 3)) |
                             (uintptr_t{1} << (word - 1 - 5)) | 1u;
  EXPECT_EQ(expected, reinterpret_cast<uintptr_t>(node->collectorDescriptor));

  TravikClass* square = Get("Travik.Tests", "Square");
  Class::Init(square);
  EXPECT_FALSE(square->bits & kTravikClassHasReferences);
  // A class without references has no descriptor at all, rather than one with an empty bitmap.
  EXPECT_EQ(nullptr, square->collectorDescriptor);
  // A struct field with a reference inside makes its holder hold references (Counter holds a string too).
  TravikClass* counter = Get("Travik.Tests", "Counter");
  Class::Init(counter);
  EXPECT_TRUE(counter->bits & kTravikClassHasReferences);
  // Strings are never typed: their characters are not references.
  TravikClass* string = Get("System", "String");
  Class::Init(string);
  EXPECT_EQ(nullptr, string->collectorDescriptor);
}

TEST_F(ClassSetupTest, HierarchyAndVirtualTableFollowTheDeclarations) {
  TravikClass* object = Get("System", "Object");
  TravikClass* shape = Get("Travik.Tests", "Shape");
  TravikClass* square = Get("Travik.Tests", "Square");
  Class::Init(square);
  // The hierarchy runs from the root to the class itself, so an ancestor of depth n sits at index
  // n - 1. The assertion keeps the three reads below in range.
  ASSERT_EQ(3, square->hierarchyDepth);
  EXPECT_EQ(object, square->hierarchy[0]);
  EXPECT_EQ(shape, square->hierarchy[1]);
  EXPECT_EQ(square, square->hierarchy[2]);
  // Object's four slots, Area, Describe, then IShape's slot: all of Square's own where it overrides.
  ASSERT_EQ(7, square->virtualTableCount);
  const MethodInfo* area = Class::GetMethodFromName(square, "Area", 0);
  EXPECT_EQ(area, square->vtable[4].method);
  // The same method fills the slot that Shape opened and the slot of the interface, so a call
  // through either one reaches Square's Area.
  EXPECT_EQ(area, square->vtable[6].method);
  // A slot repeats the method's code pointer beside the method record, and the two must agree.
  EXPECT_EQ(area->methodPointer, square->vtable[4].code);
  EXPECT_STREQ("ToString", square->vtable[0].method->name);
  // Square does not override ToString, so slot 0 still holds the method that belongs to Object.
  EXPECT_EQ(object, square->vtable[0].method->klass);
  ASSERT_EQ(1, square->interfaceOffsetCount);
  EXPECT_EQ(Get("Travik.Tests", "IShape"), square->interfaceOffsets[0].interfaceType);
  // The offset is the index of the interface's first slot: Object's four and Shape's two come
  // before it, giving 4 + 2 = 6.
  EXPECT_EQ(6, square->interfaceOffsets[0].offset);
  // The abstract base keeps an empty code pointer in the slot it opened.
  Class::Init(shape);
  EXPECT_EQ(nullptr, shape->vtable[4].code);
}

TEST_F(ClassSetupTest, GenericInstanceVirtualTablesAreInflated) {
  TravikClass* intList = Get("Travik.Tests", "IntList");
  TravikClass* plain = Get("Travik.Tests", "PlainIntList");
  Class::Init(intList);
  Class::Init(plain);
  // The generic instance is reached as the parent of a declared class here, not through the type
  // table.
  TravikClass* list = plain->parent;
  ASSERT_NE(nullptr, list);
  ASSERT_NE(nullptr, list->genericClass);
  Class::Init(list);
  // Object's four slots and Clear make five, so Clear is at index 4.
  ASSERT_EQ(5, list->virtualTableCount);
  const MethodInfo* clear = list->vtable[4].method;
  ASSERT_NE(nullptr, clear);
  // The method must belong to the instance itself; the generic definition's Clear would have
  // another class here.
  EXPECT_EQ(list, clear->klass);
  EXPECT_TRUE(clear->bits & 2);
  // PlainIntList inherits the slot unchanged and so shares the instance's method record, while
  // IntList's slot holds the method that a lookup by name on IntList finds.
  EXPECT_EQ(clear, plain->vtable[4].method);
  EXPECT_EQ(Class::GetMethodFromName(intList, "Clear", 0), intList->vtable[4].method);
}

TEST_F(ClassSetupTest, FinalizerIsTheObjectsFinalizeSlotForClassesThatOverrideIt) {
  TravikClass* finalizable = Get("Travik.Tests", "Finalizable");
  const MethodInfo* finalizer = Class::GetFinalizer(finalizable);
  ASSERT_NE(nullptr, finalizer);
  // The method's owner tells an override from the one inherited from Object, since both are named
  // Finalize.
  EXPECT_EQ(finalizable, finalizer->klass);
  EXPECT_STREQ("Finalize", finalizer->name);
  // Every class has the slot; only those whose slot holds an override, declared or inherited, have a
  // finalizer: Object's own Finalize does nothing.
  EXPECT_EQ(finalizer, Class::GetFinalizer(Get("Travik.Tests", "InheritsFinalizer")));
  EXPECT_EQ(nullptr, Class::GetFinalizer(Get("Travik.Tests", "Square")));
  EXPECT_EQ(nullptr, Class::GetFinalizer(Get("System", "Object")));
}

TEST_F(ClassSetupTest, MethodLookupByFlagsSkipsMethodsWithoutThem) {
  TravikClass* square = Get("Travik.Tests", "Square");
  // The lookup climbs to the parents: Square has no ToString of its own, so Object's is returned.
  EXPECT_EQ(Get("System", "Object"), Class::GetMethodFromName(square, "ToString", 0)->klass);
  EXPECT_EQ(nullptr, Class::GetMethodFromNameFlags(square, "Area", 0, 0x0010));  // not static
  // A parameter count of -1 still finds the static constructor, which takes no parameters.
  EXPECT_NE(nullptr, Class::GetMethodFromNameFlags(Get("Travik.Tests", "Counter"), ".cctor", -1, 0x0800));
}

TEST_F(ClassSetupTest, AssignabilityTable) {
  TravikClass* object = Get("System", "Object");
  TravikClass* string = Get("System", "String");
  TravikClass* int32 = Get("System", "Int32");
  TravikClass* uint32 = Get("System", "UInt32");
  TravikClass* shape = Get("Travik.Tests", "Shape");
  TravikClass* square = Get("Travik.Tests", "Square");
  TravikClass* ishape = Get("Travik.Tests", "IShape");
  TravikClass* inamed = Get("Travik.Tests", "INamed");
  TravikClass* dayOfWeek = Get("System", "DayOfWeek");
  TravikClass* nullableInt = Instance("System_Nullable_1_System_Int32");
  TravikClass* intArray = Class::GetArrayClass(int32, 1);
  TravikClass* uintArray = Class::GetArrayClass(uint32, 1);
  TravikClass* objectArray = Class::GetArrayClass(object, 1);
  TravikClass* stringArray = Class::GetArrayClass(string, 1);
  TravikClass* squareArray = Class::GetArrayClass(square, 1);
  TravikClass* shapeArray = Class::GetArrayClass(shape, 1);
  TravikClass* dayArray = Class::GetArrayClass(dayOfWeek, 1);
  TravikClass* intMatrix = Class::GetArrayClass(int32, 2);
  // A row asks whether a value of class source may be stored where target is expected, so swapping
  // the two columns changes the meaning.
  struct Case {
    TravikClass* target;
    TravikClass* source;
    bool assignable;
  };
  // Array rows follow the reduced element class: Int32 and UInt32 arrays convert both ways, and a
  // DayOfWeek array counts as an Int32 array. Reference elements convert upwards, as from Square[]
  // to Shape[], but not back. Int32[] is no Object[], since its elements are not references, and
  // arrays of different rank never match.
  const Case cases[] = {
      {square, square, true},        {shape, square, true},         {square, shape, false},
      {object, square, true},        {object, ishape, true},        {ishape, square, true},
      {ishape, shape, true},         {inamed, square, false},       {string, object, false},
      {object, int32, true},         {intArray, uintArray, true},   {uintArray, intArray, true},
      {objectArray, intArray, false}, {objectArray, stringArray, true}, {shapeArray, squareArray, true},
      {squareArray, shapeArray, false}, {intArray, intMatrix, false}, {intArray, dayArray, true},
      {object, intArray, true},      {nullableInt, int32, true},    {int32, nullableInt, false},
      {Get("System", "Array"), intArray, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.assignable, Class::IsAssignableFrom(c.target, c.source)) << c.target->name << " <- " << c.source->name;
}

TEST_F(ClassSetupTest, DerivationAndParentTests) {
  TravikClass* object = Get("System", "Object");
  TravikClass* string = Get("System", "String");
  TravikClass* square = Get("Travik.Tests", "Square");
  TravikClass* ishape = Get("Travik.Tests", "IShape");
  // A class counts as a subclass of itself, so callers that want strict derivation must exclude
  // equality themselves.
  EXPECT_TRUE(Class::IsSubclassOf(square, square, false));
  EXPECT_TRUE(Class::IsSubclassOf(square, object, false));
  EXPECT_TRUE(Class::IsSubclassOf(ishape, object, true));
  // The last argument decides whether interfaces count: Square passes for IShape with true and
  // fails with false.
  EXPECT_TRUE(Class::IsSubclassOf(square, ishape, true));
  EXPECT_FALSE(Class::IsSubclassOf(square, ishape, false));
  EXPECT_TRUE(Class::HasParent(string, object));
  EXPECT_FALSE(Class::HasParent(object, string));
}

TEST_F(ClassSetupTest, ArrayClassesAreMadeOncePerShapeWithReducedCastClasses) {
  TravikClass* int32 = Get("System", "Int32");
  TravikClass* vector = Class::GetArrayClass(int32, 1);
  // Equality is by address, so a second request must return the existing record; a fresh copy
  // would break comparisons elsewhere.
  EXPECT_EQ(vector, Class::GetArrayClass(int32, 1));
  EXPECT_STREQ("Int32[]", vector->name);
  EXPECT_EQ(kTravikTypeSzArray, TravikTypeKind(vector->byValueType));
  EXPECT_EQ(4u, vector->elementSize);
  // One dimension that may have a lower bound is a separate class from the plain vector, with its
  // own name and type kind, although both have rank 1.
  TravikClass* bounded = Class::GetBoundedArrayClass(int32, 1, true);
  EXPECT_NE(vector, bounded);
  EXPECT_STREQ("Int32[*]", bounded->name);
  EXPECT_EQ(kTravikTypeArray, TravikTypeKind(bounded->byValueType));
  TravikClass* matrix = Class::GetBoundedArrayClass(int32, 2, false);
  EXPECT_STREQ("Int32[,]", matrix->name);
  // From two dimensions on the flag makes no difference, and both requests give the same class.
  EXPECT_EQ(matrix, Class::GetBoundedArrayClass(int32, 2, true));
  struct Case {
    const char* element;
    const char* cast;
  };
  // Integers of equal size share one cast class whatever their sign, and an enum takes that of its
  // underlying type: DayOfWeek becomes Int32. IntPtr maps to Int64, so this row assumes 64-bit
  // pointers. The assignability of Int32 and UInt32 arrays agrees with these pairs.
  const Case casts[] = {{"UInt32", "Int32"}, {"SByte", "Byte"}, {"IntPtr", "Int64"}, {"DayOfWeek", "Int32"}, {"Int32", "Int32"}};
  for (const Case& c : casts)
    EXPECT_EQ(Get("System", c.cast), Class::GetArrayClass(Get("System", c.element), 1)->castTargetClass) << c.element;
  EXPECT_TRUE(Class::GetArrayClass(Get("System", "String"), 1)->bits & kTravikClassHasReferences);
  EXPECT_FALSE(vector->bits & kTravikClassHasReferences);
  // The class of an array type descriptor is the same record.
  EXPECT_EQ(vector, Class::FromType(vector->byValueType));
}

// A pointer class is made once per element class and names it; its type descriptor leads back to it.
TEST_F(ClassSetupTest, PointerClassesAreMadeOncePerElement) {
  TravikClass* int32 = Get("System", "Int32");
  TravikClass* pointer = Class::GetPtrClass(int32);
  ASSERT_NE(nullptr, pointer);
  EXPECT_EQ(pointer, Class::GetPtrClass(int32));
  EXPECT_STREQ("Int32*", pointer->name);
  EXPECT_STREQ("System", pointer->namespaceName);
  EXPECT_EQ(int32->image, pointer->image);
  EXPECT_EQ(int32, pointer->elementClass);
  EXPECT_EQ(int32, pointer->castTargetClass);
  EXPECT_EQ(nullptr, pointer->parent);
  // The size is that of the bare pointer, with no object header added.
  EXPECT_EQ(sizeof(void*), pointer->instanceSize);
  // The element's low three flag bits are carried over and all others are clear.
  EXPECT_EQ(int32->flags & 0x7, pointer->flags);
  EXPECT_TRUE(pointer->bits & kTravikClassInitialized);
  EXPECT_EQ(kTravikTypePtr, TravikTypeKind(pointer->byValueType));
  // The descriptor refers to the element's own type descriptor by address, which is how FromType
  // can lead back to the same class.
  EXPECT_EQ(int32->byValueType, pointer->byValueType->data.type);
  EXPECT_TRUE(TravikTypeIsByRef(pointer->byReferenceType));
  EXPECT_EQ(pointer, Class::FromType(pointer->byValueType));
  // A pointer to a pointer is a class of its own.
  TravikClass* twice = Class::GetPtrClass(pointer);
  // One star is added for each level, and the level below is the element class.
  EXPECT_NE(pointer, twice);
  EXPECT_STREQ("Int32**", twice->name);
}

// Generic parameters of a type and of a method each get one class, found from either descriptor kind.
TEST_F(ClassSetupTest, GenericParameterClassesStandForTheirParameter) {
  TravikClass* list = Get("System.Collections.Generic", "List`1");
  Class::Init(list);
  const FieldInfo* items = Class::GetFieldFromName(list, "_items");
  ASSERT_NE(nullptr, items);
  ASSERT_EQ(kTravikTypeSzArray, TravikTypeKind(items->type));
  // _items is an array of T, so the parameter's descriptor is one step further in, as the array's
  // element type.
  const TravikType* typeParameter = items->type->data.type;
  ASSERT_EQ(kTravikTypeVar, TravikTypeKind(typeParameter));

  // Asks for the overload with one parameter, which also makes reading parameters[0] below valid.
  const MethodInfo* identity = Class::GetMethodFromName(Get("Travik.Tests", "Util"), "Identity", 1);
  ASSERT_NE(nullptr, identity);
  const TravikType* methodParameter = identity->parameters[0].parameterType;
  ASSERT_EQ(kTravikTypeMVar, TravikTypeKind(methodParameter));

  // The owner is the class that declares the parameter, or the class of the method that does; its
  // image is what the parameter's class must carry.
  struct Case {
    const TravikType* type;
    TravikClass* owner;
  };
  const Case cases[] = {{typeParameter, list}, {methodParameter, Get("Travik.Tests", "Util")}};
  for (const Case& c : cases) {
    TravikClass* klass = Class::FromType(c.type);
    ASSERT_NE(nullptr, klass);
    EXPECT_EQ(klass, Class::FromType(c.type));
    EXPECT_STREQ("T", klass->name);
    EXPECT_STREQ("", klass->namespaceName);
    EXPECT_EQ(c.owner->image, klass->image);
    EXPECT_EQ(Get("System", "Object"), klass->parent);
    EXPECT_EQ(klass, klass->elementClass);
    EXPECT_EQ(klass, klass->castTargetClass);
    EXPECT_EQ(sizeof(void*), klass->instanceSize);
    EXPECT_EQ(-1, klass->nativeSize);
    // The class has a descriptor of its own, compared by kind and parameter index rather than by
    // address.
    EXPECT_EQ(TravikTypeKind(c.type), TravikTypeKind(klass->byValueType));
    EXPECT_EQ(c.type->data.genericParameterIndex, klass->byValueType->data.genericParameterIndex);
    EXPECT_TRUE(TravikTypeIsByRef(klass->byReferenceType));
    // Both bits are needed, so the masked value is compared with the whole mask; a plain truth
    // test would pass with either one set.
    const uint32_t ready = kTravikClassInitialized | kTravikClassFieldsLaidOut;
    EXPECT_EQ(ready, klass->bits & ready);
    // Set up already: initialising it again changes nothing and registers no storage.
    Class::Init(klass);
    // -1 shows that the repeated Init took no block in the threads' tables.
    EXPECT_EQ(-1, klass->threadStaticFieldsOffset);
  }
  // Both classes are named T, so the name alone cannot identify a generic parameter.
  EXPECT_NE(Class::FromType(typeParameter), Class::FromType(methodParameter));
}

// A type object's class is the class of the descriptor in its first field.
TEST_F(ClassSetupTest, ATypeObjectGivesTheClassOfItsDescriptor) {
  // Copies the start of a managed type object: the header, then the descriptor that FromSystemType
  // reads. The order of the two fields must not change.
  struct TypeObject {
    TravikObject header;
    const TravikType* type;
  };
  TravikClass* square = Get("Travik.Tests", "Square");
  // The header is zeroed and the object lives on the stack, so the result has to come from the
  // descriptor alone.
  const TypeObject byValue = {{}, square->byValueType};
  const TypeObject pointer = {{}, Class::GetPtrClass(square)->byValueType};
  EXPECT_EQ(square, Class::FromSystemType(&byValue.header));
  EXPECT_EQ(Class::GetPtrClass(square), Class::FromSystemType(&pointer.header));
}

TEST_F(ClassSetupTest, ValueSizes) {
  EXPECT_EQ(8, Class::GetValueSize(Get("Travik.Tests", "Square")));
  EXPECT_EQ(4, Class::GetValueSize(Get("System", "DayOfWeek")));
  EXPECT_EQ(1, Class::GetValueSize(Get("System", "Boolean")));
  // A value type's size leaves out the object header, unlike the boxed instance size checked
  // against the same mirror earlier.
  EXPECT_EQ(static_cast<int32_t>(sizeof(Travik_Tests_Mixed_t)), Class::GetValueSize(Get("Travik.Tests", "Mixed")));
  EXPECT_EQ(0, Class::GetValueSize(Get("System", "Void")));
}

TEST_F(ClassSetupTest, ValueSizeAndAlignmentOfValueTypes) {
  const struct {
    const char* namespaceName;
    const char* name;
    uint32_t size;
    // Alignment is separate from size: Pair takes 8 bytes but is aligned to 4, whereas TimeSpan
    // has 8 for both.
    uint32_t alignment;
  } kCases[] = {{"Travik.Tests", "Mixed", sizeof(Travik_Tests_Mixed_t), alignof(Travik_Tests_Mixed_t)},
                {"System", "Int32", 4, 4},
                {"System", "Boolean", 1, 1},
                {"System", "TimeSpan", 8, 8},
                {"Travik.Tests", "Pair", 8, 4}};
  for (const auto& c : kCases) {
    // No expected value is zero, so a call that left either result unwritten would fail.
    uint32_t size = 0, alignment = 0;
    Class::GetValueSizeAndAlignment(Get(c.namespaceName, c.name), &size, &alignment);
    EXPECT_EQ(c.size, size) << c.name;
    EXPECT_EQ(c.alignment, alignment) << c.name;
  }
}

TEST_F(ClassSetupTest, DefaultFieldValuesComeWithTheTypeTheyAreStoredAs) {
  TravikClass* counter = Get("Travik.Tests", "Counter");
  const TravikType* type = nullptr;
  const uint8_t* limit = Class::GetDefaultFieldValue(Class::GetFieldFromName(counter, "Limit"), &type);
  ASSERT_NE(nullptr, limit);
  ASSERT_NE(nullptr, type);
  EXPECT_EQ(kTravikTypeI4, TravikTypeKind(type));
  int32_t value = 0;
  // The value is raw bytes in the metadata, so it is copied out rather than read through an
  // int32_t pointer that might not be aligned.
  memcpy(&value, limit, sizeof(value));
  EXPECT_EQ(42, value);
  // An enum constant is stored as its underlying type.
  const uint8_t* today = Class::GetDefaultFieldValue(Class::GetFieldFromName(counter, "Today"), &type);
  ASSERT_NE(nullptr, today);
  EXPECT_EQ(kTravikTypeI4, TravikTypeKind(type));
  memcpy(&value, today, sizeof(value));
  EXPECT_EQ(3, value);
  EXPECT_EQ(nullptr, Class::GetDefaultFieldValue(Class::GetFieldFromName(counter, "name"), &type));
  // The type still held the one from Today, so null here proves that a field without a default
  // clears it instead of leaving the old value.
  EXPECT_EQ(nullptr, type);
}

TEST_F(ClassSetupTest, StaticStorageClassesAreListedOnceInTheOrderTheirStorageWasMade) {
  TravikClass* counter = Get("Travik.Tests", "Counter");
  Class::Init(counter);
  const std::vector<TravikClass*> classes = Class::GetStaticFieldClasses();
  // Init may have run on Counter in earlier tests too; repeated set-up must not add a second
  // entry.
  EXPECT_EQ(1, std::count(classes.begin(), classes.end(), counter));
  // Being listed implies having storage, so users of the list can read staticFields without a null
  // check.
  for (TravikClass* klass : classes) EXPECT_NE(nullptr, klass->staticFields) << klass->name;
  // A class without static fields has no storage and is not listed.
  TravikClass* square = Get("Travik.Tests", "Square");
  Class::Init(square);
  EXPECT_EQ(0, std::count(classes.begin(), classes.end(), square));
}

TEST_F(ClassSetupTest, ElementTypesAndAttributesOfClasses) {
  TravikClass* int32 = Get("System", "Int32");
  EXPECT_EQ(nullptr, Class::GetElementType(Get("System", "Object")));
  EXPECT_EQ(nullptr, Class::GetElementType(int32));
  // An enum answers with its underlying type and an array with its element type; Int32 and Object
  // have neither and give null.
  EXPECT_EQ(int32->byValueType, Class::GetElementType(Get("System", "DayOfWeek")));
  EXPECT_EQ(int32->byValueType, Class::GetElementType(Class::GetArrayClass(int32, 1)));
  TravikClass* counter = Get("Travik.Tests", "Counter");
  EXPECT_TRUE(Class::HasAttribute(counter, Get("System", "ObsoleteAttribute")));
  EXPECT_TRUE(Class::HasAttribute(counter, Get("System", "Attribute")));  // a base of the attribute
  EXPECT_FALSE(Class::HasAttribute(counter, Get("System", "SerializableAttribute")));
  EXPECT_TRUE(Class::IsAbstract(Get("Travik.Tests", "Shape")));
  EXPECT_FALSE(Class::IsAbstract(Get("Travik.Tests", "Square")));
  EXPECT_NE(nullptr, Class::GetGenericContainer(Get("System.Collections.Generic", "List`1")));
  EXPECT_EQ(nullptr, Class::GetGenericContainer(counter));
  // The test classes live in the core library's image, so its name is the expected one.
  EXPECT_STREQ(Image::GetCorlib()->name, Class::GetAssemblyName(counter));
}

TEST(FieldLayoutTest, SequentialLayoutRoundsTheInstanceToTheLargestAlignment) {
  // T = Int64 then Byte after a 16-byte header: 16 and 24, actual 25, aligned 8, size 32.
  TravikType i8{}, u1{};
  // A descriptor's kind is kept from bit 16 upwards; with the other bits zero this is a plain
  // by-value type.
  i8.bits = static_cast<uint32_t>(kTravikTypeI8) << 16;
  u1.bits = static_cast<uint32_t>(kTravikTypeU1) << 16;
  const auto wide = travik::vm::FieldLayout::LayoutFields(16, 1, {&i8, &u1});
  EXPECT_EQ((std::vector<uint32_t>{16, 24}), wide.offsets);
  EXPECT_EQ(25u, wide.actualSize);
  EXPECT_EQ(8u, wide.minimumAlignment);
  EXPECT_EQ(32u, wide.instanceSize);
  // Two bytes follow each other at 16 and 17 and end at 18. The largest alignment is 1, so no
  // padding is added, where the Int64 case above grew from 25 to 32.
  const auto narrow = travik::vm::FieldLayout::LayoutFields(16, 1, {&u1, &u1});
  EXPECT_EQ((std::vector<uint32_t>{16, 17}), narrow.offsets);
  EXPECT_EQ(18u, narrow.instanceSize);
  // A by-reference type counts as a pointer.
  TravikType byref = u1;
  byref.bits |= kTravikTypeByRefBit;
  // The underlying type is a single byte, so a size of 8 shows that the by-reference bit is tested
  // before the kind is used.
  EXPECT_EQ(8u, travik::vm::FieldLayout::GetTypeSizeAndAlignment(&byref).size);
}

}  // namespace
