// The settings managers' object data as an independent Python writer lays it out: the engine's writer
// gives the same bytes for the same values, and those bytes read back into the values through the
// streamed reader, the byte-swapped reader and the type-tree matching reader.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Foundation/LogCapture.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Mono/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/InputManager.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Settings/TimeManager.h"
#include "Serialize/LayoutTestSupport.h"
#include "Serialize/SerializeTestSupport.h"

namespace {

using layout_test::ObjectBytes;
using layout_test::ReadObject;
using serialize_test::BufferBlocks;
using serialize_test::FromHex;

// Object data by class ID, as the writer prints it.
std::map<int, std::vector<uint8_t>> RunSettingsWriter(const char* order, const char* mode = "") {
  std::map<int, std::vector<uint8_t>> objects;
  std::ifstream file(std::string(build_paths::kTestsSourceDir) + "/Player/settings_writer.py");
  std::stringstream source;
  source << file.rdbuf();
  std::string script = "import sys\nsys.argv = ['writer'";
  for (const char* argument : {order, mode}) script.append(", '").append(argument).append("'");
  script.append("]\n").append(source.str());
  std::vector<std::string> lines;
  if (!file || !python_reference::Run(script, "", &lines)) return objects;
  for (const std::string& line : lines) {
    const size_t space = line.find(' ');
    objects[std::stoi(line.substr(0, space))] = FromHex(line.substr(space + 1));
  }
  return objects;
}

Hash128 SampleHash(int seed) {
  Hash128 hash;
  for (int i = 0; i < 16; ++i) hash.bytes[i] = static_cast<uint8_t>((seed * 7 + i * 13) & 0xFF);
  return hash;
}

void FillSample(TimeManager& time) {
  time.SetFixedDeltaTime(0.0125f);
  time.SetMaximumDeltaTime(0.25f);
  time.SetTimeScale(1.5f);
}

void FillSample(InputManager& input) {
  dynamic_array<InputAxis>& axes = input.GetAxes();
  axes.clear();
  InputAxis& throttle = axes.emplace_back("Throttle");
  throttle.descriptiveName = "Faster";
  throttle.descriptiveNegativeName = "Slower";
  throttle.negativeButton = StringToKey("s");
  throttle.positiveButton = StringToKey("w");
  throttle.altNegativeButton = StringToKey("joystick 2 button 1");
  throttle.gravity = 2.5f;
  throttle.dead = 0.01f;
  throttle.sensitivity = 4.0f;
  throttle.snap = true;
  InputAxis& look = axes.emplace_back("Look \xC3\x9C");
  look.dead = 0.2f;
  look.sensitivity = 1.5f;
  look.invert = true;
  look.type = InputAxis::kJoystickAxis;
  look.axis = 4;
  look.joyNum = 2;
}

void FillSample(BuildSettings& build) {
  for (const char* scene : {"Assets/Scenes/Menu.scene", "Assets/Scenes/Match.scene", "Assets/Cup/Final.scene"})
    build.scenes.emplace_back(scene);
  build.preloadedPlugins.emplace_back("libsocial");
  build.hasShadows = true;
  build.hasSoftShadows = false;
  build.hasLocalLightShadows = true;
  build.enableDynamicBatching = false;
  build.isDebugBuild = false;
  build.usesOnMouseEvents = true;
  build.hasClusterRendering = false;
  build.m_Version = "5.3.5z7";
  build.m_AuthToken = "tok-42";
  for (int id : {-3, 1, 4, 114}) build.runtimeClassHashes.emplace(std::make_pair(id, SampleHash(id == -3 ? 200 : id)));
  int value = 50;
  std::vector<Hash128> keys = {SampleHash(9), SampleHash(30), SampleHash(77)};
  std::sort(keys.begin(), keys.end(), ScriptHashKeyLess());
  for (const Hash128& key : keys) build.scriptHashes.emplace(std::make_pair(key, SampleHash(value++)));
  for (int api : {16, 11, 8}) build.m_GraphicsAPIs.push_back(api);
}

void FillSample(QualitySettings& quality) {
  quality.m_CurrentQuality = 1;
  quality.m_StrippedMaximumLODLevel = 1;
  QualitySetting low;
  low.name = "Low";
  low.pixelLightCount = 1;
  low.shadows = 1;
  low.shadowResolution = 0;
  low.shadowProjection = 0;
  low.shadowCascades = 1;
  low.shadowDistance = 25.0f;
  low.shadowNearPlaneOffset = 1.5f;
  low.shadowCascade2Split = 0.25f;
  low.shadowCascade4Split = Vector3f(0.1f, 0.3f, 0.6f);
  low.blendWeights = 2;
  low.textureQuality = 1;
  low.anisotropicTextures = 0;
  low.antiAliasing = 0;
  low.softVegetation = true;
  low.billboardsFaceCameraPosition = true;
  low.vSyncCount = 0;
  low.lodBias = 0.5f;
  low.maximumLODLevel = 1;
  low.particleRaycastBudget = 32;
  low.asyncUploadTimeSlice = 3;
  low.asyncUploadBufferSize = 8;
  QualitySetting high;
  high.name = "High";
  high.pixelLightCount = 3;
  high.shadows = 2;
  high.shadowResolution = 3;
  high.shadowProjection = 1;
  high.shadowCascades = 4;
  high.shadowDistance = 120.0f;
  high.shadowNearPlaneOffset = 3.0f;
  high.shadowCascade2Split = 0.5f;
  high.shadowCascade4Split = Vector3f(0.05f, 0.2f, 0.5f);
  high.blendWeights = 4;
  high.textureQuality = 0;
  high.anisotropicTextures = 2;
  high.antiAliasing = 4;
  high.softParticles = true;
  high.realtimeReflectionProbes = true;
  high.vSyncCount = 2;
  high.lodBias = 1.75f;
  high.maximumLODLevel = 0;
  high.particleRaycastBudget = 2048;
  high.asyncUploadTimeSlice = 4;
  high.asyncUploadBufferSize = 16;
  quality.m_QualitySettings.clear();
  quality.m_QualitySettings.push_back(low);
  quality.m_QualitySettings.push_back(high);
}

void FillSample(PlayerSettings& player) {
  player.Reset();
  player.defaultScreenOrientation = 3;
  player.accelerometerFrequency = 30;
  player.companyName = "Orvex Sports";
  player.productName = "Cup Kick";
  player.defaultCursor.instanceID = 7;
  player.cursorHotspot = {3.5f, 4.25f};
  player.defaultScreenWidth = 1334;
  player.defaultScreenHeight = 750;
  player.m_RenderingPath = 2;
  player.m_ActiveColorSpace = 1;
  player.androidShowActivityIndicatorOnLoading = 2;
  player.iosAppInBackgroundBehavior = 1;
  player.displayResolutionDialog = 0;
  player.iosAllowHTTPDownload = false;
  player.allowedAutorotateToPortraitUpsideDown = false;
  player.useOSAutorotation = false;
  player.disableDepthAndStencilBuffers = true;
  player.runInBackground = true;
  player.prepareIOSForRecording = true;
  player.submitAnalytics = false;
  player.gpuSkinning = true;
  player.xboxSpeechDB = 0xDEADBEEFu;
  player.n3dsEnableSharedListOpt = true;
  player.uiUse16BitDepthBuffer = true;
  player.psp2AcquireBGM = false;
  player.wiiUGamePadMSAA = 4;
  player.wiiUSupportsBalanceBoard = true;
  player.wiiUAllowScreenCapture = true;
  player.m_SupportedAspectRatios.ratio4x3 = false;
  player.m_SupportedAspectRatios.others = false;
  player.bundleIdentifier = "com.orvex.cupkick";
  player.bundleVersion = "2.1";
  player.preloadedAssets.push_back(PPtr<Object>(11));
  player.preloadedAssets.push_back(PPtr<Object>(12));
  player.metroEnableLowLatencyPresentationAPI = true;
  player.cloudProjectId = "abc-123";
  player.projectName = "cupkick";
  player.organizationId = "orvex";
  player.cloudEnabled = true;
}

void FillSample(RuntimeInitializeOnLoadManager& manager) {
  manager.m_AssemblyNames.emplace_back("Scripts.dll");
  manager.m_NamespaceNames.emplace_back("Boot");
  manager.m_NamespaceNames.emplace_back("");
  manager.m_ClassInfos.push_back({0, 0, EngineString("Loader"), 2, 0, true});
  manager.m_ClassInfos.push_back({0, 1, EngineString("Splash"), 1, 2, false});
  manager.m_ClassMethodInfos.push_back({0, EngineString("First"), 0});
  manager.m_ClassMethodInfos.push_back({0, EngineString("Second"), 1});
  manager.m_ClassMethodInfos.push_back({1, EngineString("Show"), 2});
  manager.m_BeforeOrvexMethodExecutionOrders.push_back(0);
  manager.m_BeforeMethodExecutionOrders.push_back(2);
  manager.m_BeforeMethodExecutionOrders.push_back(1);
  manager.m_AfterMethodExecutionOrders.push_back(1);
}

template <class T>
std::vector<uint8_t> MatchingRead(const std::vector<uint8_t>& bytes, T& target, uint32_t flags) {
  T source(kMemBaseObject, CreationMode::Register);
  TypeTree tree(kMemTypeTree);
  TypeTreeGenerator generator(tree, 0, &source, sizeof(T));
  source.VirtualTransfer(generator);
  BufferBlocks blocks(bytes, 16);
  TypeTreeMatchingReader reader;
  reader.Init(tree.Root(), 0, static_cast<int64_t>(bytes.size()), flags, target.GetMemoryLabel())
      .InitRead(blocks.Cache(), 0, bytes.size());
  target.VirtualTransfer(reader);
  reader.GetCachedReader().End();
  EXPECT_FALSE(reader.DidFail());
  return ObjectBytes(target);
}

void FillSample(AudioManager& audio) {
  audio.m_Volume = 0.75f;
  audio.m_RolloffScale = 2.5f;
  audio.m_DopplerFactor = 0.5f;
  audio.m_DefaultSpeakerMode = 5;
  audio.m_SampleRate = 44100;
  audio.m_DSPBufferSize = 512;
  audio.m_VirtualVoiceCount = 100;
  audio.m_RealVoiceCount = 16;
  audio.m_SpatializerPlugin = "Spatial";
  audio.m_DisableAudio = true;
  audio.m_VirtualizeEffects = false;
}

void FillSample(GraphicsSettings& graphics) {
  graphics.m_Deferred = BuiltinShaderSettings{1, ShaderRef(14)};
  graphics.m_DeferredReflections = BuiltinShaderSettings{2, ShaderRef(0)};
  graphics.m_LegacyDeferred = BuiltinShaderSettings{7, ShaderRef(15)};
  graphics.m_AlwaysIncludedShaders.push_back(ShaderRef(14));
  graphics.m_AlwaysIncludedShaders.push_back(ShaderRef(16));
  graphics.m_PreloadedShaders.push_back(ShaderVariantCollectionRef(0));
  graphics.m_ShaderSettings.useScreenSpaceShadows = true;
}

class SettingsFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    little = RunSettingsWriter("<");
    big = RunSettingsWriter(">");
  }
  void SetUp() override {
    ORVEX_REQUIRE_PYTHON_REFERENCE();
    ASSERT_EQ(little.size(), 8u) << "the Python writer did not run";
  }

  // The writer's bytes of the sample, then every read path, each written back.
  template <class T>
  void CheckAllPaths(T& fromStreamed) {
    const std::vector<uint8_t>& expected = little[T::kStaticClassID];
    T sample(kMemBaseObject, CreationMode::Register);
    FillSample(sample);
    EXPECT_EQ(ObjectBytes(sample), expected) << "the engine's writer";

    for (uint64_t blockSize : {uint64_t{8}, uint64_t{4096}}) {
      const serialize_test::ReadOutcome outcome = ReadObject<StreamedReader>(expected, fromStreamed, blockSize);
      EXPECT_FALSE(outcome.failed);
      EXPECT_EQ(outcome.position, expected.size());
      EXPECT_EQ(ObjectBytes(fromStreamed), expected) << "streamed, blocks of " << blockSize;
    }
    T swapped(kMemBaseObject, CreationMode::Register);
    const serialize_test::ReadOutcome outcome = ReadObject<SwappedStreamedReader>(big[T::kStaticClassID], swapped, 12);
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(ObjectBytes(swapped), expected) << "byte-swapped";

    T matched(kMemBaseObject, CreationMode::Register);
    EXPECT_EQ(MatchingRead(expected, matched, 0), expected) << "type tree";
    T matchedSwapped(kMemBaseObject, CreationMode::Register);
    EXPECT_EQ(MatchingRead(big[T::kStaticClassID], matchedSwapped, kTransferSwapEndianess), expected)
        << "type tree, byte-swapped";
  }

  static std::map<int, std::vector<uint8_t>> little, big;
};

