/*
 * Bends a skeleton pose towards look-at and limb targets, working on a local and a global copy of
 * the same pose. HumanIK runs the look-at first, then the positions of all limbs, then their
 * rotations, since each stage moves bones that the next one reads. A turn is written to one node's
 * global rotation and carried back to its local one; the nodes below keep old global values until
 * UpdateChain recomputes them. Code that reads a global transform therefore refreshes its chain
 * first.
 */
#include "Runtime/Animation/Kinemo/HumanIK.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/Kinemo/FastTrig.h"
#include "Runtime/Animation/Kinemo/HumanBody.h"
#include "Runtime/Animation/Kinemo/JointAxes.h"
#include "Runtime/Animation/Kinemo/LimbIK.h"
#include "Runtime/Animation/Kinemo/Skeleton.h"

namespace kinemo {

namespace {

// LookAtRotation looks along minus this axis, so the head looks along -y of its joint frame and an
// eye along +x.
constexpr float4 kLookAxis{0, 1, 0, 0};
constexpr float4 kEyeAxis{-1, 0, 0, 0};
constexpr float kHintThreshold = 0.05f;
// In degrees, as HumanEndTwistTransfer measures twist.
constexpr float kTwistTolerance = 0.05f;

// Null for a node without joint axes. PreQOf and PostQOf then give the identity, so products with
// them leave a rotation as it was.
const Axes* JointAxesOf(const Skeleton& skeleton, int32_t node) {
  const int32_t id = skeleton.m_Node[node].m_AxesId;
  return id < 0 ? nullptr : &skeleton.m_AxesArray[id];
}
float4 PreQOf(const Skeleton& skeleton, int32_t node) {
  const Axes* axes = JointAxesOf(skeleton, node);
  return axes ? axes->m_PreQ : QuaternionIdentity();
}
float4 PostQOf(const Skeleton& skeleton, int32_t node) {
  const Axes* axes = JointAxesOf(skeleton, node);
  return axes ? axes->m_PostQ : QuaternionIdentity();
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Rotates v by q by the expanded formula, without normalising q.
float4 RotateUnnormalised(const float4& q, const float4& v) {
  // Computes v + 2w(u x v) + 2u x (u x v), a pure rotation only for unit q. ClampedTarget passes a
  // quaternion whose parts were scaled separately, so the length of the result can differ slightly
  // from that of v.
  const float4 u = VectorPart(q);
  const float4 uv = Cross(u, v);
  return VectorPart(v) + (2.0f * q.w) * uv + 2.0f * Cross(u, uv);
}

struct IK {
  const Human& human;
  const Skeleton& skeleton;
  SkeletonPose& local;
  SkeletonPose& global;

  // Negative when the character lacks the bone. G does not test its index, so Has must come first.
  int32_t Node(int32_t bone) const { return human.m_HumanBoneIndex[bone]; }
  bool Has(int32_t bone) const { return Node(bone) >= 0; }
  xform& G(int32_t node) { return global.m_X[node]; }
  // The orientation of the bone's joint frame in the global pose.
  float4 Frame(int32_t node) { return Normalize(QuaternionMultiply(G(node).q, PostQOf(skeleton, node))); }
  void UpdateLocal(int32_t node) { SkeletonRotationGlobalToLocalChain(skeleton, global, local, node, node); }
  void UpdateChain(int32_t node, int32_t top) { SkeletonPoseLocalToGlobalChain(skeleton, local, global, node, top); }
  void Turn(int32_t node, const float4& r) {
    // r multiplies from the left, so it turns the node about axes of avatar space. Without
    // UpdateLocal the next UpdateChain would rebuild the node from its old local rotation and lose
    // the turn.
    G(node).q = Normalize(QuaternionMultiply(r, G(node).q));
    UpdateLocal(node);
  }
  // The midpoint of the eyes, taken from their translations in the reference pose as offsets in
  // the head's space, then scaled, turned and moved with the head. With either eye missing, the
  // head's own position serves.
  float4 EyeOrigin() {
    const xform& head = G(Node(kHead));
    if (!Has(kLeftEye) || !Has(kRightEye)) return head.t;
    const xform* reference = human.m_SkeletonPose->m_X.Get();
    const float4 between = 0.5f * (reference[Node(kLeftEye)].t + reference[Node(kRightEye)].t);
    return head.t + QuaternionRotate(head.q, float4{head.s.x * between.x, head.s.y * between.y, head.s.z * between.z, 0});
  }
  // The target pulled towards the head's current look direction, to within the clamp weight's cone.
  float4 ClampedTarget(const float4& T, const float4& E, float clamp) {
    const float4 toTarget = VectorPart(T - E);
    // The present look direction, made as long as the way to the target so that the clamped point
    // keeps roughly the target's distance.
    const float4 l = QuaternionRotate(Frame(Node(kHead)), {0, -VectorLength(toTarget), 0, 0});
    float4 m = Cross(l, toTarget);
    // Cross product with dot plus lengths as w: normalised, this is the turn from l to the target,
    // and w is the cosine of half its angle.
    m.w = Dot(l, toTarget) + VectorLength(l) * VectorLength(toTarget);
    m = Normalize(m);
    if (m.w < 0) m = -m;
    // Half the allowed angle, 90 degrees times (1 - clamp). A clamp of 0.5 gives 45, so targets
    // more than 90 degrees off are pulled in.
    const float h = (1.0f - clamp) * 180.0f * 0.017453292f * 0.5f;
    const float c = CosTurns(h * kRadiansToTurns);
    if (c > m.w) {
      // t grows from 0 at the limit, which keeps the result continuous there, and the turn fades
      // out as the target nears straight behind. With clamp 0.5 and a target 120 degrees off, c is
      // 0.707 and m.w is 0.5, so t is 0.293, the vector part shrinks by 0.707 and w becomes 0.793.
      const float t = (c - m.w) / c;
      m = {m.x * (1 - t), m.y * (1 - t), m.z * (1 - t), c + (1 - c) * t};
    }
    return E + RotateUnnormalised(m, l);
  }

  void LookAt(const HumanPose& pose) {
    // Spine and head are the least the look-at needs; chest, neck and eyes are optional. The work
    // runs from spine to eyes, so each bone corrects what those below it left over.
    if (!Has(kSpine) || !Has(kHead)) return;
    const float4 weights{Clamp01(pose.m_LookAtWeight.x), Clamp01(pose.m_LookAtWeight.y),
                         Clamp01(pose.m_LookAtWeight.z), Clamp01(pose.m_LookAtWeight.w)};
    const int32_t spine = Node(kSpine), head = Node(kHead);
    float4 T = VectorPart(pose.m_LookAtPosition);
    if (weights.x > 0) T = ClampedTarget(T, EyeOrigin(), weights.x);
    if (weights.y > 0) {
      const bool chest = Has(kChest);
      // With a chest present the spine takes half the weight, and the chest then turns by the full
      // weight towards what remains. UpdateChain in between gives the chest the head's new
      // position.
      Turn(spine, LookAtRotation(G(spine), G(head).t, Frame(head), kLookAxis, T, chest ? weights.y * 0.5f : weights.y));
      if (chest) {
        UpdateChain(head, spine);
        const int32_t c = Node(kChest);
        Turn(c, LookAtRotation(G(c), G(head).t, Frame(head), kLookAxis, T, weights.y));
      }
    }
    if (weights.z > 0) {
      // Carries the spine and chest turns up to the head before the neck and head are aimed.
      UpdateChain(head, spine);
      if (Has(kNeck)) {
        const int32_t neck = Node(kNeck);
        Turn(neck, LookAtRotation(G(neck), EyeOrigin(), Frame(head), kLookAxis, T, weights.z * 0.5f));
      }
      // Turning the head also moves the eye midpoint it is aimed from, so the turn is repeated.
      // The squared weight softens low settings: 0.5 gives 0.25 per step.
      for (int step = 0; step < 3; ++step) {
        Turn(head, LookAtRotation(G(head), EyeOrigin(), Frame(head), kLookAxis, T, weights.z * weights.z));
        UpdateChain(head, head);
      }
    }
    if (weights.w > 0) {
      for (int32_t bone : {kLeftEye, kRightEye}) {
        if (!Has(bone)) continue;
        const int32_t eye = Node(bone);
        UpdateChain(eye, spine);
        // Bone and look origin coincide here, so at full weight one step aims the eye exactly.
        Turn(eye, LookAtRotation(G(eye), G(eye).t, Frame(eye), kEyeAxis, T, weights.w));
      }
    }
  }

  bool HasLimb(int32_t goal) const {
    const GoalBones& bones = kGoalTable[goal];
    // The hips are required too, because the limb's chain is refreshed from there down.
    return Has(kHips) && Has(bones.top) && Has(bones.middle) && Has(bones.end);
  }

  void GoalPosition(int32_t goal, const HumanGoal& g) {
    const GoalBones& bones = kGoalTable[goal];
    const int32_t top = Node(bones.top), middle = Node(bones.middle), end = Node(bones.end);
    if (g.m_WeightT > 0) {
      const float w = Clamp01(g.m_WeightT);
      // The look-at may have moved the trunk and the arms with it, so the whole chain from the
      // hips is refreshed before the end is read.
      UpdateChain(end, Node(kHips));
      // The stretch gets a target already blended by w, while the solver below gets the full
      // target and w separately, so the weight is not applied twice.
      const float4 target = G(end).t + w * (g.m_X.t - G(end).t);
      const bool foot = goal == kLeftFootGoal || goal == kRightFootGoal;
      const float stretch = w * (foot ? human.m_LegStretch : human.m_ArmStretch);
      StretchLimb(top, middle, end, target, {stretch, stretch, stretch, stretch}, local, global);
      UpdateChain(end, top);
      SolveTwoBoneIK(skeleton, top, middle, end, g.m_X.t, local, global, {w, w, w, w});
    }
    if (g.m_HintWeightT > 0) {
      UpdateChain(end, top);
      const float w = Clamp01(g.m_HintWeightT);
      ApplyLimbHint(skeleton, top, middle, end, g.m_HintT, local, global, {w, w, w, w}, kHintThreshold);
    }
  }

  void GoalRotation(int32_t goal, const HumanGoal& g, SkeletonPose& scratch) {
    if (!(g.m_WeightR > 0)) return;
    const int32_t node = Node(kGoalTable[goal].goalBone);
    const float w = Clamp01(g.m_WeightR);
    // Frame below reads the end bone, and HumanGoalSetRotation reads its parent's global rotation;
    // both must reflect the solved limb.
    UpdateChain(Node(kGoalTable[goal].end), Node(kHips));
    const float4 f = Frame(node);
    const float4 q = SignCorrected(f, g.m_X.q);
    const float4 r = Normalize(Lerp(f, q, w));
    // The goal describes the joint frame, which is the bone's rotation times PostQ. Multiplying by
    // the conjugate of PostQ gives back the bone's own rotation.
    const float4 R = Normalize(QuaternionMultiply(r, QuaternionConjugate(PostQOf(skeleton, node))));
    HumanGoalSetRotation(human, R, goal, local, global, scratch);
  }
};

}  // namespace

bool HumanPoseNeedsIK(const HumanPose& pose) {
  const float4& look = pose.m_LookAtWeight;
  if (look.x > 0 || look.y > 0 || look.z > 0 || look.w > 0) return true;
  for (const HumanGoal& goal : pose.m_GoalArray)
    if (goal.m_WeightT > 0 || goal.m_WeightR > 0 || goal.m_HintWeightT > 0) return true;
  return false;
}

void HumanPoseClearIK(HumanPose& pose) {
  // Only weights are cleared; the goal transforms, hint positions and look-at position stay in the
  // pose.
  for (HumanGoal& goal : pose.m_GoalArray) goal.m_WeightT = goal.m_WeightR = goal.m_HintWeightT = 0;
  pose.m_LookAtWeight = {0, 0, 0, 0};
}

float4 LookAtRotation(const xform& boneX, const float4& origin, const float4& frameQ, const float4& axis,
                      const float4& target, float weight) {
  const float d = VectorLength(target - origin);
  const float4 look = VectorPart(origin) - QuaternionRotate(frameQ, d * VectorPart(axis));
  const float4 a = look - VectorPart(boneX.t);
  const float4 c = VectorPart(target) - VectorPart(boneX.t);
  const float lengths = VectorLength(a) * VectorLength(c);
  float4 q = Cross(a, c);
  // Half-angle form: for unit a and c at a right angle the cross product has length 1 and w is 1,
  // which normalises to a 90 degree turn.
  q.w = Dot(a, c) + lengths;
  // Coincident points or opposite directions define no turn; what rounding leaves of q would normalise to
  // an arbitrary one.
  if (!(lengths > 0) || !(q.w > 1e-6f * lengths)) return QuaternionIdentity();
  q = Normalize(q);
  // Scaling only the vector part makes the angle uneven in weight: half weight turns a 90 degree
  // step by about 53 degrees, not 45.
  return Normalize({weight * q.x, weight * q.y, weight * q.z, q.w});
}

void HumanGoalSetRotation(const Human& human, const float4& R, int32_t goal, SkeletonPose& localPose,
                          const SkeletonPose& globalPose, SkeletonPose& scratchPose) {
  const Skeleton& skeleton = *human.m_Skeleton;
  const GoalBones& bones = kGoalTable[goal];
  const int32_t node = human.m_HumanBoneIndex[bones.goalBone];
  if (node < 0) return;
  const int32_t parent = skeleton.m_Node[node].m_ParentId;
  const float4 parentQ = parent < 0 ? QuaternionIdentity() : globalPose.m_X[parent].q;
  // Local rotation is the parent's inverse times R, so globalPose must be current for the parent.
  // The goal bone's own global entry is not written.
  localPose.m_X[node].q = Normalize(QuaternionMultiply(QuaternionConjugate(parentQ), R));
  HumanEndTwistTransfer(human, localPose, scratchPose, bones.middle, bones.end, 1, kTwistTolerance);
}

void HumanEndTwistTransfer(const Human& human, SkeletonPose& localPose, SkeletonPose& scratchPose, int32_t midBone,
                           int32_t endBone, int32_t count, float tolerance) {
  const Skeleton& skeleton = *human.m_Skeleton;
  const int32_t a = human.m_HumanBoneIndex[midBone];
  const int32_t b = human.m_HumanBoneIndex[endBone];
  if (a < 0 || b < 0) return;
  xform* local = localPose.m_X.Get();
  xform* scratch = scratchPose.m_X.Get();
  // Rotations relative to a's parent: the transfer only moves twist between a and b.
  const int32_t parent = skeleton.m_Node[a].m_ParentId;
  // Overwrites the parent's rotation in scratchPose, so that pose must hold nothing the caller
  // still needs.
  if (parent >= 0) scratch[parent].q = QuaternionIdentity();
  SkeletonRotationLocalToGlobalChain(skeleton, localPose, scratchPose, b, a);
  const float4 la = local[a].q;
  const float4 gb = scratch[b].q;
  const float4 na = AxesValueRotation(skeleton, {0, 0, 0, 0}, a);
  const float4 nb = AxesValueRotation(skeleton, {0, 0, 0, 0}, b);
  const float4 preB = PreQOf(skeleton, b), postB = PostQOf(skeleton, b);
  // Larger than any twist the arctangent below can give, which is at most 180.
  float previous = 360;
  for (int32_t i = 0; i < count; ++i) {
    const float4 r = QuaternionMultiply(QuaternionMultiply(QuaternionConjugate(preB), local[b].q), postB);
    const float w = r.w == 0 ? 1e-6f : r.w;
    const float4 u{r.x / w, r.y / w, r.z / w, 0};
    const float twist = std::fabs(2.0f * std::atan(u.x) * 57.29578f);
    // u.x is the tangent of half the twist: 0.268 means 30 degrees. Growth is tested from the
    // third round on.
    if (twist < tolerance || (i >= 2 && twist > previous)) break;
    if (i == 0) {
      local[a].q = na;
      // The first round starts both bones from zero joint values, so D below carries the whole
      // rotation to a.
      local[b].q = nb;
      SkeletonRotationLocalToGlobalChain(skeleton, localPose, scratchPose, b, a);
    } else {
      const float d = 1.0f + u.x * u.x;
      // Splits the joint rotation into a swing times a twist about x and keeps the swing. For u =
      // (1, 1, 0), d is 2 and the swing is (0, 0.5, 0.5, 1) before normalising.
      const float4 swing = Normalize({0, (u.y - u.z * u.x) / d, (u.z + u.y * u.x) / d, 1});
      local[b].q = QuaternionMultiply(QuaternionMultiply(preB, swing), QuaternionConjugate(postB));
      SkeletonRotationLocalToGlobalChain(skeleton, localPose, scratchPose, b, b);
    }
    // D takes b back to its wanted rotation gb. It can multiply a's local rotation directly
    // because a's parent was set to the identity.
    const float4 D = QuaternionMultiply(gb, QuaternionConjugate(scratch[b].q));
    local[a].q = Normalize(QuaternionMultiply(D, local[a].q));
    PreserveBoneAxis(skeleton, la, local[a].q, a);
    SkeletonRotationLocalToGlobalChain(skeleton, localPose, scratchPose, b, a);
    // Restores b's wanted rotation and derives its local one from the changed a, which keeps the
    // end bone's orientation.
    scratch[b].q = gb;
    SkeletonRotationGlobalToLocalChain(skeleton, scratchPose, localPose, b, b);
    previous = twist;
  }
}

void HumanIK(const Human& human, const HumanPose& pose, SkeletonPose& localPose, SkeletonPose& globalPose,
             SkeletonPose& scratchPose) {
  IK ik{human, *human.m_Skeleton, localPose, globalPose};
  ik.LookAt(pose);
  // All positions are solved before any rotation, and a limb lacking a bone is skipped in both
  // passes.
  for (int32_t goal = 0; goal < kGoalCount; ++goal)
    if (ik.HasLimb(goal)) ik.GoalPosition(goal, pose.m_GoalArray[goal]);
  for (int32_t goal = 0; goal < kGoalCount; ++goal)
    if (ik.HasLimb(goal)) ik.GoalRotation(goal, pose.m_GoalArray[goal], scratchPose);
}

}  // namespace kinemo
