// The light, render-settings and sky-clear natives, called through the engine assembly's wrappers the
// way compiled scripts call them.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "EngineApiTestSupport.h"
#include "OrvexEngine.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"

using namespace engine_api_test;

namespace {

// Runs light, fog and sky-clear calls against a recording graphics device, then checks both what
// the managed getters return and what reached the native objects or the device. Setup builds
// render settings, then the camera manager, then the device, and teardown undoes them in reverse
// once the objects a test made are gone. Tests get their components from Make, which also notes
// the owning game object for that teardown, and pass a light to the managed calls through W.
class LightBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A missing light manager is taken to mean the render settings class is not initialised yet.
    // The flag makes teardown clean up only what this fixture set up, so an environment that
    // already had it keeps it.
    if (GetLightManager() == nullptr) {
      InitializeRenderSettingsClass();
      m_OwnsRenderSettings = true;
    }
    CreateCameraManager();
    SetGfxDevice(&m_Device);
  }
  void TearDown() override {
    // The objects go first, while the device, the camera manager and the render settings they may
    // still refer to exist.
    for (GameObject* object : m_Made) DestroyObjectImmediate(object, false);
    SetGfxDevice(nullptr);
    DestroyCameraManager();
    if (m_OwnsRenderSettings) CleanupRenderSettingsClass();
  }
  // The class name serves both as the object's name and as the component to add. The class ID has
  // to match T, because the cast is unchecked and the query's result is dereferenced without a
  // null test.
  template <class T>
  T& Make(const char* className, int classID) {
    GameObject* object = CreateGameObjectWithHideFlags(className, false, 0, "Transform", className, nullptr);
    m_Made.push_back(object);
    object->Activate();
    return *static_cast<T*>(object->QueryComponentByExactClassID(classID));
  }
  static OrvexEngine_Light_o* W(Light& light) {
    return reinterpret_cast<OrvexEngine_Light_o*>(GetScriptingWrapperForObject(&light));
  }

  // Declared first, so it is constructed before the other members and destroyed after them.
  ScopedScriptingManager m_Scripting;
  RecordingGfxDevice m_Device;
  std::vector<GameObject*> m_Made;
  bool m_OwnsRenderSettings = false;
};

TEST_F(LightBindingTest, ColourRoundTripsAndARecordHeldElsewhereKeepsTheOldOne) {
  Light& light = Make<Light>("Light", kClassIDLight);
  light.SetColor(ColorRGBAf(1, 1, 1, 1));
  // A render job's reference to the light's settings, taken before the script's change.
  SharedLightData* held = light.GetSharedLightData();
  // With a second holder on the record, the setter has to leave it alone and give the light
  // another one, which the pointer and old-colour checks below confirm.
  held->Retain();
  OrvexEngine_Light_set_color(W(light), OrvexEngine_Color_t{0.25f, 0.5f, 0.75f, 1.0f}, nullptr);
  const OrvexEngine_Color_t got = OrvexEngine_Light_get_color(W(light), nullptr);
  EXPECT_EQ(got.r, 0.25f);
  EXPECT_EQ(got.g, 0.5f);
  EXPECT_EQ(got.b, 0.75f);
  EXPECT_EQ(got.a, 1.0f);
  EXPECT_NE(light.GetSharedLightData(), held);
  EXPECT_EQ(held->m_Color.r, 1.0f);
  // The new colour reached the render block the jobs read.
  EXPECT_EQ(light.GetLightData().m_RenderData.color.x, 0.25f * light.GetIntensity());
  // Balances the Retain above.
  SharedLightData::Release(held);
}

TEST_F(LightBindingTest, ShadowsTakeNoneHardAndSoftAndRefuseEverythingElse) {
  Light& light = Make<Light>("Light", kClassIDLight);
  for (int32_t kind : {0, 1, 2}) {
    OrvexEngine_Light_set_shadows(W(light), kind, nullptr);
    EXPECT_EQ(OrvexEngine_Light_get_shadows(W(light), nullptr), kind);
  }
  // The loop above ends on 2, so 2 must still be there after each refusal: a rejected value
  // changes nothing. The list covers the first value past the range, a negative one and both
  // integer extremes.
  for (int32_t bad : {3, 4, -1, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Raised([&] { OrvexEngine_Light_set_shadows(W(light), bad, nullptr); }),
              "System.ArgumentException: Invalid value for shadows");
    EXPECT_EQ(light.GetShadowType(), 2);
  }
}

TEST_F(LightBindingTest, FogCallsReadAndSwitchTheActiveSettings) {
  RenderSettings& settings = GetRenderSettings();
  settings.m_FogMode = 1;
  settings.m_FogDensity = 0.125f;
  settings.m_LinearFogStart = 3.0f;
  settings.m_LinearFogEnd = 30.0f;
  EXPECT_EQ(OrvexEngine_RenderSettings_get_fogMode(nullptr, nullptr), 1);
  EXPECT_EQ(OrvexEngine_RenderSettings_get_fogDensity(nullptr, nullptr), 0.125f);
  EXPECT_EQ(OrvexEngine_RenderSettings_get_fogStartDistance(nullptr, nullptr), 3.0f);
  EXPECT_EQ(OrvexEngine_RenderSettings_get_fogEndDistance(nullptr, nullptr), 30.0f);
  // On: the linear fog's start and end reach the device's fog start and end vectors; off: the fog-off
  // distances.
  constexpr int kFogStart = 79, kFogEnd = 80;
  // Taken once and read after both switches, so the checks rely on the device updating these
  // values in place.
  const Vector4f* vectors = m_Device.GetBuiltinParamValues().vectors;
  OrvexEngine_RenderSettings_set_fog(nullptr, true, nullptr);
  EXPECT_TRUE(OrvexEngine_RenderSettings_get_fog(nullptr, nullptr));
  EXPECT_TRUE(settings.m_Fog);
  EXPECT_EQ(vectors[kFogStart].x, 3.0f);
  EXPECT_EQ(vectors[kFogEnd].x, 30.0f);
  OrvexEngine_RenderSettings_set_fog(nullptr, false, nullptr);
  EXPECT_FALSE(OrvexEngine_RenderSettings_get_fog(nullptr, nullptr));
  // The settings still hold 3 and 30 here; switching fog off replaces only what the device sees.
  EXPECT_EQ(vectors[kFogStart].x, 10000.0f);
  EXPECT_EQ(vectors[kFogEnd].x, 20000.0f);
}

TEST_F(LightBindingTest, ClearWithSkyboxDoesNothingWithoutACameraOrASkyMaterial) {
  Camera& camera = Make<Camera>("Camera", kClassIDCamera);
  // Instance ID 0 refers to no object, so even the calls that pass a real camera have no sky
  // material to draw.
  GetRenderSettings().m_SkyboxMaterial.SetInstanceID(0);
  // Drops whatever making the camera recorded, so that the list holds only what the clears add.
  m_Device.ClearCalls();
  for (bool clearDepth : {false, true}) {
    OrvexEngine_GL_ClearWithSkybox(nullptr, clearDepth, nullptr, nullptr);
    OrvexEngine_GL_ClearWithSkybox(
        nullptr, clearDepth, reinterpret_cast<OrvexEngine_Camera_o*>(GetScriptingWrapperForObject(&camera)), nullptr);
  }
  const std::vector<std::string> calls = m_Device.GetCalls();
  // The message is built only when the check fails, so front() is not reached on an empty list.
  EXPECT_TRUE(calls.empty()) << calls.front();
}

}  // namespace
