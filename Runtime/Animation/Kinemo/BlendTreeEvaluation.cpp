/*
 * Turns the current float parameters into a weight per blend tree node and a list of the leaves
 * that receive some. EvaluateBlendTree walks the node array once in index order: an inner node
 * goes through WeighChildren, which looks up its parameters and runs the formula of its kind, and
 * each result times the node's own weight is stored for the child. That single pass needs parents
 * ahead of their children in the array. The workspace is scratch shared by all nodes, so one
 * node's child weights must be used up before the next node is weighed.
 */
#include "Runtime/Animation/Kinemo/BlendTreeEvaluation.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/Kinemo/ConstantTransfer.h"
#include "Runtime/Animation/Kinemo/ValueArrayOps.h"

namespace kinemo {

namespace {

// The float parameter of a name hash; false when the constant does not list it or its entry points past
// the float values.
bool FindFloatParameter(const BlendTreeInput& input, uint32_t id, float& value) {
  // Each failing path leaves value as the caller set it, so callers start it at 0.
  if (input.m_ValuesConstant == nullptr || input.m_Values == nullptr) return false;
  const int32_t entry = FindValueIndex(input.m_ValuesConstant, id);
  if (entry < 0) return false;
  // Two steps: the hash finds an entry of the constant, and the entry's m_Index, not its own
  // position, selects the float.
  const uint32_t index = input.m_ValuesConstant->m_ValueArray[static_cast<uint32_t>(entry)].m_Index;
  if (index >= input.m_Values->m_FloatCount || input.m_Values->m_FloatValues.IsNull()) return false;
  value = input.m_Values->m_FloatValues[index];
  return true;
}

float Length(Vector2f v) { return std::sqrt(v.x * v.x + v.y * v.y); }
bool IsZero(Vector2f v) { return v.x == 0 && v.y == 0; }

// A missing position array counts as no children, so callers that test for 0 can then use the
// positions without a null check.
uint32_t ChildCount2d(const Blend2dDataConstant& data) {
  return data.m_ChildPositionArray.IsNull() ? 0 : data.m_ChildCount;
}
// Null means that nothing restricts child i: the freeform loops then keep the value the child
// started with.
const MotionNeighborList* NeighboursOf(const Blend2dDataConstant& data, uint32_t i) {
  if (i >= data.m_ChildNeighborListCount || data.m_ChildNeighborListArray.IsNull()) return nullptr;
  const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
  return list.m_NeighborArray.IsNull() ? nullptr : &list;
}
// The pair of children i and j, false when the pair arrays do not hold it.
bool PairOf(const Blend2dDataConstant& data, uint32_t i, uint32_t j, Vector2f& vector, float& avgMagInv) {
  const uint32_t n = ChildCount2d(data);
  if (i >= n || j >= n) return false;
  // Pairs are stored by j first, then i: with 4 children, i = 1 and j = 2 give 2 * 4 + 1 = 9. The
  // pair (2, 1) is a separate entry at 6. The 64-bit product cannot wrap before it is compared
  // with the counts.
  const uint64_t k = uint64_t{j} * n + i;
  if (k >= data.m_ChildPairCount || k >= data.m_ChildPairAvgMagInvCount || data.m_ChildPairVectorArray.IsNull() ||
      data.m_ChildPairAvgMagInvArray.IsNull())
    return false;
  vector = data.m_ChildPairVectorArray[k];
  avgMagInv = data.m_ChildPairAvgMagInvArray[k];
  return true;
}

}  // namespace

BlendTreeInput* CreateBlendTreeInput(memory::Allocator& allocator) { return NewDefault<BlendTreeInput>(allocator); }

void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& allocator) { allocator.Deallocate(input); }

BlendTreeOutput* CreateBlendTreeOutput(uint32_t leafCount, memory::Allocator& allocator) {
  BlendTreeOutput* output = NewDefault<BlendTreeOutput>(allocator);
  if (output == nullptr) return nullptr;
  output->m_Leaves = NewElementsOrNull<BlendTreeLeafOutput>(allocator, leafCount);
  // If the leaf array could not be allocated, the output is still returned with a count of 0.
  // EvaluateBlendTree then lists no leaf and reports a duration of 1.
  output->m_Count = output->m_Leaves != nullptr ? leafCount : 0;
  return output;
}

