// The display surfaces on the headless screen over the host's surfaceless context (llvmpipe), and the
// platform interface's answers the window host starts from.
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Classes/Orvex/DeviceInfo.h"
#include "Classes/Orvex/DisplayManager.h"
#include "Classes/Orvex/DisplayScreen.h"
#include "Classes/Orvex/GlesContextHooks.h"
#include "Classes/Orvex/GlesHelper.h"
#include "Classes/OrvexAppController+Rendering.h"
#include "Classes/OrvexAppController.h"
#include "Classes/OrvexView.h"
#include "Classes/PluginBase/LifeCycleListener.h"
#include "Classes/iPhone_Sensors.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Platform/Host/HostGLContext.h"
#include "Runtime/Camera/Displays.h"
#include "Runtime/GfxDevice/DeviceTextureMap.h"
#include "Runtime/GfxDevice/GLES/FramebuffersGLES.h"
#include "Runtime/GfxDevice/GLES/GLESContext.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Objects/GameObjects/BehaviourManager.h"
#include "Runtime/Objects/Lifecycle/PlayerPause.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Settings/ApplicationInfo.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/DeviceInput.h"
#include "Runtime/Settings/InputManager.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Settings/TargetFrameRate.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"
#include "Runtime/iOS/Glue/RenderSurfaceInterface.h"
#include "Runtime/iOS/Glue/TouchInput.h"
#include "Runtime/iOS/ScreenManagerIPhone.h"

#include <sys/utsname.h>

#include <cctype>
#include <fstream>

namespace {

TEST(PlatformInterfaceTest, RenderingInterfacesFromTheBuildList) {
  struct Case {
    std::vector<int32_t> list;
    int maxCount;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {{}, 3, {2}},                    // nothing listed: OpenGL ES 2
      {{17, 99}, 3, {2}},              // nothing known
      {{16, 11, 8}, 3, {4, 3, 2}},
      {{11, 5, 7, 8, 16}, 3, {3}},     // only the first three looked at, skipped ones included
      {{8, 11}, 1, {2}},
      {{11, 11}, 3, {3, 3}},
  };
  for (const Case& c : cases) {
    int apis[8] = {};
    const int count = OrvexRenderingAPIsFromList(c.list.data(), c.list.size(), c.maxCount, apis);
    EXPECT_EQ(std::vector<int>(apis, apis + count), c.expected);
  }
}

TEST(PlatformInterfaceTest, TargetFrameRateAndSampleCount) {
  const int32_t saved = GetTargetFrameRate();
  for (auto [rate, expected] : {std::pair{0, 30}, {-1, 30}, {120, 60}, {45, 45}, {60, 60}}) {
    SetTargetFrameRate(rate);
    EXPECT_EQ(OrvexGetTargetFrameRate(), expected) << rate;
  }
  SetTargetFrameRate(saved);
  if (GetQualitySettingsPtr() == nullptr) {
    for (auto [given, expected] : {std::pair{8, 4}, {-3, 0}, {2, 2}, {4, 4}}) EXPECT_EQ(OrvexGetMSAASampleCount(given), expected);
  }
}

// The platform's key and controller input reach the input manager the engine loaded; before it exists
// they are dropped, and key names are the input manager's own.
TEST(PlatformInterfaceTest, KeyAndControllerForwardsReachTheInputManager) {
  for (auto [name, code] : {std::pair<const char*, int>{"space", 32}, {"left shift", 304}, {"Space", 0}, {"", 0},
                            {nullptr, 0}})
    EXPECT_EQ(OrvexStringToKey(name), code) << (name != nullptr ? name : "null");
  OrvexSetJoystickAxis(1, 2, 0.5f);  // no input manager yet: nothing to reach
  OrvexSetKeyState(32, true);
  InputManager input(kMemBaseObject, CreationMode::Register);
  SetManagerInContext(kManagerSlotInputManager, &input);
  OrvexSetJoystickAxis(1, 2, 0.5f);
  OrvexSetKeyState(OrvexStringToKey("space"), true);
  EXPECT_EQ(input.GetJoystickAxisValue(1, 2), 0.5f);
  EXPECT_TRUE(input.GetKeyDown(32));
  SetManagerInContext(kManagerSlotInputManager, nullptr);
}

TEST(RenderingControllerTest, FrameIntervalFollowsTheRate) {
  for (auto [fps, interval] : {std::pair{60, 1}, {45, 1}, {30, 2}, {25, 2}, {20, 3}, {100, 1}, {0, 1}, {-1, 1}})
    EXPECT_EQ(FrameIntervalForRate(fps), interval) << fps;
}

// What the shown buffer holds, RGBA rows bottom-up. The read binding is put back, as a device that
// caches it expects.
std::vector<uint8_t> ReadShown(const OrvexDisplaySurfaceGLES& surface) {
  GLint previous = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  std::vector<uint8_t> pixels(static_cast<size_t>(surface.systemWidth) * surface.systemHeight * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, surface.systemFramebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, static_cast<GLsizei>(surface.systemWidth), static_cast<GLsizei>(surface.systemHeight), GL_RGBA,
               GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
  return pixels;
}

// A headless screen and its connection on a fresh context, at OpenGL ES 3 unless the test says otherwise.
class DisplaySurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetHostGLContext().Destroy();
    ASSERT_TRUE(GetHostGLContext().Create(HostGLApi::kES3, 0, 0)) << GetHostGLContext().Error();
    SetOrvexSelectedRenderingAPI(apiOpenGLES3);
    InitRenderingGLES(apiOpenGLES3, nullptr);
    screen = std::make_unique<HeadlessDisplay>(GetHostGLContext(), 64, 48);
    connection = &DisplayManager::Instance().registerScreen(*screen);
  }
  void TearDown() override {
    OrvexUpdateScreenSize(0, 0);
    DisplayManager::Shutdown();
    screen.reset();
    GetHostGLContext().Destroy();
    ResetRenderingGLES();
    SetOrvexSelectedRenderingAPI(apiNone);
  }

