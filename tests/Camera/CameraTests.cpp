// The camera component: its defaults and load repairs, the pixel rectangle and its rounding rule, the
// explicit and oblique projections, rays, and the display check when it becomes live.
#include <gtest/gtest.h>

#include <cmath>

#include "CameraTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Objects/GameObjects/BehaviourManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "Runtime/Textures/Texture.h"
#include "Textures/TempRenderTextureTestSupport.h"

using namespace camera_test;

namespace {

// Exercises one camera at a time on a 1000 by 500 screen, mostly by changing a setting and reading
// back what the camera derives from it: viewport, aspect, projection, rays or whether it can
// render. MakeCamera activates the game object after attaching the camera, so a camera is already
// registered with the manager, or has refused to be, when a test receives it. Later tests join the
// camera to its surroundings: the display check, the destruction of a target texture and the
// player loop's collection of temporary textures.
class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildRenderingMessageTable(); }
  ScopedScreen screen{1000, 500};
  World world;
};

TEST_F(CameraTest, ANewCameraHasTheStoredDefaults) {
  Camera& camera = world.MakeCamera("c", 0);
  EXPECT_EQ(camera.GetNormalizedViewportRect(), Rectf(0, 0, 1, 1));
  EXPECT_FLOAT_EQ(camera.GetNear(), 0.3f);
  EXPECT_FLOAT_EQ(camera.GetFar(), 1000.0f);
  EXPECT_FLOAT_EQ(camera.GetFov(), 60.0f);
  EXPECT_FLOAT_EQ(camera.GetOrthographicSize(), 5.0f);
  EXPECT_EQ(camera.GetClearFlags(), 1u);
  EXPECT_EQ(camera.GetCullingMask(), 0xFFFFFFFFu);
  EXPECT_EQ(camera.GetRenderingPath(), -1);
  EXPECT_EQ(camera.GetTargetEye(), 3);
  EXPECT_EQ(camera.GetBackgroundColor(), ColorRGBAf(49 / 255.0f, 77 / 255.0f, 121 / 255.0f, 5 / 255.0f));
  // Live and registered, with the screen's aspect.
  EXPECT_TRUE(camera.IsAddedToManager());
  // 1000 / 500, taken from the screen because no aspect was set.
  EXPECT_FLOAT_EQ(camera.GetAspect(), 2.0f);
}

TEST_F(CameraTest, ConsistencyClampsThePathAndTheClipPlanes) {
  struct Case {
    bool orthographic;
    float nearPlane, farPlane;
    int32_t path;
    float expectedNear, expectedFar;
    int32_t expectedPath;
  };
  // The path is held to -1 through 3, so 7 becomes 3 and -5 becomes -1. A near plane of 0.001 is
  // raised to 0.01 in perspective but kept in orthographic, where even -2 is allowed. A far plane
  // that is not beyond the near one moves to near + 0.01: 0.3 gives 0.31, and -2 gives -1.99.
  const Case cases[] = {
      {false, 0.001f, 100.0f, 7, 0.01f, 100.0f, 3},
      {true, 0.001f, 100.0f, -5, 0.001f, 100.0f, -1},
      {false, 0.3f, 0.005f, 1, 0.3f, 0.31f, 1},
      {true, -2.0f, -2.5f, 2, -2.0f, -1.99f, 2},
  };
  for (const Case& c : cases) {
    // A new camera for each case, so no repaired value carries over into the next.
    Camera& camera = world.MakeCamera("c", 0);
    camera.SetOrthographic(c.orthographic);
    camera.SetNear(c.nearPlane);
    camera.SetFar(c.farPlane);
    camera.SetRenderingPath(c.path);
    camera.CheckConsistency();
    EXPECT_FLOAT_EQ(camera.GetNear(), c.expectedNear);
    EXPECT_FLOAT_EQ(camera.GetFar(), c.expectedFar);
    EXPECT_EQ(camera.GetRenderingPath(), c.expectedPath);
  }
}

TEST(CameraPixelRules, RectfToPixelRectRoundsEdgesNotSizes) {
  struct Case {
    Rectf in;
    RectInt out;
  };
  // Both edges are rounded and the size is their difference. In the first case x runs from 10.4 to
  // 30.6, which rounds to 10 and 31, so the width is 21 although 20.2 alone would round to 20. In
  // y, 10.6 to 16.1 becomes 11 to 16, a height of 5.
  const Case cases[] = {
      {{10.4f, 10.6f, 20.2f, 5.5f}, {10, 11, 21, 5}},
      {{0, 0, 1000, 500}, {0, 0, 1000, 500}},
      {{-1.6f, -0.4f, 3.0f, 0.2f}, {-2, 0, 3, 0}},
      // A far edge below 0 reaches 0, whatever the size.
      {{-10.0f, -10.0f, 2.0f, 2.0f}, {-10, -10, 10, 10}},
  };
  for (const Case& c : cases) {
    const RectInt r = RectfToPixelRect(c.in);
    EXPECT_EQ(r, c.out) << c.in.x << " " << c.in.y << " -> " << r.x << " " << r.y << " " << r.width << " " << r.height;
  }
}