// The leaf array goes first because its pointer is read from the output itself.
void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator) {
  if (output == nullptr) return;
  allocator.Deallocate(output->m_Leaves);
  allocator.Deallocate(output);
}

BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t nodeCount, memory::Allocator& allocator) {
  BlendTreeWorkspace* workspace = NewDefault<BlendTreeWorkspace>(allocator);
  if (workspace == nullptr) return nullptr;
  workspace->m_NodeWeights = NewElementsOrNull<float>(allocator, nodeCount);
  workspace->m_ChildWeights = NewElementsOrNull<float>(allocator, nodeCount);
  workspace->m_ClosestChild = NewElementsOrNull<int32_t>(allocator, nodeCount);
  workspace->m_ChildOffsets = NewElementsOrNull<Vector2f>(allocator, nodeCount);
  const bool complete = workspace->m_NodeWeights != nullptr && workspace->m_ChildWeights != nullptr &&
                        workspace->m_ClosestChild != nullptr && workspace->m_ChildOffsets != nullptr;
  // One missing array makes the capacity 0 for all four, and the evaluation then treats every tree
  // as empty. The arrays that did get allocated stay in the workspace until
  // DestroyBlendTreeWorkspace frees them.
  workspace->m_NodeCapacity = complete ? nodeCount : 0;
  return workspace;
}

void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator) {
  if (workspace == nullptr) return;
  allocator.Deallocate(workspace->m_NodeWeights);
  allocator.Deallocate(workspace->m_ChildWeights);
  allocator.Deallocate(workspace->m_ClosestChild);
  allocator.Deallocate(workspace->m_ChildOffsets);
  allocator.Deallocate(workspace);
}

// A tent over the thresholds: 1 at the child's own, falling in a line to 0 at each neighbour's.
// With thresholds 0, 1, 3 and x = 2, child 0 gets 0, child 1 gets (2 - 3) / (1 - 3) = 0.5 and
// child 2 gets (2 - 1) / (3 - 1) = 0.5.
float WeightForChild1d(const float* thresholds, uint32_t count, uint32_t child, float x) {
  const float t = thresholds[child];
  if (x >= t) {
    if (child + 1 >= count) return 1;
    const float next = thresholds[child + 1];
    if (x > next) return 0;
    // Equal neighbouring thresholds would divide 0 by 0 here. Each child gets the full 1 instead,
    // so two children that share the threshold x sits on add up to 2.
    return t - next == 0 ? 1.f : (x - next) / (t - next);
  }
  if (child == 0) return 1;
  const float previous = thresholds[child - 1];
  if (x < previous) return 0;
  return t - previous == 0 ? 1.f : (x - previous) / (t - previous);
}

void ComputeWeights1d(const Blend1dDataConstant& data, float* childWeights, float x) {
  const uint32_t count = data.m_ChildThresholdArray.IsNull() ? 0 : data.m_ChildCount;
  if (count == 0) return;
  const float* thresholds = data.m_ChildThresholdArray.Get();
  // A parameter outside the thresholds acts as the nearest end, which gives the first or last
  // child the full weight. The bounds are read from the ends of the array, hence the need for
  // ascending order.
  x = std::min(std::max(x, thresholds[0]), thresholds[count - 1]);
  for (uint32_t i = 0; i < count; ++i) childWeights[i] = WeightForChild1d(thresholds, count, i, x);
}

