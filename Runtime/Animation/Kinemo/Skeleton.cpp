/*
 * Builds, copies, checks and matches node hierarchies, and converts their poses between local
 * frames (relative to the parent) and global ones, as xforms or as matrices. Whole poses are
 * converted in one forward pass, which works because a parent's index is lower than its child's,
 * the order SkeletonIsValid checks. The chain functions instead follow parent ids from one node up
 * to a given top, and share two walkers that take the conversion of a single node as a rule.
 * Skeletons and poses live in blocks from the caller's allocator and go back through the matching
 * destroy function.
 */
#include "Runtime/Animation/Kinemo/Skeleton.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <new>
#include "Runtime/Animation/Kinemo/QuaternionLanes.h"

namespace kinemo {

namespace {

// A count of 0 gives a null array, which SkeletonIsValid accepts for an empty skeleton or one
// without axes.
template <class E>
E* AllocateArray(memory::Allocator& allocator, uint32_t count) {
  return count == 0 ? nullptr : NewElements<E>(allocator, count);
}

// Correctly rounded, so that every processor gives the same rotation (the hardware's estimate differs
// between them); where q.q is 0 the infinite factor makes no number, as a zero rotation has no direction.
float4 NormalizeRotation(const float4& q) {
  const float d = Dot(q, q);
  return (d == 0 ? INFINITY : 1.0f / std::sqrt(d)) * q;
}

// Both helpers work on all four lanes, so w takes part too. A divisor lane of 0 gives infinity or
// NaN.
float4 Multiply3(const float4& a, const float4& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
float4 Divide3(const float4& a, const float4& b) { return {a.x / b.x, a.y / b.y, a.z / b.z, a.w / b.w}; }

// The columns c0, c1, c2 weighted by x, y, z: a 3x3 matrix applied to a vector.
float4 Combine(const float4& c0, float x, const float4& c1, float y, const float4& c2, float z) {
  return x * c0 + y * c1 + z * c2;
}

// The chain walks, shared by the xform, matrix and rotation forms.
template <class E, class Rule>
void LocalToGlobalChain(const Skeleton& skeleton, const E* local, E* global, int32_t node, int32_t top,
                        Rule rule) {
  const Node* nodes = skeleton.m_Node.Get();
  const int32_t parent = nodes[node].m_ParentId;
  // A null parent tells the rule that this node is a root, whose local and global frames are the
  // same.
  if (parent == -1) {
    rule(nullptr, local[node], global[node]);
    return;
  }
  // Ancestors are done before the node, so global[parent] is up to date when the rule reads it. At
  // top the climb ends, and the global of top's parent is used as it stands, so it must already be
  // current. With the chain 0-1-2-3, node 3 and top 2, this writes 2 from global[1], then 3. A top
  // that is not on the path lets the climb run to the root.
  if (node != top) LocalToGlobalChain(skeleton, local, global, parent, top, rule);
  rule(&global[parent], local[node], global[node]);
}

// Goes upward from node, so a parent's global is read before its own entry is converted; the two
// arrays may therefore be the same one.
template <class E, class Rule>
void GlobalToLocalChain(const Skeleton& skeleton, const E* global, E* local, int32_t node, int32_t top,
                        Rule rule) {
  const Node* nodes = skeleton.m_Node.Get();
  for (;;) {
    const int32_t parent = nodes[node].m_ParentId;
    if (parent == -1) {
      rule(nullptr, global[node], local[node]);
      return;
    }
    rule(&global[parent], global[node], local[node]);
    // Tested after the rule, so top itself is converted, against the global of its parent.
    if (node == top) return;
    node = parent;
  }
}

#if defined(__SSE2__)
// The same rules four lanes at a time: the conversion of whole poses runs per node per character per
// frame.
using lanes::Cross4;
using lanes::Load;
using lanes::Multiply4;
using lanes::Normalize4;
using lanes::Rotate4;
using lanes::Store;
using lanes::Sum4;

// The one-node rule written straight into its place, kept inline in the pose loops (a call per node and
// the xform returned through memory cost as much as the rule). Every input is read before global is
// written, so global may be local itself.
[[gnu::always_inline]] inline void LocalToGlobalInto(const xform& parent, const xform& local, xform& global) {
  const __m128 ps = Load(parent.s);
  const __m128 t = _mm_add_ps(Load(parent.t), Rotate4(Load(parent.q), _mm_mul_ps(ps, Load(local.t))));
  const __m128 q = Normalize4(Multiply4(Load(parent.q), Load(local.q)));
  const __m128 s = _mm_mul_ps(ps, Load(local.s));
  Store(global.t, t);
  Store(global.q, q);
  Store(global.s, s);
}
#endif

}  // namespace

// Computes v + 2w(u x v) + 2u x (u x v), u being q's vector part, which is a rotation only for a q
// of unit length. For 90 degrees about z and v = (1, 0, 0), the two terms add (0, 1, 0) and (-1,
// 0, 0), giving (0, 1, 0). The w of v passes through.
float4 QuaternionRotate(const float4& q, const float4& v) {
  const float4 u{q.x, q.y, q.z, 0};
  const float4 uv = Cross(u, v);
  const float4 uuv = Cross(u, uv);
  const float4 r = v + 2.0f * (q.w * uv + uuv);
  return {r.x, r.y, r.z, v.w};
}

// The local offset is scaled, then rotated, then moved: a parent at x = 1 with scale 2 and no
// rotation puts a local x of 3 at 7. Rotations are normalized at each level so that rounding does
// not build up down a deep chain. Scales multiply per axis, so the shear of an uneven scale above
// a rotated child is not represented; the matrix form keeps it.
xform LocalToGlobal(const xform& parent, const xform& local) {
  xform global;
#if defined(__SSE2__)
  // With SSE2 the work ends here and the lines below serve other processors; a change to the rule
  // has to be made in both.
  LocalToGlobalInto(parent, local, global);
  return global;
#endif
  global.t = parent.t + QuaternionRotate(parent.q, Multiply3(parent.s, local.t));
  global.q = NormalizeRotation(QuaternionMultiply(parent.q, local.q));
  global.s = Multiply3(parent.s, local.s);
  return global;
}

// Undoes LocalToGlobal in reverse order: subtract the parent's position, rotate back, divide by
// its scale. With a parent at x = 1 and scale 2, a global x of 7 becomes 6, then 3. The conjugate
// is the inverse only for a unit rotation, and the parent's scale must have no zero lane.
xform GlobalToLocal(const xform& parent, const xform& global) {
  const float4 inverse = QuaternionConjugate(parent.q);
  xform local;
  local.t = Divide3(QuaternionRotate(inverse, global.t - parent.t), parent.s);
  local.q = NormalizeRotation(QuaternionMultiply(inverse, global.q));
  local.s = Divide3(global.s, parent.s);
  return local;
}

// The first three columns are the rotated axes, each times its own scale, so a point is scaled
// before it is rotated, as in LocalToGlobal. The formula expects a unit rotation.
AffineX MatrixOf(const xform& x) {
  const float qx = x.q.x, qy = x.q.y, qz = x.q.z, qw = x.q.w;
  AffineX m;
  m.c0 = x.s.x * float4(1 - 2 * (qy * qy + qz * qz), 2 * (qx * qy + qw * qz), 2 * (qx * qz - qw * qy), 0);
  m.c1 = x.s.y * float4(2 * (qx * qy - qw * qz), 1 - 2 * (qx * qx + qz * qz), 2 * (qy * qz + qw * qx), 0);
  m.c2 = x.s.z * float4(2 * (qx * qz + qw * qy), 2 * (qy * qz - qw * qx), 1 - 2 * (qx * qx + qy * qy), 0);
  m.c3 = x.t;
  return m;
}

// Computes p times l, with the bottom row taken to be 0, 0, 0, 1: only x, y and z of l's columns
// are read, and p's translation is added to the last column alone.
AffineX MatrixMultiply(const AffineX& p, const AffineX& l) {
  AffineX m;
  m.c0 = Combine(p.c0, l.c0.x, p.c1, l.c0.y, p.c2, l.c0.z);
  m.c1 = Combine(p.c0, l.c1.x, p.c1, l.c1.y, p.c2, l.c1.z);
  m.c2 = Combine(p.c0, l.c2.x, p.c1, l.c2.y, p.c2, l.c2.z);
  m.c3 = p.c3 + Combine(p.c0, l.c3.x, p.c1, l.c3.y, p.c2, l.c3.z);
  return m;
}

// Inverse of p times g, the counterpart of MatrixMultiply. The full inverse is needed because p
// may hold scale and shear, for which a transpose would not do.
AffineX MatrixLocalFromGlobal(const AffineX& p, const AffineX& g) {
  // Rows of adj(M), M's columns being c0, c1, c2: the cross products of the column pairs.
  const float4 r0 = Cross(p.c1, p.c2);
  const float4 r1 = Cross(p.c2, p.c0);
  const float4 r2 = Cross(p.c0, p.c1);
  const float det = r0.x * p.c0.x + r0.y * p.c0.y + r0.z * p.c0.z;
  auto apply = [&](const float4& v) -> float4 {
    // A nearly flat parent has no usable inverse, so the vector comes back as it is. The
    // determinant goes with the cube of a uniform scale: 0.5 gives 0.125 and is inverted, 0.005
    // gives about 0.000000125 and is not.
    if (std::fabs(det) < 0.000001f) return v;
    const float inverse = 1.0f / det;
    return {inverse * (r0.x * v.x + r0.y * v.y + r0.z * v.z), inverse * (r1.x * v.x + r1.y * v.y + r1.z * v.z),
            inverse * (r2.x * v.x + r2.y * v.y + r2.z * v.z), v.w};
  };
  AffineX m;
  m.c0 = apply(g.c0);
  m.c1 = apply(g.c1);
  m.c2 = apply(g.c2);
  // Only the position depends on where the parent is, so its translation is taken off here and not
  // from the axis columns.
  m.c3 = apply(g.c3 - p.c3);
  return m;
}

// The skeleton and its three arrays are separate blocks, so DestroySkeleton must be given the same
// allocator. Returns null when the skeleton block itself cannot be had.
Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& allocator) {
  Skeleton* skeleton = NewDefault<Skeleton>(allocator);
  if (skeleton == nullptr) return nullptr;
  skeleton->m_Count = nodeCount;
  skeleton->m_AxesCount = axesCount;
  // Node and Axes construct to their defaults, the identifiers to 0.
  skeleton->m_Node.Set(AllocateArray<Node>(allocator, nodeCount));
  skeleton->m_ID.Set(AllocateArray<uint32_t>(allocator, nodeCount));
  skeleton->m_AxesArray.Set(AllocateArray<Axes>(allocator, axesCount));
  return skeleton;
}

void DestroySkeleton(Skeleton* skeleton, memory::Allocator& allocator) {
  if (skeleton == nullptr) return;
  // The arrays go first, since their pointers are read from the skeleton block.
  allocator.Deallocate(skeleton->m_AxesArray.Get());
  allocator.Deallocate(skeleton->m_ID.Get());
  allocator.Deallocate(skeleton->m_Node.Get());
  allocator.Deallocate(skeleton);
}

// Copies values into arrays the destination already owns and allocates nothing; they must have
// room for the source's node and axes counts.
void CopySkeleton(const Skeleton& source, Skeleton& destination) {
  destination.m_Count = source.m_Count;
  destination.m_AxesCount = source.m_AxesCount;
  std::copy_n(source.m_Node.Get(), source.m_Count, destination.m_Node.Get());
  std::copy_n(source.m_ID.Get(), source.m_Count, destination.m_ID.Get());
  std::copy_n(source.m_AxesArray.Get(), source.m_AxesCount, destination.m_AxesArray.Get());
}

// Linear search; with duplicate ids the lowest index wins, and -1 means the id is absent.
int32_t FindSkeletonNode(const Skeleton& skeleton, uint32_t id) {
  const uint32_t* ids = skeleton.m_ID.Get();
  for (uint32_t i = 0; i < skeleton.m_Count; ++i)
    if (ids[i] == id) return static_cast<int32_t>(i);
  return -1;
}

// Fills one entry per source node with its index in destination, or -1. Source ids 7, 9, 4 against
// destination ids 9, 7 give 1, 0, -1. Each entry costs a linear search.
void BuildSkeletonIndexMap(int32_t* map, const Skeleton& source, const Skeleton& destination) {
  const uint32_t* ids = source.m_ID.Get();
  for (uint32_t i = 0; i < source.m_Count; ++i) map[i] = FindSkeletonNode(destination, ids[i]);
}

void InvertSkeletonIndexMap(int32_t* inverse, const int32_t* map, const Skeleton& source,
                            const Skeleton& destination) {
  // Destination nodes that no source node maps to must read -1. The map 1, 0, -1 onto two nodes
  // inverts to 1, 0; if two source nodes share a target, the later one stays.
  std::fill_n(inverse, destination.m_Count, -1);
  for (uint32_t i = 0; i < source.m_Count; ++i)
    if (map[i] != -1) inverse[map[i]] = static_cast<int32_t>(i);
}

// A null or empty skeleton counts as valid, so true does not mean there is a node to read.
bool SkeletonIsValid(const Skeleton* skeleton) {
  if (skeleton == nullptr || skeleton->m_Count == 0) return true;
  if (skeleton->m_Node.IsNull() || skeleton->m_ID.IsNull()) return false;
  if (skeleton->m_AxesCount != 0 && skeleton->m_AxesArray.IsNull()) return false;
  const Node* nodes = skeleton->m_Node.Get();
  for (uint32_t i = 0; i < skeleton->m_Count; ++i) {
    const int64_t parent = nodes[i].m_ParentId;
    // Node 0 is the only root, and every other parent lies in 0 to i - 1. The forward passes rely
    // on this order, and it makes every climb along parent ids end. The 64-bit values keep
    // negative ids from turning into large unsigned ones in the comparisons.
    if (i == 0 ? parent != -1 : parent < 0 || parent >= static_cast<int64_t>(i)) return false;
    const int64_t axes = nodes[i].m_AxesId;
    // -1 is accepted besides the indices of the axes array; with an axes count of 0 it is the only
    // value that passes.
    if (axes < -1 || axes >= static_cast<int64_t>(skeleton->m_AxesCount)) return false;
  }
  return true;
}

// Sized to the skeleton's node count, which is what the whole-pose conversions assert.
SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, memory::Allocator& allocator) {
  SkeletonPose* pose = NewDefault<SkeletonPose>(allocator);
  if (pose == nullptr) return nullptr;
  pose->m_Count = skeleton.m_Count;
  pose->m_X.Set(AllocateArray<xform>(allocator, skeleton.m_Count));
  return pose;
}