  static RenderingSurfaceParams Params(int samples, int width, int height, int noDepth = 0) {
    return RenderingSurfaceParams{samples, width, height, 0, noDepth, 0};
  }


  void ClearDrawFramebuffer(const OrvexDisplaySurfaceGLES& surface, float r, float g, float b) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, DrawFramebufferGLES(surface));
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  std::unique_ptr<HeadlessDisplay> screen;
  DisplayConnection* connection = nullptr;
};

TEST_F(DisplaySurfaceTest, TheFourSetUps) {
  struct Case {
    const char* name;
    RenderingSurfaceParams params;
    bool target, msaa;
    uint32_t width, height;
  };
  const Case cases[] = {
      {"direct", Params(0, -1, 0), false, false, 64, 48},
      {"multisampled", Params(4, 0, 0), false, true, 64, 48},
      {"offscreen target", Params(0, 32, 24), true, false, 32, 24},
      {"multisampled target", Params(4, 32, 24), true, true, 32, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    connection->recreateSurface(c.params);
    OrvexDisplaySurfaceGLES* surface = connection->surfaceGLES();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->systemWidth, 64u);
    EXPECT_EQ(surface->systemHeight, 48u);
    EXPECT_EQ(surface->targetWidth, c.width);
    EXPECT_EQ(surface->targetHeight, c.height);
    EXPECT_EQ(surface->targetColorRT != 0, c.target);
    EXPECT_EQ(surface->msaaFramebuffer != 0, c.msaa);
    EXPECT_NE(surface->systemFramebuffer, 0u);
    EXPECT_NE(surface->depthRenderbuffer, 0u);
    EXPECT_EQ(surface->colorFormat, 0x8058u);
    // What the engine draws reaches the shown buffer at present, stretched over it when smaller.
    ClearDrawFramebuffer(*surface, 1.0f, 0.0f, 0.0f);
    connection->present();
    const std::vector<uint8_t> shown = ReadShown(*surface);
    for (size_t i = 0; i < shown.size(); i += 4) {
      ASSERT_EQ(shown[i], 255) << i;
      ASSERT_EQ(shown[i + 1], 0) << i;
    }
  }
  EXPECT_EQ(GLESErrorCount(), 0);
}

TEST_F(DisplaySurfaceTest, TheSameParametersRebuildNothing) {
  connection->recreateSurface(Params(0, 0, 0));
  const OrvexDisplaySurfaceGLES before = *connection->surfaceGLES();
  connection->recreateSurface(Params(0, -5, 0));
  const OrvexDisplaySurfaceGLES& after = *connection->surfaceGLES();
  EXPECT_EQ(after.systemFramebuffer, before.systemFramebuffer);
  EXPECT_EQ(after.systemColorRenderbuffer, before.systemColorRenderbuffer);
  EXPECT_EQ(after.depthRenderbuffer, before.depthRenderbuffer);
  // A colour-space change alone rebuilds nothing either.
  connection->recreateSurface(RenderingSurfaceParams{0, 0, 0, 1, 0, 0});
  EXPECT_EQ(connection->surfaceGLES()->systemFramebuffer, before.systemFramebuffer);
  EXPECT_EQ(connection->surfaceGLES()->depthRenderbuffer, before.depthRenderbuffer);
  // The screen grows: everything is built again at the new size.
  screen->SetPixelSize(80, 40);
  connection->recreateSurface(Params(0, 0, 0));
  EXPECT_EQ(connection->surfaceGLES()->systemWidth, 80u);
  EXPECT_EQ(connection->surfaceGLES()->targetHeight, 40u);
}

TEST_F(DisplaySurfaceTest, DepthChoiceAndUnsupportedMultisampling) {
  connection->recreateSurface(Params(0, 0, 0, 1));
  EXPECT_EQ(connection->surfaceGLES()->depthRenderbuffer, 0u);
  connection->recreateSurface(Params(0, 0, 0, 0));
  EXPECT_NE(connection->surfaceGLES()->depthRenderbuffer, 0u);
  // Without multisampling a sample count is stored as 0 and never counts as a change.
  ResetRenderingGLES();
  connection->recreateSurface(Params(4, 0, 0));
  EXPECT_EQ(connection->surfaceGLES()->sampleCount, 0);
  EXPECT_EQ(connection->surfaceGLES()->msaaFramebuffer, 0u);
}

TEST_F(DisplaySurfaceTest, ARequestedResolutionAppliesAtTheNextPresent) {
  connection->recreateSurface(Params(0, 0, 0));
  connection->requestRenderingResolution(16.7, 12.2);
  EXPECT_EQ(connection->surfaceGLES()->targetWidth, 64u);
  connection->present();
  EXPECT_EQ(connection->surfaceGLES()->targetWidth, 16u);
  EXPECT_EQ(connection->surfaceGLES()->targetHeight, 12u);
  EXPECT_FALSE(connection->needRecreateSurface());
  EXPECT_EQ(connection->requestedRenderingSize().width, 16.0);
}

