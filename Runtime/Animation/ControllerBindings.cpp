/*
 * Merges the curve bindings of a list of clips into one shared list of values, and gives each clip
 * index maps from those values to its own curve numbers. BuildClipBindingSet does this in numbered
 * steps: Merge fills a BindingMap, the entries are sorted and numbered per value type, and
 * BuildClipMaps then looks the same entries up again. The results come from the caller's allocator
 * and go back through DestroyControllerBindings. BuildLayerMasks has to run after the set is
 * built, since its masks follow the finished value layout. The other builders gather the clips and
 * call these two.
 */
#include "Runtime/Animation/ControllerBindings.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Kinemo/ClipSampling.h"
#include "Runtime/Animation/Kinemo/ConstantTransfer.h"
#include "Runtime/Foundation/Base/CRC32.h"
#include "Runtime/Objects/ClassID.h"

namespace animation {

namespace {

using kinemo::ValueArrayConstant;
using kinemo::ValueConstant;

// Merging only moves a binding upwards through these states, and animated is final. The numeric
// order matters: BindingOrderLess puts the higher state first, so animated transforms come ahead
// of constant ones.
constexpr int32_t kConstancyNew = 0;
constexpr int32_t kConstancyConstant = 2;
constexpr int32_t kConstancyAnimated = 3;
// Muscle curves 0-6 are the root's position and rotation: a clip that has any of them moves its root.
constexpr int kMotionCurveCount = 7;

bool IsRotationAttribute(uint32_t attribute) {
  return attribute == kBindTransformRotation || attribute == kBindTransformEuler;
}
// Euler and quaternion curves drive the same rotation value, so comparing, hashing and sorting all
// see one attribute for both.
uint32_t KeyAttribute(uint32_t attribute) {
  return attribute == kBindTransformEuler ? uint32_t{kBindTransformRotation} : attribute;
}
bool IsTransform(const GenericBinding& binding) { return binding.classID == kClassIDTransform; }

// One merged binding. The key is the binding as the first clip listed it. The value type and index
// are filled in only after sorting, and constantValues has a meaning only while constancy is
// kConstancyConstant.
struct SetEntry {
  GenericBinding key;
  uint32_t valueType = kinemo::kLastType;
  int32_t valueIndex = -1;
  int32_t constancy = kConstancyNew;
  float constantValues[4] = {};
};

// Open addressing over indices into the entry list, a power-of-two table grown past half full. Entries
// stay where they were inserted, so a found index stays valid while the table grows.
class BindingMap {
 public:
  // Sized so that the expected entries fill at most half the slots: 16 entries fit the initial 32,
  // while 40 lead to 128. With a correct estimate the table does not have to grow.
  explicit BindingMap(uint32_t expected) : m_Entries(kMemTempAlloc), m_Slots(kMemTempAlloc) {
    uint32_t buckets = 32;
    while (buckets / 2 < expected && buckets < (1u << 30)) buckets *= 2;
    m_Slots.resize_initialized(buckets, -1);
    m_Entries.reserve(expected);
  }

  // The returned reference points into the entry list, so use it before the next insertion, which
  // may move the list.
  SetEntry& FindOrInsert(const GenericBinding& binding) {
    const uint32_t mask = static_cast<uint32_t>(m_Slots.size()) - 1;
    uint32_t slot = BindingKeyHash(binding) & mask;
    // Linear probing needs a free slot to stop at. There is one, because an insertion that passes
    // half full grows the table at once: with 32 slots, the 17th entry does so.
    while (m_Slots[slot] >= 0) {
      SetEntry& entry = m_Entries[static_cast<size_t>(m_Slots[slot])];
      if (SameBindingKey(entry.key, binding)) return entry;
      slot = (slot + 1) & mask;
    }
    m_Slots[slot] = static_cast<int32_t>(m_Entries.size());
    SetEntry& entry = m_Entries.emplace_back();
    entry.key = binding;
    if ((m_Entries.size()) * 2 > m_Slots.size()) Grow();
    return m_Entries.back();
  }

