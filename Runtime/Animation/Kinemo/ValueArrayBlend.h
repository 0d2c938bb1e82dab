#pragma once
// Blending value arrays: the weighted sum of a mixer's inputs, layers laid over each other (override or
// additive), differences from a reference and weighted differences. Bools and triggers never blend.
// Every operation loops over the counts of the array named with it and addresses the others at the same
// class and index: all records must have been made for the same constant.
#include <cstdint>

#include "Runtime/Animation/Kinemo/ValueArrayOps.h"

namespace kinemo {

// One weight per value of the int, float, position, quaternion and scale classes; the bool pair is empty.
struct ValueArrayWeight {
  uint32_t m_BoolCount = 0;
  OffsetPtr<float> m_BoolValues;
  uint32_t m_IntCount = 0;
  OffsetPtr<float> m_IntValues;
  uint32_t m_FloatCount = 0;
  OffsetPtr<float> m_FloatValues;
  uint32_t m_PositionCount = 0;
  OffsetPtr<float> m_PositionValues;
  uint32_t m_QuaternionCount = 0;
  OffsetPtr<float> m_QuaternionValues;
  uint32_t m_ScaleCount = 0;
  OffsetPtr<float> m_ScaleValues;
};

ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DestroyValueArrayWeight(ValueArrayWeight* weights, memory::Allocator& allocator);
void SetValueArrayWeight(ValueArrayWeight* weights, float value);

// Adds input (where inputMask is set) to output with weight w; the first contribution to a value resets
// it and marks it in outputMask. Ints are not summed: the input of the largest weight wins.
void ValueArrayBlendAccumulate(ValueArray* output, ValueArrayWeight* weights, ValueArrayMask* outputMask,
                               const ValueArray* input, const ValueArrayMask* inputMask, float w);
// Fills weight missing below 1 from defaults (may be null) and normalises the written rotations.
void ValueArrayBlendFinish(ValueArray* output, const ValueArrayMask* outputMask, const ValueArrayWeight* weights,
                           const ValueArray* defaults);
// Lays one layer of weight w over output where layerMask is set; pending marks values no lower layer wrote
// (their base is the default) and is cleared for each value written.
void ValueArrayLayerBlend(const ValueArray* defaults, const ValueArray* layer, const ValueArrayMask* layerMask,
                          bool additive, ValueArray* output, ValueArrayMask* pending, float w);
void ValueArraySubtractReference(const ValueArray* reference, ValueArray* values, const ValueArrayMask* mask);
void ValueArrayAddWeightedDifference(const ValueArray* a, const ValueArray* b, ValueArray* output,
                                     const ValueArrayMask* mask, float t);

}  // namespace kinemo
