/*
 * Ties the values an animator computes to the scene: it turns a controller's bindings into records
 * of target transforms and properties, a value layout and an array of defaults, and later writes
 * evaluated values back through those records. One creator finds its targets by walking the
 * transform hierarchy, the other by the avatar's skeleton; both share the steps for properties,
 * value layout and property defaults. Records and values are matched by order alone, so each walk
 * over the transform bindings counts positions, rotations and scales in the same way. The bindings
 * register their own address with the targets, so they must stay in place until the destroy
 * function has run.
 */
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

// Quaternion and Euler bindings share the rotation list, so both advance the same counter and both
// have a quaternion as their default.
bool IsRotation(uint32_t attribute) { return attribute == kBindTransformRotation || attribute == kBindTransformEuler; }

// The list a transform binding's value sits in: 0 positions, 1 rotations, 2 scales, -1 none.
int ListOf(uint32_t attribute) {
  if (attribute == kBindTransformPosition) return 0;
  if (IsRotation(attribute)) return 1;
  if (attribute == kBindTransformScale) return 2;
  return -1;
}

// Gives null both for a count of zero and for a failed allocation. Callers therefore take their
// stored count from the pointer and fall back to 0, which keeps later loops off a null array. The
// arrays are given back by Deallocate alone, without destructor calls, so T must own nothing that
// needs one.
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
  // Only the pointer is cleared. Removing the record would move the following ones to other value
  // indices, since the writers count records, bound or not.
  for (uint64_t i = 0; i < bindings->transformCount; ++i)
    if (static_cast<Object*>(bindings->transforms[i].transform) == object) bindings->transforms[i].transform = nullptr;
  // A property record is reset in its slot for the same reason: record i reads float or integer
  // value i. Both lists have to be searched, as one object may be the target of several records.
  for (BoundProperty* list : {bindings->floats, bindings->objectReferences}) {
    const uint64_t count = list == bindings->floats ? bindings->floatCount : bindings->objectReferenceCount;
    for (uint64_t i = 0; i < count; ++i)
      if (list[i].targetObject == object) list[i] = BoundProperty();
  }
}

// Calls back once per bound record, not once per object: a transform with position and rotation
// bindings is visited twice. Callers must allow for such repeats, which is why they ask
// HasEventCallback before adding or removing.
template <class Each>
void ForEachTarget(const AnimatorPropertyBindings& bindings, Each&& each) {
  for (uint64_t i = 0; i < bindings.transformCount; ++i)
    if (bindings.transforms[i].transform != nullptr) each(*static_cast<Object*>(bindings.transforms[i].transform));
  for (uint64_t i = 0; i < bindings.floatCount; ++i)
    if (bindings.floats[i].targetObject != nullptr) each(*bindings.floats[i].targetObject);
  for (uint64_t i = 0; i < bindings.objectReferenceCount; ++i)
    if (bindings.objectReferences[i].targetObject != nullptr) each(*bindings.objectReferences[i].targetObject);
}

// The test is written as a negated "within tolerance" so that a NaN on either side counts as a
// difference and the binding is kept. With 0.5 against 0.500005 the gap is below 0.00001 and the
// values are the same; 0.5 against 0.5001 differs.
bool Differs(float constant, float current) {
  const float difference = std::fabs(constant - current);
  return !(difference <= kConstantTolerance);
}

// The current value of a transform binding from a local frame, as its constant values are laid out.
int CurrentValues(uint32_t attribute, const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale,
                  float* current) {
  switch (attribute) {
    case kBindTransformPosition:
      current[0] = position.x, current[1] = position.y, current[2] = position.z;
      return 3;
    // Compared component by component, so a quaternion and its negation count as different
    // although they turn the same way. That only keeps a binding that could have been dropped.
    case kBindTransformRotation:
      current[0] = rotation.x, current[1] = rotation.y, current[2] = rotation.z, current[3] = rotation.w;
      return 4;
    case kBindTransformScale:
      current[0] = scale.x, current[1] = scale.y, current[2] = scale.z;
      return 3;
    case kBindTransformEuler: {
      // Euler constants are compared in degrees in ZXY order, so the radians are scaled first:
      // 1.5708 becomes about 90.
      const Vector3f e = QuaternionToEuler(rotation, kOrderZXY) * kRadiansToDegrees;
      current[0] = e.x, current[1] = e.y, current[2] = e.z;
      return 3;
    }
    default: return 0;
  }
}

