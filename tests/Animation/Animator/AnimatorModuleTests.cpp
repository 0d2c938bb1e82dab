// The animation module's interface object over Animators with the data builder's "crate" avatar
// (Content/TestData/avatars.desc): bone path hashes map onto its skeleton only for an Animator without
// transforms, a missing bone stops the mapping with one error; the job fence it hands is the Animator's;
// and the skinning pose of such an Animator starts from its own transform, which the skin-matrix job reads.
#include <string>
#include <vector>

#include "Animation/Animator/AnimatorTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/SkinMatrixJob.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Meshes/Mesh.h"

namespace animator_test {
namespace {

class AnimatorModule : public AnimatorScene {
 protected:
  Avatar* Crate() {
    return PPtr<Avatar>(GetPersistentManager().InstanceIDFromPathAndLocalID("avatars.assets", 2)).Get();
  }
  // The skeleton node whose identifier is hash, searched here over the stored identifiers.
  static int32_t NodeOf(const kinemo::Skeleton& skeleton, uint32_t hash) {
    for (uint32_t k = 0; k < skeleton.m_Count; ++k)
      if (skeleton.m_ID.Get()[k] == hash) return static_cast<int32_t>(k);
    return -1;
  }
  animation::KinemoAnimation m_Module;
};

TEST_F(AnimatorModule, MapsBonePathsOntoTheAvatarSkeletonOfAnAnimatorWithoutTransforms) {
  Avatar* crate = Crate();
  ASSERT_NE(crate, nullptr) << "run the build: it writes avatars.assets in " << build_paths::kTestDataDir;
  Animator& animator = AddAnimator(nullptr);
  animator.m_HasTransformHierarchy = false;
  animator.SetAvatar(crate);
  const kinemo::Skeleton& skeleton = *crate->GetAvatarConstant()->m_AvatarSkeleton.Get();
  const uint32_t lid = animation_test::Crc("Lid"), handle = animation_test::Crc("Lid/Handle");
  ASSERT_NE(NodeOf(skeleton, lid), -1);
  ASSERT_NE(NodeOf(skeleton, handle), -1);

  const uint32_t bones[] = {handle, lid};
  uint16_t nodes[2] = {999, 999};
  LogCapture log;
  EXPECT_TRUE(m_Module.PathHashesToSkeletonIndices(animator, bones, 2, nodes));
  EXPECT_EQ(nodes[0], NodeOf(skeleton, handle));
  EXPECT_EQ(nodes[1], NodeOf(skeleton, lid));
  EXPECT_TRUE(m_Module.PathHashesToSkeletonIndices(animator, bones, 0, nodes));
  EXPECT_TRUE(log.All().empty());

  // A bone the skeleton lacks stops the mapping there, with one error naming the avatar.
  const uint32_t broken[] = {lid, animation_test::Crc("Lid/Hinge"), handle};
  uint16_t mapped[3] = {999, 999, 999};
  EXPECT_FALSE(m_Module.PathHashesToSkeletonIndices(animator, broken, 3, mapped));
  EXPECT_EQ(mapped[0], NodeOf(skeleton, lid));
  EXPECT_EQ(mapped[2], 999) << "entries after the miss stay unwritten";
  const auto entries = log.Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NE(entries[0].text.find("The input bones do not match the skeleton of the Avatar(crate)."),
            std::string::npos);

  // With its transforms kept, the Animator maps nothing and says nothing.
  animator.m_HasTransformHierarchy = true;
  EXPECT_FALSE(m_Module.PathHashesToSkeletonIndices(animator, bones, 2, nodes));
  EXPECT_EQ(log.Entries().size(), 1u);
  EXPECT_EQ(m_Module.GetAnimatorField(animator), &animator.GetJobFence());
}

TEST_F(AnimatorModule, TheSkinningPoseOfAnAnimatorWithoutTransformsStartsAtItsRoot) {
  Avatar* crate = Crate();
  ASSERT_NE(crate, nullptr);
  m_Hierarchy->Root().SetPosition(Vector3f{1.0f, 2.0f, 3.0f});
  Animator& kept = AddAnimator(nullptr);
  kept.SetAvatar(crate);
  kinemo::SkeletonMatrixPose* temporary = nullptr;
  EXPECT_EQ(kept.GetSkinningPose(temporary), nullptr) << "an Animator with transforms gives no pose";
  EXPECT_EQ(temporary, nullptr);

  kept.m_HasTransformHierarchy = false;
  kept.Rebind();
  const kinemo::SkeletonMatrixPose* pose = kept.GetSkinningPose(temporary);
  ASSERT_NE(pose, nullptr);
  EXPECT_EQ(pose, temporary) << "not written back yet: a pose made for the call";
  const kinemo::Skeleton& skeleton = *crate->GetAvatarConstant()->m_AvatarSkeleton.Get();
  ASSERT_EQ(pose->m_Count, skeleton.m_Count);
  const kinemo::AffineX& root = pose->m_X.Get()[0];
  EXPECT_FLOAT_EQ(root.c3.x, 1.0f);
  EXPECT_FLOAT_EQ(root.c3.y, 2.0f);
  EXPECT_FLOAT_EQ(root.c3.z, 3.0f);
  Animator::ReleaseTemporaryPose(temporary);
}

bool IsIdentity(const Matrix4x4f& m) {
  for (int i = 0; i < 16; ++i)
    if (m[i] != (i % 5 == 0 ? 1.0f : 0.0f)) return false;
  return true;
}

// The skin-matrix job over a real Animator. With its transforms kept it finds no pose: identities and one
// error. Without them it skins from the pose the Animator makes for the call (and gives back), with and
// without the mesh's bind poses; a bone the mapping missed gets the identity; the bind poses' reference
// the job was handed is let go either way.
TEST_F(AnimatorModule, TheSkinMatrixJobSkinsFromTheAnimatorsOwnPose) {
  Avatar* crate = Crate();
  ASSERT_NE(crate, nullptr);
  m_Hierarchy->Root().SetPosition(Vector3f{1.0f, 2.0f, 3.0f});
  Animator& animator = AddAnimator(nullptr);
  animator.SetAvatar(crate);
  const kinemo::Skeleton& skeleton = *crate->GetAvatarConstant()->m_AvatarSkeleton.Get();
  const int32_t lid = NodeOf(skeleton, animation_test::Crc("Lid"));
  const int32_t handle = NodeOf(skeleton, animation_test::Crc("Lid/Handle"));
  ASSERT_GE(lid, 0);
  ASSERT_GE(handle, 0);
  const uint16_t bones[] = {static_cast<uint16_t>(handle), 0xFFFF, static_cast<uint16_t>(lid)};
  constexpr int32_t kBones = 3;
  auto* mesh = NewObjectWithLabel<SharedMeshData>(kMemVertexData, __FILE__, __LINE__, kMemVertexData);
  for (int i = 0; i < kBones; ++i) {
    BindPoseMatrix bind;
    static_cast<Matrix4x4f&>(bind).SetTRS(Vector3f(0.5f * i, -1.0f, 0.25f), Quaternionf::identity(),
                                          Vector3f(1.0f + i, 1.0f, 2.0f));
    mesh->m_BindPose.push_back(bind);
  }
  const auto runJob = [&](bool withBindPoses) {
    if (withBindPoses) mesh->Retain();
    auto* data = static_cast<SkinMatrixJobData*>(
        AllocateWithLabel(sizeof(SkinMatrixJobData), 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
    std::vector<Matrix4x4f> out(kBones);
    *data = {&animator, bones, lid, kBones, withBindPoses ? mesh : nullptr, false, out.data()};
    CalculateAnimatorSkinMatrices(data);
    EXPECT_EQ(mesh->GetRefCount(), 1);
    return out;
  };

  {
    LogCapture log;
    for (const Matrix4x4f& m : runJob(true)) EXPECT_TRUE(IsIdentity(m));
    EXPECT_EQ(log.Entries().size(), 1u) << log.All();
    EXPECT_TRUE(log.Contains("no animated pose. thread failure.")) << log.All();
  }

  animator.m_HasTransformHierarchy = false;
  animator.Rebind();
  kinemo::SkeletonMatrixPose* temporary = nullptr;
  const kinemo::SkeletonMatrixPose* pose = animator.GetSkinningPose(temporary);
  ASSERT_NE(pose, nullptr);
  ASSERT_EQ(pose, temporary) << "the job's path through a pose made for the call";
  for (bool withBindPoses : {false, true}) {
    SCOPED_TRACE(withBindPoses ? "bind poses" : "pose matrices");
    std::vector<Matrix4x4f> expected(kBones);
    ComputeSkinMatrices(pose, bones, lid, kBones, withBindPoses ? mesh->m_BindPose.data() : nullptr,
                        withBindPoses ? kBones : 0, false, expected.data());
    LogCapture log;
    const std::vector<Matrix4x4f> out = runJob(withBindPoses);
    for (int i = 0; i < kBones; ++i)
      for (int e = 0; e < 16; ++e) EXPECT_EQ(out[i][e], expected[i][e]) << "bone " << i << " element " << e;
    EXPECT_TRUE(IsIdentity(out[1]));
    EXPECT_FALSE(IsIdentity(out[0]));
    EXPECT_TRUE(log.All().empty()) << log.All();
  }
  Animator::ReleaseTemporaryPose(temporary);
  ThreadSharedObject::Release(mesh, kMemVertexData);
}

}  // namespace
}  // namespace animator_test
