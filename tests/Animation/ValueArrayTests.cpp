// Value arrays made for a constant: their classes and defaults, copies plain, through index maps and
// under masks, look-up by ID, constants built at run time and the mask operations.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Animation/Kinemo/ValueArrayOps.h"

namespace {

using kinemo::float4;
using kinemo::memory::ChainedAllocator;
using kinemo::memory::KinemoAllocator;

// A constant whose entries have the given types and IDs, each class numbered in entry order.
kinemo::ValueArrayConstant* MakeConstant(const std::vector<uint32_t>& types, kinemo::memory::Allocator& allocator,
                                         const std::vector<uint32_t>& ids = {}) {
  // Creation starts all entries with the float type; the loop below then gives each entry its own
  // type and index.
  auto* constant = kinemo::CreateValueArrayConstant(kinemo::kFloatType, static_cast<uint32_t>(types.size()), allocator);
  // One counter per storage class, so indices are dense within a class: types {1, 3, 1} get
  // indices 0, 0, 1. A code of 16 or more has no counter and takes index 0.
  uint32_t next[16] = {};
  for (uint32_t k = 0; k < types.size(); ++k) {
    // A trigger counts on the bool counter because both live in m_BoolValues: types {4, 9} become
    // slots 0 and 1. Separate counters would put both in slot 0.
    const uint32_t storage = types[k] == kinemo::kTriggerType ? kinemo::kBoolType : types[k];
    constant->m_ValueArray[k].m_Type = types[k];
    constant->m_ValueArray[k].m_Index = storage < 16 ? next[storage]++ : 0;
    // The ID list may be shorter than the type list; the remaining entries keep the ID that
    // creation gave them.
    if (k < ids.size()) constant->m_ValueArray[k].m_ID = ids[k];
  }
  return constant;
}

TEST(ValueArray, EachTypeCodeLandsInItsStorageClassWithItsDefault) {
  KinemoAllocator allocator(kMemTempAlloc);
  // Codes 2, 5 and 10 belong to none of the counted classes, so the eleven entries add up to only
  // eight stored values. The two floats stand first and last, which shows that a class need not be
  // contiguous.
  auto* constant = MakeConstant({1, 3, 4, 6, 7, 8, 9, 2, 5, 10, 1}, allocator);
  auto* values = kinemo::CreateValueArray(constant, allocator);
  EXPECT_EQ(values->m_FloatCount, 2u);
  EXPECT_EQ(values->m_IntCount, 1u);
  EXPECT_EQ(values->m_BoolCount, 2u);  // bool and trigger share the array
  EXPECT_EQ(values->m_PositionCount, 1u);
  EXPECT_EQ(values->m_QuaternionCount, 1u);
  EXPECT_EQ(values->m_ScaleCount, 1u);
  // Slot 1 is the trigger's, numbered after the bool in slot 0.
  EXPECT_FALSE(values->m_BoolValues[1]);
  EXPECT_EQ(values->m_IntValues[0], 0);
  EXPECT_EQ(values->m_FloatValues[1], 0.0f);
  EXPECT_EQ(values->m_PositionValues[0], float4(0, 0, 0, 0));
  // Defaults are neutral transforms and not plain zeros: the quaternion is the identity and the
  // scale is one in all four lanes.
  EXPECT_EQ(values->m_QuaternionValues[0], float4(0, 0, 0, 1));
  EXPECT_EQ(values->m_ScaleValues[0], float4(1, 1, 1, 1));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(values->m_ScaleValues.Get()) % 16, 0u);
  // The mask keeps no bool flags although the constant has two entries of that class, so its
  // m_BoolValues is null and must not be indexed.
  auto* mask = kinemo::CreateValueArrayMask(constant, allocator);
  EXPECT_EQ(mask->m_BoolCount, 0u);
  EXPECT_TRUE(mask->m_BoolValues.IsNull());
  EXPECT_EQ(mask->m_FloatCount, 2u);
  EXPECT_EQ(mask->m_FloatValues[1], 0);
  kinemo::DestroyValueArrayMask(mask, allocator);
  kinemo::DestroyValueArray(values, allocator);
  kinemo::DestroyValueArrayConstant(constant, allocator);
  // All three destroy functions accept null, so callers need no check of their own.
  kinemo::DestroyValueArray(nullptr, allocator);
  kinemo::DestroyValueArrayMask(nullptr, allocator);
  kinemo::DestroyValueArrayConstant(nullptr, allocator);
}

