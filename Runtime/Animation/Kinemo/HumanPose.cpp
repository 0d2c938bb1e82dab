/*
 * Clears, copies, masks, mirrors and blends human poses. Elementwise operations go through
 * VisitBlendedPart, which hands each element to a callback with its mask bit and index, so the bit
 * layout is applied in one place. Root and goal frames are combined as transforms, while muscles,
 * fingers and translation offsets are plain numbers. A weighted sum starts with HumanPoseZero,
 * calls HumanPoseAccumulate for each source and ends with HumanPoseAccumulateFinish. The blends
 * leave goal weights, hints and the look-at alone.
 */
#include "Runtime/Animation/Kinemo/HumanPose.h"

#include <algorithm>
#include <utility>

namespace kinemo {
namespace {

constexpr xform kIdentityFrame{};

// The vector part of v turned by the unit rotation q; w stays 0.
float4 Rotate(const float4& q, const float4& v) {
  const float4 u{q.x, q.y, q.z, 0.0f};
  const float4 vector{v.x, v.y, v.z, 0.0f};
  // Needs a unit q. A quarter turn about z takes (1, 0, 0) to (0, 1, 0): t is (0, 1.414, 0), the w
  // term adds (0, 1, 0) and the last cross product removes the x.
  const float4 t = 2.0f * Cross(u, vector);
  return vector + q.w * t + Cross(u, t);
}

float4 Multiply(const float4& a, const float4& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }

// b expressed in a's frame, composed: the local-to-global product with parent a.
xform FrameProduct(const xform& a, const xform& b) {
  xform out;
  // b's position is scaled by a, then turned, then moved. With a at (1, 0, 0), scale 2 and no
  // turn, b at (0, 3, 0) lands at (1, 6, 0).
  out.t = a.t + Rotate(a.q, Multiply(a.s, b.t));
  out.q = Normalize(QuaternionMultiply(a.q, b.q));
  out.s = Multiply(a.s, b.s);
  return out;
}

// Everything the blended part holds, visited with the mask bit of each element. Goals and the root are
// frames; muscles, each hand's finger values and each offset are visited one by one.
template <class Frame, class Muscle, class Hand, class Offset>
void VisitBlendedPart(HumanPose& pose, Frame&& frame, Muscle&& muscle, Hand&& hand, Offset&& offset) {
  // The root passes -1 as its goal index, which SourceFrame maps back to the root; hands pass 0
  // for left and 1 for right, as SourceHand expects. A new element needs its place here, in the
  // mask and in HumanPoseCopy.
  frame(pose.m_RootX, uint32_t{kMaskRootBit}, -1);
  for (int32_t g = 0; g < kGoalCount; ++g) frame(pose.m_GoalArray[g].m_X, kMaskFirstGoalBit + g, g);
  for (int32_t m = 0; m < kHumanMuscleCount; ++m) muscle(pose.m_DoFArray[m], kMaskFirstMuscleBit + m, m);
  hand(pose.m_LeftHandPose, uint32_t{kMaskLeftHandBit}, 0);
  hand(pose.m_RightHandPose, uint32_t{kMaskRightHandBit}, 1);
  for (int32_t k = 0; k < kTDoFCount; ++k) offset(pose.m_TDoFArray[k], kMaskFirstTDoFBit + k, k);
}

const xform& SourceFrame(const HumanPose& pose, int32_t goal) {
  return goal < 0 ? pose.m_RootX : pose.m_GoalArray[goal].m_X;
}
const HandPose& SourceHand(const HumanPose& pose, int32_t side) {
  return side == 0 ? pose.m_LeftHandPose : pose.m_RightHandPose;
}

void NeutralHand(HandPose& hand) {
  for (float& value : hand.m_DoFArray) value = 0.0f;
}

}  // namespace

void HandPoseInit(HandPose& hand) { hand = HandPose{}; }

// Resets the whole record, goal weights and look-at included, where HumanPoseReset touches only
// the blended part.
void HumanPoseInit(HumanPose& pose) { pose = HumanPose{}; }

void HumanPoseReset(HumanPose& pose) {
  VisitBlendedPart(
      pose, [](xform& frame, uint32_t, int32_t) { frame = kIdentityFrame; }, [](float& v, uint32_t, int32_t) { v = 0; },
      [](HandPose& hand, uint32_t, int32_t) { NeutralHand(hand); },
      [](float4& v, uint32_t, int32_t) { v = float4{}; });
}

void HumanPoseZero(HumanPose& pose) {
  // Rotations become all zeros, not the identity, because an identity would count as one more
  // source in the sum. The frames are no valid rotations until HumanPoseAccumulateFinish
  // normalises them. Scale is 1 because accumulation does not touch it.
  VisitBlendedPart(
      pose, [](xform& frame, uint32_t, int32_t) { frame = {float4{}, float4{}, float4{1, 1, 1, 1}}; },
      [](float& v, uint32_t, int32_t) { v = 0; }, [](HandPose& hand, uint32_t, int32_t) { NeutralHand(hand); },
      [](float4& v, uint32_t, int32_t) { v = float4{}; });
}

// Source comes first here, the reverse of HumanPoseCopy.
void HandPoseCopyMuscles(const HandPose& src, HandPose& dst) { dst.m_DoFArray = src.m_DoFArray; }

void HumanPoseCopy(HumanPose& dst, const HumanPose& src, bool musclesOnly) {
  // Despite its name, musclesOnly still copies fingers and translation offsets; it leaves out just
  // the root and goal frames.
  if (!musclesOnly) {
    dst.m_RootX = src.m_RootX;
    for (int32_t g = 0; g < kGoalCount; ++g) dst.m_GoalArray[g].m_X = src.m_GoalArray[g].m_X;
  }
  dst.m_DoFArray = src.m_DoFArray;
  HandPoseCopyMuscles(src.m_LeftHandPose, dst.m_LeftHandPose);
  HandPoseCopyMuscles(src.m_RightHandPose, dst.m_RightHandPose);
  dst.m_TDoFArray = src.m_TDoFArray;
}

// One root, four goals, 52 muscles, two hands and seven offsets make 66 bits: two full words and
// two bits of the third.
HumanPoseMask FullHumanPoseMask() { return {0xFFFFFFFFu, 0xFFFFFFFFu, 3u}; }

void HumanPoseMaskedCopy(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask) {
  // A shortcut with the same result as the visit below when every bit is set.
  if (mask == FullHumanPoseMask()) {
    HumanPoseCopy(dst, src, false);
    return;
  }
  // Elements outside the mask are reset to neutral in dst, not kept; HumanPoseBlendOverride is the
  // one that keeps them.
  VisitBlendedPart(
      dst,
      [&](xform& frame, uint32_t bit, int32_t goal) {
        frame = mask.Test(bit) ? SourceFrame(src, goal) : kIdentityFrame;
      },
      [&](float& v, uint32_t bit, int32_t m) { v = mask.Test(bit) ? src.m_DoFArray[m] : 0.0f; },
      [&](HandPose& hand, uint32_t bit, int32_t side) {
        if (mask.Test(bit))
          HandPoseCopyMuscles(SourceHand(src, side), hand);
        else
          NeutralHand(hand);
      },
      [&](float4& v, uint32_t bit, int32_t k) { v = mask.Test(bit) ? src.m_TDoFArray[k] : float4{}; });
}

void HumanPoseApplyMask(HumanPose& pose, const HumanPoseMask& mask) {
  // Works in place and gives the same blended part as a masked copy of the pose onto itself.
  VisitBlendedPart(
      pose,
      [&](xform& frame, uint32_t bit, int32_t) {
        if (!mask.Test(bit)) frame = kIdentityFrame;
      },
      [&](float& v, uint32_t bit, int32_t) {
        if (!mask.Test(bit)) v = 0.0f;
      },
      [&](HandPose& hand, uint32_t bit, int32_t) {
        if (!mask.Test(bit)) NeutralHand(hand);
      },
      [&](float4& v, uint32_t bit, int32_t) {
        if (!mask.Test(bit)) v = float4{};
      });
}

// The binary operations fill a copy of out, so that out may be one of their inputs and keeps what lies
// outside the blended part.
template <class Frame, class Value>
void Combine(HumanPose& out, const HumanPose& a, const HumanPose& b, Frame&& frame, Value&& value) {
  HumanPose result = out;
  VisitBlendedPart(
      result, [&](xform& f, uint32_t, int32_t g) { f = frame(SourceFrame(a, g), SourceFrame(b, g)); },
      [&](float& v, uint32_t, int32_t m) { v = value(a.m_DoFArray[m], b.m_DoFArray[m]); },
      [&](HandPose& hand, uint32_t, int32_t side) {
        for (int32_t i = 0; i < kHandMuscleCount; ++i)
          hand.m_DoFArray[i] = value(SourceHand(a, side).m_DoFArray[i], SourceHand(b, side).m_DoFArray[i]);
      },
      [&](float4& v, uint32_t, int32_t k) { v = value(a.m_TDoFArray[k], b.m_TDoFArray[k]); });
  out = result;
}

void HumanPoseAdd(HumanPose& out, const HumanPose& a, const HumanPose& b) {
  // The order matters for frames: b's frame is applied inside a's. Numbers are simply added.
  Combine(
      out, a, b, [](const xform& x, const xform& y) { return FrameProduct(x, y); },
      [](const auto& x, const auto& y) { return x + y; });
}

void HumanPoseSub(HumanPose& out, const HumanPose& a, const HumanPose& b) {
  Combine(
      out, a, b,
      [](const xform& x, const xform& y) {
        // The conjugate is the inverse only for a unit rotation. The result is a's frame as seen
        // from b, so adding it onto b gives a again: positions 5 and 3 with no turn give 2.
        const float4 inverse = QuaternionConjugate(y.q);
        // The position is not divided by y's scale: the inverse of the add for unit scale only.
        return xform{Rotate(inverse, x.t - y.t), Normalize(QuaternionMultiply(inverse, x.q)), float4{1, 1, 1, 1}};
      },
      [](const auto& x, const auto& y) { return x - y; });
}

void HumanPoseWeight(HumanPose& out, const HumanPose& a, float w) {
  // Combine wants two inputs, so a is passed twice and the second is ignored. The rotation needs
  // its own weighting because multiplying a quaternion by w and normalising would give the same
  // rotation back.
  Combine(
      out, a, a,
      [w](const xform& x, const xform&) { return xform{w * x.t, QuaternionWeighted(x.q, w), float4{1, 1, 1, 1}}; },
      [w](const auto& x, const auto&) { return w * x; });
}

void HumanPoseMirror(HumanPose& pose) {
  // The trunk, head, eye and jaw muscles: those that bend front-back, nod, or open and close keep
  // their sign, the sideways, twisting and in-out ones flip. Limb muscles change sides below
  // without a sign change.
  static constexpr float kSigns[18] = {1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
  for (int32_t m = 0; m < 18; ++m) pose.m_DoFArray[m] *= kSigns[m];
  // Left arm 34..42 with right arm 43..51, left leg 18..25 with right leg 26..33; the eyes stay.
  for (int32_t m = 0; m < 9; ++m) std::swap(pose.m_DoFArray[34 + m], pose.m_DoFArray[43 + m]);
  for (int32_t m = 0; m < 8; ++m) std::swap(pose.m_DoFArray[18 + m], pose.m_DoFArray[26 + m]);
  // Only the frames change sides; the goals' weights and hints stay where they are.
  std::swap(pose.m_GoalArray[kLeftFootGoal].m_X, pose.m_GoalArray[kRightFootGoal].m_X);
  std::swap(pose.m_GoalArray[kLeftHandGoal].m_X, pose.m_GoalArray[kRightHandGoal].m_X);
  for (int32_t g = 0; g < kGoalCount; ++g) {
    xform& frame = pose.m_GoalArray[g].m_X;
    // Reflection in the x = 0 plane: x of the position and y and z of the rotation change sign.
    frame.t.x = -frame.t.x;
    frame.q.y = -frame.q.y;
    frame.q.z = -frame.q.z;
    // An extra half turn in the goal's own frame, about y for the feet and z for the hands. The
    // root gets none.
    const float4 turn = g < kLeftHandGoal ? float4{0, 1, 0, 0} : float4{0, 0, 1, 0};
    frame.q = Normalize(QuaternionMultiply(frame.q, turn));
  }
  pose.m_RootX.t.x = -pose.m_RootX.t.x;
  pose.m_RootX.q.y = -pose.m_RootX.q.y;
  pose.m_RootX.q.z = -pose.m_RootX.q.z;
  std::swap(pose.m_LeftHandPose.m_DoFArray, pose.m_RightHandPose.m_DoFArray);
  for (float4& offset : pose.m_TDoFArray) offset.x = -offset.x;
  // Offsets 3 and 4 belong to the upper legs, 5 and 6 to the shoulders. A left leg offset of (0.1,
  // 0, 0) becomes (-0.1, 0, 0) on the right; spine, chest and neck only have x flipped.
  std::swap(pose.m_TDoFArray[3], pose.m_TDoFArray[4]);
  std::swap(pose.m_TDoFArray[5], pose.m_TDoFArray[6]);
}

void HumanPoseAccumulate(HumanPose& acc, const HumanPose& a, float w) {
  VisitBlendedPart(
      acc,
      [&](xform& frame, uint32_t, int32_t g) {
        const xform& source = SourceFrame(a, g);
        frame.t = frame.t + w * source.t;
        const float4 term = w * source.q;
        // q and -q are the same rotation, so a term pointing away from the sum is negated to stop
        // the two cancelling. Against the zero start the dot product is 0 and the first term goes
        // in as it is.
        frame.q = frame.q + (Dot(source.q, frame.q) < 0.0f ? -term : term);
      },
      [&](float& v, uint32_t, int32_t m) { v += w * a.m_DoFArray[m]; },
      [&](HandPose& hand, uint32_t, int32_t side) {
        for (int32_t i = 0; i < kHandMuscleCount; ++i) hand.m_DoFArray[i] += w * SourceHand(a, side).m_DoFArray[i];
      },
      [&](float4& v, uint32_t, int32_t k) { v = v + w * a.m_TDoFArray[k]; });
}

void HumanPoseAccumulateFinish(HumanPose& acc, float weightSum) {
  // Missing weight pulls the rotations toward identity; positions and muscles count it as zero.
  const float fill = std::clamp(1.0f - weightSum, 0.0f, 1.0f);
  // A sum of 0.75 adds 0.25 of the identity, and with no sources at all the result is the
  // identity. Positions and muscles are not divided by weightSum, so a true average needs weights
  // that sum to 1.
  acc.m_RootX.q = Normalize(acc.m_RootX.q + float4{0, 0, 0, fill});
  for (HumanGoal& goal : acc.m_GoalArray) goal.m_X.q = Normalize(goal.m_X.q + float4{0, 0, 0, fill});
}

void HumanPoseBlendOverride(HumanPose& out, const HumanPose& in, const HumanPoseMask& mask, float w) {
  // A weight of zero or less, or one that is not a number, leaves out untouched.
  if (!(w > 0.0f)) return;
  const bool full = w >= 1.0f;
  auto blend = [&](auto& target, const auto& source) {
    // Full weight copies the source exactly, and weights above 1 count as 1. A weight of 0.25
    // takes 0.4 towards 0.8 as far as 0.5.
    target = full ? source : (1.0f - w) * target + w * source;
  };
  VisitBlendedPart(
      out,
      [&](xform& frame, uint32_t bit, int32_t g) {
        if (!mask.Test(bit)) return;
        const xform& source = SourceFrame(in, g);
        if (full) {
          frame = source;
          return;
        }
        frame.t = Lerp(frame.t, source.t, w);
        // Picks the sign of the source nearer to the current rotation, so the blend goes the short
        // way round.
        const float4 q = Dot(frame.q, source.q) < 0.0f ? -source.q : source.q;
        frame.q = Normalize(frame.q + w * (q - frame.q));
        frame.s = Lerp(frame.s, source.s, w);
      },
      [&](float& v, uint32_t bit, int32_t m) {
        if (mask.Test(bit)) blend(v, in.m_DoFArray[m]);
      },
      [&](HandPose& hand, uint32_t bit, int32_t side) {
        if (!mask.Test(bit)) return;
        for (int32_t i = 0; i < kHandMuscleCount; ++i) blend(hand.m_DoFArray[i], SourceHand(in, side).m_DoFArray[i]);
      },
      [&](float4& v, uint32_t bit, int32_t k) {
        if (mask.Test(bit)) blend(v, in.m_TDoFArray[k]);
      });
}

void HumanPoseBlendAdditive(HumanPose& out, const HumanPose& in, const HumanPoseMask& mask, float w) {
  if (!(w > 0.0f)) return;
  VisitBlendedPart(
      out,
      [&](xform& frame, uint32_t bit, int32_t g) {
        if (!mask.Test(bit)) return;
        const xform& source = SourceFrame(in, g);
        const float4 r = QuaternionWeighted(source.q, w);
        // Must come before the rotation changes: the added position is scaled and turned by the
        // frame as it was. The frame's scale is kept and the source's is ignored.
        frame.t = frame.t + Rotate(frame.q, Multiply(w * source.t, frame.s));
        frame.q = Normalize(QuaternionMultiply(frame.q, r));
      },
      [&](float& v, uint32_t bit, int32_t m) {
        // Meant for difference values such as HumanPoseSub produces. The weight has no upper
        // limit, so 2 adds the difference twice; 0.2 with a difference of 0.4 at weight 0.5 gives
        // 0.4.
        if (mask.Test(bit)) v += w * in.m_DoFArray[m];
      },
      [&](HandPose& hand, uint32_t bit, int32_t side) {
        if (!mask.Test(bit)) return;
        for (int32_t i = 0; i < kHandMuscleCount; ++i) hand.m_DoFArray[i] += w * SourceHand(in, side).m_DoFArray[i];
      },
      [&](float4& v, uint32_t bit, int32_t k) {
        if (mask.Test(bit)) v = v + w * in.m_TDoFArray[k];
      });
}

}  // namespace kinemo
