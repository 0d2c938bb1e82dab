#pragma once
// The engine brought up on a data folder as the player brings it up, for benchmarks that time whole
// frames: the headless host's screen manager, both start-up phases over the host's surfaceless OpenGL
// ES 3 context, and the first scene loaded.
#include <cstdio>
#include <string>

#include "Platform/Host/HeadlessHost.h"
#include "Platform/Host/HeadlessScreenManager.h"
#include "Platform/Host/HostGLContext.h"
#include "Runtime/GfxDevice/GLES/GLESContext.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"

namespace headless_engine {

inline ScreenManager* MakeScreenManager() { return new HeadlessScreenManager(*GetHeadlessHost()); }

// The first loaded game object of that name, or null.
inline GameObject* FindGameObject(const char* name) {
  dynamic_array<Object*> objects(kMemTempAlloc);
  Object::FindObjectsOfType(kClassIDGameObject, objects, false);
  for (Object* object : objects)
    if (std::string(static_cast<GameObject*>(object)->GetName()) == name) return static_cast<GameObject*>(object);
  return nullptr;
}

// With the caller's headless host made: the device, once the first scene has run frames until an object
// named waitFor exists (it loads on the preload thread and is integrated by frames). Null, with a line on
// standard error, when a step fails: a missing driver is a broken set-up, not a reason to report nothing.
inline GfxDevice* Start(const char* dataFolder, int screen, const char* waitFor) {
  SetScreenManagerFactory(&MakeScreenManager);
  if (!PlayerInitEngineNoGraphics(dataFolder, dataFolder)) {
    std::fprintf(stderr, "the data folder %s did not start\n", dataFolder);
    return nullptr;
  }
  InstallHostGLESContextHooks(screen, screen, false);
  InstallGLESBackEndHooks();
  SetPlatformRenderingSelection(3);
  GfxDevice* created = InitializeGfxDevice(0);
  if (created == nullptr || !PlayerInitEngineGraphics()) {
    std::fprintf(stderr, "no GL device: %s\n", GetHostGLContext().Error().c_str());
    return nullptr;
  }
  LoadFirstScene();
  for (int frame = 0; frame < 200 && FindGameObject(waitFor) == nullptr; ++frame) PlayerLoop();
  return created;
}

}  // namespace headless_engine
