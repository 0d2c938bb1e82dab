// A humanoid retarget plus IK per character against the same steps in plain scalar code, measured in the
// same run. Per character: the human pose's muscles become the rotations of a 24-bone humanoid's joints
// (23 joints with axes, limits and joint frames), the skeleton is made global, the body frame measured
// and the hips placed by it, the root and goals carried into avatar space; then the IK pass makes the
// pose global again and reaches four limb goals (stretch and two-bone solve for each). The plain code
// runs the same formulas (the same polynomial trigonometry) over flat float arrays with the chains
// written out, without the runtime's records, lookups or missing-bone tests. Aim: at most 1.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Common/RatioReporter.h"
#include "Runtime/Animation/Kinemo/AvatarRecords.h"
#include "Runtime/Animation/Kinemo/FastTrig.h"
#include "Runtime/Animation/Kinemo/HumanBody.h"
#include "Runtime/Animation/Kinemo/HumanIK.h"
#include "Runtime/Animation/Kinemo/HumanPose.h"
#include "Runtime/Animation/Kinemo/HumanRetarget.h"
#include "Runtime/Animation/Kinemo/Skeleton.h"

namespace {

using kinemo::float4;
using kinemo::xform;

constexpr int kCharacters = 16;
constexpr int kNodes = 25;  // the root and the 24 bones; bone b on node b + 1

// Parent bone (-1: the root node) and translation of each bone, in the body plan's order.
struct BoneShape {
  int parent;
  float t[3];
};
// Each parent stands before its children, so walking the nodes upwards by index meets a parent's
// frame before it is needed. Plain's loops over Global depend on that.
constexpr BoneShape kBones[kinemo::kHumanBoneCount] = {
    {-1, {0, 1, 0}},       {0, {-0.1f, -0.05f, 0}},  {0, {0.1f, -0.05f, 0}},  {1, {0, -0.45f, 0.01f}},
    {2, {0, -0.45f, 0.01f}}, {3, {0, -0.45f, -0.01f}}, {4, {0, -0.45f, -0.01f}}, {0, {0, 0.1f, 0}},
    {7, {0, 0.2f, 0.01f}},  {8, {0, 0.25f, 0}},        {9, {0, 0.1f, 0.01f}},  {8, {-0.05f, 0.2f, 0}},
    {8, {0.05f, 0.2f, 0}},  {11, {-0.12f, 0, 0}},      {12, {0.12f, 0, 0}},   {13, {-0.28f, 0, -0.01f}},
    {14, {0.28f, 0, -0.01f}}, {15, {-0.25f, 0, 0}},    {16, {0.25f, 0, 0}},   {5, {0, -0.05f, 0.12f}},
    {6, {0, -0.05f, 0.12f}}, {10, {-0.03f, 0.08f, 0.08f}}, {10, {0.03f, 0.08f, 0.08f}}, {10, {0, 0.02f, 0.05f}},
};

// Needs a non-zero q, as it divides by the length without a test.
float4 Unit(float4 q) { return (1.0f / std::sqrt(kinemo::Dot(q, q))) * q; }

// The rotation taking +x onto d.
float4 AlongBone(float4 d) {
  d = Unit(d);
  // The shortest turn from +x to d: the cross product of the two as the axis part and 1 plus their
  // dot product as w. For d = (0, 1, 0) this is (0, 0, 1, 1), which normalizes to a quarter turn
  // about z.
  float4 q{0, -d.z, d.y, 1 + d.x};
  // With d along -x the axis and w both vanish and no shortest turn stands out, so a half turn
  // about z is taken.
  if (q.w < 1e-6f) q = {0, 0, 1, 0};
  return Unit(q);
}

struct Rig {
  kinemo::memory::ChainedAllocator allocator;
  kinemo::Human* human = nullptr;
  Rig() {
    // One set of axes fewer than bones: bone 0 gets none, and bone b uses set b - 1.
    kinemo::Skeleton* skeleton = kinemo::CreateSkeleton(kNodes, kinemo::kHumanBoneCount - 1, allocator);
    kinemo::SkeletonPose* pose = kinemo::CreateSkeletonPose(*skeleton, allocator);
    for (int b = 0; b < kinemo::kHumanBoneCount; ++b) {
      const int node = b + 1;
      // Shifts a bone number to a node number, which also turns the -1 of bone 0 into node 0, the
      // root.
      skeleton->m_Node[node].m_ParentId = kBones[b].parent + 1;
      skeleton->m_ID[node] = uint32_t(node);
      pose->m_X[node].t = {kBones[b].t[0], kBones[b].t[1], kBones[b].t[2], 0};
      if (b == 0) continue;
      kinemo::Axes& axes = skeleton->m_AxesArray[b - 1];
      skeleton->m_Node[node].m_AxesId = b - 1;
      // The type picks how a joint's three angles combine. All three types occur in the rig, so
      // each branch of Plain::ToRotation is run and compared.
      axes.m_Type = (b >= 11 && b <= 16) ? 2u : (b == 17 || b == 18 || b == 19 || b == 20) ? 0u : 1u;
      const float k = 0.01f * float(b);
      // The limits differ from bone to bone, so mixing up two joints changes the pose. Over the 23
      // joints the minimum stays below zero and the maximum above it.
      axes.m_Limit.m_Min = {-0.6f - k, -0.4f - 2 * k, -0.8f - k, 0};
      axes.m_Limit.m_Max = {0.5f + 2 * k, 0.45f + k, 0.9f - k, 0};
      // Bone 1 gets the signs (1, -1, 1) and bone 3 gets (-1, 1, 1).
      axes.m_Sgn = {b % 3 == 0 ? -1.0f : 1.0f, b % 4 == 1 ? -1.0f : 1.0f, b % 5 == 2 ? -1.0f : 1.0f, 1};
      axes.m_PreQ = Unit({0.05f * float(b % 3 - 1), 0.04f * float(b % 5 - 2), 0.03f * float(b % 2 * 2 - 1), 1});
      // The first child in table order gives the direction: bone 8 has children 9, 11 and 12 and
      // takes 9. A bone without children, such as 17, falls back on its own translation.
      int child = -1;
      for (int c = b + 1; c < kinemo::kHumanBoneCount && child < 0; ++c)
        if (kBones[c].parent == b) child = c;
      const float* along = kBones[child >= 0 ? child : b].t;
      axes.m_PostQ = AlongBone({along[0], along[1], along[2], 0});
      // For bone 5 the child is 19 at (0, -0.05, 0.12), which makes the length 0.13.
      // Plain::Retarget uses the lengths of bones 5 and 6 to move the foot goals.
      axes.m_Length = std::sqrt(along[0] * along[0] + along[1] * along[1] + along[2] * along[2]);
    }
    human = kinemo::NewDefault<kinemo::Human>(allocator);
    human->m_Skeleton.Set(skeleton);
    human->m_SkeletonPose.Set(pose);
    // Each bone is present. Plain is written for that and has no branch for a missing one.
    for (int b = 0; b < kinemo::kHumanBoneCount; ++b) human->m_HumanBoneIndex[b] = b + 1;
  }
};

struct Character {
  kinemo::HumanPose pose;
  xform avatarX;
};

std::vector<Character> Characters() {
  std::vector<Character> out(kCharacters);
  for (int c = 0; c < kCharacters; ++c) {
    kinemo::HumanPoseInit(out[c].pose);
    // The values run from -0.5 to 0.5 in steps of 0.1 and differ between muscles and characters:
    // muscle 1 of character 0 gives 7 - 5 = 2 and so 0.2, that of character 1 gives 10 - 5 = 5 and
    // so 0.5.
    for (int m = 0; m < kinemo::kHumanMuscleCount; ++m)
      out[c].pose.m_DoFArray[m] = 0.5f * float(((m * 7 + c * 3) % 11) - 5) / 5;
    out[c].pose.m_RootX.t = {0.1f * float(c), 1, 0, 0};
    out[c].pose.m_RootX.q = Unit({0, 0.05f * float(c), 0, 1});
    for (int g = 0; g < kinemo::kGoalCount; ++g) {
      kinemo::HumanGoal& goal = out[c].pose.m_GoalArray[g];
      // Goals 0 and 1 lie low, for the legs, and 2 and 3 at height 1.1, for the arms. Even goals
      // are on the -x side, like the odd-numbered limb bones.
      goal.m_X.t = {g % 2 ? 0.2f : -0.2f, g < 2 ? 0.1f : 1.1f, 0.15f + 0.01f * float(c), 0};
      goal.m_WeightT = 1;
    }
    out[c].avatarX.t = {float(c), 0, 0, 0};
  }
  return out;
}

// Has to be set before an Ours or a Plain is made, because both constructors read the rig.
Rig* gRig = nullptr;
std::vector<Character>* gCharacters = nullptr;

// Takes its poses from the rig's allocator, so it must not be used after the rig is gone. It is
// built outside the timed loop, and Run reuses the poses and the work record for each character.
struct Ours {
  kinemo::SkeletonPose *local, *global, *scratch;
  kinemo::HumanPose work;
  Ours() {
    local = kinemo::CreateSkeletonPose(*gRig->human->m_Skeleton, gRig->allocator);
    global = kinemo::CreateSkeletonPose(*gRig->human->m_Skeleton, gRig->allocator);
    scratch = kinemo::CreateSkeletonPose(*gRig->human->m_Skeleton, gRig->allocator);
    kinemo::HumanPoseInit(work);
  }
  void Run(const Character& c) {
    const kinemo::Human& human = *gRig->human;
    kinemo::HumanPoseToSkeletonPose(human, c.pose, nullptr, c.avatarX, work, *local, *global);
    // Gives the goals full weight, to match the weight of 1 that Plain::IK passes to TwoBone.
    for (int g = 0; g < kinemo::kGoalCount; ++g) work.m_GoalArray[g].m_WeightT = 1;
    // The IK pass works from global frames of the retargeted local pose, so these are made anew
    // first. Plain::IK begins with the same step.
    kinemo::SkeletonPoseLocalToGlobal(*human.m_Skeleton, *local, *global);
    kinemo::HumanIK(human, work, *local, *global, *scratch);
  }
};

// The plain code: every node's frame as three float4 in flat arrays, the rig's numbers copied out once.
struct Plain {
  int parent[kNodes];
  // -1 marks a node without axes. For such a node, here the root and the hips, the axes arrays
  // below stay unset and must not be read.
  int kind[kNodes];
  float4 pre[kNodes], post[kNodes], sgn[kNodes], lo[kNodes], hi[kNodes];
  float length[kNodes];
  float4 refT[kNodes], refQ[kNodes], refS[kNodes];
  float mass[kinemo::kHumanBoneCount];
  float scale;
  float legStretch, armStretch;
  // The local frames hold the result. The global ones further down are derived from them and go
  // stale whenever a local frame changes, until Global or Chain runs over the nodes concerned.
  float4 lt[kNodes], lq[kNodes], ls[kNodes];
  float4 gt[kNodes], gq[kNodes], gs[kNodes];
  // Written by Retarget and read by IK, so the two have to run in that order for the same
  // character.
  float4 goalT[kinemo::kGoalCount];
  float4 rootT, rootQ, rootS;