void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator) {
  if (pose == nullptr) return;
  allocator.Deallocate(pose->m_X.Get());
  allocator.Deallocate(pose);
}

SkeletonMatrixPose* CreateSkeletonMatrixPose(const Skeleton& skeleton, memory::Allocator& allocator) {
  SkeletonMatrixPose* pose = NewDefault<SkeletonMatrixPose>(allocator);
  if (pose == nullptr) return nullptr;
  pose->m_Count = skeleton.m_Count;
  pose->m_X.Set(AllocateArray<AffineX>(allocator, skeleton.m_Count));
  return pose;
}

void DestroySkeletonMatrixPose(SkeletonMatrixPose* pose, memory::Allocator& allocator) {
  if (pose == nullptr) return;
  allocator.Deallocate(pose->m_X.Get());
  allocator.Deallocate(pose);
}

// Copies the shared leading nodes; extra nodes of a larger destination keep their values.
void SkeletonPoseCopy(const SkeletonPose& source, SkeletonPose& destination) {
  std::copy_n(source.m_X.Get(), std::min(source.m_Count, destination.m_Count), destination.m_X.Get());
}

// Each node is converted on its own, so local frames give local matrices and global frames give
// global ones.
void SkeletonPoseToMatrixPose(const SkeletonPose& pose, SkeletonMatrixPose& matrices) {
  const xform* x = pose.m_X.Get();
  AffineX* m = matrices.m_X.Get();
  const uint32_t count = std::min(pose.m_Count, matrices.m_Count);
  for (uint32_t i = 0; i < count; ++i) m[i] = MatrixOf(x[i]);
}

