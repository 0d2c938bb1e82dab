#include "Runtime/Animation/AnimatorPropertyBindings.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/Kinemo/ConstantTransfer.h"
#include "Runtime/Animation/Kinemo/Skeleton.h"
#include "Runtime/Animation/Kinemo/ValueArrayOps.h"
#include "Runtime/Animation/SkeletonRootSearch.h"
#include "Runtime/Animation/TransformBinding.h"
#include "Runtime/Foundation/Math/RotationOrder.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace animation {

namespace {

// The after-load mode that tells an object animation changed its properties.
constexpr int kAfterLoadAnimatedProperties = 16;
constexpr float kConstantTolerance = 0.00001f;
constexpr float kRadiansToDegrees = 57.29577951308232f;

bool IsRotation(uint32_t attribute) { return attribute == kBindTransformRotation || attribute == kBindTransformEuler; }

// The list a transform binding's value sits in: 0 positions, 1 rotations, 2 scales, -1 none.
int ListOf(uint32_t attribute) {
  if (attribute == kBindTransformPosition) return 0;
  if (IsRotation(attribute)) return 1;
  if (attribute == kBindTransformScale) return 2;
  return -1;
}

template <class T>
T* NewArray(uint64_t count, kinemo::memory::Allocator& allocator) {
  if (count == 0) return nullptr;
  void* memory = allocator.Allocate(sizeof(T) * count, alignof(T));
  if (memory == nullptr) return nullptr;
  T* elements = static_cast<T*>(memory);
  for (uint64_t i = 0; i < count; ++i) new (elements + i) T();
  return elements;
}

// A destroyed target unbinds every record that points at it; transform records keep their type so that the
// writers' per-list counters stay aligned.
void OnBoundTargetEvent(void* userData, Object* object, int eventKind) {
  if (eventKind != kObjectEventDestroy) return;
  auto* bindings = static_cast<AnimatorPropertyBindings*>(userData);
  for (uint64_t i = 0; i < bindings->transformCount; ++i)
    if (static_cast<Object*>(bindings->transforms[i].transform) == object) bindings->transforms[i].transform = nullptr;
  for (BoundProperty* list : {bindings->floats, bindings->objectReferences}) {
    const uint64_t count = list == bindings->floats ? bindings->floatCount : bindings->objectReferenceCount;
    for (uint64_t i = 0; i < count; ++i)
      if (list[i].targetObject == object) list[i] = BoundProperty();
  }
}

template <class Each>
void ForEachTarget(const AnimatorPropertyBindings& bindings, Each&& each) {
  for (uint64_t i = 0; i < bindings.transformCount; ++i)
    if (bindings.transforms[i].transform != nullptr) each(*static_cast<Object*>(bindings.transforms[i].transform));
  for (uint64_t i = 0; i < bindings.floatCount; ++i)
    if (bindings.floats[i].targetObject != nullptr) each(*bindings.floats[i].targetObject);
  for (uint64_t i = 0; i < bindings.objectReferenceCount; ++i)
    if (bindings.objectReferences[i].targetObject != nullptr) each(*bindings.objectReferences[i].targetObject);
}

bool Differs(float constant, float current) {
  const float difference = std::fabs(constant - current);
  return !(difference <= kConstantTolerance);
}

bool ConstantDiffers(uint32_t attribute, const float* constant, const Transform& transform) {
  float current[4] = {};
  int count = 3;
  switch (attribute) {
    case kBindTransformPosition: {
      const Vector3f& p = transform.GetLocalPosition();
      current[0] = p.x, current[1] = p.y, current[2] = p.z;
      break;
    }
    case kBindTransformRotation: {
      const Quaternionf& q = transform.GetLocalRotation();
      current[0] = q.x, current[1] = q.y, current[2] = q.z, current[3] = q.w;
      count = 4;
      break;
    }
    case kBindTransformScale: {
      const Vector3f& s = transform.GetLocalScale();
      current[0] = s.x, current[1] = s.y, current[2] = s.z;
      break;
    }
    case kBindTransformEuler: {
      const Vector3f e = QuaternionToEuler(transform.GetLocalRotation(), kOrderZXY) * kRadiansToDegrees;
      current[0] = e.x, current[1] = e.y, current[2] = e.z;
      break;
    }
    default: return false;
  }
  for (int k = 0; k < count; ++k)
    if (Differs(constant[k], current[k])) return true;
  return false;
}

template <class Write>
void WriteProperties(const BoundProperty* properties, uint64_t count, PropertyTargetNotifier notify, Write&& write) {
  Object* pending = nullptr;
  for (uint64_t i = 0; i < count; ++i) {
    const BoundProperty& bound = properties[i];
    if (bound.bindKind == kUnbound || !write(bound, i)) continue;
    Object* target = bound.targetObject;
    if (pending != nullptr && pending != target && notify != nullptr) notify(*pending);
    pending = target;
  }
  if (pending != nullptr && notify != nullptr) notify(*pending);
}

void WriteOne(Transform& transform, int list, const kinemo::float4& value, bool notifying) {
  switch (list) {
    case 0:
      if (notifying) transform.SetLocalPosition(Vector3f(value.x, value.y, value.z));
      else transform.SetLocalPositionDeferred(Vector3f(value.x, value.y, value.z));
      break;
    case 1:
      if (notifying) transform.SetLocalRotation(Normalize(Quaternionf(value.x, value.y, value.z, value.w)));
      else transform.SetLocalRotationDeferred(Quaternionf(value.x, value.y, value.z, value.w));
      break;
    case 2:
      if (notifying) transform.SetLocalScale(Vector3f(value.x, value.y, value.z));
      else transform.SetLocalScaleDeferred(Vector3f(value.x, value.y, value.z));
      break;
    default: break;
  }
}

const kinemo::float4* ListValues(const kinemo::ValueArray& values, int list, uint32_t& count) {
  switch (list) {
    case 0: count = values.m_PositionCount; return values.m_PositionValues.Get();
    case 1: count = values.m_QuaternionCount; return values.m_QuaternionValues.Get();
    case 2: count = values.m_ScaleCount; return values.m_ScaleValues.Get();
    default: count = 0; return nullptr;
  }
}

}  // namespace

