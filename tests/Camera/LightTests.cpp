// Lights on game objects: their defaults and repairs, copy on write of the shared record, the render
// block, the list of enabled lights with halos and flares, and the light step of culling (main light,
// fades, group order, screen rectangles against numpy), and the render settings' fog, ambient probe and
// the defaults of a scene without settings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

#include "CameraTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SpriteRenderer.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Textures/Texture2D.h"

using namespace camera_test;

namespace {

// Fixture for lights that live on game objects. It relies on one light manager shared by the
// process, creates that manager only if nobody has yet, and hands the list back empty, so tests
// can compare exact counts and orders.
class LightWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildRenderingMessageTable([] { Light::InitializeClass(); });
    // The class start-up of the render settings makes the light list and joins the scene callback.
    if (GetLightManager() == nullptr) {
      // The flag records that this fixture did the class start-up, so TearDown undoes only what
      // SetUp did and leaves a manager that was already there alone.
      InitializeRenderSettingsClass();
      m_OwnsClassState = true;
    }
    // The tests check the list's count and order and the exact contents of the culled set, so a
    // light left enabled by an earlier test would break them.
    ASSERT_TRUE(GetLightManager()->Empty());
  }
  void TearDown() override {
    // The world's objects have to go while the light list still exists, so the member is destroyed
    // by hand before the class clean-up. The placement new then puts an empty world in its place,
    // because the fixture's own destructor will destroy the member again.
    world.~World();
    new (&world) World();
    if (m_OwnsClassState) CleanupRenderSettingsClass();
  }

  // Places the transform before the light is added, then resets the light and sets its type last,
  // so that the reset cannot overwrite the requested type. The light is already in the manager's
  // list when this returns, so the order of calls is the order in the list.
  Light& MakeLight(const char* name, int32_t type, const Vector3f& position = Vector3f(0, 0, 0)) {
    GameObject& gameObject = world.Make(name);
    gameObject.GetTransform()->SetPosition(position);
    Light& light = world.Add<Light>(gameObject);
    light.Reset();
    light.SetType(type);
    return light;
  }

  World world;
  bool m_OwnsClassState = false;
};

// The two derived spot terms come from half the 30 degree angle: cot(15°) = 3.7320507 and 1 /
// cos(15°) = 1.0352762. The setter calls at the end show intensity held to 0 through 8.
TEST_F(LightWorld, AResetLightIsAWhitePointLightWithTheDefaultShadowSettings) {
  Light& light = MakeLight("light", kLightPoint);
  const SharedLightData& d = light.GetLightData();
  EXPECT_EQ(d.m_Color, ColorRGBAf(1, 1, 1, 1));
  EXPECT_FLOAT_EQ(d.m_Intensity, 1.0f);
  EXPECT_FLOAT_EQ(d.m_Range, 10.0f);
  EXPECT_FLOAT_EQ(d.m_SpotAngle, 30.0f);
  EXPECT_FLOAT_EQ(d.m_CookieSize, 10.0f);
  EXPECT_EQ(d.m_CullingMask, 0xFFFFFFFFu);
  EXPECT_EQ(d.m_Shadows.m_Type, 0);
  EXPECT_EQ(d.m_Shadows.m_Resolution, -1);
  EXPECT_FLOAT_EQ(d.m_Shadows.m_Strength, 1.0f);
  EXPECT_FLOAT_EQ(d.m_Shadows.m_Bias, 0.05f);
  EXPECT_FLOAT_EQ(d.m_Shadows.m_NormalBias, 0.4f);
  EXPECT_FLOAT_EQ(d.m_Shadows.m_NearPlane, 0.2f);
  EXPECT_NEAR(d.m_SpotCotangent, 3.7320507f, 1e-5f);
  EXPECT_NEAR(d.m_SpotInverseCosine, 1.0352762f, 1e-6f);
  light.SetIntensity(9.0f);
  EXPECT_FLOAT_EQ(light.GetIntensity(), 8.0f);
  light.SetIntensity(-1.0f);
  EXPECT_FLOAT_EQ(light.GetIntensity(), 0.0f);
}

