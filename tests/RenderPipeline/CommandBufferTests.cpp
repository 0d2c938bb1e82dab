// Command buffers on the recording device: where the camera runs them among its draws, the order and
// effect of their commands, the messages of what cannot run, the temporaries they take and give back,
// the targets put back after them, the stream's byte layout, and the lights' copies of their lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Camera/CameraTestSupport.h"
#include "Foundation/LogCapture.h"
#include "RenderPipeline/RenderPipelineTestSupport.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderingCommandBuffer.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/RenderPipeline/CameraRendering.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

namespace {

using camera_test::World;
using Orvex::Material;

// Renderers and plug-in events write to this one list, so it shows how draws and buffer commands
// interleave.
std::vector<std::string> gLog;

// Stands in for real geometry: a draw only adds a line such as "opaque#0", the renderer's name and
// the subset drawn.
class LoggingRenderer : public camera_test::TestRenderer {
 public:
  using TestRenderer::TestRenderer;
  void Render(int32_t subset, const ChannelAssigns*) override { gLog.push_back(name + "#" + std::to_string(subset)); }
  std::string name;
};

// A plug-in event names the point it runs at in the log.
void LogPluginEvent(int eventID) { gLog.push_back("event " + std::to_string(eventID)); }

// The tests call this once when recording and again when looking a value up, so they rely on the
// same text giving the same index.
int32_t Name(const char* text) {
  FastPropertyName name;
  name.Init(text);
  return name.index;
}

// Holds one reference for the length of a scope. Lists that a buffer is attached to take their
// own, so the buffer can outlive this object, as the markers in the first test do.
struct BufferRef {
  RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemRenderer);
  explicit BufferRef(const char* name = "test buffer") { buffer->SetName(name); }
  ~BufferRef() { RenderingCommandBuffer::Release(buffer); }
  RenderingCommandBuffer* operator->() { return buffer; }
  RenderingCommandBuffer& operator*() { return *buffer; }
};

// Each test records into buffers, attaches them to the camera, calls RenderFrame, and then reads
// gLog, the device's recorded calls or the global properties. The 64 x 64 screen fixes the sizes
// that the tests expect.
class CommandBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shaders = std::make_unique<render_pipeline_test::ShaderScope>();
    camera_test::BuildRenderingMessageTable();
    InstallCameraRendering(true);
    // Saved by value before the changes below, which go through a reference to the global
    // capabilities and would otherwise carry over into later tests.
    savedCaps = GetGraphicsCaps();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.supportsRenderTextures = true;
    caps.maxRenderTextureSize = 1024;
    caps.npotRenderTextureSupport = 1;
    for (bool& f : caps.supportsRenderTextureFormat) f = true;
    CreateTempRenderTexturePool();
    SetRenderTextureCameraHooks(&CameraRenderTextureHookTable());
    gLog.clear();
    // Messages logged once are remembered globally, so without this an earlier test could silence
    // one that this test expects.
    ClearLogMessageOnceSet();
    world = std::make_unique<World>();
    camera = &world->MakeCamera("camera", 0);
  }
  void TearDown() override {
    // The world goes first, while the pool, the hooks and the device are still there for its
    // cameras to let go of. The shader scope, which supplies the device, goes last.
    world.reset();
    SetRenderTextureCameraHooks(nullptr);
    GetTempRenderTexturePool()->Clear();
    DestroyTempRenderTexturePool();
    GetGraphicsCaps() = savedCaps;
    shaders.reset();
  }

  // Makes an object with one material and so one subset, which is why the log entries end in #0.
  // The world keeps the renderer, and the reference is good as long as the world is.
  LoggingRenderer& Add(const char* name, const Vector3f& position, Material* material) {
    GameObject& gameObject = world->Make(name);
    gameObject.GetTransform()->SetPosition(position);
    LoggingRenderer& renderer = world->Add<LoggingRenderer>(gameObject);
    renderer.name = name;
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material->GetInstanceID(), 0);
    return renderer;
  }

  // Culling comes first and fills the result that the render draws from. With a culling mask of 0
  // the camera draws no objects itself, but its command buffers still run.
  void RenderFrame() {
    CameraCullingResult result;
    camera->CullDefault(result);
    camera->RenderWithCullingResult(result, GetDefaultPassContext(), Camera::kRenderSetTarget);
  }

  RecordingGfxDevice& Device() { return shaders->Device(); }

  camera_test::ScopedScreen screen{64, 64};
  std::unique_ptr<render_pipeline_test::ShaderScope> shaders;
  std::unique_ptr<World> world;
  Camera* camera = nullptr;
  GraphicsCaps savedCaps;
};