uint64_t CountTransformBindingsToKeep(const ControllerBindings& bindings, Transform* const* matched) {
  uint64_t keep = bindings.animatedTransformCount;
  uint64_t constant = 0;
  for (uint64_t i = bindings.animatedTransformCount; i < bindings.transformCount; ++i) {
    const uint32_t attribute = bindings.transformBindings[i].attribute;
    const uint64_t curves = attribute == kBindTransformRotation ? 4 : 3;
    if (constant + curves > bindings.constantValueCount) break;
    const float* values = bindings.constantValues + constant;
    constant += curves;
    if (matched[i] != nullptr && ConstantDiffers(attribute, values, *matched[i])) keep = i + 1;
  }
  return keep;
}

AnimatorPropertyBindings* CreateAnimatorPropertyBindings(const ControllerBindings& set, Transform& root,
                                                         const kinemo::AvatarConstant* avatar,
                                                         const kinemo::ControllerConstant* controller,
                                                         bool allowConstantOptimization,
                                                         kinemo::memory::Allocator& allocator) {
  auto* bindings = kinemo::NewDefault<AnimatorPropertyBindings>(allocator);
  if (bindings == nullptr) return nullptr;
  static const kinemo::AvatarConstant kNoAvatar;
  const kinemo::AvatarConstant& avatarConstant = avatar != nullptr ? *avatar : kNoAvatar;

  // 1-2. The hierarchy by path; each transform binding matches the first transform of its path, unless that
  // is a human bone of a humanoid avatar (the humanoid pose drives those).
  dynamic_array<TransformBindingEntry> entries(kMemTempAlloc);
  CollectTransformBindings(root, kEmptyPathRegister, entries, avatarConstant, true);
  std::unordered_map<uint32_t, size_t> firstOfPath;
  firstOfPath.reserve(entries.size());
  for (size_t e = 0; e < entries.size(); ++e) firstOfPath.emplace(entries[e].pathHash, e);
  const auto entryOf = [&](uint32_t path) -> const TransformBindingEntry* {
    auto it = firstOfPath.find(path);
    return it != firstOfPath.end() ? &entries[it->second] : nullptr;
  };
  const bool humanoid = !avatarConstant.m_Human.IsNull();
  const int32_t* reverse = avatarConstant.m_HumanSkeletonReverseIndexArray.Get();
  const uint32_t reverseCount = reverse != nullptr ? avatarConstant.m_HumanSkeletonReverseIndexCount : 0;
  dynamic_array<Transform*> matched(kMemTempAlloc);
  matched.resize_initialized(set.transformCount, nullptr);
  for (uint64_t t = 0; t < set.transformCount; ++t) {
    const TransformBindingEntry* entry = entryOf(set.transformBindings[t].pathHash);
    if (entry == nullptr) continue;
    const int32_t node = entry->skeletonIndex;
    if (humanoid && node >= 0 && static_cast<uint32_t>(node) < reverseCount && reverse[node] != -1) continue;
    matched[t] = entry->transform;
  }

  // 3-4. The kept transform bindings.
  const uint64_t kept = allowConstantOptimization ? CountTransformBindingsToKeep(set, matched.data()) : set.transformCount;
  bindings->allConstantsMatchDefaults = allowConstantOptimization && kept == set.animatedTransformCount;
  bindings->transforms = NewArray<BoundTransform>(kept, allocator);
  bindings->transformCount = bindings->transforms != nullptr ? kept : 0;
  int32_t counters[3] = {};
  for (uint64_t t = 0; t < bindings->transformCount; ++t) {
    const uint32_t attribute = set.transformBindings[t].attribute;
    const int list = ListOf(attribute);
    const int32_t index = list >= 0 ? counters[list]++ : -1;
    BoundTransform& bound = bindings->transforms[t];
    bound.bindType = static_cast<int32_t>(attribute);
    bound.transform = matched[t];
    if (bound.transform == nullptr) continue;
    bindings->changeMask |= kChangedPosition | kChangedRotation;
    if (attribute == kBindTransformScale) bindings->changeMask |= kChangedScale;
    if (bound.transform->GetCachedClassID() == kClassIDRectTransform) bindings->usesRectTransforms = true;
    if (bound.transform == &root) {
      if (list == 0) bindings->rootPositionIndex = index;
      if (list == 1) bindings->rootRotationIndex = index;
      if (list == 2) bindings->rootScaleIndex = index;
    }
  }
  if (root.GetCachedClassID() == kClassIDRectTransform) bindings->usesRectTransforms = true;

  // 5. Floats and object references on the transform of their path.
  PropertyBindingCache* cache = GetPropertyBindingCache();
  bindings->floats = NewArray<BoundProperty>(set.floatCount, allocator);
  bindings->floatCount = bindings->floats != nullptr ? set.floatCount : 0;
  bindings->objectReferences = NewArray<BoundProperty>(set.objectReferenceCount, allocator);
  bindings->objectReferenceCount = bindings->objectReferences != nullptr ? set.objectReferenceCount : 0;
  for (uint64_t f = 0; f < bindings->floatCount && cache != nullptr; ++f)
    if (const TransformBindingEntry* entry = entryOf(set.floatBindings[f].path))
      cache->BindGeneric(set.floatBindings[f], *entry->transform, bindings->floats[f]);
  for (uint64_t r = 0; r < bindings->objectReferenceCount && cache != nullptr; ++r)
    if (const TransformBindingEntry* entry = entryOf(set.objectReferenceBindings[r].path))
      cache->BindObjectReference(set.objectReferenceBindings[r], *entry->transform, bindings->objectReferences[r]);

  // 6. The value set.
  AnimatorValueSet& values = bindings->values;
  const kinemo::ValueArrayConstant* setConstant = set.animationSet != nullptr ? set.animationSet->m_ValueConstant : nullptr;
  values.avatar = avatar;
  values.controller = controller;
  values.setValueConstant = setConstant;
  const uint64_t setCount = setConstant != nullptr ? setConstant->m_Count : 0;
  const uint64_t dropped = set.transformCount - bindings->transformCount;
  const uint32_t valueCount = static_cast<uint32_t>(setCount >= dropped ? setCount - dropped : 0);
  values.valueConstant = setConstant != nullptr ? kinemo::CopyValueArrayConstant(setConstant, valueCount, allocator)
                                                : kinemo::CreateValueArrayConstant(kinemo::kLastType, 0, allocator);
  values.defaults = kinemo::CreateValueArray(values.valueConstant, allocator);

  const kinemo::Skeleton* skeleton = avatarConstant.m_AvatarSkeleton.Get();
  if (skeleton != nullptr && skeleton->m_Count > 0) {
    values.nodeValueIndices = NewArray<NodeValueIndices>(skeleton->m_Count, allocator);
    values.nodeCount = values.nodeValueIndices != nullptr ? skeleton->m_Count : 0;
    int32_t lists[3] = {};
    for (uint64_t t = 0; t < bindings->transformCount && values.nodeCount > 0; ++t) {
      const int list = ListOf(set.transformBindings[t].attribute);
      if (list < 0) continue;
      const int32_t index = lists[list]++;
      const int32_t node = kinemo::FindSkeletonNode(*skeleton, set.transformBindings[t].pathHash);
      if (node < 0 || static_cast<uint64_t>(node) >= values.nodeCount) continue;
      NodeValueIndices& indices = values.nodeValueIndices[node];
      (list == 0 ? indices.position : list == 1 ? indices.rotation : indices.scale) = index;
    }
  }

  if (controller != nullptr && controller->m_LayerCount > 0) {
    values.layerIncludesRootMotion = NewArray<bool>(controller->m_LayerCount, allocator);
    values.layerCount = values.layerIncludesRootMotion != nullptr ? controller->m_LayerCount : 0;
    uint32_t rootMotionID = 0;
    const int32_t rootBone = avatarConstant.m_RootMotionBoneIndex;
    if (skeleton != nullptr && rootBone >= 0 && static_cast<uint32_t>(rootBone) < skeleton->m_Count &&
        !skeleton->m_ID.IsNull())
      rootMotionID = skeleton->m_ID[static_cast<uint32_t>(rootBone)];
    for (uint32_t layer = 0; layer < values.layerCount; ++layer) {
      const kinemo::LayerConstant* constant = kinemo::ElementOf(controller->m_LayerArray, controller->m_LayerCount, layer);
      const kinemo::SkeletonMask* mask = constant != nullptr ? constant->m_SkeletonMask.Get() : nullptr;
      bool includes = mask == nullptr || mask->m_Count == 0 || mask->m_Data.IsNull();
      for (uint32_t e = 0; !includes && e < mask->m_Count; ++e)
        includes = mask->m_Data[e].m_PathHash == rootMotionID && mask->m_Data[e].m_Weight > 0;
      values.layerIncludesRootMotion[layer] = includes;
    }
  }

  // The destroy callbacks, one per distinct target.
  ForEachTarget(*bindings, [bindings](Object& target) {
    if (!target.HasEventCallback(&OnBoundTargetEvent, bindings)) target.AddEventCallback(&OnBoundTargetEvent, bindings);
  });

  // Defaults: the objects' current values, then the parameters' defaults where animator curves drive them.
  kinemo::ValueArray* defaults = values.defaults;
  if (defaults == nullptr) return bindings;
  int32_t lists[3] = {};
  for (uint64_t t = 0; t < bindings->transformCount; ++t) {
    const BoundTransform& bound = bindings->transforms[t];
    const int list = ListOf(static_cast<uint32_t>(bound.bindType));
    if (list < 0) continue;
    const uint32_t index = static_cast<uint32_t>(lists[list]++);
    if (bound.transform == nullptr) continue;
    const Transform& transform = *bound.transform;
    if (list == 0 && index < defaults->m_PositionCount) {
      const Vector3f& p = transform.GetLocalPosition();
      defaults->m_PositionValues[index] = kinemo::float4(p.x, p.y, p.z, 0);
    } else if (list == 1 && index < defaults->m_QuaternionCount) {
      const Quaternionf& q = transform.GetLocalRotation();
      defaults->m_QuaternionValues[index] = kinemo::float4(q.x, q.y, q.z, q.w);
    } else if (list == 2 && index < defaults->m_ScaleCount) {
      const Vector3f& s = transform.GetLocalScale();
      defaults->m_ScaleValues[index] = kinemo::float4(s.x, s.y, s.z, 1);
    }
  }
  for (uint64_t f = 0; f < bindings->floatCount && f < defaults->m_FloatCount; ++f)
    if (bindings->floats[f].bindKind != kUnbound) defaults->m_FloatValues[f] = GetBoundFloat(bindings->floats[f]);
  for (uint64_t r = 0; r < bindings->objectReferenceCount && r < defaults->m_IntCount; ++r)
    if (bindings->objectReferences[r].bindKind != kUnbound)
      defaults->m_IntValues[r] = GetBoundObjectReference(bindings->objectReferences[r]);
  const kinemo::AnimationSet* animationSet = set.animationSet;
  if (controller != nullptr && animationSet != nullptr && !controller->m_Values.IsNull() &&
      !controller->m_DefaultValues.IsNull()) {
    const kinemo::ValueArrayConstant& parameters = *controller->m_Values;
    const kinemo::ValueArray& parameterDefaults = *controller->m_DefaultValues;
    for (uint32_t p = 0; p < animationSet->m_ValueCount && p < parameters.m_Count; ++p) {
      const int32_t f = animationSet->m_ValueMap[p];
      if (f < 0 || static_cast<uint32_t>(f) >= defaults->m_FloatCount) continue;
      const kinemo::ValueConstant& parameter = parameters.m_ValueArray[p];
      if (parameter.m_Type != kinemo::kFloatType || parameter.m_Index >= parameterDefaults.m_FloatCount) continue;
      defaults->m_FloatValues[static_cast<uint32_t>(f)] = parameterDefaults.m_FloatValues[parameter.m_Index];
    }
  }
  return bindings;
}

