/*
 * Repairs and looks up the indices held in a controller's shared constant. Clip IDs in the leaves
 * of older states are turned into clip list positions while the state is being read.
 * CheckControllerIndices then walks machines, states and trees, overwrites out-of-range child,
 * clip and neighbour indices in place and adds up the changes. It has to run before per-character
 * records are created, since those take their sizes from the counts it may lower.
 */
#include "Runtime/Animation/Kinemo/ControllerConstant.h"

namespace kinemo {

void MapLeafClipIDs(BlendTreeConstant* tree, const LeafInfoConstant* infos, uint32_t infoCount) {
  if (tree == nullptr || tree->m_NodeArray.IsNull() || infos == nullptr) return;
  for (uint32_t n = 0; n < tree->m_NodeCount; ++n) {
    BlendTreeNodeConstant* node = tree->m_NodeArray[n].Get();
    if (node == nullptr) continue;
    // Taken once, before any write, so an index just assigned is not compared as if it were an ID.
    // For ID 70, a first entry {50, 70} at offset 0 gives 1, then a second entry {70} at offset 5
    // replaces it with 5.
    const uint32_t id = node->m_ClipID;
    for (uint32_t k = 0; k < infoCount; ++k) {
      const LeafInfoConstant& info = infos[k];
      if (info.m_IDArray.IsNull()) continue;
      for (uint32_t l = 0; l < info.m_Count; ++l)
        if (info.m_IDArray[l] == id) node->m_ClipID = info.m_IndexOffset + l;
    }
  }
}

uint32_t CheckBlendTreeIndices(BlendTreeConstant* tree, uint32_t clipCount) {
  if (tree == nullptr || tree->m_NodeArray.IsNull()) return 0;
  uint32_t changed = 0;
  auto clear = [&changed](uint32_t& index) {
    index = kInvalidIndex;
    ++changed;
  };
  for (uint32_t n = 0; n < tree->m_NodeCount; ++n) {
    BlendTreeNodeConstant* node = tree->m_NodeArray[n].Get();
    if (node == nullptr) continue;
    if (!node->m_ChildIndices.IsNull())
      for (uint32_t k = 0; k < node->m_ChildCount; ++k)
        if (node->m_ChildIndices[k] != kInvalidIndex && node->m_ChildIndices[k] >= tree->m_NodeCount)
          clear(node->m_ChildIndices[k]);
    // With 4 clips, index 3 stays and 4 is cleared. Testing kInvalidIndex first keeps clipless
    // nodes out of the count, so a second pass over the same tree returns 0.
    if (node->m_ClipID != kInvalidIndex && node->m_ClipID >= clipCount) clear(node->m_ClipID);
    Blend2dDataConstant* data = node->m_Blend2dData.Get();
    if (data == nullptr || data->m_ChildNeighborListArray.IsNull()) continue;
    // Neighbours refer to child positions; without that array the limit is 0 and every neighbour
    // is cleared, whatever m_ChildCount says.
    const uint32_t children = data->m_ChildPositionArray.IsNull() ? 0 : data->m_ChildCount;
    for (uint32_t i = 0; i < data->m_ChildNeighborListCount; ++i) {
      MotionNeighborList& list = data->m_ChildNeighborListArray[i];
      if (list.m_NeighborArray.IsNull()) continue;
      for (uint32_t k = 0; k < list.m_Count; ++k)
        if (list.m_NeighborArray[k] != kInvalidIndex && list.m_NeighborArray[k] >= children)
          clear(list.m_NeighborArray[k]);
    }
  }
  return changed;
}

uint32_t CheckControllerIndices(ControllerConstant* constant, uint32_t clipCount) {
  if (constant == nullptr) return 0;
  uint32_t changed = 0;
  for (uint32_t m = 0; m < constant->m_StateMachineCount; ++m) {
    StateMachineConstant* machine = ElementOf(constant->m_StateMachineArray, constant->m_StateMachineCount, m);
    if (machine == nullptr) continue;
    // Each motion set is played by a layer; the per-character records are sized by this count.
    if (machine->m_MotionSetCount > constant->m_LayerCount) {
      machine->m_MotionSetCount = constant->m_LayerCount;
      ++changed;
    }
    for (uint32_t s = 0; s < machine->m_StateConstantCount; ++s) {
      StateConstant* state = ElementOf(machine->m_StateConstantArray, machine->m_StateConstantCount, s);
      if (state == nullptr) continue;
      for (uint32_t t = 0; t < state->m_BlendTreeCount; ++t)
        changed += CheckBlendTreeIndices(ElementOf(state->m_BlendTreeConstantArray, state->m_BlendTreeCount, t),
                                         clipCount);
    }
  }
  return changed;
}

const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t motionSet) {
  if (motionSet >= state.m_MotionSetCount || state.m_BlendTreeConstantIndexArray.IsNull()) return nullptr;
  const int32_t index = state.m_BlendTreeConstantIndexArray[motionSet];
  // Any negative index means no tree, not just -1. ElementOf covers the upper bound and an empty
  // slot.
  if (index < 0) return nullptr;
  return ElementOf(state.m_BlendTreeConstantArray, state.m_BlendTreeCount, static_cast<uint32_t>(index));
}

}  // namespace kinemo
