// Clips of the independent Python writer load through the persistent manager in both byte orders,
// compressed and not, and write back to the very bytes they were read from; older clips under their
// stored type trees come up to date on the way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Common/BuildPaths.h"
#include "Files/FilesTestSupport.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Kinemo/ClipSampling.h"
#include "Runtime/Objects/PPtr.h"
#include "Serialize/LayoutTestSupport.h"

namespace {

// Runs the Python writer into the test's folder before each test, then loads the clips it wrote by
// file name and local ID.
class ClipFixtureFiles : public files_test::PersistentManagerTest {
 protected:
  void SetUp() override {
    // The base class goes first because the command below writes into its m_Folder.
    PersistentManagerTest::SetUp();
    ORVEX_REQUIRE_PYTHON_REFERENCE();
    const std::string command = std::string(python_reference::kInterpreter) + " " + build_paths::kTestsSourceDir +
                                "/Animation/Clip/clip_writer.py files '" + m_Folder + "'";
    // A writer that fails ends the setup here, rather than letting each load fail later for a
    // reason that is harder to see.
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  // Turns the file's path and local ID into an instance ID and follows a PPtr to it, so the
  // persistent manager does the loading. The callers check for null before they use the clip.
  AnimationClip* Load(const std::string& name, int64_t localID) {
    return PPtr<AnimationClip>(
               GetPersistentManager().InstanceIDFromPathAndLocalID(PathOf(name.c_str()).c_str(), localID))
        .Get();
  }
};

// The plain and the compressed clip hold the same content, so one function checks both. The flag
// changes only the expected name, the expected m_Compressed and the tolerance for rotation values.
void ExpectSampleClip(AnimationClip& clip, bool compressed) {
  EXPECT_STREQ(clip.GetName(), compressed ? "walk packed" : "walk");
  EXPECT_EQ(clip.m_Compressed, compressed);
  EXPECT_FALSE(clip.m_Legacy);
  EXPECT_EQ(clip.m_SampleRate, 30.0f);
  EXPECT_EQ(clip.m_WrapMode, 2);
  EXPECT_EQ(clip.m_Bounds.m_Extent, Vector3f(2.0f, 2.0f, 0.5f));
  // Packed or not, the rotation curve comes back with its three keys.
  ASSERT_EQ(clip.m_RotationCurves.size(), 1u);
  const QuaternionCurve& rotation = clip.m_RotationCurves[0];
  EXPECT_STREQ(rotation.path.c_str(), "Hips/Spine");
  ASSERT_EQ(rotation.curve.GetKeyCount(), 3);
  EXPECT_EQ(rotation.curve.GetKey(1).time, 0.5f);
  // Packing loses some precision, hence the tolerance of 0.002. The plain clip gets a tolerance of
  // 0 and has to match exactly.
  EXPECT_NEAR(rotation.curve.GetKey(1).value.y, 0.6f, compressed ? 2e-3f : 0.0f);
  // The sign matters here: a quaternion and its negative are the same rotation, yet the stored
  // -0.8 has to come back negative from packing too.
  EXPECT_NEAR(rotation.curve.GetKey(2).value.w, -0.8f, compressed ? 2e-3f : 0.0f);
  ASSERT_EQ(clip.m_PositionCurves.size(), 1u);
  EXPECT_EQ(clip.m_PositionCurves[0].curve.GetKey(1).value, Vector3f(4, 5, 6));
  ASSERT_EQ(clip.m_FloatCurves.size(), 2u);
  EXPECT_STREQ(clip.m_FloatCurves[0].attribute.c_str(), "RootT.x");
  EXPECT_EQ(clip.m_FloatCurves[1].classID, 108);
  ASSERT_EQ(clip.m_PPtrCurves.size(), 1u);
  EXPECT_EQ(clip.m_PPtrCurves[0].curve.size(), 2u);
  ASSERT_EQ(clip.m_Events.size(), 2u);
  EXPECT_STREQ(clip.m_Events[1].data.c_str(), "right");
  EXPECT_EQ(clip.m_Events[1].intParameter, -3);
  ASSERT_EQ(clip.m_ClipBindingConstant.genericBindings.size(), 2u);
  EXPECT_EQ(clip.m_ClipBindingConstant.genericBindings[1].attribute, 0xBEEFu);
  EXPECT_EQ(clip.m_ClipBindingConstant.genericBindings[1].customType, 3);
  EXPECT_EQ(clip.m_ClipBindingConstant.pptrCurveMapping.size(), 1u);

  // The compiled clip, in one block of the clip's allocator.
  const kinemo::ClipMuscleConstant* muscle = clip.GetMuscleClip();
  ASSERT_NE(muscle, nullptr);
  EXPECT_EQ(clip.m_MuscleClipSize, 4096u);
  // The first block is also the current one, so nothing was chained after it. With a capacity
  // equal to the stored size of 4096, the whole compiled clip sits in that one block.
  EXPECT_EQ(clip.GetAllocator().FirstBlock(), clip.GetAllocator().CurrentBlock());
  EXPECT_EQ(clip.GetAllocator().FirstBlock()->capacity, 4096u);
  EXPECT_EQ(clip.GetPlayDuration(), 1.5f);
  EXPECT_EQ(clip.GetMeanAngularSpeed(), 0.75f);
  EXPECT_EQ(clip.GetMeanVelocity(), Vector3f(1, 0, 2));
  EXPECT_TRUE(clip.LoopsTime());
  EXPECT_FALSE(muscle->m_KeepOriginalPositionY == false);
  EXPECT_EQ(muscle->m_DeltaPose.m_DoFArray[51], 0.02f * 51 - 0.5f);
  EXPECT_EQ(muscle->m_DeltaPose.m_GoalArray[3].m_HintWeightT, 0.75f);
  EXPECT_EQ(muscle->m_IndexArray[42], 3);
  // An entry of -1 is also what a default compiled clip has throughout this array.
  EXPECT_EQ(muscle->m_IndexArray[43], -1);
  ASSERT_EQ(muscle->m_ValueArrayDeltaCount, 2u);
  EXPECT_EQ(muscle->m_ValueArrayDelta[1].m_Stop, 3.0f);
  const kinemo::Clip* curves = muscle->m_Clip.Get();
  ASSERT_NE(curves, nullptr);
  // The six are two streamed, two dense and two constant curves, and the sampled values below come
  // out in that order.
  EXPECT_EQ(kinemo::GetClipCurveCount(*muscle), 6u);
  // The sampling memory and output come from this heap and not from the clip's own allocator, so
  // sampling does not add to the clip's block. Both have to be given back to the same heap at the
  // end.
  kinemo::memory::KinemoAllocator heap(kMemTempAlloc);
  kinemo::ClipMemory* memory = kinemo::CreateClipMemory(*curves, 6, heap);
  kinemo::ClipOutput* output = kinemo::CreateClipOutput(*curves, heap);
  // For the dense curves, 0.25 s x 30 frames per second is u = 7.5, which is past their last
  // frame, 2. They hold that frame's values and do not run on beyond it.
  kinemo::SampleClip(*curves, 0.25f, *memory, *output);
  // Streamed 0.5 + 0.25, -1 + 0.25 x 0.25; dense at u 7.5: frame 2 twice; the constants.
  EXPECT_FLOAT_EQ(output->m_Values[0], 0.75f);
  EXPECT_FLOAT_EQ(output->m_Values[1], -0.9375f);
  EXPECT_FLOAT_EQ(output->m_Values[2], 1.0f);
  EXPECT_FLOAT_EQ(output->m_Values[3], 4.0f);
  EXPECT_EQ(output->m_Values[4], 7.0f);
  EXPECT_EQ(output->m_Values[5], -2.5f);
  kinemo::DestroyClipOutput(output, heap);
  kinemo::DestroyClipMemory(memory, heap);
}

TEST_F(ClipFixtureFiles, TheWritersClipsLoadInBothByteOrdersAndWriteBackTheirBytes) {
  for (const char* name : {"clips-le", "clips-be"}) {
    SCOPED_TRACE(name);
    const auto stored = files_test::ObjectDataByLocalID(PathOf(name));
    // The expected bytes come from the little-endian file in both rounds, because the clip is
    // written back in little-endian order whichever order it was read in.
    const auto little = files_test::ObjectDataByLocalID(PathOf("clips-le"));
    // Local ID 1 is the plain clip and 2 the compressed one.
    for (int64_t localID : {1, 2}) {
      SCOPED_TRACE(localID);
      AnimationClip* clip = Load(name, localID);
      ASSERT_NE(clip, nullptr);
      ExpectSampleClip(*clip, localID == 2);
      EXPECT_EQ(layout_test::ObjectBytes(*clip), little.at(localID));
    }
    (void)stored;
  }
}

TEST_F(ClipFixtureFiles, OlderClipsComeUpToDateUnderTheirStoredTrees) {
  // The file number is the one in the name the writer gives, as in "old-clip-2-be". The other two
  // fields are what the clip should hold after the upgrade.
  struct Case {
    int file;
    const char* attribute;
    bool legacy;
  };
  // Version 4 renames the motion curve, version 6 keeps it; version 5 without an animation type is a
  // legacy clip, with type 2 it is not.
  for (const Case& c :
       {Case{0, "RootQ.w", false}, Case{1, "MotionQ.w", false}, Case{2, "RootT.y", true}, Case{3, "RootT.y", false}}) {
    for (const char* order : {"le", "be"}) {
      const std::string name = "old-clip-" + std::to_string(c.file) + "-" + order;
      SCOPED_TRACE(name);
      AnimationClip* clip = Load(name, 1);
      ASSERT_NE(clip, nullptr);
      ASSERT_EQ(clip->m_FloatCurves.size(), 1u);
      EXPECT_STREQ(clip->m_FloatCurves[0].attribute.c_str(), c.attribute);
      EXPECT_EQ(clip->m_Legacy, c.legacy);
      // The key's value shows that the curve itself came through the upgrade, and not only its
      // attribute name.
      EXPECT_EQ(clip->m_FloatCurves[0].curve.GetKey(0).value, 1.0f);
    }
  }
}

TEST_F(ClipFixtureFiles, TheDataBuildersClipHasTheWritersBytes) {
  const std::string built = std::string(build_paths::kTestDataDir) + "/clips.assets";
  const auto actual = files_test::ObjectDataByLocalID(built);
  ASSERT_EQ(actual.size(), 1u) << "run the build: it writes " << built;
  std::vector<std::string> lines;
  // Starts the writer from a small Python program, so that its output comes back as lines. In this
  // mode the writer prints one object as a single line of hex digits.
  ASSERT_TRUE(python_reference::Run(std::string("import subprocess, sys\n"
                                                "sys.stdout.write(subprocess.check_output([sys.executable, '") +
                                        build_paths::kTestsSourceDir +
                                        "/Animation/Clip/clip_writer.py', 'builder', 'le']).decode())\n",
                                    "", &lines));
  ASSERT_EQ(lines.size(), 1u);
  std::vector<uint8_t> expected;
  // Two hex digits make one byte, so "0aff" gives 10 and 255. The condition i + 1 < size stops
  // before a lone last digit, and an empty line gives no bytes.
  for (size_t i = 0; i + 1 < lines[0].size(); i += 2) expected.push_back(std::stoi(lines[0].substr(i, 2), nullptr, 16));
  EXPECT_EQ(actual.at(1), expected);
  // The same file is then loaded as an object, so the test covers what the engine makes of the
  // bytes as well as the bytes themselves.
  AnimationClip* clip =
      PPtr<AnimationClip>(GetPersistentManager().InstanceIDFromPathAndLocalID(built.c_str(), 1)).Get();
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->GetPlayDuration(), 1.5f);
  EXPECT_TRUE(clip->LoopsTime());
}

}  // namespace