// currentOf(i, attribute, current) gives the count of current values of transform binding i, 0 for none.
template <class CurrentOf>
uint64_t CountToKeep(const ControllerBindings& bindings, CurrentOf&& currentOf) {
  // Animated bindings come first and are kept unconditionally; the constant ones follow. The
  // result is the length of a prefix, one past the last constant that differs from its current
  // value. With 2 animated bindings out of 5 and only binding 3 differing, it is 4: binding 2
  // stays although it matches, and just binding 4 is dropped.
  uint64_t keep = bindings.animatedTransformCount;
  uint64_t constant = 0;
  for (uint64_t i = bindings.animatedTransformCount; i < bindings.transformCount; ++i) {
    const uint32_t attribute = bindings.transformBindings[i].attribute;
    // The constants are packed without gaps, four floats for a quaternion and three for the
    // others, Euler included. A position, a quaternion and a scale start at 0, 3 and 7 and end at
    // 10.
    const uint64_t curves = attribute == kBindTransformRotation ? 4 : 3;
    if (constant + curves > bindings.constantValueCount) break;
    const float* values = bindings.constantValues + constant;
    // Advanced before the current value is asked for, so a binding without a target still uses up
    // its floats and the next one reads from the right place.
    constant += curves;
    float current[4] = {};
    const int count = currentOf(i, attribute, current);
    for (int k = 0; k < count; ++k)
      if (Differs(values[k], current[k])) {
        // The break leaves only the component loop. Later bindings are still examined, and a later
        // difference raises the count further.
        keep = i + 1;
        break;
      }
  }
  return keep;
}

// Notifies once per run of neighbouring records with the same target, after the last write of the
// run. Targets A, A, B give one call for A when B is reached and one for B after the loop; A, B, A
// would notify A twice. Records that are unbound, or whose write returns false, neither notify nor
// end a run.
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

// The list number picks the property, and notifying picks between the immediate and the deferred
// setter. The immediate path normalizes the quaternion first, as blended components need not have
// unit length; the deferred path hands them on as they come.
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

// The count is reported even when the array pointer is null, so callers have to check both the
// pointer and their index against the count.
const kinemo::float4* ListValues(const kinemo::ValueArray& values, int list, uint32_t& count) {
  switch (list) {
    case 0: count = values.m_PositionCount; return values.m_PositionValues.Get();
    case 1: count = values.m_QuaternionCount; return values.m_QuaternionValues.Get();
    case 2: count = values.m_ScaleCount; return values.m_ScaleValues.Get();
    default: count = 0; return nullptr;
  }
}

}  // namespace

// matched must hold one entry per transform binding of the set. A null entry yields no current
// values, so it never extends the kept range by itself, but it still stays when a later binding
// differs.
uint64_t CountTransformBindingsToKeep(const ControllerBindings& bindings, Transform* const* matched) {
  return CountToKeep(bindings, [matched](uint64_t i, uint32_t attribute, float* current) {
    if (matched[i] == nullptr) return 0;
    const Transform& transform = *matched[i];
    return CurrentValues(attribute, transform.GetLocalPosition(), transform.GetLocalRotation(),
                         transform.GetLocalScale(), current);
  });
}

