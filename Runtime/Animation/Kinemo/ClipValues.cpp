/*
 * Copies sampled curves into typed value arrays, and skeleton frames to and from such arrays,
 * through tables of indices. For a clip, an entry gives each value the first of its consecutive
 * curves, and the sampled values and the stored start, stop and reference values are read through
 * the same indices, so they line up value by value. Rotations given as Euler angles pass through
 * EulerDegreesToQuaternion in both cases. The skeleton functions use a separate binding per node,
 * in which position, rotation and scale can each be unbound.
 */
#include "Runtime/Animation/Kinemo/ClipValues.h"

#include <cmath>
#include <cstring>

#include "Runtime/Animation/Kinemo/RootMotion.h"

namespace kinemo {
namespace {

// a scales the first product and b the second, component by component, before the two are added.
struct EulerSigns {
  float4 a, b;
};
// Rows by rotation order: the signs that turn the two products of half-angle sines and cosines into the
// rotation applied in that order.
constexpr EulerSigns kEulerSigns[6] = {
    {{1, 1, 1, 1}, {-1, 1, -1, 1}},  {{1, 1, 1, 1}, {1, 1, -1, -1}}, {{1, -1, 1, 1}, {-1, 1, 1, 1}},
    {{1, 1, 1, 1}, {-1, 1, 1, -1}},  {{1, -1, 1, 1}, {1, 1, -1, 1}}, {{1, -1, 1, 1}, {1, 1, 1, -1}},
};

// Degrees to half an angle in turns.
constexpr float kHalfTurnsPerDegree = 0.017453292f * 0.5f * 0.15915494f;

// Integer samples are byte offsets in units of the stride; a sample below 0 or NaN reads word 0 rather
// than converting out of range.
uint32_t SampleAsUnsigned(float sample) {
  // Written as a negated comparison so that NaN, which fails every comparison, also ends here.
  if (!(sample > 0.0f)) return 0;
  // 4294967040 is the largest float below 2^32. Converting a float of 2^32 or more to uint32_t is
  // undefined, so everything from here up is held at this value; below it the fraction is dropped,
  // 2.9 to 2.
  if (sample >= 4294967040.0f) return 0xFFFFFF00u;
  return static_cast<uint32_t>(sample);
}

}  // namespace

float4 EulerDegreesToQuaternion(float x, float y, float z, int32_t order) {
  // The factor comes to 1/720, so 90 degrees becomes 0.125: a half angle of 45 degrees is an
  // eighth of a turn.
  const float hx = x * kHalfTurnsPerDegree, hy = y * kHalfTurnsPerDegree, hz = z * kHalfTurnsPerDegree;
  const float cx = TurnSine(hx), cy = TurnSine(hy), cz = TurnSine(hz);
  // Sine and cosine differ by a quarter turn, so one function evaluated 0.25 apart supplies both
  // for each half angle.
  const float nx = TurnSine(hx - 0.25f), ny = TurnSine(hy - 0.25f), nz = TurnSine(hz - 0.25f);
  // An order outside 0..5 uses row 0 instead of reading past the table.
  const EulerSigns& signs = kEulerSigns[order >= 0 && order < 6 ? order : 0];
  // Each component of the result is a sum of two triple products: those in p1 all contain cy,
  // those in p2 all contain ny. The rotation order changes only their signs, which is why one
  // table of signs covers all six orders.
  const float4 p1{nx * cy * cz, nx * cy * nz, cx * cy * nz, cx * cy * cz};
  const float4 p2{cx * ny * nz, cx * ny * cz, nx * ny * cz, nx * ny * nz};
  return {signs.a.x * p1.x + signs.b.x * p2.x, signs.a.y * p1.y + signs.b.y * p2.y,
          signs.a.z * p1.z + signs.b.z * p2.z, signs.a.w * p1.w + signs.b.w * p2.w};
}

// The stores go through raw pointers taken once: a mask flag is a byte, which may alias anything, so
// through the records the compiler would reload every array's place after each flag it writes.
void ClipValuesToValueArray(const ValueArray& defaults, const ClipOutput& samples, const ClipBindingEntry& entry,
                            uint32_t objectTableStride, ValueArray& destination, ValueArrayMask& mask,
                            uint8_t unanimatedFlag) {
  // The destination's counts drive every loop below, so the defaults, the mask and the entry's
  // index arrays must hold at least as many elements of each kind.
  const float* const s = samples.m_Values;
  {
    const int16_t* const index = entry.m_PositionIndex;
    const float4* const fallback = defaults.m_PositionValues.Get();
    float4* const out = destination.m_PositionValues.Get();
    uint8_t* const flags = mask.m_PositionValues.Get();
    const uint32_t count = destination.m_PositionCount;
    for (uint32_t i = 0; i < count; ++i) {
      const int32_t k = index[i];
      if (k != -1) {
        // k names the first of three consecutive samples: index 12 reads 12, 13 and 14. The entry
        // has to keep k + 2 within the samples, as only -1 is tested.
        out[i] = float4{s[k], s[k + 1], s[k + 2], 0};
        flags[i] = 1;
      } else {
        out[i] = fallback[i];
        // The caller picks this flag, and so decides whether a value filled from the defaults
        // counts as set for whoever reads the mask.
        flags[i] = unanimatedFlag;
      }
    }
  }
  {
    const int16_t* const index = entry.m_QuaternionIndex;
    // Both Euler arrays are indexed by the value, like the quaternion index, not by the curve.
    const int16_t* const euler = entry.m_EulerIndex;
    const int16_t* const order = entry.m_EulerOrder;
    const float4* const fallback = defaults.m_QuaternionValues.Get();
    float4* const out = destination.m_QuaternionValues.Get();
    uint8_t* const flags = mask.m_QuaternionValues.Get();
    const uint32_t count = destination.m_QuaternionCount;
    for (uint32_t i = 0; i < count; ++i) {
      // A quaternion curve takes precedence; the Euler index is looked at only when there is none.
      const int32_t k = index[i];
      if (k != -1) {
        out[i] = float4{s[k], s[k + 1], s[k + 2], s[k + 3]};
        flags[i] = 1;
      } else if (const int32_t e = euler[i]; e != -1) {
        out[i] = EulerDegreesToQuaternion(s[e], s[e + 1], s[e + 2], order[i]);
        flags[i] = 1;
      } else {
        out[i] = fallback[i];
        flags[i] = unanimatedFlag;
      }
    }
  }
  {
    const int16_t* const index = entry.m_ScaleIndex;
    const float4* const fallback = defaults.m_ScaleValues.Get();
    float4* const out = destination.m_ScaleValues.Get();
    uint8_t* const flags = mask.m_ScaleValues.Get();
    const uint32_t count = destination.m_ScaleCount;
    for (uint32_t i = 0; i < count; ++i) {
      const int32_t k = index[i];
      if (k != -1) {
        // The unused fourth component is 1 for a scale and 0 for a position;
        // ClipDeltasToValueArrays fills in the same numbers.
        out[i] = float4{s[k], s[k + 1], s[k + 2], 1};
        flags[i] = 1;
      } else {
        out[i] = fallback[i];
        flags[i] = unanimatedFlag;
      }
    }
  }
  {
    const int16_t* const index = entry.m_FloatIndex;
    const float* const fallback = defaults.m_FloatValues.Get();
    float* const out = destination.m_FloatValues.Get();
    uint8_t* const flags = mask.m_FloatValues.Get();
    const uint32_t count = destination.m_FloatCount;
    for (uint32_t i = 0; i < count; ++i) {
      const int32_t k = index[i];
      out[i] = k != -1 ? s[k] : fallback[i];
      flags[i] = k != -1 ? 1 : unanimatedFlag;
    }
  }
  {
    const int16_t* const index = entry.m_IntIndex;
    const int32_t* const fallback = defaults.m_IntValues.Get();
    int32_t* const out = destination.m_IntValues.Get();
    uint8_t* const flags = mask.m_IntValues.Get();
    const auto* const table = static_cast<const uint8_t*>(entry.m_ObjectTable);
    const uint32_t count = destination.m_IntCount;
    for (uint32_t i = 0; i < count; ++i) {
      const int32_t k = index[i];
      if (k != -1) {
        int32_t word;
        // The sample is not the integer itself but selects a word in the object table: sample 3
        // with a stride of 8 reads the four bytes at offset 24. The offset is computed in 64 bits,
        // and memcpy allows a word at any alignment.
        std::memcpy(&word, table + uint64_t{SampleAsUnsigned(s[k])} * objectTableStride, sizeof word);
        out[i] = word;
        flags[i] = 1;
      } else {
        out[i] = fallback[i];
        flags[i] = unanimatedFlag;
      }
    }
  }
}

void ClipDeltasToValueArrays(const ClipMuscleConstant& clip, const ClipBindingEntry& entry, const ValueArrayMask& mask,
                             ValueArray& start, ValueArray& stop, ValueArray& reference) {
  // The clip is outside input: as in sampling, a curve past the stored values reads 0, and past the
  // stored reference values its start.
  const ValueDelta* delta = clip.m_ValueArrayDelta.IsNull() ? nullptr : clip.m_ValueArrayDelta.Get();
  // A null array counts as length 0, so the range tests below also cover the null case.
  const uint32_t deltaCount = delta ? clip.m_ValueArrayDeltaCount : 0;
  const float* pose = clip.m_ValueArrayReferencePose.IsNull() ? nullptr : clip.m_ValueArrayReferencePose.Get();
  const uint32_t poseCount = pose ? clip.m_ValueArrayReferencePoseCount : 0;
  // The cast turns a negative index into a huge one, so a single comparison rejects both ends.
  auto startOf = [&](int32_t k) { return uint32_t(k) < deltaCount ? delta[k].m_Start : 0.0f; };
  auto stopOf = [&](int32_t k) { return uint32_t(k) < deltaCount ? delta[k].m_Stop : 0.0f; };
  // With 5 reference values, curve 7 takes its start value, which in turn is 0 if no delta is
  // stored for it.
  auto referenceOf = [&](int32_t k) { return pose ? (uint32_t(k) < poseCount ? pose[k] : startOf(k)) : startOf(k); };
  // Each component is range-checked separately: with 5 deltas, k = 4 reads one stored value and
  // then two zeros.
  auto vector = [](auto of, int32_t k, float w) { return float4{of(k), of(k + 1), of(k + 2), w}; };

  for (uint32_t i = 0; i < start.m_PositionCount; ++i) {
    const int32_t k = entry.m_PositionIndex[i];
    // A skipped value keeps what start, stop and reference already held, so the caller must have
    // filled them beforehand if it reads such values.
    if (k == -1 || !mask.m_PositionValues[i]) continue;
    start.m_PositionValues[i] = vector(startOf, k, 0);
    stop.m_PositionValues[i] = vector(stopOf, k, 0);
    reference.m_PositionValues[i] = vector(referenceOf, k, 0);
  }
  for (uint32_t i = 0; i < start.m_QuaternionCount; ++i) {
    if (!mask.m_QuaternionValues[i]) continue;
    const int32_t k = entry.m_QuaternionIndex[i];
    if (k != -1) {
      auto rotation = [&](auto of) { return float4{of(k), of(k + 1), of(k + 2), of(k + 3)}; };
      start.m_QuaternionValues[i] = rotation(startOf);
      stop.m_QuaternionValues[i] = rotation(stopOf);
      reference.m_QuaternionValues[i] = rotation(referenceOf);
      continue;
    }
    // Euler curves hold three angles in degrees: their start, stop and reference values are
    // converted as their samples are, or the values would mix with the sampled rotation as garbage.
    const int32_t e = entry.m_EulerIndex[i];
    // The mask can be set for a value without curves, since unanimatedFlag may be nonzero; such a
    // rotation is left as it was.
    if (e == -1) continue;
    const int32_t order = entry.m_EulerOrder[i];
    auto rotation = [&](auto of) { return EulerDegreesToQuaternion(of(e), of(e + 1), of(e + 2), order); };
    start.m_QuaternionValues[i] = rotation(startOf);
    stop.m_QuaternionValues[i] = rotation(stopOf);
    reference.m_QuaternionValues[i] = rotation(referenceOf);
  }
  for (uint32_t i = 0; i < start.m_ScaleCount; ++i) {
    const int32_t k = entry.m_ScaleIndex[i];
    if (k == -1 || !mask.m_ScaleValues[i]) continue;
    start.m_ScaleValues[i] = vector(startOf, k, 1);
    stop.m_ScaleValues[i] = vector(stopOf, k, 1);
    reference.m_ScaleValues[i] = vector(referenceOf, k, 1);
  }
  for (uint32_t i = 0; i < start.m_FloatCount; ++i) {
    const int32_t k = entry.m_FloatIndex[i];
    if (k == -1 || !mask.m_FloatValues[i]) continue;
    start.m_FloatValues[i] = startOf(k);
    stop.m_FloatValues[i] = stopOf(k);
    reference.m_FloatValues[i] = referenceOf(k);
  }
}

namespace {

void BindingToPose(const TransformValueBinding& binding, const xform& fallback, const ValueArray& values,
                   xform& x) {
  // Each part falls back separately, so a node with only its rotation bound still gets the default
  // translation and scale.
  x.t = binding.m_PositionIndex != kUnboundValue ? values.m_PositionValues[binding.m_PositionIndex] : fallback.t;
  x.q = binding.m_RotationIndex != kUnboundValue ? values.m_QuaternionValues[binding.m_RotationIndex] : fallback.q;
  x.s = binding.m_ScaleIndex != kUnboundValue ? values.m_ScaleValues[binding.m_ScaleIndex] : fallback.s;
}

void PoseToBinding(const TransformValueBinding& binding, const xform& x, ValueArray& values) {
  // Unbound parts are dropped, leaving the value array untouched for them.
  if (binding.m_PositionIndex != kUnboundValue) values.m_PositionValues[binding.m_PositionIndex] = x.t;
  if (binding.m_RotationIndex != kUnboundValue) values.m_QuaternionValues[binding.m_RotationIndex] = x.q;
  if (binding.m_ScaleIndex != kUnboundValue) values.m_ScaleValues[binding.m_ScaleIndex] = x.s;
}

}  // namespace

// Each node's frame depends on nothing but its own binding, so the chain is walked bottom up.
void ValuesToSkeletonPoseChain(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                               const TransformValueBinding* bindings, const int32_t* nodeToBinding,
                               SkeletonPose& pose, int32_t node, int32_t top) {
  // top itself is excluded, so node == top writes nothing. If top is not an ancestor of node, the
  // walk goes on through the root, whose parent is -1.
  for (int32_t a = node; a != -1 && a != top; a = skeleton.m_Node[a].m_ParentId) {
    const int32_t m = nodeToBinding[a];
    // Two numberings meet here: bindings and the default pose are indexed by m, the output pose by
    // the skeleton node a. The map's result is used as it is, so every node on the chain needs a
    // binding.
    BindingToPose(bindings[m], defaultPose.m_X[m], values, pose.m_X[a]);
  }
}

void SkeletonPoseToValues(uint32_t nodeCount, const SkeletonPose& defaultPose, const TransformValueBinding* bindings,
                          ValueArray& values) {
  // No node map is needed, because the default pose is numbered like the bindings. Where two
  // bindings share a value, the higher index is written last and stays.
  for (uint32_t i = 0; i < nodeCount; ++i) PoseToBinding(bindings[i], defaultPose.m_X[i], values);
}

// Top down, so that where two nodes share a value the lower one's frame is the one left.
void SkeletonPoseChainToValues(const Skeleton& skeleton, const SkeletonPose& pose,
                               const TransformValueBinding* bindings, const int32_t* nodeToBinding,
                               ValueArray& values, int32_t node, int32_t top) {
  if (node == -1 || node == top) return;
  // The parent's call finishes before this node is written, which gives the top-down order; the
  // recursion is as deep as the chain is long.
  SkeletonPoseChainToValues(skeleton, pose, bindings, nodeToBinding, values, skeleton.m_Node[node].m_ParentId, top);
  // The pose is read by node and the binding through the map, matching how
  // ValuesToSkeletonPoseChain stores its frames.
  PoseToBinding(bindings[nodeToBinding[node]], pose.m_X[node], values);
}

}  // namespace kinemo