void ComputeWeightsSimpleDirectional2d(const Blend2dDataConstant& data, float* childWeights, float x, float y) {
  const uint32_t n = ChildCount2d(data);
  if (n == 0) return;
  const Vector2f* positions = data.m_ChildPositionArray.Get();
  // Only the two chosen children and the centre are assigned further down, so the others rely on
  // this clearing.
  std::fill(childWeights, childWeights + n, 0.f);
  if (n == 1) {
    childWeights[0] = 1;
    return;
  }
  const Vector2f p{x, y};
  // An input of (0, 0) has no direction to choose neighbours by. The first child at the centre
  // takes everything, or all children share equally when there is none.
  if (IsZero(p)) {
    for (uint32_t i = 0; i < n; ++i) {
      if (IsZero(positions[i])) {
        childWeights[i] = 1;
        return;
      }
    }
    std::fill(childWeights, childWeights + n, 1.f / static_cast<float>(n));
    return;
  }
  int64_t centre = -1, positive = -1, negative = -1;
  // The dot product is never below minus the input's length, so any child beats this start value
  // as long as the input is shorter than 100000.
  float bestPositive = -100000.f, bestNegative = -100000.f;
  for (uint32_t i = 0; i < n; ++i) {
    const Vector2f position = positions[i];
    if (IsZero(position)) {
      if (centre >= 0) return;  // two centres: nothing is weighed
      centre = i;
      continue;
    }
    const float length = Length(position);
    const Vector2f d{position.x / length, position.y / length};
    // The child's direction has length 1, so the largest dot product belongs to the child at the
    // smallest angle to the input. The sign of the cross product tells on which side of the child
    // the input lies, and one child is kept per side. An exact hit (cross 0) counts as negative,
    // and on a tie the earlier child stays.
    const float dot = d.x * p.x + d.y * p.y;
    const float cross = d.x * p.y - d.y * p.x;
    if (cross > 0) {
      if (dot > bestPositive) bestPositive = dot, positive = i;
    } else if (dot > bestNegative) {
      bestNegative = dot, negative = i;
    }
  }
  float c = 1;
  if (positive >= 0 && negative >= 0) {
    const Vector2f a = positions[positive], b = positions[negative];
    const float det = a.x * b.y - a.y * b.x;
    // Solves wa * a + wb * b = p; what is missing to a sum of 1 goes to the centre. For a = (1,
    // 0), b = (0, 1) and p = (0.25, 0.5) this gives wa = 0.25, wb = 0.5 and c = 0.25.
    float wa = (b.y * p.x - b.x * p.y) / det;
    float wb = (a.x * p.y - a.y * p.x) / det;
    c = 1 - wa - wb;
    // The input lies beyond the line between the two children, so they are scaled to a sum of 1.
    // With the same a and b, p = (1, 1) gives 1 and 1, which become 0.5 each.
    if (c < 0) {
      const float sum = wa + wb;
      wa /= sum;
      wb /= sum;
      c = 0;
    } else if (c > 1) {
      // The two weights sum to less than 0, as when the children are more than half a turn apart
      // around the input. For a = (-1, 1), b = (1, 1) and p = (0, -1) both are -0.5 and c is 2:
      // the pair is dropped and the centre share takes all.
      wa = wb = 0;
      c = 1;
    }
    childWeights[positive] = wa;
    childWeights[negative] = wb;
  }
  if (centre >= 0) {
    childWeights[centre] = c;
  } else {
    // Without a child at the centre its share is spread over all children, on top of what the pair
    // already has. With two children at 0.25 and 0.5 and c = 0.25, they end at 0.375 and 0.625.
    // When one side has no child, c is still 1 and every child gets 1 / n.
    const float share = c / static_cast<float>(n);
    for (uint32_t i = 0; i < n; ++i) childWeights[i] += share;
  }
}

// How far the input is from child i towards child j: 1 leaves i unrestricted, 0 or less rules it
// out. Angle and scaled magnitude are treated as two axes, and the input is projected onto the
// pair's vector. For v = (1, 0.5), e = 0.25 and an angle of 0.5, the value is 1 - (0.125 + 0.5) /
// (0.25 + 1) = 0.5. childOffsets must already be filled for both children.
float FreeformDirectionalPairValue(const Blend2dDataConstant& data, const Vector2f* childOffsets, uint32_t i,
                                   uint32_t j, float x, float y) {
  Vector2f v;
  float avgMagInv;
  if (!PairOf(data, i, j, v, avgMagInv)) return 1;  // a pair the arrays do not hold restricts nothing
  const Vector2f* positions = data.m_ChildPositionArray.Get();
  const float angle = childOffsets[i].x;
  const float e = childOffsets[i].y * avgMagInv;
  float a, b;
  if (IsZero(positions[i])) {
    // A child at the centre has no direction, so the pair has no angle of its own. The input's
    // angle to child j stands in for it, while b is the 0 stored for child i.
    a = childOffsets[j].x;
    b = angle;
  } else if (IsZero(positions[j])) {
    a = angle;
    b = angle;
  } else if (v.x == 0 || (x == 0 && y == 0)) {
    a = v.x;
    b = v.x;
  } else {
    a = v.x;
    b = angle;
  }
  return 1 - (v.y * e + a * b) / (v.y * v.y + a * a);
}

