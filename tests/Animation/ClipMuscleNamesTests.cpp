// The clip muscle names and their hash index, and the body tables they are built from, against Python's
// zlib and the fixed positions other code indexes by.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Animation/Kinemo/ClipMuscleNames.h"
#include "Runtime/Animation/Kinemo/HumanBody.h"
#include "Runtime/Foundation/Base/CRC32.h"

namespace {

// Hashes the characters without their terminating zero, since that is the input zlib gets for a
// name in the test below. The result can go straight into FindClipMuscleIndex.
uint32_t Crc(const char* text) { return CRC32End(CRC32Update(CRC32Begin(), text, std::strlen(text))); }

TEST(ClipMuscleNames, EveryHashIsZlibsCRC32AndFindsItsIndex) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  kinemo::InitClipMuscleNames();
  std::string input;
  // One name per line: names such as "Spine Front-Back" hold spaces, so only the newline separates
  // them. The newline after the last name leaves an empty piece when Python splits, which its
  // [:-1] drops.
  for (int32_t i = 0; i < kinemo::kClipMuscleCount; ++i) input += std::string(kinemo::ClipMuscleName(i)) + "\n";
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run("import sys, zlib\n"
                                    "for line in sys.stdin.read().split('\\n')[:-1]:\n"
                                    "    print(zlib.crc32(line.encode('ascii')))\n",
                                    input, &lines));
  // Fatal on purpose, because the loop indexes lines by muscle.
  ASSERT_EQ(lines.size(), size_t{kinemo::kClipMuscleCount});
  std::set<std::string> names;
  for (int32_t i = 0; i < kinemo::kClipMuscleCount; ++i) {
    // Python prints the CRC as an unsigned decimal up to 4294967295, which a signed 32-bit parse
    // could not hold.
    const uint32_t hash = static_cast<uint32_t>(std::stoul(lines[i]));
    // A lookup returns one index per hash, so success for every i also shows that no two names
    // share a hash.
    EXPECT_EQ(kinemo::FindClipMuscleIndex(hash), i) << kinemo::ClipMuscleName(i);
    // The limit is met exactly by the longest finger names: "LeftHand.Little.3 Stretched" has 27
    // characters, and the RightHand form one more. The terminating zero is not counted.
    EXPECT_LE(std::strlen(kinemo::ClipMuscleName(i)), 28u);
    names.insert(kinemo::ClipMuscleName(i));
  }
  EXPECT_EQ(names.size(), size_t{kinemo::kClipMuscleCount});
}

TEST(ClipMuscleNames, NamesSitAtTheirIndices) {
  struct Case {
    const char* name;
    int32_t index;
  };
  // The cases sit at block edges: 7 motion and 7 root values, four goals of 7 from 14 to 41, body
  // muscles from 42, 20 values per hand from 94 and 114, then 21 translation values from 134 to
  // 154.
  for (const Case& c : {Case{"MotionT.x", 0}, Case{"MotionQ.w", 6}, Case{"RootT.x", 7}, Case{"RootT.y", 8},
                        Case{"RootQ.w", 13}, Case{"LeftFootT.x", 14}, Case{"RightHandQ.w", 41},
                        Case{"Spine Front-Back", 42}, Case{"Jaw Close", 58}, Case{"Right Hand In-Out", 93},
                        Case{"LeftHand.Thumb.1 Stretched", 94}, Case{"LeftHand.Thumb.Spread", 95},
                        Case{"LeftHand.Little.3 Stretched", 113}, Case{"RightHand.Thumb.1 Stretched", 114},
                        Case{"SpineTDOF.x", 134}, Case{"RightShoulderTDOF.z", 154}}) {
    EXPECT_STREQ(kinemo::ClipMuscleName(c.index), c.name) << c.index;
    EXPECT_EQ(kinemo::FindClipMuscleIndex(Crc(c.name)), c.index) << c.name;
  }
}

TEST(ClipMuscleNames, NamesOutsideTheSetFindNothing) {
  // Near misses: a translation has no w, and case counts in the hash.
  for (const char* name : {"MotionT.w", "roott.x", "ROOTQ.W", "spine front-back", "", "RightShoulderTDOF.w"})
    EXPECT_EQ(kinemo::FindClipMuscleIndex(Crc(name)), -1) << name;
}

TEST(HumanBody, NameTablesAndTranslationBones) {
  EXPECT_STREQ(kinemo::BoneName(kinemo::kHips), "Hips");
  EXPECT_STREQ(kinemo::BoneName(kinemo::kJaw), "Jaw");
  EXPECT_STREQ(kinemo::MuscleName(0), "Spine Front-Back");
  EXPECT_STREQ(kinemo::MuscleName(42), "Left Hand In-Out");
  // MuscleName counts body muscles alone: 51 here is clip index 42 + 51 = 93.
  EXPECT_STREQ(kinemo::MuscleName(51), "Right Hand In-Out");
  EXPECT_STREQ(kinemo::FingerName(4), "Little");
  EXPECT_STREQ(kinemo::PhalangeName(2), "Distal");
  EXPECT_STREQ(kinemo::FingerMuscleName(1), "Spread");
  struct Case {
    int32_t index;
    int32_t bone;
  };
  // Seven slots, 0 to 6, match the 21 translation curves at three axes each. Indices on either
  // side give -1.
  for (const Case& c : {Case{0, kinemo::kSpine}, Case{3, kinemo::kLeftUpperLeg}, Case{6, kinemo::kRightShoulder},
                        Case{7, -1}, Case{-1, -1}, Case{1000, -1}})
    EXPECT_EQ(kinemo::TDoFBone(c.index), c.bone) << c.index;
  // The hand goal offsets carry the float 0x3F3504F7, not the nearest float to the root of one half.
  uint32_t bits;
  const float h = kinemo::GoalOrientationOffset(kinemo::kLeftHandGoal).x;
  // Compared as bits because EXPECT_FLOAT_EQ accepts a difference of four float steps, and the
  // nearest float, 0x3F3504F3, is just four steps away.
  std::memcpy(&bits, &h, 4);
  EXPECT_EQ(bits, 0x3F3504F7u);
  EXPECT_EQ(kinemo::GoalOrientationOffset(kinemo::kRightFootGoal), (kinemo::float4{0.5f, -0.5f, 0.5f, 0.5f}));
}

TEST(HumanBody, MassesDividedByTheirSumAddUpToOne) {
  const float sum = kinemo::HumanBoneMassSum();
  EXPECT_FLOAT_EQ(sum, 82.5f);
  float total = 0.0f;
  // The table holds unnormalized masses; each quotient is rounded, hence the tolerance on the
  // total.
  for (float mass : kinemo::kHumanBoneMass) total += mass / sum;
  EXPECT_NEAR(total, 1.0f, 4e-7f);
  EXPECT_FLOAT_EQ(kinemo::kHumanBoneMass[kinemo::kChest] / sum, 24.0f / 82.5f);
  for (int32_t bone = 0; bone < kinemo::kHumanBoneCount; ++bone)
    EXPECT_LE(kinemo::kHumanBoneMass[bone], kinemo::kHumanBoneMass[kinemo::kChest]);
  EXPECT_EQ(kinemo::kHumanBoneMass[kinemo::kLeftEye], 0.0f);
  EXPECT_EQ(kinemo::kHumanBoneMass[kinemo::kRightEye], 0.0f);
  EXPECT_EQ(kinemo::kHumanBoneMass[kinemo::kJaw], 0.0f);
}

}  // namespace