TEST_F(LightWorld, TheConsistencyCheckClampsAnglesNearPlanesAndLightmapping) {
  Light& light = MakeLight("light", kLightSpot);
  // Writing through the record puts out-of-range values in place without passing through the
  // setters. The reference stays good across the loop because nobody else holds the record, so the
  // light has no reason to swap it for a copy.
  SharedLightData& d = *light.GetSharedLightData();
  struct Case {
    float spotAngle, range, nearPlane;
    int32_t lightmapping;
    float wantAngle, wantNear;
    int32_t wantLightmapping;
  };
  // The smallest near plane depends on the range: range 5 lifts 0.01 to 0.05, while range 50 lifts
  // 0.05 only to 0.1. The largest is 10, and a negative range does not pull 0.5 down. Lightmapping
  // keeps 1, 2 and 4; the values 0, 3 and 8 all become 4.
  const Case cases[] = {
      {0.5f, 5.0f, 0.01f, 3, 1.0f, 0.05f, 4},
      {200.0f, 50.0f, 0.05f, 0, 179.0f, 0.1f, 4},
      {30.0f, 10.0f, 12.0f, 8, 30.0f, 10.0f, 4},
      {30.0f, 10.0f, 0.5f, 1, 30.0f, 0.5f, 1},
      {30.0f, -1.0f, 0.5f, 2, 30.0f, 0.5f, 2},
      {30.0f, 10.0f, 0.5f, 4, 30.0f, 0.5f, 4},
  };
  for (const Case& c : cases) {
    d.m_SpotAngle = c.spotAngle;
    d.m_Range = c.range;
    d.m_Shadows.m_NearPlane = c.nearPlane;
    d.m_Lightmapping = c.lightmapping;
    light.CheckConsistency();
    EXPECT_FLOAT_EQ(light.GetSpotAngle(), c.wantAngle) << c.spotAngle;
    EXPECT_FLOAT_EQ(light.GetLightData().m_Shadows.m_NearPlane, c.wantNear) << c.nearPlane;
    EXPECT_EQ(light.GetLightmapping(), c.wantLightmapping) << c.lightmapping;
    // Only the row with range -1 puts this to the test; the other ranges are positive from the
    // start.
    EXPECT_GE(light.GetRange(), 0.0f);
  }
}

// One 128 by 64 texture serves all three light types, so the different outcomes come from the type
// alone: the spot light loses it with a message, the directional light keeps it, and the point
// light loses it silently.
TEST_F(LightWorld, ASpotCookieMustBeSquareAndADirectionalOneMayNot) {
  Texture2D* texture = NewRegisteredObject<Texture2D>();
  ASSERT_TRUE(texture->InitTexture(128, 64, 4, 0, 1, -1, nullptr));
  Light& spot = MakeLight("spot", kLightSpot);
  Light& directional = MakeLight("sun", kLightDirectional);
  spot.SetCookie(texture->GetInstanceID());
  directional.SetCookie(texture->GetInstanceID());
  // The setter accepts the cookie and marks it at once; the shape is judged only in
  // CheckConsistency.
  EXPECT_TRUE(spot.GetLightData().m_HasCookie);
  {
    LogCapture log;
    spot.CheckConsistency();
    directional.CheckConsistency();
    EXPECT_TRUE(log.Contains("Spotlight cookies must be square (width and height must be equal)"));
  }
  EXPECT_EQ(spot.GetCookie(), 0);
  EXPECT_EQ(directional.GetCookie(), texture->GetInstanceID());
  // A 2D cookie on a point light is dropped without a message.
  Light& point = MakeLight("point", kLightPoint);
  point.SetCookie(texture->GetInstanceID());
  {
    // A fresh capture in its own scope keeps the spot light's message out of this comparison,
    // which demands that nothing at all is logged.
    LogCapture log;
    point.CheckConsistency();
    EXPECT_EQ(log.All(), "");
  }
  EXPECT_EQ(point.GetCookie(), 0);
  DestroySingleObject(texture);
}

// Follows the reference count through a copy on write. Retain takes the record from 1 to 2;
// SetColor finds it shared, gives the light a new record with count 1 and drops its hold on the
// old one, which returns to 1 and keeps the old white colour.
TEST_F(LightWorld, AWriteWhileAJobHoldsTheRecordGivesTheLightItsOwnCopy) {
  Light& light = MakeLight("light", kLightPoint);
  SharedLightData* held = light.GetSharedLightData();
  held->Retain();
  light.SetColor(ColorRGBAf(1, 0, 0, 1));
  EXPECT_NE(light.GetSharedLightData(), held);
  EXPECT_EQ(light.GetSharedLightData()->GetRefCount(), 1);
  EXPECT_EQ(held->m_Color, ColorRGBAf(1, 1, 1, 1));
  EXPECT_EQ(held->GetRefCount(), 1);
  // The test's own reference is now the last one on the old record, so it has to be given back
  // here.
  SharedLightData::Release(held);
  // With no other holder the record is written in place.
  SharedLightData* own = light.GetSharedLightData();
  light.SetColor(ColorRGBAf(0, 1, 0, 1));
  EXPECT_EQ(light.GetSharedLightData(), own);
}