void ComputeWeightsFreeformDirectional2d(const Blend2dDataConstant& data, float* childWeights,
                                         Vector2f* childOffsets, float x, float y) {
  const uint32_t n = ChildCount2d(data);
  if (n == 0) return;
  const Vector2f* positions = data.m_ChildPositionArray.Get();
  const Vector2f p{x, y};
  const float length = Length(p);
  const bool inputAtZero = IsZero(p);
  const float* magnitudes = data.m_ChildMagnitudeArray.IsNull() ? nullptr : data.m_ChildMagnitudeArray.Get();
  const uint32_t magnitudeCount = magnitudes == nullptr ? 0 : data.m_ChildMagnitudeCount;
  bool anyChildAtZero = false;
  for (uint32_t i = 0; i < n; ++i) {
    const Vector2f position = positions[i];
    const bool childAtZero = IsZero(position);
    anyChildAtZero = anyChildAtZero || childAtZero;
    float angle = 0;
    if (!inputAtZero && !childAtZero) {
      const float cosine = (position.x * p.x + position.y * p.y) / (length * Length(position));
      // Rounding can push the cosine slightly past 1 or -1, where acos returns NaN. The angle is
      // signed: positive when the input lies counter-clockwise of the child.
      angle = std::acos(std::min(std::max(cosine, -1.f), 1.f));
      if (position.x * p.y - position.y * p.x < 0) angle = -angle;
    }
    // A child without a stored magnitude is measured as if its magnitude were 0.
    childOffsets[i] = Vector2f{angle, length - (i < magnitudeCount ? magnitudes[i] : 0.f)};
  }
  // With every pair present (as a built tree has them) the pair values are computed in place.
  const uint64_t pairs = uint64_t{n} * n;
  // One check of the array sizes here replaces the check PairOf makes per pair. The neighbour
  // index still has to be tested against n in each loop.
  const bool complete = data.m_ChildPairCount >= pairs && data.m_ChildPairAvgMagInvCount >= pairs &&
                        !data.m_ChildPairVectorArray.IsNull() && !data.m_ChildPairAvgMagInvArray.IsNull();
  const Vector2f* pairVectors = data.m_ChildPairVectorArray.Get();
  const float* pairInverses = data.m_ChildPairAvgMagInvArray.Get();
  float sum = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const float angle = childOffsets[i].x;
    const bool childAtZero = IsZero(positions[i]);
    // The factor is 1 / pi, so a child starts at 1 when the input points straight at it, at 0.5 a
    // quarter turn away and at 0 when opposite. With the input or the child at the centre the
    // stored angle is 0 and the start is 1.
    float h = 1 - 0.31830987f * std::fabs(angle);
    if (const MotionNeighborList* neighbours = NeighboursOf(data, i)) {
      const uint32_t* neighbourArray = neighbours->m_NeighborArray.Get();
      const uint32_t count = neighbours->m_Count;
      // The complete cases have loops of their own: with no call inside them, their values stay in
      // registers, and without a child at the centre no pair needs the centre's rules.
      if (complete && !anyChildAtZero) {
        const float offset = childOffsets[i].y;
        for (uint32_t k = 0; k < count; ++k) {
          const uint32_t j = neighbourArray[k];
          if (j >= n) continue;
          const uint32_t pair = j * n + i;
          const Vector2f v = pairVectors[pair];
          const float e = offset * pairInverses[pair];
          // A pair whose angle is 0 gives a product of 0 with the child's angle as with its own, so only
          // the input at the centre needs the pair's angle in place of the child's.
          const float b = inputAtZero ? v.x : angle;
          const float g = 1 - (v.y * e + v.x * b) / (v.y * v.y + v.x * v.x);
          // The weight is the minimum over the neighbours and never goes below 0, so no later
          // neighbour can change the result.
          if (g <= 0) {
            h = 0;
            break;
          }
          // h has to be the first argument: a pair vector of (0, 0) makes g a NaN, for which
          // std::min returns its first argument, so such a pair restricts nothing.
          h = std::min(h, g);
        }
      } else if (complete) {
        const float offset = childOffsets[i].y;
        for (uint32_t k = 0; k < count; ++k) {
          const uint32_t j = neighbourArray[k];
          if (j >= n) continue;
          const uint32_t pair = j * n + i;
          const Vector2f v = pairVectors[pair];
          const float e = offset * pairInverses[pair];
          // The same choice of a and b as in FreeformDirectionalPairValue, written out in the
          // loop; the two must be changed together.
          float a = v.x, b = angle;
          if (anyChildAtZero && childAtZero)
            a = childOffsets[j].x;
          else if (anyChildAtZero && IsZero(positions[j]))
            a = angle;
          else if (v.x == 0 || inputAtZero)
            b = v.x;
          const float g = 1 - (v.y * e + a * b) / (v.y * v.y + a * a);
          if (g <= 0) {
            h = 0;
            break;
          }
          h = std::min(h, g);
        }
      } else {
        for (uint32_t k = 0; k < count; ++k) {
          const uint32_t j = neighbourArray[k];
          if (j >= n) continue;
          const float g = FreeformDirectionalPairValue(data, childOffsets, i, j, x, y);
          if (g <= 0) {
            h = 0;
            break;
          }
          h = std::min(h, g);
        }
      }
    }
    childWeights[i] = h;
    sum += h;
  }
  if (sum > 0) {
    const float inverse = 1 / sum;
    for (uint32_t i = 0; i < n; ++i) childWeights[i] *= inverse;
  } else {
    // When every child was ruled out, all share equally. The cartesian kind differs here and
    // leaves its weights at 0.
    std::fill(childWeights, childWeights + n, 1.f / static_cast<float>(n));
  }
}

