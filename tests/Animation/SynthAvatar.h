#pragma once
// The synthetic humanoid (24 bones with joint axes and limits) as the independent Python writer stores it
// (avatar_writer.py, which the data builder's avatars.desc matches byte for byte), read back through the
// runtime's streamed reader: every test gets a constant of its own to change.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Animation/KinemoTestSupport.h"
#include "BuildPaths.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Animation/Kinemo/AvatarRecords.h"
#include "Runtime/Animation/Kinemo/Skeleton.h"
#include "Runtime/Serialize/StreamedReader.h"

namespace synth_avatar {

// The writer runs once per test program.
inline const std::vector<uint8_t>& Bytes() {
  static const std::vector<uint8_t> bytes = [] {
    char folder[] = "/tmp/orvex_synth_XXXXXX";
    EXPECT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/synth";
    EXPECT_TRUE(python_reference::InterpreterAvailable());
    const std::string command = std::string(python_reference::kInterpreter) + " " + build_paths::kTestsSourceDir +
                                "/Animation/avatar_writer.py constant synth '" + file + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> out{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    (void)std::system(("rm -rf '" + std::string(folder) + "'").c_str());
    return out;
  }();
  return bytes;
}

struct Synth {
  kinemo::memory::ChainedAllocator allocator;
  kinemo::AvatarConstant* constant = nullptr;
  kinemo::Human* human = nullptr;
  Synth() {
    constant = kinemo::NewDefault<kinemo::AvatarConstant>(allocator);
    const auto result = kinemo_test::ReadConstant<StreamedReader>(Bytes(), *constant, allocator);
    EXPECT_FALSE(result.failed);
    human = constant->m_Human.Get();
    EXPECT_NE(human, nullptr);
    EXPECT_EQ(human->m_Skeleton->m_Count, 25u);
  }
  const kinemo::Skeleton& Skeleton() const { return *human->m_Skeleton; }
  kinemo::SkeletonPose* Pose() { return kinemo::CreateSkeletonPose(Skeleton(), allocator); }
  int32_t Node(int32_t bone) const { return human->m_HumanBoneIndex[bone]; }
};

}  // namespace synth_avatar