// Entry i of source goes to place indices[i] of destination. The indices are used unchecked, so a
// map that holds -1 does not fit here; places not named keep their values.
void SkeletonPoseCopyToIndices(const SkeletonPose& source, SkeletonPose& destination, uint32_t count,
                               const int32_t* indices) {
  const xform* x = source.m_X.Get();
  xform* out = destination.m_X.Get();
  for (uint32_t i = 0; i < count; ++i) out[indices[i]] = x[i];
}

void SkeletonPoseToMatrixPoseAtIndices(const SkeletonPose& pose, SkeletonMatrixPose& matrices, uint32_t count,
                                       const int32_t* indices) {
  const xform* x = pose.m_X.Get();
  AffineX* m = matrices.m_X.Get();
  for (uint32_t i = 0; i < count; ++i) m[indices[i]] = MatrixOf(x[i]);
}

// Each local frame is read before its global is written and parents come earlier, so both poses
// may be the same object.
void SkeletonPoseLocalToGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global) {
  const uint32_t count = skeleton.m_Count;
  if (count == 0) return;
  assert(local.m_Count >= count && global.m_Count >= count && "poses hold one xform per node of their skeleton");
  const Node* nodes = skeleton.m_Node.Get();
  const xform* l = local.m_X.Get();
  xform* g = global.m_X.Get();
  g[0] = l[0];
#if defined(__SSE2__)
  for (uint32_t i = 1; i < count; ++i) LocalToGlobalInto(g[nodes[i].m_ParentId], l[i], g[i]);
#else
  for (uint32_t i = 1; i < count; ++i) g[i] = LocalToGlobal(g[nodes[i].m_ParentId], l[i]);
#endif
}