TEST_F(CameraTest, TheViewportIsClippedToTheTargetAndGivesTheAspect) {
  Camera& camera = world.MakeCamera("c", 0);
  // The rectangle asks for 0.5 to 1.5 of the width and is cut at 1, leaving pixels 500 to 1000. A
  // 500 by 500 area gives the aspect 1.
  camera.SetNormalizedViewportRect(Rectf(0.5f, 0, 1, 1));
  EXPECT_EQ(camera.GetScreenViewportRect(), Rectf(500, 0, 500, 500));
  EXPECT_FLOAT_EQ(camera.GetAspect(), 1.0f);
  // An empty viewport: the aspect falls back to 1 and the camera cannot render.
  camera.SetNormalizedViewportRect(Rectf(0, 0, 1, 0));
  EXPECT_FLOAT_EQ(camera.GetAspect(), 1.0f);
  EXPECT_FALSE(camera.CanRender());
  // An explicit aspect stops following the rectangle.
  camera.SetAspect(1.5f);
  // The full rectangle would give an aspect of 2, so 1.5 shows that the explicit value holds.
  camera.SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
  EXPECT_FLOAT_EQ(camera.GetAspect(), 1.5f);
}

TEST_F(CameraTest, WithoutACameraThePixelRectIsTheScreen) {
  EXPECT_EQ(GetCameraOrScreenPixelRect(nullptr), Rectf(0, 0, 1000, 500));
  Camera& camera = world.MakeCamera("c", 0);
  // The rectangle is given in fractions of the screen: y = 0.5 * 500 = 250, and the size is 500 by
  // 250.
  camera.SetNormalizedViewportRect(Rectf(0, 0.5f, 0.5f, 0.5f));
  EXPECT_EQ(GetCameraOrScreenPixelRect(&camera), Rectf(0, 250, 500, 250));
}

// The settings build up through this test: one is broken, checked and then repaired or made
// irrelevant before the next, so that each refusal has a single cause.
TEST_F(CameraTest, CanRenderRefusesDegenerateSettings) {
  Camera& camera = world.MakeCamera("c", 0);
  EXPECT_TRUE(camera.CanRender());
  // The far plane now lies in front of the default near plane of 0.3.
  camera.SetFar(0.2f);
  EXPECT_FALSE(camera.CanRender());
  camera.SetFar(100.0f);
  camera.SetFov(0.0f);
  EXPECT_FALSE(camera.CanRender());
  // The field of view is still 0 here; an orthographic camera does not use it and can render
  // again.
  camera.SetOrthographic(true);
  EXPECT_TRUE(camera.CanRender());
  camera.SetOrthographicSize(0.0f);
  EXPECT_FALSE(camera.CanRender());
  camera.SetOrthographicSize(1.0f);
  // Starting at the right edge, the rectangle has no width left once it is clipped to the target.
  camera.SetNormalizedViewportRect(Rectf(1.0f, 0, 1, 1));
  EXPECT_FALSE(camera.CanRender());
}

TEST_F(CameraTest, AnExplicitPerspectiveGivesItsOwnNearAndFar) {
  Camera& camera = world.MakeCamera("c", 0);
  Matrix4x4f projection;
  projection.SetPerspective(50.0f, 1.25f, 0.5f, 200.0f);
  camera.SetProjectionMatrix(projection);
  // The effective planes are worked out from the matrix, while GetNear still returns the stored
  // 0.3.
  EXPECT_NEAR(camera.GetEffectiveNearPlane(), 0.5f, 1e-5f);
  EXPECT_NEAR(camera.GetEffectiveFarPlane(), 200.0f, 200.0f * 1e-5f);
  EXPECT_FLOAT_EQ(camera.GetNear(), 0.3f);
  // The non-oblique projection for another near plane keeps the frustum's edges.
  Matrix4x4f other;
  camera.GetNonObliqueProjectionForNear(other, 2.0f);
  Matrix4x4f expected;
  // The field of view and aspect come from the explicit matrix, but the far plane is the camera's
  // stored 1000, not the matrix's 200.
  expected.SetPerspective(50.0f, 1.25f, 2.0f, 1000.0f);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(other[i], expected[i], 1e-4f) << i;
}