TEST_F(DisplaySurfaceTest, GLErrorsArePrintedAndBuildingGoesOn) {
  const int before = GLESErrorCount();
  testing::internal::CaptureStdout();
  glBindTexture(0x1234, 1);  // not a texture target
  CheckGLESError("Display.cpp", 42);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed, "OpenGLES error 0x0500 in Display.cpp:42\n");
  EXPECT_EQ(GLESErrorCount(), before + 1);
}

TEST_F(DisplaySurfaceTest, ThePresentLeavesTheEnginesBindingsAsTheyWere) {
  connection->recreateSurface(Params(4, 32, 24));
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 1, 1);
  glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
  connection->present();
  GLint draw = -1, read = -1;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  EXPECT_EQ(draw, static_cast<GLint>(framebuffer));
  EXPECT_EQ(read, static_cast<GLint>(framebuffer));
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
  GLboolean mask[4];
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_FALSE(mask[1]);
  EXPECT_TRUE(mask[2]);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
}

// The phone's screen manager as the player installs it: the view's layout hands it the size and the
// content orientation, which comes back turned to the size's aspect; a script's resolution, turned to the
// orientation, is what the surface is built at; the back buffer's size is the size it reports.
TEST_F(DisplaySurfaceTest, ThePhonesScreenManagerFollowsTheViewTheRequestAndTheBackBuffer) {
  ResetOrvexView();
  auto* phone = new ScreenManagerIPhone();
  SetScreenManager(phone);
  phone->RequestOrientation(kPortrait);
  OrvexViewWillRotate(1, 0);
  screen->SetPixelSize(80, 40);
  OrvexViewLayoutSubviews();
  EXPECT_EQ(OrvexViewContentOrientation(), 3);
  EXPECT_EQ(phone->GetScreenOrientation(), 3);
  EXPECT_EQ(phone->GetRequestedOrientation(), 3);
  EXPECT_EQ(phone->GetWidth(), 80);
  EXPECT_EQ(phone->GetHeight(), 40);
  int width = 0, height = 0;
  OrvexGetRenderingResolution(&width, &height);
  EXPECT_EQ(width, 80);
  EXPECT_EQ(height, 40);
  // A tall request on a landscape screen is turned.
  phone->RequestResolution(20, 30, 1, 60);
  OrvexGetRenderingResolution(&width, &height);
  EXPECT_EQ(width, 30);
  EXPECT_EQ(height, 20);
  OrvexUpdateScreenSize(30, 20);  // the back buffer built at it
  EXPECT_EQ(phone->GetWidth(), 30);
  EXPECT_EQ(phone->GetHeight(), 20);
  // The screen turns tall: the orientation follows a quarter turn, the request with it.
  screen->SetPixelSize(40, 80);
  OrvexViewLayoutSubviews();
  EXPECT_EQ(OrvexViewContentOrientation(), 2);
  OrvexGetRenderingResolution(&width, &height);
  EXPECT_EQ(width, 20);
  EXPECT_EQ(height, 30);
  EXPECT_EQ(phone->GetWidth(), 20);
  EXPECT_EQ(phone->GetHeight(), 30);
  // The command line's resolution is a request of the same manager.
  SetRequestedRenderingResolution(24, 48);
  EXPECT_EQ(phone->RequestedWidth(), 24);
  EXPECT_EQ(phone->RequestedHeight(), 48);
  SetScreenManager(nullptr);
  ResetOrvexView();
}

TEST_F(DisplaySurfaceTest, TheViewRebuildsTheSurfaceOnlyWhenAskedOrChanged) {
  ResetRenderingController();
  ResetOrvexView();
  // Before the device exists a rebuild request is only cleared.
  screen->SetPixelSize(80, 40);
  OrvexViewLayoutSubviews();
  EXPECT_TRUE(IsSurfaceRebuildRequested());
  RecreateGLESSurfaceIfNeeded();
  EXPECT_FALSE(IsSurfaceRebuildRequested());
  EXPECT_EQ(connection->surface(), nullptr);
  // No build settings: the one interface asked for is OpenGL ES 2, which the context here serves.
  EXPECT_EQ(SelectRenderingAPI([](int32_t api) { return api == apiOpenGLES2; }), apiOpenGLES2);
  CallbackGfxInited();
  ASSERT_NE(connection->surfaceGLES(), nullptr);
  const uint32_t built = connection->surfaceGLES()->systemFramebuffer;
  EXPECT_EQ(connection->surfaceGLES()->targetWidth, 80u);
  EXPECT_EQ(connection->surfaceGLES()->screenshotEnabled, 1);
  // Unchanged bounds rebuild nothing; a new size rebuilds once.
  OrvexViewLayoutSubviews();
  RecreateGLESSurfaceIfNeeded();
  EXPECT_EQ(connection->surfaceGLES()->systemFramebuffer, built);
  screen->SetPixelSize(96, 64);
  OrvexViewLayoutSubviews();
  EXPECT_TRUE(IsSurfaceRebuildRequested());
  RecreateGLESSurfaceIfNeeded();
  EXPECT_EQ(connection->surfaceGLES()->systemWidth, 96u);
  EXPECT_EQ(connection->surfaceGLES()->targetHeight, 64u);
  const uint32_t rebuilt = connection->surfaceGLES()->systemFramebuffer;
  RecreateGLESSurfaceIfNeeded();
  EXPECT_EQ(connection->surfaceGLES()->systemFramebuffer, rebuilt);
  ResetRenderingController();
}