  Plain() {
    const kinemo::Human& h = *gRig->human;
    const kinemo::Skeleton& s = *h.m_Skeleton;
    for (int n = 0; n < kNodes; ++n) {
      parent[n] = s.m_Node[n].m_ParentId;
      const int a = s.m_Node[n].m_AxesId;
      kind[n] = a < 0 ? -1 : int(s.m_AxesArray[a].m_Type);
      if (a >= 0) {
        const kinemo::Axes& x = s.m_AxesArray[a];
        pre[n] = x.m_PreQ;
        post[n] = x.m_PostQ;
        sgn[n] = x.m_Sgn;
        lo[n] = x.m_Limit.m_Min;
        hi[n] = x.m_Limit.m_Max;
        length[n] = x.m_Length;
      }
      refT[n] = h.m_SkeletonPose->m_X[n].t;
      refQ[n] = h.m_SkeletonPose->m_X[n].q;
      refS[n] = h.m_SkeletonPose->m_X[n].s;
    }
    for (int b = 0; b < kinemo::kHumanBoneCount; ++b) mass[b] = h.m_HumanBoneMass[b];
    scale = h.m_Scale;
    legStretch = h.m_LegStretch;
    armStretch = h.m_ArmStretch;
  }

  // The product turns by b first and then by a.
  static float4 Mul(const float4& a, const float4& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
  }
  // Equals the inverse only for a quaternion of unit length, which is why products are normalized
  // before they are stored.
  static float4 Conj(const float4& q) { return {-q.x, -q.y, -q.z, q.w}; }
  static float4 Norm(const float4& q) {
    const float d = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // A length this close to zero gives no direction, so the identity comes back instead of a
    // division by almost nothing.
    if (d < 1.17549435e-38f) return {0, 0, 0, 1};
    const float r = kinemo::ReciprocalSqrt(d);
    return {q.x * r, q.y * r, q.z * r, q.w * r};
  }
  // Computes v + 2 * (w * (q x v) + q x (q x v)), which takes two cross products instead of two
  // quaternion products. It holds for a unit q, and v.w passes through.
  static float4 Rot(const float4& q, const float4& v) {
    const float cx = q.y * v.z - q.z * v.y, cy = q.z * v.x - q.x * v.z, cz = q.x * v.y - q.y * v.x;
    const float dx = q.y * cz - q.z * cy, dy = q.z * cx - q.x * cz, dz = q.x * cy - q.y * cx;
    return {v.x + 2 * (q.w * cx + dx), v.y + 2 * (q.w * cy + dy), v.z + 2 * (q.w * cz + dz), v.w};
  }
  static float Len(const float4& v) { return kinemo::SqrtApprox(v.x * v.x + v.y * v.y + v.z * v.z); }
  // Turns an angle into a muscle value, with each side of zero measured by its own limit: at a
  // lower limit of -0.6 the angle -0.3 becomes -0.5. A limit of zero gives 0, and one on the wrong
  // side of zero leaves the angle as it is.
  static float Scale(float a, float lo, float hi) {
    if (a < 0) return lo < 0 ? a / -lo : lo > 0 ? a : 0.0f;
    return hi > 0 ? a / hi : hi < 0 ? a : 0.0f;
  }
  // The way back from Scale: -0.5 with a lower limit of -0.6 gives -0.3 again.
  static float Unscale(float v, float lo, float hi) {
    if (v < 0) return lo < 0 ? -v * lo : lo > 0 ? v : 0.0f;
    return hi > 0 ? v * hi : hi < 0 ? v : 0.0f;
  }