TEST_F(CameraTest, AnObliqueProjectionKeepsTheStraightOneAndForcesForward) {
  Camera& camera = world.MakeCamera("c", 0);
  Matrix4x4f straight;
  straight.SetPerspective(60.0f, 2.0f, 1.0f, 100.0f);
  // The straight projection goes in before the oblique one, so the camera has a straight one to
  // keep.
  camera.SetProjectionMatrix(straight);
  Matrix4x4f oblique = straight;
  // This element is 0 in a symmetric perspective; a value here tilts the near plane, which makes
  // the projection oblique.
  oblique.Get(2, 0) = 0.25f;
  camera.SetProjectionMatrix(oblique);
  Matrix4x4f nonOblique;
  camera.GetNonObliqueProjectionForNear(nonOblique, 1.0f);
  // The tilt is gone, while the horizontal scale still matches the straight matrix.
  EXPECT_NEAR(nonOblique.Get(2, 0), 0.0f, 1e-6f);
  EXPECT_NEAR(nonOblique.Get(0, 0), straight.Get(0, 0), 1e-5f);
  // Deferred shading is asked for by name, yet the path resolves to forward while the oblique
  // projection is in place.
  camera.SetRenderingPath(Camera::kPathDeferredShading);
  EXPECT_EQ(camera.ResolveRenderingPath(), Camera::kPathForward);
}