std::map<int, std::vector<uint8_t>> SettingsFixture::little, SettingsFixture::big;

TEST_F(SettingsFixture, TimeManager) {
  TimeManager time(kMemBaseObject, CreationMode::Register);
  CheckAllPaths(time);
  EXPECT_EQ(time.GetFixedDeltaTime(), 0.0125f);
  EXPECT_EQ(time.GetMaximumDeltaTime(), 0.25f);
  EXPECT_EQ(time.GetTimeScale(), 1.5f);
}

TEST_F(SettingsFixture, InputManager) {
  InputManager input(kMemBaseObject, CreationMode::Register);
  CheckAllPaths(input);
  ASSERT_EQ(input.GetAxes().size(), 2u);
  const InputAxis& throttle = input.GetAxes()[0];
  EXPECT_EQ(throttle.altNegativeButton, 371);
  EXPECT_EQ(throttle.positiveButton, 'w');
  EXPECT_EQ(throttle.altPositiveButton, 0);
  EXPECT_EQ(input.GetAxes()[1].GetName(), "Look \xC3\x9C");
  input.GetAxes()[1].value = -0.5f;
  EXPECT_EQ(input.GetAxis("Look \xC3\x9C"), -0.5f);
}

TEST_F(SettingsFixture, BuildSettings) {
  BuildSettings build(kMemBaseObject, CreationMode::Register);
  CheckAllPaths(build);
  build.AfterLoad(0);
  EXPECT_EQ(build.GetLevelPathName(2), "level2");
  EXPECT_EQ(build.GetSceneIndex("match"), 1);
  EXPECT_EQ(build.GetSceneIndex("cup/final"), 2);
  EXPECT_EQ(build.GetRuntimeClassHash(114), SampleHash(114));
  EXPECT_EQ(build.GetRuntimeClassHash(-3), SampleHash(200));
  for (const BuildSettings::ScriptHashes::value_type& entry : build.scriptHashes)
    EXPECT_EQ(build.GetScriptHash(entry.first), entry.second);
  EXPECT_EQ(build.scriptHashes.size(), 3u);
  EXPECT_GT(build.GetIntVersion(), BuildSettings(kMemBaseObject, CreationMode::Register).GetIntVersion());
  ASSERT_EQ(build.m_GraphicsAPIs.size(), 3u);
  EXPECT_EQ(build.m_GraphicsAPIs[0], kGraphicsAPIMetal);
}