TEST(ValueArray, AnEmptyConstantMakesEmptyRecordsThatEveryOperationLeavesAlone) {
  ChainedAllocator allocator;
  auto* constant = kinemo::CreateValueArrayConstant(kinemo::kFloatType, 0, allocator);
  EXPECT_TRUE(constant->m_ValueArray.IsNull());
  auto* values = kinemo::CreateValueArray(constant, allocator);
  auto* other = kinemo::CreateValueArray(constant, allocator);
  auto* mask = kinemo::CreateValueArrayMask(constant, allocator);
  EXPECT_TRUE(values->m_BoolValues.IsNull() && values->m_IntValues.IsNull() && values->m_FloatValues.IsNull());
  EXPECT_TRUE(values->m_PositionValues.IsNull() && values->m_QuaternionValues.IsNull() &&
              values->m_ScaleValues.IsNull());
  EXPECT_EQ(values->m_FloatCount + values->m_ScaleCount + mask->m_IntCount, 0u);
  // These calls have no expectation after them: the point is that each returns with the value
  // arrays null.
  kinemo::ValueArrayCopy(values, other);
  kinemo::ValueArrayMaskedCopy(values, other, mask);
  kinemo::SetValueArrayMask(mask, 1);
  kinemo::ValueArrayMaskInvert(mask);
  // The map may be null here because it is read per destination entry and there are none.
  kinemo::ValueArrayCopyGather(constant, values, constant, other, nullptr);
  EXPECT_EQ(kinemo::FindValueIndex(constant, 0), -1);
  EXPECT_EQ(kinemo::FindValueIndex(nullptr, 0), -1);
}

TEST(ValueArray, PlainCopyTakesTheShorterCount) {
  ChainedAllocator allocator;
  auto* three = kinemo::CreateValueArray(MakeConstant({1, 1, 1}, allocator), allocator);
  auto* five = kinemo::CreateValueArray(MakeConstant({1, 1, 1, 1, 1}, allocator), allocator);
  // Positive values on one side and negative on the other show which array each result came from.
  for (uint32_t k = 0; k < 3; ++k) three->m_FloatValues[k] = 10.0f + k;
  for (uint32_t k = 0; k < 5; ++k) five->m_FloatValues[k] = -1.0f - k;
  // Three floats against five: slots 0 to 2 are overwritten and -4 and -5 stay.
  kinemo::ValueArrayCopy(three, five);
  const float afterForward[] = {10, 11, 12, -4, -5};
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(five->m_FloatValues[k], afterForward[k]) << k;
  // After the first copy both arrays agree in their first three slots, so one value is changed to
  // make the copy back visible.
  five->m_FloatValues[0] = 7;
  // Now the source is the longer one; copying its full count of five would write past the three
  // slots of the destination.
  kinemo::ValueArrayCopy(five, three);
  EXPECT_EQ(three->m_FloatValues[0], 7.0f);
  EXPECT_EQ(three->m_FloatValues[2], 12.0f);
}

