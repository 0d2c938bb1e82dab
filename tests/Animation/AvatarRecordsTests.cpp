// The avatar constant's records through the transfer back ends: fixed-capacity arrays under their own
// type name, written at capacity and read clamped to it with the stream kept in step; defaults of new
// records; and minimum stream sizes no larger than what the writer makes of defaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Animation/KinemoTestSupport.h"
#include "Runtime/Animation/Kinemo/AvatarRecords.h"

namespace {

using kinemo::memory::ChainedAllocator;

// A hand of count stored entries (entry k = 100 + k), then the int 77 standing for the next field.
struct HandThenMarker {
  // A default hand is needed here: the reads below count on each element the stream does not reach
  // still being -1.
  kinemo::Hand hand;
  int32_t marker = 0;
  static const char* GetTypeString() { return "HandThenMarker"; }
  // The hand goes first and the marker right after it, so a hand read that takes too few or too
  // many bytes shows up as a wrong marker.
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(hand, "hand");
    transfer.Transfer(marker, "marker");
  }
};

// Builds the stream by hand rather than with the writer, which stores 15 elements and so could not
// produce counts such as 3 or 17. A count of 3 gives 3, 100, 101, 102, 77 as 4-byte integers.
std::vector<uint8_t> StoredHand(uint32_t count) {
  std::vector<uint8_t> bytes;
  auto put = [&bytes](uint32_t v) {
    // Low byte first, the order the readers expect for these streams.
    for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(v >> (8 * k)));
  };
  put(count);
  for (uint32_t k = 0; k < count; ++k) put(100 + k);
  put(77);
  return bytes;
}

TEST(AvatarRecords, AFixedCapacityArrayKeepsAtMostItsCapacityAndTheRestKeepTheirValues) {
  HandThenMarker described;
  const TypeTree tree = serialize_test::GenerateTree(described);
  // Empty, partly filled, exactly full and two beyond the capacity of 15.
  for (uint32_t count : {0u, 3u, 15u, 17u}) {
    for (bool matching : {false, true}) {
      SCOPED_TRACE(::testing::Message() << count << (matching ? " matching" : " streamed"));
      ChainedAllocator allocator;
      // A fresh record for each pass, so no element of a longer earlier read can pass for a
      // default.
      HandThenMarker read;
      const std::vector<uint8_t> bytes = StoredHand(count);
      // The matching read is guided by the type tree, the streamed one relies on the layout in
      // Transfer alone. Both must clamp in the same way.
      const auto result = matching ? kinemo_test::ReadConstantMatching(tree.Root(), bytes, read, allocator, false)
                                   : kinemo_test::ReadConstant<StreamedReader>(bytes, read, allocator);
      EXPECT_FALSE(result.failed);
      // With count 3 the elements are 100, 101, 102 and then -1 twelve times. With count 17 they
      // are 100 to 114, and the stored 115 and 116 are dropped.
      for (uint32_t k = 0; k < 15; ++k) EXPECT_EQ(read.hand.m_HandBoneIndex[k], k < count ? int32_t(100 + k) : -1) << k;
      // The dropped elements must still be consumed: with count 17, a reader that stopped after 15
      // would take 115 for the marker.
      EXPECT_EQ(read.marker, 77);
    }
  }
  // Written: the capacity and every element.
  ChainedAllocator allocator;
  HandThenMarker written;
  written.hand.m_HandBoneIndex[14] = 9;
  const std::vector<uint8_t> bytes = kinemo_test::WriteConstant(written, allocator);
  // Count, 15 elements and marker make 4 + 60 + 4 = 68 bytes. This is an ASSERT because the lines
  // below index into the buffer.
  ASSERT_EQ(bytes.size(), 4u + 15 * 4 + 4);
  EXPECT_EQ(bytes[0], 15);
  // Element 14 starts at byte 4 + 56 = 60, and its low byte comes first.
  EXPECT_EQ(bytes[4 + 14 * 4], 9);
}

TEST(AvatarRecords, FixedCapacityArraysAreDescribedAsStaticVectors) {
  kinemo::Human human;
  const TypeTree tree = serialize_test::GenerateTree(human);
  std::vector<std::string> arrays;
  // A std::function, because the lambda calls itself by name. It visits a node before its
  // children, so the names come out in the order the fields are transferred.
  std::function<void(TypeTreeIterator)> walk = [&](TypeTreeIterator it) {
    if (std::string(it.Type()) == "staticvector" || std::string(it.Type()) == "vector")
      arrays.push_back(std::string(it.Type()) + " " + it.Name());
    for (TypeTreeIterator child = it.FirstChild(); !child.IsNull(); child = child.NextSibling()) walk(child);
  };
  walk(tree.Root());
  // The whole list is compared in order, so a field added, moved or switched between the two array
  // kinds in the records has to be changed here too.
  EXPECT_EQ(arrays, (std::vector<std::string>{
                        "vector m_Node", "vector m_ID", "vector m_AxesArray", "vector m_X",
                        "staticvector m_HandBoneIndex", "staticvector m_HandBoneIndex", "vector m_Handles",
                        "vector m_ColliderArray", "staticvector m_HumanBoneIndex", "staticvector m_HumanBoneMass",
                        "staticvector m_ColliderIndex"}));
}

