// Instances of a generic method with a body (Travik.Tests.Util::Identity<T>): resolved from usage slots and
// method specs, interned, and called through their invokers and code pointers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "MetadataTestSupport.h"
#include "mscorlib.h"
#include "vm/Class.h"
#include "vm/Image.h"
#include "vm/MetadataCache.h"

using travik::vm::Class;
using travik::vm::Image;
using travik::vm::MetadataCache;

namespace {

const uint8_t kInflatedBit = 2;
const uint8_t kDefinitionBit = 1;

class MetadataGenericMethodTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(metadata_test::EnsureStarted());
    util_ = Image::ClassFromName(Image::GetCorlib(), "Travik.Tests", "Util");
    ASSERT_NE(nullptr, util_);
    definition_ = Class::GetMethodFromName(util_, "Identity", 1);
    ASSERT_NE(nullptr, definition_);
    // The usage slots of Util::Run, filled on its first run; the body calls Identity<int>(7).
    ASSERT_EQ(7, Travik_Tests_Util_Run(nullptr, nullptr));
  }

  static const TravikType* TypeOf(const char* namespaceName, const char* name) {
    TravikClass* klass = Image::ClassFromName(Image::GetCorlib(), namespaceName, name);
    EXPECT_NE(nullptr, klass) << namespaceName << "." << name;
    return klass != nullptr ? klass->byValueType : nullptr;
  }

  // The one method spec of Identity whose single method argument has `kind`; -1 when there is none.
  int32_t SpecOf(uint8_t kind) const {
    const TravikMetadataRegistration* registration = MetadataCache::GetMetadataRegistration();
    int32_t found = -1;
    // Spec 0 is the empty one, which names no method.
    for (uint32_t i = 1; i < registration->methodSpecsCount; ++i) {
      const TravikMethodSpec& spec = registration->methodSpecs[i];
      if (MetadataCache::GetMethodFromDefinitionIndex(spec.methodDefinitionIndex) != definition_) continue;
      EXPECT_EQ(-1, spec.classInstantiationIndex);
      if (spec.methodInstantiationIndex < 0) continue;
      const TravikGenericInst* inst = registration->instantiations[spec.methodInstantiationIndex];
      if (inst->argumentCount != 1 || TravikTypeKind(inst->arguments[0]) != kind) continue;
      EXPECT_EQ(-1, found) << "two method specs of Identity with argument kind " << int(kind);
      found = static_cast<int32_t>(i);
    }
    return found;
  }

  TravikClass* util_ = nullptr;
  const MethodInfo* definition_ = nullptr;
};

struct Instance {
  const char* slotName;
  const MethodInfo* const* slot;
  uint8_t argumentKind;
  TravikMethodPointer code;  // the shared instance's body
};

const Instance kInstances[] = {
    {"idInt", &Travik_Tests_Util_Run_use_idInt, kTravikTypeI4,
     reinterpret_cast<TravikMethodPointer>(&Travik_Tests_Util_Identity_System_Int32)},
    {"idString", &Travik_Tests_Util_Run_use_idString, kTravikTypeString,
     reinterpret_cast<TravikMethodPointer>(&Travik_Tests_Util_Identity_System_Object)},
    // Names Identity<int> again, in other words: the same instance.
    {"idIntAgain", &Travik_Tests_Util_Run_use_idIntAgain, kTravikTypeI4,
     reinterpret_cast<TravikMethodPointer>(&Travik_Tests_Util_Identity_System_Int32)},
};