// The fourth component of positionOrDirection tells the two meanings apart: 1 for a point light's
// position (1, 2, 3), 0 for a directional light's direction (0, 0, 1). An unrotated light
// therefore points along +z, which the spot direction repeats.
TEST_F(LightWorld, TheRenderBlockFollowsTheType) {
  Light& light = MakeLight("light", kLightPoint, Vector3f(1, 2, 3));
  light.SetRange(5.0f);
  const LightRenderData& r = light.GetLightData().m_RenderData;
  EXPECT_EQ(r.positionOrDirection, Vector4f(1, 2, 3, 1));
  EXPECT_EQ(r.spotDirection, Vector4f(1, 0, 0, 0));
  EXPECT_FLOAT_EQ(r.spotAngle, -1.0f);
  EXPECT_FLOAT_EQ(r.attenuation, 1.0f);
  light.SetType(kLightDirectional);
  EXPECT_EQ(light.GetLightData().m_RenderData.positionOrDirection, Vector4f(0, 0, 1, 0));
  EXPECT_FLOAT_EQ(light.GetLightData().m_RenderData.attenuation, 0.0f);
  light.SetType(kLightSpot);
  EXPECT_FLOAT_EQ(light.GetLightData().m_RenderData.spotAngle, 30.0f);
  EXPECT_EQ(light.GetLightData().m_RenderData.spotDirection, Vector4f(0, 0, 1, 0));
  {
    LogCapture log;
    light.SetType(7);
    EXPECT_TRUE(log.Contains("Unsupported light type"));
  }
  // The type-specific terms keep their values.
  EXPECT_FLOAT_EQ(light.GetLightData().m_RenderData.spotAngle, 30.0f);
  // The unknown type is still stored in the block even though a message was logged, so code that
  // reads the block can meet a type outside the supported ones.
  EXPECT_EQ(light.GetLightData().m_RenderData.type, 7);
}

// Collects what the effect hooks were asked to do, as short strings in call order. The counter
// hands out halo handles from 1 upwards, which keeps them distinct from 0, the value a light
// without a halo reports.
struct EffectLog {
  std::vector<std::string> events;
  int32_t next = 1;
};
// The hook lambdas capture nothing and reach the current test's log through this pointer. It
// points at a local of the test, so it must be set before a hook can run and cleared only after
// the hooks have been replaced.
EffectLog* gEffects = nullptr;

// Follows one light through enable, disable and enable again. Disabling must delete both effects
// and take the light off the list; enabling asks for a new halo and appends the light at the end,
// so the order (a, b) becomes (b, a).
TEST_F(LightWorld, EnabledLightsAreListedInOrderAndDisablingDropsHaloAndFlare) {
  EffectLog effects;
  gEffects = &effects;
  LightEffectHooks hooks;
  hooks.addHalo = [] { return gEffects->next++; };
  hooks.updateHalo = [](int32_t handle, const Vector3f&, uint32_t color, uint32_t, const SharedLightData&, float size) {
    std::ostringstream s;
    s << "halo " << handle << " " << std::hex << color << std::dec << " " << size;
    gEffects->events.push_back(s.str());
  };
  hooks.deleteHalo = [](int32_t handle) { gEffects->events.push_back("delete halo " + std::to_string(handle)); };
  hooks.addFlare = [] { return 7; };
  hooks.updateFlare = [](int32_t index, int32_t, const Vector3f&, bool, const ColorRGBAf&, uint32_t, uint32_t ignore,
                         float, float) {
    gEffects->events.push_back("flare " + std::to_string(index) + " " + std::to_string(ignore));
  };
  hooks.deleteFlare = [](int32_t index) { gEffects->events.push_back("delete flare " + std::to_string(index)); };
  SetLightEffectHooks(hooks);

  Light& a = MakeLight("a", kLightPoint);
  Light& b = MakeLight("b", kLightPoint);
  std::vector<Light*> order;
  GetLightManager()->ForEach([&](Light& light) { order.push_back(&light); });
  EXPECT_EQ(order, (std::vector<Light*>{&a, &b}));

  // The flare setter takes an instance ID, and any registered object can supply one here, since
  // the hooks do nothing with the flare asset itself.
  Texture2D* flareStandIn = NewRegisteredObject<Texture2D>();
  a.SetDrawHalo(true);
  a.SetFlare(flareStandIn->GetInstanceID());
  ASSERT_GE(effects.events.size(), 2u);
  // White x intensity 1 x LinearToGammaSpace(0.5) packed, size 0.5 x range 10.
  EXPECT_EQ(effects.events[0], "halo 1 bcbcbcbc 5");
  EXPECT_EQ(effects.events.back(), "flare 7 6");
  // Cleared so that the next comparison sees the events of the disabling alone, and can require
  // their exact order, halo before flare.
  effects.events.clear();
  a.SetEnabled(false);
  EXPECT_EQ(effects.events, (std::vector<std::string>{"delete halo 1", "delete flare 7"}));
  EXPECT_EQ(a.GetHaloHandle(), 0);
  EXPECT_EQ(a.GetFlareHandle(), -1);
  EXPECT_EQ(GetLightManager()->Count(), 1u);
  a.SetEnabled(true);
  // The handle is 2 because the first one was deleted, not kept: the light asked the hook again
  // and the counter had moved on.
  EXPECT_EQ(a.GetHaloHandle(), 2);
  order.clear();
  GetLightManager()->ForEach([&](Light& light) { order.push_back(&light); });
  EXPECT_EQ(order, (std::vector<Light*>{&b, &a}));
  // The logging hooks go first, then the light is disabled, and the pointer is cleared last. In
  // another order the deletion of the second halo would still be written to this test's log or
  // reach it through a null pointer.
  SetLightEffectHooks(LightEffectHooks{});
  a.SetEnabled(false);
  DestroySingleObject(flareStandIn);
  gEffects = nullptr;
}

