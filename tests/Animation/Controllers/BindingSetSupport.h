/*
 * Turns a short list of curve groups into the input that BuildClipBindingSet expects. The binding
 * helpers fill one record per group, TestClip lays the groups out as a compiled clip in its own
 * allocator, and Sources gathers several clips into one array in the given order. A source only
 * points into its TestClip, and the built set keeps the clip's address, so the clips have to live
 * as long as either is used.
 */
#pragma once
// Clips for the binding set, made in memory: each curve group is animated (a dense curve) or constant
// (its values in the constant clip); the compiled clip numbers the animated groups first, as a clip
// compiler lays them out.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Animation/AnimationClipRecords.h"
#include "Runtime/Animation/ControllerBindings.h"
#include "Runtime/Animation/Kinemo/ClipConstant.h"
#include "Runtime/Animation/Kinemo/ConstantTransfer.h"
#include "Runtime/Objects/ClassID.h"

namespace binding_set_test {

// A constant group has to list as many values as its binding has curves, three for a position; the
// constructor copies them unchecked, and a wrong number shifts the groups behind it.
struct Group {
  GenericBinding binding;
  std::vector<float> constant;  // empty: animated
};

inline GenericBinding TransformBinding(uint32_t path, uint32_t attribute, uint8_t customType = 0) {
  GenericBinding binding;
  binding.path = path;
  binding.attribute = attribute;
  binding.classID = kClassIDTransform;
  binding.customType = customType;
  return binding;
}
inline GenericBinding Position(uint32_t path) { return TransformBinding(path, kBindTransformPosition); }
inline GenericBinding Rotation(uint32_t path) { return TransformBinding(path, kBindTransformRotation); }
inline GenericBinding Scale(uint32_t path) { return TransformBinding(path, kBindTransformScale); }
// Rotation order r travels as custom type 10 + r.
inline GenericBinding Euler(uint32_t path, uint8_t order) {
  // Order 2 is stored as 12 and comes back from the binding set as Euler order 2.
  return TransformBinding(path, kBindTransformEuler, static_cast<uint8_t>(10 + order));
}
inline GenericBinding Property(uint16_t classID, uint32_t path, uint32_t attribute, uint8_t isPPtr = 0,
                               uint8_t customType = 0) {
  GenericBinding binding;
  binding.path = path;
  binding.attribute = attribute;
  binding.classID = classID;
  binding.isPPtrCurve = isPPtr;
  binding.customType = customType;
  return binding;
}

class TestClip {
 public:
  // Two passes bring the animated groups to the front whatever the order of the list. A constant
  // position listed before an animated scale gets curves 3 to 5, and the scale gets 0 to 2.
  explicit TestClip(const std::vector<Group>& groups, const std::vector<std::pair<int, int32_t>>& muscles = {}) {
    std::vector<float> constants;
    uint32_t dense = 0;
    for (const Group& group : groups)
      if (group.constant.empty()) {
        m_Bindings.genericBindings.push_back(group.binding);
        dense += animation::CurveCountForBinding(group.binding);
      }
    for (const Group& group : groups)
      if (!group.constant.empty()) {
        m_Bindings.genericBindings.push_back(group.binding);
        constants.insert(constants.end(), group.constant.begin(), group.constant.end());
      }
    m_Muscle = kinemo::NewDefault<kinemo::ClipMuscleConstant>(m_Allocator);
    kinemo::Clip* clip = kinemo::NewDefault<kinemo::Clip>(m_Allocator);
    m_Muscle->m_Clip.Set(clip);
    clip->m_DenseClip.m_CurveCount = dense;
    if (!constants.empty()) {
      float* data = kinemo::NewElements<float>(m_Allocator, static_cast<uint32_t>(constants.size()));
      std::copy(constants.begin(), constants.end(), data);
      clip->m_ConstantClip.m_DataCount = static_cast<uint32_t>(constants.size());
      clip->m_ConstantClip.m_Data.Set(data);
    }
    // Curve numbers are stored unchecked, so tests can pass ones the clip does not have.
    for (const auto& [muscle, curve] : muscles) m_Muscle->m_IndexArray[muscle] = curve;
  }
  // Not copyable, because a source holds this object's address and pointers to its members.
  TestClip(const TestClip&) = delete;
  TestClip& operator=(const TestClip&) = delete;

  animation::ClipBindingSource Source() const { return {this, m_Muscle, &m_Bindings}; }
  // Lets a test add bindings after construction, for which the compiled clip then has no curves.
  AnimationClipBindingConstant& Bindings() { return m_Bindings; }

 private:
  kinemo::memory::ChainedAllocator m_Allocator;
  kinemo::ClipMuscleConstant* m_Muscle = nullptr;
  AnimationClipBindingConstant m_Bindings;
};

inline std::vector<animation::ClipBindingSource> Sources(const std::vector<const TestClip*>& clips) {
  std::vector<animation::ClipBindingSource> sources;
  // A null clip becomes an empty source and is not skipped, so the clips behind it keep their
  // index.
  for (const TestClip* clip : clips) sources.push_back(clip != nullptr ? clip->Source() : animation::ClipBindingSource{});
  return sources;
}

}  // namespace binding_set_test