TEST_F(MetadataGenericMethodTest, UsageSlotsHoldInflatedInstancesOfTheDefinition) {
  EXPECT_TRUE(definition_->bits & kDefinitionBit);
  EXPECT_EQ(nullptr, definition_->methodPointer);
  for (const Instance& expected : kInstances) {
    SCOPED_TRACE(expected.slotName);
    const MethodInfo* method = *expected.slot;
    ASSERT_NE(nullptr, method);
    EXPECT_NE(definition_, method);
    EXPECT_STREQ("Identity", method->name);
    EXPECT_EQ(util_, method->klass);
    EXPECT_EQ(kInflatedBit, method->bits & (kInflatedBit | kDefinitionBit));
    EXPECT_EQ(definition_->flags, method->flags);
    EXPECT_EQ(definition_->token, method->token);
    // The signature is inflated with the method argument.
    ASSERT_EQ(1, method->parameterCount);
    EXPECT_EQ(expected.argumentKind, TravikTypeKind(method->parameters[0].parameterType));
    EXPECT_STREQ("value", method->parameters[0].name);
    EXPECT_EQ(expected.argumentKind, TravikTypeKind(method->returnType));
    // The generic-method record: the definition with the method instantiation, no class instantiation.
    const TravikGenericMethod* record = method->genericMethod;
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(definition_, record->methodDefinition);
    EXPECT_EQ(nullptr, record->context.classInstantiation);
    ASSERT_NE(nullptr, record->context.methodInstantiation);
    ASSERT_EQ(1u, record->context.methodInstantiation->argumentCount);
    EXPECT_EQ(expected.argumentKind, TravikTypeKind(record->context.methodInstantiation->arguments[0]));
    // The record is the one of the instance's method spec, and the method is that spec's.
    const int32_t spec = SpecOf(expected.argumentKind);
    ASSERT_NE(-1, spec);
    EXPECT_EQ(MetadataCache::GetGenericMethodFromIndex(spec), record);
    EXPECT_EQ(method, MetadataCache::GetMethodFromEncodedIndex((6u << 29) | static_cast<uint32_t>(spec)));
  }
  // One instance, one method record, whichever slot names it.
  EXPECT_EQ(Travik_Tests_Util_Run_use_idInt, Travik_Tests_Util_Run_use_idIntAgain);
  EXPECT_NE(Travik_Tests_Util_Run_use_idInt, Travik_Tests_Util_Run_use_idString);
}

TEST_F(MetadataGenericMethodTest, UsageSlotOfAMethodOfAGenericInstanceHoldsThatInstancesMethod) {
  // List<int>::.ctor is a method spec too, with a class instantiation and no method one. It is the first
  // spec the test assembly names, which must not take index 0: an encoded index 0 means no method.
  const MethodInfo* ctor = Travik_Tests_Util_Run_use_listCtor;
  ASSERT_NE(nullptr, ctor);
  EXPECT_EQ(nullptr, MetadataCache::GetMethodFromEncodedIndex(6u << 29));
  EXPECT_STREQ(".ctor", ctor->name);
  TravikClass* list = ctor->klass;
  ASSERT_NE(nullptr, list);
  ASSERT_NE(nullptr, list->genericClass);
  ASSERT_EQ(1u, list->genericClass->context.classInstantiation->argumentCount);
  EXPECT_EQ(kTravikTypeI4, TravikTypeKind(list->genericClass->context.classInstantiation->arguments[0]));
  ASSERT_NE(nullptr, ctor->genericMethod);
  EXPECT_EQ(nullptr, ctor->genericMethod->context.methodInstantiation);
  EXPECT_EQ(reinterpret_cast<TravikMethodPointer>(&System_Collections_Generic_List_1_ctor_System_Int32),
            ctor->methodPointer);
}

