#pragma once
// Everything an animator animates is found below its root transform by path hash. This is the walk that
// gives each transform of the hierarchy its path hash and, where it has one, its node in the avatar's
// skeleton; the avatar transform binding, the per-node table of transforms a skeleton pose is written to
// (for a full hierarchy, or for an optimised one where only a few exposed transforms remain below the
// root); and the writing of a local pose into the bound transforms. Bound transforms that are destroyed
// drop out of the binding through an object-event callback; every reader skips them.
#include <cstdint>

#include "Runtime/Animation/Kinemo/AvatarRecords.h"
#include "Runtime/Animation/Kinemo/KinemoAllocator.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

class Transform;

namespace animation {

struct TransformBindingEntry {
  uint32_t pathHash;
  Transform* transform;
  int32_t skeletonIndex;  // -1 when the transform matches nothing
};
static_assert(sizeof(TransformBindingEntry) == 24);

struct ExposedTransform {
  Transform* transform;
  int32_t nameIndex;   // its entry in the avatar's name identifiers
  int32_t driverNode;  // the skeleton node whose pose drives it
};
static_assert(sizeof(ExposedTransform) == 16);

struct AvatarTransformBinding {
  uint64_t nodeCount;            // 0 in the optimised form
  Transform** nodeTransforms;    // null where a node has no transform
  int32_t changeMask;            // position and rotation (3) when a node is bound, else 0
  int32_t rootGameObjectID;
  uint64_t exposedCount;
  ExposedTransform* exposed;
  kinemo::SkeletonPose* pose;    // the bound transforms' local pose; full form only
};

// Path hashes are those of the skeleton root search (AppendPathHash): the root has the empty path
// (hash 0), its children their names alone, their children "parent/child", and so on.
// One entry for root and, in pre-order, for everything below it. With byNodeID the skeleton index is the
// avatar skeleton node whose identifier is the path hash, else the entry of the avatar's name
// identifiers that holds it (first match; -1 when none). The root's register is runningRegister.
void CollectTransformBindings(Transform& root, uint32_t runningRegister, dynamic_array<TransformBindingEntry>& entries,
                              const kinemo::AvatarConstant& avatar, bool byNodeID);

AvatarTransformBinding* CreateAvatarTransformBinding(Transform& root, const kinemo::AvatarConstant& avatar,
                                                     kinemo::memory::Allocator& allocator);
AvatarTransformBinding* CreateAvatarTransformBindingOptimized(Transform& root, const kinemo::AvatarConstant& avatar,
                                                              kinemo::memory::Allocator& allocator);
// Removes its destroy callbacks and frees it; null is accepted.
void DestroyAvatarTransformBinding(AvatarTransformBinding* binding, kinemo::memory::Allocator& allocator);

// For nodes firstNode and on that have a transform: local position and normalised rotation from the
// pose, stored without notification; the transforms' pending changes get position and rotation.
void WriteSkeletonPoseToTransforms(const AvatarTransformBinding& binding, const kinemo::SkeletonPose& localPose,
                                   uint64_t firstNode);

}  // namespace animation