TEST(ValueArray, GatherAndScatterMoveOnlyBetweenEntriesOfTheSameType) {
  ChainedAllocator allocator;
  // Source: float, int, trigger, type 2, quaternion. Destination: int, float, bool, type 2, quaternion.
  auto* sourceConstant = MakeConstant({1, 3, 9, 2, 7}, allocator);
  auto* destinationConstant = MakeConstant({3, 1, 4, 2, 7}, allocator);
  auto* source = kinemo::CreateValueArray(sourceConstant, allocator);
  // Each source value differs from the destination's default, so a copy that should not happen
  // shows up as well as one that is missing.
  source->m_FloatValues[0] = 2.5f;
  source->m_IntValues[0] = 42;
  source->m_BoolValues[0] = true;
  source->m_QuaternionValues[0] = float4(1, 0, 0, 0);
  struct Case {
    const char* what;
    std::vector<int32_t> map;
    int32_t intValue;
    float floatValue;
    bool boolValue;
    float4 quaternion;
  };
  const float4 identity(0, 0, 0, 1);
  // A gather map has one element per destination entry and names a source entry, not a storage
  // slot. In {1, 0, -1, -1, 4} the destination int takes source entry 1 (42), the float takes
  // entry 0 (2.5) and the quaternion entry 4. Bool and trigger share storage, yet codes 4 and 9
  // differ, so that pair is skipped.
  const Case gathers[] = {
      {"matching types", {1, 0, -1, -1, 4}, 42, 2.5f, false, float4(1, 0, 0, 0)},
      {"-1 leaves the value", {-1, -1, -1, -1, -1}, 0, 0, false, identity},
      {"a float paired with an int copies nothing", {0, 1, -1, 3, -1}, 0, 0, false, identity},
      {"trigger into bool differs in type", {-1, -1, 2, -1, -1}, 0, 0, false, identity},
  };
  for (const Case& c : gathers) {
    // A new destination per case, so that whatever is not copied still holds its default and not
    // the result of the case before.
    auto* destination = kinemo::CreateValueArray(destinationConstant, allocator);
    kinemo::ValueArrayCopyGather(sourceConstant, source, destinationConstant, destination, c.map.data());
    EXPECT_EQ(destination->m_IntValues[0], c.intValue) << c.what;
    EXPECT_EQ(destination->m_FloatValues[0], c.floatValue) << c.what;
    EXPECT_EQ(destination->m_BoolValues[0], c.boolValue) << c.what;
    EXPECT_EQ(destination->m_QuaternionValues[0], c.quaternion) << c.what;
  }
  // Scatter: the map is per source entry.
  auto* destination = kinemo::CreateValueArray(destinationConstant, allocator);
  // Read from the source side: float entry 0 goes to destination entry 1, int entry 1 to entry 0,
  // the trigger nowhere and the quaternion to entry 4.
  const int32_t scatter[] = {1, 0, -1, 3, 4};
  kinemo::ValueArrayCopyScatter(sourceConstant, source, destinationConstant, destination, scatter);
  EXPECT_EQ(destination->m_FloatValues[0], 2.5f);
  EXPECT_EQ(destination->m_IntValues[0], 42);
  EXPECT_EQ(destination->m_QuaternionValues[0], float4(1, 0, 0, 0));
}

TEST(ValueArray, MaskedCopyFollowsTheFlagsAndNeverCopiesBools) {
  ChainedAllocator allocator;
  auto* constant = MakeConstant({1, 1, 4, 6}, allocator);
  auto* source = kinemo::CreateValueArray(constant, allocator);
  auto* destination = kinemo::CreateValueArray(constant, allocator);
  source->m_FloatValues[0] = 1;
  source->m_FloatValues[1] = 2;
  // Set to true so that a copied bool would differ from the destination's default of false.
  source->m_BoolValues[0] = true;
  source->m_PositionValues[0] = float4(1, 2, 3, 4);
  auto* mask = kinemo::CreateValueArrayMask(constant, allocator);
  // Only the second float is flagged; the first keeps its default 0 although the source holds 1.
  mask->m_FloatValues[1] = 1;
  // One flag covers the whole position, all four lanes.
  mask->m_PositionValues[0] = 1;
  kinemo::ValueArrayMaskedCopy(source, destination, mask);
  EXPECT_EQ(destination->m_FloatValues[0], 0.0f);
  EXPECT_EQ(destination->m_FloatValues[1], 2.0f);
  EXPECT_EQ(destination->m_PositionValues[0], float4(1, 2, 3, 4));
  EXPECT_FALSE(destination->m_BoolValues[0]);
}

TEST(ValueArray, FindValueIndexReturnsTheFirstOfEqualIDs) {
  ChainedAllocator allocator;
  // The IDs are neither sorted nor unique: 99 stands at entries 2 and 5, and the lower entry must
  // win.
  auto* constant = MakeConstant({1, 1, 1, 1, 1, 1}, allocator, {7, 8, 99, 9, 10, 99});
  EXPECT_EQ(kinemo::FindValueIndex(constant, 99), 2);
  EXPECT_EQ(kinemo::FindValueIndex(constant, 7), 0);
  EXPECT_EQ(kinemo::FindValueIndex(constant, 12345), -1);
}

