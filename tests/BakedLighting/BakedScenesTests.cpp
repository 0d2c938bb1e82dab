// The baked lighting data folder (Content/BakedData/) in the engine as the player brings it up on
// llvmpipe: the second scene loaded additively appends its lightmaps behind the first scene's and moves
// its renderers' indices with them, unloading either scene moves the tables back, and the frame of both
// scenes (two lightmapped quads and a probe-lit sphere) is within 2 of numpy (baked_frame_check.py).
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Platform/Host/HeadlessHost.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Player/SceneManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "bench/Common/HeadlessEngine.h"

namespace {

// One value sizes the host window, the engine start, the captured picture and the arguments of the
// check script, so they can't drift apart.
constexpr int kScreen = 64;
// Set by main once the engine is up and null again after the device is destroyed. It stays null if
// the start fails, which SetUp turns into a test failure.
GfxDevice* gDevice = nullptr;

RuntimeSceneManager& Scenes() { return GetRuntimeSceneManager(); }

// A name lookup that fails is recorded with EXPECT, since ASSERT can't be used in a function that
// returns a value. The load is still tried, so callers check the result for null.
Scene* Load(int buildIndex, SceneLoadMode mode) {
  SceneLoadNames names;
  EXPECT_TRUE(Scenes().ResolveSceneLoadNames("", buildIndex, names));
  return Scenes().LoadScene(names, mode);
}

// Null means either that no such object is found or that it has no renderer. The tests use this to
// see that an unloaded scene's objects are gone.
Renderer* RendererOf(const char* name) {
  GameObject* object = headless_engine::FindGameObject(name);
  return object != nullptr ? object->QueryComponent<Renderer>() : nullptr;
}

// The names of the lightmaps the active settings hold, in order.
std::vector<std::string> LightmapNames(const LightmapSettings& settings) {
  std::vector<std::string> names;
  for (const LightmapData& data : settings.GetLightmaps()) {
    // A lightmap that doesn't resolve still takes its place as "(none)", so later entries keep
    // their positions and the comparison fails at the broken one.
    const Texture2D* texture = PPtr<Texture2D>(data.m_Lightmap).Get();
    names.push_back(texture != nullptr ? texture->GetName() : "(none)");
  }
  return names;
}

// Flattens each range to {scene handle, first, count}, which Google Test can compare and print. A
// range of first 2 and count 2 covers lightmaps 2 and 3.
std::vector<std::array<int32_t, 3>> Ranges(const LightmapSettings& settings) {
  std::vector<std::array<int32_t, 3>> ranges;
  for (const SceneRange& r : settings.GetLightmapRanges()) ranges.push_back({r.scene, r.first, r.count});
  return ranges;
}

// The name of the loaded texture whose graphics ID the binding table gives a renderer's index, as the
// render loops bind it.
std::string BoundLightmapName(const LightmapSettings& settings, const Renderer& renderer) {
  // Going through the texture ID instead of the lightmap list catches a binding table that is out
  // of step with that list. The indirect ID is fetched only because the call returns both.
  int32_t lightmap = 0, indirect = 0;
  settings.GetLightmapTextureIDs(renderer.GetLightmapIndex(), lightmap, indirect);
  dynamic_array<Object*> textures(kMemTempAlloc);
  Object::FindObjectsOfType(kClassIDTexture2D, textures, false);
  for (Object* object : textures)
    if (static_cast<int32_t>(static_cast<Texture2D*>(object)->GetTextureID()) == lightmap) return object->GetName();
  return "(none)";
}

// There is no teardown: the first test ends with only the second scene loaded, and the next SetUp
// relies on the single-mode load to start over from scene 0.
class BakedScenes : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the bodies use gDevice and
    // near without checking them again.
    ASSERT_NE(gDevice, nullptr) << "the engine did not start on " << build_paths::kBakedDataDir;
    near = Load(0, kLoadSceneSingle);
    ASSERT_NE(near, nullptr);
  }
  Scene* near = nullptr;
};

