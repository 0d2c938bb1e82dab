// Whole frames through the threaded client: the engine brought up as the player brings it up, on the
// host's surfaceless OpenGL ES context, draws the first scene of a data folder once on the OpenGL ES
// device directly and once through the threaded client (its worker replaying the commands on the render
// thread), each in a fresh process; the two screenshots are the same file byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Platform/Host/HeadlessHost.h"
#include "Platform/Host/HeadlessScreenCapture.h"
#include "Platform/Host/HeadlessScreenManager.h"
#include "Platform/Host/HostGLContext.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GLESContext.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/ClientGfxDevice.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Lifecycle/ScreenCapture.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "tests/Common/TestChildJob.h"

namespace {

constexpr int kScreen = 64;

ScreenManager* MakeScreenManager() { return new HeadlessScreenManager(*GetHeadlessHost()); }

bool SceneHas(const char* name) {
  dynamic_array<Object*> objects(kMemTempAlloc);
  Object::FindObjectsOfType(kClassIDGameObject, objects, false);
  for (Object* object : objects)
    if (std::string(static_cast<GameObject*>(object)->GetName()) == name) return true;
  return false;
}

// Argument: "<threaded 0 or 1>|<data folder>|<object the scene has once loaded>|<screenshot path>".
// Exit codes name the step that failed: 10 the engine, 11 the device, 12 the scene, 13 the screenshot.
int DrawFirstSceneJob(const char* argument) {
  std::vector<std::string> parts;
  std::string part;
  for (const char* c = argument; *c != '\0'; ++c) {
    if (*c == '|') {
      parts.push_back(part);
      part.clear();
    } else {
      part += *c;
    }
  }
  parts.push_back(part);
  if (parts.size() != 4) return 2;
  const bool threaded = parts[0] == "1";
  InitializeMainThreadMemory();
  RuntimeInitialize();
  HostConfig config;
  config.screenWidth = config.screenHeight = kScreen;
  HeadlessHost host(config);
  SetScreenManagerFactory(&MakeScreenManager);
  SetScreenCaptureHooks(HeadlessScreenCaptureHooks());
  // As the headless player does: a capture asked for is taken in the frame's present step.
  SetPresentHook([](const PlayerLoopTimings&) {
    if (IsScreenshotRequested()) CapturePendingScreenshot();
  });
  if (!PlayerInitEngineNoGraphics(parts[1].c_str(), parts[1].c_str())) return 10;
  InstallHostGLESContextHooks(kScreen, kScreen, false);
  InstallGLESBackEndHooks();
  SetPlatformRenderingSelection(3);
  GfxDevice* device = nullptr;
  if (threaded) {
    // As the start-up would make it if it asked for the client.
    device = CreateClientGfxDevice(11, kGfxCreateThreaded);
    if (device != nullptr) {
      SetGfxDevice(device);
      PrepareGfxDevice(*device);
    }
  } else {
    device = InitializeGfxDevice(0);
  }
  if (device == nullptr || !PlayerInitEngineGraphics()) return 11;
  LoadFirstScene();
  int frame = 0;
  for (; frame < 200 && !SceneHas(parts[2].c_str()); ++frame) PlayerLoop();
  if (frame == 200) return 12;
  // A few frames more, then the last one is captured as the player's screenshot option does.
  for (int settle = 0; settle < 3; ++settle) PlayerLoop();
  RequestScreenshot(parts[3].c_str(), 1);
  PlayerLoop();
  WaitForScreenshotWrites();
  device->FinishRendering();
  std::ifstream written(parts[3], std::ios::binary);
  return written.good() ? 0 : 13;
}
const bool kDrawJobRegistered = RegisterTestChildJob("threaded-client-frame", &DrawFirstSceneJob);

std::vector<char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The number of distinct colours in a PNG, by PIL.
int DistinctColours(const std::string& path) {
  std::vector<std::string> lines;
  const std::string script = "from PIL import Image\nprint(len(set(Image.open('" + path + "').convert('RGB').getdata())))\n";
  if (!python_reference::Run(script, "", &lines) || lines.empty()) return -1;
  return std::stoi(lines[0]);
}

TEST(ThreadedClientFrame, FirstScenesDrawnThroughTheClientEqualTheDirectOnes) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  ASSERT_TRUE(kDrawJobRegistered);
  struct Scene {
    const char* what;
    const char* dataFolder;
    const char* loaded;
  };
  const Scene scenes[] = {{"level0: an opaque and a half-transparent quad", build_paths::kSceneDataDir, "Pane"},
                          {"the lit scene: ambient, a directional and two point lights", build_paths::kLitDataDir,
                           "Quad"}};
  TemporaryFolder folder;
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.what);
    std::vector<char> shots[2];
    for (int threaded = 0; threaded < 2; ++threaded) {
      const std::string shot = folder.Path() + "/" + std::to_string(&scene - scenes) + "-" + std::to_string(threaded) + ".png";
      std::string error;
      const int status = RunTestChildJob(
          "threaded-client-frame",
          std::to_string(threaded) + "|" + scene.dataFolder + "|" + scene.loaded + "|" + shot, &error);
      ASSERT_EQ(status, 0) << error << (threaded ? " (threaded)" : " (direct)");
      shots[threaded] = ReadFile(shot);
      ASSERT_FALSE(shots[threaded].empty());
      // The scene drew: a clear and at least two more colours (level0's quads, the lit scene's gradients).
      EXPECT_GE(DistinctColours(shot), 3);
    }
    EXPECT_TRUE(shots[0] == shots[1]) << "the screenshots differ";
  }
}

}  // namespace
