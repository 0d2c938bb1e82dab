// The camera, compute-buffer, resource, text-asset and sprite natives, called through the engine
// assembly's wrappers the way compiled scripts call them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "EngineApiTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Objects/ObjectTestHelpers.h"
#include "OrvexEngine.h"
#include "Physics2D/TestCollider2D.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraBindings.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/GfxDevice/ComputeBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"

using namespace engine_api_test;

namespace {

// Tag number the main-camera lookup matches. Cameras the tests make with tag 0 are passed over by
// it.
constexpr uint16_t kMainCameraTag = 5;

// Gives the managed type object for a class, the form in which Resources.Load takes its type
// argument.
TravikObject* TypeOf(const char* namespaceName, const char* name) {
  return ScriptingClassGetSystemType(Class(namespaceName, name));
}

// Fixture for tests that need live cameras. It puts up a camera manager and a null graphics device
// for each test and destroys every camera made through MakeCamera afterwards. m_Scripting is
// declared first, so it is constructed before the other members and outlives them.
class CameraBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateCameraManager();
    SetGfxDevice(&m_Device);
  }
  void TearDown() override {
    // The objects go first, while the device and the camera manager their cameras work with still
    // exist; the rest is undone in the reverse order of SetUp.
    for (GameObject* object : m_Made) DestroyObjectImmediate(object, false);
    SetGfxDevice(nullptr);
    DestroyCameraManager();
  }
  // Builds a game object with a transform and a camera, sets its tag and enabled state while it is
  // still inactive, and only then activates it. A camera made with enabled false is therefore
  // never active and enabled at once, so it does not enter the manager's lists on the way.
  Camera& MakeCamera(const char* name, uint16_t tag, bool enabled) {
    // The component names are a variadic list that must end in nullptr.
    GameObject* object = CreateGameObjectWithHideFlags(name, false, 0, "Transform", "Camera", nullptr);
    m_Made.push_back(object);
    object->SetTag(tag);
    auto* camera = static_cast<Camera*>(object->QueryComponentByExactClassID(kClassIDCamera));
    camera->SetEnabled(enabled);
    object->Activate();
    return *camera;
  }
  // The managed wrapper of a native camera. The tests compare these pointers directly, which
  // relies on one camera giving the same wrapper each time it is asked for.
  static OrvexEngine_Camera_o* W(Camera& camera) {
    return reinterpret_cast<OrvexEngine_Camera_o*>(GetScriptingWrapperForObject(&camera));
  }
  // The elements are references, so the element size is that of a pointer. A new array holds
  // nulls.
  static TravikArray* CameraArray(int length) {
    return ScriptingArrayNew(Class("OrvexEngine", "Camera"), sizeof(void*), length);
  }

  ScopedScriptingManager m_Scripting;
  NullGfxDevice m_Device;
  std::vector<GameObject*> m_Made;
};

TEST_F(CameraBindingTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
  // With no camera made yet the lookup gives null and does not raise.
  EXPECT_EQ(nullptr, OrvexEngine_Camera_get_main(nullptr, nullptr));
  MakeCamera("Untagged", 0, true);
  MakeCamera("Disabled", kMainCameraTag, false);
  // The untagged and the disabled camera are both skipped. Second and Third both qualify, and the
  // one activated earlier wins.
  Camera& second = MakeCamera("Second", kMainCameraTag, true);
  MakeCamera("Third", kMainCameraTag, true);
  EXPECT_EQ(W(second), OrvexEngine_Camera_get_main(nullptr, nullptr));
}

TEST_F(CameraBindingTest, GetAllCamerasFillsTheArrayAndNullsTheRest) {
  Camera& a = MakeCamera("A", 0, true);
  Camera& b = MakeCamera("B", 0, true);
  ASSERT_EQ(2, OrvexEngine_Camera_get_allCamerasCount(nullptr, nullptr));
  // Length 2 fits the two cameras exactly; length 4 leaves two slots over.
  for (int length : {2, 4}) {
    TravikArray* cameras = CameraArray(length);
    // Each slot starts out holding camera A, so the trailing nulls and the B in slot 1 can only
    // come from the call. A fresh array would already be null at the end and prove nothing.
    for (int i = 0; i < length; ++i) ScriptingArrayStoreRef(cameras, i, reinterpret_cast<TravikObject*>(W(a)));
    EXPECT_EQ(2, OrvexEngine_Camera_GetAllCameras(nullptr, cameras, nullptr));
    std::vector<TravikObject*> got;
    for (int i = 0; i < length; ++i) got.push_back(ScriptingArrayGetObjectAt(cameras, i));
    std::vector<TravikObject*> expected = {reinterpret_cast<TravikObject*>(W(a)), reinterpret_cast<TravikObject*>(W(b))};
    // Pads with nulls to the array's length: for 4 the expected content is A, B, null, null.
    expected.resize(static_cast<size_t>(length), nullptr);
    EXPECT_EQ(expected, got) << length;
  }
  // One slot for two cameras raises instead of filling what fits.
  EXPECT_EQ("System.ArgumentException: Passed in array to fill with cameras is to small to hold the number of "
            "cameras. Use Camera.allCamerasCount to get the needed size.",
            Raised([&] { OrvexEngine_Camera_GetAllCameras(nullptr, CameraArray(1), nullptr); }));
  EXPECT_EQ("System.NullReferenceException: (null)",
            Raised([&] { OrvexEngine_Camera_GetAllCameras(nullptr, nullptr, nullptr); }));
}

