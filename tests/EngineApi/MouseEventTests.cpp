// The mouse messages' hit tests through the engine assembly, read from the sender's per-kind records: a
// 3D box and a 2D plate straight ahead of a first camera, and a second camera listed after it whose clear
// mode, target texture, place and pixel rectangle decide whether its miss keeps, clears or replaces the
// first one's hits; a frame the GUI marked as using the mouse tests nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineApiTestSupport.h"
#include "Objects/ObjectTestHelpers.h"
#include "OrvexEngine.h"
#include "Physics/PhysicsTestSupport.h"
#include "Physics2D/TestCollider2D.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Settings/InputManager.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "TravikApi.h"
#include "vm/Runtime.h"

using namespace engine_api_test;

namespace {

using HitInfo = OrvexEngine_SendMouseEvents_HitInfo_t;

constexpr int32_t kPhysicsKind = 1;
constexpr int32_t kPhysics2DKind = 2;
constexpr uint32_t kClearSkybox = 1, kClearSolidColor = 2, kClearDepth = 3, kClearNothing = 4;

class QuarterScreen : public ScreenManager {
 public:
  int32_t GetWidth() const override { return 320; }
  int32_t GetHeight() const override { return 200; }
};

OrvexEngine_SendMouseEvents_StaticFields* SenderStatics() {
  TravikClass* sendClass = Class("OrvexEngine", "SendMouseEvents");
  travik::vm::Runtime::RunStaticConstructor(sendClass);
  return static_cast<OrvexEngine_SendMouseEvents_StaticFields*>(sendClass->staticFields);
}

HitInfo* Records(TravikArray* array) { return static_cast<HitInfo*>(TravikArrayElements(array)); }

std::string NameOf(void* wrapper) {
  if (wrapper == nullptr) return "none";
  Object* native = ScriptingObjectToNative<Object>(static_cast<ScriptingObjectPtr>(wrapper));
  return native != nullptr ? native->GetName() : "dead";
}

// "<target> through <camera>", or "none".
std::string Describe(const HitInfo& hit) {
  if (hit.target == nullptr && hit.camera == nullptr) return "none";
  return NameOf(hit.target) + " through " + NameOf(hit.camera);
}

class MouseEventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateCameraManager();
    SetGfxDevice(&m_Device);
    SetScreenManager(new QuarterScreen());
    m_Input = static_cast<InputManager*>(ProduceObject(kClassIDInputManager, 0, kMemBaseObject, CreationMode::Register));
    SetManagerInContext(kManagerSlotInputManager, m_Input);
    // The sender's state is the class's: every test starts from empty records.
    OrvexEngine_SendMouseEvents_StaticFields* statics = SenderStatics();
    for (TravikArray* records : {statics->m_LastHit, statics->m_MouseDownHit, statics->m_CurrentHit})
      for (int i = 0; i < 3; ++i) Records(records)[i] = HitInfo{};
    statics->s_MouseUsed = false;

    m_First = &MakeCamera("first", 0.0f, Vector3f(0, 0, 0));
    m_Second = &MakeCamera("second", 1.0f, Vector3f(0, 0, 0));
    GameObject* box = Make("box", "Transform", "BoxCollider");
    box->GetTransform()->SetLocalPosition(Vector3f(0, 0, 5));
    box->Activate();
    InitializePhysics2DModule(nullptr);
    InitializePhysics2DSettingsClass();
    GameObject* plate = CreateGameObjectWithHideFlags("plate", true, 0, "Transform", nullptr);
    m_Made.push_back(plate);
    plate->GetTransform()->SetPosition(Vector3f(0, 0, 5));
    auto* collider = NewRegisteredObject<TestBoxCollider2D>(kMemPhysics2D);
    plate->AddComponentInternal(collider);
    collider->AfterLoad(4);
    m_Input->mousePosition = {160.0f, 100.0f};
  }
  void TearDown() override {
    OrvexEngine_SendMouseEvents_StaticFields* statics = SenderStatics();
    for (TravikArray* records : {statics->m_LastHit, statics->m_MouseDownHit, statics->m_CurrentHit})
      for (int i = 0; i < 3; ++i) Records(records)[i] = HitInfo{};
    statics->m_Cameras = nullptr;
    for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it) DestroyObjectImmediate(*it, false);
    CleanupPhysics2DSettingsClass();
    CleanupPhysics2DModule(nullptr);
    if (m_Target != nullptr) DestroySingleObject(m_Target);
    SetManagerInContext(kManagerSlotInputManager, nullptr);
    DestroySingleObject(m_Input);
    SetScreenManager(nullptr);
    SetGfxDevice(nullptr);
    DestroyCameraManager();
  }
  GameObject* Make(const char* name, const char* first, const char* second) {
    GameObject* object = CreateGameObjectWithHideFlags(name, false, 0, first, second, nullptr);
    m_Made.push_back(object);
    return object;
  }
  Camera& MakeCamera(const char* name, float depth, const Vector3f& position) {
    GameObject* object = Make(name, "Transform", "Camera");
    object->GetTransform()->SetLocalPosition(position);
    auto* camera = static_cast<Camera*>(object->QueryComponentByExactClassID(kClassIDCamera));
    camera->SetDepth(depth);
    object->Activate();
    return *camera;
  }
  // One frame of the sender; the 3D kind's hover record afterwards (the 2D kind's in Hover2D).
  std::string Frame(int32_t skipTextureCameras = 1) {
    OrvexEngine_SendMouseEvents_DoSendMouseEvents(nullptr, skipTextureCameras, nullptr);
    return Describe(Records(SenderStatics()->m_LastHit)[kPhysicsKind]);
  }
  static std::string Hover2D() { return Describe(Records(SenderStatics()->m_LastHit)[kPhysics2DKind]); }
  void LookAway(Camera& camera) { camera.GetGameObject().GetTransform()->SetLocalPosition(Vector3f(100, 0, 0)); }

  ScopedScriptingManager m_Scripting;
  // The cameras hear their transforms move, so that a camera moved between frames casts from its new place.
  physics_test::ScopedPhysicsMessageTable m_Messages{&Camera::InitializeClass};
  physics_test::ScopedJobSystem m_Jobs{0};
  physics_test::ScopedPhysics m_Physics;
  NullGfxDevice m_Device;
  InputManager* m_Input = nullptr;
  Camera* m_First = nullptr;
  Camera* m_Second = nullptr;
  RenderTexture* m_Target = nullptr;
  std::vector<GameObject*> m_Made;
};