// The render plug-in hears of the main display once the device is up, around every rebuild of its
// surface (the parameters it may change before the build) and after each frame is resolved; a plug-in
// without a method is not called for it.
class RecordingRenderPlugin : public RenderPluginDelegate {
 public:
  explicit RecordingRenderPlugin(unsigned methods) : m_Methods(methods) {}
  unsigned Methods() const override { return m_Methods; }
  void MainDisplayInited(OrvexDisplaySurfaceBase* surface) override {
    calls.push_back(surface != nullptr ? "inited" : "inited without a surface");
  }
  void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* parameters) override {
    calls.push_back("before " + std::to_string(parameters->renderWidth));
    parameters->renderWidth = 40;  // the build takes what the plug-in leaves
  }
  void OnAfterMainDisplaySurfaceRecreate() override { calls.push_back("after"); }
  void OnFrameResolved() override { calls.push_back("resolved"); }
  std::vector<std::string> calls;

 private:
  unsigned m_Methods;
};

TEST_F(DisplaySurfaceTest, TheRenderPluginHearsTheMainDisplaysSurface) {
  ResetRenderingController();
  ResetOrvexView();
  screen->SetPixelSize(80, 40);
  RecordingRenderPlugin all(RenderPluginDelegate::kBeforeSurfaceRecreate | RenderPluginDelegate::kAfterSurfaceRecreate |
                            RenderPluginDelegate::kFrameResolved);
  SetRenderDelegate(&all);
  ASSERT_EQ(SelectRenderingAPI([](int32_t api) { return api == apiOpenGLES2; }), apiOpenGLES2);
  // The display's context set-up builds a first surface before the device is ready.
  connection->recreateSurface(Params(0, 80, 40));
  CallbackGfxInited();
  ASSERT_NE(connection->surfaceGLES(), nullptr);
  EXPECT_EQ(connection->surfaceGLES()->targetWidth, 40u);
  connection->present();
  EXPECT_EQ(all.calls, (std::vector<std::string>{"inited", "before 80", "after", "resolved"}));

  RecordingRenderPlugin none(0);
  SetRenderDelegate(&none);
  RecreateGLESSurface();
  connection->present();
  EXPECT_TRUE(none.calls.empty());
  SetRenderDelegate(nullptr);
  RecreateGLESSurface();
  connection->present();
  ResetRenderingController();
}

// A display-link tick while paused still applies the surface check but renders no frame (a frame
// starts the displays' frames first).
int s_DisplayFramesStarted = 0;
int s_KeyboardShows = 0;

TEST_F(DisplaySurfaceTest, APausedTickRunsTheSurfaceCheckButNoFrame) {
  ResetRenderingController();
  ResetOrvexView();
  EXPECT_EQ(SelectRenderingAPI([](int32_t api) { return api == apiOpenGLES2; }), apiOpenGLES2);
  CallbackGfxInited();
  SetAppReady(true);
  PlatformDisplayHooks hooks;
  hooks.startDisplayFrame = [] { ++s_DisplayFramesStarted; };
  SetPlatformDisplayHooks(hooks);
  CreateBehaviourManagers();
  // Pausing takes loaded build settings.
  BuildSettings build(kMemBaseObject, CreationMode::Register);
  SetManagerInContext(kManagerSlotBuildSettings, &build);
  SetPlayerPause(kPlayerPaused, false);
  ASSERT_EQ(GetPlayerPause(), kPlayerPaused);
  screen->SetPixelSize(80, 40);
  OrvexViewLayoutSubviews();
  s_DisplayFramesStarted = 0;
  s_KeyboardShows = 0;
  PlatformInputHooks input;
  input.keyboardShow = [] { ++s_KeyboardShows; };
  SetPlatformInputHooks(input);
  RequestKeyboardShow();
  // An inactive application's display link renders nothing and checks nothing.
  SetApplicationInactive(true);
  RepaintDisplayLink();
  EXPECT_TRUE(IsSurfaceRebuildRequested());
  EXPECT_EQ(s_KeyboardShows, 0);
  SetApplicationInactive(false);
  RepaintDisplayLink();
  EXPECT_FALSE(IsSurfaceRebuildRequested());
  EXPECT_EQ(connection->surfaceGLES()->systemWidth, 80u);
  EXPECT_EQ(s_DisplayFramesStarted, 0);
  EXPECT_EQ(s_KeyboardShows, 1);
  SetPlatformInputHooks({});
  SetPlayerPause(kPlayerRunning, false);
  SetManagerInContext(kManagerSlotBuildSettings, nullptr);
  DestroyBehaviourManagers();
  SetPlatformDisplayHooks({});
  ResetRenderingController();
}