TEST_F(CommandBufferTest, CameraEventsRunTheirBuffersAroundTheDrawsInAttachmentOrder) {
  Add("opaque", Vector3f(0, 0, 5), shaders->NewMaterial(2000));
  Add("glass", Vector3f(0, 0, 6), shaders->NewMaterial(3000));
  // Two buffers at one event, and one buffer attached at two events.
  BufferRef first, second, both;
  first->IssuePluginEvent(&LogPluginEvent, 110);
  second->IssuePluginEvent(&LogPluginEvent, 111);
  both->IssuePluginEvent(&LogPluginEvent, 999);
  // One marker per event shows where that event falls. Each BufferRef ends with its loop pass, and
  // the camera's reference alone keeps the marker alive for the frame.
  for (int event : {10, 11, 16, 17, 20}) {
    BufferRef marker;
    marker->IssuePluginEvent(&LogPluginEvent, event);
    ASSERT_TRUE(camera->AddCommandBuffer(event, marker.buffer));
  }
  // Event 10 already holds its marker, so attachment order gives 10, 110, 111. The opaque object
  // then draws before event 11, and the glass between 16 and 17.
  camera->AddCommandBuffer(10, first.buffer);
  camera->AddCommandBuffer(10, second.buffer);
  camera->AddCommandBuffer(17, both.buffer);
  camera->AddCommandBuffer(20, both.buffer);
  EXPECT_FALSE(camera->AddCommandBuffer(23, both.buffer));
  EXPECT_FALSE(camera->AddCommandBuffer(-1, both.buffer));

  RenderFrame();
  const std::vector<std::string> expected = {"event 10", "event 110", "event 111", "opaque#0", "event 11",
                                             "event 16", "glass#0",   "event 17",  "event 999", "event 20",
                                             "event 999"};
  EXPECT_EQ(gLog, expected);

  // Removing takes every entry of the buffer at that event only.
  camera->RemoveCommandBuffer(20, both.buffer);
  // Clears event 10 completely, marker included. The removal before it took just one buffer from
  // event 20, so that marker still runs in the second frame.
  camera->RemoveCommandBuffers(10);
  EXPECT_EQ(camera->GetCommandBuffers().GetCount(10), 0u);
  // The marker and the shared buffer. With event 20 gone, the shared buffer has two references
  // left, its BufferRef's and this list's.
  EXPECT_EQ(camera->GetCommandBuffers().GetCount(17), 2u);
  gLog.clear();
  RenderFrame();
  EXPECT_EQ(gLog, (std::vector<std::string>{"opaque#0", "event 11", "event 16", "glass#0", "event 17", "event 999",
                                            "event 20"}));
  // The lists hold references of their own: the camera's destruction lets go of them.
  EXPECT_EQ(both->GetRefCount(), 2);
}