// The later camera misses the box and the plate: a clear of the colour buffer (sky box, solid colour)
// clears each kind's hit, the others leave the first camera's in place; a later camera that hits
// replaces it. The 2D kind follows the same rule on its own record.
TEST_F(MouseEventTest, ALaterCamerasMissClearsTheHitOnlyWhenItClearsColour) {
  struct Case {
    uint32_t clearFlags;
    bool looksAway;
    const char* expected;
  };
  const Case cases[] = {
      {kClearSkybox, true, "none"},
      {kClearSolidColor, true, "none"},
      {kClearDepth, true, "box through first"},
      {kClearNothing, true, "box through first"},
      {kClearDepth, false, "box through second"},
      {kClearSolidColor, false, "box through second"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "clear " << c.clearFlags << (c.looksAway ? " away" : " at the box"));
    m_Second->SetClearFlags(c.clearFlags);
    m_Second->GetGameObject().GetTransform()->SetLocalPosition(c.looksAway ? Vector3f(100, 0, 0) : Vector3f(0, 0, 0));
    const std::string expected = c.expected;
    EXPECT_EQ(expected, Frame());
    const size_t box = expected.find("box");
    EXPECT_EQ(box == std::string::npos ? expected : "plate" + expected.substr(box + 3), Hover2D());
  }
}

// A camera that draws into a texture is left out when the engine asks so (it always does); asked to
// keep it, its miss with a colour clear clears the hit. A camera whose pixel rectangle does not hold the
// pointer is left out too, whatever its clear mode.
TEST_F(MouseEventTest, TextureCamerasAndCamerasAwayFromThePointerAreLeftOut) {
  m_Second->SetClearFlags(kClearSolidColor);
  LookAway(*m_Second);
  m_Target = static_cast<RenderTexture*>(ProduceObject(kClassIDRenderTexture, 0, kMemBaseObject, CreationMode::Register));
  m_Target->SetWidth(320);
  m_Target->SetHeight(200);
  m_Second->SetTargetTexture(m_Target);
  EXPECT_EQ("box through first", Frame(1));
  EXPECT_EQ("none", Frame(0));
  m_Second->SetTargetTexture(nullptr);
  EXPECT_EQ("none", Frame());
  // The right half of the screen only: the pointer at the centre column's left is outside it.
  m_Second->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
  m_Input->mousePosition = {159.0f, 100.0f};
  EXPECT_EQ("box through first", Frame());
  m_Input->mousePosition = {160.0f, 100.0f};
  EXPECT_EQ("none", Frame());
}

// The press record follows the button; a frame after the GUI used the mouse tests nothing, so the hover
// and the release see no hit (the press is released without counting as a click), and the next frame
// tests again.
TEST_F(MouseEventTest, AFrameTheGUIUsedTheMouseForTestsNothing) {
  LookAway(*m_Second);
  m_Second->SetClearFlags(kClearDepth);
  constexpr int32_t kMouse0 = kMouseButtonKeyCode0;
  m_Input->SetKeyState(kMouse0, true);
  EXPECT_EQ("box through first", Frame());
  EXPECT_EQ("box through first", Describe(Records(SenderStatics()->m_MouseDownHit)[kPhysicsKind]));
  m_Input->EndFrame();
  m_Input->SetKeyState(kMouse0, false);
  OrvexEngine_SendMouseEvents_SetMouseMoved(nullptr, nullptr);
  EXPECT_EQ("none", Frame());
  EXPECT_EQ("none", Describe(Records(SenderStatics()->m_MouseDownHit)[kPhysicsKind]));
  EXPECT_FALSE(SenderStatics()->s_MouseUsed);
  m_Input->EndFrame();
  EXPECT_EQ("box through first", Frame());
}

// Once the camera list and the wrappers exist, a frame of hover over the box and the plate (their over
// messages sent to objects without scripts) takes nothing from the engine's allocators or the managed
// heap, through both cameras and both kinds.
TEST_F(MouseEventTest, SteadyFramesAllocateNothing) {
  m_Second->SetClearFlags(kClearDepth);
  LookAway(*m_Second);
  for (int i = 0; i < 3; ++i) ASSERT_EQ("box through first", Frame());
  const HeapState before = HeapState::Now();
  for (int i = 0; i < 200; ++i) Frame();
  const HeapState after = HeapState::Now();
  EXPECT_EQ(before.counts, after.counts);
  EXPECT_EQ(before.bytes, after.bytes);
  EXPECT_EQ(before.collectorTotal, after.collectorTotal);
  EXPECT_EQ("plate through first", Hover2D());
}

}  // namespace
