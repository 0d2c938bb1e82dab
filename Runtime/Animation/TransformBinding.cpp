/*
 * Matches the transforms below a root to an avatar's nodes by path hash and keeps the matches in a
 * binding that a skeleton pose can be written through. The collecting walk yields a flat list, and
 * either builder filters it: the full one fills a table indexed by skeleton node, the optimised
 * one a compact list of the root's children. Both register a destroy callback on what they bind,
 * with the binding as user data, so the binding has to stay at its address until the destroy
 * function has removed those callbacks. Pose writing goes through the node table only.
 */
#include "Runtime/Animation/TransformBinding.h"

#include <algorithm>

#include "Runtime/Animation/Kinemo/Skeleton.h"
#include "Runtime/Animation/SkeletonRootSearch.h"
#include "Runtime/Camera/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Foundation/Base/CRC32.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace animation {

namespace {

// A missing name array counts as empty, so the search then ends in -1 like any failed lookup.
int32_t NameIndex(const kinemo::AvatarConstant& avatar, uint32_t hash) {
  const uint32_t* names = avatar.m_SkeletonNameIDArray.Get();
  const uint32_t count = names == nullptr ? 0 : avatar.m_SkeletonNameIDCount;
  for (uint32_t i = 0; i < count; ++i)
    if (names[i] == hash) return static_cast<int32_t>(i);
  return -1;
}

// The register is the running, unfinished CRC of the path. CRC32End gives this transform's hash
// from it, while the children extend the unfinished value, so no path is hashed again from the
// root.
void CollectBelow(Transform& transform, uint32_t pathRegister, dynamic_array<TransformBindingEntry>& entries,
                  const kinemo::AvatarConstant& avatar, bool byNodeID) {
  const uint32_t hash = CRC32End(pathRegister);
  int32_t index = -1;
  if (byNodeID) {
    if (!avatar.m_AvatarSkeleton.IsNull()) index = kinemo::FindSkeletonNode(*avatar.m_AvatarSkeleton, hash);
  } else {
    index = NameIndex(avatar, hash);
  }
  // Transforms without a match are recorded too, with index -1; the builders do the filtering.
  entries.push_back({hash, &transform, index});
  for (Transform* child : transform.GetChildren())
    CollectBelow(*child, AppendPathHash(pathRegister, child->GetName()), entries, avatar, byNodeID);
}

// On destruction of a bound transform every pointer to it is cleared.
void OnBoundTransformEvent(void* userData, Object* object, int eventKind) {
  if (eventKind != kObjectEventDestroy) return;
  auto* binding = static_cast<AvatarTransformBinding*>(userData);
  // The scans run to the end instead of stopping at a hit. Each form of the binding fills one of
  // the two tables and leaves the other's count at 0, so one callback serves both.
  for (uint64_t i = 0; i < binding->nodeCount; ++i)
    if (binding->nodeTransforms[i] == object) binding->nodeTransforms[i] = nullptr;
  for (uint64_t i = 0; i < binding->exposedCount; ++i)
    if (binding->exposed[i].transform == object) binding->exposed[i].transform = nullptr;
}

// Registers at most one callback per transform and binding, which lets a single removal on
// destruction undo it.
void Watch(AvatarTransformBinding& binding, Transform& transform) {
  if (!transform.HasEventCallback(&OnBoundTransformEvent, &binding))
    transform.AddEventCallback(&OnBoundTransformEvent, &binding);
}

// The record starts with zero counts and null pointers, so loops over either table do nothing
// until a builder fills it.
AvatarTransformBinding* NewBinding(kinemo::memory::Allocator& allocator) {
  void* memory = allocator.Allocate(sizeof(AvatarTransformBinding), alignof(AvatarTransformBinding));
  if (memory == nullptr) return nullptr;
  return new (memory) AvatarTransformBinding{0, nullptr, 0, 0, 0, nullptr, nullptr};
}

}  // namespace

void CollectTransformBindings(Transform& root, uint32_t runningRegister, dynamic_array<TransformBindingEntry>& entries,
                              const kinemo::AvatarConstant& avatar, bool byNodeID) {
  CollectBelow(root, runningRegister, entries, avatar, byNodeID);
}

