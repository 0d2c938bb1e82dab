/*
 * Allocates, fills, copies and frees value arrays, their constants and their masks, one storage
 * class at a time. A constant drives the layout: CountValuesByClass tallies its entries,
 * AllocateClass sizes each array from that tally, and an entry's m_Type and m_Index then lead to
 * its value. The plain and masked copies work on storage positions alone, while gather and scatter
 * go through the constants of both sides and an index map. Array lengths are mostly the caller's
 * duty, since few loops compare the counts of two records.
 */
#include "Runtime/Animation/Kinemo/ValueArrayOps.h"

#include <cstring>

namespace kinemo {
namespace {

// Writes no elements, so the caller must fill the array before it is read. An empty class gets a
// null pointer with count 0, which keeps the loops over it from touching the pointer and makes
// FreeClass skip it.
template <class E>
void AllocateClass(uint32_t& count, OffsetPtr<E>& values, uint32_t n, memory::Allocator& allocator) {
  count = n;
  values.Set(n > 0 ? static_cast<E*>(allocator.Allocate(sizeof(E) * n, alignof(E))) : nullptr);
}

// Leaves the pointer and the count as they were, so the record has to be discarded right after its
// classes are freed.
template <class E>
void FreeClass(OffsetPtr<E>& values, memory::Allocator& allocator) {
  if (!values.IsNull()) allocator.Deallocate(values.Get());
}

template <class E>
void Fill(uint32_t count, const OffsetPtr<E>& values, const E& value) {
  for (uint32_t i = 0; i < count; ++i) values[i] = value;
}

// Moves one value from source entry s to destination entry d when both are of the same type.
void CopyEntry(const ValueConstant& s, const ValueArray* source, const ValueConstant& d, ValueArray* destination) {
  // On a mismatch the destination keeps its value, with no conversion. This also holds between a
  // bool and a trigger, although both are stored in the bool array.
  if (s.m_Type != d.m_Type) return;
  switch (s.m_Type) {
    case kFloatType: destination->m_FloatValues[d.m_Index] = source->m_FloatValues[s.m_Index]; break;
    case kIntType: destination->m_IntValues[d.m_Index] = source->m_IntValues[s.m_Index]; break;
    case kBoolType:
    case kTriggerType: destination->m_BoolValues[d.m_Index] = source->m_BoolValues[s.m_Index]; break;
    case kPositionType: destination->m_PositionValues[d.m_Index] = source->m_PositionValues[s.m_Index]; break;
    case kQuaternionType:
      destination->m_QuaternionValues[d.m_Index] = source->m_QuaternionValues[s.m_Index];
      break;
    case kScaleType: destination->m_ScaleValues[d.m_Index] = source->m_ScaleValues[s.m_Index]; break;
    // Entries such as kLastType have no storage, so there is nothing to move.
    default: break;
  }
}

template <class E>
void CopyPrefix(uint32_t sourceCount, const OffsetPtr<E>& source, uint32_t destinationCount,
                const OffsetPtr<E>& destination) {
  // The shorter array sets the length: with 5 source and 3 destination values, 3 are copied; with
  // 3 and 5, the last 2 destination values stay as they are. The test for n > 0 keeps the null
  // pointers of empty classes away from memcpy.
  const uint32_t n = sourceCount < destinationCount ? sourceCount : destinationCount;
  if (n > 0) std::memcpy(destination.Get(), source.Get(), sizeof(E) * n);
}

template <class E>
void CopyMasked(uint32_t count, const OffsetPtr<E>& source, const OffsetPtr<E>& destination, uint32_t flagCount,
                const OffsetPtr<uint8_t>& flags) {
  // A mask with fewer flags than values limits the copy, and one without flags copies nothing. The
  // source's own count is not consulted, so it must hold at least n values.
  const uint32_t n = count < flagCount ? count : flagCount;
  for (uint32_t i = 0; i < n; ++i)
    if (flags[i] != 0) destination[i] = source[i];
}

// Calls f (count, flags) for the five flagged classes of a mask.
template <class F>
void ForEachMaskClass(ValueArrayMask* mask, F f) {
  // The bool class is not visited, so setting, inverting and destroying a mask leave its bool pair
  // alone.
  f(mask->m_IntCount, mask->m_IntValues);
  f(mask->m_FloatCount, mask->m_FloatValues);
  f(mask->m_PositionCount, mask->m_PositionValues);
  f(mask->m_QuaternionCount, mask->m_QuaternionValues);
  f(mask->m_ScaleCount, mask->m_ScaleValues);
}

// Hands over the destination's counts only; the source mask must have at least as many flags in
// each class, as masks made for the same constant do.
template <class F>
void ForEachMaskClassPair(ValueArrayMask* destination, const ValueArrayMask* source, F f) {
  f(destination->m_IntCount, destination->m_IntValues, source->m_IntValues);
  f(destination->m_FloatCount, destination->m_FloatValues, source->m_FloatValues);
  f(destination->m_PositionCount, destination->m_PositionValues, source->m_PositionValues);
  f(destination->m_QuaternionCount, destination->m_QuaternionValues, source->m_QuaternionValues);
  f(destination->m_ScaleCount, destination->m_ScaleValues, source->m_ScaleValues);
}

}  // namespace

// Bools and triggers share one tally because they share one array. Two floats, a bool, a trigger
// and a position give floats 2, bools 2 and positions 1, or bools 0 when withBools is false.
ValueClassCounts CountValuesByClass(const ValueArrayConstant* constant, bool withBools) {
  ValueClassCounts counts;
  for (uint32_t i = 0; i < constant->m_Count; ++i) {
    switch (constant->m_ValueArray[i].m_Type) {
      case kFloatType: ++counts.floats; break;
      case kIntType: ++counts.ints; break;
      case kBoolType:
      case kTriggerType:
        if (withBools) ++counts.bools;
        break;
      case kPositionType: ++counts.positions; break;
      case kQuaternionType: ++counts.quaternions; break;
      case kScaleType: ++counts.scales; break;
      default: break;
    }
  }
  return counts;
}

// Arrays are sized by the number of entries of a class, not by the highest m_Index. The indices
// within a class must therefore stay below that number: three float entries need indices from 0 to
// 2, and bools and triggers draw from one common range.
ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& allocator) {
  auto* values = NewDefault<ValueArray>(allocator);
  const ValueClassCounts counts = CountValuesByClass(constant, true);
  AllocateClass(values->m_BoolCount, values->m_BoolValues, counts.bools, allocator);
  AllocateClass(values->m_IntCount, values->m_IntValues, counts.ints, allocator);
  AllocateClass(values->m_FloatCount, values->m_FloatValues, counts.floats, allocator);
  AllocateClass(values->m_PositionCount, values->m_PositionValues, counts.positions, allocator);
  AllocateClass(values->m_QuaternionCount, values->m_QuaternionValues, counts.quaternions, allocator);
  AllocateClass(values->m_ScaleCount, values->m_ScaleValues, counts.scales, allocator);
  Fill(values->m_BoolCount, values->m_BoolValues, false);
  Fill(values->m_IntCount, values->m_IntValues, 0);
  Fill(values->m_FloatCount, values->m_FloatValues, 0.0f);
  // A default position has w 0, a default scale w 1.
  Fill(values->m_PositionCount, values->m_PositionValues, float4(0, 0, 0, 0));
  // Identity rather than four zeros, so that a rotation nobody writes is still a valid unit
  // quaternion.
  Fill(values->m_QuaternionCount, values->m_QuaternionValues, QuaternionIdentity());
  Fill(values->m_ScaleCount, values->m_ScaleValues, float4(1, 1, 1, 1));
  return values;
}