  // Gives null for a binding that was not merged, and inserts nothing.
  const SetEntry* Find(const GenericBinding& binding) const {
    const uint32_t mask = static_cast<uint32_t>(m_Slots.size()) - 1;
    uint32_t slot = BindingKeyHash(binding) & mask;
    while (m_Slots[slot] >= 0) {
      const SetEntry& entry = m_Entries[static_cast<size_t>(m_Slots[slot])];
      if (SameBindingKey(entry.key, binding)) return &entry;
      slot = (slot + 1) & mask;
    }
    return nullptr;
  }

  dynamic_array<SetEntry>& Entries() { return m_Entries; }

 private:
  void Grow() {
    const size_t buckets = m_Slots.size() * 2;
    m_Slots.clear();
    m_Slots.resize_initialized(buckets, -1);
    const uint32_t mask = static_cast<uint32_t>(buckets) - 1;
    // Slot numbers depend on the mask, so each entry is placed anew. The keys are already
    // distinct, so a free slot is all that is looked for and no keys are compared.
    for (size_t i = 0; i < m_Entries.size(); ++i) {
      uint32_t slot = BindingKeyHash(m_Entries[i].key) & mask;
      while (m_Slots[slot] >= 0) slot = (slot + 1) & mask;
      m_Slots[slot] = static_cast<int32_t>(i);
    }
  }