void ComputeWeightsFreeformCartesian2d(const Blend2dDataConstant& data, float* childWeights, Vector2f* childOffsets,
                                       float x, float y) {
  const uint32_t n = ChildCount2d(data);
  if (n == 0) return;
  const Vector2f* positions = data.m_ChildPositionArray.Get();
  // All offsets are relative to the child's position, so an input exactly on a child gives (0, 0)
  // and a value of 1 for each of its pairs.
  for (uint32_t i = 0; i < n; ++i) childOffsets[i] = Vector2f{x - positions[i].x, y - positions[i].y};
  float sum = 0;
  for (uint32_t i = 0; i < n; ++i) {
    float h = 1;
    if (const MotionNeighborList* neighbours = NeighboursOf(data, i)) {
      for (uint32_t k = 0; k < neighbours->m_Count; ++k) {
        const uint32_t j = neighbours->m_NeighborArray[k];
        Vector2f v;
        float avgMagInv;
        if (j == i || !PairOf(data, i, j, v, avgMagInv)) continue;
        // The offset is projected onto the pair's vector and scaled by the pair's stored inverse.
        // For an offset of (1, 0), v = (2, 0) and an inverse of 0.25 the value is 1 - 2 * 0.25 =
        // 0.5.
        const float g = 1 - (childOffsets[i].x * v.x + childOffsets[i].y * v.y) * avgMagInv;
        if (g < 0) {
          h = 0;
          break;
        }
        h = std::min(h, g);
      }
    }
    childWeights[i] = h;
    sum += h;
  }
  // Every weight is 0 when no child is near enough: they stay so rather than become 0/0.
  if (sum == 0) return;
  const float inverse = 1 / sum;
  for (uint32_t i = 0; i < n; ++i) childWeights[i] *= inverse;
}

namespace {

// How many weights the kind of node fills; 0 for a kind without its data.
uint32_t WeighedCount(const BlendTreeNodeConstant& node) {
  // The count comes from the kind's data and not from the node's child list, because the weight
  // functions write one entry per child of the data. The direct kind gives 0 here, as
  // WeighChildren handles it by itself.
  switch (node.m_BlendType) {
    case kBlend1d:
      return node.m_Blend1dData.IsNull() || node.m_Blend1dData->m_ChildThresholdArray.IsNull()
                 ? 0
                 : node.m_Blend1dData->m_ChildCount;
    case kBlendSimpleDirectional2d:
    case kBlendFreeformDirectional2d:
    case kBlendFreeformCartesian2d:
      return node.m_Blend2dData.IsNull() ? 0 : ChildCount2d(*node.m_Blend2dData);
    default:
      return 0;
  }
}

}  // namespace

