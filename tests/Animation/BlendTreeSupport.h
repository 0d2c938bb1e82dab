/*
 * Turns plain descriptions of blend trees into the two forms a comparison needs: runtime records
 * for the evaluation and a JSON line for the Python model. A test fills a vector of node specs,
 * has the pair data of freeform nodes derived from their positions, then builds the tree and
 * prints the scenario from the same vector, so both sides see the same numbers. Derivation has to
 * come before building, because building copies the arrays. Parameter values are kept by ID and
 * serve both the evaluation input and the printed line. Memory comes from the caller's allocator
 * and is not released here.
 */
#pragma once
// Blend trees described by value and built into a chained allocator as a loaded constant would hold
// them, the float parameters they read, and the scenario line the Python model of the evaluation reads.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Animation/Kinemo/BlendTreeEvaluation.h"
#include "Runtime/Animation/Kinemo/ConstantTransfer.h"
#include "Runtime/Animation/Kinemo/ValueArrayOps.h"

namespace kinemo_test {

constexpr uint32_t kNoParameter = 0xFFFFFFFFu;

// A node is known by its position in the vector of specs, and children holds such positions. The
// arrays need not agree in length or stay in range: each is copied with its own count, which lets
// a test describe a broken tree.
struct NodeSpec {
  uint32_t kind = 0;
  uint32_t x = kNoParameter, y = kNoParameter;
  std::vector<uint32_t> children;
  std::vector<float> thresholds;
  std::vector<Vector2f> positions;
  // Left empty, these are computed from the positions by DerivePairs; values already present are
  // kept.
  std::vector<float> magnitudes;
  // A table of n * n entries for n positions, with pairInv laid out the same way.
  std::vector<Vector2f> pairs;
  std::vector<float> pairInv;
  std::vector<std::vector<uint32_t>> neighbours;
  std::vector<uint32_t> direct;
  bool normalized = false;
  // Signed so that -1 can mean no clip. BuildTree maps any negative value to kInvalidClip, while
  // the JSON carries the number as it is.
  int64_t clip = -1;
  float duration = 1;
  float cycleOffset = 0;
  bool mirror = false;
};

inline NodeSpec Leaf(int64_t clip, float duration = 1) {
  NodeSpec leaf;
  leaf.clip = clip;
  leaf.duration = duration;
  return leaf;
}

// Sets count and array together, so they cannot disagree; an empty vector gives count 0 and a null
// array. The bytes are copied with memcpy, so E must be a type for which that is valid.
template <class E>
void Fill(kinemo::memory::Allocator& allocator, uint32_t& count, kinemo::OffsetPtr<E>& array, const std::vector<E>& values) {
  count = static_cast<uint32_t>(values.size());
  array.Set(values.empty() ? nullptr : kinemo::NewElements<E>(allocator, count));
  if (!values.empty()) std::memcpy(static_cast<void*>(array.Get()), values.data(), sizeof(E) * values.size());
}

inline kinemo::BlendTreeConstant* BuildTree(kinemo::memory::Allocator& allocator, const std::vector<NodeSpec>& specs) {
  auto* tree = kinemo::NewDefault<kinemo::BlendTreeConstant>(allocator);
  tree->m_NodeCount = static_cast<uint32_t>(specs.size());
  tree->m_NodeArray.Set(kinemo::NewElements<kinemo::OffsetPtr<kinemo::BlendTreeNodeConstant>>(allocator, tree->m_NodeCount));
  for (uint32_t i = 0; i < tree->m_NodeCount; ++i) {
    const NodeSpec& spec = specs[i];
    auto* node = kinemo::NewDefault<kinemo::BlendTreeNodeConstant>(allocator);
    tree->m_NodeArray[i].Set(node);
    node->m_BlendType = spec.kind;
    node->m_BlendEventID = spec.x;
    node->m_BlendEventYID = spec.y;
    Fill(allocator, node->m_ChildCount, node->m_ChildIndices, spec.children);
    // Every node gets the 1D, 2D and direct records whatever its kind, with zero counts where the
    // spec is empty. A test can therefore change the kind alone and the node still has a record to
    // read.
    node->m_Blend1dData.Set(kinemo::NewDefault<kinemo::Blend1dDataConstant>(allocator));
    Fill(allocator, node->m_Blend1dData->m_ChildCount, node->m_Blend1dData->m_ChildThresholdArray, spec.thresholds);
    node->m_Blend2dData.Set(kinemo::NewDefault<kinemo::Blend2dDataConstant>(allocator));
    kinemo::Blend2dDataConstant& data = *node->m_Blend2dData;
    Fill(allocator, data.m_ChildCount, data.m_ChildPositionArray, spec.positions);
    Fill(allocator, data.m_ChildMagnitudeCount, data.m_ChildMagnitudeArray, spec.magnitudes);
    Fill(allocator, data.m_ChildPairCount, data.m_ChildPairVectorArray, spec.pairs);
    Fill(allocator, data.m_ChildPairAvgMagInvCount, data.m_ChildPairAvgMagInvArray, spec.pairInv);
    // Each list owns an array of its own length, so the lists are allocated first and then filled
    // one by one instead of being copied as a block.
    data.m_ChildNeighborListCount = static_cast<uint32_t>(spec.neighbours.size());
    data.m_ChildNeighborListArray.Set(
        spec.neighbours.empty() ? nullptr : kinemo::NewElements<kinemo::MotionNeighborList>(allocator, data.m_ChildNeighborListCount));
    for (size_t k = 0; k < spec.neighbours.size(); ++k) {
      kinemo::MotionNeighborList& list = data.m_ChildNeighborListArray[k];
      Fill(allocator, list.m_Count, list.m_NeighborArray, spec.neighbours[k]);
    }
    node->m_BlendDirectData.Set(kinemo::NewDefault<kinemo::BlendDirectDataConstant>(allocator));
    Fill(allocator, node->m_BlendDirectData->m_ChildCount, node->m_BlendDirectData->m_ChildBlendEventIDArray, spec.direct);
    node->m_BlendDirectData->m_NormalizedBlendValues = spec.normalized;
    node->m_ClipID = spec.clip < 0 ? kinemo::kInvalidClip : static_cast<uint32_t>(spec.clip);
    node->m_Duration = spec.duration;
    node->m_CycleOffset = spec.cycleOffset;
    node->m_Mirror = spec.mirror;
  }
  return tree;
}

// The pair arrays and neighbour lists of a freeform node from its positions, every other child a
// neighbour: for the cartesian kind the vector from child i to child j and the inverse of its squared
// length; for the directional kind their angle and magnitude difference and the inverse average magnitude.
inline void DerivePairs(NodeSpec& node) {
  const size_t n = node.positions.size();
  // Starting from zeros leaves the diagonal, which the loop skips, at (0, 0) with inverse 0.
  node.pairs.assign(n * n, Vector2f{0, 0});
  node.pairInv.assign(n * n, 0.f);
  node.neighbours.assign(n, {});
  if (node.magnitudes.empty())
    for (const Vector2f& p : node.positions) node.magnitudes.push_back(std::sqrt(p.x * p.x + p.y * p.y));
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) {
      if (i == j) continue;
      node.neighbours[i].push_back(static_cast<uint32_t>(j));
      const Vector2f a = node.positions[i], b = node.positions[j];
      // The target child selects the row and the source child the column. With n = 3, the pair
      // from 0 to 2 sits at 2 * 3 + 0 = 6 and the reverse pair at 0 * 3 + 2 = 2.
      const size_t k = j * n + i;
      if (node.kind == kinemo::kBlendFreeformCartesian2d) {
        const Vector2f v{b.x - a.x, b.y - a.y};
        node.pairs[k] = v;
        // Positions (0, 0) and (1, 1) give the vector (1, 1) and the inverse 1 / 2. The positions
        // must differ, since equal ones make the divisor zero.
        node.pairInv[k] = 1.f / (v.x * v.x + v.y * v.y);
      } else {
        // Cross and dot product together give the signed angle from a to b without normalising
        // either: from (1, 0) to (0, 1) they are 1 and 0, a quarter turn counterclockwise.
        const float angle = std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
        node.pairs[k] = Vector2f{angle, node.magnitudes[j] - node.magnitudes[i]};
        const float average = (node.magnitudes[i] + node.magnitudes[j]) / 2;
        // Magnitudes 1 and 3 average 2, so the inverse is 0.5. Two children at the centre average
        // 0 and get 0 in place of a division by zero.
        node.pairInv[k] = average > 0 ? 1.f / average : 0.f;
      }
    }
  }
}