TEST_F(SettingsFixture, QualitySettings) {
  QualitySettings quality(kMemBaseObject, CreationMode::Register);
  CheckAllPaths(quality);
  ASSERT_EQ(quality.GetQualitySettingsCount(), 2);
  EXPECT_EQ(quality.m_QualitySettings[1].name, "High");
  EXPECT_EQ(quality.m_QualitySettings[1].asyncUploadBufferSize, 16);
  EXPECT_EQ(quality.m_QualitySettings[0].shadowCascade4Split.z, 0.6f);
}

TEST_F(SettingsFixture, GraphicsSettings) {
  GraphicsSettings graphics(kMemBaseObject, CreationMode::Register);
  CheckAllPaths(graphics);
  // A mode no render path interprets is kept as stored.
  EXPECT_EQ(graphics.GetBuiltinShaderSettings(GraphicsSettings::kLegacyDeferredLighting).m_Mode, 7);
  EXPECT_EQ(graphics.GetBuiltinShaderSettings(GraphicsSettings::kDeferredReflections).m_Mode, 2);
  // Any other type is the deferred lighting's.
  EXPECT_EQ(&graphics.GetBuiltinShaderSettings(7), &graphics.m_Deferred);
  EXPECT_EQ(graphics.m_Deferred.m_Shader.GetInstanceID(), 14);
  ASSERT_EQ(graphics.m_AlwaysIncludedShaders.size(), 2u);
  EXPECT_EQ(graphics.m_AlwaysIncludedShaders[1].GetInstanceID(), 16);
  ASSERT_EQ(graphics.m_PreloadedShaders.size(), 1u);
  EXPECT_TRUE(graphics.m_ShaderSettings.useScreenSpaceShadows);
  graphics.SmartReset();
  EXPECT_EQ(graphics.m_LegacyDeferred.m_Mode, 1);
  EXPECT_FALSE(graphics.m_ShaderSettings.useScreenSpaceShadows);
  EXPECT_EQ(graphics.m_AlwaysIncludedShaders.size(), 2u);  // references and lists stay
}