namespace {

// Stands in one shared, default-constructed avatar for a missing one, so callers can read its
// members without a null test. They still have to check the skeleton and arrays inside it.
const kinemo::AvatarConstant& AvatarOrNone(const kinemo::AvatarConstant* avatar) {
  static const kinemo::AvatarConstant kNoAvatar;
  return avatar != nullptr ? *avatar : kNoAvatar;
}

// Binds the set's floats and object references, each to the transform pathTransform gives for its path.
template <class PathTransform>
void BindProperties(AnimatorPropertyBindings& bindings, const ControllerBindings& set, PathTransform&& pathTransform,
                    kinemo::memory::Allocator& allocator) {
  PropertyBindingCache* cache = GetPropertyBindingCache();
  bindings.floats = NewArray<BoundProperty>(set.floatCount, allocator);
  bindings.floatCount = bindings.floats != nullptr ? set.floatCount : 0;
  bindings.objectReferences = NewArray<BoundProperty>(set.objectReferenceCount, allocator);
  bindings.objectReferenceCount = bindings.objectReferences != nullptr ? set.objectReferenceCount : 0;
  // The arrays and counts are already in place here, so without a cache the records still exist in
  // their default state and keep their positions. The same holds for a record whose path has no
  // transform.
  if (cache == nullptr) return;
  for (uint64_t f = 0; f < bindings.floatCount; ++f)
    if (Transform* transform = pathTransform(set.floatBindings[f].path))
      cache->BindGeneric(set.floatBindings[f], *transform, bindings.floats[f]);
  for (uint64_t r = 0; r < bindings.objectReferenceCount; ++r)
    if (Transform* transform = pathTransform(set.objectReferenceBindings[r].path))
      cache->BindObjectReference(set.objectReferenceBindings[r], *transform, bindings.objectReferences[r]);
}

// The value set for keptTransforms kept transform bindings: the cut layout, its defaults array (filled
// later), the skeleton nodes' value indices and the layers' root-motion flags.
void BuildValueSet(AnimatorPropertyBindings& bindings, const ControllerBindings& set, uint64_t keptTransforms,
                   const kinemo::AvatarConstant* avatar, const kinemo::ControllerConstant* controller,
                   kinemo::memory::Allocator& allocator) {
  AnimatorValueSet& values = bindings.values;
  const kinemo::AvatarConstant& avatarConstant = AvatarOrNone(avatar);
  const kinemo::ValueArrayConstant* setConstant = set.animationSet != nullptr ? set.animationSet->m_ValueConstant : nullptr;
  values.avatar = avatar;
  values.controller = controller;
  values.setValueConstant = setConstant;
  const uint64_t setCount = setConstant != nullptr ? setConstant->m_Count : 0;
  // The layout shrinks by one value for each transform binding not kept: 12 values with 3 of 5
  // transform bindings kept leave 10. The minimum and the comparison in the next step stop the
  // unsigned subtractions from wrapping round.
  const uint64_t dropped = set.transformCount - std::min(keptTransforms, set.transformCount);
  const uint32_t valueCount = static_cast<uint32_t>(setCount >= dropped ? setCount - dropped : 0);
  values.valueConstant = setConstant != nullptr ? kinemo::CopyValueArrayConstant(setConstant, valueCount, allocator)
                                                : kinemo::CreateValueArrayConstant(kinemo::kLastType, 0, allocator);
  values.defaults = kinemo::CreateValueArray(values.valueConstant, allocator);

  const kinemo::Skeleton* skeleton = avatarConstant.m_AvatarSkeleton.Get();
  if (skeleton != nullptr && skeleton->m_Count > 0) {
    values.nodeValueIndices = NewArray<NodeValueIndices>(skeleton->m_Count, allocator);
    values.nodeCount = values.nodeValueIndices != nullptr ? skeleton->m_Count : 0;
    // One running index per list. Bindings in the order position, position, rotation, scale get
    // the indices 0, 1, 0 and 0.
    int32_t lists[3] = {};
    for (uint64_t t = 0; t < keptTransforms && t < set.transformCount && values.nodeCount > 0; ++t) {
      const int list = ListOf(set.transformBindings[t].attribute);
      if (list < 0) continue;
      // Taken before the node is looked up, so a binding whose path is not in the skeleton still
      // uses its index and the following ones stay aligned with the value array. If two bindings
      // of one list name the same node, the later index replaces the earlier.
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
    // Stays 0 when the avatar names no valid root motion bone; a mask then matches only through an
    // entry whose path hash is 0.
    uint32_t rootMotionID = 0;
    const int32_t rootBone = avatarConstant.m_RootMotionBoneIndex;
    if (skeleton != nullptr && rootBone >= 0 && static_cast<uint32_t>(rootBone) < skeleton->m_Count &&
        !skeleton->m_ID.IsNull())
      rootMotionID = skeleton->m_ID[static_cast<uint32_t>(rootBone)];
    for (uint32_t layer = 0; layer < values.layerCount; ++layer) {
      const kinemo::LayerConstant* constant = kinemo::ElementOf(controller->m_LayerArray, controller->m_LayerCount, layer);
      const kinemo::SkeletonMask* mask = constant != nullptr ? constant->m_SkeletonMask.Get() : nullptr;
      // A layer without a mask, or with an empty one, includes root motion. Otherwise the mask
      // needs an entry for the root motion bone with a weight above 0. The loop below tests
      // includes first, and this also keeps it from reading through a null mask.
      bool includes = mask == nullptr || mask->m_Count == 0 || mask->m_Data.IsNull();
      for (uint32_t e = 0; !includes && e < mask->m_Count; ++e)
        includes = mask->m_Data[e].m_PathHash == rootMotionID && mask->m_Data[e].m_Weight > 0;
      values.layerIncludesRootMotion[layer] = includes;
    }
  }
}

// Has to run after the records are filled, as it registers only with targets found in them. The
// address of the bindings is the callback's user data, and one registration per object is enough
// because the callback searches all records.
void WatchTargets(AnimatorPropertyBindings& bindings) {
  AnimatorPropertyBindings* self = &bindings;
  ForEachTarget(bindings, [self](Object& target) {
    if (!target.HasEventCallback(&OnBoundTargetEvent, self)) target.AddEventCallback(&OnBoundTargetEvent, self);
  });
}

// Indices beyond the array are ignored. The cast only undoes the const that ListValues adds; the
// defaults passed in are themselves writable.
void SetDefault(kinemo::ValueArray& defaults, int list, uint32_t index, const kinemo::float4& value) {
  uint32_t count = 0;
  const kinemo::float4* values = ListValues(defaults, list, count);
  if (values != nullptr && index < count) const_cast<kinemo::float4*>(values)[index] = value;
}

// The bound properties' current values, then the parameters' defaults where animator curves drive them.
void FillPropertyDefaults(AnimatorPropertyBindings& bindings, const ControllerBindings& set,
                          const kinemo::ControllerConstant* controller) {
  kinemo::ValueArray* defaults = bindings.values.defaults;
  if (defaults == nullptr) return;
  // Property f owns float value f and reference r owns integer value r. Unbound records are
  // skipped, so their defaults remain as the array was created.
  for (uint64_t f = 0; f < bindings.floatCount && f < defaults->m_FloatCount; ++f)
    if (bindings.floats[f].bindKind != kUnbound) defaults->m_FloatValues[f] = GetBoundFloat(bindings.floats[f]);
  for (uint64_t r = 0; r < bindings.objectReferenceCount && r < defaults->m_IntCount; ++r)
    if (bindings.objectReferences[r].bindKind != kUnbound)
      defaults->m_IntValues[r] = GetBoundObjectReference(bindings.objectReferences[r]);
  const kinemo::AnimationSet* animationSet = set.animationSet;
  if (controller == nullptr || animationSet == nullptr || controller->m_Values.IsNull() ||
      controller->m_DefaultValues.IsNull())
    return;
  const kinemo::ValueArrayConstant& parameters = *controller->m_Values;
  const kinemo::ValueArray& parameterDefaults = *controller->m_DefaultValues;
  // Runs after the property values on purpose, since a parameter's default replaces what was read
  // for that float. If entry 2 of the value map is 5 and parameter 2 is a float with index 1,
  // float value 5 takes the parameter default at 1. A negative entry means that no curve drives
  // the parameter.
  for (uint32_t p = 0; p < animationSet->m_ValueCount && p < parameters.m_Count; ++p) {
    const int32_t f = animationSet->m_ValueMap[p];
    if (f < 0 || static_cast<uint32_t>(f) >= defaults->m_FloatCount) continue;
    const kinemo::ValueConstant& parameter = parameters.m_ValueArray[p];
    if (parameter.m_Type != kinemo::kFloatType || parameter.m_Index >= parameterDefaults.m_FloatCount) continue;
    defaults->m_FloatValues[static_cast<uint32_t>(f)] = parameterDefaults.m_FloatValues[parameter.m_Index];
  }
}

}  // namespace

// Returns null only when the bindings object itself cannot be allocated; a failed array just ends
// up with a count of 0. The caller owns the result and must release it through
// DestroyAnimatorPropertyBindings with the same allocator.
AnimatorPropertyBindings* CreateAnimatorPropertyBindings(const ControllerBindings& set, Transform& root,
                                                         const kinemo::AvatarConstant* avatar,
                                                         const kinemo::ControllerConstant* controller,
                                                         bool allowConstantOptimization,
                                                         kinemo::memory::Allocator& allocator) {
  auto* bindings = kinemo::NewDefault<AnimatorPropertyBindings>(allocator);
  if (bindings == nullptr) return nullptr;
  const kinemo::AvatarConstant& avatarConstant = AvatarOrNone(avatar);

  // The hierarchy by path; each transform binding matches the first transform of its path, unless that is a
  // human bone of a humanoid avatar (the humanoid pose drives those).
  dynamic_array<TransformBindingEntry> entries(kMemTempAlloc);
  CollectTransformBindings(root, kEmptyPathRegister, entries, avatarConstant, true);
  std::unordered_map<uint32_t, size_t> firstOfPath;
  firstOfPath.reserve(entries.size());
  // emplace does not overwrite, so when entries 3 and 7 have the same path hash, 3 stays. The map
  // stores positions in entries, and entryOf returns pointers into it, so entries must not grow
  // after this.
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
    // The human bone keeps a null match but not a lost slot: its record is still made below and
    // counted. Properties on the same bone are looked up separately through entryOf and do bind.
    if (humanoid && node >= 0 && static_cast<uint32_t>(node) < reverseCount && reverse[node] != -1) continue;
    matched[t] = entry->transform;
  }

