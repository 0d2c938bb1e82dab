// The transform binding map: path hashes of a hierarchy as zlib computes the CRC-32 of the joined paths,
// skeleton nodes claimed by the first transform in pre-order, only the human bones and the first one's
// ancestors bound, destroyed transforms dropped, the pose written back to what remains, and the optimised
// form exposing only the root's children that a skeleton name or their skinned mesh's root bone matches.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Animation/Assets/AnimationTestSupport.h"
#include "Runtime/Animation/Kinemo/AvatarConstant.h"
#include "Runtime/Animation/Kinemo/Skeleton.h"
#include "Runtime/Animation/SkeletonRootSearch.h"
#include "Runtime/Animation/TransformBinding.h"
#include "Runtime/Camera/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Objects/ObjectTestHelpers.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"

namespace {

using animation_test::Crc;
using animation_test::Hierarchy;
using kinemo::memory::ChainedAllocator;

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An avatar whose node i + 1 has paths[i] (under the node of its parent path, else the root); the human
// skeleton maps to the avatar nodes in human.
kinemo::AvatarConstant* MakeAvatar(const std::vector<std::string>& paths, const std::vector<int32_t>& human,
                                   ChainedAllocator& allocator) {
  std::vector<std::string> all{""};
  all.insert(all.end(), paths.begin(), paths.end());
  auto* skeleton = kinemo::CreateSkeleton(uint32_t(all.size()), 0, allocator);
  auto* names = kinemo::NewElements<uint32_t>(allocator, uint32_t(all.size()));
  for (size_t i = 0; i < all.size(); ++i) {
    skeleton->m_ID[i] = Crc(all[i]);
    names[i] = Crc(NameOf(all[i]));
    if (i == 0) continue;
    const size_t slash = all[i].rfind('/');
    int32_t parent = 0;
    for (size_t k = 1; k < i; ++k)
      if (slash != std::string::npos && all[k] == all[i].substr(0, slash)) parent = int32_t(k);
    skeleton->m_Node[i].m_ParentId = parent;
  }
  auto* constant =
      kinemo::CreateAvatarConstant(skeleton, nullptr, nullptr, nullptr, nullptr, -1, kinemo::xform(), allocator);
  constant->m_SkeletonNameIDCount = uint32_t(all.size());
  constant->m_SkeletonNameIDArray.Set(names);
  if (!human.empty()) {
    auto* map = kinemo::NewElements<int32_t>(allocator, uint32_t(human.size()));
    for (size_t i = 0; i < human.size(); ++i) map[i] = human[i];
    constant->m_HumanSkeletonIndexCount = uint32_t(human.size());
    constant->m_HumanSkeletonIndexArray.Set(map);
  }
  return constant;
}

TEST(TransformBinding, PathHashesAreTheCrcOfTheJoinedPathsInPreOrder) {
  ChainedAllocator allocator;
  Hierarchy scene("Root");
  Transform& hips = scene.Add(scene.Root(), "Hips");
  Transform& spine = scene.Add(hips, "Spine");
  Transform& head = scene.Add(spine, "Head");
  Transform& tail = scene.Add(scene.Root(), "Tail");
  const kinemo::AvatarConstant& avatar = *MakeAvatar({"Hips", "Hips/Spine", "Tail"}, {}, allocator);
  dynamic_array<animation::TransformBindingEntry> entries(kMemTempAlloc);
  animation::CollectTransformBindings(scene.Root(), animation::kEmptyPathRegister, entries, avatar, true);
  ASSERT_EQ(entries.size(), 5u);
  const Transform* order[] = {&scene.Root(), &hips, &spine, &head, &tail};
  const uint32_t hashes[] = {0, Crc("Hips"), Crc("Hips/Spine"), Crc("Hips/Spine/Head"), Crc("Tail")};
  const int32_t nodes[] = {0, 1, 2, -1, 3};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(entries[i].transform, order[i]) << i;
    EXPECT_EQ(entries[i].pathHash, hashes[i]) << i;
    EXPECT_EQ(entries[i].skeletonIndex, nodes[i]) << i;
  }
  // By name: the entry of the name identifiers that holds the path hash.
  entries.clear();
  animation::CollectTransformBindings(scene.Root(), animation::kEmptyPathRegister, entries, avatar, false);
  EXPECT_EQ(entries[1].skeletonIndex, 1);   // "Hips" is also a name
  EXPECT_EQ(entries[2].skeletonIndex, -1);  // "Hips/Spine" is not
  EXPECT_EQ(entries[4].skeletonIndex, 3);
}