void DestroyAnimatorPropertyBindings(AnimatorPropertyBindings* bindings, kinemo::memory::Allocator& allocator) {
  if (bindings == nullptr) return;
  ForEachTarget(*bindings, [bindings](Object& target) {
    if (target.HasEventCallback(&OnBoundTargetEvent, bindings)) target.RemoveEventCallback(&OnBoundTargetEvent, bindings);
  });
  AnimatorValueSet& values = bindings->values;
  kinemo::DestroyValueArray(values.defaults, allocator);
  kinemo::DestroyValueArrayConstant(values.valueConstant, allocator);
  allocator.Deallocate(values.nodeValueIndices);
  allocator.Deallocate(values.layerIncludesRootMotion);
  allocator.Deallocate(bindings->transforms);
  allocator.Deallocate(bindings->floats);
  allocator.Deallocate(bindings->objectReferences);
  allocator.Deallocate(bindings);
}

void WriteTransformValues(const AnimatorPropertyBindings& bindings, const kinemo::ValueArray& values,
                          const Transform* skipTransform) {
  uint32_t counters[3] = {};
  for (uint64_t t = 0; t < bindings.transformCount; ++t) {
    const BoundTransform& bound = bindings.transforms[t];
    const int list = ListOf(static_cast<uint32_t>(bound.bindType));
    if (list < 0) continue;
    const uint32_t index = counters[list]++;
    if (bound.transform == nullptr || bound.transform == skipTransform) continue;
    uint32_t count = 0;
    const kinemo::float4* source = ListValues(values, list, count);
    if (source == nullptr || index >= count) continue;
    WriteOne(*bound.transform, list, source[index], bindings.usesRectTransforms);
  }
}