  // Builds a joint's local rotation from three muscle values. Each becomes an angle by its limits,
  // then the tangent of half that angle with the joint's sign, so that x, y and z with w = 1
  // already form a quaternion that only needs normalizing.
  float4 ToRotation(int n, float vx, float vy, float vz) const {
    const float tx = kinemo::HalfAngleTangent(Unscale(vx, lo[n].x, hi[n].x)) * (sgn[n].x < 0 ? -1.0f : 1.0f);
    const float ty = kinemo::HalfAngleTangent(Unscale(vy, lo[n].y, hi[n].y)) * (sgn[n].y < 0 ? -1.0f : 1.0f);
    const float tz = kinemo::HalfAngleTangent(Unscale(vz, lo[n].z, hi[n].z)) * (sgn[n].z < 0 ? -1.0f : 1.0f);
    float4 h;
    // Kind 1 is the swing (0, ty, tz, 1) times the twist (tx, 0, 0, 1), multiplied out. Kind 2 is
    // the same product in the other order, which flips the signs of the mixed terms, and the last
    // kind has no mixed terms.
    if (kind[n] == 1)
      h = {tx, ty + tx * tz, tz - tx * ty, 1};
    else if (kind[n] == 2)
      h = {tx, ty - tx * tz, tz + tx * ty, 1};
    else
      h = {tx, ty, tz, 1};
    return Norm(Mul(Mul(pre[n], Norm(h)), Conj(post[n])));
  }
  // Undoes ToRotation: takes off the two joint frames, separates the twist from the swing, then
  // turns tangents back into angles and angles into values.
  void ToValue(int n, const float4& q, float* v) const {
    const float4 r = Norm(Mul(Mul(Conj(pre[n]), q), post[n]));
    // A half turn has w = 0 and no finite tangent, so a tiny w stands in for the division below.
    const float w = r.w == 0 ? 1e-6f : r.w;
    const float hx = r.x / w, hy = r.y / w, hz = r.z / w, d = 1 + hx * hx;
    float a[3];
    // Solves the mixed terms of ToRotation for the plain tangents. With tangents 0.5, 0.2 and 0.4,
    // kind 1 has hy = 0.4 and hz = 0.3, d is 1.25, and the lines give back 0.25 / 1.25 = 0.2 and
    // 0.5 / 1.25 = 0.4.
    if (kind[n] == 1) {
      a[0] = hx, a[1] = (hy - hz * hx) / d, a[2] = (hz + hy * hx) / d;
    } else if (kind[n] == 2) {
      a[0] = hx, a[1] = (hy + hz * hx) / d, a[2] = (hz - hy * hx) / d;
    } else {
      a[0] = hx, a[1] = hy, a[2] = hz;
    }
    const float* s = &sgn[n].x;
    const float* l = &lo[n].x;
    const float* u = &hi[n].x;
    for (int i = 0; i < 3; ++i) v[i] = Scale(2 * std::atan(s[i] < 0 ? -a[i] : a[i]), l[i], u[i]);
  }
  // Needs the parent's global frame to be current, so callers go from the top down. The root has
  // no parent and copies its local frame.
  void Global(int n) {
    const int p = parent[n];
    if (p < 0) {
      gt[n] = lt[n], gq[n] = lq[n], gs[n] = ls[n];
      return;
    }
    gt[n] = gt[p] + Rot(gq[p], {gs[p].x * lt[n].x, gs[p].y * lt[n].y, gs[p].z * lt[n].z, 0});
    gq[n] = Norm(Mul(gq[p], lq[n]));
    gs[n] = {gs[p].x * ls[n].x, gs[p].y * ls[n].y, gs[p].z * ls[n].z, gs[p].w * ls[n].w};
  }
  void LocalOf(int n) {
    const int p = parent[n];
    const float4 inv = Conj(gq[p]);
    const float4 d = Rot(inv, gt[n] - gt[p]);
    lt[n] = {d.x / gs[p].x, d.y / gs[p].y, d.z / gs[p].z, d.w / gs[p].w};
    lq[n] = Norm(Mul(inv, gq[n]));
    ls[n] = {gs[n].x / gs[p].x, gs[n].y / gs[p].y, gs[n].z / gs[p].z, gs[n].w / gs[p].w};
  }
  // Node b + 1 carries bone b; the chains walk from top down to end.
  void Chain(int end, int top) {
    int nodes[kNodes], count = 0;
    // Climbs from end by the parents until it meets top, so top has to be end itself or one of its
    // ancestors. The nodes are then updated in reverse, and top's own parent must already be
    // current.
    for (int n = end;; n = parent[n]) {
      nodes[count++] = n;
      if (n == top) break;
    }
    while (count > 0) Global(nodes[--count]);
  }
  // Takes a bone number, where the arrays take node numbers.
  float4 P(int bone) const { return gt[bone + 1]; }