  dynamic_array<SetEntry> m_Entries;
  dynamic_array<int32_t> m_Slots;
};

// The constant-clip values of a binding whose first curve is constant; false when the binding's curves
// do not all lie in the clip's constant values (such a binding is then treated as animated).
bool ConstantValuesOf(const kinemo::Clip& clip, uint64_t curve, uint32_t curveCount, float* values) {
  // Curves are numbered streamed first, then dense, then constant. With 10 streamed, 5 dense and 8
  // constant curves, a position at curve 15 reads constants 0 to 2, while one at curve 21 would
  // need constants 6 to 8 and is turned down.
  const uint64_t sampled = uint64_t{kinemo::GetStreamedCurveCount(clip)} + kinemo::GetDenseCurveCount(clip);
  if (curve < sampled) return false;
  const uint64_t first = curve - sampled;
  // The limit of 4 matches the size of the callers' value arrays.
  if (first + curveCount > kinemo::GetConstantCurveCount(clip) || curveCount > 4) return false;
  std::memcpy(values, clip.m_ConstantClip.m_Data.Get() + first, sizeof(float) * curveCount);
  return true;
}

bool TakesPart(const ClipBindingSource& source) {
  return source.muscleClip != nullptr && !source.muscleClip->m_Clip.IsNull() && source.bindings != nullptr;
}

// Adds one clip's bindings to the map. A binding does not store its first curve; it follows from
// the curve counts of the bindings before it. A position, a rotation and a float therefore start
// at curves 0, 3 and 7.
void Merge(BindingMap& map, const ClipBindingSource& source) {
  const kinemo::Clip& clip = *source.muscleClip->m_Clip;
  uint64_t curve = 0;
  for (const GenericBinding& binding : source.bindings->genericBindings) {
    SetEntry& entry = map.FindOrInsert(binding);
    const uint32_t curves = CurveCountForBinding(binding);
    float values[4] = {};
    if (IsTransform(binding) && ConstantValuesOf(clip, curve, curves, values)) {
      if (entry.constancy == kConstancyNew) {
        entry.constancy = kConstancyConstant;
        // The first clip with constant values sets the reference that later clips are compared
        // with. The comparison is bitwise, so even 0 and -0 count as different and make the
        // binding animated.
        std::memcpy(entry.constantValues, values, sizeof(float) * curves);
      } else if (entry.constancy == kConstancyConstant &&
                 std::memcmp(entry.constantValues, values, sizeof(float) * curves) != 0) {
        entry.constancy = kConstancyAnimated;
      }
    } else {
      // Bindings that are not transforms end here even if their curves are constant, so the kept
      // constant values belong to transforms alone.
      entry.constancy = kConstancyAnimated;
    }
    curve += curves;
  }
}

// kLastType marks a binding that gets no value: it receives no index and does not enter the
// layout, though its curves still count when a clip's bindings are walked.
uint32_t ValueTypeOf(const GenericBinding& binding) {
  if (IsTransform(binding)) {
    switch (binding.attribute) {
      case kBindTransformPosition: return kinemo::kPositionType;
      case kBindTransformScale: return kinemo::kScaleType;
      case kBindTransformRotation:
      case kBindTransformEuler: return kinemo::kQuaternionType;
      default: return kinemo::kLastType;
    }
  }
  if (binding.isPPtrCurve != 0) return kinemo::kIntType;
  // Curves on the animator feed its parameters only through float bindings of other custom types.
  if (binding.classID == kClassIDAnimator && binding.customType == 8) return kinemo::kLastType;
  return kinemo::kFloatType;
}

template <class T>
T* CopyList(const dynamic_array<T>& list, kinemo::memory::Allocator& allocator) {
  // Null stands for an empty list as well as for a failed allocation, so callers set the stored
  // count from the pointer and not from the list.
  if (list.empty()) return nullptr;
  T* copy = static_cast<T*>(allocator.Allocate(sizeof(T) * list.size(), alignof(T)));
  if (copy != nullptr) std::uninitialized_copy(list.begin(), list.end(), copy);
  return copy;
}

// An entry of -1 means that the clip has no curve for that value.
int16_t* NewIndexMap(uint32_t count, kinemo::memory::Allocator& allocator) {
  int16_t* map = kinemo::NewElementsOrNull<int16_t>(allocator, count);
  if (map != nullptr) std::fill_n(map, count, int16_t{-1});
  return map;
}

// Needs the value types and indices of the sorted entries, and a map into which this clip was
// merged: the result of Find is used without a null check. The maps are indexed by a value's
// number within its type and hold the first curve of its binding.
void BuildClipMaps(const ClipBindingSource& source, const BindingMap& map, const kinemo::ValueClassCounts& counts,
                   kinemo::ClipBindingEntry& record, kinemo::memory::Allocator& allocator) {
  record.m_PositionIndex = NewIndexMap(counts.positions, allocator);
  record.m_QuaternionIndex = NewIndexMap(counts.quaternions, allocator);
  record.m_EulerIndex = NewIndexMap(counts.quaternions, allocator);
  record.m_EulerOrder = NewIndexMap(counts.quaternions, allocator);
  record.m_ScaleIndex = NewIndexMap(counts.scales, allocator);
  record.m_FloatIndex = NewIndexMap(counts.floats, allocator);
  record.m_IntIndex = NewIndexMap(counts.ints, allocator);
  // The lower bound on the index also drops entries without a value, whose index is -1.
  auto put = [](int16_t* indices, uint32_t count, int32_t at, uint64_t value) {
    // Curve numbers past the int16 range cannot be kept: the value stays unanimated by this clip.
    if (indices != nullptr && at >= 0 && static_cast<uint32_t>(at) < count &&
        value <= static_cast<uint64_t>(std::numeric_limits<int16_t>::max()))
      indices[at] = static_cast<int16_t>(value);
  };
  // Stored bindings may list more curves than the compiled clip holds: those past its end map nothing, so
  // that no sampler reads beyond the clip's samples.
  const uint64_t clipCurves = kinemo::GetClipCurveCount(*source.muscleClip);
  uint64_t curve = 0;
  uint64_t pastLastAnimated = 0;
  for (const GenericBinding& binding : source.bindings->genericBindings) {
    const SetEntry* entry = map.Find(binding);
    const uint32_t curves = CurveCountForBinding(binding);
    // Stopping is enough, because later bindings start further on. With 10 curves in the clip, a
    // three-curve binding at curve 8 would end at 11, so it and those after it stay unmapped.
    if (curve + curves > clipCurves) break;
    switch (entry->valueType) {
      case kinemo::kFloatType: put(record.m_FloatIndex, counts.floats, entry->valueIndex, curve); break;
      case kinemo::kIntType: put(record.m_IntIndex, counts.ints, entry->valueIndex, curve); break;
      case kinemo::kPositionType: put(record.m_PositionIndex, counts.positions, entry->valueIndex, curve); break;
      case kinemo::kScaleType: put(record.m_ScaleIndex, counts.scales, entry->valueIndex, curve); break;
      case kinemo::kQuaternionType:
        // Both forms of rotation use the same value number but separate maps, so the map that
        // holds a curve tells how this clip stores the rotation.
        if (binding.attribute == kBindTransformEuler) {
          put(record.m_EulerIndex, counts.quaternions, entry->valueIndex, curve);
          // Euler curves carry their rotation order as custom type 10 + order.
          if (entry->valueIndex >= 0 && static_cast<uint32_t>(entry->valueIndex) < counts.quaternions &&
              record.m_EulerOrder != nullptr)
            record.m_EulerOrder[entry->valueIndex] = static_cast<int16_t>(int32_t{binding.customType} - 10);
        } else {
          put(record.m_QuaternionIndex, counts.quaternions, entry->valueIndex, curve);
        }
        break;
      default: break;
    }
    curve += curves;
    // Constancy is that of the whole set: a binding that is constant in this clip still counts
    // here if another clip animates it or holds other values.
    if (entry->constancy == kConstancyAnimated) pastLastAnimated = curve;
  }
  // Muscle indices are stored numbers too: one past the clip's curves names nothing to sample.
  int64_t pastLastMuscle = 0;
  for (int32_t index : source.muscleClip->m_IndexArray)
    if (index >= 0 && static_cast<uint64_t>(index) < clipCurves) pastLastMuscle = std::max<int64_t>(pastLastMuscle, int64_t{index} + 1);
  // Trailing curves that are constant across the set need no evaluation. If the last animated
  // binding ends at curve 7, a constant position takes curves 7 to 9 and the highest muscle index
  // is 4, the count is 7.
  const uint64_t evaluated = std::max<uint64_t>(pastLastAnimated, static_cast<uint64_t>(pastLastMuscle));
  record.m_CurveCount = static_cast<uint32_t>(std::min<uint64_t>(evaluated, std::numeric_limits<uint32_t>::max()));
}

// Gives 1 for a value the layer may write. A missing or empty skeleton mask lets everything
// through, and floats pass whatever the mask says. Other values need an element of positive weight
// with their ID as its path hash; a value with ID 0 accepts any element of positive weight.
uint32_t SkeletonMaskFlag(const kinemo::SkeletonMask* skeleton, const ValueConstant& value) {
  if (skeleton == nullptr || skeleton->m_Count == 0 || skeleton->m_Data.IsNull()) return 1;
  if (value.m_Type == kinemo::kFloatType) return 1;
  for (uint32_t e = 0; e < skeleton->m_Count; ++e) {
    const kinemo::SkeletonMaskElement& element = skeleton->m_Data[e];
    if (element.m_Weight > 0 && (value.m_ID == 0 || value.m_ID == element.m_PathHash)) return 1;
  }
  return 0;
}

void FillLayerMask(kinemo::ValueArrayMask& mask, const ValueArrayConstant& constant,
                   const kinemo::SkeletonMask* skeleton) {
  for (uint32_t v = 0; v < constant.m_Count; ++v) {
    const ValueConstant& value = constant.m_ValueArray[v];
    const uint8_t flag = static_cast<uint8_t>(SkeletonMaskFlag(skeleton, value));
    // m_Index counts within the value's own type, so it has to be paired with the flag array of
    // that type.
    auto set = [&](uint32_t count, kinemo::OffsetPtr<uint8_t>& flags) {
      if (value.m_Index < count && !flags.IsNull()) flags[value.m_Index] = flag;
    };
    switch (value.m_Type) {
      case kinemo::kFloatType: set(mask.m_FloatCount, mask.m_FloatValues); break;
      case kinemo::kIntType: set(mask.m_IntCount, mask.m_IntValues); break;
      case kinemo::kPositionType: set(mask.m_PositionCount, mask.m_PositionValues); break;
      case kinemo::kQuaternionType: set(mask.m_QuaternionCount, mask.m_QuaternionValues); break;
      case kinemo::kScaleType: set(mask.m_ScaleCount, mask.m_ScaleValues); break;
      default: break;
    }
  }
}

// Each clip keeps its position, null ones included, because the clip table of the set is indexed
// by the same number.
dynamic_array<ClipBindingSource> SourcesOf(const dynamic_array<AnimationClip*>& clips) {
  dynamic_array<ClipBindingSource> sources(kMemTempAlloc);
  sources.reserve(clips.size());
  for (AnimationClip* clip : clips) {
    ClipBindingSource& source = sources.emplace_back();
    if (clip == nullptr) continue;
    source.clip = clip;
    source.muscleClip = clip->GetMuscleClip();
    source.bindings = &clip->m_ClipBindingConstant;
  }
  return sources;
}

}  // namespace

// Merge and BuildClipMaps both add up these counts to find where a binding's curves start, so a
// wrong count would shift every later binding of the clip. An unknown transform attribute still
// takes one curve.
uint32_t CurveCountForBinding(const GenericBinding& binding) {
  if (!IsTransform(binding)) return 1;
  switch (binding.attribute) {
    case kBindTransformPosition:
    case kBindTransformScale:
    case kBindTransformEuler: return 3;
    case kBindTransformRotation: return 4;
    default: return 1;
  }
}

// The custom type is ignored between two rotations, since Euler curves keep their rotation order
// in it. Clips with different orders, or with quaternions, thus share one value.
bool SameBindingKey(const GenericBinding& a, const GenericBinding& b) {
  return a.path == b.path && KeyAttribute(a.attribute) == KeyAttribute(b.attribute) && a.script == b.script &&
         a.classID == b.classID && a.isPPtrCurve == b.isPPtrCurve &&
         (a.customType == b.customType || (IsRotationAttribute(a.attribute) && IsRotationAttribute(b.attribute)));
}

// Uses only fields that SameBindingKey requires to be equal, with the attribute folded in the same
// way, so equal keys have equal hashes. Keys that differ only in script or class collide and are
// told apart by probing.
uint32_t BindingKeyHash(const GenericBinding& binding) {
  return binding.path ^ (KeyAttribute(binding.attribute) * 65537u);
}

// Sorts by state first, then transforms by attribute and path, and other bindings by class and
// their remaining fields. As Merge makes every other binding animated, the result is animated
// transforms, then the other bindings, then constant transforms. Running through all key fields
// keeps the order independent of the order of the clips.
bool BindingOrderLess(const GenericBinding& a, int32_t constancyA, const GenericBinding& b, int32_t constancyB) {
  if (constancyA != constancyB) return constancyA > constancyB;
  if (IsTransform(a) && IsTransform(b)) {
    const uint32_t kindA = KeyAttribute(a.attribute), kindB = KeyAttribute(b.attribute);
    if (kindA != kindB) return kindA < kindB;
    if (a.path != b.path) return a.path < b.path;
  }
  const int32_t classA = IsTransform(a) ? -1 : a.classID, classB = IsTransform(b) ? -1 : b.classID;
  if (classA != classB) return classA < classB;
  if (a.isPPtrCurve != b.isPPtrCurve) return a.isPPtrCurve < b.isPPtrCurve;
  if (a.customType != b.customType) return a.customType < b.customType;
  if (a.path != b.path) return a.path < b.path;
  if (a.script.GetInstanceID() != b.script.GetInstanceID()) return a.script.GetInstanceID() < b.script.GetInstanceID();
  return KeyAttribute(a.attribute) < KeyAttribute(b.attribute);
}

// Returns null if the result itself cannot be allocated, and a result without an animation set if
// only the set fails, so callers have to check both. Parameters may be null, which leaves the
// parameter map without entries from step 7.
ControllerBindings* BuildClipBindingSet(const ClipBindingSource* clips, uint32_t clipCount, uint32_t layerCount,
                                        const ValueArrayConstant* parameters, kinemo::memory::Allocator& allocator) {
  const uint32_t parameterCount = parameters != nullptr ? parameters->m_Count : 0;
  auto* result = kinemo::NewDefault<ControllerBindings>(allocator);
  if (result == nullptr) return nullptr;
  kinemo::AnimationSet* set = kinemo::CreateAnimationSet(clipCount, layerCount, parameterCount, allocator);
  result->animationSet = set;
  if (set == nullptr) return result;
  set->m_SecondIndex = 4;

  // 1. Who takes part, and whether any clip moves its root.
  uint32_t bindingTotal = 0;
  for (uint32_t c = 0; c < clipCount && c < set->m_ClipCount; ++c) {
    const ClipBindingSource& source = clips[c];
    if (!TakesPart(source)) continue;
    kinemo::ClipBindingEntry& record = set->m_ClipTable[c];
    record.m_Clip = source.clip;
    // The table is borrowed from the clip and not copied, so it is valid only as long as the clip
    // keeps that array in place.
    record.m_ObjectTable = source.bindings->pptrCurveMapping.data();
    bindingTotal += static_cast<uint32_t>(source.bindings->genericBindings.size());
    for (int m = 0; m < kMotionCurveCount; ++m)
      if (source.muscleClip->m_IndexArray[m] != -1) set->m_Flags = 1;
  }

  // 2. Merge.
  BindingMap map(bindingTotal);
  for (uint32_t c = 0; c < set->m_ClipCount; ++c)
    if (TakesPart(clips[c])) Merge(map, clips[c]);

  // 3. Order.
  dynamic_array<SetEntry>& entries = map.Entries();
  // Sorting pointers leaves the entries where the map's slots expect them, so Find still works in
  // step 5. Nothing may be inserted from here on, as that could move the entries.
  dynamic_array<SetEntry*> ordered(kMemTempAlloc);
  ordered.reserve(entries.size());
  for (SetEntry& entry : entries) ordered.push_back(&entry);
  std::sort(ordered.begin(), ordered.end(), [](const SetEntry* a, const SetEntry* b) {
    return BindingOrderLess(a->key, a->constancy, b->key, b->constancy);
  });

  // 4. Value types and indices, one counter per type.
  dynamic_array<GenericBinding> floats(kMemTempAlloc), references(kMemTempAlloc);
  dynamic_array<TransformBindingKey> transforms(kMemTempAlloc);
  dynamic_array<uint32_t> transformTypes(kMemTempAlloc);
  dynamic_array<float> constants(kMemTempAlloc);
  kinemo::ValueClassCounts counts;
  // Numbers are given out in sorted order, so a float's value index is also its position in the
  // floats list, and likewise for references.
  for (SetEntry* entry : ordered) {
    entry->valueType = ValueTypeOf(entry->key);
    switch (entry->valueType) {
      case kinemo::kPositionType: entry->valueIndex = static_cast<int32_t>(counts.positions++); break;
      case kinemo::kScaleType: entry->valueIndex = static_cast<int32_t>(counts.scales++); break;
      case kinemo::kQuaternionType: entry->valueIndex = static_cast<int32_t>(counts.quaternions++); break;
      case kinemo::kIntType:
        entry->valueIndex = static_cast<int32_t>(counts.ints++);
        references.push_back(entry->key);
        break;
      case kinemo::kFloatType:
        entry->valueIndex = static_cast<int32_t>(counts.floats++);
        floats.push_back(entry->key);
        break;
      default: entry->valueIndex = -1; break;
    }
    if (!IsTransform(entry->key) || entry->valueType == kinemo::kLastType) continue;
    transforms.push_back({entry->key.path, entry->key.attribute});
    transformTypes.push_back(entry->valueType);
    if (entry->constancy == kConstancyAnimated) {
      // Animated transforms come first in the order, so this ends up as the length of that leading
      // run, and the transforms after it are the constant ones.
      result->animatedTransformCount = transforms.size();
    } else {
      const uint32_t curves = CurveCountForBinding(entry->key);
      // Constant values are packed without gaps, in the order of the constant transforms. An
      // animated position and rotation followed by a constant scale give three transforms, two of
      // them animated, and three floats here.
      for (uint32_t k = 0; k < curves; ++k) constants.push_back(entry->constantValues[k]);
    }
  }

  // 5. Each clip's maps from the set's values to its curves.
  for (uint32_t c = 0; c < set->m_ClipCount; ++c)
    if (TakesPart(clips[c])) BuildClipMaps(clips[c], map, counts, set->m_ClipTable[c], allocator);

  // 6. The value layout: floats, integers, then transforms, each indexed within its type.
  const uint32_t valueCount = static_cast<uint32_t>(floats.size() + references.size() + transforms.size());
  set->m_ValueConstant = kinemo::CreateValueArrayConstant(kinemo::kLastType, valueCount, allocator);
  if (set->m_ValueConstant != nullptr && (valueCount == 0 || !set->m_ValueConstant->m_ValueArray.IsNull())) {
    // The array may be null when there are no values, as none of the loops below then runs.
    ValueConstant* values = set->m_ValueConstant->m_ValueArray.Get();
    uint32_t v = 0;
    for (size_t i = 0; i < floats.size(); ++i)
      values[v++] = ValueConstant{floats[i].attribute, 0, kinemo::kFloatType, static_cast<uint32_t>(i)};
    for (size_t i = 0; i < references.size(); ++i)
      values[v++] = ValueConstant{references[i].attribute, 0, kinemo::kIntType, static_cast<uint32_t>(i)};
    // Counting again in the same order gives each transform the index it received in step 4. Two
    // floats, one reference and then a position, a rotation and a position fill values 0 to 5, the
    // last with index 1 among the positions.
    uint32_t positions = 0, quaternions = 0, scales = 0;
    for (size_t i = 0; i < transforms.size(); ++i) {
      const uint32_t type = transformTypes[i];
      uint32_t& counter = type == kinemo::kPositionType ? positions : type == kinemo::kScaleType ? scales : quaternions;
      values[v++] = ValueConstant{transforms[i].pathHash, 0, type, counter++};
    }
  }

  // 7. The parameters that animator curves drive.
  if (parameters != nullptr && !parameters->m_ValueArray.IsNull()) {
    // Stores the float's index for the first parameter whose ID equals the curve's attribute. If
    // two animator curves name the same parameter, the later one in sorted order stays.
    for (size_t f = 0; f < floats.size(); ++f) {
      if (floats[f].classID != kClassIDAnimator) continue;
      for (uint32_t p = 0; p < parameterCount && p < set->m_ValueCount; ++p)
        if (parameters->m_ValueArray[p].m_ID == floats[f].attribute) {
          set->m_ValueMap[p] = static_cast<int32_t>(f);
          break;
        }
    }
  }

  // 8. The gravity weight value and the kept lists.
  static const uint32_t kGravityWeightID = CRC32End(CRC32Update(CRC32Begin(), "GravityWeight", 13));
  // The search gives a place in the whole layout, but the index stored below is the one within the
  // value's type.
  const int32_t gravity = kinemo::FindValueIndex(set->m_ValueConstant, kGravityWeightID);
  set->m_GravityWeightIndex =
      gravity >= 0 ? static_cast<int32_t>(set->m_ValueConstant->m_ValueArray[static_cast<uint32_t>(gravity)].m_Index) : -1;
  result->floatBindings = CopyList(floats, allocator);
  result->floatCount = result->floatBindings != nullptr ? floats.size() : 0;
  result->objectReferenceBindings = CopyList(references, allocator);
  result->objectReferenceCount = result->objectReferenceBindings != nullptr ? references.size() : 0;
  result->transformBindings = CopyList(transforms, allocator);
  result->transformCount = result->transformBindings != nullptr ? transforms.size() : 0;
  // If the transform list could not be copied its count is 0, and the animated count must not
  // exceed it.
  result->animatedTransformCount = std::min(result->animatedTransformCount, result->transformCount);
  result->constantValues = CopyList(constants, allocator);
  result->constantValueCount = result->constantValues != nullptr ? constants.size() : 0;
  return result;
}

// Builds one mask per layer of the set. A null controller, or a layer without a skeleton mask,
// gives masks that let every value through.
void BuildLayerMasks(ControllerBindings& bindings, const kinemo::ControllerConstant* controller,
                     kinemo::memory::Allocator& allocator) {
  if (bindings.animationSet == nullptr) return;
  kinemo::AnimationSet& set = *bindings.animationSet;
  for (uint32_t layer = 0; layer < set.m_MaskCount; ++layer) {
    // Releases the mask of an earlier call, so masks can be rebuilt on the same set. The allocator
    // must be the one they were made with.
    kinemo::DestroyValueArrayMask(set.m_Masks[layer], allocator);
    set.m_Masks[layer] = kinemo::CreateValueArrayMask(set.m_ValueConstant, allocator);
    const kinemo::LayerConstant* constant =
        controller != nullptr ? kinemo::ElementOf(controller->m_LayerArray, controller->m_LayerCount, layer) : nullptr;
    if (set.m_Masks[layer] != nullptr && set.m_ValueConstant != nullptr)
      FillLayerMask(*set.m_Masks[layer], *set.m_ValueConstant,
                    constant != nullptr ? constant->m_SkeletonMask.Get() : nullptr);
  }
}

// Without a controller there are no layers or parameters to build for, so the result is null. The
// controller's values serve as the parameters that animator curves can drive.
ControllerBindings* BuildControllerBindingsFromClips(const kinemo::ControllerConstant* controller,
                                                     const dynamic_array<AnimationClip*>& clips,
                                                     kinemo::memory::Allocator& allocator) {
  if (controller == nullptr) return nullptr;
  const dynamic_array<ClipBindingSource> sources = SourcesOf(clips);
  ControllerBindings* result =
      BuildClipBindingSet(sources.data(), static_cast<uint32_t>(sources.size()), controller->m_LayerCount,
                          controller->m_Values.Get(), allocator);
  if (result != nullptr) BuildLayerMasks(*result, controller, allocator);
  return result;
}

ControllerBindings* BuildControllerBindings(const kinemo::ControllerConstant* controller,
                                            const dynamic_array<PPtr<AnimationClip>>& clips,
                                            kinemo::memory::Allocator& allocator) {
  dynamic_array<AnimationClip*> resolved(kMemTempAlloc);
  resolved.reserve(clips.size());
  // An empty reference becomes a null entry and is not left out, so that clip numbers stay the
  // same.
  for (const PPtr<AnimationClip>& clip : clips) resolved.push_back(clip.GetInstanceID() != 0 ? clip.Get() : nullptr);
  return BuildControllerBindingsFromClips(controller, resolved, allocator);
}

// Builds the set for clips that play without a controller: one layer, no parameters, and a mask
// that lets every value through.
ControllerBindings* BuildClipBindingSetForClips(const dynamic_array<AnimationClip*>& clips,
                                                kinemo::memory::Allocator& allocator) {
  const dynamic_array<ClipBindingSource> sources = SourcesOf(clips);
  ControllerBindings* result =
      BuildClipBindingSet(sources.data(), static_cast<uint32_t>(sources.size()), 1, nullptr, allocator);
  if (result != nullptr) BuildLayerMasks(*result, nullptr, allocator);
  return result;
}

// Takes the allocator the bindings were built with. The struct goes last, because the pointers to
// the lists and the set are read from it.
void DestroyControllerBindings(ControllerBindings* bindings, kinemo::memory::Allocator& allocator) {
  if (bindings == nullptr) return;
  allocator.Deallocate(bindings->floatBindings);
  allocator.Deallocate(bindings->objectReferenceBindings);
  allocator.Deallocate(bindings->transformBindings);
  allocator.Deallocate(bindings->constantValues);
  kinemo::DestroyAnimationSet(bindings->animationSet, allocator);
  allocator.Deallocate(bindings);
}

}  // namespace animation