AvatarTransformBinding* CreateAvatarTransformBinding(Transform& root, const kinemo::AvatarConstant& avatar,
                                                     kinemo::memory::Allocator& allocator) {
  dynamic_array<TransformBindingEntry> entries(kMemTempAlloc);
  CollectTransformBindings(root, kEmptyPathRegister, entries, avatar, true);
  AvatarTransformBinding* binding = NewBinding(allocator);
  if (binding == nullptr) return nullptr;
  static const kinemo::Skeleton kEmpty;
  const kinemo::Skeleton& skeleton = avatar.m_AvatarSkeleton.IsNull() ? kEmpty : *avatar.m_AvatarSkeleton;
  const uint32_t nodes = skeleton.m_Count;
  binding->nodeCount = nodes;
  binding->rootGameObjectID = root.GetGameObject().GetInstanceID();
  if (nodes > 0) {
    void* memory = allocator.Allocate(sizeof(Transform*) * nodes, alignof(Transform*));
    binding->nodeTransforms = static_cast<Transform**>(memory);
    // Null marks a node as unbound, and the matching loop below relies on it to tell whether a
    // node is already taken.
    if (binding->nodeTransforms != nullptr) std::fill_n(binding->nodeTransforms, nodes, nullptr);
  }
  binding->pose = kinemo::CreateSkeletonPose(skeleton, allocator);
  if (binding->nodeTransforms == nullptr) return binding;

  // The human bones and the ancestors of the first one are bound; a skeleton without human bones binds
  // nothing. Stored index maps are outside input: an index that names no node is passed over.
  dynamic_array<uint8_t> marked(kMemTempAlloc);
  marked.resize_initialized(nodes, 0);
  const int32_t* human = avatar.m_HumanSkeletonIndexArray.Get();
  const uint32_t humanCount = human == nullptr ? 0 : avatar.m_HumanSkeletonIndexCount;
  // The sign is tested before the cast: with 5 nodes, 0 to 4 pass, while -1, the usual end of a
  // parent chain, and 5 do not.
  const auto valid = [nodes](int32_t node) { return node >= 0 && static_cast<uint32_t>(node) < nodes; };
  if (humanCount > 0) {
    // If human[0] is 3 with parents 3 -> 1 -> 0 -> -1, nodes 3, 1 and 0 are marked. Stopping at a
    // marked node also ends the walk if stored parent indices form a loop.
    for (int32_t node = human[0]; valid(node) && marked[node] == 0; node = skeleton.m_Node[node].m_ParentId)
      marked[node] = 1;
    // The other bones are marked without their ancestors, so an unmarked node between two bones
    // stays unbound.
    for (uint32_t i = 0; i < humanCount; ++i)
      if (valid(human[i])) marked[human[i]] = 1;
  }
  for (const TransformBindingEntry& entry : entries) {
    const int32_t node = entry.skeletonIndex;
    // Siblings of the same name share a path hash and thus a node; the first in the walk keeps it.
    if (!valid(node) || marked[node] == 0 || binding->nodeTransforms[node] != nullptr) continue;
    binding->nodeTransforms[node] = entry.transform;
    binding->changeMask = 3;
  }
  for (uint32_t i = 0; i < nodes; ++i) {
    Transform* transform = binding->nodeTransforms[i];
    if (transform == nullptr) continue;
    // The pose starts from the transforms' current local values. Without a pose the transforms are
    // still bound and watched.
    if (binding->pose != nullptr) {
      const Vector3f& t = transform->GetLocalPosition();
      const Quaternionf& q = transform->GetLocalRotation();
      binding->pose->m_X[i].t = {t.x, t.y, t.z, 0};
      binding->pose->m_X[i].q = {q.x, q.y, q.z, q.w};
    }
    Watch(*binding, *transform);
  }
  return binding;
}