  // Leaves the finished local pose and the goals behind. The hips and the root are rewritten at
  // the very end, so the global frames no longer match when it returns, and IK starts by
  // rebuilding them.
  void Retarget(const Character& c) {
    const kinemo::HumanPose& pose = c.pose;
    const xform& A = c.avatarX;
    auto toAvatar = [&](const xform& x, float4& t, float4& q, float4& s) {
      // The pose's translations are in the human's own measure and are brought to the rig's size
      // before the avatar's transform is applied.
      const float4 st = scale * x.t;
      t = A.t + Rot(A.q, {A.s.x * st.x, A.s.y * st.y, A.s.z * st.z, 0});
      q = Norm(Mul(A.q, x.q));
      s = {A.s.x * x.s.x, A.s.y * x.s.y, A.s.z * x.s.z, A.s.w * x.s.w};
    };
    toAvatar(pose.m_RootX, rootT, rootQ, rootS);
    for (int g = 0; g < kinemo::kGoalCount; ++g) {
      float4 q, s;
      toAvatar(pose.m_GoalArray[g].m_X, goalT[g], q, s);
      // The chain solved by IK ends at the foot node, so a foot goal is drawn back by the foot's
      // length along its own x axis. Nodes 6 and 7 are the feet, bones 5 and 6.
      if (g < 2) goalT[g] = goalT[g] - Rot(q, {s.x * length[g == 0 ? 6 : 7], 0, 0, 0});
    }
    // Starts again from the reference pose for each character. IK may have lengthened translations
    // for the last one, and these would otherwise carry over.
    for (int n = 0; n < kNodes; ++n) lt[n] = refT[n], lq[n] = refQ[n], ls[n] = refS[n];
    for (int b = 1; b < kinemo::kHumanBoneCount; ++b) {
      const int8_t* m = kinemo::kBoneMuscleTable[b];
      const float* d = &pose.m_DoFArray[0];
      // The muscle table lists a bone's axes as z, y, x, hence the reversed indices. A negative
      // entry means that no muscle drives the axis, and its value is 0.
      lq[b + 1] = ToRotation(b + 1, m[2] < 0 ? 0 : d[m[2]], m[1] < 0 ? 0 : d[m[1]], m[0] < 0 ? 0 : d[m[0]]);
    }
    for (int n = 0; n < kNodes; ++n) Global(n);
    // The body frame: mass-weighted centres, every bone present.
    auto mid = [&](int a, int b) { return 0.5f * (P(a) + P(b)); };
    float total = 0;
    float4 centre{0, 0, 0, 0};
    for (int b = 0; b < kinemo::kHumanBoneCount; ++b) {
      float4 x;
      // Limb bones put their mass halfway to the next joint on the same side, which is bone b + 2.
      // Bones 0 and 8 average several joints, and those in the default case use the joint itself.
      switch (b) {
        case 0: x = 0.33333334f * (P(1) + P(2) + P(7)); break;
        case 1: case 2: case 3: case 4: x = mid(b, b + 2); break;
        case 7: x = mid(7, 8); break;
        case 8: x = 0.25f * (P(8) + P(9) + P(11) + P(12)); break;
        case 9: x = mid(9, 10); break;
        case 11: case 12: case 13: case 14: case 15: case 16: x = mid(b, b + 2); break;
        default: x = P(b); break;
      }
      total += mass[b];
      centre = centre + mass[b] * x;
    }
    const float4 bodyT = (1.0f / total) * centre;
    // The up direction runs between the midpoints of two left and right pairs, the sideways one
    // adds the offsets within the pairs. They need not be at right angles, so up is kept and X is
    // rebuilt from it by way of Z.
    const float4 u = Norm(mid(13, 14) - mid(1, 2));
    const float4 r = Norm((P(2) - P(1)) + (P(14) - P(13)));
    const float4 Z = kinemo::Cross(r, u), X = kinemo::Cross(u, Z), Y = u;
    float4 q;
    // Turns the three axes into a quaternion. The signs choose the case whose leading term, the
    // one starting with 1, is at least 1, so the vector normalized below cannot be close to zero.
    // Unmoved axes give (0, 0, 0, 4), the identity.
    if (X.x < 0) {
      q = Y.y - Z.z >= 0 ? float4{Y.x + X.y, 1 - X.x + Y.y - Z.z, Y.z + Z.y, Z.x - X.z}
                         : float4{Z.x + X.z, Y.z + Z.y, 1 - X.x - Y.y + Z.z, X.y - Y.x};
    } else {
      q = Y.y + Z.z >= 0 ? float4{Y.z - Z.y, Z.x - X.z, X.y - Y.x, 1 + X.x + Y.y + Z.z}
                         : float4{1 + X.x - Y.y - Z.z, Y.x + X.y, Z.x + X.z, Y.z - Z.y};
    }
    // Takes out the rotation that the human's reference body frame already has, so that bodyQ is
    // the turn relative to it.
    const float4 bodyQ = Norm(Mul(Norm(q), Conj(gRig->human->m_RootX.q)));
    const float4 inv = Conj(bodyQ);
    // Expresses the hips relative to the measured body frame. With the root then set to the pose's
    // root, that body frame lands exactly on it, wherever the muscles have moved the hips.
    lt[1] = Rot(inv, gt[1] - bodyT);
    lq[1] = Norm(Mul(inv, gq[1]));
    ls[1] = gs[1];
    lt[0] = rootT, lq[0] = rootQ, ls[0] = rootS;
  }

