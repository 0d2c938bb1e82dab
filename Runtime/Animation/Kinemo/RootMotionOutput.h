#pragma once
// What a node of a playable graph that produces motion hands up with its values and pose: what its
// motion did to the character's root over this evaluation (a velocity and an angular velocity over a
// delta time), the motion frame now and at the clip's start and stop, the body root, feet and match
// target frames, and a few weights. Mixers combine their inputs' records with the operations below;
// only the groups that root motion, the humanoid rig and the layer's mask select are touched.
#include "Runtime/Animation/Kinemo/HumanPose.h"
#include "Runtime/Animation/Kinemo/Values.h"

namespace kinemo {

struct RootMotionOutput {
  float m_DeltaTime = 0;
  float4 m_Velocity;
  float4 m_AngularVelocity;  // rotation axis times angle in radians, over the delta time
  xform m_PrevMotionX;       // scratch of the humanoid evaluation; no operation here touches it
  xform m_MotionX;
  xform m_MotionStartX;
  xform m_MotionStopX;
  xform m_PrevRootX;
  xform m_LeftFootX;
  xform m_RightFootX;
  xform m_TargetX;
  float m_GravityWeight = 0;
  float m_HorizontalWeight = 0;
  // Left foot linear and angular speed, right foot linear and angular speed.
  float m_FootSpeeds[4] = {0, 0, 0, 0};
};

// The neutral record; the previous motion frame and the foot speeds stay.
void RootMotionOutputReset(RootMotionOutput& out);
// An accumulator for weighted sums: rotations all zero (not identity) so the finishing step can fill up
// missing weight; the delta time and the previous motion frame stay.
void RootMotionOutputZero(RootMotionOutput& out);
void RootMotionOutputCopy(RootMotionOutput& dst, const RootMotionOutput& src, bool rootMotion, bool human,
                          const HumanPoseMask& mask);
void RootMotionOutputAccumulate(RootMotionOutput& acc, const RootMotionOutput& src, bool rootMotion, bool human,
                                const HumanPoseMask& mask, float weight);
void RootMotionOutputFinish(RootMotionOutput& acc, bool rootMotion, bool human, const HumanPoseMask& mask,
                            const float& weightSum);
// dst moved toward src by weight; a weight of 1 or more (or NaN) copies.
void RootMotionOutputBlend(RootMotionOutput& dst, const RootMotionOutput& src, bool rootMotion, bool human,
                           const HumanPoseMask& mask, float weight);

}  // namespace kinemo