bool RootNeedsWrite(const AnimatorPropertyBindings& bindings, bool rootMotionApplied) {
  if (rootMotionApplied) return bindings.rootScaleIndex != -1;
  return bindings.rootPositionIndex != -1 || bindings.rootRotationIndex != -1 || bindings.rootScaleIndex != -1;
}

void WriteRootTransformValues(const AnimatorPropertyBindings& bindings, const kinemo::ValueArray& values,
                              Transform& root, bool rootMotionApplied) {
  const int32_t indices[3] = {rootMotionApplied ? -1 : bindings.rootPositionIndex,
                              rootMotionApplied ? -1 : bindings.rootRotationIndex, bindings.rootScaleIndex};
  for (int list : {2, 0, 1}) {
    if (indices[list] < 0) continue;
    uint32_t count = 0;
    const kinemo::float4* source = ListValues(values, list, count);
    if (source != nullptr && static_cast<uint32_t>(indices[list]) < count)
      WriteOne(root, list, source[indices[list]], bindings.usesRectTransforms);
  }
  SendTransformChanges(root);
}

void SendTransformChanges(Transform& transform) { transform.FlushPendingChanges(); }

void NotifyAnimatedTarget(Object& target) { target.AfterLoad(kAfterLoadAnimatedProperties); }

void WriteFloatProperties(const AnimatorPropertyBindings& bindings, const kinemo::ValueArray& values,
                          PropertyTargetNotifier notify) {
  const float* source = values.m_FloatValues.Get();
  const uint64_t count = std::min<uint64_t>(bindings.floatCount, source != nullptr ? values.m_FloatCount : 0);
  WriteProperties(bindings.floats, count, notify, [&](const BoundProperty& bound, uint64_t i) {
    return SetBoundFloat(bound, source[i]);
  });
}

void WriteObjectReferenceProperties(const AnimatorPropertyBindings& bindings, const kinemo::ValueArray& values,
                                    PropertyTargetNotifier notify) {
  const int32_t* source = values.m_IntValues.Get();
  const uint64_t count = std::min<uint64_t>(bindings.objectReferenceCount, source != nullptr ? values.m_IntCount : 0);
  WriteProperties(bindings.objectReferences, count, notify,
                  [&](const BoundProperty& bound, uint64_t i) { return SetBoundObjectReference(bound, source[i]); });
}

}  // namespace animation