// Same forward pass as for xforms, but without normalizing, and with shear passed on to the
// children.
void SkeletonMatrixPoseLocalToGlobal(const Skeleton& skeleton, const SkeletonMatrixPose& local,
                                     SkeletonMatrixPose& global) {
  const uint32_t count = skeleton.m_Count;
  if (count == 0) return;
  assert(local.m_Count >= count && global.m_Count >= count && "poses hold one matrix per node of their skeleton");
  const Node* nodes = skeleton.m_Node.Get();
  const AffineX* l = local.m_X.Get();
  AffineX* g = global.m_X.Get();
  g[0] = l[0];
  for (uint32_t i = 1; i < count; ++i) g[i] = MatrixMultiply(g[nodes[i].m_ParentId], l[i]);
}

// Updates the globals from top down to node and leaves all others alone, which saves a full pass
// when one limb has changed.
void SkeletonPoseLocalToGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global,
                                    int32_t node, int32_t top) {
  LocalToGlobalChain(skeleton, local.m_X.Get(), global.m_X.Get(), node, top,
                     [](const xform* parent, const xform& l, xform& g) { g = parent ? LocalToGlobal(*parent, l) : l; });
}

void SkeletonMatrixPoseLocalToGlobalChain(const Skeleton& skeleton, const SkeletonMatrixPose& local,
                                          SkeletonMatrixPose& global, int32_t node, int32_t top) {
  LocalToGlobalChain(
      skeleton, local.m_X.Get(), global.m_X.Get(), node, top,
      [](const AffineX* parent, const AffineX& l, AffineX& g) { g = parent ? MatrixMultiply(*parent, l) : l; });
}