// Float parameters by ID, laid out as a controller's values.
class Parameters {
 public:
  // Creates one float entry per ID, in the order given. The input refers to the same arrays that
  // Set writes, so a new value reaches the next evaluation without rebuilding anything. The
  // allocator must outlive this object.
  Parameters(kinemo::memory::Allocator& allocator, const std::vector<uint32_t>& ids) {
    m_Constant = kinemo::CreateValueArrayConstant(kinemo::kFloatType, static_cast<uint32_t>(ids.size()), allocator);
    for (uint32_t k = 0; k < ids.size(); ++k) m_Constant->m_ValueArray[k].m_ID = ids[k];
    m_Values = kinemo::CreateValueArray(m_Constant, allocator);
    m_Input.m_ValuesConstant = m_Constant;
    m_Input.m_Values = m_Values;
  }
  // The ID must be one passed to the constructor, because the entry found is used as an index
  // directly.
  void Set(uint32_t id, float value) {
    const int32_t entry = kinemo::FindValueIndex(m_Constant, id);
    m_Values->m_FloatValues[m_Constant->m_ValueArray[entry].m_Index] = value;
  }
  const kinemo::BlendTreeInput& Input() const { return m_Input; }
  // Reads the values back through the same index that Set uses. The map orders them by ID, so the
  // printed line does not depend on the order of construction.
  std::map<uint32_t, float> All() const {
    std::map<uint32_t, float> all;
    for (uint32_t k = 0; k < m_Constant->m_Count; ++k)
      all[m_Constant->m_ValueArray[k].m_ID] = m_Values->m_FloatValues[m_Constant->m_ValueArray[k].m_Index];
    return all;
  }

