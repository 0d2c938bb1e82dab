/*
 * Answers playback questions about a clip from its compiled muscle clip, fires its events, packs
 * and unpacks its rotation curves, and upgrades older stored data. The compiled clip and the
 * bindings list are filled by the header's transfer, which calls the rotation, renaming and
 * binding helpers here at fixed points of a read. Queries test the compiled clip for null, so a
 * clip without one reports zeros rather than failing. Events go through one process-wide handler,
 * while renames, reloads and destruction are announced to the clip's users as messages.
 */
#include "Runtime/Animation/AnimationClip.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "Runtime/Animation/Kinemo/BuiltinNames.h"
#include "Runtime/Animation/Kinemo/ClipMuscleNames.h"
#include "Runtime/Animation/Kinemo/ClipSampling.h"
#include "Runtime/Foundation/Base/CRC32.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"

namespace {

// Shared by all clips; null means events are dropped. The release store in the setter pairs with
// the acquire load in FireEvent.
std::atomic<AnimationEventHandler> gAnimationEventHandler{nullptr};

uint32_t Crc(const char* text, size_t length) { return CRC32End(CRC32Update(CRC32Begin(), text, length)); }

bool FireEvent(AnimationClip& clip, size_t index, Component* animator, const kinemo::AnimatorStateInfo* stateInfo,
               const AnimatorClipInfo* clipInfo) {
  // Loaded once into a local, so the pointer tested for null is the one called even if the handler
  // is replaced in between.
  const AnimationEventHandler handler = gAnimationEventHandler.load(std::memory_order_acquire);
  if (handler == nullptr) return false;
  return handler(clip.m_Events[index], animator, nullptr, stateInfo, clipInfo);
}

}  // namespace

void SetAnimationEventHandler(AnimationEventHandler handler) {
  gAnimationEventHandler.store(handler, std::memory_order_release);
}

AnimationClip::AnimationClip(MemLabel label, CreationMode mode) : Motion(label, mode) {}

AnimationClip::~AnimationClip() { ClearRuntimeData(); }

ORVEX_DEFINE_VIRTUAL_TRANSFERS(AnimationClip)

void AnimationClip::ReleaseBeforeDestroy() {
  // Users are told first, while the clip still has everything the base class is about to release.
  NotifyUsers(Messages::kOnDidDeleteMotion);
  Super::ReleaseBeforeDestroy();
}

void AnimationClip::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  NotifyUsers(Messages::kOnDidModifyMotion);
}

void AnimationClip::SetName(const char* name) {
  // A copy is needed because the base call may replace the storage GetName() points to. The
  // comparison then uses the name actually stored, and setting an equal name sends no message.
  const EngineString previous(GetName());
  Super::SetName(name);
  if (std::strcmp(previous.c_str(), GetName()) != 0) NotifyUsers(Messages::kOnDidModifyMotion);
}

float AnimationClip::GetPlayDuration() {
  return m_MuscleClip != nullptr ? m_MuscleClip->m_StopTime - m_MuscleClip->m_StartTime : 0.0f;
}

float AnimationClip::GetMeanAngularSpeed() {
  return m_MuscleClip != nullptr ? m_MuscleClip->m_AverageAngularSpeed : 0.0f;
}

Vector3f AnimationClip::GetMeanVelocity() {
  if (m_MuscleClip == nullptr) return Vector3f(0.0f, 0.0f, 0.0f);
  const kinemo::float4& speed = m_MuscleClip->m_AverageSpeed;
  return Vector3f(speed.x, speed.y, speed.z);
}

// Scales the linear speed by one plus the square of half the angular speed: a speed of 2 with an
// angular speed of 1 gives 2 * (0.25 + 1) = 2.5. A clip that turns on the spot still yields 0.
float AnimationClip::GetEffectiveSpeed() {
  const Vector3f velocity = GetMeanVelocity();
  const float s = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
  const float halfAngular = 0.5f * GetMeanAngularSpeed();
  const double turn = double(halfAngular) * double(halfAngular);
  return static_cast<float>(double(s) * (turn + 1.0));
}

// Authored curves count only when their muscle index lies past the root motion curves, so root
// motion alone does not make a clip humanoid. With a compiled clip, a single animator binding is
// enough. Transfer relies on this answer before renaming root curves.
bool AnimationClip::AnimatesHumanoid() {
  for (const FloatCurve& curve : m_FloatCurves) {
    if (curve.classID != kClassIDAnimator) continue;
    if (kinemo::FindClipMuscleIndex(Crc(curve.attribute.c_str(), curve.attribute.size())) >
        kinemo::kLastRootMotionCurve)
      return true;
  }
  if (m_MuscleClip != nullptr)
    for (const GenericBinding& binding : m_ClipBindingConstant.genericBindings)
      if (binding.classID == kClassIDAnimator) return true;
  return false;
}

