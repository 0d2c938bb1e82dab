#pragma once
// What the touch table's tests stand on: a screen manager of the given size in its global place and an
// input manager in its slot, with the table reset, for a test's length; the previous screen manager comes
// back afterwards.
#include <memory>

#include "Platform/Host/HeadlessHost.h"
#include "Platform/Host/HeadlessScreenManager.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Settings/InputManager.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/iOS/Glue/TouchInput.h"

class TouchInputWorld {
 public:
  TouchInputWorld(int width, int height) {
    HostConfig config;
    config.screenWidth = width;
    config.screenHeight = height;
    m_Host = std::make_unique<HeadlessHost>(config);
    m_Screen = std::make_unique<HeadlessScreenManager>(*m_Host);
    m_SavedScreen = gScreenManager;
    gScreenManager = m_Screen.get();
    m_Input = static_cast<InputManager*>(ProduceObject(kClassIDInputManager, 0, kMemBaseObject, CreationMode::Register));
    SetManagerInContext(kManagerSlotInputManager, m_Input);
    Reset();
  }
  ~TouchInputWorld() {
    Reset();
    SetManagerInContext(kManagerSlotInputManager, nullptr);
    DestroySingleObject(m_Input);
    gScreenManager = m_SavedScreen;
  }
  TouchInputWorld(const TouchInputWorld&) = delete;
  TouchInputWorld& operator=(const TouchInputWorld&) = delete;

  // The table, the mouse it drives and the GUI queue as after start-up.
  void Reset() {
    ResetTouchInput();
    ResetTouchMouseEmulation();
    if (GUIEventManager* queue = GetGUIEventManager()) queue->Clear();
  }

  HeadlessHost& Host() { return *m_Host; }
  InputManager& Input() { return *m_Input; }

 private:
  std::unique_ptr<HeadlessHost> m_Host;
  std::unique_ptr<HeadlessScreenManager> m_Screen;
  ScreenManager* m_SavedScreen = nullptr;
  InputManager* m_Input = nullptr;
};
