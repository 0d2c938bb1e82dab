#pragma once
// Operations on value arrays: creating them with defaults for a constant, copies (plain, through index
// maps between two constants, under a mask), finding a value by ID, constants built at run time, and the
// masks that select values of the five blended storage classes (bools and triggers have no flags).
#include <cstdint>

#include "Runtime/Animation/Kinemo/KinemoAllocator.h"
#include "Runtime/Animation/Kinemo/ValueRecords.h"

namespace kinemo {

// One flag (0 or 1) per value of the int, float, position, quaternion and scale classes; the bool pair
// is always empty.
struct ValueArrayMask {
  uint32_t m_BoolCount = 0;
  OffsetPtr<uint8_t> m_BoolValues;
  uint32_t m_IntCount = 0;
  OffsetPtr<uint8_t> m_IntValues;
  uint32_t m_FloatCount = 0;
  OffsetPtr<uint8_t> m_FloatValues;
  uint32_t m_PositionCount = 0;
  OffsetPtr<uint8_t> m_PositionValues;
  uint32_t m_QuaternionCount = 0;
  OffsetPtr<uint8_t> m_QuaternionValues;
  uint32_t m_ScaleCount = 0;
  OffsetPtr<uint8_t> m_ScaleValues;
};

// Values of a constant by storage class; entries of types without storage are not counted, and bools
// and triggers only when asked (masks and weights have no bool flags).
struct ValueClassCounts {
  uint32_t bools = 0, ints = 0, floats = 0, positions = 0, quaternions = 0, scales = 0;
};
ValueClassCounts CountValuesByClass(const ValueArrayConstant* constant, bool withBools);

ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DestroyValueArray(ValueArray* values, memory::Allocator& allocator);
void ValueArrayCopy(const ValueArray* source, ValueArray* destination);
// Destination entry i takes source entry map[i] (-1: left as it is).
void ValueArrayCopyGather(const ValueArrayConstant* sourceConstant, const ValueArray* source,
                          const ValueArrayConstant* destinationConstant, ValueArray* destination, const int32_t* map);
// Source entry i goes to destination entry map[i] (-1: nowhere).
void ValueArrayCopyScatter(const ValueArrayConstant* sourceConstant, const ValueArray* source,
                           const ValueArrayConstant* destinationConstant, ValueArray* destination, const int32_t* map);
void ValueArrayMaskedCopy(const ValueArray* source, ValueArray* destination, const ValueArrayMask* mask);
// The index in the constant of the first entry with that ID, -1 for none or a null constant.
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id);

ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator);
void InitValueArrayConstant(ValueArrayConstant* constant, uint32_t type, uint32_t count, memory::Allocator& allocator);
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant* constant, uint32_t count,
                                           memory::Allocator& allocator);
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator);

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator);
void SetValueArrayMask(ValueArrayMask* mask, uint8_t value);
void ClearValueArrayMask(ValueArrayMask* mask);
void CopyValueArrayMask(ValueArrayMask* destination, const ValueArrayMask* source);
void ValueArrayMaskAnd(ValueArrayMask* destination, const ValueArrayMask* source);
void ValueArrayMaskInvert(ValueArrayMask* mask);

}  // namespace kinemo