TEST_F(CommandBufferTest, CommandsRunInStreamOrderWithTheirPassesAndGlobals) {
  LoggingRenderer& target = Add("target", Vector3f(0, 0, 5), shaders->NewMaterial(2000));
  camera->SetCullingMask(0);  // only the buffer draws
  // Pass -1 draws every pass, here two, and pass 1 draws only the second. That makes three draws,
  // hence three "target#0" entries and three shader bindings in the calls below.
  Material* twoPass = shaders->NewTwoPassMaterial(2000);
  BufferRef buffer;
  buffer->ClearRenderTarget(3, ColorRGBAf(0.25f, 0.5f, 0.75f, 1), 0.5f, 7);
  buffer->DrawRenderer(target.GetInstanceID(), twoPass->GetInstanceID(), 0, -1);  // both passes
  buffer->DrawRenderer(target.GetInstanceID(), twoPass->GetInstanceID(), 0, 1);   // the second one
  buffer->SetGlobalFloat(Name("_BufferFloat"), 2.5f);
  buffer->SetGlobalVector(Name("_BufferVector"), Vector4f(1, 2, 3, 4));
  buffer->IssuePluginEvent(&LogPluginEvent, 7);
  camera->AddCommandBuffer(20, buffer.buffer);
  // Drops the calls made during setup, so that the list read below starts with this frame.
  Device().ClearCalls();
  RenderFrame();

  EXPECT_EQ(gLog, (std::vector<std::string>{"target#0", "target#0", "target#0", "event 7"}));
  std::vector<std::string> calls;
  // Calls are ignored until the buffer's own clear is seen. From there the names of the clears,
  // shader bindings and plug-in events are kept, cut at the opening bracket, so the comparison is
  // about order and not arguments.
  bool after = false;
  for (const std::string& call : Device().GetCalls()) {
    // The camera's own clear comes before the last event's buffer.
    if (call.rfind("Clear(3,", 0) == 0) after = true;
    if (after && (call.rfind("Clear(", 0) == 0 || call.rfind("SetShadersMainThread", 0) == 0 ||
                  call.rfind("IssuePluginEventAndCallback", 0) == 0))
      calls.push_back(call.substr(0, call.find('(')));
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"Clear", "SetShadersMainThread", "SetShadersMainThread",
                                             "SetShadersMainThread", "IssuePluginEventAndCallback"}));
  EXPECT_NE(std::find(Device().GetCalls().begin(), Device().GetCalls().end(), "Clear(3, {}, 0.500000, 7)"),
            Device().GetCalls().end());
  // The globals are read after the frame, so they outlast the buffer that set them. Each position
  // is checked first, since a property that is not found has no valid index to read.
  const ShaderPropertySheet& globals = *GetDefaultPassContext().properties;
  const int32_t f = globals.FindPropertyPosition(kShaderPropFloat, Name("_BufferFloat"));
  ASSERT_GE(f, 0);
  EXPECT_EQ(globals.GetFloatAt(f), 2.5f);
  const int32_t v = globals.FindPropertyPosition(kShaderPropVector, Name("_BufferVector"));
  ASSERT_GE(v, 0);
  EXPECT_EQ(globals.GetVectorAt(v), Vector4f(1, 2, 3, 4));
  // The camera's view is the device's again after the buffer.
  const Matrix4x4f view = Device().GetViewMatrix();
  // Compares the raw bytes, so the view must be restored exactly and not merely within a
  // tolerance.
  EXPECT_EQ(std::memcmp(view.m_Data, camera->GetWorldToCameraMatrix().m_Data, sizeof(view.m_Data)), 0);
}