// A second screen joins the display list: its record is made when the engine first asks for it, and the
// cameras read the sizes through the same records.
TEST_F(DisplaySurfaceTest, DisplayRecordsActivateTheirScreensAndFollowConnections) {
  connection->recreateSurface(Params(0, 40, 30));
  HeadlessDisplay second(GetHostGLContext(), 32, 24);
  DisplayManager::Instance().screenDidConnect(second);
  EXPECT_EQ(2u, OrvexGetDisplayCount());
  EXPECT_TRUE(OrvexIsDisplayAvailable(second));
  DisplayConnection* secondConnection = DisplayManager::Instance().display(second);
  ASSERT_NE(nullptr, secondConnection);
  EXPECT_EQ(nullptr, secondConnection->surface());

  struct Case {
    int index;
    bool exists;
    int width, height;
  } cases[] = {
      {0, true, 40, 30},  // the main screen keeps the surface it has
      {1, true, 32, 24},  // activated now, at its own size
      {2, false, 0, 0}, {8, false, 0, 0}, {-1, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const OrvexDisplayInfo* record = GetDisplayInfo(c.index);
    ASSERT_EQ(c.exists, record != nullptr);
    if (record == nullptr) continue;
    for (int i = 0; i < 22; ++i) {
      const int expected = i == 6 ? c.width : i == 7 ? c.height : 0;
      EXPECT_EQ(expected, record->values[i]) << "value " << i;
    }
  }
  ASSERT_NE(nullptr, secondConnection->surfaceGLES());
  EXPECT_NE(0, secondConnection->surfaceGLES()->systemBuffersAttached);
  EXPECT_EQ(0, secondConnection->surfaceGLES()->sampleCount);

  InstallCameraDisplayHooks();
  DisplayInfo info{};
  EXPECT_EQ(2, GetDisplayCount());
  ASSERT_TRUE(GetDisplayInfo(1, info));
  EXPECT_EQ(32, info.renderingWidth);
  EXPECT_EQ(24, info.renderingHeight);
  EXPECT_FALSE(GetDisplayInfo(2, info));

  // Gone again: the list shrinks and its record is no longer handed out.
  DisplayManager::Instance().screenDidDisconnect(second);
  EXPECT_EQ(1, GetDisplayCount());
  EXPECT_FALSE(GetDisplayInfo(1, info));
  EXPECT_EQ(nullptr, GetDisplayInfo(1));
  RemoveCameraDisplayHooks();
  // Without the platform's hooks the engine has its one screen again.
  EXPECT_EQ(1, GetDisplayCount());
  ProcessDeferredIOSEvents();
}


// The same screen with the engine's OpenGL ES device made over it as the player makes it: the display
// hooks, the back end, the selection, then the device. The surfaces are engine render surfaces then.
class DisplayEngineSurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetGraphicsCaps().InitDefaults();
    GetHostGLContext().Destroy();
    ASSERT_TRUE(GetHostGLContext().Create(HostGLApi::kES3, 0, 0)) << GetHostGLContext().Error();
    SetOrvexSelectedRenderingAPI(apiOpenGLES3);
    InitRenderingGLES(apiOpenGLES3, nullptr);
    screen = std::make_unique<HeadlessDisplay>(GetHostGLContext(), 64, 48);
    connection = &DisplayManager::Instance().registerScreen(*screen);
    InstallDisplayGLESContextHooks();
    InstallPlatformDisplayHooks();
    InstallGLESBackEndHooks();
    SetPlatformRenderingSelection(apiOpenGLES3);
    device = dynamic_cast<GfxDeviceGLES*>(InitializeGfxDevice(0));
    ASSERT_NE(device, nullptr);
  }
  void TearDown() override {
    // The surfaces go while the device that made their records exists.
    DisplayManager::Shutdown();
    DestroyGfxDevice();
    SetPlatformRenderingSelection(0);
    SetGfxBackEndHooks(GfxBackEndHooks());
    SetGLESContextHooks(GLESContextHooks());
    RemovePlatformDisplayHooks();
    OrvexUpdateScreenSize(0, 0);
    screen.reset();
    GetHostGLContext().Destroy();
    ResetRenderingGLES();
    SetOrvexSelectedRenderingAPI(apiNone);
    GetGraphicsCaps().InitDefaults();
  }


  std::unique_ptr<HeadlessDisplay> screen;
  DisplayConnection* connection = nullptr;
  GfxDeviceGLES* device = nullptr;
};

// Each set-up gives the engine its pair over the framebuffer the display made; a frame drawn by the
// device into it (blue, its lower-left quarter red) reaches the shown buffer, stretched by the engine's
// own copy where the target is smaller.
TEST_F(DisplayEngineSurfaceTest, EachSetUpDrawsThroughEngineSurfaces) {
  struct Case {
    const char* name;
    RenderingSurfaceParams params;
    bool system, resolved;
    int samples;
  };
  const Case cases[] = {
      {"direct", {0, 0, 0, 0, 0, 0}, false, false, 1},
      {"multisampled", {4, 0, 0, 0, 0, 0}, true, false, 4},
      {"offscreen target", {0, 32, 24, 0, 0, 0}, true, false, 1},
      {"multisampled target", {4, 32, 24, 0, 0, 0}, true, true, 4},
  };
  const int errorsBefore = GLESErrorCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    connection->recreateSurface(c.params);
    const OrvexDisplaySurfaceGLES& surface = *connection->surfaceGLES();
    RenderSurfaceBase* color = surface.renderColorBuffer;
    ASSERT_NE(color, nullptr);
    ASSERT_NE(surface.renderDepthBuffer, nullptr);
    EXPECT_EQ(color->width, static_cast<int>(surface.targetWidth));
    EXPECT_EQ(color->height, static_cast<int>(surface.targetHeight));
    EXPECT_EQ(color->samples, c.samples);
    EXPECT_EQ(color->backBuffer, 1);
    EXPECT_TRUE(HasStorage(surface.renderDepthBuffer));
    EXPECT_EQ(surface.systemColorBuffer != nullptr, c.system);
    EXPECT_EQ(surface.systemDepthBuffer != nullptr, c.system);
    if (surface.systemDepthBuffer != nullptr) {
      EXPECT_FALSE(HasStorage(surface.systemDepthBuffer));
    }
    EXPECT_EQ(surface.resolvedColorBuffer != nullptr, c.resolved);

    OrvexSetBackbuffer(color, surface.renderDepthBuffer);
    EXPECT_EQ(device->GetBackBufferColorSurface()->width, color->width);
    int width = 0, height = 0;
    OrvexGetRenderingResolution(&width, &height);
    EXPECT_EQ(width, color->width);
    EXPECT_EQ(height, color->height);

    device->BeginFrame();
    OrvexSetRenderTarget(color, surface.renderDepthBuffer);
    device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    // The pair draws into the display's own framebuffer, not one the device made.
    GLint bound = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(DrawFramebufferGLES(surface)));
    device->SetScissorRect(RectInt{0, 0, color->width / 2, color->height / 2});
    device->Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    device->DisableScissor();
    device->EndFrame();
    connection->present();
    EXPECT_EQ(GLESErrorCount(), errorsBefore);

    const std::vector<uint8_t> shown = ReadShown(surface);
    // Away from the quarter's edges (where the stretch blends the two) every pixel is one or the other.
    const bool stretched = surface.targetWidth != surface.systemWidth;
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        if (stretched && (std::abs(2 * x + 1 - 64) <= 4 || std::abs(2 * y + 1 - 48) <= 4)) continue;
        const uint8_t* p = &shown[(static_cast<size_t>(y) * 64 + x) * 4];
        const bool red = x < 32 && y < 24;
        ASSERT_EQ(p[0], red ? 255 : 0) << x << "," << y;
        ASSERT_EQ(p[2], red ? 0 : 255) << x << "," << y;
      }
    }
  }
}