TEST_F(SettingsFixture, PlayerSettings) {
  PlayerSettings player(kMemBaseObject, CreationMode::Register);
  CheckAllPaths(player);
  EXPECT_EQ(player.bundleIdentifier, "com.orvex.cupkick");
  EXPECT_EQ(player.xboxSpeechDB, 0xDEADBEEFu);
  EXPECT_TRUE(player.cloudEnabled);
  EXPECT_FALSE(player.submitAnalytics);
  EXPECT_EQ(player.defaultCursor.instanceID, 7);
  ASSERT_EQ(player.preloadedAssets.size(), 2u);
  EXPECT_EQ(player.preloadedAssets[1].GetInstanceID(), 12);
}

TEST_F(SettingsFixture, RuntimeInitializeOnLoadManager) {
  RuntimeInitializeOnLoadManager manager(kMemBaseObject, CreationMode::Register);
  CheckAllPaths(manager);
  ASSERT_EQ(manager.m_BeforeMethodExecutionOrders.size(), 2u);
  RuntimeInitializeMethodName name;
  ASSERT_TRUE(manager.ResolveMethodName(manager.m_BeforeMethodExecutionOrders[0], name));
  EXPECT_STREQ(name.assembly, "Scripts.dll");
  EXPECT_STREQ(name.namespaceName, "");
  EXPECT_STREQ(name.className, "Splash");
  EXPECT_STREQ(name.methodName, "Show");
  EXPECT_TRUE(manager.m_ClassInfos[0].m_IsOrvexClass);
  EXPECT_EQ(manager.m_ClassInfos[0].m_NumOfMethods, 2);
}

}  // namespace