TEST_F(CameraBindingTest, RayTestsHitOnlyCulledEventLayersAndGiveNullWithoutPhysics) {
  Camera& camera = MakeCamera("Eye", 0, true);
  // The event mask keeps its default of every layer: the culling mask decides, less layer 2.
  ASSERT_EQ(0xFFFFFFFFu, camera.GetEventMask());
  // The culling mask to set on the camera and the ray test mask that must follow from it.
  struct Case {
    int32_t culling;
    int32_t mask;
  };
  // Layer 2 is bit value 4 and is taken out in each case. All bits become ~4, 0x0F (1111 in
  // binary) becomes 0x0B (1011), and 0x04 alone leaves nothing to hit.
  const Case cases[] = {{-1, ~4}, {0x0F, 0x0B}, {0x04, 0}, {0, 0}};
  for (const Case& c : cases) {
    OrvexEngine_Camera_set_cullingMask(W(camera), c.culling, nullptr);
    EXPECT_EQ(c.culling, OrvexEngine_Camera_get_cullingMask(W(camera), nullptr));
    EXPECT_EQ(c.mask, CameraRaycastMask(camera)) << c.culling;
  }
  // The ray starts at the origin and points along +z. No physics module is set up in this test, so
  // both the 3D and the 2D query must give null at whatever distance is asked.
  OrvexEngine_Ray_t ray{};
  ray.m_Direction.z = 1.0f;
  for (float distance : {0.0f, 100.0f})
    EXPECT_EQ(nullptr, OrvexEngine_Camera_INTERNAL_CALL_RaycastTry(nullptr, W(camera), &ray, distance, -1, 0, nullptr));
  EXPECT_EQ(nullptr, OrvexEngine_Camera_INTERNAL_CALL_RaycastTry2D(nullptr, W(camera), &ray, 100.0f, -1, nullptr));
}

TEST_F(CameraBindingTest, RaycastTry2DNamesTheGameObjectTheRayMeetsInThe2DWorld) {
  Camera& camera = MakeCamera("Eye", 0, true);
  // The module comes up before its settings class, and the end of the test takes them down in the
  // opposite order.
  InitializePhysics2DModule(nullptr);
  InitializePhysics2DSettingsClass();
  // Made active here, unlike the objects from MakeCamera, and not added to m_Made, so the test has
  // to destroy it itself.
  GameObject* target = CreateGameObjectWithHideFlags("Target", true, 0, "Transform", nullptr);
  target->GetTransform()->SetPosition(Vector3f(0.0f, 0.0f, 5.0f));
  auto* collider = NewRegisteredObject<TestBoxCollider2D>(kMemPhysics2D);
  target->AddComponentInternal(collider);
  collider->AfterLoad(4);
  // Without fixtures nothing could be hit, and the two null results further down would hold for
  // the wrong reason. The test stops here in that case.
  ASSERT_FALSE(collider->GetFixtures().empty());
  OrvexEngine_Ray_t ray{};
  // Deliberately not of unit length. The collider's plane is at z = 5, and the cast over distance
  // 4 below must miss it; if the distance were multiplied by this direction it would reach z = 8
  // and hit.
  ray.m_Direction.z = 2.0f;
  // The mask argument is 0 and the target is still hit, while the later call with -1 misses a
  // target on layer 2. The layers that count are those of the camera's own mask, not the ones
  // passed in.
  EXPECT_EQ(GetScriptingWrapperForObject(target),
            OrvexEngine_Camera_INTERNAL_CALL_RaycastTry2D(nullptr, W(camera), &ray, 100.0f, 0, nullptr));
  // Short of the collider's plane, or on a layer the camera does not pick, it meets nothing.
  EXPECT_EQ(nullptr, OrvexEngine_Camera_INTERNAL_CALL_RaycastTry2D(nullptr, W(camera), &ray, 4.0f, -1, nullptr));
  // Layer 2 is left out of the camera's ray mask even though its culling mask includes it, so the
  // same ray that hit before now finds nothing.
  target->SetLayer(2);
  EXPECT_EQ(nullptr, OrvexEngine_Camera_INTERNAL_CALL_RaycastTry2D(nullptr, W(camera), &ray, 100.0f, -1, nullptr));
  // The target and its collider must go while the 2D physics module is still up.
  DestroyObjectImmediate(target, false);
  CleanupPhysics2DSettingsClass();
  CleanupPhysics2DModule(nullptr);
}