// The arrays go before the record, because the pointers to them are stored in it. Null is
// accepted.
void DestroyValueArray(ValueArray* values, memory::Allocator& allocator) {
  if (values == nullptr) return;
  FreeClass(values->m_BoolValues, allocator);
  FreeClass(values->m_IntValues, allocator);
  FreeClass(values->m_FloatValues, allocator);
  FreeClass(values->m_PositionValues, allocator);
  FreeClass(values->m_QuaternionValues, allocator);
  FreeClass(values->m_ScaleValues, allocator);
  allocator.Deallocate(values);
}

// Matches values by class and position without looking at IDs, so both arrays should share a
// layout. For differing constants use the gather or scatter copy.
void ValueArrayCopy(const ValueArray* source, ValueArray* destination) {
  CopyPrefix(source->m_BoolCount, source->m_BoolValues, destination->m_BoolCount, destination->m_BoolValues);
  CopyPrefix(source->m_IntCount, source->m_IntValues, destination->m_IntCount, destination->m_IntValues);
  CopyPrefix(source->m_FloatCount, source->m_FloatValues, destination->m_FloatCount, destination->m_FloatValues);
  CopyPrefix(source->m_PositionCount, source->m_PositionValues, destination->m_PositionCount,
             destination->m_PositionValues);
  CopyPrefix(source->m_QuaternionCount, source->m_QuaternionValues, destination->m_QuaternionCount,
             destination->m_QuaternionValues);
  CopyPrefix(source->m_ScaleCount, source->m_ScaleValues, destination->m_ScaleCount, destination->m_ScaleValues);
}