TEST(ValueArray, ConstantsBuiltAtRunTimeNumberTheirEntries) {
  KinemoAllocator allocator(kMemAnimation);
  // With a single type for all entries, creation can number them itself: m_Index equals the
  // entry's position.
  auto* constant = kinemo::CreateValueArrayConstant(kinemo::kQuaternionType, 3, allocator);
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(constant->m_ValueArray[k].m_ID, 0u);
    EXPECT_EQ(constant->m_ValueArray[k].m_TypeID, 0u);
    EXPECT_EQ(constant->m_ValueArray[k].m_Type, uint32_t{kinemo::kQuaternionType});
    EXPECT_EQ(constant->m_ValueArray[k].m_Index, k);
  }
  constant->m_ValueArray[1].m_ID = 55;
  // The count may be below the source's three; the copy then holds just the leading entries, with
  // their IDs.
  auto* copy = kinemo::CopyValueArrayConstant(constant, 2, allocator);
  EXPECT_EQ(copy->m_Count, 2u);
  EXPECT_EQ(copy->m_ValueArray[1].m_ID, 55u);
  // A count of zero still yields a record, with a null array, and that record has to be destroyed
  // like the others.
  auto* none = kinemo::CopyValueArrayConstant(constant, 0, allocator);
  EXPECT_TRUE(none->m_ValueArray.IsNull());
  kinemo::ValueArrayConstant record;
  kinemo::InitValueArrayConstant(&record, kinemo::kScaleType, 2, allocator);
  EXPECT_EQ(record.m_ValueArray[1].m_Index, 1u);
  // The record itself is on the stack, so only its entry array goes back to the allocator.
  allocator.Deallocate(record.m_ValueArray.Get());
  kinemo::DestroyValueArrayConstant(none, allocator);
  kinemo::DestroyValueArrayConstant(copy, allocator);
  kinemo::DestroyValueArrayConstant(constant, allocator);
}

TEST(ValueArrayMask, InvertTwiceRestoresAndAndWithZeroClears) {
  ChainedAllocator allocator;
  auto* constant = MakeConstant({1, 3, 6, 7, 8, 1}, allocator);
  auto* mask = kinemo::CreateValueArrayMask(constant, allocator);
  auto* zero = kinemo::CreateValueArrayMask(constant, allocator);
  auto* copy = kinemo::CreateValueArrayMask(constant, allocator);
  mask->m_FloatValues[1] = 1;
  mask->m_QuaternionValues[0] = 1;
  // Inversion turns the float flags {0, 1} into {1, 0}; the second call below brings them back.
  kinemo::ValueArrayMaskInvert(mask);
  EXPECT_EQ(mask->m_FloatValues[0], 1);
  EXPECT_EQ(mask->m_FloatValues[1], 0);
  kinemo::ValueArrayMaskInvert(mask);
  EXPECT_EQ(mask->m_FloatValues[1], 1);
  EXPECT_EQ(mask->m_QuaternionValues[0], 1);
  EXPECT_EQ(mask->m_IntValues[0], 0);
  // Here the destination comes first, whereas ValueArrayCopy takes the source first.
  kinemo::CopyValueArrayMask(copy, mask);
  EXPECT_EQ(copy->m_FloatValues[1], 1);
  // With every flag at 1, the result of the And is exactly the other mask: scale gives 1 & 0 = 0
  // and the second float 1 & 1 = 1.
  kinemo::SetValueArrayMask(mask, 1);
  kinemo::ValueArrayMaskAnd(mask, copy);
  EXPECT_EQ(mask->m_ScaleValues[0], 0);
  EXPECT_EQ(mask->m_FloatValues[1], 1);
  kinemo::ValueArrayMaskAnd(mask, zero);
  for (const auto* flags : {&mask->m_IntValues, &mask->m_PositionValues, &mask->m_QuaternionValues,
                            &mask->m_ScaleValues})
    EXPECT_EQ((*flags)[0], 0);
  EXPECT_EQ(mask->m_FloatValues[0] + mask->m_FloatValues[1], 0);
}

}  // namespace
