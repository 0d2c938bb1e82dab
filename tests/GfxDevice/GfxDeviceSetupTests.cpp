/*
 * Exercises how graphics devices are made, installed, owned and destroyed, with back-end hooks
 * that build recording devices in place of real ones. The fixture sets those hooks before a test
 * and afterwards destroys the installed device and clears the hooks and the platform selection.
 * Hooks and callbacks report through namespace-scope variables such as gMadeRenderer,
 * gStartupSteps and gEvents, which a test resets before the step it measures. The later tests use
 * no fixture: they cover plug-in interfaces, device event callbacks and render events, and those
 * that change process-wide lists or hooks put them back themselves.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/DeviceTextureMap.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Threaded/ClientGfxDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "tests/Common/FreshProcess.h"

namespace {

// A back end that stands for the OpenGL ES and Metal devices: a recording device that reports the
// renderer it was made for.
class StubBackEndDevice : public RecordingGfxDevice {
 public:
  explicit StubBackEndDevice(int renderer) { SetRenderer(renderer); }
};

// The renderer the last hook call was asked for. Tests set it to 0 first, so a value still at 0
// shows that no hook ran.
int gMadeRenderer = 0;
// One hook serves several renderers, so the number is passed on to the device; 8, 11 and 17 come
// through here.
GfxDevice* MakeGLES(int renderer) {
  gMadeRenderer = renderer;
  return NewObjectWithLabel<StubBackEndDevice>(kMemGfxDevice, __FILE__, __LINE__, renderer);
}
// Takes no renderer, so it reports 16 itself, both in gMadeRenderer and on the device.
GfxDevice* MakeMetal() {
  gMadeRenderer = 16;
  return NewObjectWithLabel<StubBackEndDevice>(kMemGfxDevice, __FILE__, __LINE__, 16);
}

class GfxDeviceSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GfxBackEndHooks hooks;
    hooks.createGLESDevice = &MakeGLES;
    hooks.createMetalDevice = &MakeMetal;
    SetGfxBackEndHooks(hooks);
    gMadeRenderer = 0;
  }
  // Also runs after tests that have destroyed their device already or never installed one, so
  // DestroyGfxDevice has to accept having nothing to destroy.
  void TearDown() override {
    DestroyGfxDevice();
    SetGfxBackEndHooks({});
    SetPlatformRenderingSelection(0);
  }
};

TEST_F(GfxDeviceSetupTest, PlatformSelectionPicksTheRenderer) {
  struct Case {
    int selection, renderer;
  };
  // Selections 2, 3 and 4 lead to renderers 8, 11 and 16. Selections 7 and 0 both give 4, for
  // which no device is made.
  for (const Case c : {Case{2, 8}, Case{3, 11}, Case{4, 16}, Case{7, 4}, Case{0, 4}}) {
    SetPlatformRenderingSelection(c.selection);
    // Without this reset, the number left by the previous case could pass for this one's.
    gMadeRenderer = 0;
    GfxDevice* device = InitializeGfxDevice(0);
    EXPECT_EQ(RendererFromPlatformSelection(c.selection), c.renderer);
    if (c.renderer == 4) {
      // HasGfxDevice can be false here because the earlier cases destroyed their devices at the
      // end of their pass.
      EXPECT_EQ(device, nullptr);
      EXPECT_FALSE(HasGfxDevice());
      continue;
    }
    ASSERT_NE(device, nullptr) << c.selection;
    EXPECT_EQ(gMadeRenderer, c.renderer);
    EXPECT_EQ(&GetGfxDevice(), device);
    EXPECT_EQ(device->GetRenderer(), c.renderer);
    // No recording client: the real device is the graphics device, and every thread owns it.
    EXPECT_EQ(&GetRealGfxDevice(), device);
    EXPECT_TRUE(IsRealGfxDeviceThreadOwner());
    // Starts as the opposite of the expected answer, so the check passes only if the thread really
    // wrote to it. The join comes before the read, which keeps the two threads from touching it at
    // once.
    bool otherThreadOwns = false;
    std::thread([&] { otherThreadOwns = IsRealGfxDeviceThreadOwner(); }).join();
    EXPECT_TRUE(otherThreadOwns);
    DestroyGfxDevice();
  }
}

TEST_F(GfxDeviceSetupTest, DoNotInstallLeavesThePreviousDevice) {
  SetPlatformRenderingSelection(3);
  GfxDevice* device = InitializeGfxDevice(kGfxCreateDoNotInstall);
  ASSERT_NE(device, nullptr);
  EXPECT_FALSE(HasGfxDevice());
  // A device that was not installed belongs to the caller, as DestroyGfxDevice in TearDown would
  // not find it. It is freed under the label the hook allocated it with.
  DeleteObjectWithLabel(device, kMemGfxDevice);
}

TEST_F(GfxDeviceSetupTest, RendererSwitchAndAbsentBackEnds) {
  // 16 is made by the Metal hook and the other three by the GLES hook, since MakeMetal could not
  // report any number but 16.
  for (int renderer : {8, 11, 17, 16}) {
    GfxDevice* device = CreateRealGfxDevice(renderer, false);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetRenderer(), renderer);
    DeleteObjectWithLabel(device, kMemGfxDevice);
  }
  // These numbers give null although both hooks are set.
  for (int renderer : {0, 4, 9, 18}) EXPECT_EQ(CreateRealGfxDevice(renderer, false), nullptr);
  // 11 was made a moment ago with the hooks in place, so the null below comes from the missing
  // hook and not from the number.
  SetGfxBackEndHooks({});
  EXPECT_EQ(CreateRealGfxDevice(11, false), nullptr);
}

TEST_F(GfxDeviceSetupTest, RealDeviceIsDestroyedOnceAndOwnedByItsThread) {
  // Setting the real device directly makes the calling thread its owner, unlike
  // InitializeGfxDevice, after which any thread counts as owner.
  SetRealGfxDevice(MakeGLES(11));
  EXPECT_NE(&GetRealGfxDevice(), nullptr);
  bool otherThreadOwns = true;
  std::thread([&] { otherThreadOwns = IsRealGfxDeviceThreadOwner(); }).join();
  EXPECT_FALSE(otherThreadOwns);
  EXPECT_TRUE(IsRealGfxDeviceThreadOwner());
  // Ownership goes to the thread that makes the call, so this short-lived thread takes it away
  // from the test's thread.
  std::thread([] { SetRealGfxDeviceThreadOwnership(); }).join();
  EXPECT_FALSE(IsRealGfxDeviceThreadOwner());
  DestroyRealGfxDevice();
  // The second call finds no device and must do nothing. With the device gone the ownership is
  // gone too, so this thread counts as owner again although another thread claimed it last.
  DestroyRealGfxDevice();
  EXPECT_TRUE(IsRealGfxDeviceThreadOwner());
}

TEST_F(GfxDeviceSetupTest, InitializationPreparesTheTextureMap) {
  SetPlatformRenderingSelection(2);
  GfxDevice* device = InitializeGfxDevice(0);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(GetDeviceTextureMap().BucketCount(), DeviceTextureMap::kMinBuckets);
}

// Kept at namespace scope so that the startup lambdas can write to it without capturing anything.
std::vector<std::string> gStartupSteps;

// The engine's steps come after the device is installed, in their order; the back buffer is made active
// only on a device that was installed.
TEST_F(GfxDeviceSetupTest, StartUpRunsTheEngineStepsOnTheInstalledDevice) {
  // The first and last steps note whether a device is installed at the moment they run, so
  // comparing the list checks the order of the steps and their timing against installation
  // together.
  SetGfxDeviceStartupHooks({[] { gStartupSteps.push_back(HasGfxDevice() ? "colour space, installed" : "colour space"); },
                            [] { gStartupSteps.push_back("surface map"); },
                            [] { gStartupSteps.push_back(HasGfxDevice() ? "back buffer, installed" : "back buffer"); }});
  struct Case {
    int flags;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {0, {"colour space, installed", "surface map", "back buffer, installed"}},
      {kGfxCreateDoNotInstall, {"colour space", "surface map"}},
  };
  SetPlatformRenderingSelection(3);
  for (const Case& c : cases) {
    gStartupSteps.clear();
    GfxDevice* device = InitializeGfxDevice(c.flags);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(gStartupSteps, c.steps) << c.flags;
    // The flag decides who frees the device: the caller deletes one that was not installed, while
    // an installed one goes through DestroyGfxDevice.
    if (c.flags & kGfxCreateDoNotInstall)
      DeleteObjectWithLabel(device, kMemGfxDevice);
    else
      DestroyGfxDevice();
  }
  // A selection with no device runs none of them.
  gStartupSteps.clear();
  SetPlatformRenderingSelection(7);
  EXPECT_EQ(InitializeGfxDevice(0), nullptr);
  EXPECT_TRUE(gStartupSteps.empty());
  // The fixture does not reset the startup hooks, so they would otherwise go on running in later
  // tests.
  SetGfxDeviceStartupHooks({});
}

// A threaded client whose worker would have no thread of its own is refused before any device is made:
// nothing would run the worker, so its first wait would never end. Unthreaded, the flag changes nothing.
TEST_F(GfxDeviceSetupTest, AThreadedClientWithoutAWorkerThreadIsRefused) {
  gMadeRenderer = 0;
  {
    LogCapture capture;
    EXPECT_EQ(CreateClientGfxDevice(11, kGfxCreateThreaded | kGfxCreateNoWorkerThread), nullptr);
    EXPECT_TRUE(capture.Contains("creation flag 0x10 is refused")) << capture.All();
    // Still 0, so the refusal came before the back-end hook was called.
    EXPECT_EQ(gMadeRenderer, 0);
  }
  LogCapture capture;
  GfxDevice* device = CreateClientGfxDevice(11, kGfxCreateNoWorkerThread);
  auto* client = dynamic_cast<GfxDeviceClient*>(device);
  ASSERT_NE(client, nullptr);
  EXPECT_FALSE(client->IsThreaded());
  EXPECT_EQ(gMadeRenderer, 11);
  client->SetViewport({0, 0, 4, 4});
  EXPECT_EQ(client->GetViewport(), (RectInt{0, 0, 4, 4}));
  DeleteObjectWithLabel(device, kMemGfxDevice);
}

// The factory makes the back end's device when asked directly; otherwise the client over a real device
// its worker made (threaded or not), a client with neither for the record-only flag, and nothing when
// the worker is asked not to exist or the renderer has no back end.
TEST_F(GfxDeviceSetupTest, TheClientFactoryMakesTheDeviceTheFlagsAskFor) {
  enum Made { kBackEnd, kClient, kEmptyClient, kNothing };
  struct Case {
    int renderer;
    int flags;
    Made made;
    const char* message;  // the client's line, or null for none
  };
  // The direct rows expect no log line, and the direct flag wins over the threaded one. The last
  // two rows expect the client's line and yet no device, so the line is written before the factory
  // gives up.
  const Case cases[] = {
      {11, kGfxCreateDirect, kBackEnd, nullptr},
      {11, kGfxCreateDirect | kGfxCreateThreaded | kGfxCreateBackEndFlag, kBackEnd, nullptr},
      {11, 0, kClient, "GfxDevice: creating device client; threaded=0\n"},
      {11, kGfxCreateThreaded, kClient, "GfxDevice: creating device client; threaded=1\n"},
      {11, kGfxCreateRecordOnly, kEmptyClient, "GfxDevice: creating device client; threaded=0\n"},
      {11, kGfxCreateRecordOnly | kGfxCreateThreaded, kEmptyClient, "GfxDevice: creating device client; threaded=1\n"},
      {11, kGfxCreateDoNotInstall, kNothing, "GfxDevice: creating device client; threaded=0\n"},
      {4, kGfxCreateThreaded, kNothing, "GfxDevice: creating device client; threaded=1\n"},
  };
  for (const Case& c : cases) {
    gMadeRenderer = 0;
    LogCapture capture;
    GfxDevice* device = CreateClientGfxDevice(c.renderer, c.flags);
    // Compares the whole captured text, so an extra message fails the row as surely as a missing
    // one.
    EXPECT_EQ(capture.All(), c.message != nullptr ? c.message : "") << c.flags;
    switch (c.made) {
      case kBackEnd:
        EXPECT_EQ(gMadeRenderer, 11) << c.flags;
        EXPECT_NE(dynamic_cast<StubBackEndDevice*>(device), nullptr) << c.flags;
        break;
      case kClient: {
        auto* client = dynamic_cast<GfxDeviceClient*>(device);
        ASSERT_NE(client, nullptr) << c.flags;
        EXPECT_EQ(gMadeRenderer, 11) << c.flags;
        EXPECT_EQ(client->IsThreaded(), (c.flags & kGfxCreateThreaded) != 0);
        auto* real = dynamic_cast<StubBackEndDevice*>(client->GetRealDevice());
        ASSERT_NE(real, nullptr) << c.flags;
        EXPECT_EQ(&GetRealGfxDevice(), real);
        EXPECT_EQ(client->GetRenderer(), 11);
        // Drops whatever was recorded while the client was being made, so the list below holds
        // just the two calls that follow.
        real->ClearCalls();
        client->SetViewport({0, 0, 4, 4});
        // The recorded calls are read after this returns. In the threaded row the check relies on
        // both commands having reached the real device by then.
        client->FinishRendering();
        EXPECT_EQ(real->GetCalls(), (std::vector<std::string>{"SetViewport({})", "FinishRendering()"})) << c.flags;
        break;
      }
      case kEmptyClient: {
        auto* client = dynamic_cast<GfxDeviceClient*>(device);
        ASSERT_NE(client, nullptr) << c.flags;
        EXPECT_EQ(client->GetRealDevice(), nullptr);
        EXPECT_EQ(gMadeRenderer, 0) << c.flags;
        // With no real device underneath, the viewport read back can only come from the client's
        // own state.
        client->SetViewport({0, 0, 4, 4});
        EXPECT_EQ(client->GetViewport(), (RectInt{0, 0, 4, 4}));
        break;
      }
      case kNothing:
        EXPECT_EQ(device, nullptr) << c.flags;
        break;
    }
    if (device != nullptr) DeleteObjectWithLabel(device, kMemGfxDevice);
  }
}

// A registration lasts the process (plug-ins are never unloaded): the checks run in a fresh copy of the
// program, where no earlier round has registered the interface.
void FirstRegistrationWins() {
  PluginInterfaceRegistry* registry = GetPluginInterfaceRegistry();
  const PluginInterfaceGUID guid = {0x1234, 0x5678};
  EXPECT_EQ(registry->GetInterface(guid), nullptr);
  int first = 0, second = 0;
  registry->RegisterInterface(guid, &first);
  registry->RegisterInterface(guid, &second);
  EXPECT_EQ(registry->GetInterface(guid), &first);
  // Differs from the registered GUID in the second half alone, so a lookup that compared just the
  // first half would fail here.
  EXPECT_EQ(registry->GetInterface({0x1234, 0x5679}), nullptr);
  // Nothing in this function registers the graphics interface; it has to be there already in a
  // fresh process.
  auto* graphics = static_cast<GraphicsPluginInterface*>(registry->GetInterface(kGraphicsPluginInterfaceGUID));
  ASSERT_NE(graphics, nullptr);
  EXPECT_EQ(graphics->GetRenderer, &GetGraphicsPluginRenderer);
}

TEST(PluginInterfaceRegistry, FirstRegistrationWinsAndTheGraphicsInterfaceIsThere) {
  ExpectPassesInAFreshProcess(&FirstRegistrationWins);
}

std::vector<int> gEvents;
// Packs both arguments into one number: type 1 with data 11 gives 111. EventB's results are
// negative, so the list shows which callback ran and in what order.
void EventA(int eventType, int data) { gEvents.push_back(eventType * 100 + data); }
void EventB(int eventType, int) { gEvents.push_back(-1 - eventType); }

TEST(GraphicsPluginInterface, DeviceEventsReachCallbacksInOrderAndRecordTheRenderer) {
  GlobalCallbacks& callbacks = GetGlobalCallbacks();
  // The callback list is shared by the whole process, so the test compares with the size it found
  // and not with zero.
  const uint32_t before = callbacks.GraphicsDeviceEventCallbacks.size();
  gEvents.clear();
  RegisterDeviceEventCallback(&EventA);
  RegisterDeviceEventCallback(&EventB);
  RegisterDeviceEventCallback(&EventA);
  // The renderer reaches the callbacks as their data and the last argument as the event type: type
  // 0 gives 0 * 100 + 11 = 11 from EventA and -1 - 0 = -1 from EventB.
  NotifyGfxDeviceEvent(nullptr, 11, 0);
  EXPECT_EQ(GetGraphicsPluginRenderer(), 11);
  EXPECT_EQ(gEvents, (std::vector<int>{11, -1, 11}));
  // Removing a callback registered twice removes its first entry only.
  UnregisterDeviceEventCallback(&EventA);
  gEvents.clear();
  NotifyGfxDeviceEvent(nullptr, 11, 1);
  // EventB now comes first, so it was the earlier of the two EventA entries that was removed. Type
  // 1 gives -2 and then 111.
  EXPECT_EQ(gEvents, (std::vector<int>{-2, 111}));
  EXPECT_EQ(GetGraphicsPluginRenderer(), 11);
  UnregisterDeviceEventCallback(&EventB);
  UnregisterDeviceEventCallback(&EventA);
  EXPECT_EQ(callbacks.GraphicsDeviceEventCallbacks.size(), before);
}

void Ignore(int, int) {}

TEST(GraphicsPluginInterface, ASixtyFifthCallbackIsReportedAndNotAdded) {
  GlobalCallbacks& callbacks = GetGlobalCallbacks();
  const uint32_t before = callbacks.GraphicsDeviceEventCallbacks.size();
  while (callbacks.GraphicsDeviceEventCallbacks.size() < 64) RegisterDeviceEventCallback(&Ignore);
  // Capturing starts once the list is full, so the message can only come from the sixty-fifth
  // registration.
  LogCapture log;
  RegisterDeviceEventCallback(&EventA);
  EXPECT_TRUE(log.Contains("Callback registration failed. Increase kMaxCallback."));
  // EventA was not added, so taking out the Ignore entries is enough to restore the list.
  EXPECT_EQ(callbacks.GraphicsDeviceEventCallbacks.size(), 64u);
  while (callbacks.GraphicsDeviceEventCallbacks.size() > before) UnregisterDeviceEventCallback(&Ignore);
}

int gRenderEvents = 0;
void CountRenderEvent(int) { ++gRenderEvents; }

TEST(GfxDevicePluginEvents, IssueNeedsAnInstalledDevice) {
  // The first half of the test depends on no device being installed, so earlier tests must have
  // cleaned up after themselves.
  ASSERT_FALSE(HasGfxDevice());
  const GfxDevicePlayerHooks saved = GetGfxDevicePlayerHooks();
  SetGfxDevicePlayerHooks({nullptr, &CountRenderEvent});
  RecordingGfxDevice device;
  gRenderEvents = 0;
  // The call is made on a live device, yet the hook stays silent until some device is installed;
  // the same call counts once after SetGfxDevice.
  device.IssuePluginEvent(1);
  EXPECT_EQ(gRenderEvents, 0);
  SetGfxDevice(&device);
  device.IssuePluginEvent(1);
  EXPECT_EQ(gRenderEvents, 1);
  // The device lives on the stack, so it must be uninstalled before the test returns or the global
  // pointer would outlive it.
  SetGfxDevice(nullptr);
  SetGfxDevicePlayerHooks(saved);
}

}  // namespace