// Surfaces over GL objects someone else made leave them alive when they go; what the device itself
// keeps of them (the texture's record) goes with them.
TEST_F(DisplayEngineSurfaceTest, DestroyingExternalSurfacesKeepsTheirGLObjects) {
  GLuint renderbuffer = 0, framebuffer = 0, texture = 0;
  glGenRenderbuffers(1, &renderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 8, 8);
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  device->InvalidateState();

  const OrvexSurfaceDesc desc{8, 8, 1, 1, 0};
  RenderSurfaceBase* color = OrvexCreateExternalSurfaceGLES(nullptr, true, 0, renderbuffer, GL_RGBA8, desc);
  RenderSurfaceBase* depth = OrvexCreateDummySurface(nullptr, false, desc);
  RenderSurfaceBase* textured = OrvexCreateExternalSurfaceGLES(nullptr, true, texture, 0, GL_RGBA8, desc);
  ASSERT_NE(color, nullptr);
  ASSERT_NE(depth, nullptr);
  ASSERT_NE(textured, nullptr);
  EXPECT_FALSE(HasStorage(depth));
  EXPECT_EQ(depth->width, 8);
  ASSERT_NE(textured->textureID, 0u);
  EXPECT_NE(GetDeviceTextureMap().Find(textured->textureID), nullptr);
  OrvexRegisterFBO(color, depth, framebuffer);
  OrvexSetRenderTarget(color, depth);
  device->Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
  GLint bound = -1;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, static_cast<GLint>(framebuffer));

  // Binding through the interface keeps the device's binding cache true: reading, then drawing.
  OrvexBindFramebuffer(1, 0);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0);
  EXPECT_EQ(device->Api().GetFramebufferBinding(1), 0u);
  OrvexBindFramebuffer(0, framebuffer);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, static_cast<GLint>(framebuffer));
  EXPECT_EQ(device->Api().GetFramebufferBinding(0), framebuffer);

  const TextureID textureID = textured->textureID;
  OrvexDestroyRenderSurface(color);
  OrvexDestroyRenderSurface(depth);
  OrvexDestroyRenderSurface(textured);
  EXPECT_TRUE(glIsRenderbuffer(renderbuffer));
  EXPECT_TRUE(glIsFramebuffer(framebuffer));
  EXPECT_TRUE(glIsTexture(texture));
  EXPECT_EQ(GetDeviceTextureMap().Find(textureID), nullptr);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteRenderbuffers(1, &renderbuffer);
  glDeleteTextures(1, &texture);
  device->InvalidateState();
}

