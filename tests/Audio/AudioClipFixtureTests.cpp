// Audio clips as files of the independent Python writer (tests/Audio/audio_clip_writer.py) load through
// the persistent manager in both byte orders; the data builder's clip (Content/TestData/audioclip.desc)
// has the very bytes the writer gives the same sample.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Files/FilesTestSupport.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Objects/PPtr.h"

namespace {

// Each test starts with files freshly made by the Python writer in m_Folder. One test loads them
// back through the persistent manager by path and local identifier, the other compares the
// writer's bytes with the object in the built data file.
class AudioClipFixtureFiles : public files_test::PersistentManagerTest {
 protected:
  void SetUp() override {
    PersistentManagerTest::SetUp();
    ORVEX_REQUIRE_PYTHON_REFERENCE();
    // The folder is quoted so that a space in its path does not split the argument. A result other
    // than 0 is a fatal failure, so a failed writer ends the test here and not later as a null
    // clip.
    ASSERT_EQ(std::system((Writer() + " files '" + m_Folder + "'").c_str()), 0);
  }
  static std::string Writer() {
    return std::string(python_reference::kInterpreter) + " " + build_paths::kTestsSourceDir +
           "/Audio/audio_clip_writer.py";
  }
  // The path and local identifier become an instance ID, and the pointer made from that ID gives
  // the object. Callers check for null first.
  AudioClip* Load(const char* name, int64_t localID) {
    return PPtr<AudioClip>(GetPersistentManager().InstanceIDFromPathAndLocalID(PathOf(name).c_str(), localID)).Get();
  }
};

TEST_F(AudioClipFixtureFiles, TheWritersFilesLoadInBothByteOrders) {
  for (const char* name : {"audioclip-le", "audioclip-be"}) {
    SCOPED_TRACE(name);
    AudioClip* clip = Load(name, 1);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(std::string(clip->GetName()), "Whistle");
    EXPECT_EQ(clip->m_LoadType, 1);
    EXPECT_EQ(clip->m_Channels, 2);
    EXPECT_EQ(clip->m_Frequency, 44100);
    EXPECT_EQ(clip->m_BitsPerSample, 16);
    EXPECT_EQ(clip->GetLength(), 1.25f);
    EXPECT_FALSE(clip->m_IsTrackerFormat);
    EXPECT_EQ(clip->m_SubsoundIndex, 3);
    EXPECT_FALSE(clip->m_PreloadAudioData);
    EXPECT_TRUE(clip->m_LoadInBackground);
    EXPECT_TRUE(clip->m_Legacy3D);
    EXPECT_EQ(clip->GetResource().m_Source, "archive:/CAB-audio/CAB-audio.resource");
    EXPECT_EQ(clip->GetResource().m_Offset, 0x1234u);
    EXPECT_EQ(clip->GetResource().m_Size, 0x5678u);
    EXPECT_EQ(clip->GetCompressionFormat(), 2);
    // Not preloaded: no sound until a source loads it.
    EXPECT_TRUE(clip->GetSound().IsEmpty());

    // All 64 bits of the offset survive the read.
    AudioClip* far = Load(name, 2);
    ASSERT_NE(far, nullptr);
    // The sum is 4294967312; a read that kept only the low 32 bits would give 16.
    EXPECT_EQ(far->GetResource().m_Offset, (uint64_t{1} << 32) + 16);
    EXPECT_EQ(far->GetResource().m_Size, 48u);
    EXPECT_TRUE(far->m_IsTrackerFormat);
    EXPECT_EQ(far->m_Frequency, 22050);
  }
}

TEST_F(AudioClipFixtureFiles, TheDataBuildersClipHasTheWritersBytes) {
  const std::string hexPath = PathOf("built.hex");
  ASSERT_EQ(std::system((Writer() + " built > '" + hexPath + "'").c_str()), 0);
  std::ifstream in(hexPath);
  std::string hex;
  in >> hex;
  std::vector<uint8_t> expected;
  // Two digits make one byte, so "4f67" gives 0x4f and 0x67. The bound i + 1 < size keeps an empty
  // string or a lone last digit out of the loop.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    expected.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  ASSERT_FALSE(expected.empty());
  const std::string built = std::string(build_paths::kTestDataDir) + "/audioclip.assets";
  const auto actual = files_test::ObjectDataByLocalID(built);
  // The map's at() throws on a missing key, so this check has to come before the comparison.
  ASSERT_TRUE(actual.count(1)) << "run the build: it writes " << built;
  EXPECT_EQ(actual.at(1), expected);
}

}  // namespace