namespace {

// The smallest stream of an axis and of a level is what their stored counts are checked against: it
// must be exactly what the writer gives for empty names, never more.
TEST(SettingsStoredCounts, TheStatedMinimumIsTheWritersSmallestRecord) {
  InputAxis axis;
  EXPECT_EQ(serialize_test::WriteStream(axis).size(), InputAxis::kMinimumStreamedSize);
  QualitySetting level;
  level.name.clear();
  EXPECT_EQ(serialize_test::WriteStream(level).size(), QualitySetting::kMinimumStreamedSize);
  RuntimeInitializeClassInfo runOnLoadClass;
  EXPECT_EQ(serialize_test::WriteStream(runOnLoadClass).size(), RuntimeInitializeClassInfo::kMinimumStreamedSize);
  RuntimeInitializeMethodInfo runOnLoadMethod;
  EXPECT_EQ(serialize_test::WriteStream(runOnLoadMethod).size(), RuntimeInitializeMethodInfo::kMinimumStreamedSize);
}

// A count whose records could not fit in the bytes after it is refused before anything is allocated
// for it, even when one byte per record would fit.
TEST(SettingsStoredCounts, ACountLargerThanTheBytesLeftCanHoldIsRefused) {
  struct Case {
    const char* what;
    int32_t count;
    size_t bytesAfter;
    bool refused;
  };
  const Case cases[] = {
      {"axes: 100 in 5000 bytes", 100, 5000, true},
      {"axes: 2 in exactly two minimal axes", 2, 2 * InputAxis::kMinimumStreamedSize, false},
  };
  for (const Case& c : cases) {
    serialize_test::ByteBuilder stored;
    stored.Put(c.count);
    for (size_t i = 0; i < c.bytesAfter; ++i) stored.Put(uint8_t{0});
    InputManager input(kMemBaseObject, CreationMode::Register);
    LogCapture log;
    const serialize_test::ReadOutcome outcome = ReadObject<StreamedReader>(stored.bytes, input);
    EXPECT_EQ(outcome.failed, c.refused) << c.what;
    EXPECT_EQ(input.GetAxes().size(), c.refused ? 0u : static_cast<size_t>(c.count)) << c.what;
  }
  serialize_test::ByteBuilder quality;
  quality.Put(int32_t{0}).Put(int32_t{50});
  for (size_t i = 0; i < 49 * QualitySetting::kMinimumStreamedSize; ++i) quality.Put(uint8_t{0});
  QualitySettings levels(kMemBaseObject, CreationMode::Register);
  levels.Reset();
  LogCapture log;
  EXPECT_TRUE(ReadObject<StreamedReader>(quality.bytes, levels).failed);
  EXPECT_EQ(levels.GetQualitySettingsCount(), 0);
  // A list emptied by a refused count is repaired before use.
  levels.CheckConsistency();
  EXPECT_EQ(levels.GetCurrent().name, "Good");
}

}  // namespace

namespace {

TEST_F(SettingsFixture, AudioManager) {
  AudioManager audio(kMemBaseObject, CreationMode::Register);
  CheckAllPaths(audio);
  EXPECT_EQ(audio.m_SpatializerPlugin, "Spatial");
  EXPECT_EQ(audio.m_RealVoiceCount, 16);
  EXPECT_TRUE(audio.m_DisableAudio);
  EXPECT_FALSE(audio.m_VirtualizeEffects);
}

}  // namespace