TEST_F(CameraBindingTest, SettingsPassThroughAndCopyFromNullIsLogged) {
  Camera& camera = MakeCamera("Eye", 0, true);
  OrvexEngine_Camera_set_fieldOfView(W(camera), 42.0f, nullptr);
  OrvexEngine_Camera_set_farClipPlane(W(camera), 300.0f, nullptr);
  OrvexEngine_Camera_set_clearFlags(W(camera), 2, nullptr);
  OrvexEngine_Camera_set_depthTextureMode(W(camera), 7, nullptr);
  EXPECT_EQ(42.0f, OrvexEngine_Camera_get_fieldOfView(W(camera), nullptr));
  EXPECT_EQ(300.0f, OrvexEngine_Camera_get_farClipPlane(W(camera), nullptr));
  EXPECT_EQ(2, OrvexEngine_Camera_get_clearFlags(W(camera), nullptr));
  EXPECT_EQ(7, OrvexEngine_Camera_get_depthTextureMode(W(camera), nullptr));
  EXPECT_EQ(nullptr, OrvexEngine_Camera_get_targetTexture(W(camera), nullptr));
  // Capture starts after the setters, so what it holds comes from the copy with a null source.
  // That call logs an error and returns; it does not raise.
  LogCapture log;
  OrvexEngine_Camera_CopyFrom(W(camera), nullptr, nullptr);
  EXPECT_TRUE(log.Contains("Camera to copy from must not be null")) << log.All();
  Camera& other = MakeCamera("Other", 0, true);
  // The first argument receives the settings and the second supplies them, so the 42 degree field
  // of view set above ends up on the other camera.
  OrvexEngine_Camera_CopyFrom(W(other), W(camera), nullptr);
  EXPECT_EQ(42.0f, other.GetFov());
}

// A camera given a render texture leaves the on-screen list for the off-screen one and comes back when
// the target is cleared; setting the same target again changes nothing.
TEST_F(CameraBindingTest, SettingTheTargetTextureMovesTheCameraBetweenLists) {
  Camera& camera = MakeCamera("Eye", 0, true);
  Camera& disabled = MakeCamera("Off", 0, false);
  // This texture belongs to the test and not to the fixture, so it is destroyed at the end of the
  // body.
  auto* target = static_cast<RenderTexture*>(ProduceObject(kClassIDRenderTexture, 0, kMemBaseObject, CreationMode::Register));
  auto* texture = reinterpret_cast<OrvexEngine_RenderTexture_o*>(GetScriptingWrapperForObject(target));
  CameraManager& manager = *GetCameraManager();
  // The manager's lists hold instance IDs, not pointers, so membership is looked up by ID.
  auto listed = [&](const dynamic_array<int32_t>& list, const Camera& c) {
    return std::find(list.begin(), list.end(), c.GetInstanceID()) != list.end();
  };
  OrvexEngine_Camera_set_targetTexture(W(camera), texture, nullptr);
  EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(texture),
            reinterpret_cast<ScriptingObjectPtr>(OrvexEngine_Camera_get_targetTexture(W(camera), nullptr)));
  EXPECT_TRUE(listed(manager.GetOffscreenCameras(), camera));
  EXPECT_FALSE(listed(manager.GetOnscreenCameras(), camera));
  OrvexEngine_Camera_set_targetTexture(W(camera), texture, nullptr);
  // Counting, where a lookup would only show presence, catches a second entry added by the
  // repeated set.
  EXPECT_EQ(1, std::count(manager.GetOffscreenCameras().begin(), manager.GetOffscreenCameras().end(), camera.GetInstanceID()));
  // A camera that is not listed keeps the texture and stays off both lists.
  OrvexEngine_Camera_set_targetTexture(W(disabled), texture, nullptr);
  EXPECT_EQ(target->GetInstanceID(), disabled.GetTargetTextureID());
  EXPECT_FALSE(listed(manager.GetOffscreenCameras(), disabled));
  // Both cameras drop the texture before it is destroyed, so neither is left referring to it. The
  // enabled camera also returns to the on-screen list.
  OrvexEngine_Camera_set_targetTexture(W(disabled), nullptr, nullptr);
  OrvexEngine_Camera_set_targetTexture(W(camera), nullptr, nullptr);
  EXPECT_EQ(nullptr, OrvexEngine_Camera_get_targetTexture(W(camera), nullptr));
  EXPECT_TRUE(listed(manager.GetOnscreenCameras(), camera));
  EXPECT_FALSE(listed(manager.GetOffscreenCameras(), camera));
  DestroySingleObject(target);
}

