#pragma once
// The clip binding set: a controller's clips (or a graph's) with each clip's curves bound to the value
// layout of the graph, one value mask per layer, and the map of the controller's parameters onto the
// evaluated values. It is created empty here and filled by the animation binding cache. Beside it, the
// per-character sampling records of its clips.
#include <cstdint>

#include "Runtime/Animation/Kinemo/ClipConstant.h"
#include "Runtime/Animation/Kinemo/ClipSampling.h"
#include "Runtime/Animation/Kinemo/KinemoAllocator.h"
#include "Runtime/Animation/Kinemo/ValueArrayOps.h"

namespace kinemo {

// Ten 8-byte slots. Each index array has one entry per value of its kind: the first curve of the value in
// the clip's samples, or -1 when the clip does not animate it.
struct ClipBindingEntry {
  const void* m_Clip = nullptr;  // the engine's clip object; this floor never looks inside it
  uint32_t m_CurveCount = 0;     // as the binding cache keeps it
  int16_t* m_PositionIndex = nullptr;
  int16_t* m_QuaternionIndex = nullptr;
  int16_t* m_EulerIndex = nullptr;
  int16_t* m_EulerOrder = nullptr;
  int16_t* m_ScaleIndex = nullptr;
  int16_t* m_FloatIndex = nullptr;
  int16_t* m_IntIndex = nullptr;
  const void* m_ObjectTable = nullptr;  // the words integer curves index
};
static_assert(sizeof(ClipBindingEntry) == 80 && alignof(ClipBindingEntry) == 8);

struct AnimationSet {
  uint32_t m_MaskCount = 0;
  uint32_t m_ClipCount = 0;
  ClipBindingEntry* m_ClipTable = nullptr;
  uint32_t m_ValueCount = 0;
  int32_t* m_ValueMap = nullptr;  // per parameter, the evaluated value that drives it, or -1
  ValueArrayConstant* m_ValueConstant = nullptr;
  ValueArrayMask** m_Masks = nullptr;  // one per layer
  int32_t m_GravityWeightIndex = -1;
  int32_t m_SecondIndex = -1;
  uint8_t m_Flags = 0;  // set: the bound clips carry generic root motion
};

// What clip of a table entry samples: its compiled constant, or null when it has none (the engine's clip
// type owns the answer).
using ClipConstantOfEntry = const ClipMuscleConstant* (*)(const void* clip);

struct AnimationSetMemory {
  uint32_t m_ClipCount = 0;
  ClipMemory** m_ClipMemory = nullptr;  // null for an entry without a clip or a clip without a constant
  ClipOutput* m_ClipOutput = nullptr;   // sized for the clip with the most curves
};

// The clip table zeroed, every value map entry -1, every mask null.
AnimationSet* CreateAnimationSet(uint32_t clipCount, uint32_t maskCount, uint32_t valueCount,
                                 memory::Allocator& allocator);
// Gives back the masks, the index arrays of every entry, the table, the map, the mask array, the value
// constant and the record.
void DestroyAnimationSet(AnimationSet* set, memory::Allocator& allocator);

// A clip memory per entry whose clip has a constant, for the entry's stored curve count when
// useStoredCount is set, else for the constant's own; then one clip output of the largest of those.
AnimationSetMemory* CreateAnimationSetMemory(const AnimationSet& set, bool useStoredCount,
                                             ClipConstantOfEntry clipConstantOf, memory::Allocator& allocator);
void DestroyAnimationSetMemory(AnimationSetMemory* memory, memory::Allocator& allocator);

}  // namespace kinemo