// Rewrites the local frames from node up to top after their globals were changed. Nodes below node
// keep their locals, so they move along at the next conversion to global.
void SkeletonPoseGlobalToLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                    int32_t node, int32_t top) {
  GlobalToLocalChain(skeleton, global.m_X.Get(), local.m_X.Get(), node, top,
                     [](const xform* parent, const xform& g, xform& l) { l = parent ? GlobalToLocal(*parent, g) : g; });
}

void SkeletonMatrixPoseGlobalToLocalChain(const Skeleton& skeleton, const SkeletonMatrixPose& global,
                                          SkeletonMatrixPose& local, int32_t node, int32_t top) {
  GlobalToLocalChain(
      skeleton, global.m_X.Get(), local.m_X.Get(), node, top,
      [](const AffineX* parent, const AffineX& g, AffineX& l) { l = parent ? MatrixLocalFromGlobal(*parent, g) : g; });
}

// Only rotations are read and written; the positions and scales in global stay as they were, and
// may be out of date afterwards.
void SkeletonRotationLocalToGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global,
                                        int32_t node, int32_t top) {
  LocalToGlobalChain(skeleton, local.m_X.Get(), global.m_X.Get(), node, top,
                     [](const xform* parent, const xform& l, xform& g) {
                       g.q = parent ? NormalizeRotation(QuaternionMultiply(parent->q, l.q)) : l.q;
                     });
}

// Needs only the global rotations to be current; the local positions and scales are kept.
void SkeletonRotationGlobalToLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                        int32_t node, int32_t top) {
  GlobalToLocalChain(skeleton, global.m_X.Get(), local.m_X.Get(), node, top,
                     [](const xform* parent, const xform& g, xform& l) {
                       l.q = parent ? NormalizeRotation(QuaternionMultiply(QuaternionConjugate(parent->q), g.q)) : g.q;
                     });
}

}  // namespace kinemo