bool AnimationClip::LoopsTime() { return m_MuscleClip != nullptr && m_MuscleClip->m_LoopTime; }

dynamic_array<PPtr<AnimationClip>> AnimationClip::CollectClips() {
  dynamic_array<PPtr<AnimationClip>> clips(kMemDynamicArray);
  clips.push_back(PPtr<AnimationClip>(this));
  return clips;
}

// Events are in ascending time. A delivery may change the list: the walk reads the list's storage again
// after each one but keeps the count it started with (and never reads past the list as it is now).
void AnimationClip::FireAnimationEvents(Component* animator, const kinemo::AnimatorStateInfo* stateInfo,
                                        const AnimatorClipInfo* clipInfo, bool reverse, float from, float to) {
  // No time has passed, so nothing fires; without this test, equal times would fall into the
  // wrapped branch and fire nearly the whole list.
  if (from == to) return;
  const size_t count = m_Events.size();
  auto timeAt = [this](size_t i) { return m_Events[i].time; };
  auto fire = [&](size_t i) { FireEvent(*this, i, animator, stateInfo, clipInfo); };
  auto present = [this](size_t i) { return i < m_Events.size(); };
  if (!reverse) {
    if (from < to) {
      for (size_t i = 0; i < count && present(i); ++i) {
        // Read before firing, since the handler may change the list and the break test below still
        // needs this event's time.
        const float time = timeAt(i);
        if (from < time && time <= to) fire(i);
        if (time > to) break;
      }
    } else {
      // Forward playback that wrapped: going from 0.9 to 0.2 fires the events after 0.9 up to the
      // end of the list, then those before 0.2 from its start.
      for (size_t i = 0; i < count && present(i); ++i)
        if (timeAt(i) > from) fire(i);
      for (size_t i = 0; i < count && present(i); ++i)
        if (timeAt(i) < to) fire(i);
    }
  } else {
    if (to < from) {
      for (size_t k = count; k-- > 0;) {
        // Walking down, an index past a list that has shrunk is skipped rather than ending the
        // walk, because lower indices may still exist. If 5 events become 2, indices 3 and 2 are
        // passed over and 1 is next.
        if (!present(k)) continue;
        const float time = timeAt(k);
        if (to <= time && time < from) fire(k);
        if (time <= to) break;
      }
    } else {
      // Reverse playback that wrapped: going from 0.2 to 0.9 fires the events before 0.2 in
      // descending order, then those after 0.9 from the end down.
      for (size_t k = count; k-- > 0;)
        if (present(k) && timeAt(k) < from) fire(k);
      for (size_t k = count; k-- > 0;)
        if (present(k) && timeAt(k) > to) fire(k);
    }
  }
}

void AnimationClip::ClearRuntimeData() {
  // The compiled clip lives in the allocator's blocks, so the pointer and size are cleared before
  // Reset() frees what they describe.
  m_MuscleClip = nullptr;
  m_MuscleClipSize = 0;
  m_Allocator.Reset();
  m_ClipBindingConstant.genericBindings = dynamic_array<GenericBinding>(kMemDynamicArray);
  m_ClipBindingConstant.pptrCurveMapping = dynamic_array<PPtr<Object>>(kMemDynamicArray);
}

void AnimationClip::CompressRotationCurves(AnimationClip& clip, CurveVector<CompressedAnimationCurve>& compressed) {
  compressed.resize_initialized(clip.m_RotationCurves.size());
  bool reported = false;
  for (size_t i = 0; i < clip.m_RotationCurves.size(); ++i) {
    const QuaternionCurve& curve = clip.m_RotationCurves[i];
    compressed[i].CompressQuatCurve(curve);
    // Only the first key is tested, which suffices while keys are in ascending time. The small
    // tolerance lets a time such as -0.000005 pass unreported, and a reported curve has been
    // packed all the same.
    if (!reported && curve.curve.GetKeyCount() > 0 && curve.curve.GetKey(0).time < -0.00001f) {
      const EngineString message = EngineString("Animation Clip ") + clip.GetName() +
                                   " contains negative time keys. This may cause your animation to look wrong, as "
                                   "negative time keys are not supported in compressed animation clips!";
      ORVEX_LOG_MESSAGE_OBJECT(message.c_str(), clip.GetInstanceID());
      reported = true;
    }
  }
}

