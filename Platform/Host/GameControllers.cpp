/*
 * Keeps a list of open SDL controllers with a snapshot of each one's state. Enable starts SDL's
 * controller subsystem; after that, each Update pumps SDL, drops the controllers that left, opens
 * the new ones, then refreshes the snapshots and reports start presses. A controller's index is
 * its position in that list, so it shifts when an earlier one leaves. Virtual pads have a list of
 * their own and reach the controller list through Update, as real ones do.
 */
#include "Platform/Host/GameControllers.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace {

SDL_GameController* AsController(void* handle) { return static_cast<SDL_GameController*>(handle); }

float Axis(SDL_GameController* controller, SDL_GameControllerAxis axis) {
  // The library's axes run from -32768 to 32767; both ends read as full deflection.
  const int value = SDL_GameControllerGetAxis(controller, axis);
  // -32768 / 32767 lies just beyond -1, and the clamp brings it back.
  return std::clamp(static_cast<float>(value) / 32767.0f, -1.0f, 1.0f);
}

HostControllerButton Button(SDL_GameController* controller, SDL_GameControllerButton button) {
  const bool pressed = SDL_GameControllerGetButton(controller, button) != 0;
  return {pressed, pressed ? 1.0f : 0.0f};
}

// A trigger counts as pressed at the slightest pull: a raw value of 1 gives about 0.00003 and
// pressed.
HostControllerButton Trigger(SDL_GameController* controller, SDL_GameControllerAxis axis) {
  const float value = std::max(0.0f, Axis(controller, axis));
  return {value > 0.0f, value};
}

}  // namespace

HostGameControllers& HostGameControllers::Instance() {
  static HostGameControllers controllers;
  return controllers;
}

// A repeated call does not start the subsystem again: SDL counts the starts, and Disable quits it
// once.
bool HostGameControllers::Enable() {
  if (m_Enabled) return true;
  m_Enabled = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  return m_Enabled;
}

void HostGameControllers::Disable() {
  if (!m_Enabled) return;
  for (Controller& controller : m_Controllers) SDL_GameControllerClose(AsController(controller.handle));
  m_Controllers.clear();
  for (void* pad : m_VirtualPads) {
    SDL_Joystick* joystick = static_cast<SDL_Joystick*>(pad);
    // The instance id is read while the joystick is open, because the handle is dead after the
    // close and the id is what finds the device to detach.
    const SDL_JoystickID instance = SDL_JoystickInstanceID(joystick);
    SDL_JoystickClose(joystick);
    // Device indices move as devices go: the pad's own by its instance.
    for (int device = 0; device < SDL_NumJoysticks(); ++device)
      if (SDL_JoystickGetDeviceInstanceID(device) == instance) SDL_JoystickDetachVirtual(device);
  }
  m_VirtualPads.clear();
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  m_Enabled = false;
}

bool HostGameControllers::AttachVirtualPad() {
  if (!m_Enabled) return false;
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "Virtual Pad";
  const int device = SDL_JoystickAttachVirtualEx(&desc);
  if (device < 0) return false;
  // SDL sets virtual buttons through an open joystick, so the pad stays open until Disable. One
  // that cannot be opened is unplugged again, so that no pad is left without a number.
  SDL_Joystick* joystick = SDL_JoystickOpen(device);
  if (joystick == nullptr) {
    SDL_JoystickDetachVirtual(device);
    return false;
  }
  m_VirtualPads.push_back(joystick);
  return true;
}

// The pad number counts the virtual pads alone and is not an index into the controller list. The
// new state shows in the gamepad after the next Update.
bool HostGameControllers::SetVirtualPadButton(size_t pad, int button, bool down) {
  if (pad >= m_VirtualPads.size() || button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX) return false;
  return SDL_JoystickSetVirtualButton(static_cast<SDL_Joystick*>(m_VirtualPads[pad]), button, down ? 1 : 0) == 0;
}

void HostGameControllers::Update() {
  if (!m_Enabled) return;
  SDL_GameControllerUpdate();
  // Controllers that went away.
  for (size_t i = m_Controllers.size(); i-- > 0;) {
    // The loop runs from the back, so an erase moves only entries that were already checked.
    if (SDL_GameControllerGetAttached(AsController(m_Controllers[i].handle))) continue;
    SDL_GameControllerClose(AsController(m_Controllers[i].handle));
    m_Controllers.erase(m_Controllers.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // Controllers that came, in the library's device order.
  for (int device = 0; device < SDL_NumJoysticks(); ++device) {
    if (!SDL_IsGameController(device)) continue;
    const int32_t instance = SDL_JoystickGetDeviceInstanceID(device);
    // Device indices shift as devices come and go, so the instance id decides whether a device is
    // already open.
    const bool known = std::any_of(m_Controllers.begin(), m_Controllers.end(),
                                   [instance](const Controller& c) { return c.instance == instance; });
    if (known) continue;
    SDL_GameController* handle = SDL_GameControllerOpen(device);
    if (handle == nullptr) continue;
    Controller controller;
    controller.handle = handle;
    controller.instance = instance;
    const char* name = SDL_GameControllerName(handle);
    controller.vendor = name != nullptr ? name : "";
    // The library cannot tell a cable from a radio; every controller it finds counts as wired.
    controller.attached = true;
    // A start button already down when the controller is opened counts as held, so it gives no
    // pause press until it is let go and pressed again.
    controller.pauseHeld = SDL_GameControllerGetButton(handle, SDL_CONTROLLER_BUTTON_START) != 0;
    m_Controllers.push_back(std::move(controller));
  }
  for (size_t i = 0; i < m_Controllers.size(); ++i) {
    Controller& controller = m_Controllers[i];
    Read(controller);
    const bool pause = SDL_GameControllerGetButton(AsController(controller.handle), SDL_CONTROLLER_BUTTON_START) != 0;
    // Only the change from up to down calls the handler; holding the button over ten updates calls
    // it once. The handler sees this controller's fresh state, while those at higher indices still
    // show the previous one.
    if (pause && !controller.pauseHeld && controller.pauseHandler != nullptr) controller.pauseHandler(i);
    controller.pauseHeld = pause;
  }
}

void HostGameControllers::Read(Controller& controller) {
  SDL_GameController* c = AsController(controller.handle);
  HostGamepad& g = controller.gamepad;
  // The library's stick y grows downwards; the framework's grows upwards.
  g.leftX = Axis(c, SDL_CONTROLLER_AXIS_LEFTX);
  g.leftY = -Axis(c, SDL_CONTROLLER_AXIS_LEFTY);
  g.rightX = Axis(c, SDL_CONTROLLER_AXIS_RIGHTX);
  g.rightY = -Axis(c, SDL_CONTROLLER_AXIS_RIGHTY);
  g.dpadUp = Button(c, SDL_CONTROLLER_BUTTON_DPAD_UP);
  g.dpadRight = Button(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  g.dpadDown = Button(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  g.dpadLeft = Button(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  g.a = Button(c, SDL_CONTROLLER_BUTTON_A);
  g.b = Button(c, SDL_CONTROLLER_BUTTON_B);
  g.x = Button(c, SDL_CONTROLLER_BUTTON_X);
  g.y = Button(c, SDL_CONTROLLER_BUTTON_Y);
  g.leftShoulder = Button(c, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
  g.rightShoulder = Button(c, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
  g.leftTrigger = Trigger(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
  g.rightTrigger = Trigger(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
}