// Without a depth buffer the engine's depth surface is a storage-less one of the target's size, made by
// the device, in the direct and the offscreen set-ups alike; the frame still reaches the shown buffer.
TEST_F(DisplayEngineSurfaceTest, NoDepthBufferGivesAStoragelessDepthSurface) {
  struct Case {
    const char* name;
    RenderingSurfaceParams params;
  };
  const Case cases[] = {
      {"direct", {0, 0, 0, 0, 1, 0}},
      {"offscreen target", {0, 32, 24, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    connection->recreateSurface(c.params);
    const OrvexDisplaySurfaceGLES& surface = *connection->surfaceGLES();
    EXPECT_EQ(surface.depthRenderbuffer, 0u);
    ASSERT_NE(surface.renderDepthBuffer, nullptr);
    EXPECT_FALSE(HasStorage(surface.renderDepthBuffer));
    EXPECT_FALSE(surface.renderDepthBuffer->colorSurface);
    EXPECT_EQ(surface.renderDepthBuffer->width, static_cast<int>(surface.targetWidth));
    EXPECT_EQ(surface.renderDepthBuffer->height, static_cast<int>(surface.targetHeight));
    EXPECT_EQ(surface.renderDepthBuffer->backBuffer, 1);

    OrvexSetBackbuffer(surface.renderColorBuffer, surface.renderDepthBuffer);
    device->BeginFrame();
    OrvexSetRenderTarget(surface.renderColorBuffer, surface.renderDepthBuffer);
    device->Clear(kGfxClearAll, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    device->EndFrame();
    connection->present();
    const std::vector<uint8_t> shown = ReadShown(surface);
    for (size_t i = 0; i < shown.size(); i += 4) {
      ASSERT_EQ(shown[i], 0) << i;
      ASSERT_EQ(shown[i + 1], 255) << i;
    }
  }
  // Depth again: the storage-less surface is replaced by one over the new renderbuffer.
  connection->recreateSurface({0, 0, 0, 0, 0, 0});
  EXPECT_NE(connection->surfaceGLES()->depthRenderbuffer, 0u);
  EXPECT_TRUE(HasStorage(connection->surfaceGLES()->renderDepthBuffer));
}

// A frame's start hands the device the main display's pair as back buffer only when it describes other GL
// objects or sizes than the one the device holds: a pair that did not change keeps the framebuffer a
// plug-in registered for it, where taking it over again (as setting the back buffer does) would point
// it back at the display's own framebuffer.
TEST_F(DisplayEngineSurfaceTest, AFrameStartKeepsAnUnchangedBackBufferPair) {
  connection->recreateSurface({0, 0, 0, 0, 0, 0});
  const OrvexDisplaySurfaceGLES& surface = *connection->surfaceGLES();
  RenderSurfaceBase* color = surface.renderColorBuffer;
  RenderSurfaceBase* depth = surface.renderDepthBuffer;
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  device->InvalidateState();

  struct Case {
    const char* name;
    bool setBackBufferFirst;
    GLuint drawnInto;
  };
  const Case cases[] = {
      {"the pair unchanged", false, framebuffer},
      {"the pair set again", true, surface.systemFramebuffer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OrvexSetBackbuffer(color, depth);
    OrvexRegisterFBO(color, depth, framebuffer);
    if (c.setBackBufferFirst) OrvexSetBackbuffer(color, depth);
    device->BeginFrame();
    OrvexStartFrameRendering(color, depth);
    RenderTargetSetup setup{};
    setup.color[0] = color;
    setup.depth = depth;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    EXPECT_EQ(device->Framebuffers().GetFramebuffer(setup), c.drawnInto);
    device->EndFrame();
  }
  OrvexSetBackbuffer(color, depth);
  glDeleteFramebuffers(1, &framebuffer);
  device->InvalidateState();
}

// The extension query is the device's, over its current context.
TEST_F(DisplayEngineSurfaceTest, ExtensionsAreTheCurrentContexts) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  ASSERT_GT(count, 0);
  const std::string listed = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, 0));
  for (auto [name, expected] : {std::pair<const char*, bool>{listed.c_str(), true}, {"GL_ORVEX_no_such_thing", false},
                                {"", false}, {nullptr, false}})
    EXPECT_EQ(OrvexHasGLExtension(name), expected) << (name != nullptr ? name : "null");
  // The prefix of a listed name is not that extension.
  EXPECT_FALSE(OrvexHasGLExtension(listed.substr(0, listed.size() - 1).c_str()));
}

// After a script's quit the engine has cleaned up: the application goes inactive (no frame is shown any
// more) before its quit handler runs.
bool s_QuitSawInactive = false;

TEST_F(DisplayEngineSurfaceTest, TheQuitHandlerRunsWithTheApplicationInactive) {
  connection->recreateSurface({0, 0, 0, 0, 0, 0});
  SetQuitHandler([] { s_QuitSawInactive = IsApplicationInactive(); });
  OrvexRunQuitHandler();
  EXPECT_TRUE(s_QuitSawInactive);
  const int64_t presents = screen->PresentCount();
  CallbackPresent();
  EXPECT_EQ(screen->PresentCount(), presents);
  SetApplicationInactive(false);
  CallbackPresent();
  EXPECT_EQ(screen->PresentCount(), presents + 1);
  SetQuitHandler(nullptr);
}

// Every reading at rest: zero, the attitude the identity.
void ExpectMotionAtRest() {
  const MotionReadings& readings = GetMotionReadings();
  for (const float* vector : {readings.rotationRate, readings.rotationRateUnbiased, readings.gravity,
                              readings.userAcceleration})
    EXPECT_EQ(std::vector<float>(vector, vector + 3), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(std::vector<float>(readings.attitude, readings.attitude + 4), (std::vector<float>{0, 0, 0, 1}));
}

void StoreMotionAwayFromRest() {
  OrvexSetGyroRotationRate(1, 1, 1);
  OrvexSetGyroRotationRateUnbiased(2, 2, 2);
  OrvexSetGravity(0, -1, 0);
  OrvexSetUserAcceleration(3, 3, 3);
  OrvexSetAttitude(0.5f, 0.5f, 0.5f, 0.5f);
}

// Nothing delivers motion readings on this host: each frame's sample leaves every reading at rest,
// whatever was stored before, without a motion manager, with one, and after it was stopped.
TEST(MotionSensorsTest, TheSampleLeavesTheReadingsAtRest) {
  SetMotionHardwareForTesting({true, true, true});
  for (const char* stage : {"no manager", "started", "stopped"}) {
    SCOPED_TRACE(stage);
    if (std::string(stage) == "started") OrvexStartMotionUpdates();
    if (std::string(stage) == "stopped") OrvexStopMotionUpdates();
    EXPECT_EQ(GetMotionManager() != nullptr, std::string(stage) == "started");
    StoreMotionAwayFromRest();
    OrvexSampleMotionSensors();
    ExpectMotionAtRest();
  }
  SetMotionHardwareForTesting({});
}

// The start makes the queue and the manager once. Gyroscope and device motion never start (their
// feature is off in this program, whatever the hardware has); the accelerometer starts on the queue at
// 1 / frequency seconds, and only by the start that made the manager: a second start, even once the
// setting allows it, starts nothing. The stop releases both.
TEST(MotionSensorsTest, StartingRunsOnlyTheAccelerometerAndOnlyOnce) {
  struct Case {
    const char* name;
    MotionHardware hardware;
    int frequency;  // 0 or below stops the accelerometer; kNoSettings: none loaded (60 Hz)
    bool accelerometer;
    double interval;
  };
  constexpr int kNoSettings = 1000;
  const Case cases[] = {
      {"everything available, no settings", {true, true, true}, kNoSettings, true, 1.0 / 60},
      {"accelerometer at 25 Hz", {false, false, true}, 25, true, 0.04},
      {"accelerometer at 0 Hz", {true, true, true}, 0, false, 0.0},
      {"accelerometer at a negative rate", {false, false, true}, -5, false, 0.0},
      {"no accelerometer", {true, true, false}, 60, false, 0.0},
      {"no motion hardware", {}, kNoSettings, false, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetMotionHardwareForTesting(c.hardware);
    PlayerSettings settings(kMemBaseObject, CreationMode::Register);
    settings.accelerometerFrequency = c.frequency;
    if (c.frequency != kNoSettings) SetManagerInContext(kManagerSlotPlayerSettings, &settings);
    ASSERT_EQ(GetMotionManager(), nullptr);
    OrvexStartMotionUpdates();
    const MotionManager* manager = GetMotionManager();
    const MotionOperationQueue* queue = GetMotionQueue();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(queue, nullptr);
    for (const char* start : {"first start", "second start at 50 Hz"}) {
      SCOPED_TRACE(start);
      EXPECT_EQ(GetMotionManager(), manager);
      EXPECT_EQ(GetMotionQueue(), queue);
      EXPECT_FALSE(manager->gyroActive);
      EXPECT_FALSE(manager->deviceMotionActive);
      EXPECT_EQ(manager->gyroUpdateInterval, 0.0);
      EXPECT_EQ(manager->deviceMotionUpdateInterval, 0.0);
      EXPECT_EQ(manager->accelerometerActive, c.accelerometer);
      EXPECT_DOUBLE_EQ(manager->accelerometerUpdateInterval, c.interval);
      EXPECT_EQ(manager->accelerometerQueue, c.accelerometer ? queue : nullptr);
      EXPECT_EQ(manager->accelerometerHandler != nullptr, c.accelerometer);
      settings.accelerometerFrequency = 50;
      SetManagerInContext(kManagerSlotPlayerSettings, &settings);
      OrvexStartMotionUpdates();
    }
    // A sample on the queue reaches the engine's acceleration.
    if (c.accelerometer) {
      manager->accelerometerHandler({0.5, -1.0, 0.25, 2.0});
      const AccelerationSample sample = GetAcceleration();
      EXPECT_EQ((std::vector<float>{sample.x, sample.y, sample.z}), (std::vector<float>{0.5f, -1.0f, 0.25f}));
      ResetTouchInput();
    }
    SetManagerInContext(kManagerSlotPlayerSettings, nullptr);
    OrvexStopMotionUpdates();
    EXPECT_EQ(GetMotionManager(), nullptr);
    EXPECT_EQ(GetMotionQueue(), nullptr);
  }
  SetMotionHardwareForTesting({});
}

// The vendor identifier stands for the machine and the application together: the same for both
// queries and every call, another for another application, never the machine's identity itself, none
// without one.
TEST(DeviceInfoTest, TheVendorIdentifierDerivesFromTheMachineAndTheApplication) {
  TemporaryFolder folder;
  ASSERT_TRUE(folder.IsValid());
  const std::string identity = folder / "machine-id";
  std::ofstream(identity) << "0123456789abcdef0123456789abcdef\n";
  SetDeviceIdentityFile(identity.c_str());
  const char* vendor = OrvexVendorIdentifier();
  ASSERT_NE(vendor, nullptr);
  const std::string text = vendor;
  ASSERT_EQ(text.size(), 36u);
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) EXPECT_EQ(text[i], '-') << i;
    else EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(text[i])) && !std::islower(text[i])) << i;
  }
  EXPECT_EQ(OrvexVendorIdentifier(), vendor);
  EXPECT_STREQ(OrvexDeviceUniqueIdentifier(), vendor);
  char other[37];
  EXPECT_STRNE(FormatVendorIdentifier("0123456789abcdef0123456789abcdef", "com.example.other", other), vendor);
  char again[37];
  EXPECT_STREQ(FormatVendorIdentifier("0123456789abcdef0123456789abcdef", GetApplicationInfoSettings().applicationIdentifier,
                                      again),
               vendor);
  SetDeviceIdentityFile((folder / "missing").c_str());
  EXPECT_EQ(OrvexVendorIdentifier(), nullptr);
  EXPECT_EQ(OrvexDeviceUniqueIdentifier(), nullptr);
  SetDeviceIdentityFile(nullptr);
}

// The system's own names, kept: the kernel's name and release, the machine, the host name.
TEST(DeviceInfoTest, TheSystemsNamesAreTheKernels) {
  utsname names{};
  ASSERT_EQ(uname(&names), 0);
  EXPECT_STREQ(OrvexSystemName(), names.sysname);
  EXPECT_STREQ(OrvexSystemVersion(), names.release);
  EXPECT_STREQ(OrvexDeviceModel(), names.machine);
  EXPECT_STREQ(OrvexDeviceName(), names.nodename);
  EXPECT_EQ(OrvexDeviceModel(), OrvexDeviceModel());
  EXPECT_GE(OrvexDeviceCPUCount(), 1);
}

}  // namespace