// childWeights needs room for the workspace's capacity, not just for the node's children, since
// the data may weigh more children than the node lists.
void ComputeBlendTreeNodeWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace,
                                 float* childWeights, float x, float y) {
  const uint32_t children = node.m_ChildIndices.IsNull() ? 0 : node.m_ChildCount;
  const uint32_t weighed = WeighedCount(node);
  // Children the data does not weigh, and every child when the data holds more weights than the
  // workspace has room for, get nothing.
  std::fill(childWeights, childWeights + std::min(children, workspace.m_NodeCapacity), 0.f);
  // The weight functions check no capacity themselves, so this must come before the switch. With a
  // capacity of 8 and data for 10 children, none is weighed.
  if (weighed == 0 || weighed > workspace.m_NodeCapacity) return;
  switch (node.m_BlendType) {
    case kBlend1d:
      ComputeWeights1d(*node.m_Blend1dData, childWeights, x);
      break;
    case kBlendSimpleDirectional2d:
      ComputeWeightsSimpleDirectional2d(*node.m_Blend2dData, childWeights, x, y);
      break;
    case kBlendFreeformDirectional2d:
      ComputeWeightsFreeformDirectional2d(*node.m_Blend2dData, childWeights, workspace.m_ChildOffsets, x, y);
      break;
    case kBlendFreeformCartesian2d:
      ComputeWeightsFreeformCartesian2d(*node.m_Blend2dData, childWeights, workspace.m_ChildOffsets, x, y);
      break;
    default:
      break;
  }
}

namespace {

// Child weights of an inner node into the workspace; the children beyond what the node's parameters and
// data weigh get 0.
void WeighChildren(const BlendTreeNodeConstant& node, const BlendTreeInput& input, BlendTreeWorkspace& workspace,
                   uint32_t children) {
  float* weights = workspace.m_ChildWeights;
  // Clearing first lets each early return below stand for a weight of 0 for all children.
  std::fill(weights, weights + children, 0.f);
  if (node.m_BlendType == kBlendDirect) {
    const BlendDirectDataConstant* data = node.m_BlendDirectData.Get();
    if (data == nullptr || data->m_ChildBlendEventIDArray.IsNull()) return;
    const uint32_t count = std::min(children, data->m_ChildCount);
    float total = 0;
    for (uint32_t k = 0; k < count; ++k) {
      float v = 0;
      const uint32_t id = data->m_ChildBlendEventIDArray[k];
      // An ID of 0xFFFFFFFF is not looked up. Such a child, like one whose parameter is not found,
      // has a weight of 0.
      if (id != 0xFFFFFFFFu && !FindFloatParameter(input, id, v)) v = 0;
      weights[k] = v < 0 ? 0.f : v;
      total += v;
    }
    // Scaling happens only above a total of 1: values 1 and 3 become 0.25 and 0.75, while 0.2 and
    // 0.3 stay as they are. Without the flag the weights may add up to more than 1.
    if (total > 1 && data->m_NormalizedBlendValues)
      for (uint32_t k = 0; k < count; ++k) weights[k] /= total;
    return;
  }
  if (node.m_BlendType > kBlendFreeformCartesian2d) return;
  float x = 0, y = 0;
  // One missing parameter leaves the whole subtree without weight. The 1D kind reads only x and
  // does not need the second parameter to exist.
  if (!FindFloatParameter(input, node.m_BlendEventID, x)) return;
  if (node.m_BlendType != kBlend1d && !FindFloatParameter(input, node.m_BlendEventYID, y)) return;
  ComputeBlendTreeNodeWeights(node, workspace, weights, x, y);
  // A kind's data may weigh more children than the node lists; only the listed ones are read back.
}

}  // namespace