// The frustum planes of a placed camera, worked out by hand: at (2, 3, 4) turned a quarter about y it
// looks along +x with its right along -z; a 90 degree field of view on a square view puts each side
// plane at 45 degrees to the view direction, through the camera. Each plane holds n.x + d = 0, with n
// towards the inside. Left, right, bottom, top, near (1 ahead), far (11 ahead).
TEST_F(CameraBindingTest, FrustumPlanesOfACameraAreThoseOfItsProjectionTimesItsView) {
  Camera& camera = MakeCamera("Eye", 0, true);
  camera.SetFov(90);
  camera.SetAspect(1);
  camera.SetNear(1);
  camera.SetFar(11);
  // Sine and cosine of 45 degrees. It serves as half the angle of the quarter turn in the
  // quaternion and as the components of the unit normals of the slanted planes.
  const float h = std::sqrt(0.5f);
  camera.GetGameObject().GetTransform()->SetPositionAndRotation(Vector3f(2, 3, 4), Quaternionf(0, h, 0, h));
  struct ExpectedPlane {
    float nx, ny, nz, d;
    const char* what;
  };
  // Each d is minus the normal's dot product with a point on the plane. The side planes pass
  // through the camera at (2, 3, 4): left gives -(2h - 4h) = 2h and bottom gives -(2h + 3h) = -5h.
  // Near lies at x = 2 + 1 = 3, so d is -3; far lies at x = 2 + 11 = 13 and faces back, so d is
  // 13.
  const ExpectedPlane expected[6] = {
      {h, 0, -h, 2 * h, "left"},   {h, 0, h, -6 * h, "right"}, {h, h, 0, -5 * h, "bottom"},
      {h, -h, 0, 1 * h, "top"},    {1, 0, 0, -3, "near"},      {-1, 0, 0, 13, "far"},
  };
  TravikArray* planes = OrvexEngine_GeometryUtility_CalculateFrustumPlanes(nullptr, W(camera), nullptr);
  ASSERT_EQ(6u, ScriptingArrayLength(planes));
  EXPECT_EQ(Class("OrvexEngine", "Plane"), ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(planes))->elementClass);
  // Planes are stored by value, one after another, so the address of the first element can be read
  // as a plain array of six.
  const auto* got = static_cast<const OrvexEngine_Plane_t*>(ScriptingArrayElementAddress(planes, 0, sizeof(OrvexEngine_Plane_t)));
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(expected[i].what);
    EXPECT_NEAR(expected[i].nx, got[i].m_Normal.x, 1e-5f);
    EXPECT_NEAR(expected[i].ny, got[i].m_Normal.y, 1e-5f);
    EXPECT_NEAR(expected[i].nz, got[i].m_Normal.z, 1e-5f);
    // The distances scale with the camera's position and reach 13, so they get a wider tolerance
    // than the unit normals.
    EXPECT_NEAR(expected[i].d, got[i].m_Distance, 1e-4f);
  }
  // The first 29 characters are exactly the exception's class name; the message after it is left
  // open.
  EXPECT_EQ("System.NullReferenceException",
            Raised([] { OrvexEngine_GeometryUtility_CalculateFrustumPlanes(nullptr, nullptr, nullptr); }).substr(0, 29));
}

// Fixture for compute buffers. Each test gets its own null device, whose stored bytes can be read
// back to see what reached the buffer. Buffers are not tracked here: a test disposes of the ones
// it makes, and does so before TearDown takes the device away.
class ComputeBufferBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureStarted();
    SetGfxDevice(&m_Device);
  }
  void TearDown() override { SetGfxDevice(nullptr); }
  OrvexEngine_ComputeBuffer_o* Make(int32_t count, int32_t stride) {
    auto* buffer = reinterpret_cast<OrvexEngine_ComputeBuffer_o*>(ScriptingObjectNew(Class("OrvexEngine", "ComputeBuffer")));
    // Creating the object does not run its constructor, so it is called by hand. This is the step
    // that makes the native buffer and fills m_Ptr.
    OrvexEngine_ComputeBuffer_ctor(buffer, count, stride, 0, nullptr);
    return buffer;
  }
  // Counts the native buffers by walking them. Others may exist when a test starts, so callers
  // compare with a count taken beforehand and not with zero.
  static size_t LiveCount() {
    size_t count = 0;
    ForEachComputeBuffer([&](const ComputeBuffer&) { ++count; });
    return count;
  }
  NullGfxDevice m_Device;
};