TEST_F(CommandBufferTest, WhatCannotRunIsSkippedWithItsMessageOnce) {
  LoggingRenderer& target = Add("target", Vector3f(0, 0, 5), shaders->NewMaterial(2000));
  camera->SetCullingMask(0);
  const int32_t material = shaders->NewTwoPassMaterial(2000)->GetInstanceID();
  // The name is registered but no buffer takes a temporary under it, so each use of it has to fail
  // its lookup.
  const int32_t missing = Name("_NeverTaken");
  // Each case records commands and gives the expected log and message. A drawn list of {"after"}
  // is a marker: the loop then appends plug-in event 0 and expects "event 0", which proves that
  // the rest of the buffer still ran. An empty message means that nothing may be logged.
  const struct {
    const char* what;
    std::function<void(RenderingCommandBuffer&)> record;
    std::vector<std::string> drawn;
    std::string message;
  } cases[] = {
      {"a pass past the material's", [&](RenderingCommandBuffer& b) { b.DrawRenderer(target.GetInstanceID(), material, 0, 2); },
       {"after"}, "RenderingCommandBuffer: invalid pass index 2 in DrawRenderer"},
      {"an unknown first command stops the buffer",
       [&](RenderingCommandBuffer& b) {
         // Writes a bare word where the stream expects a command ID. With no command before it the
         // message gives 16 as the previous one, while the next case gives 15, the ID of the
         // plug-in event that ran.
         b.AppendWord(99);
         b.IssuePluginEvent(&LogPluginEvent, 1);
       },
       {}, "Unknown RenderingCommandBuffer command: 99 (previous command: 16) in case buffer"},
      {"an unknown command after another names it",
       [&](RenderingCommandBuffer& b) {
         b.IssuePluginEvent(&LogPluginEvent, 1);
         b.AppendWord(42);
         // Never reached, since the length of an unknown command is not known and reading on could
         // take its data for commands. Only "event 1" is logged.
         b.IssuePluginEvent(&LogPluginEvent, 2);
       },
       {"event 1"}, "Unknown RenderingCommandBuffer command: 42 (previous command: 15) in case buffer"},
      {"a temporary never taken",
       [&](RenderingCommandBuffer& b) { b.SetRenderTarget(RenderTargetIdentifier::Temporary(missing), 0, -1); },
       {"after"}, "CommandBuffer: temporary render texture _NeverTaken not found while executing case buffer (SetRenderTarget)"},
      {"a built-in texture no loop made",
       [&](RenderingCommandBuffer& b) { b.SetGlobalTexture(Name("_X"), RenderTargetIdentifier::Builtin(10)); },
       {"after"}, "CommandBuffer: built-in render texture type 10 not found while executing case buffer (SetGlobalTexture)"},
      {"releasing a temporary never taken", [&](RenderingCommandBuffer& b) { b.ReleaseTemporaryRT(missing); },
       {"after"}, ""},
      {"the camera's target is the back buffer",
       [&](RenderingCommandBuffer& b) { b.SetRenderTarget(RenderTargetIdentifier::Builtin(2), 0, -1); }, {"after"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The camera is shared by all cases, so the previous case's buffer must be detached or it
    // would run again.
    camera->RemoveAllCommandBuffers();
    BufferRef buffer("case buffer");
    c.record(*buffer);
    // What follows a skipped command still runs; an unknown command stops the whole buffer.
    if (c.drawn == std::vector<std::string>{"after"}) buffer->IssuePluginEvent(&LogPluginEvent, 0);
    camera->AddCommandBuffer(20, buffer.buffer);
    // The second frame replays the same recorded stream and must behave the same. The once-only
    // set is cleared in each pass, so the message is expected in both frames.
    for (int frame = 0; frame < 2; ++frame) {
      gLog.clear();
      LogCapture log;
      ClearLogMessageOnceSet();
      RenderFrame();
      std::vector<std::string> expected = c.drawn;
      if (expected == std::vector<std::string>{"after"}) expected = {"event 0"};
      EXPECT_EQ(gLog, expected);
      if (c.message.empty())
        EXPECT_EQ(log.All(), "");
      else
        EXPECT_NE(log.All().find(c.message), std::string::npos) << log.All();
    }
  }
}

TEST_F(CommandBufferTest, TemporariesAreGlobalTexturesUntilReleasedOrTheCameraIsDone) {
  camera->SetCullingMask(0);
  TempRenderTexturePool& pool = *GetTempRenderTexturePool();
  const int32_t kept = Name("_KeptTemporary");
  const int32_t released = Name("_ReleasedTemporary");
  BufferRef buffer;
  // Left without a release in the buffer on purpose, so that the camera has to give it back when
  // it finishes.
  buffer->GetTemporaryRT(kept, 32, 16, 0, 24, 0, 0, 1);
  buffer->GetTemporaryRT(released, -1, -1, 0, 0, 1, 0, 1);  // the camera's pixel size
  buffer->SetRenderTarget(RenderTargetIdentifier::Temporary(released), 0, -1);
  buffer->ReleaseTemporaryRT(released);
  camera->AddCommandBuffer(11, buffer.buffer);
  LogCapture log;
  RenderFrame();
  EXPECT_EQ(log.All(), "");
  // The kept one was in the buffer until the camera finished, then returned to the pool.
  EXPECT_TRUE(buffer->GetTemporaries().empty());
  EXPECT_EQ(pool.GetInUseCount(), 0u);
  // Both textures count as free, one released by the buffer and one by the camera. None may remain
  // in use after the frame.
  EXPECT_EQ(pool.GetFreeCount(), 2u);
  const ShaderPropertySheet& globals = *GetDefaultPassContext().properties;
  // The property name remains in the global sheet even though the texture has gone back to the
  // pool.
  EXPECT_GE(globals.FindTexture(kept), 0);
  // A second frame reuses both textures.
  RenderFrame();
  // Still two: had the second frame made new textures, they would have joined the first pair and
  // raised the count.
  EXPECT_EQ(pool.GetFreeCount(), 2u);
}

TEST_F(CommandBufferTest, TheTargetsBeforeABufferAreBoundAgainAfterIt) {
  camera->SetCullingMask(0);
  GfxDevice& device = Device();
  BufferRef buffer;
  const int32_t scratch = Name("_Scratch");
  buffer->GetTemporaryRT(scratch, 8, 8, 0, 16, 0, 0, 1);
  buffer->SetRenderTarget(RenderTargetIdentifier::Temporary(scratch), 0, -1);
  // The plus sign turns the lambda into a plain function pointer, which it can become because it
  // captures nothing. It runs in the middle of the buffer and logs which target is bound at that
  // moment.
  buffer->IssuePluginEvent(+[](int) {
    gLog.push_back(GetGfxDevice().GetActiveRenderColorSurface(0) == GetGfxDevice().GetBackBufferColorSurface() ? "back"
                                                                                                           : "scratch");
  }, 0);
  camera->AddCommandBuffer(10, buffer.buffer);
  RenderFrame();
  // Confirms that the buffer did switch targets. Without this, the checks below would also pass if
  // the target had never changed.
  EXPECT_EQ(gLog, std::vector<std::string>{"scratch"});
  EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());
  // The scratch target is 8 x 8, so the viewport has to return to the full screen along with the
  // surface.
  EXPECT_EQ(device.GetViewport(), (RectInt{0, 0, 64, 64}));
}

// Needs no camera or device, since it only records and reads the bytes back. Reordering fields or
// changing command IDs breaks the offsets below.
TEST(CommandBufferStream, CommandsStartOnFourBytesAndPluginPointersOnEight) {
  RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemRenderer);
  buffer->DrawRenderer(11, 12, 3, -1);
  buffer->ReleaseTemporaryRT(77);
  buffer->IssuePluginEvent(&LogPluginEvent, 5);
  buffer->SetGlobalFloat(9, 1.5f);
  const dynamic_array<uint8_t>& stream = buffer->GetStream();
  // Copies four bytes out, since the stream is a byte array and must not be read through an int
  // pointer.
  auto word = [&](size_t at) {
    int32_t v;
    std::memcpy(&v, stream.data() + at, 4);
    return v;
  };
  // DrawRenderer: ID, renderer, material, then two 16-bit fields in one word.
  EXPECT_EQ(word(0), 0);
  EXPECT_EQ(word(4), 11);
  EXPECT_EQ(word(8), 12);
  // Subset 3 fills the low half, and pass -1 becomes 0xFFFF in the high half. This command takes
  // bytes 0 to 15, so the next starts at 16.
  EXPECT_EQ(word(12), static_cast<int32_t>(0xFFFF0003u));
  EXPECT_EQ(word(16), 9);
  EXPECT_EQ(word(20), 77);
  // The plug-in event's pointer starts at the next 8-byte boundary after its ID (at 24).
  EXPECT_EQ(word(24), 15);
  void (*callback)(int);
  // The ID at 24 ends at 28, which is not a multiple of eight, so four bytes are skipped and the
  // pointer takes 32 to 39. The event number follows at 40.
  std::memcpy(&callback, stream.data() + 32, sizeof(callback));
  EXPECT_EQ(callback, &LogPluginEvent);
  EXPECT_EQ(word(40), 5);
  EXPECT_EQ(word(44), 10);
  EXPECT_EQ(word(48), 9);
  float value;
  std::memcpy(&value, stream.data() + 52, 4);
  EXPECT_EQ(value, 1.5f);
  // The global float takes 44 to 55: its ID, the name index and the value, four bytes each.
  // Nothing is added after the last command.
  EXPECT_EQ(stream.size(), 56u);
  // A copy carries the stream and the name.
  buffer->SetName("original");
  RenderingCommandBuffer* copy = RenderingCommandBuffer::CreateCopy(*buffer, kMemRenderer);
  EXPECT_EQ(copy->GetStream().size(), stream.size());
  EXPECT_EQ(std::memcmp(copy->GetStream().data(), stream.data(), stream.size()), 0);
  EXPECT_STREQ(copy->GetName().c_str(), "original");
  RenderingCommandBuffer::Release(copy);
  RenderingCommandBuffer::Release(buffer);
}

