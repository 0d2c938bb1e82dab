/*
 * Combines the root motion records of a mixer's inputs. A weighted sum runs in a fixed order: zero
 * the accumulator, accumulate each input with its weight, then finish with the sum of those
 * weights; blending instead moves one record toward another in a single step. The root motion
 * flag, the humanoid flag and the mask choose the groups that are touched, so the calls of one sum
 * must get the same three. Unselected groups keep what the destination held, and the delta time is
 * written by the reset alone.
 */
#include "Runtime/Animation/Kinemo/RootMotionOutput.h"

#include <algorithm>

namespace kinemo {
namespace {

// Scale is 1 rather than 0 because accumulation leaves scales alone, so the finished sum still
// carries a usable scale.
const xform kZeroFrame{float4{}, float4{}, float4{1, 1, 1, 1}};

// The velocities and gravity weight: wanted with root motion, or on a humanoid whose mask keeps the root.
bool SharedSelected(bool rootMotion, bool human, const HumanPoseMask& mask) {
  return rootMotion || (human && mask.Test(kMaskRootBit));
}

// Calls each on every selected frame of a (and the matching frame of b).
template <class Each>
void ForSelectedFrames(RootMotionOutput& a, const RootMotionOutput& b, bool rootMotion, bool human,
                       const HumanPoseMask& mask, Each&& each) {
  // Motion frames need root motion itself: a humanoid that only keeps its root gets velocities and
  // gravity weight, but not these three frames.
  if (SharedSelected(rootMotion, human, mask) && rootMotion) {
    each(a.m_MotionX, b.m_MotionX);
    each(a.m_MotionStartX, b.m_MotionStartX);
    each(a.m_MotionStopX, b.m_MotionStopX);
  }
  if (!human) return;
  if (mask.Test(kMaskRootBit)) {
    each(a.m_PrevRootX, b.m_PrevRootX);
    each(a.m_TargetX, b.m_TargetX);
  }
  // Each foot has its own test, so a mask may let one foot frame through and hold back the other.
  if (MaskHasLeftFootGoal(mask)) each(a.m_LeftFootX, b.m_LeftFootX);
  if (MaskHasRightFootGoal(mask)) each(a.m_RightFootX, b.m_RightFootX);
}

// The larger speed stays; a NaN in src is never taken.
void KeepFasterFeet(RootMotionOutput& dst, const RootMotionOutput& src) {
  for (int i = 0; i < 4; ++i)
    if (src.m_FootSpeeds[i] > dst.m_FootSpeeds[i]) dst.m_FootSpeeds[i] = src.m_FootSpeeds[i];
}

}  // namespace

void RootMotionOutputReset(RootMotionOutput& out) {
  out.m_DeltaTime = 0;
  out.m_Velocity = float4{};
  out.m_AngularVelocity = float4{};
  for (xform* frame : {&out.m_MotionX, &out.m_MotionStartX, &out.m_MotionStopX, &out.m_PrevRootX, &out.m_LeftFootX,
                       &out.m_RightFootX, &out.m_TargetX})
    *frame = xform{};  // the identity frame
  out.m_GravityWeight = 0;
  out.m_HorizontalWeight = 0;
}

void RootMotionOutputZero(RootMotionOutput& out) {
  out.m_Velocity = float4{};
  out.m_AngularVelocity = float4{};
  for (xform* frame : {&out.m_MotionX, &out.m_MotionStartX, &out.m_MotionStopX, &out.m_PrevRootX, &out.m_LeftFootX,
                       &out.m_RightFootX, &out.m_TargetX})
    *frame = kZeroFrame;
  out.m_GravityWeight = 0;
  out.m_HorizontalWeight = 0;
  // The feet must start at 0 because accumulation keeps the larger speed, and a leftover one would
  // win over slower inputs.
  std::fill(out.m_FootSpeeds, out.m_FootSpeeds + 4, 0.0f);
}

void RootMotionOutputCopy(RootMotionOutput& dst, const RootMotionOutput& src, bool rootMotion, bool human,
                          const HumanPoseMask& mask) {
  if (SharedSelected(rootMotion, human, mask)) {
    dst.m_Velocity = src.m_Velocity;
    dst.m_AngularVelocity = src.m_AngularVelocity;
    dst.m_GravityWeight = src.m_GravityWeight;
  }
  ForSelectedFrames(dst, src, rootMotion, human, mask, [](xform& a, const xform& b) { a = b; });
  if (human) {
    dst.m_HorizontalWeight = src.m_HorizontalWeight;
    std::copy(src.m_FootSpeeds, src.m_FootSpeeds + 4, dst.m_FootSpeeds);
  }
}

// Adds one input to a record prepared by RootMotionOutputZero. Rotations are summed as plain
// four-component vectors and stay unnormalized until RootMotionOutputFinish. Since q and -q are
// the same rotation, the sign is matched to the running sum first; opposite signs would cancel
// instead of adding up.
void RootMotionOutputAccumulate(RootMotionOutput& acc, const RootMotionOutput& src, bool rootMotion, bool human,
                                const HumanPoseMask& mask, float weight) {
  if (SharedSelected(rootMotion, human, mask)) {
    acc.m_Velocity = acc.m_Velocity + weight * src.m_Velocity;
    acc.m_AngularVelocity = acc.m_AngularVelocity + weight * src.m_AngularVelocity;
    acc.m_GravityWeight += weight * src.m_GravityWeight;
  }
  ForSelectedFrames(acc, src, rootMotion, human, mask, [weight](xform& a, const xform& b) {
    a.t = a.t + weight * b.t;
    a.q = a.q + weight * SignCorrected(a.q, b.q);  // scales are not accumulated
  });
  if (human) {
    acc.m_HorizontalWeight += weight * src.m_HorizontalWeight;
    // The weight plays no part here: a foot speed of 3 at weight 0.1 still replaces a 2.
    KeepFasterFeet(acc, src);
  }
}

// Example with one input of weight 0.75, gravity weight 1 and a 90 degree turn: the gravity weight
// goes from 0.75 back to 1, while 0.25 is added to the rotation's w, which leaves a turn of about
// 68 degrees. With no input at all the fill is 1, so the zero rotation becomes the identity.
void RootMotionOutputFinish(RootMotionOutput& acc, bool rootMotion, bool human, const HumanPoseMask& mask,
                            const float& weightSum) {
  if (SharedSelected(rootMotion, human, mask) && weightSum > 0) acc.m_GravityWeight /= weightSum;
  // Weight missing below 1 is filled up with the identity rotation; translations and velocities are not
  // divided: inputs carry weights that sum to at most 1.
  const float fill = std::clamp(1.0f - weightSum, 0.0f, 1.0f);
  ForSelectedFrames(acc, acc, rootMotion, human, mask,
                    [fill](xform& a, const xform&) { a.q = Normalize(a.q + float4{0, 0, 0, fill}); });
  if (human && weightSum > 0) acc.m_HorizontalWeight /= weightSum;
}

void RootMotionOutputBlend(RootMotionOutput& dst, const RootMotionOutput& src, bool rootMotion, bool human,
                           const HumanPoseMask& mask, float weight) {
  // On this path the foot speeds are replaced as well, whereas a partial blend keeps the faster
  // ones.
  if (!(weight < 1.0f)) {
    RootMotionOutputCopy(dst, src, rootMotion, human, mask);
    return;
  }
  auto lerp = [weight](float a, float b) { return a + weight * (b - a); };
  if (SharedSelected(rootMotion, human, mask)) {
    dst.m_Velocity = dst.m_Velocity + weight * (src.m_Velocity - dst.m_Velocity);
    dst.m_AngularVelocity = dst.m_AngularVelocity + weight * (src.m_AngularVelocity - dst.m_AngularVelocity);
    dst.m_GravityWeight = lerp(dst.m_GravityWeight, src.m_GravityWeight);
  }
  ForSelectedFrames(dst, src, rootMotion, human, mask, [weight](xform& a, const xform& b) {
    a.t = a.t + weight * (b.t - a.t);
    a.s = a.s + weight * (b.s - a.s);
    // A normalized linear blend, with the sign matched first so that it takes the shorter way
    // round. Scales are blended too, unlike in the weighted sum.
    a.q = Normalize(a.q + weight * (SignCorrected(a.q, b.q) - a.q));
  });
  if (human) {
    dst.m_HorizontalWeight = lerp(dst.m_HorizontalWeight, src.m_HorizontalWeight);
    KeepFasterFeet(dst, src);
  }
}

}  // namespace kinemo