TEST_F(ComputeBufferBindingTest, DisposeFreesOnceAndLeavesNoHandle) {
  const size_t before = LiveCount();
  OrvexEngine_ComputeBuffer_o* buffer = Make(4, 4);
  EXPECT_EQ(before + 1, LiveCount());
  OrvexEngine_ComputeBuffer_Dispose(buffer, nullptr);
  // Dispose clears the handle as well as freeing the buffer; a handle left in place would have the
  // later calls act on freed memory.
  EXPECT_EQ(0, buffer->m_Ptr);
  EXPECT_EQ(before, LiveCount());
  // Disposed twice, and the finalizer after that: nothing is freed again.
  OrvexEngine_ComputeBuffer_Dispose(buffer, nullptr);
  OrvexEngine_ComputeBuffer_DestroyBuffer(nullptr, buffer, nullptr);
  EXPECT_EQ(before, LiveCount());
  // A disposed buffer is treated differently by the two calls that follow: writing data raises a
  // null reference exception, while copying its count is expected to return quietly.
  TravikArray* data = ScriptingArrayNew(Class("System", "Int32"), 4, 4);
  EXPECT_EQ("System.NullReferenceException: GetRef",
            Raised([&] { OrvexEngine_ComputeBuffer_InternalSetData(buffer, reinterpret_cast<System_Array_o*>(data), 4, nullptr); }));
  OrvexEngine_ComputeBuffer_CopyCount(nullptr, buffer, buffer, 0, nullptr);
}

TEST_F(ComputeBufferBindingTest, SetDataCopiesAtMostTheArraysBytes) {
  // 16 elements of 4 bytes, so 64 bytes in all.
  OrvexEngine_ComputeBuffer_o* buffer = Make(16, 4);
  auto* native = reinterpret_cast<ComputeBuffer*>(buffer->m_Ptr);
  TravikArray* data = ScriptingArrayNew(Class("System", "Int32"), 4, 3);
  // The array holds 100, 101 and 102 in 12 bytes, all nonzero, so written bytes stand out from the
  // zeros around them.
  for (int32_t i = 0; i < 3; ++i) *static_cast<int32_t*>(ScriptingArrayElementAddress(data, i, 4)) = 100 + i;
  struct Case {
    TravikArray* array;
    int32_t elementSize;
    size_t written;  // leading bytes of the buffer that hold the array's values
  };
  // The size asked for is the element size times the array's length. It is capped at the array's
  // own bytes (64 * 3 = 192 becomes 12) and cut down to whole buffer elements (2 * 3 = 6 becomes
  // 4). An empty array or a negative element size writes nothing.
  const Case cases[] = {
      {ScriptingArrayNew(Class("System", "Int32"), 4, 0), 4, 0},
      {data, 4, 12},
      {data, 64, 12},  // claims 192 bytes of a 12-byte array
      {data, 2, 4},    // 6 bytes: one whole 4-byte element
      {data, -4, 0},
  };
  for (const Case& c : cases) {
    // Clears the whole buffer before each case, so bytes written by the previous one cannot pass
    // for this one's.
    std::vector<uint8_t> zeros(64, 0);
    native->SetData(zeros.data(), zeros.size());
    OrvexEngine_ComputeBuffer_InternalSetData(buffer, reinterpret_cast<System_Array_o*>(c.array), c.elementSize, nullptr);
    const std::vector<uint8_t> stored = m_Device.ComputeBufferBytes(native->GetBufferID());
    ASSERT_EQ(64u, stored.size());
    std::vector<uint8_t> expected(64, 0);
    std::memcpy(expected.data(), ScriptingArrayElementAddress(data, 0, 4), c.written);
    EXPECT_EQ(expected, stored) << c.elementSize;
  }
  // This wrapper takes no element size and works it out from the array. The first stored byte is
  // then 100, the low byte of the first value.
  OrvexEngine_ComputeBuffer_SetData(buffer, reinterpret_cast<System_Array_o*>(data), nullptr);
  EXPECT_EQ(100, static_cast<int32_t>(m_Device.ComputeBufferBytes(native->GetBufferID())[0]));
  OrvexEngine_ComputeBuffer_Dispose(buffer, nullptr);
}

