/*
 * Makes and tears down two records: the binding set for a group of clips, and the sampling memory
 * sized from it. A new set holds only empty tables, which have to be filled before
 * CreateAnimationSetMemory walks the clip table to size its buffers. Each array has its count
 * beside it and the destroy functions loop by those counts, so an array and its count must change
 * together.
 */
#include "Runtime/Animation/Kinemo/AnimationSet.h"

#include <algorithm>

#include "Runtime/Animation/Kinemo/ConstantTransfer.h"

namespace kinemo {

AnimationSet* CreateAnimationSet(uint32_t clipCount, uint32_t maskCount, uint32_t valueCount,
                                 memory::Allocator& allocator) {
  auto* set = NewDefault<AnimationSet>(allocator);
  if (set == nullptr) return nullptr;
  set->m_ClipTable = NewElementsOrNull<ClipBindingEntry>(allocator, clipCount);
  // When the table could not be made the count stays 0, so no loop over the entries indexes a null
  // table. The value map and the mask array follow the same rule.
  set->m_ClipCount = set->m_ClipTable != nullptr ? clipCount : 0;
  set->m_ValueMap = NewElementsOrNull<int32_t>(allocator, valueCount);
  set->m_ValueCount = set->m_ValueMap != nullptr ? valueCount : 0;
  std::fill_n(set->m_ValueMap, set->m_ValueCount, -1);
  set->m_Masks = NewElementsOrNull<ValueArrayMask*>(allocator, maskCount);
  set->m_MaskCount = set->m_Masks != nullptr ? maskCount : 0;
  return set;
}

void DestroyAnimationSet(AnimationSet* set, memory::Allocator& allocator) {
  if (set == nullptr) return;
  for (uint32_t m = 0; m < set->m_MaskCount; ++m) DestroyValueArrayMask(set->m_Masks[m], allocator);
  for (uint32_t c = 0; c < set->m_ClipCount; ++c) {
    // The seven index arrays belong to the entry, so two entries must not share one. m_Clip and
    // m_ObjectTable are only borrowed and are left alone.
    const ClipBindingEntry& entry = set->m_ClipTable[c];
    for (int16_t* indices : {entry.m_PositionIndex, entry.m_QuaternionIndex, entry.m_EulerIndex, entry.m_EulerOrder,
                             entry.m_ScaleIndex, entry.m_FloatIndex, entry.m_IntIndex})
      allocator.Deallocate(indices);
  }
  allocator.Deallocate(set->m_ClipTable);
  allocator.Deallocate(set->m_ValueMap);
  allocator.Deallocate(set->m_Masks);
  DestroyValueArrayConstant(set->m_ValueConstant, allocator);
  allocator.Deallocate(set);
}

AnimationSetMemory* CreateAnimationSetMemory(const AnimationSet& set, bool useStoredCount,
                                             ClipConstantOfEntry clipConstantOf, memory::Allocator& allocator) {
  auto* memory = NewDefault<AnimationSetMemory>(allocator);
  if (memory == nullptr) return nullptr;
  memory->m_ClipMemory = NewElementsOrNull<ClipMemory*>(allocator, set.m_ClipCount);
  memory->m_ClipCount = memory->m_ClipMemory != nullptr ? set.m_ClipCount : 0;
  uint32_t largest = 0;
  for (uint32_t c = 0; c < memory->m_ClipCount; ++c) {
    const ClipBindingEntry& entry = set.m_ClipTable[c];
    // A skipped entry keeps its null slot, so index c means the same clip here and in the set's
    // table.
    if (entry.m_Clip == nullptr || clipConstantOf == nullptr) continue;
    const ClipMuscleConstant* constant = clipConstantOf(entry.m_Clip);
    if (constant == nullptr || constant->m_Clip.IsNull()) continue;
    // The same number sizes the clip's memory and enters the maximum: clips of 12, 40 and 7 curves
    // leave largest at 40, so one output record serves them all.
    const uint32_t curves = useStoredCount ? entry.m_CurveCount : GetClipCurveCount(*constant);
    memory->m_ClipMemory[c] = CreateClipMemory(*constant->m_Clip, curves, allocator);
    largest = std::max(largest, curves);
  }
  memory->m_ClipOutput = CreateClipOutputSized(largest, allocator);
  return memory;
}

void DestroyAnimationSetMemory(AnimationSetMemory* memory, memory::Allocator& allocator) {
  if (memory == nullptr) return;
  for (uint32_t c = 0; c < memory->m_ClipCount; ++c) DestroyClipMemory(memory->m_ClipMemory[c], allocator);
  allocator.Deallocate(memory->m_ClipMemory);
  DestroyClipOutput(memory->m_ClipOutput, allocator);
  allocator.Deallocate(memory);
}

}  // namespace kinemo