TEST(AvatarRecords, NewRecordsHaveTheirDefaults) {
  kinemo::Human human;
  for (int i = 0; i < kinemo::kHumanBoneCount; ++i) {
    EXPECT_EQ(human.m_HumanBoneIndex[i], -1);
    EXPECT_EQ(human.m_ColliderIndex[i], -1);
  }
  float sum = 0;
  for (float mass : human.m_HumanBoneMass) sum += mass;
  // The masses are fractions of the whole body. The tolerance covers the rounding of the summed
  // floats.
  EXPECT_NEAR(sum, 1.0f, 1e-6);
  EXPECT_EQ(human.m_HumanBoneMass[kinemo::kChest], kinemo::kHumanBoneMass[kinemo::kChest] / kinemo::HumanBoneMassSum());
  // Bone 8 has a raw mass of 24 out of a total of 82.5, about 0.291 after the division.
  EXPECT_FLOAT_EQ(human.m_HumanBoneMass[8], 24.0f / 82.5f);
  EXPECT_EQ(human.m_HumanBoneMass[23], 0.0f);
  EXPECT_EQ(human.m_Scale, 1.0f);
  EXPECT_EQ(human.m_ForeArmTwist, 0.5f);
  EXPECT_EQ(human.m_LegStretch, 0.05f);
  EXPECT_FALSE(human.m_HasTDoF);
  kinemo::Handle handle;
  // All bits set is the unsigned form of -1, so an unset handle cannot be taken for one that
  // refers to index 0.
  EXPECT_EQ(handle.m_ParentHumanIndex, 0xFFFFFFFFu);
  EXPECT_EQ(handle.m_ID, 0xFFFFFFFFu);
  kinemo::Collider collider;
  EXPECT_EQ(collider.m_Type, 1u);
  kinemo::AvatarConstant constant;
  EXPECT_EQ(constant.m_RootMotionBoneIndex, -1);
  EXPECT_EQ(constant.m_RootMotionBoneX, kinemo::xform());
}

// The readers start each record from its defaults: the initialisers put them back over any contents.
TEST(AvatarRecords, TheInitialisersWriteTheDefaultsOverAnyContents) {
  kinemo::Human human;
  // The fill values 7, 3 and 9 differ from the defaults, so an element the initialiser skips is
  // caught below.
  std::fill(human.m_HumanBoneIndex.begin(), human.m_HumanBoneIndex.end(), 7);
  std::fill(human.m_ColliderIndex.begin(), human.m_ColliderIndex.end(), 7);
  std::fill(human.m_HumanBoneMass.begin(), human.m_HumanBoneMass.end(), 3.0f);
  human.m_ArmTwist = human.m_ForeArmTwist = human.m_UpperLegTwist = human.m_LegTwist = 9.0f;
  human.m_ArmStretch = human.m_LegStretch = 9.0f;
  kinemo::HumanInit(human);
  // Exact comparison with a new record holds only if construction and HumanInit compute the masses
  // in the same way.
  const kinemo::Human fresh;
  for (int i = 0; i < kinemo::kHumanBoneCount; ++i) {
    EXPECT_EQ(human.m_HumanBoneIndex[i], -1);
    EXPECT_EQ(human.m_ColliderIndex[i], -1);
    EXPECT_EQ(human.m_HumanBoneMass[i], fresh.m_HumanBoneMass[i]) << i;
  }
  EXPECT_FLOAT_EQ(human.m_HumanBoneMass[8], 24.0f / 82.5f);
  for (float twist : {human.m_ArmTwist, human.m_ForeArmTwist, human.m_UpperLegTwist, human.m_LegTwist})
    EXPECT_EQ(twist, 0.5f);
  EXPECT_EQ(human.m_ArmStretch, 0.05f);
  EXPECT_EQ(human.m_LegStretch, 0.05f);

  kinemo::Hand hand;
  std::fill(hand.m_HandBoneIndex.begin(), hand.m_HandBoneIndex.end(), 4);
  kinemo::HandInit(hand);
  for (int32_t index : hand.m_HandBoneIndex) EXPECT_EQ(index, -1);
  // The iterators span the capacity, so the fill and the loop above covered all 15 elements.
  EXPECT_EQ(hand.m_HandBoneIndex.end() - hand.m_HandBoneIndex.begin(), 15);
}

// The constants must follow the records: a field added to a Transfer changes the written size and
// fails here until the constant is updated. For a hand the size is 4 + 15 * 4 = 64 bytes, even
// when no bone is set.
TEST(AvatarRecords, MinimumStreamedSizesAreWhatTheWriterMakesOfDefaults) {
  ChainedAllocator allocator;
  kinemo::Skeleton skeleton;
  kinemo::SkeletonPose pose;
  kinemo::Hand hand;
  kinemo::Human human;
  kinemo::AvatarConstant constant;
  // Fixed-capacity arrays are written full.
  EXPECT_EQ(kinemo_test::WriteConstant(skeleton, allocator).size(), kinemo::Skeleton::kMinimumStreamedSize);
  EXPECT_EQ(kinemo_test::WriteConstant(pose, allocator).size(), kinemo::SkeletonPose::kMinimumStreamedSize);
  EXPECT_EQ(kinemo_test::WriteConstant(hand, allocator).size(), kinemo::Hand::kMinimumStreamedSize);
  EXPECT_EQ(kinemo_test::WriteConstant(human, allocator).size(), kinemo::Human::kMinimumStreamedSize);
  EXPECT_EQ(kinemo_test::WriteConstant(constant, allocator).size(), kinemo::AvatarConstant::kMinimumStreamedSize);
}

}  // namespace