  // Turns joints a and b so that c comes to T: first the bend at b is set to fit the distance,
  // then the whole limb is swung about a. Takes node numbers and needs current global frames from
  // a's parent to c. The result is in lq, and the limb's global frames are not brought up to date
  // at the end.
  void TwoBone(int a, int b, int c, const float4& T, float w) {
    const float4 qa0 = lq[a], qb0 = lq[b];
    float v[3];
    ToValue(b, lq[b], v);
    // Drops the joint's y value and takes a tenth off z, before anything is measured. The Chain
    // call then moves c, or the lengths below would belong to the old bend.
    lq[b] = ToRotation(b, v[0], 0, v[2] * 0.9f);
    Chain(c, b);
    const float4 A = gt[a], B = gt[b], C = gt[c];
    const float l1 = Len(B - A), l2 = Len(C - B), d = Len(C - A), dt = Len(T - A);
    // The law of cosines gives the cosine of the angle at b, now and as needed for the target.
    // Bones of length 1 need -1, straight, for a distance of 2. A distance of 3 would give -3.5,
    // so an unreachable target is clamped to the straight limb.
    const float k0 = std::fmin(std::fmax((l1 * l1 + l2 * l2 - d * d) / (l1 * l2) / 2, -1.0f), 1.0f);
    const float k1 = std::fmin(std::fmax((l1 * l1 + l2 * l2 - dt * dt) / (l1 * l2) / 2, -1.0f), 1.0f);
    const float delta = kinemo::AcosApprox(k0) - kinemo::AcosApprox(k1);
    float4 axis = kinemo::Cross(B - A, C - B);
    const float al = Len(axis);
    // A straight limb has no bending plane. The zero axis then makes the turn below an identity,
    // and b keeps its rotation.
    axis = al > 0 ? (1.0f / al) * axis : float4{0, 0, 0, 0};
    // Half the angle, as a quaternion needs, in turns, as SinTurns and CosTurns take it: a quarter
    // turn of bend becomes 0.125.
    const float t = delta * 0.5f * kinemo::kRadiansToTurns;
    const float st = kinemo::SinTurns(t);
    gq[b] = Norm(Mul({axis.x * st, axis.y * st, axis.z * st, kinemo::CosTurns(t)}, gq[b]));
    lq[b] = Norm(Mul(Conj(gq[a]), gq[b]));
    float4 q = lq[b];
    // q and -q are the same rotation. Taking the sign nearer to the old one makes the blend by w
    // go the short way.
    if (kinemo::Dot(q, qb0) < 0) q = -q;
    lq[b] = Norm(qb0 + w * (q - qb0));
    Chain(c, b);
    const float4 Y = gt[c] - A, F = T - A;
    // The shortest turn from the limb's present direction Y to the target's F, built as in
    // AlongBone but with the product of the lengths in place of 1, since neither vector is
    // normalized.
    float4 r = kinemo::Cross(Y, F);
    r.w = kinemo::Dot(Y, F) + kinemo::SqrtApprox(kinemo::Dot(F, F) * kinemo::Dot(Y, Y));
    gq[a] = Norm(Mul(Norm(r), gq[a]));
    lq[a] = Norm(Mul(Conj(gq[parent[a]]), gq[a]));
    // The part of the old rotation that is kept is the fourth power of 1 - w, so it fades quickly:
    // at w = 0.5 it is 0.0625.
    const float k = kinemo::Exp2Approx(4 * kinemo::Log2Approx(1 - w));
    const float4 qa = kinemo::Dot(qa0, lq[a]) < 0 ? -qa0 : qa0;
    lq[a] = Norm(lq[a] + k * (qa - lq[a]));
  }

