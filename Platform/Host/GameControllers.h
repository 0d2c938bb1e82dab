#pragma once
// The host's game controllers: every game controller the windowing library (SDL2) knows, in its device
// order, read as the device's controller framework presents one: an extended gamepad (two sticks, the
// d-pad, four face buttons, two shoulders and two triggers, each button with a pressed state and a value
// from 0 to 1, stick y up positive), a vendor name, whether it is wired to the device, and its pause
// button (the library's start button), whose presses go to the controller's pause handler as the
// library reports them. Nothing runs until Enable; without it there are no controllers.
//
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct HostControllerButton {
  bool pressed = false;
  float value = 0.0f;
};

struct HostGamepad {
  float leftX = 0.0f, leftY = 0.0f, rightX = 0.0f, rightY = 0.0f;
  HostControllerButton dpadUp, dpadRight, dpadDown, dpadLeft;
  HostControllerButton a, b, x, y;
  HostControllerButton leftShoulder, rightShoulder, leftTrigger, rightTrigger;
};

using HostControllerPauseHandler = void (*)(size_t controllerIndex);

class HostGameControllers {
 public:
  static HostGameControllers& Instance();

  // Starts the library's controller part; false (and no controllers) when it cannot start.
  bool Enable();
  bool IsEnabled() const { return m_Enabled; }
  // Closes every controller, unplugs the virtual pads and ends the library's controller part.
  void Disable();

  // Test input: plugs in a virtual game pad of the library (a full set of axes and buttons, all at
  // rest); the next Update finds it as any pad. False, with nothing plugged, when not enabled or the
  // library refuses. Pads are numbered from 0 in the order they were plugged.
  bool AttachVirtualPad();
  // Presses or releases a button (the library's game-pad button number) of a virtual pad; false for a
  // pad or a button that does not exist.
  bool SetVirtualPadButton(size_t pad, int button, bool down);

  // Takes the library's news: controllers that came and went, their current state, and the pause
  // presses since the last call, each handed to the pause handler of its controller.
  void Update();

  size_t Count() const { return m_Controllers.size(); }
  const HostGamepad& Gamepad(size_t index) const { return m_Controllers[index].gamepad; }
  const std::string& VendorName(size_t index) const { return m_Controllers[index].vendor; }
  bool IsAttachedToDevice(size_t index) const { return m_Controllers[index].attached; }
  bool HasPauseHandler(size_t index) const { return m_Controllers[index].pauseHandler != nullptr; }
  void SetPauseHandler(size_t index, HostControllerPauseHandler handler) { m_Controllers[index].pauseHandler = handler; }

 private:
  struct Controller {
    void* handle = nullptr;  // the library's controller
    int32_t instance = -1;
    std::string vendor;
    bool attached = true;
    bool pauseHeld = false;
    HostGamepad gamepad;
    HostControllerPauseHandler pauseHandler = nullptr;
  };
  void Read(Controller& controller);

  bool m_Enabled = false;
  std::vector<Controller> m_Controllers;
  // The virtual pads' joysticks, open so that their state can be set.
  std::vector<void*> m_VirtualPads;
};