// A resource table over a prefab (an inactive root with a camera and a child with a text-free camera-less
// transform), a text asset and a second entry of the same path.
class ResourceBindingTest : public ::testing::Test {
 protected:
  // Builds the objects first and then enters them in the resource manager's container by instance
  // ID. The manager is placed in its context slot because the load call takes no manager argument
  // and has to find it there.
  void SetUp() override {
    SetGfxDevice(&m_Device);
    CreateCameraManager();
    m_Resources = static_cast<ResourceManager*>(ProduceObject(kClassIDResourceManager, 0, kMemBaseObject, CreationMode::Register));
    SetManagerInContext(kManagerSlotResourceManager, m_Resources);
    m_Prefab = CreateGameObjectWithHideFlags("Crate", false, 0, "Transform", "Camera", nullptr);
    m_Child = CreateGameObjectWithHideFlags("Lid", false, 0, "Transform", nullptr);
    // Parented children are destroyed along with their root, which is why TearDown names only the
    // two roots.
    m_Child->GetTransform()->SetParent(m_Prefab->GetTransform(), false);
    m_Bare = CreateGameObjectWithHideFlags("Bare", false, 0, "Transform", nullptr);
    GameObject* lens = CreateGameObjectWithHideFlags("Lens", false, 0, "Transform", "Camera", nullptr);
    lens->GetTransform()->SetParent(m_Bare->GetTransform(), false);
    m_Text = static_cast<TextAsset*>(ProduceObject(kClassIDTextAsset, 0, kMemBaseObject, CreationMode::Register));
    // The length is given explicitly because the text has a NUL in the middle; taken as a C string
    // it would end after "ab".
    m_Text->SetScript(EngineString("ab\0cd", 5));
    // Keys are stored in lower case with forward slashes, the form a requested path is brought to
    // before it is looked up.
    m_Resources->m_Container.insert({EngineString("prefabs/crate"), PPtr<Object>(m_Prefab->GetInstanceID())});
    m_Resources->m_Container.insert({EngineString("prefabs/bare"), PPtr<Object>(m_Bare->GetInstanceID())});
    m_Resources->m_Container.insert({EngineString("texts/notes"), PPtr<Object>(m_Prefab->GetInstanceID())});
    // The same key a second time: the container keeps both entries, and the load test depends on
    // the prefab coming before the text.
    m_Resources->m_Container.insert({EngineString("texts/notes"), PPtr<Object>(m_Text->GetInstanceID())});
  }
  void TearDown() override {
    DestroyObjectImmediate(m_Prefab, false);
    DestroyObjectImmediate(m_Bare, false);
    DestroySingleObject(m_Text);
    // The slot is emptied before the manager is destroyed, so the context never points at a dead
    // object.
    SetManagerInContext(kManagerSlotResourceManager, nullptr);
    DestroySingleObject(m_Resources);
    DestroyCameraManager();
    SetGfxDevice(nullptr);
  }
  // A null path is passed on as a null string, which keeps it apart from the empty string; the
  // load test covers both.
  static TravikObject* Load(const char* path, TravikObject* type) {
    return OrvexEngine_Resources_Load(nullptr, path != nullptr ? ScriptingStringNew(path) : nullptr,
                                      reinterpret_cast<System_Type_o*>(type), nullptr);
  }

  ScopedScriptingManager m_Scripting;
  NullGfxDevice m_Device;
  ResourceManager* m_Resources = nullptr;
  GameObject* m_Prefab = nullptr;
  GameObject* m_Child = nullptr;
  GameObject* m_Bare = nullptr;
  TextAsset* m_Text = nullptr;
};

// Before the global managers are read there is no tag manager: every layer counts as the default one.
TEST(SortingLayerBinding, WithoutATagManagerEveryLayerIsTheDefault) {
  EnsureStarted();
  // The tag manager is shared by the whole process, so it is put back at the end for the tests
  // that run later. The checks between are non-fatal, so the restore is reached even when one
  // fails.
  Object* saved = ManagerPtrByIndex(kManagerSlotTagManager);
  SetManagerInContext(kManagerSlotTagManager, nullptr);
  for (int32_t id : {0, 7, -1}) EXPECT_EQ(OrvexEngine_SortingLayer_GetLayerValueFromID(nullptr, id, nullptr), 0) << id;
  SetManagerInContext(kManagerSlotTagManager, saved);
}