// The map has one element per destination entry. With map {2, -1}, destination entry 0 takes the
// value of source entry 2 and entry 1 keeps its own.
void ValueArrayCopyGather(const ValueArrayConstant* sourceConstant, const ValueArray* source,
                          const ValueArrayConstant* destinationConstant, ValueArray* destination,
                          const int32_t* map) {
  for (uint32_t i = 0; i < destinationConstant->m_Count; ++i) {
    // Only -1 means no partner; any other element is used as an index unchecked and must lie
    // within the source constant.
    if (map[i] == -1) continue;
    CopyEntry(sourceConstant->m_ValueArray[static_cast<uint32_t>(map[i])], source,
              destinationConstant->m_ValueArray[i], destination);
  }
}

// Here the map has one element per source entry. If two entries of the same type name one
// destination, the later wins: with map {1, 1}, destination entry 1 ends with the value of source
// entry 1.
void ValueArrayCopyScatter(const ValueArrayConstant* sourceConstant, const ValueArray* source,
                           const ValueArrayConstant* destinationConstant, ValueArray* destination,
                           const int32_t* map) {
  for (uint32_t i = 0; i < sourceConstant->m_Count; ++i) {
    if (map[i] == -1) continue;
    CopyEntry(sourceConstant->m_ValueArray[i], source, destinationConstant->m_ValueArray[static_cast<uint32_t>(map[i])],
              destination);
  }
}

void ValueArrayMaskedCopy(const ValueArray* source, ValueArray* destination, const ValueArrayMask* mask) {
  // Bools only as far as the mask holds bool flags: masks made here hold none.
  CopyMasked(destination->m_BoolCount, source->m_BoolValues, destination->m_BoolValues, mask->m_BoolCount,
             mask->m_BoolValues);
  CopyMasked(destination->m_IntCount, source->m_IntValues, destination->m_IntValues, mask->m_IntCount,
             mask->m_IntValues);
  CopyMasked(destination->m_FloatCount, source->m_FloatValues, destination->m_FloatValues, mask->m_FloatCount,
             mask->m_FloatValues);
  CopyMasked(destination->m_PositionCount, source->m_PositionValues, destination->m_PositionValues,
             mask->m_PositionCount, mask->m_PositionValues);
  CopyMasked(destination->m_QuaternionCount, source->m_QuaternionValues, destination->m_QuaternionValues,
             mask->m_QuaternionCount, mask->m_QuaternionValues);
  CopyMasked(destination->m_ScaleCount, source->m_ScaleValues, destination->m_ScaleValues, mask->m_ScaleCount,
             mask->m_ScaleValues);
}

int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id) {
  if (constant == nullptr) return -1;
  // A linear search, so its cost grows with the constant; callers that translate many values can
  // keep the result in a map for the gather and scatter copies, which use the same -1.
  for (uint32_t i = 0; i < constant->m_Count; ++i)
    if (constant->m_ValueArray[i].m_ID == id) return static_cast<int32_t>(i);
  return -1;
}

