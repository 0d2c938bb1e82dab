// The global-illumination settings the realtime global illumination asks before doing realtime work:
// the rule of UsesRealtimeGI, and whose record GetGISettings answers with.
#include "Runtime/Camera/LightmapSettings.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/GfxDevice/ShaderProperties/TextureProperties.h"

#include "Runtime/Objects/ManagerContext.h"

namespace {

// Checks when realtime global illumination is allowed, which settings record is in force, and how
// the lightmap lists of several scenes share one array. The settings in the manager context slot
// are the current ones, and an additive load appends to them. Each scene's lightmaps form a run of
// scene handle, first index and count, and renderer indices have to follow when runs are added or
// removed. Tests that fill the slot clear it again before the settings object goes away, because
// the slot outlives a single test.
TEST(GISettingsTest, RealtimeGIRunsOnlyWithRealtimeLightmapsAndNoBakedEnvironment) {
  struct Case {
    bool realtime;
    uint32_t environmentMode;
    bool baked;
    bool uses;
  };
  // The expected result is realtime && (environmentMode == 0 || !baked). With realtime on and mode
  // 1, baked lightmaps decide: true gives false, and false gives true.
  const Case cases[] = {
      {true, 0, true, true},     // the defaults
      {true, 0, false, true},
      {true, 1, true, false},    // the environment is baked
      {true, 1, false, true},    // baked environment asked for, but nothing is baked
      {true, 7, true, false},    // any mode but 0 counts as baked
      {false, 0, false, false},  // realtime lightmaps off
      {false, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.realtime << " " << c.environmentMode << " " << c.baked);
    GISettings settings;
    settings.m_EnableRealtimeLightmaps = c.realtime;
    settings.m_EnvironmentLightingMode = c.environmentMode;
    settings.m_EnableBakedLightmaps = c.baked;
    EXPECT_EQ(settings.UsesRealtimeGI(), c.uses);
  }
}

TEST(GISettingsTest, TheActiveScenesSettingsAnswerAndTheDefaultsWithoutThem) {
  // Settings left in the slot by an earlier test would answer instead of the defaults, so the slot
  // has to be empty first.
  ASSERT_EQ(GetLightmapSettingsPtr(), nullptr);
  EXPECT_TRUE(GetGISettings().UsesRealtimeGI());
  EXPECT_FLOAT_EQ(GetGISettings().m_IndirectOutputScale, 1.0f);

  LightmapSettings lightmaps(kMemBaseObject, CreationMode::Register);
  lightmaps.GetGISettings().m_EnvironmentLightingMode = 1;
  lightmaps.GetGISettings().m_IndirectOutputScale = 2.5f;
  SetManagerInContext(kManagerSlotLightmapSettings, &lightmaps);
  // Comparing addresses shows that the registered record itself is returned, not a copy, so later
  // changes to it show without registering again.
  EXPECT_EQ(&GetGISettings(), &lightmaps.GetGISettings());
  EXPECT_FALSE(GetGISettings().UsesRealtimeGI());
  lightmaps.Reset();
  EXPECT_TRUE(GetGISettings().UsesRealtimeGI());
  EXPECT_FLOAT_EQ(GetGISettings().m_IndirectOutputScale, 1.0f);
  // The settings live on the stack, so the slot must let go of them before the test returns.
  SetManagerInContext(kManagerSlotLightmapSettings, nullptr);
  EXPECT_NE(&GetGISettings(), &lightmaps.GetGISettings());
}

}  // namespace

