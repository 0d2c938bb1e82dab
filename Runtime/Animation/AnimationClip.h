#pragma once
// The one concrete motion: an asset holding authored curves, the compiled muscle clip the runtime
// samples (every byte of it in the clip's own chained allocator), the bindings of the compiled curves to
// properties, and animation events delivered between two playback times. Main thread only.
#include <cstdint>
#include <type_traits>

#include "Runtime/Animation/AnimationClipRecords.h"
#include "Runtime/Animation/Kinemo/ClipConstant.h"
#include "Runtime/Animation/Kinemo/ConstantTransfer.h"
#include "Runtime/Animation/Kinemo/KinemoAllocator.h"
#include "Runtime/Animation/Motion.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Meshes/MeshRecords.h"

class Component;

// Delivers one event to the scripts of the game object of a component, the animator (false, doing
// nothing, when that object is inactive). The event delivery (AnimationEvents.h) installs it with the
// clip class; without one, events go nowhere.
using AnimationEventHandler = bool (*)(AnimationEvent& event, Component* animator, void* animationState,
                                       const kinemo::AnimatorStateInfo* stateInfo, const AnimatorClipInfo* clipInfo);
void SetAnimationEventHandler(AnimationEventHandler handler);

class AnimationClip final : public Motion {
 public:
  using Super = Motion;
  static constexpr int kStaticClassID = kClassIDAnimationClip;
  static constexpr int kSerializedVersion = 6;
  template <class T>
  using CurveVector = dynamic_array<T>;

  AnimationClip(MemLabel label, CreationMode mode);
  ~AnimationClip() override;

  int GetClassID() const override { return kClassIDAnimationClip; }
  void ReleaseBeforeDestroy() override;
  void AfterLoad(int mode) override;
  void CheckConsistency() override {}
  void SetName(const char* name) override;

  float GetPlayDuration() override;
  float GetMeanAngularSpeed() override;
  Vector3f GetMeanVelocity() override;
  float GetEffectiveSpeed() override;
  bool AnimatesHumanoid() override;
  bool LoopsTime() override;
  bool IsLegacyClip() override { return m_Legacy; }
  dynamic_array<PPtr<AnimationClip>> CollectClips() override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // The compiled clip, or null when there is none or its stored size is 0.
  kinemo::ClipMuscleConstant* GetMuscleClip() const {
    return m_MuscleClip != nullptr && m_MuscleClipSize != 0 ? m_MuscleClip : nullptr;
  }
  // Delivers the events crossed between the two times (see the .cpp for the order).
  void FireAnimationEvents(Component* animator, const kinemo::AnimatorStateInfo* stateInfo,
                           const AnimatorClipInfo* clipInfo, bool reverse, float from, float to);
  // Drops the compiled clip and its bindings; every allocator block goes.
  void ClearRuntimeData();

  // Packs every rotation curve (reporting the first one with a negative key time once), and back.
  static void CompressRotationCurves(AnimationClip& clip, CurveVector<CompressedAnimationCurve>& compressed);
  static void DecompressRotationCurves(AnimationClip& clip, const CurveVector<CompressedAnimationCurve>& compressed);

  kinemo::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }

  kinemo::memory::ChainedAllocator m_Allocator;
  float m_SampleRate = 60;
  bool m_Compressed = false;
  bool m_UseHighQualityCurve = true;
  int32_t m_WrapMode = 0;
  CurveVector<QuaternionCurve> m_RotationCurves{kMemAnimation};
  CurveVector<Vector3Curve> m_EulerCurves{kMemAnimation};
  CurveVector<Vector3Curve> m_PositionCurves{kMemAnimation};
  CurveVector<Vector3Curve> m_ScaleCurves{kMemAnimation};
  CurveVector<FloatCurve> m_FloatCurves{kMemAnimation};
  CurveVector<PPtrCurve> m_PPtrCurves{kMemAnimation};
  CurveVector<AnimationEvent> m_Events{kMemAnimation};
  bool m_Legacy = false;
  kinemo::ClipMuscleConstant* m_MuscleClip = nullptr;
  uint32_t m_MuscleClipSize = 0;
  AnimationClipBindingConstant m_ClipBindingConstant;
  AABB m_Bounds = AABB::zero;

 private:
  template <class TransferFunction>
  void TransferRotationCurves(TransferFunction& transfer);
  // The matching reader's upgrades of older clips.
  void RenameRootCurves();
  void AppendBindingsFromMuscleClip();
};