TEST_F(MetadataGenericMethodTest, MethodSpecsOfEqualInstancesInternToOneRecord) {
  const TravikMetadataRegistration* registration = MetadataCache::GetMetadataRegistration();
  struct Case {
    uint8_t kind;
    const TravikType* argument;
  };
  const Case cases[] = {{kTravikTypeI4, TypeOf("System", "Int32")},
                        {kTravikTypeString, TypeOf("System", "String")},
                        {kTravikTypeObject, TypeOf("System", "Object")}};
  const TravikGenericMethod* records[3] = {};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(static_cast<int>(cases[i].kind));
    ASSERT_NE(nullptr, cases[i].argument);
    const int32_t spec = SpecOf(cases[i].kind);
    ASSERT_NE(-1, spec);
    const TravikGenericMethod* first = MetadataCache::GetGenericMethodFromIndex(spec);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, MetadataCache::GetGenericMethodFromIndex(spec));
    records[i] = first;

    // An equal instantiation made apart from the generated one: a copied argument type in a list of our own.
    TravikType copy;
    std::memcpy(&copy, cases[i].argument, sizeof(copy));
    const TravikType* arguments[] = {&copy};
    const TravikGenericInst ownInst = {1u, arguments};
    EXPECT_EQ(first, MetadataCache::GetGenericMethod(definition_, nullptr, &ownInst));
    // Interning the list gives back the registered one, which the spec's record holds.
    const TravikGenericInst* interned = MetadataCache::GetGenericInst(arguments, 1u);
    EXPECT_EQ(registration->instantiations[registration->methodSpecs[spec].methodInstantiationIndex], interned);
    EXPECT_EQ(first, MetadataCache::GetGenericMethod(definition_, nullptr, interned));
    // A class instantiation in place of the method one is another instance.
    EXPECT_NE(first, MetadataCache::GetGenericMethod(definition_, interned, nullptr));
  }
  EXPECT_NE(records[0], records[1]);
  EXPECT_NE(records[1], records[2]);
  EXPECT_NE(records[0], records[2]);
}

TEST_F(MetadataGenericMethodTest, InstancesRunThroughTheirInvokerAndCodePointer) {
  for (const Instance& expected : kInstances) {
    SCOPED_TRACE(expected.slotName);
    const MethodInfo* method = *expected.slot;
    ASSERT_NE(nullptr, method);
    EXPECT_EQ(expected.code, method->methodPointer);
    ASSERT_NE(nullptr, method->methodPointer);
    ASSERT_NE(nullptr, method->invoker);
    TravikGenericContext context = method->genericMethod->context;
    EXPECT_EQ(method->methodPointer, MetadataCache::GetGenericMethodPointer(definition_, &context));
    EXPECT_EQ(method->invoker, MetadataCache::GetGenericMethodInvoker(definition_, &context));
  }

  // The value-type instance: the argument by address, the result stored as an int.
  const MethodInfo* idInt = Travik_Tests_Util_Run_use_idInt;
  for (int32_t value : {0, -123456, INT32_MAX}) {
    SCOPED_TRACE(value);
    int32_t argument = value;
    void* args[] = {&argument};
    int32_t result = ~value;
    idInt->invoker(idInt->methodPointer, idInt, nullptr, args, &result);
    EXPECT_EQ(value, result);
    auto code = reinterpret_cast<int32_t (*)(TravikObject*, int32_t, const MethodInfo*)>(idInt->methodPointer);
    EXPECT_EQ(value, code(nullptr, value, idInt));
  }

  // The reference-type instance: the reference itself as the argument, the same reference back.
  const MethodInfo* idString = Travik_Tests_Util_Run_use_idString;
  TravikString* text = travik_codegen_string_new("identity", 8);
  ASSERT_NE(nullptr, text);
  void* args[] = {text};
  void* result = nullptr;
  idString->invoker(idString->methodPointer, idString, nullptr, args, &result);
  EXPECT_EQ(static_cast<void*>(text), result);
  auto code = reinterpret_cast<TravikObject* (*)(TravikObject*, TravikObject*, const MethodInfo*)>(idString->methodPointer);
  EXPECT_EQ(reinterpret_cast<TravikObject*>(text), code(nullptr, reinterpret_cast<TravikObject*>(text), idString));
  EXPECT_EQ(u"identity", metadata_test::Chars(static_cast<TravikString*>(result)));
}

}  // namespace
