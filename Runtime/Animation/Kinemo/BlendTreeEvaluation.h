#pragma once
// Evaluating a blend tree: from the controller's current float parameters, the weight that reaches each
// node (the root gets 1, an inner node shares its weight among its children by its kind) and the list of
// leaves that receive some, with their clip, time scale, mirror flag, cycle offset and position among all
// leaves, plus the tree's weighted average duration.
//
// The evaluation allocates nothing: the output and the workspace are sized beforehand for the largest
// tree they serve. A tree that names indices beyond its arrays (the controller's load check clears
// those) or is larger than the records it is given contributes only what fits.
#include <cstdint>

#include "Runtime/Animation/Kinemo/BlendTreeRecords.h"
#include "Runtime/Animation/Kinemo/KinemoAllocator.h"
#include "Runtime/Animation/Kinemo/ValueRecords.h"
#include "Runtime/Foundation/Math/Vector2.h"

namespace kinemo {

enum BlendTreeNodeKind : uint32_t {
  kBlend1d = 0,
  kBlendSimpleDirectional2d = 1,
  kBlendFreeformDirectional2d = 2,
  kBlendFreeformCartesian2d = 3,
  kBlendDirect = 4,
};

struct BlendTreeInput {
  const ValueArrayConstant* m_ValuesConstant = nullptr;
  const ValueArray* m_Values = nullptr;
};

struct BlendTreeLeafOutput {
  float m_Weight = 0;
  uint32_t m_ClipID = 0;  // kInvalidClip ends the list
  float m_TimeScale = 1;
  bool m_Mirror = false;
  float m_CycleOffset = 0;
  uint32_t m_LeafOrdinal;  // among all leaves of the tree in node order, weightless ones included
};

struct BlendTreeOutput {
  BlendTreeLeafOutput* m_Leaves = nullptr;
  uint32_t m_Count = 0;
  float m_Duration = 0;
};

struct BlendTreeWorkspace {
  float* m_NodeWeights = nullptr;
  float* m_ChildWeights = nullptr;
  int32_t* m_ClosestChild = nullptr;
  // Per child, the input relative to it: an (x, y) offset for the cartesian kind, an (angle, magnitude
  // difference) pair for the directional one.
  Vector2f* m_ChildOffsets = nullptr;
  // The length of each of the four arrays.
  uint32_t m_NodeCapacity = 0;
};

constexpr uint32_t kInvalidClip = 0xFFFFFFFFu;

// The length in seconds of each clip of the controller's list, 0 for a missing clip or one without
// muscle clip; a leaf whose clip is beyond the table counts as such a clip.
struct BlendTreeClipTable {
  const float* m_Lengths = nullptr;
  uint32_t m_Count = 0;
};

BlendTreeInput* CreateBlendTreeInput(memory::Allocator& allocator);
void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& allocator);
BlendTreeOutput* CreateBlendTreeOutput(uint32_t leafCount, memory::Allocator& allocator);
void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator);
BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t nodeCount, memory::Allocator& allocator);
void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator);

void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const BlendTreeClipTable& clips);

// Child weights of a node of kind 0 to 3 for parameters x and y, into childWeights (one per child); a
// node of any other kind, or without the data of its kind, gives every child 0. The workspace supplies
// the child offsets the freeform kinds use, and bounds how many children are weighed.
void ComputeBlendTreeNodeWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace,
                                 float* childWeights, float x, float y);

// Thresholds ascending, one per child; the weights are not normalised.
void ComputeWeights1d(const Blend1dDataConstant& data, float* childWeights, float x);
float WeightForChild1d(const float* thresholds, uint32_t count, uint32_t child, float x);
// Each fills one weight per child position of the data.
void ComputeWeightsSimpleDirectional2d(const Blend2dDataConstant& data, float* childWeights, float x, float y);
void ComputeWeightsFreeformDirectional2d(const Blend2dDataConstant& data, float* childWeights,
                                         Vector2f* childOffsets, float x, float y);
float FreeformDirectionalPairValue(const Blend2dDataConstant& data, const Vector2f* childOffsets, uint32_t i,
                                   uint32_t j, float x, float y);
void ComputeWeightsFreeformCartesian2d(const Blend2dDataConstant& data, float* childWeights, Vector2f* childOffsets,
                                       float x, float y);

// The largest leaf count (nodes with a clip) of a tree.
uint32_t CountBlendTreeLeaves(const BlendTreeConstant& tree);

}  // namespace kinemo