// Additive loads append each scene's lightmaps as its run and move its renderers' indices past the
// ones already held; unloads remove the run and move the later renderers back.
namespace {

class LightmapScenes : public ::testing::Test {
 protected:
  template <class T>
  T& Make() {
    // Objects made here are recorded in m_Objects and destroyed by TearDown, so tests must not
    // destroy them themselves.
    T* object = static_cast<T*>(ProduceObject(T::kStaticClassID, 0, kMemBaseObject, CreationMode::Register));
    m_Objects.push_back(object);
    return *object;
  }
  LightmapSettings& SettingsWith(int lightmaps, int mode = 1) {
    LightmapSettings& settings = Make<LightmapSettings>();
    for (int i = 0; i < lightmaps; ++i) settings.GetLightmaps().push_back(LightmapData{});
    settings.m_LightmapsMode = mode;
    return settings;
  }
  MeshRenderer& RendererAt(uint16_t index) {
    MeshRenderer& renderer = Make<MeshRenderer>();
    renderer.SetLightmapIndex(index);
    return renderer;
  }
  void TearDown() override {
    // The slot is cleared first so that it never points to a destroyed settings object.
    SetManagerInContext(kManagerSlotLightmapSettings, nullptr);
    for (Object* object : m_Objects) DestroySingleObject(object);
  }
  std::vector<Object*> m_Objects;
};

// Flattens the runs into plain arrays, so one comparison covers their number, order and values.
std::vector<std::array<int32_t, 3>> Ranges(const LightmapSettings& settings) {
  std::vector<std::array<int32_t, 3>> ranges;
  for (const SceneRange& r : settings.GetLightmapRanges()) ranges.push_back({r.scene, r.first, r.count});
  return ranges;
}

TEST_F(LightmapScenes, AnAdditiveLoadRenumbersTheLoadedRenderersAndUnloadingShiftsBack) {
  LightmapSettings& first = SettingsWith(3);
  SetManagerInContext(kManagerSlotLightmapSettings, &first);
  MeshRenderer& own = RendererAt(2);
  const Object* firstLoad[] = {&first, &own};
  // The final argument is 0 for this first load and 1 for the additive ones. The scene's three
  // lightmaps become its run in place, and its renderer keeps index 2.
  LightmapSettingsOnSceneIntegrated(10, firstLoad, 2, 0);
  EXPECT_EQ(Ranges(first), (std::vector<std::array<int32_t, 3>>{{10, 0, 3}}));

  LightmapSettings& second = SettingsWith(2);
  MeshRenderer& a = RendererAt(0);
  MeshRenderer& b = RendererAt(1);
  MeshRenderer& none = RendererAt(kLightmapIndexNone);
  // A renderer stands before the settings in the list, so renumbering must not depend on the
  // settings being met first.
  const Object* secondLoad[] = {&a, &second, &b, &none};
  LightmapSettingsOnSceneIntegrated(11, secondLoad, 4, 1);
  // Three lightmaps were already held, so the loaded indices 0 and 1 become 3 and 4. The index
  // that means no lightmap stays, and so does the first scene's renderer, which is not in this
  // load.
  EXPECT_EQ(a.GetLightmapIndex(), 3);
  EXPECT_EQ(b.GetLightmapIndex(), 4);
  EXPECT_EQ(none.GetLightmapIndex(), kLightmapIndexNone);
  EXPECT_EQ(own.GetLightmapIndex(), 2);
  EXPECT_EQ(first.GetLightmaps().size(), 5u);
  // The texture ID list must grow together with the lightmaps.
  EXPECT_EQ(first.GetLightmapTextureIDCount(), 5u);
  EXPECT_EQ(Ranges(first), (std::vector<std::array<int32_t, 3>>{{10, 0, 3}, {11, 3, 2}}));

  // A scene without a run moves no one.
  EXPECT_EQ(first.RemoveSceneLightmaps(12), kNoLightmapShift);

  // Unloading the first scene moves the second's renderers down by 3.
  LightmapSettingsOnSceneUnloaded(10);
  EXPECT_EQ(a.GetLightmapIndex(), 0);
  EXPECT_EQ(b.GetLightmapIndex(), 1);
  EXPECT_EQ(none.GetLightmapIndex(), kLightmapIndexNone);
  EXPECT_EQ(own.GetLightmapIndex(), 2);  // inside the removed run: left as it was
  EXPECT_EQ(first.GetLightmaps().size(), 2u);
  EXPECT_EQ(Ranges(first), (std::vector<std::array<int32_t, 3>>{{11, 0, 2}}));
  LightmapSettingsOnSceneUnloaded(11);
  // The remaining run covers indices 0 and 1, so this renderer lies inside the removed run and
  // keeps its index although the list is now empty.
  EXPECT_EQ(a.GetLightmapIndex(), 0);
  EXPECT_TRUE(first.GetLightmaps().empty());
}

TEST_F(LightmapScenes, AppendingPastTheLimitFailsWithItsMessageAndAppendsNothing) {
  struct Case {
    int held, appended;
    bool appends;
  };
  // The limit is 65533 lightmaps in total: 65530 + 3 just reaches it, while 65530 + 4 is one too
  // many.
  for (const Case c : {Case{65530, 10, false}, Case{65530, 3, true}, Case{65530, 4, false}}) {
    SCOPED_TRACE(testing::Message() << c.held << " + " << c.appended);
    LightmapSettings& settings = SettingsWith(0);
    dynamic_array<LightmapData> held, more;
    held.resize_initialized(static_cast<size_t>(c.held));
    more.resize_initialized(static_cast<size_t>(c.appended));
    // This append fits in every case and creates the first run. It comes before the log capture,
    // so only the second append can supply the message.
    settings.AppendLightmaps(1, held);
    LogCapture log;
    settings.AppendLightmaps(2, more);
    // A refused append adds neither lightmaps nor a run, not even the part that would still fit.
    EXPECT_EQ(settings.GetLightmaps().size(), static_cast<size_t>(c.appends ? c.held + c.appended : c.held));
    EXPECT_EQ(settings.GetLightmapRanges().size(), c.appends ? 2u : 1u);
    const std::string message = FormatString("Can't append %i lightmaps, since that would exceed the %i lightmaps "
                                             "limit. ", c.appended, 65533)
                                    .c_str();
    EXPECT_EQ(log.Contains(message), !c.appends);
    // A renderer index past the list reads the fallback pair, never past the array.
    int32_t lightmap = -1, indirect = -1;
    // The longest list here ends at index 65532, so 65533 is past the end in every case. Starting
    // both values at -1 proves that the call wrote the zeros.
    settings.GetLightmapTextureIDs(65533, lightmap, indirect);
    EXPECT_EQ(lightmap, 0);
    EXPECT_EQ(indirect, 0);
  }
}

TEST_F(LightmapScenes, ADifferentLightmapsModeWarnsAndKeepsTheCurrentOne) {
  LightmapSettings& current = SettingsWith(1, 1);
  SetManagerInContext(kManagerSlotLightmapSettings, &current);
  LightmapSettings& loaded = SettingsWith(1, 0);
  const Object* objects[] = {&loaded};
  LogCapture log;
  // The differing mode only causes a warning; the lightmap is still appended, giving 1 + 1 = 2.
  LightmapSettingsOnSceneIntegrated(3, objects, 1, 1);
  EXPECT_TRUE(log.Contains("The loaded level has a different lightmaps mode than the current one. Current: 1. "
                           "Loaded: 0. Will use: 1."));
  EXPECT_EQ(current.m_LightmapsMode, 1);
  EXPECT_EQ(current.GetLightmaps().size(), 2u);
}

TEST_F(LightmapScenes, TheNewActiveSceneTakesThePreviousListsAndKeepsItsOwnMode) {
  LightmapSettings& previous = SettingsWith(3, 1);
  LightmapSettings& next = SettingsWith(0, 0);
  // Only the ID is compared later, so this test needs no probes object behind it.
  previous.m_LightProbes.SetInstanceID(4242);
  const Object* first[] = {&previous};
  const Object* second[] = {&next};
  SetManagerInContext(kManagerSlotLightmapSettings, &previous);
  LightmapSettingsOnSceneIntegrated(20, first, 1, 0);
  // This scene brings no lightmaps and so adds no run, which is why only scene 20 appears in the
  // ranges below.
  LightmapSettingsOnSceneIntegrated(21, second, 1, 1);
  // Only scene handles are passed, so both scenes must have been integrated before this call. The
  // run keeps handle 20 after moving to the new settings, so it can still be found when that scene
  // unloads.
  LightmapSettingsOnActiveSceneChanged(20, 21);
  EXPECT_EQ(next.GetLightmaps().size(), 3u);
  EXPECT_EQ(next.GetLightmapTextureIDCount(), 3u);
  EXPECT_EQ(Ranges(next), (std::vector<std::array<int32_t, 3>>{{20, 0, 3}}));
  EXPECT_EQ(next.m_LightProbes.GetInstanceID(), 4242);
  EXPECT_EQ(next.m_LightmapsMode, 0);
  // Both scenes are unloaded while their settings still exist, before TearDown destroys them.
  LightmapSettingsOnSceneUnloaded(20);
  LightmapSettingsOnSceneUnloaded(21);
}

TEST_F(LightmapScenes, DecodeValuesFollowTheColourSpace) {
  const LightmapSettings& settings = SettingsWith(0);
  const Vector4f gamma = settings.GetDynamicLightmapDecodeValues();
  EXPECT_FLOAT_EQ(gamma.x, 5.0f);
  EXPECT_FLOAT_EQ(gamma.y, 0.45454547f);
  EXPECT_FLOAT_EQ(gamma.z, 0.0f);
  // With no lightmaps held, the values must equal those for texture format 0 given by
  // GetTextureDecodeValues.
  const Vector4f none = settings.GetLightmapDecodeValues();
  const Vector4f plain = GetTextureDecodeValues(0, false);
  EXPECT_EQ(none.x, plain.x);
  EXPECT_EQ(none.y, plain.y);
}

}  // namespace