TEST(TransformBinding, TheFirstTransformOfAPathTakesItsNodeAndOnlyHumanBonesAndTheirRootAreBound) {
  ChainedAllocator allocator;
  Hierarchy scene("Root");
  Transform& first = scene.Add(scene.Root(), "Hips");
  Transform& second = scene.Add(scene.Root(), "Hips");
  Transform& spine = scene.Add(first, "Spine");
  scene.Add(scene.Root(), "Prop");
  first.SetLocalPosition(Vector3f(1, 2, 3));
  // Nodes: 0 root, 1 Hips, 2 Hips/Spine, 3 Prop; human bones on Hips and Spine.
  const kinemo::AvatarConstant& avatar = *MakeAvatar({"Hips", "Hips/Spine", "Prop"}, {1, 2}, allocator);
  kinemo::memory::KinemoAllocator heap(kMemAnimation);
  animation::AvatarTransformBinding* binding = animation::CreateAvatarTransformBinding(scene.Root(), avatar, heap);
  ASSERT_NE(binding, nullptr);
  ASSERT_EQ(binding->nodeCount, 4u);
  EXPECT_EQ(binding->nodeTransforms[0], &scene.Root());  // an ancestor of the first human bone
  EXPECT_EQ(binding->nodeTransforms[1], &first);
  EXPECT_NE(binding->nodeTransforms[1], &second);
  EXPECT_EQ(binding->nodeTransforms[2], &spine);
  EXPECT_EQ(binding->nodeTransforms[3], nullptr);  // not a human bone
  EXPECT_EQ(binding->changeMask, 3);
  EXPECT_EQ(binding->rootGameObjectID, scene.Root().GetGameObject().GetInstanceID());
  EXPECT_EQ(binding->pose->m_X[1].t, kinemo::float4(1, 2, 3, 0));
  EXPECT_EQ(binding->pose->m_X[1].s, kinemo::float4(1, 1, 1, 1));
  animation::DestroyAvatarTransformBinding(binding, heap);
  // The binding took its callbacks with it: destroying a transform it held touches nothing of it.
  DestroyObjectImmediate(&first.GetGameObject(), true);
}

TEST(TransformBinding, AHierarchyOrSkeletonWithoutMatchesBindsNothing) {
  ChainedAllocator allocator;
  kinemo::memory::KinemoAllocator heap(kMemAnimation);
  Hierarchy scene("Root");
  scene.Add(scene.Root(), "Elsewhere");
  for (bool human : {false, true}) {
    SCOPED_TRACE(human ? "human bones elsewhere" : "no human bones");
    // With human bones, the root (always path 0) is bound as the first bone's ancestor.
    const kinemo::AvatarConstant& avatar =
        *MakeAvatar({"Hips", "Hips/Spine"}, human ? std::vector<int32_t>{1, 2} : std::vector<int32_t>{}, allocator);
    animation::AvatarTransformBinding* binding = animation::CreateAvatarTransformBinding(scene.Root(), avatar, heap);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->nodeTransforms[1], nullptr);
    EXPECT_EQ(binding->nodeTransforms[2], nullptr);
    EXPECT_EQ(binding->changeMask, human ? 3 : 0);
    animation::DestroyAvatarTransformBinding(binding, heap);
  }
  // A stored human index naming no node is passed over.
  const kinemo::AvatarConstant& broken = *MakeAvatar({"Hips"}, {7, -3, 1}, allocator);
  animation::AvatarTransformBinding* binding = animation::CreateAvatarTransformBinding(scene.Root(), broken, heap);
  EXPECT_EQ(binding->nodeTransforms[0], nullptr);
  animation::DestroyAvatarTransformBinding(binding, heap);
  animation::DestroyAvatarTransformBinding(nullptr, heap);
}