TEST_F(BakedScenes, AnAdditiveLoadAppendsItsLightmapsAndUnloadsMoveTheTablesBack) {
  struct Expected {
    const char* renderer;
    uint16_t index;
    // Null skips the binding check, as for the probe-lit sphere, which has no lightmap index to
    // look up.
    const char* bound;
  };
  // Fetches the active settings on every call, so it follows SetActiveScene. A failed ASSERT
  // leaves only this lambda, and the test goes on after it.
  const auto check = [](const std::vector<Expected>& renderers) {
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    ASSERT_NE(settings, nullptr);
    for (const Expected& e : renderers) {
      SCOPED_TRACE(e.renderer);
      const Renderer* renderer = RendererOf(e.renderer);
      ASSERT_NE(renderer, nullptr);
      EXPECT_EQ(renderer->GetLightmapIndex(), e.index);
      if (e.bound != nullptr) {
        EXPECT_EQ(BoundLightmapName(*settings, *renderer), e.bound);
      }
    }
  };
  LightmapSettings* settings = GetLightmapSettingsPtr();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(LightmapNames(*settings), (std::vector<std::string>{"NearLightmap0", "NearLightmap1"}));
  EXPECT_EQ(Ranges(*settings), (std::vector<std::array<int32_t, 3>>{{near->handle, 0, 2}}));
  // The first scene brings no probes, so the ones found after the additive load must come from the
  // second.
  EXPECT_EQ(settings->GetLightProbes(), nullptr);
  check({{"NearQuad", 1, "NearLightmap1"}});

  // Twice: an unloaded scene's run leaves nothing behind that a second load would trip over.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Scene* far = Load(1, kLoadSceneAdditive);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(GetLightmapSettingsPtr(), settings) << "the first scene's settings stay the active ones";
    EXPECT_EQ(LightmapNames(*settings),
              (std::vector<std::string>{"NearLightmap0", "NearLightmap1", "FarLightmap0", "FarLightmap1"}));
    EXPECT_EQ(Ranges(*settings), (std::vector<std::array<int32_t, 3>>{{near->handle, 0, 2}, {far->handle, 2, 2}}));
    EXPECT_EQ(settings->GetLightmapTextureIDCount(), 4u);
    // The second scene's indices move up by the two lightmaps already there: FarQuad goes from 1
    // to 3 and OffScreenQuad from 0 to 2. The sphere's "none" value must not be shifted.
    check({{"NearQuad", 1, "NearLightmap1"},
           {"FarQuad", 3, "FarLightmap1"},
           {"OffScreenQuad", 2, "FarLightmap0"},
           {"Sphere", kLightmapIndexNone, nullptr}});
    const LightProbes* probes = settings->GetLightProbes();
    ASSERT_NE(probes, nullptr) << "the loaded scene's probes answer";
    EXPECT_STREQ(probes->GetName(), "FarProbes");

    ASSERT_TRUE(Scenes().UnloadScene(far));
    EXPECT_EQ(LightmapNames(*settings), (std::vector<std::string>{"NearLightmap0", "NearLightmap1"}));
    EXPECT_EQ(Ranges(*settings), (std::vector<std::array<int32_t, 3>>{{near->handle, 0, 2}}));
    EXPECT_EQ(settings->GetLightmapTextureIDCount(), 2u);
    check({{"NearQuad", 1, "NearLightmap1"}});
    EXPECT_EQ(RendererOf("FarQuad"), nullptr);
  }

  // With the second scene active, unloading the first moves the second's renderers back to 0 and 1.
  Scene* far = Load(1, kLoadSceneAdditive);
  ASSERT_NE(far, nullptr);
  // The switch comes before the unload so that the second scene's own settings are the ones
  // checked. They must already hold the merged tables, with the first scene's range still in
  // front.
  ASSERT_TRUE(Scenes().SetActiveScene(far));
  LightmapSettings* farSettings = GetLightmapSettingsPtr();
  ASSERT_NE(farSettings, nullptr);
  EXPECT_NE(farSettings, settings);
  EXPECT_EQ(Ranges(*farSettings), (std::vector<std::array<int32_t, 3>>{{near->handle, 0, 2}, {far->handle, 2, 2}}));
  // From here on near and settings belong to an unloaded scene, so the checks below use only far
  // and farSettings.
  ASSERT_TRUE(Scenes().UnloadScene(near));
  EXPECT_EQ(GetLightmapSettingsPtr(), farSettings);
  EXPECT_EQ(LightmapNames(*farSettings), (std::vector<std::string>{"FarLightmap0", "FarLightmap1"}));
  EXPECT_EQ(Ranges(*farSettings), (std::vector<std::array<int32_t, 3>>{{far->handle, 0, 2}}));
  check({{"FarQuad", 1, "FarLightmap1"},
         {"OffScreenQuad", 0, "FarLightmap0"},
         {"Sphere", kLightmapIndexNone, nullptr}});
  EXPECT_EQ(RendererOf("NearQuad"), nullptr);
}