// Active lights.

LightCullParams ParamsLookingDownMinusZ(float fov = 60.0f) {
  // Builds a square view with near plane 0.3 and far plane 100. The planes are extracted from the
  // matrix, while the forward vector and clip distances are set by hand and must agree with it:
  // the view looks along -z, so visible test lights need a negative z.
  LightCullParams params;
  Matrix4x4f projection;
  projection.SetPerspective(fov, 1.0f, 0.3f, 100.0f);
  params.worldToClip = projection;  // the camera sits at the origin looking down -z
  ExtractProjectionPlanes(params.worldToClip, params.planes);
  params.cameraPosition = Vector3f(0, 0, 0);
  params.cameraForward = Vector3f(0, 0, -1);
  params.nearClip = 0.3f;
  params.farClip = 100.0f;
  return params;
}

// A game object built from outside data can lack its transform: its light is listed all the same and
// keeps the placement it had.
TEST_F(LightWorld, ALightOnAGameObjectWithoutATransformIsListedWhereItWas) {
  // Created directly instead of through world.Make, because that helper's objects have a
  // transform, as MakeLight relies on. The test therefore destroys this object itself.
  GameObject* bare = CreateGameObjectWithHideFlags("bare", false, 0, static_cast<const char*>(nullptr), nullptr);
  ASSERT_NE(bare, nullptr);
  ASSERT_EQ(bare->GetTransform(), nullptr);
  Light& light = world.Add<Light>(*bare);
  light.Reset();
  bare->Activate();
  EXPECT_TRUE(light.IsInLightManager());
  EXPECT_EQ(light.GetLightData().GetWorldPosition(), Vector3f(0, 0, 0));
  // Loading is a second way into the same transform-dependent update, so it is run as well and
  // must leave the light listed.
  light.AfterLoad(0);
  EXPECT_TRUE(light.IsInLightManager());
  // The world has to drop its entry before the light is destroyed by hand; otherwise its own
  // teardown would reach for a light that no longer exists. The component then goes before the
  // game object that carries it.
  world.Forget(&light);
  DestroySingleObject(&light);
  DestroySingleObject(bare);
}

TEST_F(LightWorld, NoEnabledLightsGiveAnEmptySet) {
  CulledLightSet set;
  CullLights(ParamsLookingDownMinusZ(), set);
  EXPECT_TRUE(set.lights.empty());
  EXPECT_FALSE(set.hasMainLight);
}

// Runs the choice on bare records, without game objects or the manager, so the array order alone
// decides ties. The result is an index into that array.
TEST_F(LightWorld, TheMainLightIsTheBrightestAndTiesKeepTheEarlierLight) {
  struct Case {
    float intensityA, intensityB;
    int32_t shadowsA, modeA;
    int32_t expected;  // index into (a, b), -1 for none
  };
  // With shadows the first light counts as 1 x 16 = 16 and just beats 15.9. In the last row the
  // first light is twice as bright, yet render mode 2 rules it out and the light with 0.5 wins.
  const Case cases[] = {
      {1.0f, 1.0f, 0, 0, 0},   // equal: the one added first
      {1.0f, 2.0f, 0, 0, 1},
      {1.0f, 15.9f, 1, 0, 0},  // shadows count 16 times
      {1.0f, 0.5f, 0, 2, 1},   // never the main light with render mode 2
  };
  for (const Case& c : cases) {
    SharedLightData a(kMemDefault), b(kMemDefault);
    a.m_Type = b.m_Type = kLightDirectional;
    a.m_Intensity = c.intensityA;
    b.m_Intensity = c.intensityB;
    a.m_Shadows.m_Type = c.shadowsA;
    a.m_RenderMode = c.modeA;
    const SharedLightData* lights[] = {&a, &b};
    EXPECT_EQ(FindMainLight(lights, 2), c.expected) << c.intensityA << " " << c.intensityB;
  }
  SharedLightData only(kMemDefault);
  // Being the only candidate does not help a light in this mode: the answer is -1, so callers must
  // cope with having no main light even when lights were passed in.
  only.m_RenderMode = 2;
  const SharedLightData* one[] = {&only};
  EXPECT_EQ(FindMainLight(one, 1), -1);
}