TEST_F(ResourceBindingTest, LoadFindsByCaseFreeSlashedPathAndType) {
  TravikObject* camera = GetScriptingWrapperForObject(m_Prefab->QueryComponentByExactClassID(kClassIDCamera));
  TravikObject* prefab = GetScriptingWrapperForObject(m_Prefab);
  TravikObject* text = GetScriptingWrapperForObject(m_Text);
  struct Case {
    const char* path;
    TravikObject* type;
    TravikObject* found;
  };
  // A requested type also matches objects of classes derived from it, as Behaviour finds the
  // camera. For "TEXTS\\notes" the path becomes "texts/notes" and both entries fit Object, so the
  // first is returned; asking for TextAsset rejects the prefab and goes on to the second.
  const Case cases[] = {
      {"prefabs/crate", TypeOf("OrvexEngine", "GameObject"), prefab},
      {"Prefabs\\CRATE", TypeOf("OrvexEngine", "GameObject"), prefab},
      {"prefabs/crate", TypeOf("OrvexEngine", "Camera"), camera},  // the inactive root's component
      {"prefabs/crate", TypeOf("OrvexEngine", "Behaviour"), camera},
      {"prefabs/bare", TypeOf("OrvexEngine", "Camera"), nullptr},  // only a child has one
      {"texts/notes", TypeOf("OrvexEngine", "TextAsset"), text},   // the second entry of the path
      {"TEXTS\\notes", TypeOf("OrvexEngine", "Object"), prefab},   // the first entry
      {"texts/nowhere", TypeOf("OrvexEngine", "Object"), nullptr},
      {"", TypeOf("OrvexEngine", "Object"), nullptr},
      {nullptr, TypeOf("OrvexEngine", "Object"), nullptr},
  };
  for (const Case& c : cases) {
    // A fresh capture for each case: a path or type that finds nothing gives null without logging.
    LogCapture log;
    EXPECT_EQ(c.found, Load(c.path, c.type)) << (c.path ? c.path : "(null)");
    EXPECT_EQ("", log.All());
  }
  // A missing type raises even though the path exists, unlike a missing path, which just gives
  // null.
  EXPECT_EQ("System.NullReferenceException: (null)", Raised([&] { Load("prefabs/crate", nullptr); }));
}

TEST_F(ResourceBindingTest, TextStopsAtTheFirstNulAndBytesKeepEverything) {
  auto* wrapper = reinterpret_cast<OrvexEngine_TextAsset_o*>(GetScriptingWrapperForObject(m_Text));
  EXPECT_EQ("ab", std::string(ScriptingStringToStdString(OrvexEngine_TextAsset_get_text(wrapper, nullptr)).c_str()));
  TravikArray* bytes = OrvexEngine_TextAsset_get_bytes(wrapper, nullptr);
  ASSERT_EQ(5u, ScriptingArrayLength(bytes));
  // Compares by length so that the bytes after the NUL count too; a string comparison would stop
  // at it.
  EXPECT_EQ(0, std::memcmp("ab\0cd", ScriptingArrayElementAddress(bytes, 0, 1), 5));
}

// Fixture for sprites cut from one 256x256 texture. Create goes through the native call and
// records each sprite that was made, so TearDown can destroy the sprites before the texture they
// refer to, and clean up the texture class last.
class SpriteBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Texture::InitializeClass();
    SetGfxDevice(&m_Device);
    m_Texture = static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemTexture, CreationMode::Register));
    // A fatal check in SetUp keeps the test body from running on a texture that has no storage.
    ASSERT_TRUE(m_Texture->InitTexture(256, 256, kTexFormatRGBA32, 0, 1, -1, nullptr));
  }
  void TearDown() override {
    for (Sprite* sprite : m_Sprites) DestroySingleObject(sprite);
    DestroySingleObject(m_Texture);
    SetGfxDevice(nullptr);
    Texture::CleanupClass();
  }
  TravikObject* Create(TravikObject* texture, float x, float y, float width, float height) {
    OrvexEngine_Rect_t rect{x, y, width, height};
    OrvexEngine_Vector2_t pivot{0.5f, 0.5f};
    OrvexEngine_Vector4_t border{1.0f, 2.0f, 3.0f, 4.0f};
    TravikObject* made = reinterpret_cast<TravikObject*>(OrvexEngine_Sprite_INTERNAL_CALL_Create(
        nullptr, reinterpret_cast<OrvexEngine_Texture2D_o*>(texture), &rect, &pivot, 100.0f, 0, 0, &border, nullptr));
    // Takes the native sprite out of its wrapper for later destruction. A null result has nothing
    // to destroy and is not recorded.
    if (made != nullptr) m_Sprites.push_back(static_cast<Sprite*>(ScriptingObjectGetCachedPtr(made)));
    return made;
  }

  ScopedScriptingManager m_Scripting;
  NullGfxDevice m_Device;
  Texture2D* m_Texture = nullptr;
  std::vector<Sprite*> m_Sprites;
};