TEST_F(BakedScenes, TheFrameOfBothScenesMatchesNumpy) {
  ASSERT_NE(Load(1, kLoadSceneAdditive), nullptr);
  // Four bytes per pixel, 64 * 64 * 4 = 16384 in all.
  std::vector<uint8_t> pixels(static_cast<size_t>(kScreen) * kScreen * 4);
  gDevice->BeginFrame();
  GetCameraManager()->RenderDisplayCameras(0);
  GetCameraManager()->ReleaseCameraIntermediates();
  gDevice->EndFrame();
  ASSERT_TRUE(gDevice->CaptureScreenshot(0, 0, kScreen, kScreen, pixels.data()));

  TemporaryFolder folder;
  const std::string prefix = folder.Path() + "/baked_frame";
  {
    // The enclosing block closes the stream, so the whole frame is on disk before the script reads
    // it.
    std::ofstream out(prefix + ".rgba", std::ios::binary);
    out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  }
  const std::string command = std::string(build_paths::kPython) + " -B " + build_paths::kBakedFrameCheck + " " +
                              prefix + ".rgba " + std::to_string(kScreen) + " " + std::to_string(kScreen) + " " +
                              prefix + " " + build_paths::kBakedContentDir + "/level1.desc";
  // EXPECT and not ASSERT, so that a mismatch still reaches the copy below, when the pictures are
  // most useful.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  // A folder named by ORVEX_KEEP_FRAMES keeps both pictures for a look.
  if (const char* keep = std::getenv("ORVEX_KEEP_FRAMES"); keep != nullptr && keep[0] != '\0') {
    // Copy errors land here instead of throwing, so a missing picture or folder doesn't change the
    // test's result.
    std::error_code ignored;
    for (const char* suffix : {".got.png", ".expected.png"})
      std::filesystem::copy_file(prefix + suffix, std::string(keep) + "/baked_frame" + suffix,
                                 std::filesystem::copy_options::overwrite_existing, ignored);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Google Test takes its own flags out of argv, so the listing is looked for before it does.
  bool listing = false;
  for (int i = 1; i < argc; ++i) listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
  ::testing::InitGoogleTest(&argc, argv);
  // Listing runs no test body, so it needs neither the engine nor a device.
  if (listing) return RUN_ALL_TESTS();
  // Has llvmpipe rasterize without worker threads. The final 0 keeps a value already set in the
  // environment, and the call must come before the device is created.
  setenv("LP_NUM_THREADS", "0", 0);
  InitializeMainThreadMemory();
  RuntimeInitialize();
  int result = 0;
  {
    HostConfig config;
    config.screenWidth = config.screenHeight = kScreen;
    HeadlessHost host(config);
    // The tests run even if this returns null; each then fails in SetUp, so a failed start shows
    // up as failed tests.
    gDevice = headless_engine::Start(build_paths::kBakedDataDir, kScreen, "NearQuad");
    result = RUN_ALL_TESTS();
    if (gDevice != nullptr) {
      // Player objects are cleaned up while the device still exists. The host outlives both and
      // goes at the end of this block, before RuntimeCleanup.
      PlayerCleanup(true);
      DestroyGfxDevice();
    }
    gDevice = nullptr;
  }
  RuntimeCleanup();
  return result;
}