// Seven lights go in and five come out, ordered as directional, visible spot, visible point,
// fading spot, fading point. The area light and the one too far away are missing. The creation
// order differs from the expected order on purpose of the check, so plain list order would not
// pass.
TEST_F(LightWorld, CulledLightsComeInTheFiveGroupsWithTheirFades) {
  Light& point = MakeLight("point", kLightPoint, Vector3f(0, 0, -10));
  Light& spot = MakeLight("spot", kLightSpot, Vector3f(0, 0, -5));
  Light& notMain = MakeLight("weak sun", kLightDirectional);
  Light& sun = MakeLight("sun", kLightDirectional);
  notMain.SetIntensity(0.5f);
  // 1.5 radii beyond the far plane: fading with 0.5.
  Light& fadingPoint = MakeLight("beyond", kLightPoint, Vector3f(0, 0, -100.0f - 1.5f * 2.0f));
  fadingPoint.SetRange(2.0f);
  // 2 radii or more: dropped.
  Light& gone = MakeLight("gone", kLightPoint, Vector3f(0, 0, -100.0f - 2.0f * 2.0f));
  gone.SetRange(2.0f);
  Light& area = MakeLight("area", kLightArea);
  (void)area;
  (void)point;
  (void)spot;
  CulledLightSet set;
  CullLights(ParamsLookingDownMinusZ(), set);
  ASSERT_EQ(set.lights.size(), 5u);
  EXPECT_TRUE(set.hasMainLight);
  EXPECT_EQ(set.directionalCount, 2);
  EXPECT_EQ(set.visibleSpotCount, 1);
  EXPECT_EQ(set.visiblePointCount, 1);
  EXPECT_EQ(set.fadingSpotCount, 0);
  EXPECT_EQ(set.fadingPointCount, 1);
  // The main light leads its group although the weaker directional light was made first, since
  // intensity 1 beats 0.5.
  EXPECT_EQ(set.lights[0].light, sun.GetSharedLightData());
  EXPECT_EQ(set.lights[1].light, notMain.GetSharedLightData());
  EXPECT_EQ(set.lights[2].type, kLightSpot);
  EXPECT_EQ(set.lights[3].type, kLightPoint);
  EXPECT_EQ(set.lights[4].light, fadingPoint.GetSharedLightData());
  // The centre lies 3 units past the far plane with radius 2, so 1.5 radii. The fade is 0.5 there
  // and nothing is left at 2 radii, where the light above is dropped. The tolerance covers
  // rounding in the extracted plane.
  EXPECT_NEAR(set.lights[4].fade, 0.5f, 2e-3f);  // the far plane as extracted from the matrix
  EXPECT_FALSE(set.lights[4].visible);
  EXPECT_EQ(set.lights[4].screenRect, Rectf(0, 0, 0, 0));
  EXPECT_EQ(set.lights[0].screenRect, Rectf(0, 0, 1, 1));
  // Every record holds one reference to its light's record.
  EXPECT_EQ(sun.GetSharedLightData()->GetRefCount(), 2);
  set.Clear();
  EXPECT_EQ(sun.GetSharedLightData()->GetRefCount(), 1);
}

// Both lights sit in plain view at the same spot, so only their lightmapping decides. Baked-only
// light is already in the lightmap and is left out; the mixed one stays in the set but is
// invisible with an empty rectangle.
TEST_F(LightWorld, BakedLightsAreLeftOutOrMadeInvisible) {
  Light& bakedOnly = MakeLight("baked", kLightPoint, Vector3f(0, 0, -10));
  bakedOnly.SetLightmapping(kLightmappingBakedOnly);
  bakedOnly.SetActuallyLightmapped(true);
  Light& both = MakeLight("both", kLightPoint, Vector3f(0, 0, -10));
  both.SetLightmapping(kLightmappingBakedAndRealtime);
  both.SetActuallyLightmapped(true);
  CulledLightSet set;
  CullLights(ParamsLookingDownMinusZ(), set);  // shadow distance 0: no shadows can be seen
  ASSERT_EQ(set.lights.size(), 1u);
  EXPECT_EQ(set.lights[0].light, both.GetSharedLightData());
  EXPECT_EQ(set.lights[0].lightmapState, 1);
  EXPECT_FALSE(set.lights[0].visible);
  EXPECT_EQ(set.lights[0].screenRect, Rectf(0, 0, 0, 0));
}

