// The window host's input under a virtual X server: mouse presses in the window reach the touch table
// through the engine view as touches at pixel positions from the bottom-left, and a virtual game
// controller of the windowing library, pressing A, pushing the left stick up and pressing its pause
// button, reaches the input manager as joystick 1's axes and buttons.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Classes/OrvexView.h"
#include "Classes/iPhone_Sensors.h"
#include "Platform/Host/GameControllers.h"
#include "Platform/Host/WindowHost.h"
#include "Runtime/Settings/DeviceInput.h"
#include "Runtime/Settings/InputManager.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"
#include "Runtime/iOS/Glue/TouchInput.h"
#include "tests/iOS/TouchInputWorld.h"
// Last: Xlib's macros (None, Status, Bool) would clash with the declarations above.
#include <X11/Xlib.h>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// An input manager in its slot and a screen manager of the window's size, for the test's length.
class InputFixture : public ::testing::Test {
 protected:
  void TearDown() override { OrvexViewForgetTouches(); }

  TouchInputWorld m_World{kWidth, kHeight};
  InputManager* m_Input = &m_World.Input();
};

using WindowMouse = InputFixture;

// The window's events until one of them is a pointer event, for at most ten seconds.
std::vector<WindowPointer> PointersOf(WindowHost& window) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::vector<WindowPointer> pointers;
  while (pointers.empty() && std::chrono::steady_clock::now() < deadline) {
    SDL_WaitEventTimeout(nullptr, 100);
    pointers = window.PollEvents().pointers;
  }
  return pointers;
}