// All entries share one type, so entry i can simply take storage index i. The IDs start at 0 and
// FindValueIndex cannot tell entries apart until they are set. An array the constant already holds
// is not freed, so pass one without entries.
void InitValueArrayConstant(ValueArrayConstant* constant, uint32_t type, uint32_t count, memory::Allocator& allocator) {
  constant->m_Count = count;
  constant->m_ValueArray.Set(count > 0 ? NewElements<ValueConstant>(allocator, count) : nullptr);
  for (uint32_t i = 0; i < count; ++i) constant->m_ValueArray[i] = ValueConstant{0, 0, type, i};
}

ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator) {
  auto* constant = NewDefault<ValueArrayConstant>(allocator);
  InitValueArrayConstant(constant, type, count, allocator);
  return constant;
}

// Takes the first count entries, which must not exceed those of the constant. Each keeps its
// m_Index, so the copy addresses the same storage positions as the original.
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant* constant, uint32_t count,
                                           memory::Allocator& allocator) {
  auto* copy = NewDefault<ValueArrayConstant>(allocator);
  copy->m_Count = count;
  if (count > 0) {
    copy->m_ValueArray.Set(NewElements<ValueConstant>(allocator, count));
    // A byte copy is enough, since a ValueConstant is four plain integers without pointers.
    std::memcpy(copy->m_ValueArray.Get(), constant->m_ValueArray.Get(), sizeof(ValueConstant) * count);
  }
  return copy;
}

void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator) {
  if (constant == nullptr) return;
  FreeClass(constant->m_ValueArray, allocator);
  allocator.Deallocate(constant);
}

// Counted without bools, so the bool pair stays empty and ValueArrayMaskedCopy passes over bools
// and triggers. The new mask selects nothing.
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& allocator) {
  auto* mask = NewDefault<ValueArrayMask>(allocator);
  const ValueClassCounts counts = CountValuesByClass(constant, false);
  AllocateClass(mask->m_IntCount, mask->m_IntValues, counts.ints, allocator);
  AllocateClass(mask->m_FloatCount, mask->m_FloatValues, counts.floats, allocator);
  AllocateClass(mask->m_PositionCount, mask->m_PositionValues, counts.positions, allocator);
  AllocateClass(mask->m_QuaternionCount, mask->m_QuaternionValues, counts.quaternions, allocator);
  AllocateClass(mask->m_ScaleCount, mask->m_ScaleValues, counts.scales, allocator);
  ClearValueArrayMask(mask);
  return mask;
}

void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator) {
  if (mask == nullptr) return;
  ForEachMaskClass(mask, [&](uint32_t, OffsetPtr<uint8_t>& flags) { FreeClass(flags, allocator); });
  allocator.Deallocate(mask);
}

// Stores the value unchanged in each flag; pass 0 or 1, though the readers here only test for
// non-zero.
void SetValueArrayMask(ValueArrayMask* mask, uint8_t value) {
  ForEachMaskClass(mask, [&](uint32_t count, OffsetPtr<uint8_t>& flags) { Fill(count, flags, value); });
}

void ClearValueArrayMask(ValueArrayMask* mask) { SetValueArrayMask(mask, 0); }

void CopyValueArrayMask(ValueArrayMask* destination, const ValueArrayMask* source) {
  ForEachMaskClassPair(destination, source,
                       [](uint32_t count, OffsetPtr<uint8_t>& to, const OffsetPtr<uint8_t>& from) {
                         for (uint32_t i = 0; i < count; ++i) to[i] = from[i];
                       });
}

// Compares flags as truth values and writes back 0 or 1: 2 and 1 give 1, where a bitwise and would
// give 0.
void ValueArrayMaskAnd(ValueArrayMask* destination, const ValueArrayMask* source) {
  ForEachMaskClassPair(destination, source,
                       [](uint32_t count, OffsetPtr<uint8_t>& to, const OffsetPtr<uint8_t>& from) {
                         for (uint32_t i = 0; i < count; ++i) to[i] = (to[i] != 0 && from[i] != 0) ? 1 : 0;
                       });
}

// A logical inversion: a bitwise one would turn 1 into 254, which still counts as set.
void ValueArrayMaskInvert(ValueArrayMask* mask) {
  ForEachMaskClass(mask, [](uint32_t count, OffsetPtr<uint8_t>& flags) {
    for (uint32_t i = 0; i < count; ++i) flags[i] = flags[i] != 0 ? 0 : 1;
  });
}

}  // namespace kinemo