  // The kept transform bindings.
  const uint64_t kept = allowConstantOptimization ? CountTransformBindingsToKeep(set, matched.data()) : set.transformCount;
  // True when no constant binding had to be kept, which includes a set that has none.
  bindings->allConstantsMatchDefaults = allowConstantOptimization && kept == set.animatedTransformCount;
  bindings->transforms = NewArray<BoundTransform>(kept, allocator);
  bindings->transformCount = bindings->transforms != nullptr ? kept : 0;
  int32_t counters[3] = {};
  for (uint64_t t = 0; t < bindings->transformCount; ++t) {
    const uint32_t attribute = set.transformBindings[t].attribute;
    const int list = ListOf(attribute);
    // Counted for unmatched bindings too, so the root indices recorded below agree with the
    // indices the writers arrive at.
    const int32_t index = list >= 0 ? counters[list]++ : -1;
    BoundTransform& bound = bindings->transforms[t];
    bound.bindType = static_cast<int32_t>(attribute);
    bound.transform = matched[t];
    if (bound.transform == nullptr) continue;
    // Any bound transform marks position and rotation together, whichever its binding drives;
    // scale is marked only by a scale binding.
    bindings->changeMask |= kChangedPosition | kChangedRotation;
    if (attribute == kBindTransformScale) bindings->changeMask |= kChangedScale;
    if (bound.transform->GetCachedClassID() == kClassIDRectTransform) bindings->usesRectTransforms = true;
    if (bound.transform == &root) {
      if (list == 0) bindings->rootPositionIndex = index;
      if (list == 1) bindings->rootRotationIndex = index;
      if (list == 2) bindings->rootScaleIndex = index;
    }
  }
  // The root counts even when no binding drives it. A single RectTransform among the targets
  // switches every transform write of these bindings to the immediate setters.
  if (root.GetCachedClassID() == kClassIDRectTransform) bindings->usesRectTransforms = true;

