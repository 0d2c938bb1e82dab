// Avatars: the independent Python writer's files load in both byte orders, with and without a human, the
// whole constant in the one block its stored size reserves; an older stored layout is brought up to date
// through its type tree; stored skeletons the runtime could not trust load as an empty avatar with an
// error; the constant made from parts maps its human; the consistency check repairs the human index;
// and the data builder's avatars hold the very bytes of the writer's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Animation/Assets/AnimationTestSupport.h"
#include "Common/BuildPaths.h"
#include "Files/FilesTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Kinemo/Skeleton.h"
#include "Runtime/Objects/PPtr.h"

namespace {

using animation_test::Crc;
using kinemo::float4;

// Loads avatars written by a Python script and compares their skeletons, index maps, poses and
// string tables with expected values, then does the same for constants built directly from parts.
// The helpers copy counted arrays into vectors so that a mismatch is reported as a whole. The
// fixture writes the files before its tests run, and these load objects by file name and local ID,
// mostly running the same expectations over a little-endian and a big-endian file. The last two
// tests use neither fixture nor files.
std::vector<uint32_t> Ids(const kinemo::Skeleton& skeleton) {
  return {skeleton.m_ID.Get(), skeleton.m_ID.Get() + skeleton.m_Count};
}
// A parent is an index into the same node array, and -1 marks a root.
std::vector<int32_t> Parents(const kinemo::Skeleton& skeleton) {
  std::vector<int32_t> parents;
  for (uint32_t i = 0; i < skeleton.m_Count; ++i) parents.push_back(skeleton.m_Node[i].m_ParentId);
  return parents;
}
// The offset pointer carries no length, so the caller passes the count stored beside it. A count
// larger than the array would read past its end.
std::vector<int32_t> Indices(uint32_t count, const kinemo::OffsetPtr<int32_t>& array) {
  return {array.Get(), array.Get() + count};
}

class AvatarFiles : public files_test::PersistentManagerTest {
 protected:
  // The writer runs anew for each test into that test's folder. A failed assertion here is fatal,
  // so the test body does not run against absent files.
  void SetUp() override {
    PersistentManagerTest::SetUp();
    ORVEX_REQUIRE_PYTHON_REFERENCE();
    const std::string command = std::string(python_reference::kInterpreter) + " " + build_paths::kTestsSourceDir +
                                "/Animation/avatar_writer.py files '" + m_Folder + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  // Turns the file path and local ID into an instance ID, then lets the PPtr resolve it to the
  // object. Callers assert that the result is not null before they use it.
  Avatar* Load(const char* name, int64_t localID) {
    return PPtr<Avatar>(GetPersistentManager().InstanceIDFromPathAndLocalID(PathOf(name).c_str(), localID)).Get();
  }
};

TEST_F(AvatarFiles, AHumanoidLoadsInBothByteOrdersIntoTheBlockItsSizeReserves) {
  for (const char* name : {"avatars-le", "avatars-be"}) {
    SCOPED_TRACE(name);
    Avatar* avatar = Load(name, 1);
    ASSERT_NE(avatar, nullptr);
    EXPECT_STREQ(avatar->GetName(), "walker");
    // Its human maps two bones, not the legs, arms and head every humanoid has: it is evaluated as a
    // generic avatar.
    EXPECT_FALSE(avatar->IsHuman());
    // The human record is present although IsHuman() is false, so the two questions have to be
    // asked separately.
    ASSERT_FALSE(avatar->GetAvatarConstant()->m_Human.IsNull());
    const kinemo::AvatarConstant& constant = *avatar->GetAvatarConstant();
    const kinemo::Skeleton& skeleton = *constant.m_AvatarSkeleton;
    // Node 0 is the root and Hips hangs below it. Spine (2) and LeftLeg (4) both name Hips (1) as
    // parent, and Head (3) names Spine, so a parent comes before its children.
    EXPECT_EQ(Parents(skeleton), (std::vector<int32_t>{-1, 0, 1, 2, 1}));
    EXPECT_EQ(Ids(skeleton), (std::vector<uint32_t>{0, Crc("Hips"), Crc("Hips/Spine"), Crc("Hips/Spine/Head"),
                                                    Crc("Hips/LeftLeg")}));
    // The skeleton's IDs hash the whole path, while this array hashes the last name alone: node 4
    // is "Hips/LeftLeg" above and "LeftLeg" here.
    EXPECT_EQ(constant.m_SkeletonNameIDArray[4], Crc("LeftLeg"));
    EXPECT_EQ(constant.m_DefaultPose->m_X[4].t, float4(-0.2f, 0, 0, 0));
    EXPECT_EQ(constant.m_AvatarSkeletonPose->m_X[1].t, float4(0, 1, 0, 0));
    const kinemo::Human& human = *constant.m_Human;
    EXPECT_EQ(Ids(*human.m_Skeleton), (std::vector<uint32_t>{0, Crc("Hips"), Crc("Hips/Spine")}));
    // Goes from human node to avatar node. The human's three nodes are the first three of the
    // avatar, so the map is the identity.
    EXPECT_EQ(Indices(constant.m_HumanSkeletonIndexCount, constant.m_HumanSkeletonIndexArray),
              (std::vector<int32_t>{0, 1, 2}));
    // The opposite direction has one entry for each avatar node. Head (3) and LeftLeg (4) are not
    // in the human skeleton and hold -1.
    EXPECT_EQ(Indices(constant.m_HumanSkeletonReverseIndexCount, constant.m_HumanSkeletonReverseIndexArray),
              (std::vector<int32_t>{0, 1, 2, -1, -1}));
    // The first two bones map to nodes 1 and 2, Hips and Spine; an unmapped bone holds -1, because
    // 0 is a valid node.
    EXPECT_EQ(human.m_HumanBoneIndex[0], 1);
    EXPECT_EQ(human.m_HumanBoneIndex[1], 2);
    EXPECT_EQ(human.m_HumanBoneIndex[2], -1);
    EXPECT_FLOAT_EQ(human.m_HumanBoneMass[8], 24.0f / 82.5f);
    EXPECT_EQ(human.m_LeftHand->m_HandBoneIndex[14], -1);
    EXPECT_EQ(human.m_ArmStretch, 0.05f);
    EXPECT_EQ(constant.m_RootMotionBoneIndex, -1);
    EXPECT_EQ(avatar->GetStringTable().at(Crc("Hips/Spine/Head")), "Hips/Spine/Head");
    // Five nodes but four strings.
    EXPECT_EQ(avatar->GetStringTable().size(), 4u);
    // The stored size is the constant's layout: the reader reserved one block of it first, and the
    // records went there (only the last ones may need the alignment slack of a block of their own).
    const auto* block = avatar->GetAllocator().FirstBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->capacity, avatar->GetAvatarSize());
    EXPECT_GT(avatar->GetAvatarSize(), 1000u);
    // The end is exclusive: an address at dataStart + capacity is already outside the block.
    const auto inBlock = [block](const void* p) {
      return static_cast<const uint8_t*>(p) >= block->dataStart &&
             static_cast<const uint8_t*>(p) < block->dataStart + block->capacity;
    };
    EXPECT_TRUE(inBlock(&constant));
    EXPECT_TRUE(inBlock(human.m_RightHand.Get()));
    EXPECT_TRUE(inBlock(&constant.m_DefaultPose->m_X[4]));

    // The consistency check keeps an index map of the human skeleton's count and rebuilds any other.
    auto& stored = const_cast<kinemo::AvatarConstant&>(constant);
    // The address tells a kept map from a rebuilt one, since a rebuilt map would hold the same
    // three values.
    const int32_t* map = stored.m_HumanSkeletonIndexArray.Get();
    avatar->CheckConsistency();
    EXPECT_EQ(stored.m_HumanSkeletonIndexArray.Get(), map);
    // A count of 1 no longer agrees with the human's three nodes, so the next check has to build
    // the map again in new storage and restore the count to 3.
    stored.m_HumanSkeletonIndexCount = 1;
    avatar->CheckConsistency();
    EXPECT_NE(stored.m_HumanSkeletonIndexArray.Get(), map);
    EXPECT_EQ(Indices(stored.m_HumanSkeletonIndexCount, stored.m_HumanSkeletonIndexArray),
              (std::vector<int32_t>{0, 1, 2}));
  }
}

TEST_F(AvatarFiles, AGenericAvatarKeepsItsRootMotionSkeletonAndATableKeepsTheFirstStringOfAKey) {
  for (const char* name : {"avatars-le", "avatars-be"}) {
    SCOPED_TRACE(name);
    Avatar* crate = Load(name, 2);
    ASSERT_NE(crate, nullptr);
    EXPECT_FALSE(crate->IsHuman());
    const kinemo::AvatarConstant& constant = *crate->GetAvatarConstant();
    EXPECT_EQ(constant.m_RootMotionBoneIndex, 1);
    // The root motion skeleton has the same IDs in the same order as the avatar's, which is why
    // its index map is 0, 1, 2.
    EXPECT_EQ(Ids(*constant.m_RootMotionSkeleton), Ids(*constant.m_AvatarSkeleton));
    EXPECT_EQ(Indices(constant.m_RootMotionSkeletonIndexCount, constant.m_RootMotionSkeletonIndexArray),
              (std::vector<int32_t>{0, 1, 2}));
    // A human streamed as the default record: present, but without nodes.
    ASSERT_FALSE(constant.m_Human.IsNull());
    // A null test alone does not tell whether there is a usable human: this pointer is set, yet
    // the skeleton behind it has a count of 0.
    EXPECT_EQ(constant.m_Human->m_Skeleton->m_Count, 0u);

    Avatar* twice = Load(name, 3);
    ASSERT_NE(twice, nullptr);
    // Two keys remain, and key 7 keeps "first": a later string stored under the same key does not
    // replace it.
    EXPECT_EQ(twice->GetStringTable().size(), 2u);
    EXPECT_EQ(twice->GetStringTable().at(7), "first");
    EXPECT_EQ(twice->GetStringTable().at(9), "nine");
  }
}

TEST_F(AvatarFiles, StoredSkeletonsTheRuntimeCouldNotTrustLoadAnEmptyAvatarWithAnError) {
  for (const char* name : {"avatars-le", "avatars-be"}) {
    for (auto [localID, avatarName] : {std::pair{int64_t{4}, "uneven"}, std::pair{int64_t{5}, "reversed"}}) {
      SCOPED_TRACE(std::string(name) + " " + avatarName);
      // A new capture for each object, made before the load, so an error logged for one avatar
      // cannot satisfy the check for another.
      LogCapture log;
      Avatar* avatar = Load(name, localID);
      ASSERT_NE(avatar, nullptr);
      // The object and its constant both exist after the refusal; it is the pointers inside the
      // constant that are null. Code that reads such an avatar has to test m_AvatarSkeleton as
      // well as the constant.
      const kinemo::AvatarConstant* constant = avatar->GetAvatarConstant();
      ASSERT_NE(constant, nullptr);
      EXPECT_TRUE(constant->m_AvatarSkeleton.IsNull());
      EXPECT_TRUE(constant->m_Human.IsNull());
      EXPECT_FALSE(avatar->IsHuman());
      EXPECT_TRUE(log.Contains(std::string("The avatar '") + avatarName + "' holds a skeleton")) << log.All();
    }
  }
}

TEST_F(AvatarFiles, AnOlderLayoutGetsItsRootMotionSkeletonAndReverseIndexUnderItsFormerNames) {
  for (const char* name : {"avatars-old-le", "avatars-old-be"}) {
    SCOPED_TRACE(name);
    Avatar* avatar = Load(name, 1);
    ASSERT_NE(avatar, nullptr);
    const kinemo::AvatarConstant& constant = *avatar->GetAvatarConstant();
    ASSERT_FALSE(constant.m_AvatarSkeleton.IsNull());  // stored as "m_Skeleton"
    const kinemo::Skeleton& skeleton = *constant.m_AvatarSkeleton;
    ASSERT_EQ(skeleton.m_Count, 10u);
    // Node 3 carries the hash of a path three names long, so the IDs are of full paths in this
    // layout too.
    EXPECT_EQ(skeleton.m_ID[3], Crc("n1/n2/n3"));
    ASSERT_FALSE(constant.m_AvatarSkeletonPose.IsNull());  // stored as "m_SkeletonPose"
    EXPECT_EQ(constant.m_AvatarSkeletonPose->m_X[9].t, float4(0, 9, 0, 0));
    EXPECT_EQ(constant.m_RootMotionBoneIndex, 3);
    ASSERT_FALSE(constant.m_RootMotionSkeleton.IsNull());
    // The root motion skeleton has to match the avatar's in both hierarchy and IDs, since bone
    // index 3 and the identity map below are only meaningful if the nodes line up.
    EXPECT_EQ(Parents(*constant.m_RootMotionSkeleton), Parents(skeleton));
    EXPECT_EQ(Ids(*constant.m_RootMotionSkeleton), Ids(skeleton));
    ASSERT_FALSE(constant.m_RootMotionSkeletonPose.IsNull());
    ASSERT_EQ(constant.m_RootMotionSkeletonPose->m_Count, 10u);
    // Compares the whole transform of a node, not just its translation, to show that the pose came
    // along with the skeleton.
    EXPECT_EQ(constant.m_RootMotionSkeletonPose->m_X[7], constant.m_AvatarSkeletonPose->m_X[7]);
    EXPECT_EQ(Indices(constant.m_RootMotionSkeletonIndexCount, constant.m_RootMotionSkeletonIndexArray),
              (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Human nodes 0, 1 and 2 sit at avatar nodes 0, 2 and 5. Inverting that gives ten entries, one
    // for each avatar node, with -1 wherever no human node lands.
    EXPECT_EQ(Indices(constant.m_HumanSkeletonReverseIndexCount, constant.m_HumanSkeletonReverseIndexArray),
              (std::vector<int32_t>{0, -1, 1, -1, -1, 2, -1, -1, -1, -1}));
    EXPECT_EQ(avatar->GetStringTable().at(Crc("n1/n2/n3")), "n1/n2/n3");
  }
}

TEST_F(AvatarFiles, TheDataBuildersAvatarsHaveTheWritersBytes) {
  const std::string built = std::string(build_paths::kTestDataDir) + "/avatars.assets";
  // The built file is compared with the little-endian one, object by object, so differences
  // elsewhere in the files do not matter.
  const auto expected = files_test::ObjectDataByLocalID(PathOf("avatars-le"));
  const auto actual = files_test::ObjectDataByLocalID(built);
  // With exactly three objects in the built file, the three local IDs below cover it completely.
  // The writer's file holds further objects that the builder's does not.
  ASSERT_EQ(actual.size(), 3u) << "run the build: it writes " << built;
  for (int64_t localID : {1, 2, 6}) {
    // Presence is asserted first because at() throws for a missing key.
    ASSERT_TRUE(actual.count(localID) && expected.count(localID)) << localID;
    EXPECT_EQ(actual.at(localID), expected.at(localID)) << "local ID " << localID;
  }
}

TEST(Avatar, AFreshAvatarHasNoConstantAndIsNotHuman) {
  Avatar avatar(kMemBaseObject, CreationMode::Register);
  EXPECT_EQ(avatar.GetAvatarConstant(), nullptr);
  EXPECT_FALSE(avatar.IsHuman());
  // The check has to accept an avatar without a constant, and must not create one.
  avatar.CheckConsistency();
  EXPECT_EQ(avatar.GetAvatarConstant(), nullptr);
}

// Nodes are matched by ID, not by position. Human ID 22 is at avatar index 2 and ID 99 is nowhere,
// giving {0, 2, -1}. Turned round, avatar IDs 11 and 33 have no human node, giving {0, -1, 1, -1}.
TEST(AvatarConstant, AHumanNodeMissingFromTheAvatarSkeletonMapsToMinusOne) {
  kinemo::memory::ChainedAllocator allocator;
  auto* avatarSkeleton = kinemo::CreateSkeleton(4, 0, allocator);
  const uint32_t avatarIds[] = {0, 11, 22, 33};
  auto* humanSkeleton = kinemo::CreateSkeleton(3, 0, allocator);
  const uint32_t humanIds[] = {0, 22, 99};
  for (uint32_t i = 0; i < 4; ++i) avatarSkeleton->m_ID[i] = avatarIds[i];
  for (uint32_t i = 0; i < 3; ++i) humanSkeleton->m_ID[i] = humanIds[i];
  auto* human = kinemo::NewDefault<kinemo::Human>(allocator);
  human->m_Skeleton.Set(humanSkeleton);
  kinemo::xform bone;
  bone.t = {1, 2, 3, 0};
  // The avatar skeleton also serves as the root motion skeleton here, with bone 2 as its root
  // motion bone. No poses are passed, so the root motion pose has to stay null.
  auto* constant =
      kinemo::CreateAvatarConstant(avatarSkeleton, nullptr, nullptr, human, avatarSkeleton, 2, bone, allocator);
  ASSERT_NE(constant, nullptr);
  EXPECT_EQ(Indices(constant->m_HumanSkeletonIndexCount, constant->m_HumanSkeletonIndexArray),
            (std::vector<int32_t>{0, 2, -1}));
  EXPECT_EQ(Indices(constant->m_HumanSkeletonReverseIndexCount, constant->m_HumanSkeletonReverseIndexArray),
            (std::vector<int32_t>{0, -1, 1, -1}));
  // With a human, the root motion skeleton gets no index map.
  EXPECT_EQ(constant->m_RootMotionSkeletonIndexCount, 0u);
  EXPECT_EQ(constant->m_RootMotionBoneX.t, bone.t);
  EXPECT_TRUE(constant->m_RootMotionSkeletonPose.IsNull());
  EXPECT_FLOAT_EQ(human->m_HumanBoneMass[8], 24.0f / 82.5f);

  // Without a human the root motion skeleton does get its map. The three-node skeleton is passed
  // in that role, so the same ID matching yields {0, 2, -1} again.
  auto* generic = kinemo::CreateAvatarConstant(avatarSkeleton, nullptr, nullptr, nullptr, humanSkeleton, 1,
                                               kinemo::xform(), allocator);
  EXPECT_EQ(Indices(generic->m_RootMotionSkeletonIndexCount, generic->m_RootMotionSkeletonIndexArray),
            (std::vector<int32_t>{0, 2, -1}));
  EXPECT_EQ(generic->m_HumanSkeletonIndexCount, 0u);

  // Built from nothing, the constant still exists: its pointers are null, its bone index is -1,
  // and the human test accepts it.
  auto* empty = kinemo::CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, kinemo::xform(),
                                             allocator);
  EXPECT_TRUE(empty->m_AvatarSkeleton.IsNull());
  EXPECT_EQ(empty->m_RootMotionBoneIndex, -1);
  EXPECT_EQ(empty->m_RootMotionBoneX, kinemo::xform());
  EXPECT_FALSE(kinemo::AvatarConstantIsHuman(empty));
  // A constant made from this allocator is handed back to the same one. Destroying null is
  // accepted as well.
  kinemo::memory::KinemoAllocator heap(kMemTempAlloc);
  kinemo::DestroyAvatarConstant(kinemo::CreateAvatarConstant(avatarSkeleton, nullptr, nullptr, human, nullptr, -1,
                                                             kinemo::xform(), heap),
                                heap);
  kinemo::DestroyAvatarConstant(nullptr, heap);
}

}  // namespace