// A packed curve is outside input: its key count comes from its times, so a count the stored rotations
// do not back (4 bytes each) would make keys out of nothing, as many as the count claims.
static bool IsWholePackedCurve(const CompressedAnimationCurve& curve) {
  // Three rotations need at least 12 bytes of data. The product is taken in 64 bits because a
  // count of 0x40000000 times 4 would wrap to 0 in 32 bits and pass.
  return curve.m_Times.IsConsistent() && curve.m_Slopes.IsConsistent() &&
         curve.m_Times.m_NumItems == curve.m_Values.m_NumItems &&
         uint64_t{curve.m_Values.m_NumItems} * 4 <= curve.m_Values.m_Data.size();
}

void AnimationClip::DecompressRotationCurves(AnimationClip& clip,
                                             const CurveVector<CompressedAnimationCurve>& compressed) {
  clip.m_RotationCurves.resize_initialized(compressed.size());
  bool reported = false;
  for (size_t i = 0; i < compressed.size(); ++i) {
    // The check must precede unpacking, which trusts the counts. One bad curve does not stop the
    // others, and each result keeps the index of its packed source.
    if (IsWholePackedCurve(compressed[i])) {
      compressed[i].DecompressQuatCurve(clip.m_RotationCurves[i]);
      continue;
    }
    // The curve keeps its path and gets no keys.
    clip.m_RotationCurves[i] = QuaternionCurve();
    clip.m_RotationCurves[i].path = compressed[i].m_Path;
    if (!reported) {
      const EngineString message = EngineString("Animation Clip ") + clip.GetName() +
                                   " is corrupted: a compressed rotation curve's times, rotations and slopes "
                                   "disagree; the curve is left without keys.";
      ORVEX_LOG_ERROR_OBJECT(message.c_str(), clip.GetInstanceID());
      reported = true;
    }
  }
}

void AnimationClip::RenameRootCurves() {
  static constexpr const char* kMotionNames[] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x",
                                                 "MotionQ.y", "MotionQ.z", "MotionQ.w"};
  for (FloatCurve& curve : m_FloatCurves) {
    if (curve.classID != kClassIDAnimator) continue;
    for (int32_t i = 0; i < 7; ++i)
      if (std::strcmp(curve.attribute.c_str(), kMotionNames[i]) == 0) {
        // The names above are listed in the order of the muscle indices starting at kRootTX, so
        // "MotionQ.x" at position 3 becomes the name of kRootTX + 3. Reordering either side would
        // mix up the components.
        curve.attribute = kinemo::ClipMuscleName(kinemo::kRootTX + i);
        break;
      }
  }
}

// Derives bindings from the compiled clip's value list, so it must run after the muscle clip has
// been read. A transform property takes several consecutive values but gets one binding,
// recognised by its x component: a position, a rotation and one float are 8 values, visited at 0,
// 3 and 7, and give three bindings.
void AnimationClip::AppendBindingsFromMuscleClip() {
  if (m_MuscleClip == nullptr) return;
  const kinemo::Clip* clip = m_MuscleClip->m_Clip.Get();
  if (clip == nullptr) return;
  const kinemo::ValueArrayConstant* values = clip->m_Binding.Get();
  if (values == nullptr || values->m_ValueArray.IsNull()) return;
  const uint32_t positionX = kinemo::GetBuiltinNameID(kinemo::kPositionXName);
  const uint32_t quaternionX = kinemo::GetBuiltinNameID(kinemo::kQuaternionXName);
  const uint32_t scaleX = kinemo::GetBuiltinNameID(kinemo::kScaleXName);
  for (uint32_t i = 0; i < values->m_Count;) {
    const kinemo::ValueConstant& value = values->m_ValueArray[i];
    GenericBinding binding;
    if (value.m_TypeID == positionX) {
      binding.path = value.m_ID, binding.attribute = kBindTransformPosition, binding.classID = kClassIDTransform;
      i += 3;
    } else if (value.m_TypeID == quaternionX) {
      binding.path = value.m_ID, binding.attribute = kBindTransformRotation, binding.classID = kClassIDTransform;
      i += 4;
    } else if (value.m_TypeID == scaleX) {
      binding.path = value.m_ID, binding.attribute = kBindTransformScale, binding.classID = kClassIDTransform;
      i += 3;
    } else {
      // Any other value is bound to the animator with its ID as the attribute, leaving the path at
      // its default.
      binding.attribute = value.m_ID, binding.classID = kClassIDAnimator;
      i += 1;
    }
    m_ClipBindingConstant.genericBindings.push_back(binding);
  }
}
