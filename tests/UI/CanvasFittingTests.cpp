// Root screen-space canvases on game objects: an overlay canvas fitted to the screen when its scale
// factor changes, and a camera canvas fitted to its camera's view and placed in front of it.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/UI/Canvas.h"

namespace {

// Fits screen-space canvases against a fixed screen of 1136 by 640 and checks the resulting rect
// transforms. The fixture installs that screen before a test makes its objects and removes it
// after they are destroyed. The tests write the render mode straight into its field, then call
// SetScaleFactor, which does the fitting; following the camera is checked through a separate call
// to PlaceInFrontOfCamera.
class Screen1136x640 : public ScreenManager {
 public:
  int32_t GetWidth() const override { return 1136; }
  int32_t GetHeight() const override { return 640; }
};

class CanvasFitting : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GetScreenManagerPtr(), nullptr);
    SetScreenManager(new Screen1136x640());
  }
  void TearDown() override {
    for (GameObject* g : m_Objects) DestroyObjectImmediate(g, true);
    SetScreenManager(nullptr);
  }
  GameObject& Make(const char* name, const char* transform, const char* component) {
    GameObject* g = CreateGameObjectWithHideFlags(name, true, 0, transform, component, nullptr);
    m_Objects.push_back(g);
    return *g;
  }
  std::vector<GameObject*> m_Objects;
};

// The tolerance is relative for components above 1 and absolute below: 1e-4 for a wanted 0.36, but
// 0.01 for a wanted 100.
void ExpectVector(const Vector3f& got, const Vector3f& want) {
  EXPECT_NEAR(got.x, want.x, 1e-4f * std::max(1.0f, std::fabs(want.x)));
  EXPECT_NEAR(got.y, want.y, 1e-4f * std::max(1.0f, std::fabs(want.y)));
  EXPECT_NEAR(got.z, want.z, 1e-4f * std::max(1.0f, std::fabs(want.z)));
}

TEST_F(CanvasFitting, AnOverlayCanvasCoversTheScreenAtItsScaleFactor) {
  GameObject& g = Make("overlay", "RectTransform", "Canvas");
  auto* canvas = g.QueryComponent<Canvas>();
  auto* rect = AsRectTransform(g.GetTransform());
  ASSERT_TRUE(canvas && rect);
  // Tilted beforehand so that the identity rotation read below can only come from the fitting.
  rect->SetRotation(Quaternionf(0.0f, 0.0f, std::sin(0.3f), std::cos(0.3f)));
  canvas->m_RenderMode = Canvas::kScreenSpaceOverlay;
  canvas->SetScaleFactor(2.0f);
  EXPECT_EQ(rect->GetAnchorMin(), Vector2f(0.0f, 0.0f));
  EXPECT_EQ(rect->GetAnchorMax(), Vector2f(0.0f, 0.0f));
  EXPECT_EQ(rect->GetPivot(), Vector2f(0.5f, 0.5f));
  // The screen divided by the factor: 1136 / 2 by 640 / 2. Scaled by 2 in x and y, the rect covers
  // the full screen again.
  EXPECT_EQ(rect->GetSizeDelta(), Vector2f(568.0f, 320.0f));
  EXPECT_EQ(rect->GetLocalScale(), Vector3f(2.0f, 2.0f, 1.0f));
  // The middle of the screen in pixels, as the anchors lie at the corner and the pivot in the
  // centre. It equals the size above just because the factor is 2.
  EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(568.0f, 320.0f));
  const Quaternionf rotation = rect->GetRotation();
  EXPECT_EQ(rotation.z, 0.0f);
  EXPECT_EQ(rotation.w, 1.0f);
  // A world-space canvas is left as it is.
  canvas->m_RenderMode = Canvas::kWorldSpace;
  canvas->SetScaleFactor(4.0f);
  // Fitting at factor 4 would have given 284 by 160.
  EXPECT_EQ(rect->GetSizeDelta(), Vector2f(568.0f, 320.0f));
}

TEST_F(CanvasFitting, ACameraCanvasFitsTheViewAndSitsInFrontOfTheCamera) {
  GameObject& eye = Make("eye", "Transform", "Camera");
  auto* camera = eye.QueryComponent<Camera>();
  ASSERT_NE(camera, nullptr);
  camera->SetFov(60.0f);
  // Quaternions take half the angle, so this is a turn of 0.5 radians about y.
  const Quaternionf turn(0.0f, std::sin(0.25f), 0.0f, std::cos(0.25f));
  eye.GetTransform()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
  eye.GetTransform()->SetRotation(turn);

  GameObject& g = Make("camera canvas", "RectTransform", "Canvas");
  auto* canvas = g.QueryComponent<Canvas>();
  auto* rect = AsRectTransform(g.GetTransform());
  canvas->m_RenderMode = Canvas::kScreenSpaceCamera;
  // The camera is held by instance ID, not by pointer, which lets the canvas notice later that it
  // is gone.
  canvas->m_Camera.SetInstanceID(camera->GetInstanceID());
  ASSERT_EQ(canvas->GetRenderMode(), Canvas::kScreenSpaceCamera);
  canvas->SetScaleFactor(2.0f);
  const Rectf view = camera->GetScreenViewportRect();
  // The view's height at distance 100 is 2 x 100 x tan(30 degrees), about 115.47 units. Divided by
  // the view's pixel height and multiplied by the factor 2, that gives the scale: about 0.361 for
  // a view 640 high.
  const float c = 200.0f * std::tan(60.0f * 0.5f / 360.0f * 2.0f * 3.1415927f) / view.height * 2.0f;
  ExpectVector(rect->GetLocalScale(), Vector3f(c, c, c));
  EXPECT_EQ(rect->GetSizeDelta(), Vector2f(view.width / 2.0f, view.height / 2.0f));

  canvas->PlaceInFrontOfCamera();
  // 100 units along the camera's own forward axis, the same distance the scale was worked out for;
  // at another distance the canvas would not fill the view.
  ExpectVector(rect->GetPosition(), Vector3f(1.0f, 2.0f, 3.0f) + RotateVectorByQuat(turn, Vector3f(0.0f, 0.0f, 100.0f)));
  const Quaternionf placed = rect->GetRotation();
  EXPECT_NEAR(placed.y, turn.y, 1e-6f);
  EXPECT_NEAR(placed.w, turn.w, 1e-6f);

  // A camera below the canvas is not followed.
  eye.GetTransform()->SetParent(rect, true);
  const Vector3f before = rect->GetPosition();
  eye.GetTransform()->SetPosition(Vector3f(50.0f, 0.0f, 0.0f));
  canvas->PlaceInFrontOfCamera();
  EXPECT_EQ(rect->GetPosition(), before);
  // Detached again, so that the camera destroyed next is no longer part of the canvas's hierarchy.
  eye.GetTransform()->SetParent(nullptr, true);

  // Without its camera the canvas counts as an overlay and is fitted to the screen.
  DestroyObjectImmediate(&eye, true);
  // The eye was made first and is therefore the front entry; left in, TearDown would destroy it
  // twice.
  m_Objects.erase(m_Objects.begin());
  // The getter gives the effective mode: the field still says camera, but the ID no longer leads
  // to one.
  EXPECT_EQ(canvas->GetRenderMode(), Canvas::kScreenSpaceOverlay);
  canvas->SetScaleFactor(1.0f);
  EXPECT_EQ(rect->GetSizeDelta(), Vector2f(1136.0f, 640.0f));
  EXPECT_EQ(rect->GetLocalScale(), Vector3f(1.0f, 1.0f, 1.0f));
}

}  // namespace