 private:
  kinemo::ValueArrayConstant* m_Constant;
  kinemo::ValueArray* m_Values;
  kinemo::BlendTreeInput m_Input;
};

inline std::string Number(double v) {
  std::ostringstream out;
  // Nine significant digits are enough to recover any single-precision value exactly; 0.1f prints
  // as 0.100000001.
  out.precision(9);
  out << v;
  return out.str();
}

// Returns one line without its newline, which the caller adds to separate scenarios. Cycle offset
// and mirror are not written, so the model cannot check them.
inline std::string ScenarioJson(const std::vector<NodeSpec>& nodes, const std::map<uint32_t, float>& params,
                                const std::vector<float>& clips) {
  std::ostringstream out;
  auto floats = [&out](const std::vector<float>& values) {
    out << '[';
    for (size_t k = 0; k < values.size(); ++k) out << (k ? "," : "") << Number(values[k]);
    out << ']';
  };
  auto pairs = [&out](const std::vector<Vector2f>& values) {
    out << '[';
    for (size_t k = 0; k < values.size(); ++k) out << (k ? "," : "") << '[' << Number(values[k].x) << ',' << Number(values[k].y) << ']';
    out << ']';
  };
  auto ints = [&out](const std::vector<uint32_t>& values) {
    out << '[';
    for (size_t k = 0; k < values.size(); ++k) out << (k ? "," : "") << values[k];
    out << ']';
  };
  out << "{\"nodes\":[";
  for (size_t i = 0; i < nodes.size(); ++i) {
    const NodeSpec& n = nodes[i];
    out << (i ? "," : "") << "{\"kind\":" << n.kind << ",\"x\":" << n.x << ",\"y\":" << n.y << ",\"children\":";
    ints(n.children);
    out << ",\"thresholds\":";
    floats(n.thresholds);
    out << ",\"positions\":";
    pairs(n.positions);
    out << ",\"magnitudes\":";
    floats(n.magnitudes);
    out << ",\"pairs\":";
    pairs(n.pairs);
    out << ",\"pairinv\":";
    floats(n.pairInv);
    out << ",\"neighbours\":[";
    for (size_t k = 0; k < n.neighbours.size(); ++k) {
      out << (k ? "," : "");
      ints(n.neighbours[k]);
    }
    out << "],\"direct\":";
    ints(n.direct);
    // A stream prints a bool as 1 or 0 by default, so the JSON words are chosen by hand.
    out << ",\"normalized\":" << (n.normalized ? "true" : "false") << ",\"clip\":" << n.clip
        << ",\"duration\":" << Number(n.duration) << '}';
  }
  out << "],\"params\":{";
  bool first = true;
  for (const auto& [id, value] : params) {
    // JSON object keys must be strings, so the IDs are quoted here, whereas x, y and direct carry
    // them as numbers.
    out << (first ? "" : ",") << '"' << id << "\":" << Number(value);
    first = false;
  }
  out << "},\"clips\":";
  floats(clips);
  out << '}';
  return out.str();
}

}  // namespace kinemo_test