  BindProperties(*bindings, set, [&](uint32_t path) -> Transform* {
    const TransformBindingEntry* entry = entryOf(path);
    return entry != nullptr ? entry->transform : nullptr;
  }, allocator);
  // Passes the count of records actually made rather than kept, so if their allocation failed, the
  // value layout is cut to match.
  BuildValueSet(*bindings, set, bindings->transformCount, avatar, controller, allocator);
  WatchTargets(*bindings);

  // Defaults: the bound transforms' current local frames.
  if (bindings->values.defaults != nullptr) {
    uint32_t lists[3] = {};
    for (uint64_t t = 0; t < bindings->transformCount; ++t) {
      const BoundTransform& bound = bindings->transforms[t];
      const int list = ListOf(static_cast<uint32_t>(bound.bindType));
      if (list < 0) continue;
      const uint32_t index = lists[list]++;
      if (bound.transform == nullptr) continue;
      // Reads the scene as it is at this moment. Whatever pose the transforms hold now, including
      // one left by an earlier animation, becomes the default.
      const Vector3f& p = bound.transform->GetLocalPosition();
      const Quaternionf& q = bound.transform->GetLocalRotation();
      const Vector3f& s = bound.transform->GetLocalScale();
      const kinemo::float4 value = list == 0 ? kinemo::float4(p.x, p.y, p.z, 0)
                                   : list == 1 ? kinemo::float4(q.x, q.y, q.z, q.w)
                                               : kinemo::float4(s.x, s.y, s.z, 1);
      SetDefault(*bindings->values.defaults, list, index, value);
    }
  }
  FillPropertyDefaults(*bindings, set, controller);
  return bindings;
}