TEST_F(LightWorld, PointLightScreenRectanglesMatchNumpy) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  struct Case {
    Vector3f position;
    float range;
  };
  // For the first case the cube's near face is at depth 8, so its half width on screen is 2 / (8 x
  // tan 25°) = 0.536, giving x = 0.232 and width 0.536. The last cube reaches behind the camera,
  // where projecting its corners without clipping would give wrong signs.
  const Case cases[] = {{Vector3f(0, 0, -10), 2.0f}, {Vector3f(3, -2, -8), 1.5f}, {Vector3f(-6, 5, -20), 4.0f},
                        {Vector3f(0, 0, -1), 3.0f}};
  const LightCullParams params = ParamsLookingDownMinusZ(50.0f);
  std::ostringstream input;
  // Nine significant digits carry a float through text without loss, so both sides start from the
  // same matrix.
  input.precision(9);
  // The elements go out in storage order, column by column, which is why the script transposes
  // after its reshape.
  for (int i = 0; i < 16; ++i) input << params.worldToClip[i] << " ";
  input << "\n";
  std::vector<Rectf> ours;
  for (const Case& c : cases) {
    SharedLightData light(kMemDefault);
    light.m_Type = kLightPoint;
    light.m_Range = c.range;
    // The translation alone places the light, as this record has no game object to take a position
    // from.
    light.m_LocalToWorld.SetTranslate(c.position);
    Rectf rect(0, 0, 0, 0);
    ASSERT_TRUE(CalculateLightScreenRect(params, light, rect));
    ours.push_back(rect);
    input << c.position.x << " " << c.position.y << " " << c.position.z << " " << c.range << "\n";
  }
  // The cube's corners clipped by the shifted near plane, projected and clamped.
  const char* script = R"(
import sys, itertools
import numpy as np
lines = sys.stdin.read().split('\n')
m = np.array([float(v) for v in lines[0].split()], dtype=np.float64).reshape(4, 4).T
near = 0.3
for line in lines[1:]:
    if not line.strip(): continue
    x, y, z, r = (float(v) for v in line.split())
    c = np.array([x, y, z])
    plane_d = near + 1e-4 * (r + near)
    pts = []
    corners = [c + np.array(s) * r for s in itertools.product((-1, 1), repeat=3)]
    edges = [(a, b) for a in range(8) for b in range(a + 1, 8) if bin(a ^ b).count('1') == 1]
    inside = [p for p in corners if -p[2] >= plane_d]
    pts += inside
    for a, b in edges:
        pa, pb = corners[a], corners[b]
        da, db = -pa[2] - plane_d, -pb[2] - plane_d
        if (da < 0) != (db < 0):
            t = da / (da - db)
            pts.append(pa + (pb - pa) * t)
    clip = [m @ np.append(p, 1.0) for p in pts]
    ndc = np.array([[q[0] / q[3], q[1] / q[3]] for q in clip])
    lo = np.clip(ndc.min(axis=0), -1, 1)
    hi = np.clip(ndc.max(axis=0), -1, 1)
    print((lo[0] + 1) / 2, (lo[1] + 1) / 2, (hi[0] - lo[0]) / 2, (hi[1] - lo[1]) / 2)
)";
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(script, input.str(), &lines));
  // The script prints one line for each case, so equal sizes let the loop pair them by index.
  ASSERT_EQ(lines.size(), ours.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    std::istringstream s(lines[i]);
    float x, y, w, h;
    s >> x >> y >> w >> h;
    EXPECT_NEAR(ours[i].x, x, 1e-4f) << i;
    EXPECT_NEAR(ours[i].y, y, 1e-4f) << i;
    EXPECT_NEAR(ours[i].width, w, 1e-4f) << i;
    EXPECT_NEAR(ours[i].height, h, 1e-4f) << i;
  }
}

// Render settings.

class RenderSettingsTest : public LightWorld {
 protected:
  // The base set-up comes first, as the settings class must be started before an object of it can
  // be made. The null device is installed before the settings exist, so what they write lands
  // where the tests can read it.
  void SetUp() override {
    LightWorld::SetUp();
    device = new NullGfxDevice();
    previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    SetGfxDevice(device);
    settings = NewRegisteredObject<RenderSettings>();
    settings->Reset();
  }
  void TearDown() override {
    // The earlier device is put back before this one is deleted, so the global never points at
    // freed memory. The base teardown runs last because it may shut down the class that the
    // settings object belongs to.
    SetGfxDevice(previous);
    delete device;
    DestroySingleObject(settings);
    LightWorld::TearDown();
  }
  Vector4f Vec(int slot) const { return device->GetBuiltinParamValues().vectors[slot]; }