TEST_F(CameraTest, RaysThroughTheCentreFollowTheViewDirection) {
  Camera& camera = world.MakeCamera("c", 0);
  const Rectf r = camera.GetScreenViewportRect();
  const Vector2f centre(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
  Ray ray = camera.ScreenPointToRay(centre);
  EXPECT_NEAR(ray.m_Direction.x, 0.0f, 1e-5f);
  EXPECT_NEAR(ray.m_Direction.y, 0.0f, 1e-5f);
  EXPECT_NEAR(ray.m_Direction.z, 1.0f, 1e-5f);
  // The ray starts on the near plane, not at the camera, which stands at the origin.
  EXPECT_NEAR(ray.m_Origin.z, 0.3f, 1e-4f);
  camera.SetOrthographic(true);
  // Orthographic rays are parallel, so pixels near the corners must give the same direction as the
  // centre.
  for (const Vector2f& p : {Vector2f(0, 0), Vector2f(999, 10), centre}) {
    ray = camera.ScreenPointToRay(p);
    EXPECT_NEAR(ray.m_Direction.z, 1.0f, 1e-6f);
    EXPECT_NEAR(ray.m_Direction.x, 0.0f, 1e-6f);
  }
  // A degenerate projection gives the ray from the camera position along +z.
  Matrix4x4f zero;
  // An all-zero matrix has no inverse, so neither the ray nor the screen point can be computed and
  // both calls return their fallback values.
  for (float& v : zero.m_Data) v = 0.0f;
  camera.SetProjectionMatrix(zero);
  ray = camera.ScreenPointToRay(centre);
  EXPECT_EQ(ray.m_Direction, Vector3f(0, 0, 1));
  EXPECT_EQ(camera.WorldToScreenPoint(Vector3f(1, 2, 3)), Vector3f(0, 0, 0));
}

TEST_F(CameraTest, MovingTheTransformRebuildsTheViewMatrix) {
  Camera& camera = world.MakeCamera("c", 0);
  // The z of a screen point is the distance along the view direction. This first call also makes
  // the camera use its view matrix before the move, so a stale matrix would show up below as 10
  // instead of 10 - 4 = 6.
  EXPECT_NEAR(camera.WorldToScreenPoint(Vector3f(0, 0, 10)).z, 10.0f, 1e-4f);
  camera.GetGameObject().GetTransform()->SetPosition(Vector3f(0, 0, 4));
  EXPECT_NEAR(camera.WorldToScreenPoint(Vector3f(0, 0, 10)).z, 6.0f, 1e-4f);
}

TEST_F(CameraTest, ACameraForADisplayThatDoesNotExistDisablesItself) {
  // Display 1 on a one-display device, and a negative index as a file may store it.
  for (const int32_t display : {1, -1, -7}) {
    Camera& camera = world.MakeCamera("c", 0, display);
    EXPECT_FALSE(camera.GetEnabled()) << display;
    EXPECT_FALSE(camera.IsAddedToManager()) << display;
  }
  // The three cameras still exist in the world, but none of them is counted by the manager.
  EXPECT_EQ(GetCameraManager()->GetCameraCount(), 0);
  Camera& shown = world.MakeCamera("c", 0, 0);
  EXPECT_TRUE(shown.GetEnabled());
  EXPECT_EQ(GetCameraManager()->GetCameraCount(), 1);
}

TEST_F(CameraTest, CopyFromTakesTheSettingsButNotHDR) {
  Camera& source = world.MakeCamera("a", 3);
  Camera& copy = world.MakeCamera("b", 0);
  // The copy starts without HDR, so turning it on in the source shows that this setting is left
  // out.
  source.SetHDR(true);
  source.SetFov(35.0f);
  source.SetCullingMask(0x5);
  source.GetGameObject().GetTransform()->SetPosition(Vector3f(1, 2, 3));
  copy.CopyFrom(source);
  EXPECT_FALSE(copy.GetHDR());
  EXPECT_FLOAT_EQ(copy.GetFov(), 35.0f);
  EXPECT_EQ(copy.GetCullingMask(), 0x5u);
  // The depth of 3 was given to MakeCamera. It comes across with the settings, as does the
  // transform's position.
  EXPECT_FLOAT_EQ(copy.GetDepth(), 3.0f);
  EXPECT_EQ(copy.GetGameObject().GetTransform()->GetPosition(), Vector3f(1, 2, 3));
}

TEST_F(CameraTest, DestroyingItsTargetTextureLeavesTheCameraDrawingToTheScreen) {
  // Connects the destruction of render textures to the cameras that use them. The table is global,
  // so it is taken out again at the end of the test.
  SetRenderTextureCameraHooks(&CameraRenderTextureHookTable());
  Camera& drawing = world.MakeCamera("a", 0);
  Camera& other = world.MakeCamera("b", 0);
  auto* target = static_cast<RenderTexture*>(ProduceObject(kClassIDRenderTexture, 0, kMemBaseObject, CreationMode::Register));
  auto* kept = static_cast<RenderTexture*>(ProduceObject(kClassIDRenderTexture, 0, kMemBaseObject, CreationMode::Register));
  drawing.SetTargetTextureID(target->GetInstanceID());
  other.SetTargetTextureID(kept->GetInstanceID());
  LogCapture log;
  DestroySingleObject(target);
  EXPECT_TRUE(log.Contains("Releasing render texture that is set as Camera.targetTexture!"));
  EXPECT_EQ(drawing.GetTargetTextureID(), 0);
  // Just the camera whose target was destroyed is reset; the other keeps its own texture until
  // that one goes too.
  EXPECT_EQ(other.GetTargetTextureID(), kept->GetInstanceID());
  DestroySingleObject(kept);
  EXPECT_EQ(other.GetTargetTextureID(), 0);
  SetRenderTextureCameraHooks(nullptr);
}

// Headless frames that get and release temporaries of changing sizes: each size is reused while it is
// asked for and destroyed 16 collections after its last release, so the frames leave no texture.
TEST_F(CameraTest, TheFrameLoopCollectsTemporaryRenderTextures) {
  using texture_test::RenderTextureCount;
  texture_test::TempRenderTextureScope textures;
  // Created before the first PlayerLoop call and destroyed after the last one.
  CreateBehaviourManagers();
  const size_t before = RenderTextureCount();
  TempRenderTexturePool& pool = textures.Pool();
  size_t most = 0;
  for (int frame = 0; frame < 100; ++frame) {
    // The side goes 16, 32, 64 and back to 16 at frame 30. A size then rests for 20 frames, longer
    // than the 16 collections a free texture survives, so it is made anew when its turn returns.
    const int side = 16 << (frame / 10 % 3);  // a new size every ten frames
    RenderTexture* a = pool.GetTempBuffer(side, side, 0, 0, kTempBufferLazyCreation, 0, 1);
    RenderTexture* b = pool.GetTempBuffer(side, side, 1, 0, kTempBufferLazyCreation, 0, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Both are held at once and released before the loop runs, so the pool needs two textures per
    // size and has both free when it collects.
    pool.ReleaseTempBuffer(a);
    pool.ReleaseTempBuffer(b);
    PlayerLoop();
    // Counted after the collection. At frame 20 the size 16 textures, last released in frame 9,
    // have been through 11 collections and still exist beside sizes 32 and 64, which makes the
    // peak of six.
    most = std::max(most, RenderTextureCount() - before);
  }
  EXPECT_LE(most, 6u);  // two per size, for at most three sizes alive at once
  // No size is requested now, so 16 more frames are enough to age out even the textures released
  // in the last frame.
  for (int frame = 0; frame < 16; ++frame) PlayerLoop();
  EXPECT_EQ(RenderTextureCount(), before);
  EXPECT_EQ(pool.GetFreeCount(), 0u);
  DestroyBehaviourManagers();
}

}  // namespace