// Works without walking the hierarchy: paths are resolved to skeleton nodes, and constants are
// compared with the avatar's pose instead of live transforms. The change mask, the root indices
// and the RectTransform flag are not set on this route. Ownership and failure are as for the other
// creator.
AnimatorPropertyBindings* CreateAnimatorPropertyBindingsOptimized(const ControllerBindings& set, Transform& root,
                                                                  const kinemo::AvatarConstant* avatar,
                                                                  const kinemo::ControllerConstant* controller,
                                                                  const AvatarTransformBinding& exposed,
                                                                  bool allowConstantOptimization,
                                                                  kinemo::memory::Allocator& allocator) {
  (void)root;
  auto* bindings = kinemo::NewDefault<AnimatorPropertyBindings>(allocator);
  if (bindings == nullptr) return nullptr;
  const kinemo::AvatarConstant& avatarConstant = AvatarOrNone(avatar);
  const kinemo::Skeleton* skeleton = avatarConstant.m_AvatarSkeleton.Get();
  const kinemo::SkeletonPose* pose = avatarConstant.m_AvatarSkeletonPose.Get();
  const uint32_t nodes = skeleton != nullptr ? skeleton->m_Count : 0;
  const auto nodeOf = [&](uint32_t path) {
    const int32_t node = skeleton != nullptr ? kinemo::FindSkeletonNode(*skeleton, path) : -1;
    return node >= 0 && static_cast<uint32_t>(node) < nodes ? node : -1;
  };
  const auto poseOf = [&](int32_t node) -> const kinemo::xform* {
    if (pose == nullptr || node < 0 || static_cast<uint32_t>(node) >= pose->m_Count || pose->m_X.IsNull()) return nullptr;
    return &pose->m_X[static_cast<uint32_t>(node)];
  };

  // The kept count against the avatar's own pose; no transform records, the pose takes the values.
  const uint64_t kept = !allowConstantOptimization ? set.transformCount
                        : CountToKeep(set, [&](uint64_t i, uint32_t attribute, float* current) {
                            const kinemo::xform* x = poseOf(nodeOf(set.transformBindings[i].pathHash));
                            if (x == nullptr) return 0;
                            return CurrentValues(attribute, Vector3f(x->t.x, x->t.y, x->t.z),
                                                 Quaternionf(x->q.x, x->q.y, x->q.z, x->q.w),
                                                 Vector3f(x->s.x, x->s.y, x->s.z), current);
                          });
  bindings->allConstantsMatchDefaults = allowConstantOptimization && kept == set.animatedTransformCount;

  // Properties bind to the exposed transform standing for their path's node.
  BindProperties(*bindings, set, [&](uint32_t path) -> Transform* {
    const int32_t node = nodeOf(path);
    if (node < 0) return nullptr;
    // Only exposed transforms can be targets here, so a property on a node that is not exposed
    // stays unbound.
    for (uint64_t e = 0; e < exposed.exposedCount; ++e)
      if (exposed.exposed[e].nameIndex == node) return exposed.exposed[e].transform;
    return nullptr;
  }, allocator);

  // Which exposed transforms a scale curve reaches: its node or a non-human ancestor carries one.
  if (exposed.exposedCount > 0) {
    bindings->exposedScaleAnimated = NewArray<bool>(exposed.exposedCount, allocator);
    bindings->exposedCount = bindings->exposedScaleAnimated != nullptr ? exposed.exposedCount : 0;
  }
  if (bindings->exposedCount > 0 && nodes > 0) {
    dynamic_array<uint8_t> marked(kMemTempAlloc);
    marked.resize_initialized(nodes, 0);
    // Goes over all transform bindings, not just the kept ones, so a constant scale that was
    // dropped still marks its node.
    for (uint64_t t = 0; t < set.transformCount; ++t)
      if (set.transformBindings[t].attribute == kBindTransformScale) {
        const int32_t node = nodeOf(set.transformBindings[t].pathHash);
        if (node >= 0) marked[static_cast<uint32_t>(node)] = 1;
      }
    const int32_t* reverse = avatarConstant.m_HumanSkeletonReverseIndexArray.Get();
    const uint32_t reverseCount = reverse != nullptr ? avatarConstant.m_HumanSkeletonReverseIndexCount : 0;
    // A single forward pass is enough only if parents come before their children in the node
    // array. A human node is cleared and so stops the mark: in the chain 0, 1, 2, 3 with scale on
    // 1, all of 1 to 3 end up marked, but if 2 is human, only 1 does. Node 0 keeps its own mark.
    for (uint32_t node = 1; node < nodes; ++node) {
      if (node < reverseCount && reverse[node] != -1) {
        marked[node] = 0;
        continue;
      }
      const int32_t parent = skeleton->m_Node[node].m_ParentId;
      if (parent >= 0 && static_cast<uint32_t>(parent) < nodes && marked[static_cast<uint32_t>(parent)] != 0)
        marked[node] = 1;
    }
    for (uint64_t e = 0; e < bindings->exposedCount; ++e) {
      const int32_t name = exposed.exposed[e].nameIndex;
      bindings->exposedScaleAnimated[e] = name >= 0 && static_cast<uint32_t>(name) < nodes && marked[name] != 0;
    }
  }

  BuildValueSet(*bindings, set, kept, avatar, controller, allocator);
  WatchTargets(*bindings);

  // Defaults: each node's frame in the avatar's pose, through its value indices.
  if (bindings->values.defaults != nullptr) {
    for (uint64_t node = 0; node < bindings->values.nodeCount; ++node) {
      const kinemo::xform* x = poseOf(static_cast<int32_t>(node));
      if (x == nullptr) continue;
      const NodeValueIndices& indices = bindings->values.nodeValueIndices[node];
      // A negative index means that no kept binding drives this part of the node, so there is no
      // default to set.
      if (indices.position >= 0) SetDefault(*bindings->values.defaults, 0, uint32_t(indices.position), x->t);
      if (indices.rotation >= 0) SetDefault(*bindings->values.defaults, 1, uint32_t(indices.rotation), x->q);
      if (indices.scale >= 0) SetDefault(*bindings->values.defaults, 2, uint32_t(indices.scale), x->s);
    }
  }
  FillPropertyDefaults(*bindings, set, controller);
  return bindings;
}