TEST(TransformBinding, ADestroyedTransformLeavesItsNodeEmptyAndThePoseGoesToTheRest) {
  ChainedAllocator allocator;
  kinemo::memory::KinemoAllocator heap(kMemAnimation);
  Hierarchy scene("Root");
  Transform& hips = scene.Add(scene.Root(), "Hips");
  Transform& spine = scene.Add(hips, "Spine");
  Transform& arm = scene.Add(spine, "Arm");
  const kinemo::AvatarConstant& avatar = *MakeAvatar({"Hips", "Hips/Spine", "Hips/Spine/Arm"}, {1, 2, 3}, allocator);
  animation::AvatarTransformBinding* binding = animation::CreateAvatarTransformBinding(scene.Root(), avatar, heap);
  ASSERT_EQ(binding->nodeTransforms[3], &arm);
  DestroyObjectImmediate(&arm.GetGameObject(), true);
  EXPECT_EQ(binding->nodeTransforms[3], nullptr);
  kinemo::SkeletonPose* pose = kinemo::CreateSkeletonPose(*avatar.m_AvatarSkeleton, allocator);
  for (uint32_t i = 0; i < 4; ++i) {
    pose->m_X[i].t = {float(i), 0, 0, 0};
    pose->m_X[i].q = {0, 0, 2, 0};  // written normalised
    pose->m_X[i].s = {5, 5, 5, 1};  // never written
  }
  animation::WriteSkeletonPoseToTransforms(*binding, *pose, 2);
  EXPECT_EQ(spine.GetLocalPosition(), Vector3f(2, 0, 0));
  EXPECT_NEAR(spine.GetLocalRotation().z, 1.0f, 1e-6);
  EXPECT_EQ(spine.GetLocalScale(), Vector3f(1, 1, 1));
  EXPECT_EQ(spine.GetPendingChanges() & 3, 3);
  EXPECT_EQ(hips.GetLocalPosition(), Vector3f(0, 0, 0));  // before the first node written
  animation::DestroyAvatarTransformBinding(binding, heap);
}

TEST(TransformBinding, TheOptimisedFormExposesOnlyNamedChildrenOfTheRoot) {
  ChainedAllocator allocator;
  kinemo::memory::KinemoAllocator heap(kMemAnimation);
  Hierarchy scene("Root");
  Transform& hand = scene.Add(scene.Root(), "Hand");
  scene.Add(scene.Root(), "Mesh");
  Transform& nested = scene.Add(hand, "Hand");
  const kinemo::AvatarConstant& avatar = *MakeAvatar({"Hips", "Hips/Hand"}, {1, 2}, allocator);
  animation::AvatarTransformBinding* binding =
      animation::CreateAvatarTransformBindingOptimized(scene.Root(), avatar, heap);
  ASSERT_NE(binding, nullptr);
  EXPECT_EQ(binding->nodeCount, 0u);
  EXPECT_EQ(binding->pose, nullptr);
  ASSERT_EQ(binding->exposedCount, 1u);
  EXPECT_EQ(binding->exposed[0].transform, &hand);
  EXPECT_EQ(binding->exposed[0].nameIndex, 2);
  EXPECT_EQ(binding->exposed[0].driverNode, 2);
  animation::DestroyAvatarTransformBinding(binding, heap);

  // A child whose skinned mesh names the avatar's Hips as its root bone is exposed, driven by that node.
  Transform& body = scene.Add(scene.Root(), "Body");
  Mesh* mesh = NewRegisteredObject<Mesh>();
  mesh->m_RootBoneNameHash = Crc("Hips");
  auto* skinned = static_cast<SkinnedMeshRenderer*>(
      AddComponent(body.GetGameObject(), kClassIDSkinnedMeshRenderer, nullptr, nullptr));
  ASSERT_NE(skinned, nullptr);
  skinned->SetMesh(mesh->GetInstanceID());
  binding = animation::CreateAvatarTransformBindingOptimized(scene.Root(), avatar, heap);
  ASSERT_EQ(binding->exposedCount, 2u);
  EXPECT_EQ(binding->exposed[1].transform, &body);
  EXPECT_EQ(binding->exposed[1].nameIndex, -1);
  EXPECT_EQ(binding->exposed[1].driverNode, 1);
  // A root bone the avatar lacks exposes nothing.
  mesh->m_RootBoneNameHash = Crc("Tail");
  animation::DestroyAvatarTransformBinding(binding, heap);
  binding = animation::CreateAvatarTransformBindingOptimized(scene.Root(), avatar, heap);
  EXPECT_EQ(binding->exposedCount, 1u);
  DestroyObjectImmediate(&body.GetGameObject(), true);
  DestroySingleObject(mesh);

  DestroyObjectImmediate(&nested.GetGameObject(), true);
  EXPECT_EQ(binding->exposed[0].transform, &hand);
  DestroyObjectImmediate(&hand.GetGameObject(), true);
  EXPECT_EQ(binding->exposed[0].transform, nullptr);
  animation::DestroyAvatarTransformBinding(binding, heap);
}

}  // namespace