TEST_F(SpriteBindingTest, RectanglesMustLieInsideTheTexture) {
  TravikObject* texture = GetScriptingWrapperForObject(m_Texture);
  struct Case {
    float x, y, width, height;
    const char* raised;  // null: made
  };
  // The far edge is inclusive: 0 + 256 is accepted and 257 is not, nor is 250 + 7 = 257. A
  // negative size is refused even when the area it spans lies inside, as with x = 20 and width
  // -10, which covers 10 to 20.
  const Case cases[] = {
      {0, 0, 256, 256, nullptr},
      {0, 0, 257, 256, "(0.000000, 0.000000, 257.000000, 256.000000)"},
      {10, 250, 20, 7, "(10.000000, 250.000000, 20.000000, 7.000000)"},
      {-1, 0, 10, 10, "(-1.000000, 0.000000, 10.000000, 10.000000)"},
      {0, -1, 10, 10, "(0.000000, -1.000000, 10.000000, 10.000000)"},
      {20, 0, -10, 10, "(20.000000, 0.000000, -10.000000, 10.000000)"},
      {0, 20, 10, -10, "(0.000000, 20.000000, 10.000000, -10.000000)"},
  };
  for (const Case& c : cases) {
    TravikObject* made = nullptr;
    // Raised gives an empty string when nothing was thrown. When the call does raise, the
    // assignment is skipped and made stays null.
    const std::string raised = Raised([&] { made = Create(texture, c.x, c.y, c.width, c.height); });
    if (c.raised == nullptr) {
      EXPECT_EQ("", raised);
      EXPECT_NE(nullptr, made);
    } else {
      EXPECT_EQ(std::string("System.ArgumentException: Could not create sprite ") + c.raised + " from a 256x256 texture.",
                raised);
    }
  }
  // A missing texture gives null without an exception, unlike a bad rectangle.
  EXPECT_EQ(nullptr, Create(nullptr, 0, 0, 1, 1));
}

TEST_F(SpriteBindingTest, QueriesReadTheMadeSprite) {
  auto* sprite = reinterpret_cast<OrvexEngine_Sprite_o*>(Create(GetScriptingWrapperForObject(m_Texture), 0, 0, 128, 64));
  ASSERT_NE(nullptr, sprite);
  OrvexEngine_Rect_t rect{};
  OrvexEngine_Sprite_INTERNAL_get_rect(sprite, &rect, nullptr);
  EXPECT_EQ(128.0f, rect.m_Width);
  EXPECT_EQ(100.0f, OrvexEngine_Sprite_get_pixelsPerUnit(sprite, nullptr));
  EXPECT_EQ(GetScriptingWrapperForObject(m_Texture), reinterpret_cast<TravikObject*>(OrvexEngine_Sprite_get_texture(sprite, nullptr)));
  OrvexEngine_Bounds_t bounds{};
  OrvexEngine_Sprite_INTERNAL_get_bounds(sprite, &bounds, nullptr);
  // Extents are half the size in world units: 128 pixels at 100 pixels per unit is 1.28, and half
  // of that is 0.64.
  EXPECT_FLOAT_EQ(0.64f, bounds.m_Extents.x);
  OrvexEngine_Vector2_t minimum{};
  OrvexEngine_Sprites_DataUtility_Internal_GetMinSize(nullptr, sprite, &minimum, nullptr);
  // The smallest size is what the borders take up: 1 + 3 = 4 across and 2 + 4 = 6 up, from the
  // border (1, 2, 3, 4) that Create passes.
  EXPECT_EQ(4.0f, minimum.x);
  EXPECT_EQ(6.0f, minimum.y);
  OrvexEngine_Sprite_INTERNAL_get_textureRect(sprite, &rect, nullptr);
  EXPECT_EQ(64.0f, rect.m_Height);
  // Sets the low two bits to 01 and leaves the others alone. In that state the sprite no longer
  // counts as rectangle-packed, so the texture rectangle that could be read just above now raises.
  m_Sprites.back()->GetRenderData().settingsRaw = (m_Sprites.back()->GetRenderData().settingsRaw & ~3u) | 1u;
  // The engine's exception, of whichever class stands for it while the engine assembly declares none.
  const std::string raised = Raised([&] { OrvexEngine_Sprite_INTERNAL_get_textureRect(sprite, &rect, nullptr); });
  EXPECT_NE(std::string::npos, raised.find("Exception: Sprite is not rectangle-packed. TextureRect is invalid.")) << raised;
}

}  // namespace