void DestroyAnimatorPropertyBindings(AnimatorPropertyBindings* bindings, kinemo::memory::Allocator& allocator) {
  if (bindings == nullptr) return;
  // Must come before anything is freed, because the targets are found through the records and a
  // later destroy event would otherwise reach freed memory. Targets destroyed earlier have already
  // been cleared from the records by the callback.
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
  allocator.Deallocate(bindings->exposedScaleAnimated);
  allocator.Deallocate(bindings);
}

void WriteTransformValues(const AnimatorPropertyBindings& bindings, const kinemo::ValueArray& values,
                          const Transform* skipTransform) {
  uint32_t counters[3] = {};
  for (uint64_t t = 0; t < bindings.transformCount; ++t) {
    const BoundTransform& bound = bindings.transforms[t];
    const int list = ListOf(static_cast<uint32_t>(bound.bindType));
    if (list < 0) continue;
    // Advanced before the skip tests: if the first position record has lost its transform, the
    // second must still read position value 1, not 0.
    const uint32_t index = counters[list]++;
    if (bound.transform == nullptr || bound.transform == skipTransform) continue;
    uint32_t count = 0;
    const kinemo::float4* source = ListValues(values, list, count);
    if (source == nullptr || index >= count) continue;
    WriteOne(*bound.transform, list, source[index], bindings.usesRectTransforms);
  }
}

