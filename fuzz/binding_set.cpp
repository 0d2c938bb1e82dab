// Whatever clip loads is merged into a binding set and bound: a clip's stream read by the streamed or
// byte-swapped reader, merged with itself and an empty place (so every binding meets its own copy, and
// constant curves meet equal constants), then bound by an animator on a small hierarchy whose names the
// input's paths may hit, in both forms, and written with its own defaults. Input: as the clip sampling
// target's, a byte of options (bit 0: big-endian data, bits 1-3: block size), then the clip's stream. The
// set stays within itself: every map entry names a curve of the clip, every value of the layout a list entry.
#include <cstdint>
#include <vector>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorPropertyBindings.h"
#include "Runtime/Animation/ControllerBindings.h"
#include "Runtime/Animation/Kinemo/ClipSampling.h"
#include "Runtime/Animation/Kinemo/ValueArrayOps.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "SerializedClasses.h"

namespace {

void CheckMaps(const animation::ControllerBindings& set, uint64_t curveTotal) {
  const kinemo::AnimationSet& animationSet = *set.animationSet;
  const kinemo::ValueClassCounts counts = kinemo::CountValuesByClass(animationSet.m_ValueConstant, false);
  FUZZ_CHECK(counts.floats == set.floatCount && counts.ints == set.objectReferenceCount);
  FUZZ_CHECK(uint64_t{counts.positions} + counts.quaternions + counts.scales == set.transformCount);
  FUZZ_CHECK(set.animatedTransformCount <= set.transformCount);
  for (uint32_t c = 0; c < animationSet.m_ClipCount; ++c) {
    const kinemo::ClipBindingEntry& entry = animationSet.m_ClipTable[c];
    const auto check = [curveTotal](const int16_t* map, uint32_t count) {
      for (uint32_t i = 0; map != nullptr && i < count; ++i) FUZZ_CHECK(map[i] >= -1 && map[i] < int64_t(curveTotal));
    };
    check(entry.m_PositionIndex, counts.positions);
    check(entry.m_QuaternionIndex, counts.quaternions);
    check(entry.m_EulerIndex, counts.quaternions);
    check(entry.m_ScaleIndex, counts.scales);
    check(entry.m_FloatIndex, counts.floats);
    check(entry.m_IntIndex, counts.ints);
  }
}

void BindAndWrite(const animation::ControllerBindings& set, kinemo::memory::Allocator& allocator) {
  GameObject* root = CreateGameObject("Root");
  Transform& parent = *root->GetTransform();
  for (const char* name : {"Hips", "Spine", "A"}) CreateGameObject(name)->GetTransform()->SetParent(&parent, false);
  for (bool optimize : {true, false}) {
    animation::AnimatorPropertyBindings* bindings =
        animation::CreateAnimatorPropertyBindings(set, parent, nullptr, nullptr, optimize, allocator);
    if (bindings != nullptr && bindings->values.defaults != nullptr) {
      animation::WriteTransformValues(*bindings, *bindings->values.defaults, nullptr);
      animation::WriteFloatProperties(*bindings, *bindings->values.defaults, nullptr);
      animation::WriteObjectReferenceProperties(*bindings, *bindings->values.defaults, nullptr);
      if (animation::RootNeedsWrite(*bindings, false))
        animation::WriteRootTransformValues(*bindings, *bindings->values.defaults, parent, false);
    }
    animation::DestroyAnimatorPropertyBindings(bindings, allocator);
  }
  DestroyObjectImmediate(root, true);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartEngineForFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool swapped = (data[0] & 1) != 0;
  const uint64_t blockSize = BlockSizeFromByte(static_cast<uint8_t>(data[0] >> 1));
  const std::vector<uint8_t> bytes(data + 1, data + size);
  WithFresh<AnimationClip>([&](AnimationClip& clip) {
    const serialize_test::ReadOutcome outcome = StreamedRead(bytes, clip, swapped, blockSize);
    if (outcome.failed) return;
    kinemo::memory::KinemoAllocator allocator(kMemTempAlloc);
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    clips.push_back(&clip);
    clips.push_back(nullptr);
    clips.push_back(&clip);
    animation::ControllerBindings* set = animation::BuildClipBindingSetForClips(clips, allocator);
    if (set != nullptr && set->animationSet != nullptr) {
      const kinemo::ClipMuscleConstant* muscle = clip.GetMuscleClip();
      const uint64_t curves = muscle != nullptr ? kinemo::GetClipCurveCount(*muscle) : 0;
      CheckMaps(*set, curves);
      BindAndWrite(*set, allocator);
    }
    animation::DestroyControllerBindings(set, allocator);
  });
  return 0;
}
