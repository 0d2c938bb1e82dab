// Build settings (level names, scene lookup, hash lookups over stored maps in any order) and player
// settings (defaults, repairs, the rotation and colour-space queries, former field names, the default
// cursor and the padding of the stream).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/CursorState.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Serialize/LayoutTestSupport.h"
#include "Serialize/SerializeTestSupport.h"

namespace {

using layout_test::LayoutRecorder;
using layout_test::ObjectBytes;
using layout_test::ReadObject;
using serialize_test::ByteBuilder;

// Fills byte 0 and byte 8, the lowest byte of each little-endian 64-bit half, so HashOf(2) has a
// first half of 2 and HashOf(0, 5) has a second half of 5.
Hash128 HashOf(uint8_t first, uint8_t ninth = 0) {
  Hash128 hash;
  hash.bytes[0] = first;
  hash.bytes[8] = ninth;
  return hash;
}

// Reads the fields straight after construction, with no Reset or load between, so these values
// must come from the constructor.
TEST(BuildSettings, ConstructionGivesTheDefaults) {
  BuildSettings build(kMemBaseObject, CreationMode::Register);
  EXPECT_EQ(build.m_Version, "1.6.0");
  EXPECT_TRUE(build.hasShadows && build.hasSoftShadows && build.hasLocalLightShadows && build.enableDynamicBatching &&
              build.isDebugBuild && build.usesOnMouseEvents);
  EXPECT_FALSE(build.hasClusterRendering);
  EXPECT_TRUE(build.m_GraphicsAPIs.empty());
  EXPECT_NE(build.GetIntVersion(), 0);
}

TEST(BuildSettings, LevelNamesAndSceneLookup) {
  BuildSettings build(kMemBaseObject, CreationMode::Register);
  for (const char* scene : {"Data/Scenes/Menu.scene", "Other/Menu.level", "Data/Levels/Pitch.v2.scene"})
    build.scenes.emplace_back(scene);
  build.AfterLoad(0);
  // The level name is made from the index, not from the scene's path: index 2 gives "level2"
  // although its scene is Pitch.v2. Index 3 is one past the last scene and, like -1, gives an
  // empty string.
  EXPECT_EQ(build.GetLevelPathName(0), "level0");
  EXPECT_EQ(build.GetLevelPathName(2), "level2");
  EXPECT_EQ(build.GetLevelPathName(3), "");
  EXPECT_EQ(build.GetLevelPathName(-1), "");
  struct Case {
    const char* name;
    int32_t index;
  };
  // A scene is found by its bare name or by its path without the leading "Data/", in any letter
  // case. Just the last extension is dropped, so "Pitch.v2.scene" answers to "Pitch.v2" while
  // "Menu.scene" finds nothing. Two scenes are called Menu, and the first one wins.
  const Case cases[] = {
      {"Menu", 0},           {"menu", 0},          {"MENU", 0},        {"Scenes/Menu", 0},
      {"Data/Scenes/Menu", -1}, {"Menu.scene", -1}, {"Pitch.v2", 2},   {"Levels/pitch.V2", 2},
      {"", -1},              {"Missing", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(build.GetSceneIndex(c.name), c.index) << c.name;
  BuildSettings empty(kMemBaseObject, CreationMode::Register);
  EXPECT_EQ(empty.GetSceneIndex("Menu"), -1);
}

// Stored data should list the maps in key order, but nothing makes it: read out of order, every stored
// key must still be found, and the maps write back as they were stored.
TEST(BuildSettings, HashLookupsFindKeysStoredOutOfOrder) {
  // The stream is laid out by hand in the order the object reads it. The two integers and seven
  // single bytes make 15 bytes, so the Align that follows adds one before the first string;
  // without it each later value would be read from the wrong place.
  ByteBuilder stored;
  stored.Put(int32_t{0}).Put(int32_t{0});
  for (int i = 0; i < 7; ++i) stored.Put(uint8_t{1});
  stored.Align().Text("5.3.5z7").Align().Text("").Align();
  // Pairs of class ID and the first byte of its hash. The IDs go down and up again, so a binary
  // search over the stored order could miss some, and 4 appears twice with different tags to show
  // which entry answers.
  const std::pair<int32_t, uint8_t> classes[] = {{114, 1}, {-7, 2}, {4, 3}, {1, 4}, {4, 9}};
  stored.Put(int32_t{5});
  for (auto [id, tag] : classes) {
    stored.Put(id);
    for (int i = 0; i < 16; ++i) stored.Put(static_cast<uint8_t>(i == 0 ? tag : 0));
  }
  // Keys that order by their second half only when the first halves tie, and by the last byte of the
  // first half (the little-endian high byte) before its first byte.
  const Hash128 keys[] = {HashOf(0, 5), HashOf(2), HashOf(0, 1)};
  // Only the top byte of the first half is set, which makes that half 2^56. It therefore sorts
  // after all three other keys, although its byte 0 is zero.
  Hash128 highByte;
  highByte.bytes[7] = 1;
  stored.Put(int32_t{4});
  // Stored in the order (0, 5), 2^56, (2), (0, 1), while key order would be (0, 1), (0, 5), (2),
  // 2^56.
  for (const Hash128& key : {keys[0], highByte, keys[1], keys[2]}) {
    for (uint8_t b : key.bytes) stored.Put(b);
    // The value's first byte is derived from the key, so each lookup can be told apart: HashOf(0,
    // 5) gives 0 + 5 + 0 + 1 = 6, HashOf(2) gives 3, HashOf(0, 1) gives 2 and the high-byte key
    // gives 101.
    for (int i = 0; i < 16; ++i) stored.Put(static_cast<uint8_t>(i == 0 ? key.bytes[0] + key.bytes[8] + key.bytes[7] * 100 + 1 : 0));
  }
  stored.Put(int32_t{0});

  BuildSettings build(kMemBaseObject, CreationMode::Register);
  const serialize_test::ReadOutcome outcome = ReadObject<StreamedReader>(stored.bytes, build);
  ASSERT_FALSE(outcome.failed);
  EXPECT_EQ(build.GetRuntimeClassHash(114).bytes[0], 1);
  EXPECT_EQ(build.GetRuntimeClassHash(-7).bytes[0], 2);
  EXPECT_EQ(build.GetRuntimeClassHash(1).bytes[0], 4);
  EXPECT_EQ(build.GetRuntimeClassHash(4).bytes[0], 3);  // of a repeated key, the one stored first
  // A key that was not stored gives a default hash rather than a neighbour's; the script lookup of
  // HashOf(9) below checks the same.
  EXPECT_EQ(build.GetRuntimeClassHash(5), Hash128{});
  EXPECT_EQ(build.GetScriptHash(keys[0]).bytes[0], 6);
  EXPECT_EQ(build.GetScriptHash(keys[1]).bytes[0], 3);
  EXPECT_EQ(build.GetScriptHash(keys[2]).bytes[0], 2);
  EXPECT_EQ(build.GetScriptHash(highByte).bytes[0], 101);
  EXPECT_EQ(build.GetScriptHash(HashOf(9)), Hash128{});
  // Written back after the lookups, so a lookup that sorted the stored maps in place, or dropped
  // the repeated key, would show up here.
  EXPECT_EQ(ObjectBytes(build), stored.bytes);
}

// Compared byte by byte from the front, low (0xFF first) would come after high. As little-endian
// halves low is 255 and high is 2^56, so low comes first.
TEST(BuildSettings, ScriptKeysOrderByLittleEndianHalves) {
  const ScriptHashKeyLess less;
  Hash128 low, high;
  low.bytes[0] = 0xFF;
  high.bytes[7] = 0x01;
  EXPECT_TRUE(less(low, high));
  EXPECT_FALSE(less(high, low));
  Hash128 secondHalf;
  secondHalf.bytes[8] = 1;
  EXPECT_TRUE(less(Hash128{}, secondHalf));
  // The first halves differ, 0 against 255, so they decide and the larger second half of the left
  // key does not count. In the check above they tie at 0 and the second half decides.
  EXPECT_TRUE(less(secondHalf, low));
}

TEST(BuildSettings, StoredDataWithoutGraphicsInterfacesLeavesTheListEmpty) {
  layout_test::StoredLayoutReader stored;
  // The stored data holds one scene and no graphics interfaces. Finding that scene below shows the
  // data was really read, so the empty list is not just the result of a read that did nothing.
  stored.StoredVersion("", 2).PutCount("scenes", 1).PutText("scenes/0", "A/B.scene");
  BuildSettings build(kMemBaseObject, CreationMode::Register);
  stored.Read(build);
  build.AfterLoad(0);
  EXPECT_TRUE(build.m_GraphicsAPIs.empty());
  EXPECT_EQ(build.GetSceneIndex("b"), 0);
}

// Gives each test a player already reset to its defaults, and undoes the state tests share through
// the process: the device queries and the cursor.
class PlayerSettingsTest : public ::testing::Test {
 protected:
  PlayerSettingsTest() : player(kMemBaseObject, CreationMode::Register) { player.Reset(); }
  ~PlayerSettingsTest() override {
    // Tests put their own functions into these queries. Left in place, supportsSRGB from the
    // colour-space test would change what a later test sees.
    GetPlayerSettingsDeviceQueries() = PlayerSettingsDeviceQueries{};
    DestroyCursorState();
  }
  PlayerSettings player;
};

// Three fields are changed before the second Reset, and just the screen width returns to its
// default. The company name and the aspect ratio flag must survive, so code that needs them
// cleared can't rely on Reset.
TEST_F(PlayerSettingsTest, ResetGivesTheDefaultsAndKeepsTheIdentity) {
  player.companyName = "Kept";
  player.m_SupportedAspectRatios.ratio16x9 = false;
  player.defaultScreenWidth = 1;
  player.Reset();
  EXPECT_EQ(player.bundleIdentifier, "com.Company.ProductName");
  EXPECT_EQ(player.bundleVersion, "1.0");
  EXPECT_EQ(player.defaultScreenWidth, 1024);
  EXPECT_EQ(player.defaultScreenHeight, 768);
  EXPECT_EQ(player.defaultScreenWidthWeb, 960);
  EXPECT_EQ(player.defaultScreenHeightWeb, 600);
  EXPECT_EQ(player.defaultScreenOrientation, 4);
  EXPECT_EQ(player.accelerometerFrequency, 60);
  EXPECT_EQ(player.companyName, "Kept");
  EXPECT_FALSE(player.m_SupportedAspectRatios.ratio16x9);
}

TEST_F(PlayerSettingsTest, TheConsistencyCheckClampsOnlyPathAndColourSpace) {
  struct Case {
    int32_t path, mobilePath, colourSpace;
    int32_t expectedPath, expectedColourSpace;
  };
  // The rendering path is held to 0 to 3 and the colour space to 0 to 1: path 7 becomes 3, -1
  // becomes 0, and colour space 5 becomes 1. The mobile path has no expected column because it
  // must come back as given, even 9 or -4.
  const Case cases[] = {{7, 9, 1, 3, 1}, {-1, -4, -3, 0, 0}, {2, 2, 5, 2, 1}};
  for (const Case& c : cases) {
    player.m_RenderingPath = c.path;
    player.m_MobileRenderingPath = c.mobilePath;
    player.m_ActiveColorSpace = c.colourSpace;
    player.CheckConsistency();
    EXPECT_EQ(player.m_RenderingPath, c.expectedPath);
    EXPECT_EQ(player.m_MobileRenderingPath, c.mobilePath);
    EXPECT_EQ(player.m_ActiveColorSpace, c.expectedColourSpace);
  }
}

TEST_F(PlayerSettingsTest, RotationIndexesOutsideTheFourAreReported) {
  player.allowedAutorotateToLandscapeRight = false;
  // Index 2 answers from the landscape-right flag switched off above, while index 3 has its own
  // flag and stays allowed.
  EXPECT_FALSE(player.GetAutoRotationAllowed(2));
  EXPECT_TRUE(player.GetAutoRotationAllowed(3));
  for (int32_t index : {4, -1}) {
    // A new capture for each index, so the message logged for 4 can't satisfy the check for -1.
    LogCapture log;
    EXPECT_FALSE(player.GetAutoRotationAllowed(index));
    EXPECT_TRUE(log.Contains("orientation out of range")) << index;
  }
}

TEST_F(PlayerSettingsTest, LinearColourSpaceNeedsSRGBSupport) {
  player.m_ActiveColorSpace = 1;
  // With the default queries sRGB counts as unsupported, so a request for linear (1) falls back to
  // 0.
  EXPECT_EQ(player.GetDesiredColorSpace(), 0);
  GetPlayerSettingsDeviceQueries().supportsSRGB = [] { return true; };
  EXPECT_EQ(player.GetDesiredColorSpace(), 1);
}

TEST_F(PlayerSettingsTest, FormerFieldNamesReadThroughTheTypeTree) {
  // A tree written under the former names: rename the nodes of a generated tree.
  Object* sourceObject = ProduceObject(kClassIDPlayerSettings, 0, kMemBaseObject, CreationMode::Register);
  ASSERT_NE(sourceObject, nullptr);
  auto& source = static_cast<PlayerSettings&>(*sourceObject);
  source.Reset();
  source.bundleIdentifier = "com.old.name";
  source.submitAnalytics = false;
  source.defaultScreenWidthWeb = 777;
  TypeTree tree(kMemTypeTree);
  TypeTreeGenerator generator(tree, 0, &source, sizeof(source));
  source.VirtualTransfer(generator);
  const std::map<std::string, std::string> renames = {{"bundleIdentifier", "iPhoneBundleIdentifier"},
                                                      {"submitAnalytics", "enableHWStatistics"},
                                                      {"defaultScreenWidthWeb", "defaultWebScreenWidth"}};
  int renamed = 0;
  // Walks the root's direct children and changes names alone. The layout stays as generated, so
  // bytes written by the source still match the renamed tree.
  for (TypeTreeIterator it = tree.Root().FirstChild(); !it.IsNull(); it = it.NextSibling()) {
    auto found = renames.find(it.Name());
    if (found == renames.end()) continue;
    tree.SetName(it, found->second.c_str());
    ++renamed;
  }
  // If one of these fields changed its current name, its node would be missed here and the reads
  // below would no longer test all three former names.
  ASSERT_EQ(renamed, 3);
  const std::vector<uint8_t> bytes = ObjectBytes(source);
  serialize_test::BufferBlocks blocks(bytes, 64);
  TypeTreeMatchingReader reader;
  reader.Init(tree.Root(), 0, static_cast<int64_t>(bytes.size()), 0, kMemBaseObject)
      .InitRead(blocks.Cache(), 0, bytes.size());
  // Produced as a loader produces it, so that its class name keys the former names.
  Object* produced = ProduceObject(kClassIDPlayerSettings, 0, kMemBaseObject, CreationMode::Register);
  ASSERT_NE(produced, nullptr);
  auto& target = static_cast<PlayerSettings&>(*produced);
  target.VirtualTransfer(reader);
  reader.GetCachedReader().End();
  EXPECT_EQ(target.bundleIdentifier, "com.old.name");
  EXPECT_FALSE(target.submitAnalytics);
  EXPECT_EQ(target.defaultScreenWidthWeb, 777);
  DestroySingleObject(produced);
  DestroySingleObject(sourceObject);
}

TEST_F(PlayerSettingsTest, TheStreamPadsWhereTheLayoutSays) {
  LayoutRecorder recorder;
  recorder.Root(player, "PlayerSettings");
  std::vector<std::string> aligned;
  // Takes the lines that begin with "1 " and carry 0x4000, and cuts out the name between the first
  // two spaces. In "1 companyName ..." the second space is at position 13, so 13 - 2 = 11
  // characters are taken.
  for (const std::string& line : recorder.Lines())
    if (line.rfind("1 ", 0) == 0 && line.find("0x4000") != std::string::npos)
      aligned.push_back(line.substr(2, line.find(' ', 2) - 2));
  const std::vector<std::string> expected = {
      "AndroidProfiler", "useOnDemandResources", "accelerometerFrequency", "companyName", "productName",
      "m_Stereoscopic3D", "disableDepthAndStencilBuffers", "allowFullscreenSwitch", "d3d11FullscreenMode",
      "xboxEnableHeadOrientation", "xboxEnableGuest", "xboxEnablePIXSampling", "xboxEnableEnableRenderThreadRunsJobs",
      "ignoreAlphaClear", "psp2AcquireBGM", "wiiUAllowScreenCapture", "m_SupportedAspectRatios", "bundleIdentifier",
      "bundleVersion", "xboxOneDisableKinectGpuReservation", "virtualRealitySupported", "cloudProjectId",
      "projectName", "organizationId"};
  // Compares order as well as names, so moving an aligned field in the stream fails this check
  // just as adding or removing padding does.
  EXPECT_EQ(aligned, expected);
  const std::vector<uint8_t> bytes = ObjectBytes(player);
  EXPECT_EQ(bytes.back(), 0);  // cloudEnabled, unpadded
  // A length that is not a multiple of four shows that no padding follows the last field.
  EXPECT_NE(bytes.size() % 4, 0u);
}

TEST_F(PlayerSettingsTest, TheDefaultCursorIsInstalledOnlyWithADeviceAndATexture) {
  // First case: no cursor is referenced and the device query is still at its default, so loading
  // must leave the cursor state uncreated.
  player.defaultCursor.instanceID = 0;
  player.AfterLoad(1);
  EXPECT_EQ(GetCursorState(), nullptr);
  // A reference to something that is not a texture installs nothing either.
  Object* notATexture = ProduceObject(kClassIDTimeManager, 0, kMemBaseObject, CreationMode::Register);
  ASSERT_NE(notATexture, nullptr);
  // The reference now leads to a live object and a device is reported, which leaves the object's
  // class as the reason nothing is installed.
  player.defaultCursor.instanceID = notATexture->GetInstanceID();
  GetPlayerSettingsDeviceQueries().hasGfxDevice = [] { return true; };
  player.AfterLoad(2);
  EXPECT_EQ(GetCursorState(), nullptr);
  DestroySingleObject(notATexture);
}

}  // namespace