void SendButton(Display* x, Window window, int type, int px, int py) {
  XEvent event{};
  event.xbutton.type = type;
  event.xbutton.display = x;
  event.xbutton.window = window;
  event.xbutton.root = DefaultRootWindow(x);
  event.xbutton.x = px;
  event.xbutton.y = py;
  event.xbutton.button = Button1;
  event.xbutton.same_screen = True;
  event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
  XSendEvent(x, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
  XSync(x, False);
}

TEST_F(WindowMouse, PressesInTheWindowAreTouchesFromTheBottomLeft) {
  // The pointer's arrival focuses the window (no window manager here), and the windowing library drops a
  // click that comes within moments of a focus unless told otherwise.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  WindowHost window;
  WindowHostConfig config;
  config.width = kWidth;
  config.height = kHeight;
  ASSERT_TRUE(window.Open(config)) << window.Error();
  auto* x = static_cast<Display*>(window.NativeDisplay());
  ASSERT_NE(x, nullptr);
  const Window id = static_cast<Window>(window.NativeWindowId());
  int width = 0, height = 0;
  window.GetPointSize(&width, &height);
  ASSERT_EQ(width, kWidth);
  ASSERT_EQ(height, kHeight);
  // The pointer can be put into the window only once the server shows it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  XWindowAttributes attributes{};
  while (std::chrono::steady_clock::now() < deadline) {
    window.PollEvents();
    if (XGetWindowAttributes(x, id, &attributes) != 0 && attributes.map_state == IsViewable) break;
    SDL_WaitEventTimeout(nullptr, 10);
  }
  ASSERT_EQ(attributes.map_state, IsViewable);
  window.PollEvents();
  struct Step {
    const char* name;
    int type;  // 0: a motion of the pointer
    int px, py;
    int32_t phase;
  };
  const Step steps[] = {
      {"press", ButtonPress, 40, 30, kKitTouchPhaseBegan},
      {"drag", 0, 100, 60, kKitTouchPhaseMoved},
      {"release", ButtonRelease, 100, 60, kKitTouchPhaseEnded},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    XWarpPointer(x, 0, id, 0, 0, 0, 0, s.px, s.py);
    XSync(x, False);
    if (s.type != 0) SendButton(x, id, s.type, s.px, s.py);
    std::vector<WindowPointer> pointers = PointersOf(window);
    // A warp without a press moves nothing; a press's own motion comes first.
    while (!pointers.empty() && pointers.back().phase != s.phase) pointers.pop_back();
    ASSERT_FALSE(pointers.empty());
    const WindowPointer& p = pointers.back();
    EXPECT_EQ(p.finger, -1);
    EXPECT_EQ(p.x, s.px);
    EXPECT_EQ(p.y, s.py);
    OrvexViewPointer(p.finger, p.phase, p.x, p.y, 0.0, {static_cast<double>(width), static_cast<double>(height)});
    UpdateTouchesAndJoysticks();
    ASSERT_EQ(GetTouchCount(), 1);
    TouchRecord touch;
    ASSERT_TRUE(GetTouch(0, touch));
    EXPECT_EQ(touch.phase, s.phase);
    EXPECT_EQ(touch.position[0], static_cast<float>(s.px));
    EXPECT_EQ(touch.position[1], static_cast<float>(kHeight - s.py));
    // The mouse the touch drives: button 0 held while the finger is down.
    EXPECT_EQ(m_Input->GetKey(kMouseButtonKeyCode0), s.phase != kKitTouchPhaseEnded);
    m_Input->EndFrame();
  }
  window.Close();
}

using VirtualController = InputFixture;

int ButtonKey(const char* name) { return OrvexStringToKey(name); }

// A virtual game controller of the windowing library with every button and axis of its profile; its
// device index, or a negative value.
int AttachVirtualPad(const char* name) {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = name;
  return SDL_JoystickAttachVirtualEx(&desc);
}

TEST_F(VirtualController, APressOfAAndTheLeftStickUpAreJoystickOnesButton14AndAxis1) {
  ASSERT_TRUE(HostGameControllers::Instance().Enable()) << SDL_GetError();
  const int device = AttachVirtualPad("Test Pad");
  ASSERT_GE(device, 0) << SDL_GetError();
  SDL_Joystick* joystick = SDL_JoystickOpen(device);
  ASSERT_NE(joystick, nullptr) << SDL_GetError();
  ResetJoysticksForTesting();

  struct Frame {
    const char* name;
    bool a;
    Sint16 leftY;  // the library's: negative is up
    bool pause;
    bool button14, any14, button0;
    float axis1, axis14;
  };
  const Frame frames[] = {
      {"at rest", false, 0, false, false, false, false, 0.0f, 0.0f},
      {"A and the stick up", true, -32768, false, true, true, false, -1.0f, 1.0f},
      {"the pause button goes down: button 0 for one frame", true, -32768, true, true, true, true, -1.0f, 1.0f},
      {"the pause button held: no more", false, 0, true, false, false, false, 0.0f, 0.0f},
  };
  const int key14 = ButtonKey("joystick 1 button 14"), any14 = ButtonKey("joystick button 14"),
            key0 = ButtonKey("joystick 1 button 0");
  ASSERT_NE(key14, 0);
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.name);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, f.a ? 1 : 0);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_START, f.pause ? 1 : 0);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, f.leftY);
    OrvexUpdateJoysticks();
    EXPECT_EQ(OrvexGetJoystickCount(), 1);
    EXPECT_EQ(m_Input->GetKey(key14), f.button14);
    EXPECT_EQ(m_Input->GetKey(any14), f.any14);
    EXPECT_EQ(m_Input->GetKey(key0), f.button0);
    EXPECT_EQ(m_Input->GetJoystickAxisValue(1, 1), f.axis1);
    EXPECT_EQ(m_Input->GetJoystickAxisValue(1, 14), f.axis14);
    m_Input->EndFrame();
  }
  char name[128];
  OrvexGetJoystickName(0, name, sizeof(name));
  EXPECT_EQ(std::string(name), "[extended,wired] joystick 1 by Test Pad");
  std::vector<std::string> names;
  GetJoystickNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"[extended,wired] joystick 1 by Test Pad"}));
  // Cut to the buffer.
  OrvexGetJoystickName(0, name, 12);
  EXPECT_EQ(std::string(name), "[extended,w");

  SDL_JoystickClose(joystick);
  SDL_JoystickDetachVirtual(device);
  OrvexUpdateJoysticks();
  EXPECT_EQ(OrvexGetJoystickCount(), 0);
  GetJoystickNames(names);
  EXPECT_TRUE(names.empty());
  HostGameControllers::Instance().Disable();
  ResetJoysticksForTesting();
}

// A controller whose vendor name says it is forwarded has no known attachment.
TEST_F(VirtualController, AForwardedControllersAttachmentIsUnknown) {
  ASSERT_TRUE(HostGameControllers::Instance().Enable()) << SDL_GetError();
  const int device = AttachVirtualPad("Forwarded Pad");
  ASSERT_GE(device, 0) << SDL_GetError();
  ResetJoysticksForTesting();
  OrvexUpdateJoysticks();
  char name[128];
  OrvexGetJoystickName(0, name, sizeof(name));
  EXPECT_EQ(std::string(name), "[extended,unknown] joystick 1 by Forwarded Pad");
  SDL_JoystickDetachVirtual(device);
  HostGameControllers::Instance().Disable();
  ResetJoysticksForTesting();
}

}  // namespace