template <class TransferFunction>
void AnimationClip::TransferRotationCurves(TransferFunction& transfer) {
  const bool omitCompressed = m_Compressed && transfer.HasFlag(kTransferOmitCompressedRotationCurves);
  if constexpr (TransferFunction::IsReading()) {
    CurveVector<CompressedAnimationCurve> compressed(kMemTempAlloc);
    if (m_Compressed) {
      CurveVector<QuaternionCurve> dropped(kMemTempAlloc);
      transfer.Transfer(dropped, "m_RotationCurves", kClipVectorMetaFlags);
      if (omitCompressed) return;
      transfer.Transfer(compressed, "m_CompressedRotationCurves", kClipVectorMetaFlags);
      // An older tree without the packed curves keeps the rotation curves the clip has.
      if (transfer.DidReadLastField()) DecompressRotationCurves(*this, compressed);
    } else {
      transfer.Transfer(m_RotationCurves, "m_RotationCurves", kClipVectorMetaFlags);
      transfer.Transfer(compressed, "m_CompressedRotationCurves", kClipVectorMetaFlags);
    }
  } else if constexpr (TransferFunction::IsWriting()) {
    CurveVector<CompressedAnimationCurve> compressed(kMemTempAlloc);
    if (m_Compressed) {
      CurveVector<QuaternionCurve> empty(kMemTempAlloc);
      transfer.Transfer(empty, "m_RotationCurves", kClipVectorMetaFlags);
      if (omitCompressed) return;
      CompressRotationCurves(*this, compressed);
    } else {
      transfer.Transfer(m_RotationCurves, "m_RotationCurves", kClipVectorMetaFlags);
    }
    transfer.Transfer(compressed, "m_CompressedRotationCurves", kClipVectorMetaFlags);
  } else if constexpr (std::is_same_v<TransferFunction, TypeTreeGenerator>) {
    CurveVector<QuaternionCurve> rotations(kMemTempAlloc);
    transfer.Transfer(rotations, "m_RotationCurves", kClipVectorMetaFlags);
    CurveVector<CompressedAnimationCurve> compressed(kMemTempAlloc);
    if (!omitCompressed) transfer.Transfer(compressed, "m_CompressedRotationCurves", kClipVectorMetaFlags);
  } else {
    // Rotation curves hold no object references.
    (void)omitCompressed;
  }
}

template <class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  constexpr bool kRemapper = std::is_same_v<TransferFunction, ReferenceRemapper>;
  constexpr bool kMatching = std::is_same_v<TransferFunction, TypeTreeMatchingReader>;
  if constexpr (kRemapper) {
    // Only the fields that hold references, each group marked.
    transfer.PushMetaFlags(1);
    for (FloatCurve& curve : m_FloatCurves) transfer.Transfer(curve.script, "script");
    transfer.PopMetaFlags();
    transfer.PushMetaFlags(1);
    for (PPtrCurve& curve : m_PPtrCurves) {
      for (PPtrKeyframe& key : curve.curve) transfer.Transfer(key.value, "value");
      transfer.Transfer(curve.script, "script");
    }
    transfer.PopMetaFlags();
    for (GenericBinding& binding : m_ClipBindingConstant.genericBindings) transfer.Transfer(binding.script, "script");
    for (PPtr<Object>& reference : m_ClipBindingConstant.pptrCurveMapping) transfer.Transfer(reference, "data");
    transfer.PushMetaFlags(1);
    for (AnimationEvent& event : m_Events)
      transfer.Transfer(event.objectReferenceParameter, "objectReferenceParameter");
    transfer.PopMetaFlags();
    return;
  }
  transfer.Transfer(m_Legacy, "m_Legacy");
  transfer.Transfer(m_Compressed, "m_Compressed", 0x10);
  transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", 0x10);
  transfer.Align();
  TransferRotationCurves(transfer);
  transfer.Transfer(m_EulerCurves, "m_EulerCurves", kClipVectorMetaFlags);
  transfer.Transfer(m_PositionCurves, "m_PositionCurves", kClipVectorMetaFlags);
  transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kClipVectorMetaFlags);
  transfer.Transfer(m_FloatCurves, "m_FloatCurves", kClipVectorMetaFlags);
  transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kClipVectorMetaFlags);
  transfer.Transfer(m_SampleRate, "m_SampleRate");
  transfer.Transfer(m_WrapMode, "m_WrapMode");
  TransferMeshAABB(transfer, m_Bounds, "m_Bounds");
  if constexpr (kMatching) {
    if (transfer.IsStoredVersionAtMost(4) && !AnimatesHumanoid()) RenameRootCurves();
    if (transfer.IsStoredVersionAtMost(5)) {
      int32_t animationType = 1;
      transfer.Transfer(animationType, "m_AnimationType");
      m_Legacy = animationType == 1;
    }
  }
  kinemo::TransferConstantWithSize(transfer, m_MuscleClipSize, m_MuscleClip, m_Allocator, "m_MuscleClipSize",
                                   "m_MuscleClip");
  transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
  if constexpr (kMatching) AppendBindingsFromMuscleClip();
  transfer.Transfer(m_Events, "m_Events", kClipVectorMetaFlags);
}
