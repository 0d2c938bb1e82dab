// The search for the transform below an animator that matches its avatar's skeleton best: by path
// hashes (with the path register's "/" rule) or by name hashes, ties to the first met in pre-order, and
// no result without children.
#include <gtest/gtest.h>

#include "Animation/Assets/AnimationTestSupport.h"
#include "Runtime/Animation/Kinemo/Skeleton.h"
#include "Runtime/Animation/SkeletonRootSearch.h"
#include "Runtime/Foundation/Base/CRC32.h"

namespace {

using animation_test::Crc;
using animation_test::Hierarchy;

// A skeleton of a root (identifier 0) and one node per path, each under the node of its parent path.
kinemo::Skeleton* PathSkeleton(const std::vector<std::string>& paths, kinemo::memory::Allocator& allocator) {
  // One node more than there are paths: node 0 is the root, and paths[i] becomes node i + 1.
  auto* skeleton = kinemo::CreateSkeleton(uint32_t(paths.size() + 1), 0, allocator);
  for (size_t i = 0; i < paths.size(); ++i) {
    const size_t slash = paths[i].rfind('/');
    int32_t parent = 0;
    // Only earlier entries are searched, so a parent path has to be listed before its children.
    // For {"Hips", "Hips/Spine"}, i = 1 cuts at the slash to "Hips", matches k = 0 and gives
    // parent 1. A path without a slash, or one whose parent is not listed before it, stays under
    // node 0.
    for (size_t k = 0; k < i; ++k)
      if (slash != std::string::npos && paths[k] == paths[i].substr(0, slash)) parent = int32_t(k + 1);
    skeleton->m_Node[i + 1].m_ParentId = parent;
    skeleton->m_ID[i + 1] = Crc(paths[i]);
  }
  return skeleton;
}

TEST(SkeletonRootSearch, AppendingToTheEmptyRegisterHashesTheNameAloneAndOtherwiseInsertsASlash) {
  const uint32_t hips = animation::AppendPathHash(animation::kEmptyPathRegister, "Hips");
  // The register is a running state: CRC32End is applied only to compare it, while hips itself
  // goes on unfinished into the next append.
  EXPECT_EQ(CRC32End(hips), Crc("Hips"));
  EXPECT_EQ(CRC32End(animation::AppendPathHash(hips, "Spine")), Crc("Hips/Spine"));
  EXPECT_EQ(CRC32End(animation::AppendPathHash(animation::kEmptyPathRegister, "")), Crc(""));
}

TEST(SkeletonRootSearch, AChainUnderTheAnimatorSelectsItsTopWithScoreTwo) {
  kinemo::memory::ChainedAllocator allocator;
  Hierarchy scene("Animator");
  Transform& armature = scene.Add(scene.Root(), "Armature");
  Transform& hips = scene.Add(armature, "Hips");
  scene.Add(hips, "Spine");
  const kinemo::Skeleton& skeleton = *PathSkeleton({"Hips", "Hips/Spine"}, allocator);
  // The candidate stands for node 0 and its own name stays out of the paths, so Hips and
  // Hips/Spine hash as in the skeleton and count 2. Starting at the animator, the child's path is
  // "Armature", which no node has, hence 0.
  EXPECT_EQ(animation::CountSkeletonPathMatches(armature, skeleton, 0, animation::kEmptyPathRegister), 2);
  EXPECT_EQ(animation::CountSkeletonPathMatches(scene.Root(), skeleton, 0, animation::kEmptyPathRegister), 0);
  EXPECT_EQ(animation::SearchSkeletonRoot(skeleton, nullptr, 0, scene.Root(), true), &armature);
  // A node index past the skeleton counts nothing.
  EXPECT_EQ(animation::CountSkeletonPathMatches(armature, skeleton, 7, animation::kEmptyPathRegister), 0);
}

TEST(SkeletonRootSearch, ChildrenOutOfSkeletonOrderAreFoundByWrappingAround) {
  kinemo::memory::ChainedAllocator allocator;
  Hierarchy scene("Model");
  // The children lie in the reverse of the skeleton's order, and node D has no transform, so three
  // of the four named nodes count.
  for (const char* name : {"C", "B", "A"}) scene.Add(scene.Root(), name);
  const kinemo::Skeleton& skeleton = *PathSkeleton({"A", "B", "C", "D"}, allocator);
  EXPECT_EQ(animation::CountSkeletonPathMatches(scene.Root(), skeleton, 0, animation::kEmptyPathRegister), 3);
  uint32_t childRegister = 0;
  // "C" is child 0, but the search starts at index 2, where "A" is, so it is found only by going
  // on past the last child to the first.
  Transform* found = animation::FindChildByPathHash(scene.Root(), animation::kEmptyPathRegister, Crc("C"), 2,
                                                    &childRegister);
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->GetName(), "C");
  EXPECT_EQ(CRC32End(childRegister), Crc("C"));
  // With no match, the search has to stop after one round of the children.
  EXPECT_EQ(animation::FindChildByPathHash(scene.Root(), animation::kEmptyPathRegister, Crc("D"), 0, &childRegister),
            nullptr);
}

TEST(SkeletonRootSearch, TiesGoToTheFirstCandidateInPreOrder) {
  kinemo::memory::ChainedAllocator allocator;
  Hierarchy scene("Animator");
  Transform& first = scene.Add(scene.Root(), "First");
  scene.Add(first, "Hips");
  Transform& second = scene.Add(scene.Root(), "Second");
  scene.Add(second, "Hips");
  const kinemo::Skeleton& skeleton = *PathSkeleton({"Hips"}, allocator);
  // First and Second each score 1 through their own Hips, so a later candidate with an equal score
  // must not replace the earlier one.
  EXPECT_EQ(animation::SearchSkeletonRoot(skeleton, nullptr, 0, scene.Root(), true), &first);
  // By names: the animator's own children carry no name of the skeleton; First and Second one each.
  const uint32_t names[] = {0, Crc("Hips")};
  EXPECT_EQ(animation::SearchSkeletonRoot(skeleton, names, 2, scene.Root(), false), &first);
}

TEST(SkeletonRootSearch, NameMatchingCountsDuplicatesAndAnAnimatorWithoutChildrenFindsNothing) {
  kinemo::memory::ChainedAllocator allocator;
  Hierarchy scene("Animator");
  Transform& model = scene.Add(scene.Root(), "Model");
  scene.Add(model, "Hips");
  scene.Add(model, "Other");
  const uint32_t names[] = {Crc("Hips"), Crc("Spine"), Crc("Hips")};
  // The count runs over pairs of child and name: the one Hips child meets two equal entries and
  // gives 2, while "Other" and the "Spine" entry add nothing.
  EXPECT_EQ(animation::CountChildNameMatches(model, names, 3), 2);
  const kinemo::Skeleton& skeleton = *PathSkeleton({"Hips", "Spine"}, allocator);
  EXPECT_EQ(animation::SearchSkeletonRoot(skeleton, names, 3, scene.Root(), false), &model);

  Hierarchy alone("Alone");
  // The animator itself is not returned as a fallback, whichever way of matching is chosen.
  EXPECT_EQ(animation::SearchSkeletonRoot(skeleton, names, 3, alone.Root(), true), nullptr);
  EXPECT_EQ(animation::SearchSkeletonRoot(skeleton, names, 3, alone.Root(), false), nullptr);
}

}  // namespace