  NullGfxDevice* device = nullptr;
  GfxDevice* previous = nullptr;
  RenderSettings* settings = nullptr;
};

TEST_F(RenderSettingsTest, FogVectorsAndKeywordsMatchNumpy) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  struct Case {
    bool on;
    int32_t mode;
    float density, start, end;
  };
  // With fog off, the mode 1 in the first row must count as mode 0. The second row gives linear
  // terms -1 / 100 = -0.01 and 110 / 100 = 1.1. In the third the span is 0.00005, below the 0.0001
  // limit, so both terms become 0 instead of very large.
  const Case cases[] = {{false, 1, 0.5f, 1, 2}, {true, 1, 0.02f, 10, 110}, {true, 1, 0.02f, 5, 5.00005f},
                        {true, 2, 0.3f, 0, 300}, {true, 3, 0.01f, 0, 300}};
  std::ostringstream input;
  for (const Case& c : cases) input << c.on << " " << c.mode << " " << c.density << " " << c.start << " " << c.end << "\n";
  const char* script = R"(
import sys
import numpy as np
f = np.float32
for line in sys.stdin.read().split('\n'):
    if not line.strip(): continue
    on, mode, density, start, end = line.split()
    mode = int(mode) if on == '1' else 0
    density, start, end = f(density), f(start), f(end)
    if mode == 0:
        v = [10000, 20000, 0, 0, 0, 0, 0]
    else:
        d = f(end - start)
        z, w = (f(-1) / d, end / d) if mode == 1 and abs(d) > f(0.0001) else (0, 0)
        v = [start, end, density, density * f(1.2011224), density * f(1.442695), z, w]
    print(mode, ' '.join('%.9g' % x for x in v))
)";
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(script, input.str(), &lines));
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    settings->m_Fog = cases[i].on;
    settings->m_FogMode = cases[i].mode;
    settings->m_FogDensity = cases[i].density;
    settings->m_LinearFogStart = cases[i].start;
    settings->m_LinearFogEnd = cases[i].end;
    settings->ApplyFog();
    std::istringstream s(lines[i]);
    int mode;
    float start, end, density, p0, p1, p2, p3;
    s >> mode >> start >> end >> density >> p0 >> p1 >> p2 >> p3;
    EXPECT_EQ(Vec(79), Vector4f(start, start, start, start)) << i;
    EXPECT_EQ(Vec(80), Vector4f(end, end, end, end)) << i;
    EXPECT_EQ(Vec(81), Vector4f(density, density, density, density)) << i;
    EXPECT_FLOAT_EQ(Vec(83).x, p0) << i;
    EXPECT_FLOAT_EQ(Vec(83).y, p1) << i;
    EXPECT_FLOAT_EQ(Vec(83).z, p2) << i;
    EXPECT_FLOAT_EQ(Vec(83).w, p3) << i;
    const ShaderKeywordSet& keywords = GetDefaultPassContext().keywords;
    // Modes 1, 2 and 3 map to keywords 20, 21 and 22, and mode 0 to none of them. As the rows run
    // on one device in turn, this also checks that the keyword of the previous mode is switched
    // off.
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(keywords.IsEnabled(19 + k), k == mode) << i << " keyword " << k;
  }
  // The fog factor takes the squared exponential whatever the mode.
  settings->m_Fog = true;
  settings->m_FogMode = 1;
  settings->m_FogDensity = 0.1f;
  // Density 0.1 times distance 10 is 1, and its square is 1, hence 1 - exp(-1), about 0.632.
  EXPECT_FLOAT_EQ(settings->CalcFogFactor(10.0f), 1.0f - std::exp(-1.0f));
  settings->SetUseFog(false);
  EXPECT_EQ(settings->CalcFogFactor(10.0f), 0.0f);
}

TEST_F(RenderSettingsTest, FlatAmbientGivesOnlyTheConstantTermsAndSkyboxModeCopiesTheProbe) {
  settings->m_AmbientMode = kAmbientFlat;
  // Pure red makes the expected array simple: the constant term of red is the only one that is not
  // 0, and the value 1 is the same in gamma and linear space.
  settings->m_AmbientSkyColor = ColorRGBAf(1, 0, 0, 1);
  settings->UpdateAmbientProbe();
  for (int i = 0; i < 27; ++i) EXPECT_EQ(settings->m_AmbientProbeInUse.sh[i], i == 0 ? 1.0f : 0.0f) << i;
  // Skybox mode without a material is computed as flat; custom mode copies the stored probe.
  settings->m_AmbientMode = kAmbientSkybox;
  settings->UpdateAmbientProbe();
  EXPECT_EQ(settings->m_AmbientProbeInUse.sh[0], 1.0f);
  // A ramp gives each coefficient its own value; the last one, 26, could not come from the flat
  // calculation, which leaves 0 there.
  for (int i = 0; i < 27; ++i) settings->m_AmbientProbe.sh[i] = static_cast<float>(i);
  settings->m_AmbientMode = kAmbientCustom;
  settings->UpdateAmbientProbe();
  EXPECT_EQ(settings->m_AmbientProbeInUse.sh[26], 26.0f);
}