// When root motion has been applied, the root's position and rotation are left alone and only an
// animated scale calls for a write. WriteRootTransformValues follows the same rule.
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
  // Sent even if none of the three values was written, so changes already pending on the root go
  // out here as well. WriteTransformValues does no such flush.
  SendTransformChanges(root);
}

void SendTransformChanges(Transform& transform) { transform.FlushPendingChanges(); }

namespace {

// Stricter than the test for the starting transform: below it, a transform that sends change
// messages is enough for a no, whether or not it has changes pending itself. The recursion stops
// at the first such transform.
bool ChangesBelowStayQuiet(const Transform& transform) {
  constexpr int32_t kMessageChanges = kChangedParent | kChangedSiblingOrder;
  if (transform.GetSendsChangeMessage() != 0 || (transform.GetPendingChanges() & kMessageChanges) != 0) return false;
  for (const Transform* child : transform.GetChildren())
    if (!ChangesBelowStayQuiet(*child)) return false;
  return true;
}

}  // namespace

bool TransformChangesStayQuiet(const Transform& transform) {
  constexpr int32_t kMessageChanges = kChangedParent | kChangedSiblingOrder;
  const int32_t pending = transform.GetPendingChanges();
  // A starting transform with nothing pending passes whatever its message flag says, but its
  // descendants are still checked.
  if (pending != 0 && (transform.GetSendsChangeMessage() != 0 || (pending & kMessageChanges) != 0)) return false;
  for (const Transform* child : transform.GetChildren())
    if (!ChangesBelowStayQuiet(*child)) return false;
  return true;
}

void NotifyAnimatedTarget(Object& target) { target.AfterLoad(kAfterLoadAnimatedProperties); }

void WriteFloatProperties(const AnimatorPropertyBindings& bindings, const kinemo::ValueArray& values,
                          PropertyTargetNotifier notify) {
  const float* source = values.m_FloatValues.Get();
  // The smaller count wins, and a missing value array gives 0, so neither the records nor the
  // values are read past their end. A write that SetBoundFloat reports as false causes no
  // notification.
  const uint64_t count = std::min<uint64_t>(bindings.floatCount, source != nullptr ? values.m_FloatCount : 0);
  WriteProperties(bindings.floats, count, notify, [&](const BoundProperty& bound, uint64_t i) {
    return SetBoundFloat(bound, source[i]);
  });
}

void WriteObjectReferenceProperties(const AnimatorPropertyBindings& bindings, const kinemo::ValueArray& values,
                                    PropertyTargetNotifier notify) {
  // Object references travel as 32-bit integers in the integer list, at the same position as their
  // records.
  const int32_t* source = values.m_IntValues.Get();
  const uint64_t count = std::min<uint64_t>(bindings.objectReferenceCount, source != nullptr ? values.m_IntCount : 0);
  WriteProperties(bindings.objectReferences, count, notify,
                  [&](const BoundProperty& bound, uint64_t i) { return SetBoundObjectReference(bound, source[i]); });
}

}  // namespace animation