void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const BlendTreeClipTable& clips) {
  // Marking every entry makes the list end right after the last leaf written. When all entries are
  // used there is no end mark, so readers must also stop at m_Count.
  for (uint32_t e = 0; e < output.m_Count; ++e) output.m_Leaves[e].m_ClipID = kInvalidClip;
  output.m_Duration = 0;
  const uint32_t nodeCount = tree.m_NodeArray.IsNull() ? 0 : std::min(tree.m_NodeCount, workspace.m_NodeCapacity);
  if (nodeCount == 0) {
    output.m_Duration = 1;
    return;
  }
  // Every node of a well-formed tree gets its weight from its parent first; one that no parent reaches
  // starts from 0 rather than from an earlier evaluation.
  std::fill(workspace.m_NodeWeights, workspace.m_NodeWeights + nodeCount, 0.f);
  // The root is node 0, and every other weight is a product of shares along the path down from it.
  workspace.m_NodeWeights[0] = 1;
  uint32_t written = 0, ordinal = 0;
  float weightSum = 0, duration = 0;
  for (uint32_t i = 0; i < nodeCount; ++i) {
    const BlendTreeNodeConstant* node = tree.m_NodeArray[i].Get();
    if (node == nullptr) continue;
    const float weight = workspace.m_NodeWeights[i];
    // A node with a clip is a leaf whatever child indices it may hold.
    if (node->m_ClipID != kInvalidClip) {
      if (weight > 0 && written < output.m_Count) {
        BlendTreeLeafOutput& leaf = output.m_Leaves[written++];
        leaf.m_Weight = weight;
        leaf.m_ClipID = node->m_ClipID;
        // The node's duration is a factor on the clip's length: a factor of 2 plays at 0.5, and a
        // clip of 3 seconds then counts as 6. A factor of -2 gives a scale of -0.5 but still
        // counts as 6, because the length is taken without its sign. A factor of 0 would divide by
        // 0, so the scale is 1.
        leaf.m_TimeScale = node->m_Duration == 0 ? 1.f : 1.f / node->m_Duration;
        leaf.m_Mirror = node->m_Mirror;
        leaf.m_CycleOffset = node->m_CycleOffset;
        leaf.m_LeafOrdinal = ordinal;
        const float length =
            node->m_ClipID < clips.m_Count && clips.m_Lengths != nullptr ? clips.m_Lengths[node->m_ClipID] : 0.f;
        duration += std::fabs(length * node->m_Duration) * weight;
        weightSum += weight;
      }
      // Counted for leaves without weight and for those that no longer fit too, so a leaf keeps
      // its ordinal whatever the parameters are.
      ++ordinal;
      continue;
    }
    // m_ChildWeights holds only the capacity, so children beyond it are neither weighed nor given
    // a weight.
    const uint32_t children = node->m_ChildIndices.IsNull() ? 0 : std::min(node->m_ChildCount, workspace.m_NodeCapacity);
    if (children == 0) continue;
    WeighChildren(*node, input, workspace, children);
    for (uint32_t k = 0; k < children; ++k) {
      const uint32_t child = node->m_ChildIndices[k];
      // Assigned, not added: a child named by two parents keeps the share of the later one. A
      // share of 0.4 under a parent of 0.5 stores 0.2.
      if (child < nodeCount) workspace.m_NodeWeights[child] = workspace.m_ChildWeights[k] * weight;
    }
  }
  // Weights that sum to less than 1 are averaged over what is there: 0.25 of 2 seconds and 0.25 of
  // 4 add up to 1.5, and divided by 0.5 that is 3. A sum above 1, possible with the direct kind,
  // is not divided. With no weighted leaf the duration is 1, not 0.
  if (weightSum == 0)
    duration = 1;
  else if (weightSum < 1)
    duration /= weightSum;
  output.m_Duration = duration;
}

// Counts nodes, not distinct clips, so a clip used twice counts twice. An output of this size has
// room even when every leaf has weight at once.
uint32_t CountBlendTreeLeaves(const BlendTreeConstant& tree) {
  uint32_t leaves = 0;
  for (uint32_t i = 0; i < tree.m_NodeCount && !tree.m_NodeArray.IsNull(); ++i) {
    const BlendTreeNodeConstant* node = tree.m_NodeArray[i].Get();
    if (node != nullptr && node->m_ClipID != kInvalidClip) ++leaves;
  }
  return leaves;
}

}  // namespace kinemo