TEST_F(CommandBufferTest, ALightsRecordCopiedForAWriteCopiesItsBuffersAndDestructionReleasesThem) {
  GameObject& gameObject = world->Make("lamp");
  Light& light = world->Add<Light>(gameObject);
  BufferRef buffer;
  buffer->SetGlobalFloat(Name("_ShadowBufferValue"), 1.0f);
  ASSERT_TRUE(light.AddCommandBuffer(1, buffer.buffer));
  // A light accepts event 1 but not 4. The refused call must take no reference, so the count below
  // is two, one for the BufferRef and one for the light's list.
  EXPECT_FALSE(light.AddCommandBuffer(4, buffer.buffer));
  EXPECT_EQ(buffer->GetRefCount(), 2);

  // A job holds the record while the light changes colour: the job keeps the old lists.
  SharedLightData* held = light.GetSharedLightData();
  // The extra reference makes the record shared, which forces SetColor to write to a new record
  // instead of changing the one being held.
  held->Retain();
  light.SetColor(ColorRGBAf(1, 0, 0, 1));
  SharedLightData* own = light.GetSharedLightData();
  ASSERT_NE(own, held);
  ASSERT_EQ(own->m_CommandBuffers.GetCount(1), 1u);
  RenderingCommandBuffer* copied = own->m_CommandBuffers.Get(1, 0);
  // The new record has a buffer of its own with the same stream, so later recording into one does
  // not show up in the other.
  EXPECT_NE(copied, buffer.buffer);
  EXPECT_EQ(copied->GetStream().size(), buffer->GetStream().size());
  EXPECT_EQ(held->m_CommandBuffers.Get(1, 0), buffer.buffer);
  // This was the last reference to the old record. Its lists go with it and drop their hold on the
  // original buffer, whose count falls from 2 to 1.
  SharedLightData::Release(held);
  EXPECT_EQ(buffer->GetRefCount(), 1);

  // Keeps the copy readable after the light is destroyed. The count of 1 below is this reference,
  // which proves that the light gave up its own.
  copied->Retain();
  DestroySingleObject(&light);
  // The light is destroyed ahead of the world that made it, so the world has to be told to drop
  // its record of it.
  world->Forget(&light);
  EXPECT_EQ(copied->GetRefCount(), 1);
  RenderingCommandBuffer::Release(copied);
}

}  // namespace