// nodeCount stays 0 and the pose null in this form, so loops over nodes pass it by.
AvatarTransformBinding* CreateAvatarTransformBindingOptimized(Transform& root, const kinemo::AvatarConstant& avatar,
                                                              kinemo::memory::Allocator& allocator) {
  dynamic_array<TransformBindingEntry> entries(kMemTempAlloc);
  CollectTransformBindings(root, kEmptyPathRegister, entries, avatar, false);
  AvatarTransformBinding* binding = NewBinding(allocator);
  if (binding == nullptr) return nullptr;
  binding->rootGameObjectID = root.GetGameObject().GetInstanceID();
  // Only the root's own children are exposed: those whose name names a node, and those whose skinned mesh
  // names its root bone among the avatar's nodes; the root bone then drives the child.
  dynamic_array<ExposedTransform> kept(kMemTempAlloc);
  for (const TransformBindingEntry& entry : entries) {
    // The walk lists the whole hierarchy, the root included; this leaves its direct children.
    if (entry.transform->GetParent() != &root) continue;
    int32_t driver = entry.skeletonIndex;
    const auto* skinned = entry.transform->GetGameObject().QueryComponent<SkinnedMeshRenderer>();
    const Mesh* mesh = skinned != nullptr ? skinned->GetMesh() : nullptr;
    // A root bone hash of 0 counts as no root bone. A bone that is found takes precedence over the
    // child's own name match.
    if (mesh != nullptr && mesh->m_RootBoneNameHash != 0 && !avatar.m_AvatarSkeleton.IsNull()) {
      const int32_t bone = kinemo::FindSkeletonNode(*avatar.m_AvatarSkeleton, mesh->m_RootBoneNameHash);
      if (bone != -1) driver = bone;
    }
    // A child whose name matches nothing is still kept if its mesh's root bone is found: with bone
    // 12 it is stored as name index -1, driver 12.
    if (driver == -1) continue;
    kept.push_back({entry.transform, entry.skeletonIndex, driver});
  }
  if (!kept.empty()) {
    void* memory = allocator.Allocate(sizeof(ExposedTransform) * kept.size(), alignof(ExposedTransform));
    binding->exposed = static_cast<ExposedTransform*>(memory);
    // The count is set only once the array exists, so a failed allocation leaves an empty list and
    // the loop below watches nothing.
    if (binding->exposed != nullptr) {
      std::copy(kept.begin(), kept.end(), binding->exposed);
      binding->exposedCount = kept.size();
    }
  }
  for (uint64_t i = 0; i < binding->exposedCount; ++i) Watch(*binding, *binding->exposed[i].transform);
  return binding;
}

// Callbacks are removed before anything is freed, since they hold the binding's address. Entries
// already cleared by a destroyed transform are skipped.
void DestroyAvatarTransformBinding(AvatarTransformBinding* binding, kinemo::memory::Allocator& allocator) {
  if (binding == nullptr) return;
  for (uint64_t i = 0; i < binding->nodeCount; ++i)
    if (binding->nodeTransforms != nullptr && binding->nodeTransforms[i] != nullptr)
      binding->nodeTransforms[i]->RemoveEventCallback(&OnBoundTransformEvent, binding);
  for (uint64_t i = 0; i < binding->exposedCount; ++i)
    if (binding->exposed[i].transform != nullptr)
      binding->exposed[i].transform->RemoveEventCallback(&OnBoundTransformEvent, binding);
  allocator.Deallocate(binding->nodeTransforms);
  allocator.Deallocate(binding->exposed);
  kinemo::DestroySkeletonPose(binding->pose, allocator);
  allocator.Deallocate(binding);
}

void WriteSkeletonPoseToTransforms(const AvatarTransformBinding& binding, const kinemo::SkeletonPose& localPose,
                                   uint64_t firstNode) {
  const kinemo::xform* x = localPose.m_X.Get();
  // The pose is indexed by the same node numbers as the table, so it needs at least nodeCount
  // entries. A firstNode of 1 leaves node 0's transform untouched.
  for (uint64_t i = firstNode; i < binding.nodeCount; ++i) {
    Transform* transform = binding.nodeTransforms[i];
    if (transform == nullptr) continue;
    // Only the written copy is normalised, the pose itself stays as it is: a rotation of (0, 0, 0,
    // 2) arrives as (0, 0, 0, 1).
    const kinemo::float4 q = kinemo::Normalize(x[i].q);
    transform->SetLocalPositionDeferred(Vector3f(x[i].t.x, x[i].t.y, x[i].t.z));
    transform->SetLocalRotationDeferred(Quaternionf(q.x, q.y, q.z, q.w));
  }
}

}  // namespace animation