TEST_F(RenderSettingsTest, HaloAndFlareUpdatesOfAnUnknownKindChangeNothing) {
  EffectLog effects;
  gEffects = &effects;
  LightEffectHooks hooks;
  hooks.addHalo = [] { return 1; };
  hooks.updateHalo = [](int32_t, const Vector3f&, uint32_t, uint32_t, const SharedLightData&, float) {
    gEffects->events.push_back("halo");
  };
  SetLightEffectHooks(hooks);
  Light& light = MakeLight("light", kLightPoint);
  light.SetDrawHalo(true);
  // Turning the halo on has already sent an update of its own, which must not be counted with
  // those of the calls below.
  effects.events.clear();
  settings->UpdateLightHalosAndFlares(3);
  EXPECT_TRUE(effects.events.empty());
  settings->UpdateLightHalosAndFlares(1);
  EXPECT_EQ(effects.events.size(), 1u);
  SetLightEffectHooks(LightEffectHooks{});
  light.SetEnabled(false);
  gEffects = nullptr;
}

TEST_F(RenderSettingsTest, ASceneWithoutSettingsReadsTheResetValuesAndSwitchingToItAppliesThem) {
  // The fixture's settings object exists at this point but is not the active scene's, so the
  // getter below has to return the fallback.
  ASSERT_EQ(GetRenderSettingsPtr(), nullptr);
  const RenderSettings& fallback = GetRenderSettings();
  EXPECT_FALSE(fallback.m_Fog);
  EXPECT_FLOAT_EQ(fallback.m_HaloStrength, 0.5f);
  EXPECT_FLOAT_EQ(fallback.m_FogDensity, 0.01f);
  EXPECT_EQ(fallback.m_AmbientSkyColor, ColorRGBAf(0.212f, 0.227f, 0.259f, 1.0f));
  // Fog left on by the previous scene goes off when the active scene has no settings.
  settings->m_Fog = true;
  settings->m_FogMode = 2;
  settings->ApplyFog();
  EXPECT_TRUE(GetDefaultPassContext().keywords.IsEnabled(21));
  // The callback does the work here: no test code calls ApplyFog again. It applies the fallback,
  // so keyword 21 (mode 2) goes off, the fog start becomes the 10000 used for no fog, and the
  // fallback's own ambient probe is computed from its sky colour.
  GetGlobalCallbacks().ActiveSceneChangedCallbacks.Invoke(1, 2);
  EXPECT_FALSE(GetDefaultPassContext().keywords.IsEnabled(21));
  EXPECT_EQ(Vec(79).x, 10000.0f);
  EXPECT_NEAR(fallback.m_AmbientProbeInUse.sh[0], GammaToLinearSpace(0.212f), 1e-6f);
}

}  // namespace

namespace {

// Colours packed into bytes, a stored damaged one among them (a sprite renderer's NaN): each channel is
// clamped to [0, 1] with NaN taking 0, then rounded, so no channel reaches an undefined conversion.
TEST(ColorBytes, ChannelsClampWithNaNAtZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    ColorRGBAf color;
    uint32_t packed;
  };
  // Red is in the lowest byte and alpha in the highest. In the first colour 0.5 x 255 = 127.5
  // rounds up to 0x80, and both NaN channels give 00. In the last, 0.2 gives 51 = 0x33 and 1 / 255
  // gives 01. Infinities clamp like other out-of-range values.
  for (const Case& c : {Case{ColorRGBAf(nan, 0.5f, 1.0f, nan), 0x00FF8000u}, Case{ColorRGBAf(-nan, inf, -inf, 2.0f), 0xFF00FF00u},
                        Case{ColorRGBAf(-0.25f, 0.2f, 1.0f / 255.0f, 1.0f), 0xFF013300u}}) {
    SCOPED_TRACE(::testing::PrintToString(c.packed));
    EXPECT_EQ(ConvertColorToRGBA32(c.color), c.packed);
    // The sprite path has to agree with the general conversion, so both are held to the same
    // packed value.
    EXPECT_EQ(sprite_render::VertexColorIn(c.color, 0), c.packed);
  }
}

}  // namespace