  void IK(const Character& c) {
    for (int n = 0; n < kNodes; ++n) Global(n);
    for (int g = 0; g < kinemo::kGoalCount; ++g) {
      const int top = kinemo::kGoalTable[g].top + 1, mid = kinemo::kGoalTable[g].middle + 1,
                end = kinemo::kGoalTable[g].end + 1;
      const float4 goal = goalT[g];
      Chain(end, 1);
      const float4 target = gt[end] + (goal - gt[end]);
      const float g2 = g < 2 ? legStretch : armStretch;
      // How far away the target is, compared with the length of the two bones laid straight.
      const float ratio = Len(target - gt[top]) / (Len(gt[mid] - gt[top]) + Len(gt[end] - gt[mid]));
      // Stretching sets in a little before the limb is straight and grows with the square, so it
      // starts without a jump. With a stretch of 0.05, a ratio of 0.95 gives factor 1, a ratio of
      // 1 gives 1.0125, and from 1.05 on it stays at 1.05.
      if (ratio > 1 - g2) {
        const float f = std::fmin(std::fmax((ratio - (1 - g2)) / (2 * g2), 0.0f), 1.0f);
        const float factor = 1 + g2 * f * f;
        lt[mid] = factor * lt[mid];
        lt[end] = factor * lt[end];
      }
      // The translations may just have grown, and TwoBone measures bone lengths from the global
      // frames.
      Chain(end, top);
      TwoBone(top, mid, end, goal, 1);
    }
    (void)c;
  }
};

void BM_Ours(benchmark::State& state) {
  // Made before the timed loop, so that allocating the poses is not measured.
  Ours ours;
  for (auto _ : state) {
    for (const Character& c : *gCharacters) {
      ours.Run(c);
      benchmark::DoNotOptimize(ours.local->m_X.Get());
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCharacters);
}

void BM_Plain(benchmark::State& state) {
  // Copying the rig's numbers happens here, outside the timing. One instance serves all
  // characters, since Retarget rewrites every local frame.
  Plain plain;
  for (auto _ : state) {
    for (const Character& c : *gCharacters) {
      plain.Retarget(c);
      plain.IK(c);
      benchmark::DoNotOptimize(plain.lq);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCharacters);
}

// The peer must compute what ours does, or the ratio says nothing. The two sum a rotation's squares in
// different orders (four lanes against a chain), and the limb's angle from its cosine turns those last-bit
// differences into a few parts in 1e5, so a wrong step is told from rounding at 1e-3.
bool SameResults() {
  Ours ours;
  Plain plain;
  for (const Character& c : *gCharacters) {
    ours.Run(c);
    plain.Retarget(c);
    plain.IK(c);
    for (int n = 0; n < kNodes; ++n) {
      const xform& x = ours.local->m_X[n];
      // The two sides may settle on opposite signs for the same rotation, so the signs are matched
      // before the components are subtracted.
      const float4 q = kinemo::Dot(x.q, plain.lq[n]) < 0 ? -x.q : x.q;
      const float4 dq = q - plain.lq[n], dt = x.t - plain.lt[n];
      if (std::fabs(dq.x) + std::fabs(dq.y) + std::fabs(dq.z) + std::fabs(dq.w) > 1e-3f ||
          std::fabs(dt.x) + std::fabs(dt.y) + std::fabs(dt.z) > 1e-3f) {
        std::fprintf(stderr, "the plain code differs from the runtime at node %d\n", n);
        return false;
      }
    }
  }
  return true;
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per humanoid retarget plus IK, ours as a ratio of the plain scalar code's (aim: at most 1)\n");
  // These names have to match the ones registered in main.
  PrintRatioSpreadLine(reporter, "retarget and IK vs plain scalar code", "humanoid/kinemo", "humanoid/plain");
  RecordAim(reporter, "humanoid retarget plus IK per character", "<= 1", "humanoid/kinemo", "humanoid/plain",
            "the same steps in plain scalar code");
}

}  // namespace

int main(int argc, char** argv) {
  gRig = new Rig();
  gCharacters = new std::vector<Character>(Characters());
  // Needs both globals set, and runs before anything is timed, so a mismatch ends the program
  // without a ratio.
  if (!SameResults()) return 1;
  // Zero keeps a repetition count given on the command line. Without one, each side runs five
  // times.
  const int repetitions = BenchRepetitionsGiven(argc, argv) ? 0 : 5;
  for (auto* b : {benchmark::RegisterBenchmark("humanoid/kinemo", BM_Ours),
                  benchmark::RegisterBenchmark("humanoid/plain", BM_Plain)}) {
    b->Unit(benchmark::kMicrosecond);
    if (repetitions > 0) b->Repetitions(repetitions);
  }
  return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
}
